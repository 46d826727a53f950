#!/usr/bin/env python3
"""End-to-end tests of tovrane-rate --csv, the batch rating of a measurement log.

Expected figures come from tests/model/tovrane_model.py (Python floats:
binary64, one rounding per operation, in the module's order). The density goes
through the C library's exp and pow, which may differ in the last bits
between platforms, so it is compared within a few ulp; every later figure is
recomputed from the density the program printed and must match exactly.
"""
import csv
import json
import os
import re
import subprocess

import harness
from harness import parse_output, run, to_float
import tovrane_model as model

FIGURES = model.FIGURES
plain_sum = model.left_to_right_sum


def read_example(name):
    with open(harness.example(name), encoding="utf-8", newline="") as f:
        return f.read()


# --- The committed example log ------------------------------------------------

class ExampleLog(harness.ToolTest):
    """examples/logs/bench-run.csv, rated with --altitude 420 as the README shows: its
    pressure column wins over the altitude."""

    def rate_example(self, *extra):
        code, out, err = run("--csv", harness.example("bench-run.csv"), "--altitude", "420", *extra)
        self.assertEqual(code, 0, err)
        return out, err

    def test_rows_match_the_formulas_and_carry_the_input(self):
        out, _ = self.rate_example()
        log = read_example("bench-run.csv")
        header, rows = parse_output(out)
        _, inputs = parse_output(log)
        self.assert_rows_are_the_models(rows, harness.model_points(inputs, {"altitude": 420.0}), header=header)
        # Input columns come first and unchanged, quoting included.
        for in_line, out_line in zip(log.splitlines(), out.splitlines()):
            self.assertTrue(out_line.startswith(in_line + ","), out_line)
        self.assertIn('"one sample missed (""logger busy"")",', out)

    def test_first_row_worked_by_hand(self):
        # 963.4 hPa (about 422 m), 35 %, 7 -> 29.5 degC, 1850 m3/h, 400 V x 9.5 A.
        out, _ = self.rate_example()
        _, rows = parse_output(out)
        first = {name: float(rows[0][name]) for name in FIGURES}
        for name, value, places in [("density", 1.1963, 4), ("cp", 1004.57, 9), ("mass_flow", 0.6148, 4),
                                    ("heat_power", 13895.69, 2), ("electrical_power", 3800, 12),
                                    ("cop", 3.6568, 4)]:
            self.assertAlmostEqual(first[name], value, places=places, msg=name)

    def test_committed_output_is_current(self):
        out, _ = self.rate_example()
        expected = read_example("bench-run.rated.csv")
        got_header, got = parse_output(out)
        want_header, want = parse_output(expected)
        self.assertEqual(got_header, want_header)
        self.assertEqual(len(got), len(want))
        for g, w in zip(got, want):
            for column in want_header:
                if column in FIGURES:  # last bits of exp/pow may differ between C libraries
                    self.assertAlmostEqual(float(g[column]), float(w[column]),
                                           delta=1e-12 * abs(float(w[column])), msg=column)
                else:
                    self.assertEqual(g[column], w[column])

    def test_summary_means_energies_and_overall_cop(self):
        done = self.run_with_summary("--csv", harness.example("bench-run.csv"), "--altitude", "420")
        self.assertEqual(done.err, "")
        summary = done.summary
        _, rows = parse_output(done.out)
        values = [{name: float(r[name]) for name in FIGURES} for r in rows]
        times = [0, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120]  # the log's times, seconds from 09:30:00

        self.assertEqual(summary["rows"], 12)
        for name in FIGURES:
            self.assertEqual(summary["mean"][name], plain_sum(v[name] for v in values) / 12, name)
        heat = electrical = 0.0
        for i in range(1, 12):
            dt = times[i] - times[i - 1]
            heat += ((values[i - 1]["heat_power"] + values[i]["heat_power"]) / 2.0) * dt
            electrical += ((values[i - 1]["electrical_power"] + values[i]["electrical_power"]) / 2.0) * dt
        self.assertEqual(summary["duration_s"], 120)
        self.assertEqual(summary["heat_energy_kwh"], heat / 3.6e6)
        self.assertEqual(summary["electrical_energy_kwh"], electrical / 3.6e6)
        self.assertEqual(summary["overall_cop"], heat / electrical)
        self.assertEqual(summary["overall_cop_from"], "energy")
        # By hand: electrical power 3800, 3880, 3960, 4000, 4040, 4040, 2480, 1240, 1200,
        # 2320, 3760, 3960 W over 120 s.
        self.assertAlmostEqual(summary["electrical_energy_kwh"] * 3.6e6, 388400, places=6)
        # The defrost spell (rows 8 and 9, outlet below inlet) draws heat from the air.
        self.assertLess(summary["heat_energy_negative_kwh"], 0)
        self.assertEqual(summary["pressure_from"], "measurement")

        with open(harness.example("bench-run.summary.json"), encoding="utf-8") as f:
            committed = json.load(f)
        self.assertEqual(committed.keys(), summary.keys())
        self.assertAlmostEqual(committed["overall_cop"], summary["overall_cop"], places=12)

        def same(got, want, key):
            """The committed figures are current: numbers within 1e-12 (exp, pow and log
            may differ in the last bits between C libraries), the rest exactly."""
            if isinstance(want, dict):
                self.assertEqual(got.keys(), want.keys(), key)
                for k in want:
                    same(got[k], want[k], f"{key}.{k}")
            elif isinstance(want, float) and not isinstance(got, bool):
                self.assertLessEqual(abs(got - want), 1e-12 * abs(want), key)
            else:
                self.assertEqual(got, want, key)
        same({k: v for k, v in summary.items() if k not in ("input", "module")},
             {k: v for k, v in committed.items() if k not in ("input", "module")}, "summary")

    def test_text_summary_on_stderr(self):
        _, err = self.rate_example()
        for text in ["rated 12 rows", "bench-run.csv", "mean heat power", "heat energy",
                     "0.10789 kWh", "overall COP", "heat energy / electrical energy"]:
            self.assertIn(text, err)


