#!/usr/bin/env python3
"""End-to-end tests of how tovrane-rate --csv accounts for a rated run: the
energies and the overall COP, a time window, gaps, heat drawn from the air
(defrost), clock-aligned periods, the spread, skipped bad rows and what the
summary says was rated.

Each figure of a row is checked against the formulas where the row is read
(log/, domain/); here the rows' figures are read from the tool's rated
output, and every sum over them (energies, periods, spread) is recomputed
with tests/model/tovrane_model.py in the order it states (left to right over
the rows).
"""
import datetime
import math
import os
import shutil

import harness
from harness import parse_output, run, to_float
import tovrane_model as model

FIGURES = model.FIGURES
KWH = model.JOULES_PER_KWH
plain_sum = model.left_to_right_sum
HEADER = "time,inlet,outlet,airflow,voltage,current\n"


def rate(log, *options, files=()):
    """Rates log in a workspace of its own (an option @NAME is the path of NAME there); returns (status,
    rated rows as dicts of text, the JSON summary or None, stderr, {name: text} of the files that exist)."""
    ws = harness.Workspace()
    try:
        code, summary, out, err = harness.run_with_summary(
            ws, "--csv", ws.write("log.csv", log), *[ws.path(o[1:]) if o.startswith("@") else o for o in options])
        contents = {}
        for name in files:
            path = ws.path(name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", newline="") as f:
                    contents[name] = f.read()
        rows = []
        if out:
            _, rows = parse_output(out, ";" if log.split("\n", 1)[0].count(";") else ",")
        return code, rows, summary, err, contents
    finally:
        ws.cleanup()


def floats(rows, names, decimal_comma=False):
    return [{n: to_float(r[n], decimal_comma) for n in names} for r in rows]


def seconds_log(rows, extra_header=""):
    """A log with times in seconds: rows of (t, inlet, outlet, airflow, voltage, current[, more])."""
    return (HEADER.rstrip("\n") + extra_header + "\n" +
            "".join(",".join(str(v) for v in r) + "\n" for r in rows))


def accounting_rows(rated, times, first_line=2, lines=None):
    """(time, heat, electrical, line) per rated row for the model."""
    lines = lines or list(range(first_line, first_line + len(rated)))
    return [(t, r["heat_power"], r["electrical_power"], line) for t, r, line in zip(times, rated, lines)]


class Checks(harness.ToolTest):
    def assert_close(self, got, want, rel=1e-12, msg=None):
        self.assertLessEqual(abs(got - want), rel * abs(want), msg or f"{got} != {want}")

    def assert_run_figures(self, summary, expected):
        """The summary's time figures against model.run_accounting, exactly."""
        self.assertEqual(summary["heat_energy_kwh"], expected["heat"] / KWH)
        self.assertEqual(summary["electrical_energy_kwh"], expected["electrical"] / KWH)
        self.assertEqual(summary["heat_energy_positive_kwh"], expected["positive"] / KWH)
        self.assertEqual(summary["heat_energy_negative_kwh"], expected["negative"] / KWH)
        self.assertEqual(summary["covered_s"], expected["covered"])
        self.assertEqual(summary["gaps"], expected["gaps"])
        self.assertEqual(summary["gap_s"], expected["gap_s"])
        self.assertEqual(summary["longest_interval_s"], expected["longest"])
        self.assertEqual(summary["longest_interval_line"], expected["longest_line"])
        self.assertEqual(summary["duration_s"], expected["duration"])
        self.assertEqual(summary["coverage"], expected["coverage"])


# --- 1. Energies and the overall COP ------------------------------------------------

UNEVEN = """\
time,inlet,outlet,airflow,voltage,current
0,7,35,1850,400,9
10,7,25,1200,400,6
70,7,35,1850,400,12
"""


class Summary(harness.ToolTest):
    """What a run adds up to: energies by the trapezoidal rule, the overall COP from energy or from the rows."""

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


# --- 2. A window --------------------------------------------------------------------

WINDOWED = [  # seconds, inlet, outlet, airflow, voltage, current
    (0, 7, 30, 1850, 400, 9), (10, 7, 31, 1850, 400, 9.5), (20, 7, 32, 1850, 400, 10),
    (30, 7, 33, 1850, 400, 10.5), (40, 7, 34, 1850, 400, 11),
]


class Window(Checks):
    def check_window(self, log, options, kept, times, outside=None):
        code, rows, summary, err, _ = rate(log, *options)
        self.assertEqual(code, 0, err)
        self.assertEqual([r["inlet"] + "," + r["outlet"] for r in rows],
                         [f"{k[1]},{k[2]}" for k in kept])
        rated = floats(rows, FIGURES)
        self.assertEqual(summary["rows"], len(kept))
        self.assertEqual(summary["rows_outside_window"], len(WINDOWED) - len(kept) if outside is None else outside)
        lines = [2 + WINDOWED.index(k) for k in kept]
        self.assert_run_figures(summary, model.run_accounting(accounting_rows(rated, times, lines=lines)))
        return summary

    def test_from_and_to_are_inclusive_in_seconds(self):
        summary = self.check_window(seconds_log(WINDOWED), ["--from", "10", "--to", "30"], WINDOWED[1:4],
                                    [10, 20, 30])
        self.assertEqual(summary["window"], {"from": "10", "to": "30"})
        self.assertEqual(summary["duration_s"], 20)

    def test_iso_bounds_in_another_zone_and_open_ends(self):
        iso = [(f"2026-03-14T10:00:{r[0]:02d}Z",) + r[1:] for r in WINDOWED]
        log = seconds_log(iso)
        for options, kept, times in [
                (["--from", "2026-03-14T11:00:20+01:00"], WINDOWED[2:], [0, 10, 20]),
                (["--to", "2026-03-14 10:00:05Z"], WINDOWED[:1], [0]),
                (["--from", "2026-03-14T10:00:40Z", "--to", "2026-03-14T10:00:40Z"], WINDOWED[4:], [0])]:
            with self.subTest(options=options):
                self.check_window(log, options, kept, times)

    def test_a_window_without_rows_keeps_its_bounds_in_utc(self):
        # the very case the UTC bounds are for: bounds without an offset on a log at +01:00
        log = HEADER + "2026-03-14T09:00:00+01:00,7,30,1850,400,9\n2026-03-14T09:10:00+01:00,7,30,1850,400,9\n"
        code, rows, summary, err, _ = rate(log, "--from", "2026-03-14T09:02:00", "--to", "2026-03-14T09:05:00")
        self.assertEqual(code, 0, err)
        self.assertEqual((rows, summary["rows"], summary["rows_outside_window"]), ([], 0, 2))
        self.assertEqual(summary["window"], {"from": "2026-03-14T09:02:00", "to": "2026-03-14T09:05:00",
                                             "from_utc": "2026-03-14T08:02:00Z", "to_utc": "2026-03-14T08:05:00Z"})
        code, _, err = run("--csv", "-", "--from", "2026-03-14T09:02:00", "--to", "2026-03-14T09:05:00",
                           stdin=log)
        self.assertEqual(code, 0, err)
        self.assertIn("  window from (UTC)           2026-03-14T08:02:00Z\n"
                      "  window from (log's clock)   2026-03-14 09:02:00 UTC+01:00\n", err)

    def test_bounds_that_do_not_fit_the_log(self):
        iso_log = HEADER + "2026-03-14T10:00:00Z,7,30,1850,400,9\n"
        for log, options, texts in [
                (seconds_log(WINDOWED), ["--from", "2026-03-14T10:00:00Z"], ["--from", "seconds like"]),
                (iso_log, ["--to", "15"], ["--to", "ISO 8601"]),
                (seconds_log(WINDOWED), ["--from", "30", "--to", "10"], ["option '--from': value '30' is later than the --to value '10'"]),
                ("inlet,outlet,airflow,voltage,current\n7,30,1850,400,9\n", ["--from", "0"],
                 ["no time column", "--from and --to"]),
                (seconds_log(WINDOWED), ["--from", "soon"], ["--from", "'soon'", "is not a time in a form read without --time-format"])]:
            with self.subTest(options=options):
                code, rows, summary, err, _ = rate(log, *options)
                self.assertEqual(code, 2, err)
                self.assertIsNone(summary)
                for text in texts:
                    self.assertIn(text, err)

    def test_bad_rows_outside_the_window_are_not_rated(self):
        log = seconds_log(WINDOWED) + "50,7,warm,1850,400,9\n"
        self.check_window(log, ["--to", "40"], WINDOWED, [0, 10, 20, 30, 40], outside=1)


# --- 3. Gaps ------------------------------------------------------------------------

HOLE = [  # a 24-hour hole between the third and the fourth row
    (0, 7, 30, 1850, 400, 9), (60, 7, 31, 1850, 400, 9.5), (120, 7, 30, 1850, 400, 9),
    (86520, 7, 32, 1850, 400, 10), (86580, 7, 33, 1850, 400, 10.5), (87300, 7, 33, 1850, 400, 10),
]


class Gaps(Checks):
    def test_a_hole_is_not_integrated(self):
        times = [r[0] for r in HOLE]
        for options, max_gap in [([], 600.0), (["--max-gap", "900"], 900.0), (["--max-gap", "0"], 0.0),
                                 (["--max-gap", "59.5"], 59.5),
                                 (["--max-gap", "720"], 720.0),  # the last interval is exactly the limit
                                 (["--max-gap", "12min"], 720.0), (["--max-gap", "0.25h"], 900.0)]:  # durations
            with self.subTest(options=options):
                code, rows, summary, err, _ = rate(seconds_log(HOLE), *options)
                self.assertEqual(code, 0, err)
                rated = floats(rows, FIGURES)
                expected = model.run_accounting(accounting_rows(rated, times), max_gap)
                self.assert_run_figures(summary, expected)
                self.assertEqual(summary["max_gap_s"], max_gap)
                if expected["covered"] > 0:
                    self.assertEqual(summary["overall_cop"], model.cop(expected["heat"], expected["electrical"]))
                else:  # nothing integrated: heat over electrical power summed over the rows
                    self.assertEqual(summary["overall_cop_from"], "rows")
        # By hand, at the default: the hole (86400 s, ending on line 5) and the last
        # interval (720 s) are gaps; 60 + 60 + 60 s are covered of 87300 s.
        code, rows, summary, err, _ = rate(seconds_log(HOLE))
        self.assertEqual((summary["gaps"], summary["gap_s"]), (2, 87120))
        self.assertEqual((summary["longest_interval_s"], summary["longest_interval_line"]), (86400, 5))
        self.assertEqual(summary["covered_s"], 180)
        self.assertEqual(summary["coverage"], 180 / 87300)

    def test_every_interval_a_gap_falls_back_to_the_rows(self):
        code, rows, summary, err, _ = rate(seconds_log(HOLE[2:4]))
        self.assertEqual(code, 0, err)
        self.assertEqual(summary["covered_s"], 0)
        self.assertEqual(summary["overall_cop_from"], "rows")
        self.assertEqual(summary["heat_energy_kwh"], 0)

    def test_text_summary_names_the_gaps(self):
        _, out, err = run("--csv", "-", stdin=seconds_log(HOLE).encode())
        for label, value in [("gaps", "2"), ("time in gaps", "87120 s"), ("gap limit", "600 s"),
                             ("longest interval", "86400 s"), ("longest interval ends on line", "5"),
                             ("covered", "180 s"), ("coverage", "0.0020619")]:  # 180 / 87300 to five digits
            self.assertIn("\n  " + label.ljust(27) + " " + value + "\n", err)
        _, _, err = run("--csv", "-", "--max-gap", "0", stdin=seconds_log(HOLE).encode())
        self.assertIn("\n  " + "gap limit".ljust(27) + " off\n", err)

# --- 4. Heat drawn from the air -----------------------------------------------------------

DEFROST = [  # outlet below inlet on the third and fourth rows
    (0, 7, 30, 1850, 400, 9), (10, 7, 12, 1850, 400, 6), (20, 7, 4, 1850, 400, 3),
    (30, 7, 3, 1850, 400, 3), (40, 7, 7, 1850, 400, 4), (50, 7, 25, 1850, 400, 8),
]


class Defrost(Checks):
    def test_positive_and_negative_heat_beside_the_net(self):
        code, rows, summary, err, _ = rate(seconds_log(DEFROST))
        self.assertEqual(code, 0, err)
        rated = floats(rows, FIGURES)
        heats = [r["heat_power"] for r in rated]
        self.assertEqual([h > 0 for h in heats], [True, True, False, False, False, True])
        self.assertEqual(heats[4], 0.0)  # outlet = inlet: a zero counts to either part
        expected = model.run_accounting(accounting_rows(rated, [r[0] for r in DEFROST]))
        self.assert_run_figures(summary, expected)
        self.assertLess(summary["heat_energy_negative_kwh"], 0)
        self.assert_close(summary["heat_energy_positive_kwh"] + summary["heat_energy_negative_kwh"],
                          summary["heat_energy_kwh"], 1e-14)
        self.assertEqual(summary["overall_cop"], model.cop(expected["heat"], expected["electrical"]))

    def test_an_interval_that_changes_sign_is_split_at_its_zero(self):
        # 10 s from +P to -P/3: the zero is at 7.5 s; +P/2 * 7.5 and -P/6 * 2.5.
        log = seconds_log([(0, 7, 10, 1000, 230, 5), (10, 7, 6, 1000, 230, 5)])
        code, rows, summary, err, _ = rate(log)
        self.assertEqual(code, 0, err)
        p0, p1 = (r["heat_power"] for r in floats(rows, FIGURES))
        self.assert_close(p1, -p0 / 3, 1e-3)  # cp differs a little between the rows
        positive, negative = model.heat_parts(p0, p1, 10.0)
        self.assertEqual(summary["heat_energy_positive_kwh"], positive / KWH)
        self.assertEqual(summary["heat_energy_negative_kwh"], negative / KWH)
        self.assert_close(positive, p0 / 2 * 7.5, 1e-3)
        self.assert_close(negative, p1 / 2 * 2.5, 1e-3)


# --- 5. Periods -----------------------------------------------------------------------

def read_periods(text, separator=","):
    header, rows = parse_output(text, separator)
    return header, rows


class Periods(Checks):
    COLUMNS = ["start", "end", "rows", "covered_s", "heat_energy_kwh", "electrical_energy_kwh", "cop",
               "mean_inlet", "mean_outlet"]

    def check_periods(self, log, options, times, offset, period, max_gap=600.0, separator=",",
                      decimal_comma=False):
        code, rows, summary, err, files = rate(log, "--periods", "@periods.csv", *options,
                                               files=["periods.csv"])
        self.assertEqual(code, 0, err)
        header, got = read_periods(files["periods.csv"], separator)
        self.assertEqual(header, self.COLUMNS)
        rated = floats(rows, FIGURES + ["inlet", "outlet"], decimal_comma)
        expected = model.periods([(t, r["heat_power"], r["electrical_power"], r["inlet"], r["outlet"])
                                  for t, r in zip(times, rated)], period, offset, max_gap)
        self.assertEqual(len(got), len(expected))
        for g, e in zip(got, expected):
            value = {k: to_float(g[k], decimal_comma) for k in self.COLUMNS[2:]}
            self.assertEqual(int(g["rows"]), e["rows"])
            self.assertEqual(value["covered_s"], e["covered"])
            self.assertEqual(value["heat_energy_kwh"], e["heat"] / KWH)
            self.assertEqual(value["electrical_energy_kwh"], e["electrical"] / KWH)
            self.assertEqual(repr(value["cop"]), repr(e["cop"]))  # nan where nothing was integrated
            if e["rows"]:
                self.assertEqual(value["mean_inlet"], e["mean_inlet"])
                self.assertEqual(value["mean_outlet"], e["mean_outlet"])
        # The periods add up to the run.
        for key, total in [("heat_energy_kwh", summary["heat_energy_kwh"]),
                           ("electrical_energy_kwh", summary["electrical_energy_kwh"]),
                           ("covered_s", summary["covered_s"])]:
            self.assert_close(model.left_to_right_sum(to_float(g[key], decimal_comma) for g in got),
                              total, 1e-12, key)
        return got

    def test_iso_periods_are_whole_utc_hours_and_split_an_interval_at_the_boundary(self):
        # 10:58 and 10:59 at +01:00 are 09:58 and 09:59 UTC; 10:01 UTC is past the hour.
        log = (HEADER + "2026-03-14T10:58:00+01:00,7,30,1850,400,9\n2026-03-14T10:59:00+01:00,7,31,1850,400,10\n"
               "2026-03-14T10:01:00Z,7,5,1850,400,4\n2026-03-14T10:04:00Z,7,33,1850,400,11\n")
        origin = 1773482280  # 2026-03-14T09:58:00Z, seconds since 1970
        got = self.check_periods(log, [], [0, 60, 180, 360], origin % 3600, 3600.0)
        self.assertEqual([(g["start"], g["end"], g["rows"]) for g in got],
                         [("2026-03-14T09:00:00Z", "2026-03-14T10:00:00Z", "2"),
                          ("2026-03-14T10:00:00Z", "2026-03-14T11:00:00Z", "2")])
        # By hand: the interval 09:59 -> 10:01 is split at 10:00, 60 s either side.
        self.assertEqual([float(g["covered_s"]) for g in got], [120, 240])

    def test_seconds_periods_are_multiples_and_skip_the_empty_ones_in_a_gap(self):
        times = [r[0] for r in HOLE]
        got = self.check_periods(seconds_log(HOLE), ["--period", "100"], times, 0.0, 100.0)
        self.assertEqual([(g["start"], g["end"]) for g in got],
                         [("0", "100"), ("100", "200"), ("86500", "86600"), ("87300", "87400")])
        # Without the gap rule the hole is covered in full: its 23 whole hours without a row are one span.
        got = self.check_periods(seconds_log(HOLE), ["--period", "3600", "--max-gap", "0"], times, 0.0,
                                 3600.0, max_gap=0.0)
        self.assertEqual([(g["start"], g["end"], g["rows"]) for g in got],
                         [("0", "3600", "3"), ("3600", "86400", "0"), ("86400", "90000", "3")])
        self.assertEqual(float(got[1]["covered_s"]), 23 * 3600.0)
        # A period's length is a duration as --steady-for's is: 1h, 1.5min.
        self.assertEqual(self.check_periods(seconds_log(HOLE), ["--period", "1h", "--max-gap", "0"], times, 0.0,
                                            3600.0, max_gap=0.0), got)
        self.check_periods(seconds_log(HOLE), ["--period", "1.5min"], times, 0.0, 90.0)

    def test_periods_of_a_log_in_ms_are_in_ms_and_select_their_rows_as_bounds(self):
        log = HEADER.replace("time,", "time [ms],") + "".join(
            f"{t},7,{30 + i},1850,400,9\n" for i, t in enumerate([0, 4000, 10000, 14000, 20000, 26001]))
        got = self.check_periods(log, ["--period", "10"], [0, 4, 10, 14, 20, 26.001], 0.0, 10.0)
        self.assertEqual([(g["start"], g["end"], g["rows"]) for g in got],
                         [("0", "10000", "2"), ("10000", "20000", "2"), ("20000", "30000", "2")])
        # given back as a window (read in ms), a period's bounds hold its rows (and the next one's first)
        code, rows, _, err, _ = rate(log, "--from", got[1]["start"], "--to", got[1]["end"])
        self.assertEqual(code, 0, err)
        self.assertEqual([r["time [ms]"] for r in rows], ["10000", "14000", "20000"])

    def test_a_row_on_a_boundary_opens_the_next_period(self):
        log = seconds_log([(3590, 7, 30, 1850, 400, 9), (3600, 7, 31, 1850, 400, 10),
                           (3610, 7, 32, 1850, 400, 11)])
        got = self.check_periods(log, [], [3590, 3600, 3610], 0.0, 3600.0)
        self.assertEqual([(g["start"], g["rows"], g["covered_s"]) for g in got],
                         [("0", "1", "10"), ("3600", "2", "10")])

    def test_periods_in_a_semicolon_log_use_its_dialect(self):
        log = ("time;inlet;outlet;airflow;voltage;current\r\n0;7;29,5;1850;400;9,5\r\n"
               "1800;7,5;30;1850;400;9\r\n5400;7;31;1850;400;10\r\n")
        code, rows, summary, err, files = rate(log, "--periods", "@periods.csv", "--max-gap", "0",
                                               files=["periods.csv"])
        self.assertEqual(code, 0, err)
        self.assertTrue(files["periods.csv"].startswith("start;end;rows;covered_s;"))
        self.assertIn("\r\n", files["periods.csv"])
        self.check_periods(log, ["--max-gap", "0"], [0, 1800, 5400], 0.0, 3600.0, max_gap=0.0,
                           separator=";", decimal_comma=True)

    def test_periods_need_time_and_a_positive_length_and_are_atomic(self):
        periods = self.ws.write("periods.csv", "earlier periods\n")
        for log, options, texts in [
                ("inlet,outlet,airflow,voltage,current\n7,30,1850,400,9\n", [], ["no time column", "--periods"]),
                (seconds_log(HOLE), ["--period", "0"], ["--period", "positive"]),
                (seconds_log(HOLE) + "90000,7,warm,1850,400,9\n", [], ["'warm'"])]:
            with self.subTest(options=options, texts=texts):
                code, _, err = run("--csv", self.ws.write("log.csv", log), "--periods", periods, *options)
                self.assertEqual(code, 2, err)
                for text in texts:
                    self.assertIn(text, err)
                with open(periods, encoding="utf-8") as f:
                    self.assertEqual(f.read(), "earlier periods\n")
                self.assertEqual(self.ws.names(), ["log.csv", "periods.csv"])

    def test_the_periods_file_is_bounded_by_the_log_not_by_the_period(self):
        # Whole periods without a row inside an interval are one span, however many they are.
        cases = [
            # rows (time s), options, the periods' (start, end, rows)
            ([0, 600], ["--period", "0.0001"], [("0", "1e-04", "1"), ("1e-04", "600", "0"), ("600", "600.0001", "1")]),
            ([0, 1e9], ["--max-gap", "0"], [("0", "3600", "1"), ("3600", "999997200", "0"),
                                            ("999997200", "1000000800", "1")]),
        ]
        for times, options, expected in cases:
            with self.subTest(options=options):
                rows = [(t, 7, 30 + i, 1850, 400, 9) for i, t in enumerate(times)]
                got = self.check_periods(seconds_log(rows), options, times, 0.0,
                                         float(options[options.index("--period") + 1]) if "--period" in options
                                         else 3600.0, max_gap=0.0 if "--max-gap" in options else 600.0)
                self.assertEqual([(g["start"], g["end"], g["rows"]) for g in got], expected)

    def test_a_period_shorter_than_the_times_resolution_is_refused_where_it_is_reached(self):
        iso = HEADER + "2026-03-14T09:30:00Z,7,30,1850,400,9\n2026-03-14T09:30:10Z,7,31,1850,400,9\n"
        cases = [
            # log, --period, the line refused, the spacing of the times there
            (seconds_log([(0, 7, 30, 1850, 400, 9), (1e9, 7, 31, 1850, 400, 9)]), "1e-8", 3, "1.1920928955078125e-07"),
            (seconds_log([(1e9, 7, 30, 1850, 400, 9)]), "1e-300", 2, "1.1920928955078125e-07"),
            (iso, "1e-300", 2, "1e-09"),  # ISO times are written to the nanosecond
        ]
        for log, period, line, spacing in cases:
            with self.subTest(period=period, line=line):
                code, _, summary, err, files = rate(log, "--periods", "@periods.csv", "--period", period,
                                                    files=["periods.csv"])
                self.assertEqual(code, 2, err)
                self.assertIn(f"log.csv:{line}: --period {period.replace('1e-8', '1e-08')} s is shorter than the "
                              f"resolution of the log's times here ({spacing} s apart)", err)
                self.assertEqual((summary, files), (None, {}))
        # At the resolution itself every period has an end after its start.
        code, _, _, err, files = rate(iso, "--periods", "@periods.csv", "--period", "1e-9", files=["periods.csv"])
        self.assertEqual(code, 0, err)
        _, got = read_periods(files["periods.csv"])
        self.assertLessEqual(len(got), 3)
        self.assertTrue(all(g["start"] != g["end"] for g in got), got)

    def test_an_iso_period_end_beyond_the_year_9999_is_written_in_seconds(self):
        log = HEADER + "2026-03-14T09:30:00Z,7,30,1850,400,9\n2026-03-14T09:31:00Z,7,31,1850,400,9\n"
        # One period from 1970 on: it ends at the period's length in seconds since 1970.
        in_range = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=2e11)
        for period, end in [("2e11", in_range.strftime("%Y-%m-%dT%H:%M:%SZ")), ("1e12", None), ("1e300", None)]:
            with self.subTest(period=period):
                code, _, _, err, files = rate(log, "--periods", "@periods.csv", "--period", period,
                                              files=["periods.csv"])
                self.assertEqual(code, 0, err)
                _, got = read_periods(files["periods.csv"])
                self.assertEqual([(g["start"], g["rows"]) for g in got], [("1970-01-01T00:00:00Z", "2")])
                if end is None:
                    self.assertEqual(float(got[0]["end"]), float(period))
                else:
                    self.assertEqual(got[0]["end"], end)

