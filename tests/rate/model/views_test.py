#!/usr/bin/env python3
"""End-to-end tests of the run's one model and its three views: the text
summary, the JSON summary and the page's rating show the same lines, each
JSON member a program reads with its line for a person, rounded as the
text rounds it (harness.for_person, harness.with_expanded).
"""
import html
import re

import harness
from harness import run


# The page's label of each line and the JSON member it shows; the lines a person reads only (the first and
# last row's time) and the ones the page names in its footer (the log, the module) are checked apart.
JSON_KEY = {
    "rows rated": "rows", "duration": "duration_s", "covered": "covered_s", "coverage": "coverage",
    "gaps": "gaps", "time in gaps": "gap_s", "gap limit": "max_gap_s", "longest interval": "longest_interval_s",
    "longest interval ends on line": "longest_interval_line", "window from": "window.from",
    "window to": "window.to", "rows outside the window": "rows_outside_window", "rows skipped": "skipped_rows",
    "heat energy": "heat_energy_kwh", "heat delivered": "heat_energy_positive_kwh",
    "heat drawn from the air": "heat_energy_negative_kwh", "electrical energy": "electrical_energy_kwh",
    "overall COP": "overall_cop", "overall COP from": "overall_cop_from", "model": "uncertainty.model",
    "coverage factor k": "uncertainty.coverage_factor", "r(inlet, outlet)": "uncertainty.r_inlet_outlet",
    "budget of": "uncertainty.budget_of", "air pressure": "pressure_from", "uncertainty": "uncertainty",
    "window from (UTC)": "window.from_utc", "window to (UTC)": "window.to_utc", "time column": "time_column",
}
# A quantity's or figure's words for people, and its name for programs.
WORD_KEY = {"air density": "density", "specific heat": "cp", "mass flow": "mass_flow", "heat power": "heat_power",
            "cooling power": "cooling_power", "electrical power": "electrical_power", "COP": "cop", "EER": "eer",
            "air flow": "airflow", "dew point": "dewpoint"}
IN_WORDS_FOR_NONE = {"window from": "the start", "window to": "the end", "coverage": "none",
                     "overall COP": "none (no rows)", "uncertainty": "none (no rows rated)"}
IN_WORDS = {"energy": "heat energy / electrical energy", "rows": "sum of heat / sum of electrical power",
            "measurement": "measured", "altitude": "modelled from the altitude",
            "systematic": "each input's uncertainty a bias common to every row", "overall_cop": "overall COP"}