# --- Summary rules --------------------------------------------------------------

UNEVEN = """\
time,inlet,outlet,airflow,voltage,current
0,7,35,1850,400,9
10,7,25,1200,400,6
70,7,35,1850,400,12
"""


class Summary(harness.ToolTest):
    def summarise(self, log, *options):
        """The JSON summary of a run over log, and its rated rows' figures."""
        done = self.run_with_summary("--csv", self.ws.write("log.csv", log), *options)
        _, rows = parse_output(done.out)
        return done.summary, [{name: float(r[name]) for name in FIGURES} for r in rows]

    def test_overall_cop_without_time_is_sum_over_sum(self):
        log = "\n".join(line.split(",", 1)[1] for line in UNEVEN.splitlines()) + "\n"
        summary, rows = self.summarise(log)
        overall = plain_sum(r["heat_power"] for r in rows) / plain_sum(r["electrical_power"] for r in rows)
        mean_cop = plain_sum(r["cop"] for r in rows) / len(rows)
        self.assertEqual(summary["overall_cop"], overall)
        self.assertEqual(summary["overall_cop_from"], "rows")
        self.assertGreater(abs(overall - mean_cop), 1e-3)  # the rows' COPs differ
        self.assertEqual(summary["mean"]["cop"], mean_cop)
        for key in ["duration_s", "heat_energy_kwh", "electrical_energy_kwh"]:
            self.assertIsNone(summary[key])

    def test_uneven_intervals_integrate_by_the_trapezoidal_rule(self):
        summary, rows = self.summarise(UNEVEN)
        times = [0, 10, 70]

        def integrate(key, rule):
            total = 0.0
            for i in range(1, len(rows)):
                dt = times[i] - times[i - 1]
                if rule == "trapezoid":
                    total += ((rows[i - 1][key] + rows[i][key]) / 2.0) * dt
                else:  # each row held until the next
                    total += rows[i - 1][key] * dt
            return total

        heat, electrical = integrate("heat_power", "trapezoid"), integrate("electrical_power", "trapezoid")
        self.assertEqual(summary["heat_energy_kwh"], heat / 3.6e6)
        self.assertEqual(summary["electrical_energy_kwh"], electrical / 3.6e6)
        # By hand: (3600 + 2400) / 2 * 10 + (2400 + 4800) / 2 * 60 = 246000 J.
        self.assertAlmostEqual(electrical, 246000.0, places=6)
        self.assertNotAlmostEqual(summary["electrical_energy_kwh"],
                                  integrate("electrical_power", "hold") / 3.6e6, places=4)
        self.assertEqual(summary["overall_cop"], heat / electrical)
        self.assertEqual(summary["overall_cop_from"], "energy")
        by_rows = plain_sum(r["heat_power"] for r in rows) / plain_sum(r["electrical_power"] for r in rows)
        self.assertGreater(abs(summary["overall_cop"] - by_rows), 1e-3)

    def test_iso_times_with_zones_fractions_and_a_year_change(self):
        # 22:59:59.5, 23:00:00.75 and 23:00:02.5 UTC: seconds 0, 1.25 and 3.
        log = ("time,inlet,outlet,airflow,voltage,current\n"
               "2026-12-31T23:59:59.5+01:00,7,35,1850,400,9\n"
               "2026-12-31 23:00:00.75Z,7,35,1850,400,10\n"
               "2027-01-01T00:00:02.5+0100,7,35,1850,400,11\n")
        summary, rows = self.summarise(log)
        self.assertEqual(summary["duration_s"], 3.0)
        electrical = (((rows[0]["electrical_power"] + rows[1]["electrical_power"]) / 2.0) * 1.25
                      + ((rows[1]["electrical_power"] + rows[2]["electrical_power"]) / 2.0) * 1.75)
        self.assertEqual(summary["electrical_energy_kwh"], electrical / 3.6e6)

    def test_logs_spanning_no_time_fall_back_to_row_sums(self):
        for log in ["time,inlet,outlet,airflow,voltage,current\n5,7,35,1850,400,9\n",
                    "time,inlet,outlet,airflow,voltage,current\n5,7,35,1850,400,9\n5,7,25,1200,400,6\n"]:
            with self.subTest(log=log):
                summary, rows = self.summarise(log)
                self.assertEqual(summary["duration_s"], 0)
                self.assertEqual(summary["heat_energy_kwh"], 0)
                self.assertEqual(summary["overall_cop_from"], "rows")
                self.assertEqual(summary["overall_cop"],
                                 plain_sum(r["heat_power"] for r in rows) / plain_sum(r["electrical_power"] for r in rows))

    def test_header_only_log_is_zero_rows(self):
        for log, eol in [("time,inlet,outlet,airflow,voltage,current\n", "\n"),
                         ("time,inlet,outlet,airflow,voltage,current\r\n", "\r\n"),
                         ("time,inlet,outlet,airflow,voltage,current", "\n")]:
            with self.subTest(log=log):
                out_path = self.ws.path("out.csv")
                summary = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--output", out_path).summary
                with open(out_path, "rb") as f:
                    self.assertEqual(f.read().decode(), log.rstrip("\r\n") + "," + ",".join(FIGURES) + eol)
                self.assertEqual(summary["rows"], 0)
                self.assertEqual(summary["mean"], {name: None for name in FIGURES})
                self.assertIsNone(summary["overall_cop"])
                self.assertEqual(summary["heat_energy_kwh"], 0)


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