# --- 6. Spread ----------------------------------------------------------------------------

class Spread(Checks):
    def test_min_max_mean_and_stddev_of_every_quantity_and_figure(self):
        log = seconds_log([(i * 10, 7 + i % 3 * 0.1, 30 + i % 4 * 0.25, 1850 - i % 2 * 10, 400, 9 + i % 5 * 0.1)
                           for i in range(40)], "")
        code, rows, summary, err, _ = rate(log, "--humidity", "35")
        self.assertEqual(code, 0, err)
        quantities = ["inlet", "outlet", "airflow", "voltage", "current"]
        values = floats(rows, FIGURES + quantities)
        columns = {name: [v[name] for v in values] for name in FIGURES + quantities}
        columns["humidity"] = [35.0] * len(values)  # an option stands in for every row
        columns["altitude"] = [0.0] * len(values)   # the default does
        self.assertEqual(set(summary["spread"]), set(columns))
        for name, column in columns.items():
            lo, hi, mean, stddev = model.welford(column)
            self.assertEqual(summary["spread"][name], {"min": lo, "max": hi, "mean": mean, "stddev": stddev}, name)
            if name in FIGURES:  # one mean per figure, the same in the spread as in "mean"
                self.assertEqual(summary["mean"][name], mean, name)
        self.assertGreater(summary["spread"]["cop"]["stddev"], 0)
        self.assertEqual(summary["spread"]["voltage"]["stddev"], 0)

    def test_welford_stays_accurate_on_a_large_offset(self):
        # A naive sum of squares loses every digit here; Welford's does not.
        log = seconds_log([(i, 7, 30, 1e9 + (i % 2), 400, 9) for i in range(1000)])
        code, rows, summary, err, _ = rate(log)
        self.assertEqual(code, 0, err)
        expected = math.sqrt(0.25 * 1000 / 999)
        self.assert_close(summary["spread"]["airflow"]["stddev"], expected, 1e-6)

    def test_one_row_has_no_standard_deviation(self):
        code, rows, summary, err, _ = rate(seconds_log(HOLE[:1]))
        self.assertEqual(code, 0, err)
        self.assertIsNone(summary["spread"]["inlet"]["stddev"])
        self.assertEqual(summary["spread"]["inlet"]["mean"], 7)


