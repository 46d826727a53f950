#!/usr/bin/env python3
"""End-to-end tests of tovrane-rate --report, the run's page of plots and rating.

usage: report_test.py TOVRANE_RATE EXAMPLE_LOG_DIR [EMULATOR...]

The plotted points are checked against the rated log the same run writes
(--output), by the rule tools/tovrane-rate/report_columns.h states: fine bins
of a power-of-two width from the first row's time, mapped onto the pixel
columns by the middle of each bin; per column the first, smallest, largest
and last value of each series.
"""
import csv
import html.parser
import io
import json
import math
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

import csv_test  # its Workspace

RATE = None
LOGS = None
EMULATOR = []

FINE_BINS = 2048
FIRST_BIN_SECONDS = 2.0 ** -20
SERIES = {"heat power": "heat_power", "electrical power": "electrical_power", "COP": "cop",
          "inlet": "inlet", "outlet": "outlet", "air flow": "airflow"}
PLOT_SERIES = {"plot-power": ["heat power", "electrical power"], "plot-cop": ["COP"],
               "plot-temperatures": ["inlet", "outlet"], "plot-airflow": ["air flow"]}
POINT = re.compile(r"([ML])(-?\d+(?:\.\d)?) (-?\d+(?:\.\d)?)")
HALF_TENTH = 0.05 + 1e-9  # coordinates are written to a tenth of a pixel
WINDOWS = any(arg.lower().endswith(".exe") for arg in sys.argv[1:2])


def run(*args, cwd=None):
    result = subprocess.run(EMULATOR + [RATE, *args], capture_output=True, cwd=cwd)
    return result.returncode, result.stderr.decode("utf-8", "replace")


class Workspace(csv_test.Workspace):
    def read(self, name):
        with open(os.path.join(self.path, name), encoding="utf-8", newline="") as f:
            return f.read()