class DeviceOutput(harness.ToolTest):
    """Standard output and error on a character device are written in whole blocks."""

    def test_a_device_gets_whole_blocks_not_bytes(self):
        # msvcrt leaves both streams unbuffered on a character device (NUL) and wrote what
        # a 64 KiB block held beyond a multiple of 4 KiB one byte per call. Counted by
        # strace, also under Wine, whose writes to the device are the tool's own.
        reason = harness.strace_skip_reason()
        if reason:
            self.skipTest(reason)
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{i},{7 + i % 5},{30 + i % 7}.5,1850,400,{9 + i % 3}\n" for i in range(20000))
        command = harness.command("--csv", self.ws.write("log.csv", log))
        written = subprocess.run(command, capture_output=True)
        self.assertEqual(written.returncode, 0, written.stderr)
        # -ff: a trace file per process, so that no call is split across lines by another
        # process's (Wine's threads are many).
        trace = self.ws.path("traces/write")
        os.makedirs(os.path.dirname(trace))
        with open(os.devnull, "wb") as null:
            done = subprocess.run(["strace", "-ff", "-qq", "-y", "-e", "trace=write", "-o", trace, *command],
                                  stdout=null, stderr=null, env=harness.traced_environment())
        self.assertEqual(done.returncode, 0)
        sizes = []
        for name in os.listdir(os.path.dirname(trace)):
            with open(os.path.join(os.path.dirname(trace), name), encoding="utf-8", errors="replace") as f:
                sizes += [int(m.group(1)) for m in re.finditer(r"^write\(\d+</dev/null>, .*\) += +(\d+)$", f.read(), re.M)]
        # The rated log and the summary, every byte of them on the device.
        self.assertEqual(sum(sizes), len(written.stdout) + len(written.stderr))
        self.assertLessEqual(len(sizes), sum(sizes) // 4096 + 8, f"{len(sizes)} writes for {sum(sizes)} bytes")


# --- Stand-ins for absent columns ------------------------------------------------

class StandIns(harness.ToolTest):
    LOG = "inlet,outlet,airflow,current\n7,29.5,1850,9.5\n20,35,1000,6.5\n"

    def test_absent_columns_take_options_and_site_defaults(self):
        _, rows = parse_output(self.LOG)
        for options, stand_ins in [(["--voltage", "400"], {"voltage": 400.0}),
                                   (["--voltage", "230", "--altitude", "420", "--humidity=35"],
                                    {"voltage": 230.0, "altitude": 420.0, "humidity": 35.0})]:
            with self.subTest(options=options):
                code, out, err = run("--csv", "-", *options, stdin=self.LOG.encode())
                self.assertEqual(code, 0, err)
                header, rated = parse_output(out)
                self.assert_rows_are_the_models(rated, harness.model_points(rows, stand_ins), header=header)

    def test_a_column_wins_over_its_option(self):
        code, out, err = run("--csv", "-", "--voltage", "400", "--current", "99", stdin=self.LOG.encode())
        self.assertEqual(code, 0, err)
        header, rated = parse_output(out)
        _, rows = parse_output(self.LOG)
        self.assert_rows_are_the_models(rated, harness.model_points(rows, {"voltage": 400.0}), header=header)


# --- Bad input --------------------------------------------------------------------

HEADER = "time,inlet,outlet,airflow,voltage,current\n"
GOOD_ROW = "0,7,29.5,1850,400,9.5\n"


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

    def test_header_refused_before_any_row_on_standard_output(self):
        code, out, err = run("--csv", "-", stdin=b"inlet,outlet\n7,29.5\n")
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("<stdin>:1: the header has no column for airflow, voltage, current", err)

    def test_missing_measurement_accepted_once_its_option_stands_in(self):
        code, _, err = run("--csv", "-", "--airflow", "1850", "--voltage", "400", "--current", "9",
                           stdin=b"inlet,outlet\n7,29.5\n")
        self.assertEqual(code, 0, err)

# --- Atomic output ----------------------------------------------------------------

class AtomicOutput(harness.ToolTest):
    def test_an_earlier_output_survives_a_failing_run(self):
        out_path = self.ws.write("rated.csv", "earlier good output\n")
        summary_path = self.ws.write("summary.json", "{}\n")
        # Fails on the last of many rows: far beyond one write buffer.
        bad = HEADER + GOOD_ROW * 20000 + "1,7,29.5,1850,400,nine\n"
        code, _, err = run("--csv", self.ws.write("log.csv", bad), "--output", out_path, "--summary", summary_path)
        self.assertEqual(code, 2, err)
        self.assertIn(":20002:", err)
        with open(out_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "earlier good output\n")
        with open(summary_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "{}\n")
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "summary.json"])

    def test_a_good_run_replaces_it_and_leaves_no_temporary(self):
        out_path = self.ws.write("rated.csv", "earlier good output\n")
        log = HEADER + GOOD_ROW * 3
        code, out, err = run("--csv", self.ws.write("log.csv", log), "--output", out_path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "")
        self.assertIn("rated 3 rows", err)
        code, stdout_copy, _ = run("--csv", self.ws.path("log.csv"))
        with open(out_path, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), stdout_copy)
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv"])

    def test_output_may_replace_its_own_input(self):
        path = self.ws.write("log.csv", HEADER + GOOD_ROW)
        code, _, err = run("--csv", path, "--output", path)
        self.assertEqual(code, 0, err)
        with open(path, encoding="utf-8") as f:
            self.assertEqual(f.readline().rstrip("\n"), HEADER.rstrip("\n") + "," + ",".join(FIGURES))



if __name__ == "__main__":
    harness.main()