# --- 7. Sensor drop-outs ----------------------------------------------------------------

DROPOUTS = (HEADER + "0,7,30,1850,400,9\n"
            "60,7,,1850,400,9\n"            # line 3: an empty field
            "120,7,31,1850,400,ERR\n"       # line 4: not a number
            "180,7,31,1850\n"               # line 5: fields missing
            "240,7,32,1850,400,10\n"
            "later,7,32,1850,400,10\n"      # line 7: a time that is not one
            "900,7,33,1850,400,11\n")


class DropOuts(Checks):
    def test_skipped_rows_are_reported_counted_and_spanned(self):
        code, rows, summary, err, _ = rate(DROPOUTS, "--skip-bad-rows")
        self.assertEqual(code, 0, err)
        self.assertEqual([r["time"] for r in rows], ["0", "240", "900"])
        self.assertEqual(summary["skipped_rows"], 4)
        reports = [line for line in err.splitlines() if line.endswith("row skipped")]
        for at, text in zip(reports, [":3: column 3 (outlet): '' is empty",
                                      ":4: column 6 (current): 'ERR' is not a number",
                                      ":5: column 5 (voltage) is missing", ":7: column 1 (time): 'later'"]):
            self.assertIn("log.csv" + text, at)
        self.assertEqual(len(reports), 4)
        # The interval 0 -> 240 s spans the drop-outs; 240 -> 900 s is beyond the gap limit.
        rated = floats(rows, FIGURES)
        expected = model.run_accounting(accounting_rows(rated, [0, 240, 900], lines=[2, 6, 8]))
        self.assert_run_figures(summary, expected)
        self.assertEqual((summary["gaps"], summary["covered_s"]), (1, 240))

    def test_a_skipped_row_s_time_is_not_the_time_later_rows_are_checked_against(self):
        # Line 3 has a wild time and an unreadable outlet: skipped, it must not make lines 4 and 5 "earlier".
        log = HEADER + "0,7,30,1850,400,9\n99999999,7,x,1850,400,9\n10,7,31,1850,400,9\n20,7,32,1850,400,9\n"
        code, rows, summary, err, _ = rate(log, "--skip-bad-rows")
        self.assertEqual(code, 0, err)
        self.assertEqual([r["time"] for r in rows], ["0", "10", "20"])
        self.assertEqual(summary["skipped_rows"], 1)
        self.assertNotIn("earlier", err)
        # A row outside the window was read in full: a later row may still not go back from it.
        log = HEADER + "0,7,30,1850,400,9\n50,7,31,1850,400,9\n40,7,31,1850,400,9\n"
        code, rows, summary, err, _ = rate(log, "--skip-bad-rows", "--to", "30")
        self.assertEqual(code, 0, err)
        self.assertIn("log.csv:4: column 1 (time): '40' is earlier than the time on the row before", err)
        self.assertEqual((summary["rows_outside_window"], summary["skipped_rows"]), (1, 1))

    def test_without_the_option_the_first_bad_row_stops_the_run(self):
        code, _, summary, err, _ = rate(DROPOUTS)
        self.assertEqual(code, 2)
        self.assertIsNone(summary)
        self.assertIn("log.csv:3: column 3 (outlet): '' is empty", err)
        self.assertNotIn("skipped", err)

    def test_a_header_that_cannot_be_bound_still_stops(self):
        code, _, summary, err, _ = rate("time,inlet\n0,7\n", "--skip-bad-rows")
        self.assertEqual(code, 2)
        self.assertIn("no column for outlet", err)
        self.assertIsNone(summary)

    def test_a_broken_quote_still_stops(self):
        code, _, _, err, _ = rate(HEADER + '0,7,30,1850,400,"9\n', "--skip-bad-rows")
        self.assertEqual(code, 2)
        self.assertIn("not closed", err)


