#!/usr/bin/env python3
"""End-to-end tests of how tovrane-rate --csv reads a log: dialects (separators,
quoting, decimal commas, a byte order mark), line ends, logs of several read
buffers, records up to their limit in bounded memory, and the bad logs it
refuses, with the line and column of the fault.

Expected figures come from tests/model/tovrane_model.py (Python floats:
binary64, one rounding per operation, in the module's order). The density goes
through the C library's exp and pow, which may differ in the last bits
between platforms, so it is compared within a few ulp; every later figure is
recomputed from the density the program printed and must match exactly.
"""
import csv
import io
import os
import re
import resource

import harness
from harness import native, parse_output, posix, rated, run, to_float
import tovrane_model as model

FIGURES = model.FIGURES
HEADER = "time,inlet,outlet,airflow,voltage,current\n"
GOOD_ROW = "0,7,29.5,1850,400,9.5\n"
LOG = HEADER + GOOD_ROW + "10,7.1,30.2,1850,400,9.7\n"


# --- Dialects -------------------------------------------------------------------

PLAIN = """\
time,altitude,humidity,inlet,outlet,airflow,voltage,current
0,420,35,7,29.5,1850,400,9.5
1.5,0,50,20.25,35,1000,230,6.5
"""


def strip_figures(out, separator):
    """The rated log without the six figures the rating appended to each record."""
    sep = re.escape(separator)
    number = sep + "[0-9.e+\\-" + ("," if separator == ";" else "") + "]+"
    out = out.replace(separator + separator.join(FIGURES), "", 1)
    return re.sub(number * 6 + r"(?=\r\n|\n)", "", out)


def records_of(log):
    """The log's records as the output should carry them: blank lines dropped, line
    ends those of the header, the last record ended too."""
    eol = "\r\n" if log.split("\n", 1)[0].endswith("\r") else "\n"
    log = re.sub(r"(\r?\n)(?:\r?\n)+", r"\1", log)
    return log if log.endswith(eol) else log + eol


