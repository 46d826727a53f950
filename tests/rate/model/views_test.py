#!/usr/bin/env python3
"""End-to-end tests of the run's one model and its three views: the text
summary, the JSON summary and the page's rating show the same lines, each
JSON member a program reads with its line for a person, rounded as the
text rounds it (harness.for_person, harness.with_expanded).
"""
import fractions
import html
import json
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
    "blank lines": "blank_lines",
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


# The US units a person may be shown (docs/csv.md, Units for people), each conversion exact from the factors'
# exact decimals (1 Btu = 1055.05585262 J, 1 ft = 0.3048 m), not from the tool's constants.
BTU = fractions.Fraction("1055.05585262")
CFM = fractions.Fraction("0.3048") ** 3 * 60  # m3/h in one cfm
TO_US = {"temperature": lambda x: x * 9 / 5 + 32, "difference": lambda x: x * 9 / 5, "airflow": lambda x: x / CFM,
         "power": lambda x: x * 3600 / BTU, "energy": lambda x: x * 3600000 / BTU, "eer": lambda x: x * 3600 / BTU}
US_UNIT = {"temperature": "\u00b0F", "difference": "\u00b0F", "airflow": "cfm", "power": "Btu/h", "energy": "Btu",
           "eer": "Btu/(W\u00b7h)"}


def in_us(measure, x, u=None):
    """(value, U, unit) of x (and its U) as a person reads them in US units: U as a difference of values, an
    energy in kBtu from 10000 Btu in magnitude; a measure of None is shown as it is."""
    if measure is None:
        return x, u, None
    value = float(TO_US[measure](fractions.Fraction(x)))
    shown_u = None if u is None else float(TO_US["difference" if measure == "temperature" else measure](
        fractions.Fraction(u)))
    if measure == "energy" and abs(value) >= 10000:
        return value / 1000, None if shown_u is None else shown_u / 1000, "kBtu"
    return value, shown_u, US_UNIT[measure]


def shown(x, u=None):
    return harness.for_person(x) if u is None else harness.with_expanded(x, u)


def summary_line(text, label):
    """The value and unit of the text summary's line of label."""
    line = next(line for line in text.splitlines() if line.startswith("  " + label + " ") and
                line[2:29].rstrip() == label)
    return line[30:]


def table_row(text, first, table="Spread over the rated rows"):
    """The cells of the row of the text's table whose first cell is first."""
    rows = text.split("\n" + table + "\n")[1].splitlines()
    row = next(line for line in rows if re.match("  " + re.escape(first) + "  ", line))
    return re.split(r"  +", row.strip())[1:]


