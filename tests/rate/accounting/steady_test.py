#!/usr/bin/env python3
"""End-to-end tests of the steady state: --tolerance, --tolerance-mean, --set,
--require-steady, --steady-for and --window (docs/csv.md, "Steady state").

The check of a window is compared with the rule computed here from the log's
own numbers; the steady intervals of a few small generated logs with a brute
force that applies the documented definition, every step from scratch
(thousands more in one process: steady_finder_test.cpp).
"""
import math
import os
import random
import re
import subprocess

import harness

HEADER = "time,inlet,outlet,airflow,voltage,current\n"
NOT_STEADY = 3


def log_text(rows):
    """rows: (time, inlet, airflow[, voltage]) with the other columns fixed."""
    lines = [HEADER]
    for row in rows:
        t, inlet, airflow = row[:3]
        voltage = row[3] if len(row) > 3 else 230
        lines.append(f"{t},{inlet},35,{airflow},{voltage},6.5\n")
    return "".join(lines)


class Criterion:
    """One quantity's tolerances, as the options give them."""

    def __init__(self, name, tol=None, pct=False, mean_tol=None, mean_pct=False, set_value=None):
        self.name, self.tol, self.pct = name, tol, pct
        self.mean_tol, self.mean_pct, self.set_value = mean_tol, mean_pct, set_value

    def options(self):
        args = []
        if self.tol is not None:
            args += ["--tolerance", f"{self.name}={self.tol!r}{'%' if self.pct else ''}"]
        if self.mean_tol is not None:
            args += ["--tolerance-mean", f"{self.name}={self.mean_tol!r}{'%' if self.mean_pct else ''}"]
        if self.set_value is not None:
            args += ["--set", f"{self.name}={self.set_value!r}"]
        return args


def about(tol, pct, reference):
    return (abs(reference) * tol) / 100.0 if pct else tol


def holds(values, c):
    """The documented rule over one interval's readings of c's quantity, in row order."""
    if not values or any(not math.isfinite(x) for x in values):
        return False
    total = 0.0
    for x in values:
        total += x
    mean = total / len(values)
    r = c.set_value if c.set_value is not None else mean
    if c.tol is not None:
        up, down = max(values) - r, r - min(values)
        if not (up if up >= down else down) <= about(c.tol, c.pct, r):
            return False
    if c.mean_tol is not None and not abs(mean - r) <= about(c.mean_tol, c.mean_pct, r):
        return False
    return True


def brute_force(times, columns, criteria, steady_for, max_gap):
    """The steady intervals by the definition, each step from scratch: [(first row, last row)] in time order."""
    n = len(times)
    gap = [i > 0 and max_gap != 0 and times[i] - times[i - 1] > max_gap for i in range(n)]
    startable = [i == 0 or times[i] > times[i - 1] for i in range(n)]
    endable = [e + 1 == n or times[e] < times[e + 1] for e in range(n)]

    def breaks(i):  # a reading no interval may hold
        for c in criteria:
            x = columns[c.name][i]
            if not math.isfinite(x):
                return True
            if c.tol is not None and c.set_value is not None:
                up, down = x - c.set_value, c.set_value - x
                if not (up if up >= down else down) <= about(c.tol, c.pct, c.set_value):
                    return True
        return False

    def all_hold(s, e):
        return all(holds(columns[c.name][s:e + 1], c) for c in criteria)

    def next_end(e):
        for j in range(e + 1, n):
            if gap[j]:
                return None
            if endable[j]:
                return j
        return None

    found, s = [], 0
    while s < n:
        check = None
        for e in range(s, n):
            if e > s and gap[e]:
                break
            if endable[e] and times[e] - times[s] >= steady_for:
                check = e
                break
        if check is not None and all_hold(s, check):
            e = check
            while next_end(e) is not None and all_hold(s, next_end(e)):
                e = next_end(e)
            found.append((s, e))
            s = e + 1
            continue
        # No interval from s: the first start a step later, or after a gap or a row no interval may hold.
        cut, nxt = breaks(s), s + 1
        while nxt < n:
            cut = cut or gap[nxt]
            if startable[nxt] and (cut or times[nxt] - times[s] >= steady_for / 30):
                break
            cut = cut or breaks(nxt)
            nxt += 1
        s = nxt
    return found