class Dialects(harness.ToolTest):
    VARIANTS = [
        # name, log text, separator of the output, decimal comma in its figures
        ("semicolons, decimal commas", "time;altitude;humidity;inlet;outlet;airflow;voltage;current\n"
         "0;420;35;7;29,5;1850;400;9,5\n1,5;0;50;20,25;35;1000;230;6,5\n", ";", True),
        ("semicolons, decimal points", "time;altitude;humidity;inlet;outlet;airflow;voltage;current\n"
         "0;420;35;7;29.5;1850;400;9.5\n1.5;0;50;20.25;35;1000;230;6.5\n", ";", True),
        ("other order, extra columns", "current,rig,voltage,airflow,outlet,inlet,humidity,altitude,time\n"
         "9.5,A,400,1850,29.5,7,35,420,0\n6.5,B,230,1000,35,20.25,50,0,1.5\n", ",", False),
        ("quoted fields, CRLF", 'time,"altitude",humidity,inlet,outlet,airflow,voltage,current,note\r\n'
         '0,"420",35,7,"29.5",1850,400,9.5,"a, b"\r\n'
         '1.5,0,50,20.25,35,1000,230,6.5,"say ""hi""\r\nthen go"\r\n', ",", False),
        ("quoted decimal commas", 'time;altitude;humidity;inlet;outlet;airflow;voltage;current;note\n'
         '"0";420;35;7;"29,5";1850;400;"9,5";"x;y"\n1,5;0;50;20,25;35;1000;230;6,5;""\n', ";", True),
        ("byte order mark, loose header names", "\ufeffTime, Altitude ,HUMIDITY,inlet,outlet,airflow,voltage,current\n"
         "0,420,35,7,29.5,1850,400,9.5\n\n1.5,0,50,20.25,35,1000,230,6.5"),
    ]

    def test_every_dialect_rates_like_the_plain_log(self):
        _, plain_rows = parse_output(PLAIN)
        points = harness.model_points(plain_rows)
        code, plain_out, err = run("--csv", "-", stdin=PLAIN.encode())
        self.assertEqual(code, 0, err)
        _, plain_rated = parse_output(plain_out)
        for variant in self.VARIANTS:
            name, log = variant[0], variant[1]
            separator, decimal_comma = (variant[2], variant[3]) if len(variant) > 2 else (",", False)
            with self.subTest(variant=name):
                code, out, err = run("--csv", self.ws.write("log.csv", log))
                self.assertEqual(code, 0, err)
                header, rows = parse_output(out.lstrip("\ufeff"), separator)
                self.assert_rows_are_the_models(rows, points, header=header, decimal_comma=decimal_comma)
                for got, want in zip(rows, plain_rated):
                    for figure in FIGURES:
                        self.assertEqual(to_float(got[figure], decimal_comma), float(want[figure]))
                self.assertEqual(strip_figures(out, separator), records_of(log))

    def test_fields_that_hold_the_separator_are_quoted(self):
        # Separators that a figure (1.25, -2085.7, 1e+20), a name (mass_flow), a unit (kg/m3) or a time
        # (2026-03-14) holds: every row keeps the header's field count and reads back as written.
        rows = [(0, 7, 29, 1850, 400, 9), (60, 7, 3, 1850, 400, 3)]  # the second a defrost: heat below 0
        plain = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            ",".join(str(v) for v in r) + "\n" for r in rows)
        code, plain_out, err = run("--csv", "-", stdin=plain.encode())
        self.assertEqual(code, 0, err)
        _, want = parse_output(plain_out)
        iso = ['"2026-03-14T09:00:00Z"', '"2026-03-14T09:01:00Z"']
        for separator, times, options in [(".", None, []), ("-", iso, ["--periods", "periods.csv"]),
                                          ("_", None, ["--periods", "periods.csv"]), ("/", None, ["--units-row"])]:
            with self.subTest(separator=separator):
                names = ["time", "inlet", "outlet", "airflow", "voltage", "current"]
                lines = [separator.join(names)] + ([separator.join(["s", "C", "C", "\"m3/h\"", "V", "A"])]
                                                   if "--units-row" in options else [])
                for r, when in zip(rows, times or [None] * len(rows)):
                    lines.append(separator.join([when or str(r[0])] + [str(v) for v in r[1:]]))
                path = self.ws.write("log.csv", "\n".join(lines) + "\n")
                code, out, err = run("--csv", path, "--separator", separator,
                                     *[self.ws.path(o) if o.endswith(".csv") else o for o in options])
                self.assertEqual(code, 0, err)
                records = list(csv.reader(io.StringIO(out, newline=""), delimiter=separator))
                self.assertEqual({len(r) for r in records}, {len(names) + 6}, out)
                self.assertEqual(records[0][-6:], FIGURES)
                if "--units-row" in options:
                    self.assertEqual(records[1][-6:], ["kg/m\u00b3", "J/(kg\u00b7K)", "kg/s", "W", "W", ""])
                for got, expected in zip(records[-2:], want):
                    self.assertEqual(got[-6:], [expected[f] for f in FIGURES])
                if "--periods" in options:
                    with open(self.ws.path("periods.csv"), encoding="utf-8", newline="") as f:
                        periods = list(csv.reader(f, delimiter=separator))
                    self.assertEqual(len({len(r) for r in periods}), 1, periods)
                    self.assertEqual(periods[0][:4], ["start", "end", "rows", "covered_s"])

    def test_a_bare_quote_in_an_unquoted_header_field(self):
        # Taken as opening a quoted field, the '"' would hide every ';' after it.
        log = 'pipe 1/2";time;inlet;outlet;airflow;voltage;current\na;0;7;29,5;1850;400;9,5\n'
        code, out, err = run("--csv", "-", stdin=log.encode())
        self.assertEqual(code, 0, err)
        plain = rated(HEADER + GOOD_ROW).splitlines()[1].split(",")[6:]
        self.assertEqual(out.splitlines()[1].split(";")[7:], [f.replace(".", ",") for f in plain])

    def test_blank_lines_before_the_header_keep_its_separator(self):
        semicolons = "time;inlet;outlet;airflow;voltage;current\n0;7;29,5;1850;400;9,5\n"
        want = rated(semicolons)
        for blank in ["\n", "\r\n", "\r", "\n\n\r\n"]:
            with self.subTest(blank=blank):
                code, out, err = run("--csv", "-", stdin=(blank + semicolons).encode())
                self.assertEqual((code, out), (0, want), err)

    def test_long_decimal_comma_numbers_read_as_with_a_point(self):
        inlet = "7." + "0" * 70 + "1"
        point = "time;inlet;outlet;airflow;voltage;current\n0;" + inlet + ";29.5;1850;400;9.5\n"
        code, with_point, err = run("--csv", "-", stdin=point.encode())
        self.assertEqual(code, 0, err)
        code, with_comma, err = run("--csv", "-", stdin=point.replace(inlet, inlet.replace(".", ",")).encode())
        self.assertEqual(code, 0, err)
        self.assertEqual(with_comma.splitlines()[1].split(";")[6:], with_point.splitlines()[1].split(";")[6:])