class OneModelThreeViews(harness.ToolTest):
    """The text summary, the JSON summary and the page's rating of one run, line by line."""

    # Every section: ISO times with a gap, a window with rows outside it, a skipped row, a defrost,
    # a measured pressure, and the uncertainty with its budget.
    LOG = "time,inlet,outlet,airflow,voltage,current,pressure\n" + "".join(
        f"2026-03-14T09:{m:02d}:{s:02d}Z,{7 + i % 3 / 10},{outlet},{1850 - i % 2 * 10},400,{9 + i % 4 / 10},963.{i % 5}\n"
        for i, (m, s, outlet) in enumerate([(29, 50, 30), (30, 0, 29.5), (30, 10, 30.2), (30, 20, 3.1), (30, 30, 2.9),
                                            (30, 40, 31), (45, 0, 31.5), (45, 10, "warm"), (45, 20, 30.8),
                                            (45, 30, 30.6), (50, 0, 30)]))
    OPTIONS = ("--from", "2026-03-14T09:30:00Z", "--to", "2026-03-14T09:45:30Z", "--skip-bad-rows",
               "--u-inlet", "0.1", "--u-outlet", "0.1", "--r-inlet-outlet", "0.5", "--u-airflow", "2%")

    def page_sections(self, page):
        """[(title, [(label, value and unit)])] of the rating beside the plots, and [(title, rows)] of the tables."""
        sections, tables = [], []
        for title, body in re.findall(r"<section>\n<h2>(.*?)</h2>\n<table>(.*?)</table>", page, re.S):
            rows = [[html.unescape(re.sub(r"<[^>]+>", "", c)) for c in re.findall(r"<t[hd][^>]*>(.*?)</t[hd]>", row)]
                    for row in re.findall(r"<tr>(.*?)</tr>", body, re.S)]
            if "<thead>" in body:
                tables.append((html.unescape(title), rows))
            elif title != "How this page was made":
                sections.append((html.unescape(title), [tuple(row) for row in rows]))
        return sections, tables

    def views(self, log_text, options):
        """The run's text (after any messages about skipped rows), its JSON and its page's sections and tables."""
        log = self.ws.write("run.csv", log_text)
        summary = self.run_with_summary("--csv", log, "--output", self.ws.discard(), "--report",
                                        self.ws.path("run.html"), *options).summary
        sections, tables = self.page_sections(self.ws.read("run.html"))
        code, _, text = run("--csv", log, "--output", self.ws.discard(), *options)
        self.assertEqual(code, 0, text)
        heading = next(i for i, line in enumerate(text.splitlines()) if line.startswith("tovrane-rate: rated "))
        return log, text.splitlines()[heading:], summary, sections, tables

    def assert_same_lines(self, log, text, summary, sections, tables):
        self.assertEqual(text[0], f"tovrane-rate: rated {summary['rows']} row{'' if summary['rows'] == 1 else 's'} of {log}")
        # The text: the page's sections line by line, then its tables (a text row leaves its empty cells
        # out); the page names the log and the module in its footer.
        expected = []
        for title, lines in sections:
            expected.append(title)
            if title == "Run":
                expected.append("  " + "log".ljust(27) + " " + log)
            for label, value in lines:
                expected.append("  " + label.ljust(27) + " " + value)
            if title == "Run":
                expected.append("  " + "module".ljust(27) + " " + summary["module"])
        for title, rows in tables:
            expected.append(title)
            expected += [list(row) for row in rows]
        table_rows = [[c for c in row if c] for _, rows in tables for row in rows]
        got = [re.split(r" {2,}", line.strip()) if re.split(r" {2,}", line.strip()) in table_rows else line
               for line in text[1:]]
        expected = [[c for c in row if c] if isinstance(row, list) else row for row in expected]
        self.assertEqual(got, expected)

        # The JSON: each line's member, its number rounded as the line shows it.
        flat = {}
        def flatten(node, prefix=""):
            for key, value in node.items():
                if isinstance(value, dict) and not prefix.startswith("uncertainty.outputs"):
                    flatten(value, prefix + key + ".")
                else:
                    flat[prefix + key] = value
        flatten(summary)
        outputs = (summary.get("uncertainty") or {}).get("outputs", {})
        shown_keys = set()
        for title, lines in sections:
            for label, shown in lines:
                if label in ("first row", "last row", "window from (log's clock)", "window to (log's clock)"):
                    # the rated log has the times; a bound on the log's clock is that of its UTC line
                    self.assertRegex(shown, r"^2026-03-14 09:\d\d:\d\d(\.\d+)? UTC$")
                    continue
                key = JSON_KEY.get(label) or ("mean." + WORD_KEY.get(label[5:], label[5:]) if label.startswith("mean ")
                                              else "sources." + WORD_KEY.get(label, label))
                shown_keys.add(key)
                value = flat[key]
                with self.subTest(key=key):
                    if key in outputs:
                        self.assertEqual(shown.split(" kWh")[0].removesuffix(" W/W"),
                                         harness.with_expanded(value, outputs[key]["expanded"]))
                    elif isinstance(value, str):
                        self.assertEqual(shown, IN_WORDS.get(value, value))
                    elif value is None:
                        self.assertEqual(shown, IN_WORDS_FOR_NONE[label])
                    elif key == "max_gap_s" and value == 0:
                        self.assertEqual(shown, "off")
                    else:
                        self.assertEqual(shown.split(" ")[0], str(value) if isinstance(value, int) else harness.for_person(value))
        spread = next((rows for title, rows in tables if title.startswith("Spread")), None)
        if summary["rows"] > 0:
            self.assertEqual(spread[0], ["quantity", "unit", "min", "max", "mean", "std. dev."])
            self.assertEqual([WORD_KEY.get(row[0], row[0]) for row in spread[1:]], list(summary["spread"]))
            for row in spread[1:]:
                name = WORD_KEY.get(row[0], row[0])
                got = summary["spread"][name]
                deviation = "none" if summary["rows"] < 2 else harness.for_person(got["stddev"])  # needs two rows
                self.assertEqual(row[2:], [harness.for_person(got[k]) for k in ("min", "max", "mean")] + [deviation], row[0])
                shown_keys.update(f"spread.{name}.{k}" for k in got)
        else:
            self.assertIsNone(spread)  # a spread over no rows: in the JSON only, all null
        # Every member a program reads has its line for a person (the log and the module in the page's
        # footer; a null without words, such as the duration of a log without times, has none).
        members = {k for k, v in flat.items() if v is not None and (not k.startswith("uncertainty.") or k.count(".") == 1)}
        members -= {"uncertainty.outputs", "uncertainty.budget", "uncertainty.correlation"}
        self.assertEqual(members - shown_keys, {"input", "module"})
        return flat

    def test_text_json_and_page_show_the_same_lines(self):
        log, text, summary, sections, tables = self.views(self.LOG, self.OPTIONS)
        self.assertEqual([title for title, _ in sections],
                         ["Run", "Energy (trapezoidal rule, covered time)", "Overall COP", "Uncertainty",
                          "Means over the rows", "Where each quantity came from"])
        self.assertEqual([title for title, _ in tables], ["Uncertainty budget of the overall COP",
                                                          "Spread over the rated rows"])
        flat = self.assert_same_lines(log, text, summary, sections, tables)
        # The checks above saw each section: a gap, the window, the skipped row, the defrost, the pressure.
        self.assertEqual((flat["gaps"], flat["rows_outside_window"], flat["skipped_rows"]), (1, 2, 1))
        self.assertLess(flat["heat_energy_negative_kwh"], 0)
        self.assertEqual(flat["pressure_from"], "measurement")

    def test_a_log_without_times_and_a_log_without_rows(self):
        cases = [("inlet,outlet,airflow,voltage,current\n7,30,1850,400,9\n", (),
                  ["Run", "Overall COP", "Means over the rows", "Where each quantity came from"]),
                 ("time,inlet,outlet,airflow,voltage,current\n", ("--u-inlet", "0.1", "--max-gap", "0"),
                  ["Run", "Energy (trapezoidal rule, covered time)", "Overall COP", "Uncertainty",
                   "Where each quantity came from"])]
        for log_text, options, titles in cases:
            with self.subTest(log=log_text.splitlines()[0]):
                log, text, summary, sections, tables = self.views(log_text, options)
                self.assertEqual([title for title, _ in sections], titles)
                self.assert_same_lines(log, text, summary, sections, tables)


class TextSummary(harness.ToolTest):
    """The text view's words where the JSON has no number."""

    def test_zero_rows_say_none_in_the_text_summary(self):
        code, out, err = run("--csv", "-", stdin="time,inlet,outlet,airflow,voltage,current\n".encode())
        self.assertEqual(code, 0, err)
        self.assertIn("rated 0 rows", err)
        self.assertIn("none", err)
        self.assertNotIn("nan", err)


if __name__ == "__main__":
    harness.main()