class SteadyTest(harness.ToolTest):
    def rate(self, rows, *options, expect=0):
        """The JSON summary (None where the run wrote none) and standard error of a run over rows (or a log's
        text), its rated log in rated.csv."""
        path = self.ws.write("run.csv", log_text(rows) if not isinstance(rows, str) else rows)
        done = self.run_with_summary("--csv", path, "--output", self.ws.path("rated.csv"), *options, status=expect)
        return done.summary, done.err


class CheckOfTheWindow(SteadyTest):
    ROWS = [(0, 7.0, 1850), (60, 7.1, 1850), (120, 6.9, 1860), (180, 7.4, 1840), (240, 7.0, 1850)]

    def test_each_row_of_the_table(self):
        s, _ = self.rate(self.ROWS, "--tolerance", "inlet=0.3", "--set", "inlet=7", "--tolerance-mean", "inlet=0.1",
                         "--tolerance", "airflow=1%")
        inlet, airflow = s["steady"]["check"]["inlet"], s["steady"]["check"]["airflow"]
        # The set value is the reference; the largest deviation is the 7.4 of line 5, at 180 s.
        self.assertEqual((inlet["reference"], inlet["reference_from"]), (7, "set"))
        self.assertEqual(inlet["mean"], (7.0 + 7.1 + 6.9 + 7.4 + 7.0) / 5)
        self.assertEqual(inlet["largest_deviation"], 7.4 - 7)
        self.assertEqual((inlet["largest_deviation_s"], inlet["largest_deviation_line"]), (180, 5))
        self.assertEqual(inlet["mean_deviation"], inlet["mean"] - 7)
        self.assertEqual((inlet["tolerance"], inlet["mean_tolerance"], inlet["holds"]), (0.3, 0.1, "fail"))
        # Without a set value: the window's own mean, and 1 % of it.
        mean = (1850 + 1850 + 1860 + 1840 + 1850) / 5
        self.assertEqual((airflow["reference"], airflow["reference_from"]), (mean, "mean"))
        self.assertEqual(airflow["tolerance"], (abs(mean) * 1) / 100)
        self.assertEqual(airflow["largest_deviation"], 1860 - mean)
        self.assertEqual(airflow["largest_deviation_line"], 4)
        self.assertIsNone(airflow["mean_tolerance"])
        self.assertEqual((airflow["holds"], s["steady"]["holds"]), ("pass", "fail"))

    def test_pass_fail_and_the_exit_status(self):
        cases = [
            # options, verdict of the run
            (["--tolerance", "inlet=0.5"], "pass"),
            (["--tolerance", "inlet=0.2"], "fail"),
            (["--tolerance-mean", "inlet=0.1", "--set", "inlet=7"], "pass"),
            (["--tolerance-mean", "inlet=0.01", "--set", "inlet=7"], "fail"),
            (["--tolerance", "inlet=5%", "--set", "inlet=7"], "fail"),   # 0.35 about 7: the 7.4 is beyond it
            (["--tolerance", "inlet=6%", "--set", "inlet=7"], "pass"),
            (["--tolerance", "inlet=0.5", "--from", "0", "--to", "120"], "pass"),
        ]
        for options, verdict in cases:
            with self.subTest(options=options):
                s, _ = self.rate(self.ROWS, *options)
                self.assertEqual(s["steady"]["holds"], verdict)
                # A failed check is no error; with --require-steady it is status 3, every output still written.
                self.rate(self.ROWS, *options, "--require-steady", expect=0 if verdict == "pass" else NOT_STEADY)
                self.assertTrue(os.path.getsize(self.ws.path("rated.csv")) > 0)

    def test_a_figure_is_held_to_its_tolerance_too(self):
        s, _ = self.rate(self.ROWS, "--tolerance", "heat_power=2%")
        with open(self.ws.path("rated.csv"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        heat = [float(line.split(",")[-3]) for line in lines[1:]]
        total = 0.0
        for x in heat:
            total += x
        mean = total / len(heat)
        check = s["steady"]["check"]["heat_power"]
        self.assertEqual(check["mean"], mean)
        up, down = max(heat) - mean, mean - min(heat)
        self.assertEqual(check["largest_deviation"], up if up >= down else down)
        self.assertEqual(check["holds"], "pass" if max(up, down) <= abs(mean) * 2 / 100 else "fail")

    def test_a_reading_that_is_no_number_is_no_reading(self):
        # A missing sample is a bad row (docs/csv.md, Missing samples): it stops the run, or is skipped.
        rows = [(0, 7, 1850), (60, "nan", 1850), (120, 7, 1850)]
        _, err = self.rate(rows, "--tolerance", "inlet=100", expect=2)
        self.assertIn(":3: column 2 (inlet): 'nan' is a missing value", err)
        s, _ = self.rate(rows, "--tolerance", "inlet=100", "--skip-bad-rows")
        self.assertEqual(s["skipped_rows"], 1)
        self.assertEqual(s["steady"]["holds"], "pass")

    def test_the_text_summary_shows_the_table(self):
        path = self.ws.write("run.csv", log_text(self.ROWS))
        code, _, err = harness.run("--csv", path, "--output", self.ws.path("r.csv"), "--tolerance", "inlet=0.3",
                                   "--set", "inlet=7")
        self.assertEqual(code, 0, err)
        self.assertIn("  steady-state check          fail (inlet)\n", err)
        self.assertIn("Steady state of the rated window\n", err)
        self.assertRegex(err, r"\n  inlet +°C +7 +set +7\.08 .* 0\.4 +180 s +5 +0\.3 +fail\n")

    def test_a_quantity_the_log_is_not_rated_with_is_refused(self):
        path = self.ws.write("run.csv", log_text(self.ROWS))
        self.assert_refused("--csv", path, "--tolerance", "pressure=1",
                            texts=["option '--tolerance': value 'pressure' names the air pressure, which this log "
                                   "does not measure"])


class WhatATolerancePerQuantityCanCheck(SteadyTest):
    NO_VOLTAGE = "time,inlet,outlet,airflow,current\n0,9.0,35,1850,6.5\n60,7.1,35,1850,6.5\n120,6.9,35,1860,6.5\n"
    NO_QUANTITY = "time,note\n0,a\n60,b\n"
    ALL_BY_OPTION = ["--inlet", "7", "--outlet", "35", "--airflow", "1850", "--voltage", "230", "--current", "6.5"]

    def test_a_quantity_or_figure_that_is_no_column_of_the_log_is_refused_before_any_output(self):
        cases = [
            # log, options, message
            (self.NO_VOLTAGE, ["--voltage", "230", "--tolerance", "voltage=1"],
             "option '--tolerance': value 'voltage' is not a column of this log (every row takes the option "
             "--voltage: a constant, which no tolerance can check)"),
            (self.NO_VOLTAGE, ["--voltage", "230", "--tolerance-mean", "humidity=0.5", "--set", "humidity=50"],
             "option '--tolerance-mean': value 'humidity' is not a column of this log (every row takes its default "
             "50: a constant"),
            (self.NO_VOLTAGE, ["--voltage", "230", "--tolerance", "inlet=1", "--tolerance", "altitude=1"],
             "option '--tolerance': value 'altitude' is not a column of this log (every row takes its default 0"),
            (self.NO_QUANTITY, self.ALL_BY_OPTION + ["--tolerance", "electrical_power=1"],
             "option '--tolerance': value 'electrical_power' is rated from voltage, current, none of them a column "
             "of this log (a constant, which no tolerance can check)"),
            (self.NO_QUANTITY, self.ALL_BY_OPTION + ["--mode", "cooling", "--tolerance", "eer=1%"],
             "option '--tolerance': value 'eer' is rated from altitude, humidity, inlet, outlet, airflow, voltage, "
             "current, none of them a column"),
        ]
        for text, options, message in cases:
            with self.subTest(options=options):
                path = self.ws.write("run.csv", text)
                self.assert_refused("--csv", path, *options, "--require-steady", texts=[message])

    def test_a_figure_with_an_input_from_the_log_is_checked(self):
        humidity_only = "time,humidity\n0,40\n60,45\n"
        for text, options, subject in [
                (self.NO_VOLTAGE, ["--voltage", "230", "--tolerance", "electrical_power=1"], "electrical_power"),
                (self.NO_VOLTAGE, ["--voltage", "230", "--tolerance", "cop=5%"], "cop"),
                (humidity_only, self.ALL_BY_OPTION + ["--tolerance", "density=1%"], "density"),
                (humidity_only, self.ALL_BY_OPTION + ["--tolerance", "heat_power=1%"], "heat_power")]:
            with self.subTest(options=options):
                s, _ = self.rate(text, *options)
                self.assertIn(subject, s["steady"]["check"])

    def test_set_values_and_tolerances_are_in_the_tools_unit_whatever_the_columns(self):
        # The inlet in °F (44.6 °F = 7 °C): --set and --tolerance stay in °C, as the table shows them.
        rows = "time,inlet,outlet,airflow,voltage,current\n0,44.6,95,1850,230,6.5\n60,45,95,1850,230,6.5\n"
        s, _ = self.rate(rows, "--unit", "inlet=F", "--unit", "outlet=F", "--set", "inlet=7",
                         "--tolerance", "inlet=0.3")
        inlet = s["steady"]["check"]["inlet"]
        self.assertEqual((inlet["reference"], inlet["holds"]), (7, "pass"))
        self.assertAlmostEqual(inlet["largest_deviation"], (45 - 32) / 1.8 - 7, places=12)


class CoolingNames(SteadyTest):
    ROWS = "time,inlet,outlet,airflow,voltage,current\n0,27,18,1850,230,6.5\n60,27.2,18,1850,230,6.5\n" \
           "120,26.8,18.4,1850,230,6.5\n"

    def test_the_table_its_keys_and_the_verdict_follow_the_mode(self):
        options = ["--mode", "cooling", "--tolerance", "eer=1%", "--tolerance", "cooling_power=1"]
        s, _ = self.rate(self.ROWS, *options)
        self.assertEqual(list(s["steady"]["check"]), ["cooling_power", "eer"])
        self.assertEqual(s["steady"]["check"]["eer"]["mean"], s["mean"]["eer"])
        path = self.ws.write("run.csv", self.ROWS)
        code, _, err = harness.run("--csv", path, "--output", self.ws.path("r.csv"), *options)
        self.assertEqual(code, 0, err)
        # Words for people, the keys for programs.
        self.assertIn("  steady-state check          fail (cooling power, EER)\n", err)
        self.assertRegex(err, r"\n  cooling power +W +")
        self.assertRegex(err, r"\n  EER +W/W +[-0-9]")
        self.assertNotRegex(err.split("Steady state of the rated window")[1], r"\b(cop|heat_power)\b")


class SteadyIntervals(SteadyTest):
    def intervals(self, s):
        ranked = s["steady"].get("intervals", {})  # none: no member, and a count of 0
        self.assertEqual(len(ranked), s["steady"]["interval_count"])
        return [(v["first_line"] - 2, v["last_line"] - 2) for _, v in sorted(ranked.items(), key=lambda kv: int(kv[0]))]

    def test_an_interval_ends_where_it_first_fails(self):
        # About their own mean, 0 0 0 1 1 1 hold a tolerance of 0.5 over rows 0-2, not over 0-3 (though over
        # 0-5 again): the interval from row 0 ends at row 2, and the next starts at row 3.
        rows = [(10 * i, v, 1850) for i, v in enumerate([0, 0, 0, 1, 1, 1])]
        s, _ = self.rate(rows, "--tolerance", "inlet=0.5", "--steady-for", "10")
        self.assertEqual(self.intervals(s), [(0, 2), (3, 5)])

    def test_after_a_start_without_an_interval_the_next_is_a_step_later(self):
        # Rows a second apart, --steady-for 60: after row 0 (8 °C, no interval about the mean holds it) the
        # next start is 2 s (60 / 30) later, not the next row; after a row beyond a set value's
        # tolerance, the row after it.
        tail = [(t, 7, 1850) for t in range(1, 91)]
        for options, first in [(["--tolerance", "inlet=0.3"], 2),
                               (["--tolerance", "inlet=0.3", "--set", "inlet=7"], 1)]:
            with self.subTest(options=options):
                s, _ = self.rate([(0, 8, 1850)] + tail, *options, "--steady-for", "60")
                self.assertEqual(self.intervals(s), [(first, 90)])

    def test_rows_at_one_time_are_never_split(self):
        # Rows 2 and 3 share a time: an interval ends after both or before both, as a time window would.
        # Of two as long, the earlier is listed first.
        rows = [(0, 7, 1850), (10, 7, 1850), (20, 7, 1850), (20, 9, 1850), (30, 7, 1850), (40, 7, 1850)]
        s, _ = self.rate(rows, "--tolerance", "inlet=0.5", "--set", "inlet=7", "--steady-for", "10")
        self.assertEqual(self.intervals(s), [(0, 1), (4, 5)])

    def test_require_steady_with_steady_for_needs_an_interval(self):
        step = [(60 * i, v, 1850) for i, v in enumerate([6.5, 6.5, 6.5, 7.5, 7.5, 7.5])]
        cases = [
            # rows, options, verdict (its words), exit status with --require-steady
            (step, ["--tolerance", "inlet=0.5", "--steady-for", "30min"],
             "fail (no steady interval of at least 1800 s)", NOT_STEADY),
            (step, ["--tolerance", "inlet=0.5", "--steady-for", "1min"], "pass", 0),
            (step, ["--tolerance", "inlet=0.4", "--steady-for", "1min"], "fail (inlet)", NOT_STEADY),
            (step, ["--tolerance", "inlet=0.1", "--steady-for", "30min"],
             "fail (inlet; no steady interval of at least 1800 s)", NOT_STEADY),
        ]
        for rows, options, words, status in cases:
            with self.subTest(options=options):
                s, err = self.rate(rows, *options)
                self.assertEqual(s["steady"]["holds"], words.split(" ")[0])
                os.remove(self.ws.path("rated.csv"))
                path = self.ws.write("run.csv", log_text(rows))
                code, _, err = harness.run("--csv", path, "--output", self.ws.path("rated.csv"), *options,
                                           "--require-steady")
                self.assertEqual(code, status, err)
                self.assertIn(f"  steady-state check          {words}\n", err)
                with open(self.ws.path("rated.csv"), encoding="utf-8") as f:  # written all the same
                    self.assertEqual(len(f.read().splitlines()), len(rows) + 1)
                if words.startswith("fail (no steady"):
                    self.assertIn("tovrane-rate: not steady: no steady interval of at least 1800 s was found "
                                  "(--require-steady)\n", err)

    def test_a_clock_time_log_gives_its_times_in_utc_beside_the_seconds(self):
        # A log at +01:00: the seconds are from its first row, the texts UTC, each one a --from or --to.
        rows = [(f"2026-03-14T09:{m:02d}:00+01:00", v, 1850) for m, v in enumerate([9, 7, 7.1, 7, 7, 9, 7, 7])]
        options = ["--tolerance", "inlet=0.3", "--set", "inlet=7", "--steady-for", "1min"]
        s, _ = self.rate(rows, *options)
        first = s["steady"]["intervals"]["1"]
        self.assertEqual((first["start_s"], first["end_s"]), (60, 240))
        self.assertEqual((first["start_utc"], first["end_utc"]), ("2026-03-14T08:01:00Z", "2026-03-14T08:04:00Z"))
        inlet = s["steady"]["check"]["inlet"]
        self.assertEqual((inlet["largest_deviation_s"], inlet["largest_deviation_utc"]), (0, "2026-03-14T08:00:00Z"))
        given, _ = self.rate(rows, *options, "--from", first["start_utc"], "--to", first["end_utc"])
        self.assertEqual(given["rows"], first["rows"])
        # A log of seconds has its seconds alone.
        s, _ = self.rate([(60 * i, v, a) for i, (_, v, a) in enumerate(rows)], *options)
        self.assertNotIn("start_utc", s["steady"]["intervals"]["1"])
        self.assertNotIn("largest_deviation_utc", s["steady"]["check"]["inlet"])

    def test_a_gap_ends_an_interval(self):
        rows = [(0, 7, 1850), (10, 7, 1850), (20, 7, 1850), (100, 7, 1850), (110, 7, 1850), (130, 7, 1850)]
        s, _ = self.rate(rows, "--tolerance", "inlet=0.5", "--steady-for", "10", "--max-gap", "60")
        self.assertEqual(self.intervals(s), [(3, 5), (0, 2)])
        self.assertEqual(s["steady"]["intervals"]["1"]["duration_s"], 30)

    def test_every_interval_of_generated_logs_against_a_brute_force(self):
        rng = random.Random(21)
        configs = [
            [Criterion("inlet", tol=0.5)],
            [Criterion("inlet", tol=5, pct=True)],
            [Criterion("inlet", tol=0.5, set_value=7)],
            [Criterion("inlet", mean_tol=0.2, set_value=7)],
            [Criterion("inlet", tol=0.6, mean_tol=0.15, set_value=7), Criterion("airflow", tol=1, pct=True)],
            [Criterion("inlet", tol=0.4), Criterion("airflow", tol=15), Criterion("voltage", tol=2, set_value=230)],
            [Criterion("inlet", tol=0.0)],
            [Criterion("inlet", mean_tol=0.1, set_value=7)],
            [Criterion("inlet", mean_tol=0.1, set_value=7), Criterion("airflow", tol=10)],
        ]
        # The command line's share: thousands more run in one process (steady_finder_test.cpp).
        for trial in range(2 * len(configs)):
            criteria = configs[trial % len(configs)]
            n = rng.randint(1, 30)
            times, t = [], 0
            for _ in range(n):
                times.append(t)
                t += rng.choice([0, 10, 10, 10, 20, 10, 90])
            if rng.random() < 0.5:
                level = 7 + rng.choice([0, 0, 0.3])
                inlet = [rng.choice([level, level + 0.1, level - 0.2, level + 0.4, 8.0, level]) for _ in range(n)]
            else:  # means close to a tolerance of 0.1 about 7, drifting across it
                inlet = [7 + rng.choice([-0.1, 0, 0.1, 0.2, 0.15, 0.25]) for _ in range(n)]
            if rng.random() < 0.1:
                rng.randrange(n)  # was a NaN reading: now a bad row (test_a_reading_that_is_no_number_is_no_reading)
            airflow = [rng.choice([1850, 1850, 1860, 1830, 1900]) for _ in range(n)]
            voltage = [rng.choice([230, 230, 231, 233]) for _ in range(n)]
            steady_for = rng.choice([5, 10, 30, 60, 300])
            max_gap = rng.choice([60, 0])
            rows = list(zip(times, inlet, airflow, voltage))
            options = [a for c in criteria for a in c.options()]
            with self.subTest(trial=trial):
                s, _ = self.rate(rows, *options, "--steady-for", str(steady_for), "--max-gap", str(max_gap))
                expected = brute_force(times, {"inlet": inlet, "airflow": airflow, "voltage": voltage}, criteria,
                                       steady_for, max_gap)
                ranked = sorted(expected, key=lambda se: -(times[se[1]] - times[se[0]]))
                self.assertEqual(self.intervals(s), ranked, rows)


class OnTheReport(SteadyTest):
    def test_intervals_shaded_bands_drawn_and_the_table_listed(self):
        rows = [(0, 7.0, 1850), (60, 7.1, 1850), (120, 6.9, 1860), (180, 7.6, 1840), (240, 7.0, 1850),
                (300, 7.05, 1850), (360, 7.0, 1850)]
        page = self.ws.path("run.html")
        s, _ = self.rate(rows, "--tolerance", "inlet=0.3", "--set", "inlet=7", "--tolerance", "airflow=1%",
                         "--steady-for", "2min", "--report", page)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        figures = dict(re.findall(r'<figure class="plot" id="plot-([a-z]+)">(.*?)</figure>', html, re.S))
        self.assertEqual(set(figures), {"power", "cop", "temperatures", "airflow"})
        starts = sorted(v["start_s"] for v in s["steady"]["intervals"].values())
        for name, svg in figures.items():
            opening = re.search(r"<svg [^>]*>", svg).group(0)
            geometry = {k: float(v) for k, v in re.findall(r'data-([a-z-]+)="(-?[0-9.e+]+)"', opening)}
            shaded = re.findall(r'<rect class="steady-interval" x="([0-9.]+)"', svg)
            x = [geometry["plot-left"] + (t - geometry["time-from"]) / (geometry["time-to"] - geometry["time-from"])
                 * geometry["plot-width"] for t in starts]
            self.assertEqual(len(shaded), len(starts), name)
            for got, want in zip(shaded, x):
                self.assertAlmostEqual(float(got), want, delta=0.06)
            bands = re.findall(r'<rect class="tolerance-band" data-series="([a-z ]+)" x="[0-9.]+" y="([0-9.]+)" '
                               r'width="[0-9.]+" height="([0-9.]+)"', svg)
            expected = {"temperatures": "inlet", "airflow": "air flow"}.get(name)
            self.assertEqual([b[0] for b in bands], [expected] if expected else [], name)
            if expected:
                check = s["steady"]["check"]["inlet" if name == "temperatures" else "airflow"]
                y = lambda v: geometry["plot-top"] + (geometry["value-to"] - v) / (  # noqa: E731
                    geometry["value-to"] - geometry["value-from"]) * geometry["plot-height"]
                self.assertAlmostEqual(float(bands[0][1]), y(check["reference"] + check["tolerance"]), delta=0.06)
                self.assertAlmostEqual(float(bands[0][1]) + float(bands[0][2]),
                                       y(check["reference"] - check["tolerance"]), delta=0.12)
        self.assertIn("<h2>Steady state of the rated window</h2>", html)
        self.assertIn("<h2>Steady intervals, longest first</h2>", html)


class WindowFromTheSteadyInterval(SteadyTest):
    ROWS = [(0, 9, 1850), (10, 7, 1850), (20, 7.1, 1850), (30, 7, 1850), (40, 9, 1850),
            (50, 7, 1850), (60, 7, 1850), (70, 7, 1850), (80, 7, 1850), (90, 9, 1850)]
    OPTIONS = ["--tolerance", "inlet=0.3", "--set", "inlet=7", "--steady-for", "20"]

    def test_the_longest_or_the_first_is_rated(self):
        for which, lines, rows in [("steady", (7, 10), 4), ("first-steady", (3, 5), 3)]:
            with self.subTest(which=which):
                s, _ = self.rate(self.ROWS, *self.OPTIONS, "--window", which, "--require-steady")
                self.assertEqual(s["rows"], rows)
                self.assertEqual(s["steady"]["window"], which)
                self.assertEqual(s["steady"]["holds"], "pass")
                self.assertEqual(s["steady"]["interval_count"], 2)  # the whole log's intervals
                self.assertEqual(s["rows_outside_window"], len(self.ROWS) - rows)
                start = [v for v in s["steady"]["intervals"].values() if v["first_line"] == lines[0]][0]
                self.assertEqual((s["steady"]["window_start_s"], s["steady"]["window_end_s"]),
                                 (start["start_s"], start["end_s"]))
                # The window as the --from and --to that rate it, not open at both ends.
                self.assertEqual((s["window"]["from"], s["window"]["to"]),
                                 (str(start["start_s"]), str(start["end_s"])))
                with open(self.ws.path("rated.csv"), encoding="utf-8") as f:
                    self.assertEqual(len(f.read().splitlines()), rows + 1)

    def test_the_summary_says_the_window_is_the_steady_interval(self):
        path = self.ws.write("run.csv", log_text(self.ROWS))
        code, _, err = harness.run("--csv", path, "--output", self.ws.path("r.csv"), *self.OPTIONS, "--window",
                                   "steady")
        self.assertEqual(code, 0, err)
        self.assertIn("  window from                 50, the steady interval's start (see Steady state)\n"
                      "  window to                   80, the steady interval's end\n", err)
        self.assertIn("  rated window                the longest steady interval\n"
                      "  window start                50 s\n  window end                  80 s\n", err)

    def test_the_budget_refers_to_the_same_window(self):
        # The same budget and table as --from and --to at the interval's bounds give.
        found, _ = self.rate(self.ROWS, *self.OPTIONS, "--window", "steady", "--u-inlet", "0.1", "--u-airflow", "2%")
        given, _ = self.rate(self.ROWS, "--tolerance", "inlet=0.3", "--set", "inlet=7", "--from",
                             found["window"]["from"], "--to", found["window"]["to"], "--u-inlet", "0.1",
                             "--u-airflow", "2%")
        self.assertEqual(given["rows_outside_window"], found["rows_outside_window"])
        self.assertEqual(found["uncertainty"], given["uncertainty"])
        self.assertEqual(found["steady"]["check"], given["steady"]["check"])
        self.assertEqual(found["overall_cop"], given["overall_cop"])

    def test_the_window_given_back_as_from_and_to_rates_the_same_rows(self):
        inlet = [9, 7, 7.1, 7, 9, 7, 7, 7, 7, 9]
        logs = {
            "seconds": (HEADER, [str(10 * i) for i in range(10)]),
            # In ms, the bounds stay in ms; 64001 and 128002 ms are no 1000 × their seconds' double.
            "ms": (HEADER.replace("time,", "time [ms],"),
                   ["0", "10000", "20000", "30000", "40000", "64001", "80000", "100000", "128002", "140000"]),
            "clock": (HEADER, [f"2026-03-14T09:30:{10 * i:02d}.25+01:00" for i in range(6)] +
                      [f"2026-03-14T09:31:{10 * i:02d}.25+01:00" for i in range(4)]),
        }
        expected = {"seconds": ("50", "80"), "ms": ("64001", "128002"),
                    "clock": ("2026-03-14T08:30:50.25Z", "2026-03-14T08:31:20.25Z")}
        for name, (header, times) in logs.items():
            with self.subTest(log=name):
                text = header + "".join(f"{t},{v},35,1850,230,6.5\n" for t, v in zip(times, inlet))
                found, _ = self.rate(text, *self.OPTIONS, "--window", "steady")
                self.assertEqual((found["window"]["from"], found["window"]["to"]), expected[name])
                given, _ = self.rate(text, "--tolerance", "inlet=0.3", "--set", "inlet=7", "--from",
                                     found["window"]["from"], "--to", found["window"]["to"])
                self.assertEqual((given["rows"], given["steady"]["check"]), (found["rows"], found["steady"]["check"]))
                self.assertEqual(given["rows"], 4)

    def test_the_window_is_written_as_the_log_writes_its_times(self):
        # fixed notation, zero without a sign: 3e+05 and -0 would read back, but no log writes them so
        for header, times in [(HEADER.replace("time,", "time [ms],"), ["0", "100000", "200000", "300000"]),
                              (HEADER, ["0", "100000", "200000", "300000"])]:
            with self.subTest(header=header.split(",")[0]):
                text = header + "".join(f"{t},7,35,1850,230,6.5\n" for t in times)
                options = ["--tolerance", "inlet=0.3", "--steady-for", "20", "--max-gap", "0"]
                found, _ = self.rate(text, *options, "--window", "steady")
                self.assertEqual((found["window"]["from"], found["window"]["to"]), ("0", "300000"))
                given, _ = self.rate(text, *options, "--from", "0", "--to", "300000")
                self.assertEqual((given["rows"], found["rows"]), (4, 4))

    def test_a_row_skipped_in_the_first_pass_is_left_out_of_the_second(self):
        # The bad row at 30 lies outside the interval found (0 to 25): taking its time in the second pass
        # would make the row at 25 go back, and rate three rows of the four found.
        text = (HEADER + "0,7,35,1850,230,6.5\n10,7,35,1850,230,6.5\n20,7,35,1850,230,6.5\n"
                "30,7,warm,1850,230,6.5\n25,7,35,1850,230,6.5\n")
        found, err = self.rate(text, "--tolerance", "inlet=0.5", "--steady-for", "20", "--skip-bad-rows",
                               "--window", "steady")
        interval = found["steady"]["intervals"]["1"]
        self.assertEqual((interval["start_s"], interval["end_s"], interval["rows"]), (0, 25, 4))
        self.assertEqual((found["rows"], found["duration_s"]), (4, 25))
        self.assertEqual((found["rows_outside_window"], found["skipped_rows"]), (1, 0))
        self.assertNotIn("row skipped", err)

    def test_standard_input_is_read_once(self):
        # --steady-for alone is one pass, so it reads standard input; --window is refused for it (options_test).
        code, _, err = harness.run("--csv", "-", "--output", self.ws.path("r.csv"), *self.OPTIONS,
                                   stdin=log_text(self.ROWS))
        self.assertEqual(code, 0, err)
        self.assertIn("  steady intervals            2\n", err)

    @harness.posix
    def test_a_log_that_cannot_be_read_again_is_refused_and_nothing_written(self):
        fifo = self.ws.path("log.fifo")
        os.mkfifo(fifo)
        writer = subprocess.Popen(["sh", "-c", 'cat > "$1"', "sh", fifo], stdin=subprocess.PIPE)
        writer.stdin.write(log_text(self.ROWS).encode())
        writer.stdin.close()
        code, out, err = harness.run("--csv", fifo, "--output", self.ws.path("r.csv"), *self.OPTIONS,
                                     "--window", "steady")
        writer.wait()
        self.assertEqual(code, harness.REFUSED, err)
        self.assertIn(f"cannot read {fifo} a second time, as --window needs: ", err)
        self.assertEqual(os.listdir(self.ws.dir), ["log.fifo"])  # no output, no temporary

    def test_no_steady_interval_is_status_3_and_nothing_written(self):
        _, err = self.rate(self.ROWS, "--tolerance", "inlet=0.01", "--set", "inlet=8", "--steady-for", "20",
                           "--window", "steady", expect=NOT_STEADY)
        self.assertIn("no steady interval of at least 20 s in which every tolerance holds, for --window; "
                      "nothing rated", err)
        self.assertFalse(os.path.exists(self.ws.path("rated.csv")))


if __name__ == "__main__":
    harness.main()