class LineEnds(harness.ToolTest):
    """LF, CRLF or CR, kept in the output and counted in every line number; a last line without one."""

    def test_cr_only_logs_keep_their_line_ends_and_their_line_numbers(self):
        header = "time,note,inlet,outlet,airflow,voltage,current"
        good = header + '\r0,"two\rlines",7,29.5,1850,400,9.5\r10,,7,29.5,1850,400,9.5\r'
        code, out, err = run("--csv", "-", stdin=good.encode())
        self.assertEqual(code, 0, err)
        self.assertNotIn("\n", out)
        self.assertEqual(out.count("\r"), 4)  # three records, one CR inside the quoted note
        self.assertTrue(out.startswith(header + ",density,"), out)
        cases = [
            # log, line of the bad row
            (header + '\r0,"a\rb\rc",7,x,1850,400,9.5\r', ":4:"),  # the field's line
            (header + '\r0,"a\rb\rc",7,29.5,1850,400,9.5\r1,,7,x,1850,400,9.5\r', ":5:"),
            (header + '\r\n0,"a\r\nb\rc\nd",7,29.5,1850,400,9.5\r\n1,,7,x,1850,400,9.5\r\n', ":6:"),
        ]
        for log, line in cases:
            with self.subTest(log=log):
                code, _, err = run("--csv", "-", stdin=log.encode())
                self.assertEqual(code, 2, err)
                self.assertIn(line, err)

    def test_a_last_line_without_a_line_end_is_named_in_the_summary(self):
        # A log copied while its logger writes may end in part of a row: rated as it stands, and said so.
        cases = [(LOG, None), (LOG.rstrip("\n"), 3), (LOG.replace("\n", "\r").rstrip("\r"), 3),
                 (HEADER.rstrip("\n"), 1), (LOG + "\n\n", None)]
        for log, line in cases:
            with self.subTest(log=log[-12:]):
                done = self.run_with_summary("--csv", "-", "--output", self.ws.discard(), stdin=log.encode())
                self.assertEqual(done.summary["unended_last_line"], line)
                code, _, err = run("--csv", "-", "--output", self.ws.discard(), stdin=log.encode())
                self.assertEqual(code, 0, err)
                warning = f"line {line} has no line end: the log may still be being written"
                (self.assertIn if line else self.assertNotIn)(warning if line else "has no line end", err)


