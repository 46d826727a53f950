"""Several logs in one run: the results table against each log's own JSON summary, the outputs of each log in
--output-dir, a refused log among rated ones, the exit statuses, the options that cannot apply to several
logs, and the same bytes for any --jobs."""
import csv
import fractions
import io
import os
import re
import signal
import subprocess
import time

import harness

HEADER = "time,inlet,outlet,airflow,voltage,current,humidity\n"


def log_text(inlet, outlet, rows=6, current=9.0, step=10):
    """A small steady log at the inlet and outlet given."""
    lines = [HEADER]
    for i in range(rows):
        lines.append(f"{i * step},{inlet + 0.1 * (i % 2)},{outlet + 0.05 * i},1850,400,{current + 0.1 * (i % 3)},40\n")
    return "".join(lines)


def results_of(text):
    """The results CSV as its header and rows of dicts (text as written)."""
    rows = list(csv.reader(io.StringIO(text, newline="")))
    return rows[0], [dict(zip(rows[0], r)) for r in rows[1:]]


def at(summary, key):
    """The JSON summary's value at a dotted key, as the results table names its columns."""
    value = summary
    for part in key.split("."):
        if not isinstance(value, dict) or part not in value:
            return None
        value = value[part]
    return value


class Series(harness.ToolTest):
    def logs(self):
        """A series of three logs (heating at 7, 2 and -7 degC) and one the tool refuses (no outlet column)."""
        return [self.ws.write("runs/A7.csv", log_text(7, 30)),
                self.ws.write("runs/A2.csv", log_text(2, 26, current=8.0)),
                self.ws.write("runs/bad.csv", "time,inlet\n0,7\n"),
                self.ws.write("runs/A-7.csv", log_text(-7, 18, current=7.5))]

    def test_each_row_is_its_logs_summary(self):
        logs = self.logs()
        cases = [("heating", [], "heat_energy_kwh", "overall_cop"),
                 ("with uncertainties and tolerances",
                  ["--u-inlet", "0.1", "--u-outlet", "0.1", "--tolerance", "inlet=0.3"], "heat_energy_kwh",
                  "overall_cop"),
                 ("cooling", ["--mode", "cooling"], "cooling_energy_kwh", "overall_eer"),
                 # With the outlet's moisture (drier than the inlet's), the total cooling and its EER too.
                 ("total cooling", ["--mode", "cooling", "--outlet_humidity", "5", "--u-inlet", "0.1"],
                  "cooling_energy_kwh", "overall_eer")]
        for name, options, energy, cop in cases:
            with self.subTest(name):
                results = self.ws.path("results.csv")
                code, out, err = harness.run("--csv", *logs, "--results", results, *options)
                self.assertEqual(code, harness.FAILED, err)  # one log refused
                self.assertEqual(out, "")
                header, rows = results_of(self.ws.read("results.csv"))
                expected = ["input", "status", "message", "rows", "covered_s", "coverage", energy,
                            "electrical_energy_kwh", cop]
                if "--u-inlet" in options:
                    expected.append(f"uncertainty.outputs.{cop}.expanded")
                if "--outlet_humidity" in options:
                    expected += ["total_cooling_energy_kwh", "overall_total_eer",
                                 "uncertainty.outputs.overall_total_eer.expanded"]
                expected += ["spread.inlet.mean", "spread.outlet.mean", "spread.humidity.mean",
                             "spread.airflow.mean"]
                if "--tolerance" in options:
                    expected.append("steady.holds")
                self.assertEqual(header, expected + ["warnings"])
                self.assertEqual([r["input"] for r in rows], logs)
                self.assertEqual([r["status"] for r in rows], ["rated", "rated", "refused", "rated"])
                for log, row in zip(logs, rows):
                    if row["status"] == "refused":
                        self.assertIn(f"{log}:1: the header has no column for outlet", row["message"])
                        self.assertEqual({k for k, v in row.items() if v}, {"input", "status", "message"})
                        continue
                    alone = self.run_with_summary("--csv", log, "--output", self.ws.discard(), *options)
                    for key in header[3:-1]:
                        value = at(alone.summary, key)
                        if key.endswith(".holds"):
                            self.assertEqual(row[key], value)
                        elif key == "rows":
                            self.assertEqual(int(row[key]), value)
                        else:  # each number in its shortest form, the summary's double exactly
                            self.assertEqual(row[key], repr(float(value)).removesuffix(".0")
                                             if float(value).is_integer() else repr(float(value)), key)
                    self.assertEqual(row["message"], "")
                    self.assertEqual(row["warnings"], "0")
                # The refused log's message on standard error, whole, in its place among the others' (none).
                self.assertEqual(err.count("tovrane-rate: "), 1, err)
                self.assertIn(f"tovrane-rate: {logs[2]}:1: the header has no column for outlet", err)

    def test_warnings_are_counted(self):
        hot = self.ws.write("hot.csv", log_text(290, 310))  # kelvin as degC: the temperature check warns
        plain = self.ws.write("plain.csv", log_text(7, 30))
        code, out, err = harness.run("--csv", hot, plain)
        self.assertEqual(code, 0, err)
        _, rows = results_of(out)
        warned = err.splitlines()
        self.assertGreaterEqual(len(warned), 1)
        self.assertTrue(all(line.startswith(f"tovrane-rate: {hot}:2: warning: ") for line in warned), err)
        self.assertEqual([r["warnings"] for r in rows], [str(len(warned)), "0"])

    def test_a_mixed_series_has_each_modes_columns(self):
        heating = self.ws.write("A7.csv", log_text(7, 30))
        cooling = self.ws.write("C35.csv", log_text(35, 20))
        results = self.ws.path("r.csv")
        code, _, err = harness.run("--csv", heating, cooling, "--mode", f"{cooling}=cooling", "--results", results)
        self.assertEqual(code, 0, err)
        header, rows = results_of(self.ws.read("r.csv"))
        self.assertEqual(header[6:10], ["heat_energy_kwh", "cooling_energy_kwh", "electrical_energy_kwh",
                                        "overall_cop"])
        self.assertEqual(header[10], "overall_eer")
        self.assertNotEqual(rows[0]["overall_cop"], "")
        self.assertEqual(rows[0]["overall_eer"], "")
        self.assertEqual(rows[1]["overall_cop"], "")
        eer = self.run_with_summary("--csv", cooling, "--mode", "cooling", "--output", self.ws.discard())
        self.assertEqual(float(rows[1]["overall_eer"]), eer.summary["overall_eer"])
        self.assertGreater(float(rows[1]["overall_eer"]), 0)

    def test_output_dir_holds_each_rated_logs_outputs(self):
        logs = self.logs()
        out_dir = os.path.join(self.ws.dir, "out")
        os.mkdir(out_dir)
        code, out, err = harness.run("--csv", *logs, "--output-dir", out_dir, "--period", "30")
        self.assertEqual(code, harness.FAILED, err)
        names = sorted(os.listdir(out_dir))
        self.assertEqual(names, sorted(f"{n}.{kind}" for n in ("A7", "A2", "A-7")
                                       for kind in ("rated.csv", "summary.json", "periods.csv", "report.html")))
        # Each is what the log rated alone writes.
        for log, name in [(logs[0], "A7"), (logs[3], "A-7")]:
            alone = {kind: self.ws.path(f"alone.{kind}") for kind in ("rated.csv", "summary.json", "periods.csv")}
            code, _, err = harness.run("--csv", log, "--output", alone["rated.csv"], "--summary",
                                       alone["summary.json"], "--periods", alone["periods.csv"], "--period", "30")
            self.assertEqual(code, 0, err)
            for kind, path in alone.items():
                with open(path, "rb") as a, open(os.path.join(out_dir, f"{name}.{kind}"), "rb") as b:
                    self.assertEqual(a.read(), b.read(), f"{name}.{kind}")
        _, rows = results_of(out)
        self.assertEqual([r["status"] for r in rows], ["rated", "rated", "refused", "rated"])

    def test_display_units_reach_each_page_and_leave_the_results_as_they_are(self):
        heating, cooling = self.ws.write("runs/A7.csv", log_text(7, 30)), self.ws.write("runs/C27.csv", log_text(27, 14.5))
        command_row = re.compile(r'<tr><th scope="row">command</th>.*</tr>\n')
        outputs = {}
        for units in ("none", "si", "us"):
            out_dir = os.path.join(self.ws.dir, units)
            os.mkdir(out_dir)
            code, out, err = harness.run("--csv", heating, cooling, "--mode", f"{cooling}=cooling", "--u-inlet", "0.1",
                                         "--output-dir", out_dir, "--report", os.path.join(out_dir, "series.html"),
                                         *(() if units == "none" else ("--display-units", units)))
            self.assertEqual(code, 0, err)
            outputs[units] = out, {name: command_row.sub("", self.ws.read(os.path.join(units, name)))
                                   .replace(f"{units}/", "DIR/").replace(f"{units}{os.sep}", "DIR/")
                                   for name in os.listdir(out_dir)}
        (results, plain), (_, si), (us_results, us) = outputs["none"], outputs["si"], outputs["us"]
        self.assertEqual(si, plain)
        self.assertEqual(us_results, results)
        self.assertEqual(sorted(us), sorted(plain))
        for name in ("A7", "C27"):
            self.assertEqual(us[f"{name}.rated.csv"], plain[f"{name}.rated.csv"])
            self.assertEqual(us[f"{name}.periods.csv"], plain[f"{name}.periods.csv"])
            self.assertIn('"display_units": "us"', us[f"{name}.summary.json"])
        for pages, unit in [(us, r"Btu/\(W\u00b7h\)"), (plain, "W/W")]:
            headline = re.search(r"<p>(.*)</p>", pages["C27.report.html"]).group(1)
            self.assertRegex(headline, r"; overall EER [\d.]+ \u00b1 [\d.]+ " + unit + r" \(k = 2\)$")
        # The series' page: the mean inlet temperature in degF, exactly converted; a heating COP beside a
        # cooling EER keeps the axis in W/W, and each point's hover and table cell names its own figure's unit.
        _, rows = results_of(results)
        page = us["series.html"]
        self.assertIn('data-display-units="us"', page)
        self.assertIn(">mean inlet temperature (\u00b0F)<", page)
        self.assertIn(">COP (heating) and EER (cooling) (W/W)<", page)
        self.assertIn('<th scope="col">mean inlet (\u00b0F)</th>', page)
        self.assertIn('<th scope="col">COP or EER \u00b1 U</th>', page)
        btu = fractions.Fraction("1055.05585262")
        for row in rows:
            inlet = float(fractions.Fraction(row["spread.inlet.mean"]) * 9 / 5 + 32)
            figure = row.get("overall_eer") or row["overall_cop"]
            shown = re.search(r'<g class="run" data-input="[^"]*' + re.escape(os.path.basename(row["input"])) +
                              r'" data-inlet="([^"]+)" data-cop="([^"]+)"', page)
            self.assertAlmostEqual(float(shown.group(1)), inlet, delta=1e-12 * abs(inlet))
            self.assertEqual(float(shown.group(2)), float(figure))  # the mixed axis: W/W
            # Its hover: the cooling log's EER in Btu/(W.h), with its U, the heating log's COP in W/W.
            cooled = row is rows[1]
            expanded = row.get("uncertainty.outputs.overall_eer.expanded") or row[
                "uncertainty.outputs.overall_cop.expanded"]
            to_us = (lambda x: float(fractions.Fraction(x) * 3600 / btu)) if cooled else float
            word, unit = ("EER", "Btu/(W\u00b7h)") if cooled else ("COP", "W/W")
            hover = (f"{os.path.basename(row['input'])}: {word} {harness.with_expanded(to_us(figure), to_us(expanded))} "
                     f"{unit} at a mean inlet temperature of {harness.for_person(inlet)} \u00b0F</title>")
            self.assertIn(hover, page)
        self.assertRegex(page, r'<td class="value">[\d.]+ \u00b1 [\d.]+ W/W</td>')
        self.assertRegex(page, r'<td class="value">[\d.]+ \u00b1 [\d.]+ Btu/\(W\u00b7h\)</td>')

    def test_a_cooling_series_page_has_its_eer_in_btu_per_watt_hour(self):
        logs = [self.ws.write("runs/C27.csv", log_text(27, 14.5)), self.ws.write("runs/C35.csv", log_text(35, 22))]
        page = self.ws.path("series.html")
        code, out, err = harness.run("--csv", *logs, "--mode", "cooling", "--report", page, "--display-units", "us")
        self.assertEqual(code, 0, err)
        _, rows = results_of(out)
        page = self.ws.read("series.html")
        self.assertIn(">EER (Btu/(W\u00b7h))<", page)
        self.assertIn('<th scope="col">EER (Btu/(W\u00b7h))</th>', page)
        btu = fractions.Fraction("1055.05585262")
        for row, cop in zip(rows, re.findall(r'data-cop="([^"]+)"', page)):
            eer = float(fractions.Fraction(row["overall_eer"]) * 3600 / btu)
            self.assertAlmostEqual(float(cop), eer, delta=1e-12 * eer)

    def test_any_number_of_jobs_gives_the_same_bytes(self):
        logs = [self.ws.write(f"runs/L{i:02}.csv", log_text(7 - i, 30 - i, rows=20 + 7 * i)) for i in range(9)]
        logs.insert(4, self.ws.write("runs/broken.csv", HEADER + "0,7,30,1850,400,9,40\n10,7,warm,1850,400,9,40\n"))
        outcomes = []
        for jobs in ("1", "3", "8"):
            out_dir = self.ws.path(f"out{jobs}")
            os.mkdir(out_dir)
            page = self.ws.path(f"series{jobs}.html")
            code, out, err = harness.run("--csv", *logs, "--output-dir", out_dir, "--report", page,
                                         "--jobs", jobs, "--u-current", "0.5%")
            self.assertEqual(code, harness.FAILED, err)
            files = {}
            for name in sorted(os.listdir(out_dir)):
                with open(os.path.join(out_dir, name), "rb") as f:
                    files[name] = f.read()
            with open(page, "rb") as f:
                files["series.html"] = f.read()
            # Each page names the command line, which names the folder, the page and the jobs.
            for name, data in files.items():
                if name.endswith(".html"):
                    files[name] = data.replace(f"out{jobs}".encode(), b"OUT").replace(
                        f"series{jobs}".encode(), b"SERIES")
                    files[name] = re.sub(rb"--jobs(</span> <span class=\"word\">| )\d+", b"--jobs N", files[name])
            outcomes.append((out, err, files))
        for other in outcomes[1:]:
            self.assertEqual(other[0], outcomes[0][0])
            self.assertEqual(other[1], outcomes[0][1])
            self.assertEqual(other[2].keys(), outcomes[0][2].keys())
            for name in other[2]:
                self.assertEqual(other[2][name], outcomes[0][2][name], name)
        self.assertEqual(len(outcomes[0][2]), 9 * 4 + 1)
        self.assertEqual(outcomes[0][1], f"tovrane-rate: {logs[4]}:3: column 3 (outlet): 'warm' is not a number\n")

    def test_exit_status_of_a_series(self):
        steady = self.ws.write("steady.csv", log_text(7, 30))
        drifting = self.ws.write("drifting.csv", HEADER + "".join(
            f"{i * 10},{7 + i},{30 + i},1850,400,9,40\n" for i in range(6)))
        cases = [([steady, steady], [], 0),
                 ([steady, drifting], ["--tolerance", "inlet=0.5"], 0),  # the verdict is a column, not a status
                 ([steady, drifting], ["--tolerance", "inlet=0.5", "--require-steady"], 3),
                 ([steady, self.ws.path("missing.csv"), drifting], ["--tolerance", "inlet=0.5", "--require-steady"],
                  harness.FAILED)]
        for logs, options, status in cases:
            with self.subTest(options=options, logs=len(logs)):
                code, out, err = harness.run("--csv", *logs, *options)
                self.assertEqual(code, status, err)
                _, rows = results_of(out)
                self.assertEqual(len(rows), len(logs))
                if "--require-steady" in options:
                    self.assertIn(f"tovrane-rate: {drifting}: not steady: ", err)

    def test_options_for_one_log_are_refused_with_several(self):
        a = self.ws.write("a/run.csv", log_text(7, 30))
        b = self.ws.write("b/run.csv", log_text(2, 26))
        c = self.ws.write("c.csv", log_text(2, 26))
        for args, message in [
                (["--csv", a, c, "--output", "rated.csv"],
                 "option '--output': value 'rated.csv' is one file, for one log, not 2: write each log's outputs "
                 "to a folder, '--output-dir DIR'"),
                (["--csv", a, c, "--summary", "s.json"],
                 "option '--summary': value 's.json' is one file, for one log, not 2: write each log's outputs "
                 "to a folder, '--output-dir DIR'"),
                (["--csv", a, "-"],
                 "option '--csv': value '-' is standard input, which holds one log, not one of 2: save it to a "
                 "file first"),
                (["--csv", a, b, "--output-dir", self.ws.dir],
                 f"option '--output-dir': value '{self.ws.dir}' would hold the outputs of two logs of one name, {a} "
                 f"and {b} (both run): rate them in two runs"),
                (["--csv", a, self.ws.write("c/RUN.csv", log_text(2, 26)), "--output-dir", self.ws.dir],
                 f"option '--output-dir': value '{self.ws.dir}' would hold the outputs of two logs of one name, {a} "
                 f"and {self.ws.path('c/RUN.csv')} (run and RUN, one name where case is not told apart): rate them "
                 "in two runs"),
                (["--csv", a, c, "--mode", "d.csv=cooling"],
                 "option '--mode': value 'd.csv=cooling' names no log that --csv gives"),
                (["--inlet", "35", "--mode", "d.csv=cooling"],
                 "option '--mode': value 'd.csv=cooling' names a log, and a single point has none: give --mode "
                 "cooling, or the log with --csv"),
                (["--csv", a, "--mode", "cooling", "--mode", "heating"],
                 "option '--mode': value 'heating' gives every log a second mode (plain once, and LOG=MODE once "
                 "per log)"),
                (["--csv", a, c, "--jobs", "0"], "option '--jobs': value '0' is not a whole number of logs from 1 "
                                                  "to 4096"),
                (["--csv", a, "--results", "-", "--summary", "-"],
                 "option '--summary': value '-' is standard output, which holds the results of the logs: give it "
                 "a file, or the results one ('--results FILE')")]:
            with self.subTest(args=args):
                self.assert_option_error(args, message)
        self.assertEqual(sorted(os.listdir(self.ws.dir)), ["a", "b", "c", "c.csv"])

    def test_one_log_with_results(self):
        log = self.ws.write("run.csv", log_text(7, 30))
        code, out, err = harness.run("--csv", log, "--results", "-", "--output", self.ws.path("rated.csv"))
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")  # the row is the summary: no text summary beside it
        _, rows = results_of(out)
        self.assertEqual(len(rows), 1)
        self.assertEqual(self.ws.read("rated.csv"), harness.rated(log_text(7, 30)))

    def test_one_logs_own_mode_and_rated_log(self):
        log = self.ws.write("run.csv", log_text(35, 22))
        # --mode LOG=MODE of the one log, without --results: its mode all the same.
        code, out, err = harness.run("--csv", log, "--mode", f"{log}=cooling")
        self.assertEqual(code, 0, err)
        self.assertIn("cooling_power", out.splitlines()[0])
        # With --results FILE, standard output is free for the rated log --output - asks for.
        code, out, err = harness.run("--csv", log, "--results", self.ws.path("r.csv"), "--output", "-")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, harness.rated(log_text(35, 22)))

    def test_the_page_links_only_pages_this_run_wrote(self):
        logs = self.logs()
        out_dir = self.ws.path("out")
        os.mkdir(out_dir)
        self.ws.write("out/bad.report.html", "an older run's page\n")  # of the log refused now
        page = self.ws.path("series.html")
        code, _, err = harness.run("--csv", *logs, "--output-dir", out_dir, "--report", page)
        self.assertEqual(code, harness.FAILED, err)
        links = re.findall(r'<a href="([^"]+)"', self.ws.read("series.html"))
        self.assertEqual(sorted(set(links)), sorted(f"out/{n}.report.html" for n in ("A7", "A2", "A-7")))

    def test_a_log_without_times_in_an_output_dir_is_rated_without_periods(self):
        timeless = self.ws.write("runs/untimed.csv", "inlet,outlet,airflow,voltage,current\n7,30,1850,400,9\n")
        os.mkdir(self.ws.path("out"))
        code, out, err = harness.run("--csv", timeless, self.logs()[0], "--output-dir", self.ws.path("out"))
        self.assertEqual(code, 0, err)
        self.assertEqual([r["status"] for r in results_of(out)[1]], ["rated", "rated"])
        out_dir = self.ws.path("out")
        self.assertIn(f"tovrane-rate: {timeless}: no {os.path.join(out_dir, 'untimed.periods.csv')}: the log has "
                      "no time column", err)
        self.assertEqual(sorted(os.listdir(out_dir)),
                         sorted([f"untimed.{k}" for k in ("rated.csv", "summary.json", "report.html")] +
                                [f"A7.{k}" for k in ("rated.csv", "summary.json", "periods.csv", "report.html")]))

    def test_a_missing_output_dir_is_said_before_any_log_is_read(self):
        log = self.ws.write("run.csv", log_text(7, 30))
        self.assert_refused("--csv", log, "--output-dir", self.ws.path("nowhere"), status=harness.FAILED,
                            texts=["(--output-dir): it is not a folder"])