class StrictHtml(html.parser.HTMLParser):
    """Checks that every non-void element is closed in order."""
    VOID = {"meta", "link", "br", "img", "input", "hr", "col", "wbr", "source", "area", "base"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.problems, self.tags, self.text = [], [], [], []

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        if tag not in self.VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.problems.append(f"</{tag}> closes {self.stack[-1] if self.stack else 'nothing'}")
        else:
            self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


def parse_page(page):
    parser = StrictHtml()
    parser.feed(page)
    parser.close()
    return parser


def svgs_of(page):
    """Each inline <svg> of the page, parsed as XML."""
    return [ET.fromstring(s) for s in re.findall(r"<svg\b.*?</svg>", page, re.S)]


def plot_svg(page, plot_id):
    match = re.search(r'<figure class="plot" id="' + plot_id + r'">.*?(<svg\b.*?</svg>)', page, re.S)
    return ET.fromstring(match.group(1))


def read_rated(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def bin_width(span):
    width = FIRST_BIN_SECONDS
    while math.floor(span / width) >= FINE_BINS:
        width *= 2.0
    return width


def expected_columns(times, values, columns):
    """Per pixel column: [first, min, max, last] of the finite values, by the documented rule."""
    t0, span = times[0], times[-1] - times[0]
    width = bin_width(span)
    bins = math.floor(span / width) + 1
    out = {}
    for t, v in zip(times, values):
        if not math.isfinite(v):
            continue
        k = math.floor((t - t0) / width)
        c = ((2 * k + 1) * columns) // (2 * bins)
        if c not in out:
            out[c] = [v, v, v, v]
        else:
            e = out[c]
            e[1], e[2], e[3] = min(e[1], v), max(e[2], v), v
    return out, width, bins


def drawn_columns(path_d, left):
    """{column: [y...]} from a series path, and the columns where a stretch starts."""
    columns, starts = {}, []
    for command, x, y in POINT.findall(path_d):
        c = int(round(float(x) - left - 0.5))
        columns.setdefault(c, []).append(float(y))
        if command == "M":
            starts.append(c)
    return columns, starts


class Geometry:
    def __init__(self, svg):
        a = svg.attrib
        self.left, self.top = float(a["data-plot-left"]), float(a["data-plot-top"])
        self.width, self.height = int(a["data-plot-width"]), float(a["data-plot-height"])
        self.time_from, self.time_to = float(a["data-time-from"]), float(a["data-time-to"])
        self.value_from, self.value_to = float(a["data-value-from"]), float(a["data-value-to"])
        self.scale = float(a["data-value-scale"])
        self.bin_seconds = float(a["data-bin-seconds"])

    def y(self, value):
        return self.top + (self.value_to - value * self.scale) / (self.value_to - self.value_from) * self.height

    def x(self, t):
        return self.left + (t - self.time_from) / (self.time_to - self.time_from) * self.width


def seconds_log(rows):
    """A log in seconds with uneven steps, a one-row spike, a defrost spell and a zero current."""
    lines = ["time,inlet,outlet,airflow,voltage,current"]
    t = 0.0
    for i in range(rows):
        t += (1.0, 2.0, 0.5)[i % 3]
        outlet = 30.0 + (i % 17) / 4.0
        if i == 1234:
            outlet = 65.0                      # the spike: one row
        if 3000 <= i < 3300:
            outlet = 3.5                       # defrost: colder than the inlet
        current = 0 if i == 4000 else 9.5 + (i % 5) / 10.0
        lines.append(f"{t},{7 + (i % 7) / 10.0},{outlet},{1800 + i % 90},400,{current}")
    return "\n".join(lines) + "\n"


class ReportRun(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.cleanup)

    def rate(self, log_name, log_text, *extra):
        log = self.ws.file(log_name, log_text)
        code, err = run("--csv", log, "--output", self.ws.file("rated.csv"), "--summary",
                        self.ws.file("summary.json"), "--report", self.ws.file("run.html"), *extra)
        self.assertEqual(code, 0, err)
        return self.ws.read("run.html"), read_rated(self.ws.file("rated.csv"))


class WellFormed(ReportRun):
    def test_example_page_parses_and_refers_to_nothing_outside(self):
        code, err = run("--csv", os.path.join(LOGS, "bench-run.csv"), "--altitude", "420",
                        "--report", self.ws.file("run.html"))
        self.assertEqual(code, 0, err)
        page = self.ws.read("run.html")
        parser = parse_page(page)
        self.assertEqual(parser.problems, [])
        self.assertEqual(parser.stack, [])
        self.assertTrue(page.startswith("<!DOCTYPE html>\n"))
        svgs = svgs_of(page)
        self.assertEqual(len(svgs), 4)
        for svg in svgs:
            self.assertIsNotNone(svg.find("title"))
            self.assertTrue(svg.find("desc").text.strip())
            self.assertEqual(svg.get("role"), "img")
        # Nothing fetched: no scripts, links, images, imports or URLs but the page's own #ids.
        for tag, attrs in parser.tags:
            self.assertNotIn(tag, {"script", "link", "img", "iframe", "object", "embed", "image", "use"})
            for name, value in attrs.items():
                self.assertNotIn(name, {"src", "href", "xlink:href"}, tag)
                if value and "url(" in value:
                    self.assertRegex(value, r"^url\(#[\w-]+\)$")
        for forbidden in ("http:", "https:", "//", "@import", "@font-face", "<script"):
            self.assertNotIn(forbidden, page.replace("<!DOCTYPE html>", ""), forbidden)
        # Printable on A4 with no plot split across pages.
        for rule in ("@page { size: A4;", "@media print", "figure { margin: 0 0 10px; break-inside: avoid; "
                     "page-break-inside: avoid; }"):
            self.assertIn(rule, page)
        # Text is real text: the figures' titles, ticks and legends are <text> or HTML.
        text = " ".join(parser.text)
        for words in ("Heat and electrical power", "overall COP", "09:30:10", "time (UTC) from 2026-03-14 09:30:00",
                      "power, kW", "3.702611219905086", "log column 4", "--altitude 420 m"):
            self.assertIn(words, text)

    def test_outside_text_is_escaped(self):
        # Windows file names cannot hold < > or ".
        name, escaped = (("run &amp; 'x'.csv", "run &amp;amp; &#39;x&#39;.csv") if WINDOWS else
                         ("run <b>&amp; \"A7\" 'x'.csv", "run &lt;b&gt;&amp;amp; &quot;A7&quot; &#39;x&#39;.csv"))
        log = "time,inlet,outlet,air<flow>,airflow,voltage,current\n0,7,30,x,1800,400,9\n10,7,31,y,1800,400,9\n"
        page, _ = self.rate(name, log)
        self.assertEqual(parse_page(page).problems, [])
        self.assertNotIn("<b>", page)
        self.assertIn(escaped, page)
        self.assertEqual(len(svgs_of(page)), 4)

    @unittest.skipIf(WINDOWS, "Windows file names are UTF-16: they cannot hold bytes that are not UTF-8")
    def test_bytes_that_are_not_utf8_are_replaced(self):
        # A file name that is not UTF-8 reaches the page as U+FFFD; "caf\u00e9" stays as it is.
        name = os.fsdecode(os.path.join(os.fsencode(self.ws.path), b"caf\xc3\xa9 \xff\xfe.csv"))
        with open(name, "w", encoding="utf-8") as f:
            f.write("inlet,outlet,airflow,voltage,current\n7,30,1800,400,9\n")
        target = self.ws.file("run.html")
        code, err = run("--csv", name, "--output", os.devnull, "--report", target)
        self.assertEqual(code, 0, err)
        with open(target, "rb") as f:
            page = f.read().decode("utf-8")  # strict: the page is valid UTF-8
        self.assertIn("caf\u00e9 \ufffd\ufffd.csv", page)

    def test_page_is_the_same_every_run(self):
        log = seconds_log(500)
        first, _ = self.rate("log.csv", log)
        second, _ = self.rate("log.csv", log)
        self.assertEqual(first, second)


class PlottedPoints(ReportRun):
    def assert_series(self, page, rows, times):
        for plot_id, names in PLOT_SERIES.items():
            svg = plot_svg(page, plot_id)
            g = Geometry(svg)
            paths = {p.get("data-series"): p.get("d") for p in svg.iter("path") if p.get("class") == "series"}
            for name in names:
                values = [float(r[SERIES[name]]) for r in rows]
                expected, width, bins = expected_columns(times, values, g.width)
                self.assertEqual(g.bin_seconds, width)
                self.assertEqual(g.time_to, times[0] + bins * width)
                drawn, starts = drawn_columns(paths[name], g.left)
                self.assertEqual(sorted(drawn), sorted(expected), f"{plot_id} {name}: columns")
                self.assertEqual(starts, [min(expected)], f"{plot_id} {name}: no gap, one line")
                for c, (first, low, high, last) in expected.items():
                    ys = drawn[c]
                    where = f"{plot_id} {name} column {c}"
                    self.assertAlmostEqual(ys[0], g.y(first), delta=HALF_TENTH, msg=where + " first")
                    self.assertAlmostEqual(ys[-1], g.y(last), delta=HALF_TENTH, msg=where + " last")
                    self.assertAlmostEqual(max(ys), g.y(low), delta=HALF_TENTH, msg=where + " min")
                    self.assertAlmostEqual(min(ys), g.y(high), delta=HALF_TENTH, msg=where + " max")

    def test_min_and_max_per_column_match_the_rated_log(self):
        page, rows = self.rate("log.csv", seconds_log(6000))
        times = [float(r["time"]) for r in rows]
        self.assert_series(page, rows, times)
        # The one-row spike is the top of its column and of the plot.
        svg = plot_svg(page, "plot-temperatures")
        spike = max(float(r["outlet"]) for r in rows)
        self.assertEqual(spike, 65.0)
        self.assertLessEqual(Geometry(svg).value_from, 3.5)
        self.assertGreaterEqual(Geometry(svg).value_to, 65.0)

    def test_rows_without_time_are_plotted_by_number(self):
        log = "inlet,outlet,airflow,voltage,current\n" + "".join(
            f"7,{30 + i % 11},1800,400,9.5\n" for i in range(3000))
        page, rows = self.rate("log.csv", log)
        self.assert_series(page, rows, [float(i + 1) for i in range(len(rows))])
        self.assertIn(">row</text>", page)

    def test_defrost_columns_are_marked(self):
        page, rows = self.rate("log.csv", seconds_log(6000))
        svg = plot_svg(page, "plot-power")
        g = Geometry(svg)
        heat = [float(r["heat_power"]) for r in rows]
        expected, _, _ = expected_columns([float(r["time"]) for r in rows], heat, g.width)
        below = {c for c, e in expected.items() if e[1] < 0}
        self.assertTrue(below)
        marked = set()
        for rect in svg.iter("rect"):
            if rect.get("class") == "defrost":
                start = int(float(rect.get("x")) - g.left)
                marked.update(range(start, start + int(float(rect.get("width")))))
        self.assertEqual(below, marked & set(expected))
        self.assertIn("defrost (heat power below 0)", page)

    def test_overall_cop_line_and_non_finite_rows(self):
        page, rows = self.rate("log.csv", seconds_log(6000))
        with open(self.ws.file("summary.json"), encoding="utf-8") as f:
            overall = json.load(f)["overall_cop"]
        svg = plot_svg(page, "plot-cop")
        g = Geometry(svg)
        line = next(p for p in svg.iter("path") if p.get("class") == "overall-cop")
        y = float(re.match(r"M[\d.]+ (-?[\d.]+)H", line.get("d")).group(1))
        self.assertAlmostEqual(y, g.y(overall), delta=HALF_TENTH)
        self.assertIn("1 rows not finite, not plotted", svg.find("desc").text)

    def test_clock_ticks_for_iso_times(self):
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"2026-03-14T{9 + i // 3600:02d}:{i // 60 % 60:02d}:{i % 60:02d}Z,7,{30 + i % 3},1800,400,9.5\n"
            for i in range(0, 7200, 5))
        page, rows = self.rate("log.csv", log)
        svg = plot_svg(page, "plot-power")
        ticks = [t.text for t in svg.find("g[@class='ticks']").iter("text")]
        self.assertIn("09:15", ticks)
        self.assertIn("10:00", ticks)
        self.assertTrue(all(re.fullmatch(r"\d\d:\d\d|-?\d+(\.\d+)?", t) for t in ticks), ticks)
        self.assert_series(page, rows, [float(i) for i in range(0, 7200, 5)])


class LargeLog(ReportRun):
    def test_a_million_rows_make_a_small_page(self):
        rows = 1_000_000
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{i},7,{30 + i % 13},1850,400,9.5\n" for i in range(rows))
        path = self.ws.file("big.csv", log)
        code, err = run("--csv", path, "--output", os.devnull, "--report", self.ws.file("big.html"))
        self.assertEqual(code, 0, err)
        size = os.path.getsize(self.ws.file("big.html"))
        self.assertLessEqual(size, 3_000_000)
        page = self.ws.read("big.html")
        self.assertEqual(parse_page(page).problems, [])
        self.assertEqual(len(svgs_of(page)), 4)
        self.assertIn("1000000 rows", page)


class Outputs(ReportRun):
    def test_report_needs_csv(self):
        code, err = run("--report", self.ws.file("run.html"))
        self.assertEqual(code, 2)
        self.assertIn("'--report' needs '--csv FILE'", err)

    def test_failed_run_leaves_an_earlier_page(self):
        target = self.ws.file("run.html", "earlier page")
        bad = self.ws.file("bad.csv", "inlet,outlet,airflow,voltage,current\n7,30,1800,400,9\n7,warm,1800,400,9\n")
        code, err = run("--csv", bad, "--output", os.devnull, "--report", target)
        self.assertEqual(code, 2, err)
        self.assertEqual(self.ws.read("run.html"), "earlier page")
        self.assertEqual(sorted(os.listdir(self.ws.path)), ["bad.csv", "run.html"])

    def test_report_that_cannot_be_created(self):
        log = self.ws.file("log.csv", "inlet,outlet,airflow,voltage,current\n7,30,1800,400,9\n")
        code, err = run("--csv", log, "--output", self.ws.file("rated.csv"),
                        "--report", os.path.join(self.ws.path, "missing", "run.html"))
        self.assertEqual(code, 1)
        self.assertIn("missing", err)
        self.assertFalse(os.path.exists(self.ws.file("rated.csv")))

    def test_empty_log_still_gives_a_page(self):
        page, rows = self.rate("log.csv", "time,inlet,outlet,airflow,voltage,current\n")
        self.assertEqual(rows, [])
        self.assertEqual(parse_page(page).problems, [])
        self.assertEqual(len(svgs_of(page)), 4)
        self.assertIn("no rows", page)


if __name__ == "__main__":
    RATE, LOGS = sys.argv[1], sys.argv[2]
    EMULATOR = sys.argv[3:]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