class BlankRows(harness.ToolTest):
    """Blank lines and rows of separators only (a spreadsheet's empty rows) after the header: no rows, counted."""

    SEMICOLONS = ("time;inlet;outlet;airflow;voltage;current\n"
                  "14.03.2026 09:30:00;7;29,5;1850;400;9,5\n14.03.2026 09:30:10;7;29,5;1850;400;9,5\n")

    def test_rows_of_separators_only_are_blank_lines(self):
        cases = [
            # name, log, blank lines counted
            ("a spreadsheet's rows below its data", self.SEMICOLONS + ";;;;;\n;;;;;\n;;;;;", 3),
            ("between rows, CRLF, fewer and more separators than the header",
             self.SEMICOLONS.replace("\n", "\r\n").replace("\r\n14.03.2026 09:30:10", "\r\n;;;\r\n\r\n"
                                                            ";;;;;;;;\r\n14.03.2026 09:30:10"), 3),
            ("blank lines before the header are the preamble's", "\n\n" + LOG + "\n,,,,,\n", 2),
            ("none", LOG, 0),
        ]
        for name, log, blank in cases:
            with self.subTest(case=name):
                done = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--output",
                                             self.ws.path("rated.csv"))
                self.assertEqual((done.summary["rows"], done.summary["blank_lines"], done.summary["skipped_rows"]),
                                 (2, blank, 0))
                rated = self.ws.read("rated.csv")
                separator = ";" if log.count(";") else ","
                records = "".join(line + "\n" for line in log.split("\n") if line.strip(separator + "\r"))
                self.assertEqual(strip_figures(rated, separator), records)

    def test_a_units_row_of_separators_only_is_the_units_row(self):
        # No unit stated in it: the tool's units; the row after it is the first row, not the units.
        log = "time;inlet;outlet;airflow;voltage;current\n;;;;;\n0;7;29,5;1850;400;9,5\n"
        done = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--units-row", "--output",
                                     self.ws.path("rated.csv"))
        self.assertEqual((done.summary["rows"], done.summary["blank_lines"]), (1, 0))
        self.assertEqual(self.ws.read("rated.csv").splitlines()[1], ";;;;;;kg/m\u00b3;J/(kg\u00b7K);kg/s;W;W;")

    def test_a_row_with_anything_but_separators_is_a_row(self):
        # a blank between the separators, or a quoted empty field: a row, bad for its empty time
        for row, why in [(" ;;;;;", "' ' is not"), ('"";;;;;', "'' is not")]:
            with self.subTest(row=row):
                code, _, err = run("--csv", "-", stdin=self.SEMICOLONS + ";;;;;\n" + row + "\n")
                self.assertEqual(code, 2, err)
                self.assertIn("<stdin>:5: column 1 (time): " + why, err)
        # after a row of separators, a bad row's line is still the file's
        code, _, err = run("--csv", "-", stdin=self.SEMICOLONS + ";;;;;\r\n\r\n14.03.2026 09:30:20;7;x;1850;400;9,5\n")
        self.assertEqual(code, 2, err)
        self.assertIn("<stdin>:6: column 3 (outlet): 'x'", err)


class LongLogs(harness.ToolTest):
    """Logs of several read buffers (1 MiB each), with records across their edges."""

    NOTES = ["", "plain", '"a, b"', '"say ""hi"""', '"two\r\nlines"', '"three\nline\nbreaks"']

    def make_log(self, rows, huge_note_at=None):
        lines = ["time,inlet,outlet,airflow,voltage,current,note"]
        for i in range(rows):
            note = self.NOTES[i % len(self.NOTES)]
            if i == huge_note_at:
                note = '"' + "x, " * 600000 + '"'  # longer than the first buffer
            lines.append(f"{i},{7 + i % 5},{30 + i % 7}.5,1850,400,{9 + i % 3},{note}")
        return "\r\n".join(lines) + "\r\n"

    def test_records_across_buffer_edges_are_read_whole(self):
        csv.field_size_limit(4 << 20)
        log = self.make_log(60000, huge_note_at=30001)
        self.assertGreater(len(log), 3 << 20)
        code, out, err = run("--csv", self.ws.write("log.csv", log), "--output", self.ws.path("rated.csv"))
        self.assertEqual(code, 0, err)
        self.assertIn("rated 60000 rows", err)
        with open(self.ws.path("rated.csv"), encoding="utf-8", newline="") as f:
            rated = f.read()
        self.assertEqual(strip_figures(rated, ","), log)
        _, rows = parse_output(rated)
        _, inputs = parse_output(log)
        first_of = {}
        for row, given in zip(rows, inputs):
            self.assertEqual(row["note"], given["note"])
            key = tuple(given[q] for q in ["inlet", "outlet", "current"])
            figures = tuple(row[f] for f in FIGURES)
            self.assertEqual(first_of.setdefault(key, figures), figures)  # same inputs, same figures

    def test_line_numbers_stay_right_across_buffer_edges(self):
        log = self.make_log(60000, huge_note_at=100) + "60000,7,x,1850,400,9,\r\n"
        expected_line = log.count("\n")  # the last line
        code, _, err = run("--csv", "-", stdin=log.encode())
        self.assertEqual(code, 2)
        self.assertIn(f"<stdin>:{expected_line}: column 3 (outlet): 'x'", err)