class SeriesSignals(harness.ToolTest):
    @harness.posix
    def test_a_signal_removes_every_logs_temporaries_and_keeps_the_old_outputs(self):
        # Three logs read from FIFOs that stay open, each rated by a job of its own while the signal comes.
        out_dir = self.ws.path("out")
        os.mkdir(out_dir)
        self.ws.write("out/L0.summary.json", "{}\n")
        fifos = [self.ws.path(f"L{i}.csv") for i in range(3)]
        for fifo in fifos:
            os.mkfifo(fifo)
        for sig in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal=sig.name):
                child = subprocess.Popen(harness.command("--csv", *fifos, "--jobs", "3", "--output-dir", out_dir,
                                                         "--results", self.ws.path("results.csv")),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.addCleanup(lambda c=child: c.poll() is None and c.kill())
                writers = [open(fifo, "w") for fifo in fifos]  # each waits for its reader, a job
                for w in writers:
                    w.write(HEADER + "0,7,30,1850,400,9,40\n")
                    w.flush()  # the log stays open: its job waits for more rows
                deadline = time.monotonic() + 10
                while len(os.listdir(out_dir)) < 13 and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual(len(os.listdir(out_dir)), 13, os.listdir(out_dir))  # 4 temporaries a log
                child.send_signal(sig)
                child.wait(10)
                child.stderr.close()
                for w in writers:
                    try:
                        w.close()
                    except BrokenPipeError:
                        pass
                self.assertEqual(child.returncode, -sig)
                self.assertEqual(os.listdir(out_dir), ["L0.summary.json"])
                self.assertEqual(self.ws.read("out/L0.summary.json"), "{}\n")
                self.assertNotIn("results.csv", self.ws.names())
                self.assertEqual([n for n in self.ws.names() if ".tmp-" in n], [])


if __name__ == "__main__":
    harness.main()