class DisplayUnits(harness.ToolTest):
    """--display-units: what a person reads, in SI or US units; what a program reads, always in SI."""

    LOG = harness.fixture_log("cooling-moist.csv")
    OPTIONS = ("--mode", "cooling", "--u-inlet", "0.1", "--u-outlet", "0.1", "--u-airflow", "2%",
               "--tolerance", "inlet=0.5", "--set", "inlet=27")

    def outputs(self, log, *options):
        """The rated log, the periods, the JSON summary, the text summary and the page (without its command
        line) of a run with options."""
        files = {name: self.ws.path(name) for name in ("rated.csv", "periods.csv", "summary.json", "run.html")}
        code, _, err = run("--csv", log, "--output", files["rated.csv"], "--periods", files["periods.csv"],
                           "--period", "60", "--summary", files["summary.json"], "--report", files["run.html"],
                           *options)
        self.assertEqual(code, 0, err)
        code, _, text = run("--csv", log, "--output", self.ws.discard(), *options)
        self.assertEqual(code, 0, text)
        page = re.sub(r'<tr><th scope="row">command</th>.*</tr>\n', "", self.ws.read("run.html"))
        return {"rated": self.ws.read("rated.csv"), "periods": self.ws.read("periods.csv"),
                "summary": self.ws.read("summary.json"), "text": text, "page": page}

    def test_si_is_every_output_as_it_is_without_the_option_and_us_changes_only_what_people_read(self):
        plain = self.outputs(self.LOG, *self.OPTIONS)
        self.assertEqual(self.outputs(self.LOG, *self.OPTIONS, "--display-units", "si"), plain)
        us = self.outputs(self.LOG, *self.OPTIONS, "--display-units", "us")
        self.assertEqual(us["rated"], plain["rated"])
        self.assertEqual(us["periods"], plain["periods"])
        # The JSON has the same members and numbers, and names the units shown after the module.
        summary = json.loads(us["summary"])
        self.assertEqual(list(summary).index("display_units"), list(summary).index("module") + 1)
        self.assertEqual(summary.pop("display_units"), "us")
        self.assertEqual(summary, json.loads(plain["summary"]))
        self.assertNotIn("display_units", plain["summary"])
        self.assertNotEqual(us["text"], plain["text"])
        self.assertNotEqual(us["page"], plain["page"])

    def test_each_figure_a_person_reads_is_the_jsons_converted_and_rounded(self):
        si = self.outputs(self.LOG, *self.OPTIONS)
        us = self.outputs(self.LOG, *self.OPTIONS, "--display-units", "us")
        summary = json.loads(si["summary"])
        outputs = summary["uncertainty"]["outputs"]
        # (label, JSON member, what it measures, its unit in SI, with its U)
        lines = [
            ("sensible cooling energy", "cooling_energy_kwh", "energy", "kWh", True),
            ("latent energy", "latent_energy_kwh", "energy", "kWh", True),
            ("total cooling energy", "total_cooling_energy_kwh", "energy", "kWh", True),
            ("cooling delivered", "cooling_energy_positive_kwh", "energy", "kWh", False),
            ("electrical energy", "electrical_energy_kwh", None, "kWh", True),
            ("overall EER on the sensible", "overall_eer", "eer", "W/W", True),
            ("overall EER on the total", "overall_total_eer", "eer", "W/W", True),
            ("mean cooling power", "mean.cooling_power", "power", "W", False),
            ("mean total cooling power", "mean.total_cooling_power", "power", "W", False),
            ("mean electrical power", "mean.electrical_power", None, "W", False),
            ("mean EER", "mean.eer", "eer", "W/W", False),
            ("mean air density", "mean.density", None, "kg/m\u00b3", False),
            ("condensate (air side)", "moisture.condensate_kg_per_h", None, "kg/h", False),
        ]
        for label, key, measure, unit, with_u in lines:
            node = summary
            for part in key.split("."):
                node = node[part]
            u = outputs[key]["expanded"] if with_u else None
            self.assertEqual(summary_line(si["text"], label), shown(node, u) + " " + unit, label)
            value, shown_u, us_unit = in_us(measure, node, u)
            self.assertEqual(summary_line(us["text"], label), shown(value, shown_u) + " " + (us_unit or unit), label)
        # The spread: values of a measure, and the standard deviation as a difference of them.
        for word, name, measure in [("inlet", "inlet", "temperature"), ("outlet", "outlet", "temperature"),
                                    ("air flow", "airflow", "airflow"), ("cooling power", "cooling_power", "power"),
                                    ("EER", "eer", "eer"), ("current", "current", None)]:
            spread = summary["spread"][name]
            row = table_row(us["text"], word)
            expected = [in_us(measure, spread[k])[0] for k in ("min", "max", "mean")]
            expected.append(in_us("difference" if measure == "temperature" else measure, spread["stddev"])[0])
            self.assertEqual(row[1:], [harness.for_person(v) for v in expected], word)
            self.assertEqual(row[0], US_UNIT[measure] if measure else table_row(si["text"], word)[0], word)
        # The steady state's table: the reference and mean as temperatures, the tolerance as a difference.
        check = summary["steady"]["check"]["inlet"]
        row = table_row(us["text"], "inlet", "Steady state of the rated window")
        self.assertEqual(row[:3], ["\u00b0F", harness.for_person(in_us("temperature", check["reference"])[0]), "set"])
        self.assertEqual(row[-2:], [harness.for_person(in_us("difference", check["tolerance"])[0]), "pass"])
        self.assertEqual(harness.for_person(in_us("difference", check["tolerance"])[0]), "0.9")
        # The budget's working figures stay in SI, and its heading says so where the others are not.
        self.assertIn("\nUncertainty budget of the overall EER (in SI units)\n", us["text"])
        self.assertIn("\nUncertainty budget of the overall EER\n", si["text"])

    def test_a_shown_figure_table_of_a_small_cooling_log(self):
        """What a person reads, SI beside US: the figures as shown, their units named."""
        si = self.outputs(self.LOG, *self.OPTIONS)["text"]
        us = self.outputs(self.LOG, *self.OPTIONS, "--display-units", "us")["text"]
        for label, in_si, in_us_units in [
            ("sensible cooling energy", "0.334 \u00b1 0.015 kWh", "1138 \u00b1 52 Btu"),
            ("total cooling energy", "0.515 \u00b1 0.029 kWh", "1760 \u00b1 100 Btu"),
            ("electrical energy", "0.12167 \u00b1 0 kWh", "0.12167 \u00b1 0 kWh"),
            ("overall EER on the sensible", "2.74 \u00b1 0.13 W/W", "9.36 \u00b1 0.43 Btu/(W\u00b7h)"),
            ("overall EER on the total", "4.23 \u00b1 0.24 W/W", "14.44 \u00b1 0.82 Btu/(W\u00b7h)"),
            ("mean cooling power", "6699.9 W", "22861 Btu/h"),
            ("mean electrical power", "2430 W", "2430 W"),
            ("humidity ratio in", "12.328 g/kg", "12.328 g/kg"),
        ]:
            self.assertEqual((summary_line(si, label), summary_line(us, label)), (in_si, in_us_units), label)
        self.assertEqual(table_row(us, "inlet")[:2], ["\u00b0F", "80.6"])
        self.assertEqual(table_row(us, "air flow")[:2], ["cfm", "1000.6"])

    def test_an_energy_of_ten_thousand_btu_or_more_is_shown_in_kbtu(self):
        # Two hours at about 6.9 kW of cooling: 13.8 kWh, 47000 Btu; the heat added to the air stays below.
        log = self.ws.write("long.csv", "time,inlet,outlet,airflow,voltage,current\n"
                                        "0,27,14.5,1700,400,6.1\n3600,27,14.5,1700,400,6.1\n"
                                        "7200,27,14.5,1700,400,6.1\n7260,27,27.4,1700,400,1\n")
        outputs = self.outputs(log, "--mode", "cooling", "--max-gap", "0", "--display-units", "us")
        summary = json.loads(outputs["summary"])
        for label, key in [("cooling energy", "cooling_energy_kwh"), ("heat added to the air", "heat_added_kwh")]:
            value, _, unit = in_us("energy", summary[key])
            self.assertEqual(summary_line(outputs["text"], label), harness.for_person(value) + " " + unit, label)
        self.assertTrue(summary_line(outputs["text"], "cooling energy").endswith(" kBtu"))
        self.assertTrue(summary_line(outputs["text"], "heat added to the air").endswith(" Btu"))

    def test_a_single_point_in_us_units_with_its_uncertainty(self):
        point = ("--inlet", "27", "--outlet", "14.5", "--airflow", "1700", "--voltage", "400", "--current", "6.1",
                 "--mode", "cooling", "--humidity", "55", "--outlet_humidity", "90", "--u-inlet", "0.1",
                 "--u-airflow", "2%")
        code, si_json, err = run(*point, "--json")
        self.assertEqual(code, 0, err)
        code, us_json, err = run(*point, "--json", "--display-units", "us")
        self.assertEqual(code, 0, err)
        rated = json.loads(si_json)
        us_point = json.loads(us_json)
        self.assertEqual(us_point.pop("display_units"), "us")
        self.assertEqual(us_point, rated)
        expanded = {o: v["expanded"] for o, v in rated["uncertainty"]["outputs"].items()}
        _, us_text, _ = run(*point, "--display-units", "us")
        _, si_text, _ = run(*point)

        def line(text, label):
            return next(l for l in text.splitlines() if l.startswith(label + " "))[21:]

        for label, value, u, measure, unit in [
            ("Inlet temperature", "27", None, "temperature", "\u00b0C"),
            ("Outlet temperature", "14.5", None, "temperature", "\u00b0C"),
            ("Air flow", "1700", None, "airflow", "m\u00b3/h"),
            ("Cooling power", rated["rating"]["cooling_power"], expanded["cooling_power"], "power", "W"),
            ("Latent power", rated["rating"]["latent_power"], expanded["latent_power"], "power", "W"),
            ("Electrical power", rated["rating"]["electrical_power"], None, None, "W"),
            ("EER on the sensible", rated["rating"]["eer"], expanded["eer"], "eer", "W/W"),
            ("EER on the total", rated["rating"]["total_eer"], expanded["total_eer"], "eer", "W/W"),
        ]:
            k = " (k = 2)" if u is not None else ""
            # A given value (text) is shown as given in SI, and rounded once converted.
            si_shown = value if isinstance(value, str) else shown(value, u)
            self.assertEqual(line(si_text, label), f"{si_shown} {unit}{k}", label)
            us_value, us_u, us_unit = in_us(measure, float(value), u)
            self.assertEqual(line(us_text, label), f"{shown(us_value, us_u)} {us_unit or unit}{k}", label)
        self.assertIn("\nUncertainty budget of the EER (standard uncertainties in SI units; ", us_text)
        self.assertIn("\nUncertainty budget of the EER (standard uncertainties; ", si_text)
        # A heating point's COP stays W/W; its heat power is in Btu/h.
        _, heating, _ = run("--display-units", "us")
        self.assertEqual(line(heating, "COP"), "3.358 W/W")
        self.assertEqual(line(heating, "Heat power"), "17130 Btu/h")


if __name__ == "__main__":
    harness.main()