class Memory(harness.ToolTest):
    """Records up to the reader's limits, read in bounded memory; beyond them refused with their line."""

    ADDRESS_SPACE = 256 << 20  # bytes; far below what a wide record cost before it was bounded
    TIGHT_ADDRESS_SPACE = 48 << 20  # bytes; enough to run, too little for a 64 MiB record buffer

    def limited(self, *args, stdin, address_space=ADDRESS_SPACE):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        code, _, err = run(*args, stdin=stdin, preexec_fn=limit)
        return code, err

    def require_a_plain_run_within(self, address_space):
        code, err = self.limited("--csv", "-", stdin=LOG.encode(), address_space=address_space)
        if code != 0:
            self.skipTest(f"the build does not run within {address_space >> 20} MiB (a sanitizer?): {err}")

    @posix
    def test_wide_records_are_refused_with_their_line_in_bounded_memory(self):
        self.require_a_plain_run_within(self.ADDRESS_SPACE)
        wide = ",".join(["x"] * 5_000_000)
        cases = [
            (wide + "\n" + GOOD_ROW, ":1:"),
            (HEADER + GOOD_ROW + wide + "\n", ":3:"),
        ]
        for log, line in cases:
            with self.subTest(line=line):
                code, err = self.limited("--csv", "-", "--output", self.ws.path("rated.csv"), stdin=log.encode())
                self.assertEqual(code, 2, err)
                self.assertIn(line, err)
                self.assertIn("more than 100000 fields", err)
                self.assertEqual(self.ws.names(), [])

    @native
    def test_a_record_of_exactly_the_limit_is_read_whatever_its_line_end(self):
        limit = harness.constant("kMaxRecordBytes")
        start = "0,7,29.5,1850,400,9.5,"
        for end, extra, status in [("\r", 0, 0), ("\r", 1, 2), ("\n", 0, 0), ("", 0, 0), ("", 1, 2)]:
            with self.subTest(end=end, over=extra):
                # The row is the limit long (its line end included), or a byte more; a lone CR is followed
                # by another row, so that the reader must look past the limit to see the record end.
                row = start + "n" * (limit - len(start) - len(end) + extra) + end
                log = HEADER.replace("current", "current,note").replace("\n", end or "\n") + row
                if end:
                    log += "10,7,29.5,1850,400,9.5,x" + end
                done = self.run_with_summary("--csv", "-", "--output", os.devnull, stdin=log.encode(), status=status)
                if status == 0:
                    self.assertEqual(done.summary["rows"], 2 if end else 1)
                else:
                    self.assertIn(f"<stdin>:2: record longer than {limit >> 20} MiB", done.err)

    @posix
    def test_running_out_of_memory_is_a_message_and_leaves_no_temporary(self):
        self.require_a_plain_run_within(self.TIGHT_ADDRESS_SPACE)
        # A 60 MB quoted field needs a 64 MiB read buffer, more than the limit leaves.
        log = HEADER + GOOD_ROW + '0,7,29.5,1850,400,"' + "n" * (60 << 20) + '"\n'
        code, err = self.limited("--csv", "-", "--output", self.ws.path("rated.csv"), stdin=log.encode(),
                                 address_space=self.TIGHT_ADDRESS_SPACE)
        self.assertEqual(code, 1, err)
        self.assertIn("out of memory", err)
        self.assertEqual(self.ws.names(), [])