# --- 8. What was rated --------------------------------------------------------------------

class Description(Checks):
    def test_sources_module_window_and_gap_limit(self):
        log = "time,Humidity,inlet,outlet,airflow,current\n0,35,7,30,1850,9\n10,35,7,31,1850,9\n"
        summary = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--voltage", "400", "--from", "0",
                                        "--max-gap", "120").summary
        self.assertEqual(summary["sources"], {
            "altitude": "default 0", "humidity": "column 2", "inlet": "column 3", "outlet": "column 4",
            "airflow": "column 5", "voltage": "option --voltage 400", "current": "column 6",
            "pressure": "none"})
        _, single, _ = run()  # the single-point rating names the module it loaded
        self.assertEqual(summary["module"], single.splitlines()[0].split("(module ", 1)[1].rstrip(")"))
        self.assertEqual(summary["window"], {"from": "0", "to": None})
        self.assertEqual(summary["max_gap_s"], 120)
        _, _, text = run("--csv", self.ws.path("log.csv"), "--voltage", "400", "--from", "0", "--max-gap", "120")
        for line in ["window from                 0",
                     "window to                   the end",
                     "rows outside the window     0",
                     "voltage                     option --voltage 400",
                     "altitude                    default 0",
                     "air pressure                modelled from the altitude",
                     "gap limit                   120 s",
                     "module                      " + summary["module"]]:
            self.assertIn("\n  " + line + "\n", text.replace("\r\n", "\n"))

    def test_an_open_end_of_the_window_is_named_and_the_rows_outside_counted(self):
        log = self.ws.write("log.csv", seconds_log(WINDOWED))
        for options, shown in [(["--from", "10"], [("window from", "10"), ("window to", "the end"),
                                                   ("rows outside the window", "1")]),
                               (["--to", "20"], [("window from", "the start"), ("window to", "20"),
                                                 ("rows outside the window", "2")])]:
            with self.subTest(options=options):
                code, _, text = run("--csv", log, *options)
                self.assertEqual(code, 0, text)
                for label, value in shown:
                    self.assertIn("\n  " + label.ljust(27) + " " + value + "\n", text.replace("\r\n", "\n"))

    def test_long_lines_of_the_text_summary_are_whole(self):
        log = self.ws.write("log.csv", seconds_log(WINDOWED))
        cases = [(["--from", "0." + "0" * 300], "window from", "0." + "0" * 300),
]
        module = os.path.join(os.path.dirname(os.path.abspath(harness.RATE)), "libTovrane.so.1")
        if os.path.exists(module) and not harness.EMULATOR:  # a module at the end of a long path
            deep = os.path.join(self.ws.dir, "d" * 120, "e" * 120)
            os.makedirs(deep)
            shutil.copy(module, deep)
            cases.append((["--library", os.path.join(deep, "libTovrane.so.1")], "module",
                          os.path.realpath(deep) + "/libTovrane.so.1"))
        for options, label, value in cases:
            with self.subTest(label=label):
                code, _, text = run("--csv", log, *options)
                self.assertEqual(code, 0, text)
                text = text.replace("\r\n", "\n")  # a Windows program's standard error
                self.assertIn("\n  " + label.ljust(27) + " " + value + "\n", text)
                self.assertIn("\n  air pressure ", text)

if __name__ == "__main__":
    harness.main()