# --- Bad input --------------------------------------------------------------------


class BadInput(harness.ToolTest):
    CASES = [
        # name, log, texts the message must contain (LOG is the file's path)
        ("not a number", HEADER + GOOD_ROW + "1,warm,29.5,1850,400,9.5\n",
         ["LOG:3:", "column 2 (inlet)", "'warm'", "not a number"]),
        ("empty field", HEADER + GOOD_ROW + "1,7,29.5,,400,9.5\n",
         ["LOG:3:", "column 4 (airflow)", "''", "is empty"]),
        ("missing field", HEADER + GOOD_ROW + "1,7,29.5,1850,400\n",
         ["LOG:3:", "column 6 (current)", "missing", "'1,7,29.5,1850,400'"]),
        ("extra field", HEADER + '0,7,29.5,1850,400,9.5,"oo""ps"\n',
         ["LOG:2:", "field 7", "'oo\"ps'", "beyond the header"]),
        ("decimal comma in a ',' log", HEADER + '0,7,"29,5",1850,400,9.5\n',
         ["LOG:2:", "column 3 (outlet)", "'29,5'", "not a number"]),
        ("out of range", HEADER + "0,7,29.5,1850,1e999,9.5\n",
         ["LOG:2:", "column 5 (voltage)", "'1e999'", "out of range"]),
        ("line counted through a quoted line break", "note," + HEADER + '"a\nb\nc",' + GOOD_ROW + "x,1,7,x,1850,400,9.5\n",
         ["LOG:5:", "column 4 (outlet)", "'x'"]),
        ("bad ISO time", HEADER + "2026-02-30T10:00:00,7,29.5,1850,400,9.5\n",
         ["LOG:2:", "column 1 (time)", "'2026-02-30T10:00:00'", "ISO 8601"]),
        ("time in two forms", HEADER + "2026-02-03T10:00:00," + GOOD_ROW[2:] + "12," + GOOD_ROW[2:],
         ["LOG:3:", "column 1 (time)", "'12'", "first row"]),
        ("time going back", HEADER + "10," + GOOD_ROW[2:] + "9.5," + GOOD_ROW[2:],
         ["LOG:3:", "column 1 (time)", "'9.5'", "earlier"]),
        ("unclosed quote", HEADER + GOOD_ROW + '1,7,29.5,1850,400,"9.5\n2,7\n',
         ["LOG:3:", "field 6", "not closed"]),
        ("text after a closing quote", HEADER + '0,"7"x,29.5,1850,400,9.5\n',
         ["LOG:2:", "field 2", "after the closing quote", '"7"x']),
        ("header without measurements", "time,inlet,voltage,current\n" + "0,7,400,9.5\n",
         ["LOG:1:", "no column for outlet, airflow", "--outlet"]),
        ("header naming a column twice", "time,inlet,outlet,airflow,voltage,current,Inlet\n",
         ["LOG:1:", "'inlet' twice", "columns 2 and 7"]),
        ("header with a figure's name", HEADER.rstrip("\n") + ",cop\n",
         ["LOG:1:", "column 7", "'cop'"]),
        ("no header at all", "", ["LOG", "empty input, no header"]),
    ]

    def test_rejected_with_message_status_2_and_no_output(self):
        for name, log, texts in self.CASES:
            with self.subTest(case=name):
                path = self.ws.write("log.csv", log)
                out_path = self.ws.path("rated.csv")
                code, out, err = run("--csv", path, "--output", out_path)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, "")
                for text in texts:
                    self.assertIn(text.replace("LOG", path), err)
                self.assertEqual(err.count("\n"), 1, err)  # the message, no summary
                self.assertEqual(self.ws.names(), ["log.csv"])

    def test_a_logs_bytes_that_are_no_utf8_are_escaped_in_every_message(self):
        # A Windows-1252 log: its degree sign and accents reach the terminal escaped, as control bytes do,
        # never as the raw bytes (a terminal in UTF-8 shows them as junk, one in Latin-1 may act on 0x9b).
        header, row = HEADER.encode(), GOOD_ROW.encode()
        cases = [
            # name, log, options, texts standard error must hold
            ("a field", header + row + b"1,7,caf\xe9,1850,400,9.5\n", [],
             ["column 3 (outlet): 'caf\\xe9' is not a number"]),
            ("a header's unit", b"time,T amb [\xb0C],outlet,airflow,voltage,current\n" + row,
             ["--column", "inlet=#2"], ["column 2 ('T amb [\\xb0C]', inlet): the header's unit '\\xb0C' is not one"]),
            ("a units row", header + b"s,\xb0F,C,m3/h,V,A\n" + row, ["--units-row"],
             ["column 2 ('inlet', inlet): the units row's unit '\\xb0F' is not one"]),
            ("a short record", header + b"0,7,29.5,1850,400\xe9\n", [],
             ["column 6 (current) is missing: the row has 5 fields, the header 6: '0,7,29.5,1850,400\\xe9'"]),
            ("a field beyond the header", header + b"0,7,29.5,1850,400,9.5,\xe9\n", [],
             ["field 7 '\\xe9' is beyond the header's columns"]),
            ("a header that is not bound", b"time,inlet,out\xb0let,airflow,voltage,current\n" + row, [],
             ["'out\\xb0let'", "(--column outlet=#3)"]),
            ("a skipped row", header + row + b"1,7,29.5,\xb0,400,9.5\n", ["--skip-bad-rows"],
             ["column 4 (airflow): '\\xb0' is not a number; row skipped"]),
            ("a separator of a sep= line", b"sep=\x1b\ntime\x1binlet\n0\x1b7\n", [],
             ["read 2 fields separated by '\\x1b': 'time', 'inlet'"]),
            # A long field is shortened between two characters, never inside one.
            ("a long field", header + row + b"1,7," + b"a" * 59 + "\u00e9".encode() + b",1850,400,9.5\n", [],
             ["'" + "a" * 59 + "...' is not a number"]),
        ]
        if not harness.WINDOWS:  # a Windows program's arguments are UTF-16: never bytes that are no UTF-8
            cases.append(("a --column naming no column", header + row, ["--column", os.fsdecode(b"inlet=T\xb0")],
                          ["--column 'inlet=T\\xb0': no column of the header is named so"]))
        for name, log, options, texts in cases:
            with self.subTest(case=name):
                code, _, err = run("--csv", "-", "--output", os.devnull, *options, stdin=log)
                self.assertEqual(code, 0 if "--skip-bad-rows" in options else 2, err)
                for text in texts:
                    self.assertIn(text, err)
                self.assertNotIn("\ufffd", err)  # standard error is UTF-8 throughout

    def test_header_refused_before_any_row_on_standard_output(self):
        code, out, err = run("--csv", "-", stdin=b"inlet,outlet\n7,29.5\n")
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("<stdin>:1: the header has no column for airflow, voltage, current", err)

    def test_missing_measurement_accepted_once_its_option_stands_in(self):
        code, _, err = run("--csv", "-", "--airflow", "1850", "--voltage", "400", "--current", "9",
                           stdin=b"inlet,outlet\n7,29.5\n")
        self.assertEqual(code, 0, err)

    def test_a_folder_as_input(self):
        code, _, err = run("--csv", self.ws.dir)
        self.assertEqual(code, 2, err)
        self.assertIn(self.ws.dir, err)
        self.assertIn("folder", err)
        self.assertNotIn("read error", err)

    def test_a_nul_byte_is_shown_and_does_not_cut_the_message(self):
        log = HEADER + "0,7,29\x005,1850,400,9.5\n"
        code, _, err = run("--csv", "-", stdin=log.encode())
        self.assertEqual(code, 2, err)
        self.assertIn("'29\\05'", err)
        self.assertIn("not a number", err)


if __name__ == "__main__":
    harness.main()
