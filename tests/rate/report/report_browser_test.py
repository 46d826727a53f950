#!/usr/bin/env python3
"""The example log's report page, rendered by a real browser (headless Chromium).

Takes a screenshot and checks it is not blank and shows the series' colours;
then loads a copy of the page with a measuring script added (the page itself
has none) and reads back, through --dump-dom, where the browser laid out the
plots, their lines and their text.

Without Chromium the test is skipped (exit status 77) unless
TOVRANE_REQUIRE_BROWSER=1, as in CI, where its absence is a failure.
"""
import json
import os
import re
import sys
import unittest

import harness
from harness import run
import headless_chromium

CHROMIUM = None
SKIPPED = 77

MEASURE = """
<script>
const out = {page: {width: document.documentElement.scrollWidth, view: window.innerWidth}, plots: []};
for (const svg of document.querySelectorAll("figure.plot svg")) {
  const box = svg.getBoundingClientRect();
  const lines = [...svg.querySelectorAll("path.series")].map(p => {
    const b = p.getBBox(); return {series: p.dataset.series, width: b.width, height: b.height};
  });
  const texts = [...svg.querySelectorAll("text")].map(t => t.getComputedTextLength());
  out.plots.push({id: svg.parentElement.id, width: box.width, height: box.height, left: box.left,
                  right: box.right, lines: lines, texts: texts});
}
const pre = document.createElement("pre");
pre.id = "layout";
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>
"""

# The labels on the plots (class "halo": the overall COP's, the window's "from" and "to"), as the browser
# lays them out: which drawn line or marker passes through each, and which other label it overlaps.
LABELS = """
<script>
const out = [];
const inside = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
for (const svg of document.querySelectorAll("figure.plot svg")) {
  const labels = [...svg.querySelectorAll("text.halo")];
  const lines = [...svg.querySelectorAll("path.series, path.period-cop, path.overall-cop, path.window-edge")];
  const marks = [...svg.querySelectorAll("circle, rect")].filter(m => !m.closest("defs, .legend") && m.getAttribute("r"));
  for (const label of labels) {
    const box = label.getBBox();
    const hits = [];
    for (const line of lines) {
      if (line.classList.contains("overall-cop") && label.textContent.startsWith("overall")) continue;
      let hit = false;
      for (let x = box.x + 0.5; x < box.x + box.width && !hit; x += 1)
        for (let y = box.y + 0.5; y < box.y + box.height && !hit; y += 1)
          hit = line.isPointInStroke(new DOMPoint(x, y));
      if (hit) hits.push(line.getAttribute("class") + (line.dataset.series ? " " + line.dataset.series : ""));
    }
    for (const mark of marks) if (inside(mark.getBBox(), box)) hits.push("marker");
    for (const other of labels) if (other !== label && inside(other.getBBox(), box)) hits.push("label " + other.textContent);
    out.push({plot: svg.parentElement.id, text: label.textContent, hits: hits});
  }
}
const pre = document.createElement("pre");
pre.id = "layout";
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>
"""

# An A4 page's width inside the page's 12 mm margins, in CSS px (96 per inch).
A4_PRINTABLE_PX = int((210 - 2 * 12) / 25.4 * 96)

# Okabe-Ito vermillion (heat power, outlet) and blue (electrical power, inlet).
COLOURS = {"vermillion": (0xD5, 0x5E, 0x00), "blue": (0x00, 0x72, 0xB2)}


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class ExamplePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ws = harness.Workspace()
        cls.page = cls.ws.path("bench-run.report.html")
        code, _, err = run("--csv", harness.example("bench-run.csv"), "--altitude", "420",
                           "--output", os.devnull, "--report", cls.page)
        assert code == 0, err

    @classmethod
    def tearDownClass(cls):
        cls.ws.cleanup()

    def test_screenshot_is_not_blank(self):
        png = self.ws.path("shot.png")
        headless_chromium.screenshot(CHROMIUM, self.page, png)
        with open(png, "rb") as f:
            width, height, rows = headless_chromium.decode_png(f.read())
        self.assertEqual((width, height), headless_chromium.WINDOW)
        pixels = [p for row in rows for p in row]
        inked = sum(1 for p in pixels if min(p) < 200)
        self.assertGreater(inked / len(pixels), 0.01, "the page rendered (almost) blank")
        for name, colour in COLOURS.items():
            self.assertGreater(sum(1 for p in pixels if near(p, colour)), 200, f"no {name} lines drawn")

    def measure(self, script=MEASURE, page_path=None, **how):
        """Where the browser laid out the page's plots (see MEASURE)."""
        with open(page_path or self.page, encoding="utf-8") as f:
            page = f.read()
        measured = self.ws.path("measured.html")
        with open(measured, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", script + "</body>"))
        dom = headless_chromium.dump_dom(CHROMIUM, measured, **how)
        return json.loads(re.search(r'<pre id="layout">(.*?)</pre>', dom, re.S).group(1)
                          .replace("&quot;", '"').replace("&amp;", "&"))

    def test_printed_the_plots_fit_an_a4_page(self):
        layout = self.measure(width=A4_PRINTABLE_PX, height=1100, print_media=True)
        self.assertLessEqual(layout["page"]["width"], A4_PRINTABLE_PX, "wider than an A4 page")
        for plot in layout["plots"]:
            self.assertLessEqual(plot["right"], A4_PRINTABLE_PX, plot["id"])
            self.assertGreater(plot["width"], 0.9 * A4_PRINTABLE_PX - 40, f"{plot['id']}: not full width")
        # Four plots one above the other fit the first page's height (273 mm).
        self.assertLess(sum(p["height"] for p in layout["plots"]), int(273 / 25.4 * 96))

    def test_plots_are_laid_out(self):
        layout = self.measure()
        self.assertLessEqual(layout["page"]["width"], layout["page"]["view"], "the page scrolls sideways")
        self.assertEqual([p["id"] for p in layout["plots"]],
                         ["plot-power", "plot-cop", "plot-temperatures", "plot-airflow"])
        for plot in layout["plots"]:
            self.assertGreater(plot["width"], 500, plot["id"])
            self.assertGreater(plot["height"], 100, plot["id"])
            self.assertLessEqual(plot["right"], layout["page"]["view"], plot["id"])
            self.assertTrue(plot["lines"], plot["id"])
            for line in plot["lines"]:
                self.assertGreater(line["width"], 100, f"{plot['id']} {line['series']}")
            self.assertTrue(all(length > 0 for length in plot["texts"]), f"{plot['id']}: text without width")

    def test_labels_on_the_plots_are_clear_of_the_lines_and_each_other(self):
        # The docs' page: a window whose edges fall where the COP runs high, near the overall COP's line.
        page = self.ws.path("window.report.html")
        code, _, err = run("--csv", harness.example("bench-run.csv"), "--from", "2026-03-14T09:30:10Z",
                           "--to", "2026-03-14T09:31:50Z", "--output", os.devnull, "--report", page)
        self.assertEqual(code, 0, err)
        labels = self.measure(LABELS, page)
        self.assertEqual(sorted(label["text"] for label in labels if label["plot"] == "plot-cop"),
                         ["from", "overall 3.02", "to"])
        for label in labels:
            self.assertEqual(label["hits"], [], f"{label['plot']}: '{label['text']}' covers them")

    def test_dense_series_are_named_clear_of_the_lines(self):
        # Too many rows for markers: the two series of a plot are named beside their lines.
        log = self.ws.path("dense.csv")
        with open(log, "w", encoding="utf-8") as f:
            f.write("time,inlet,outlet,airflow,voltage,current\n")
            for i in range(3000):
                defrost = 1800 <= i < 1900
                f.write(f"{i},{7 + (i % 7) / 20},{4 if defrost else 30 + (i % 11) / 10},1850,400,"
                        f"{3 if defrost else 9.5 + (i % 5) / 50}\n")
        page = self.ws.path("dense.report.html")
        code, _, err = run("--csv", log, "--from", "100", "--to", "2900", "--output", os.devnull, "--report", page)
        self.assertEqual(code, 0, err)
        labels = self.measure(LABELS, page)
        names = {(label["plot"], label["text"]) for label in labels}
        for named in [("plot-power", "heat power"), ("plot-power", "electrical power"),
                      ("plot-temperatures", "inlet"), ("plot-temperatures", "outlet")]:
            self.assertIn(named, names)
        for label in labels:
            self.assertEqual(label["hits"], [], f"{label['plot']}: '{label['text']}' covers them")


# Each run of a series' plot as the browser lays it out: its marker's centre and its error bar's extent in the
# SVG's own units, its hover text and its link, beside the values the page gives it.
SERIES = """
<script>
const svg = document.querySelector("figure svg");
const out = {page: {width: document.documentElement.scrollWidth, view: window.innerWidth},
             plot: {left: +svg.dataset.plotLeft, top: +svg.dataset.plotTop, width: +svg.dataset.plotWidth,
                    height: +svg.dataset.plotHeight, xFrom: +svg.dataset.xFrom, xTo: +svg.dataset.xTo,
                    yFrom: +svg.dataset.valueFrom, yTo: +svg.dataset.valueTo}, runs: [], names: [], links: [], headings: []};
for (const g of svg.querySelectorAll("g.run")) {
  const mark = g.querySelector("circle, rect").getBBox();
  const bar = g.querySelector("path.error-bar");
  const a = g.closest("a");
  out.runs.push({input: g.dataset.input, inlet: +g.dataset.inlet, cop: +g.dataset.cop, expanded: +g.dataset.expanded,
                 x: mark.x + mark.width / 2, y: mark.y + mark.height / 2,
                 bar: bar ? {top: bar.getBBox().y, height: bar.getBBox().height} : null,
                 title: g.querySelector("title").textContent, href: a ? a.getAttribute("href") : null});
}
for (const t of svg.querySelectorAll("text.point-name")) out.names.push(t.textContent);
for (const a of document.querySelectorAll("table.results a")) out.links.push(a.getAttribute("href"));
for (const th of document.querySelectorAll("table.results th[scope=col]")) out.headings.push(th.textContent);
const pre = document.createElement("pre");
pre.id = "layout";
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>
"""


class SeriesPage(ExamplePage):
    """The page of a series of four rating points, three heating and one cooling, with uncertainties."""

    OPTIONS = ()
    TOTAL_HEADING = "EER on the total (W/W) \u00b1 U"

    @classmethod
    def setUpClass(cls):
        cls.ws = harness.Workspace()
        os.mkdir(cls.ws.path("pages"))
        cls.logs = []
        for name, inlet, outlet, current in [("A7", 7, 30.1, 9.5), ("A2", 2, 24.3, 10.1), ("A-7", -7, 12.6, 11.4),
                                             ("C35", 35, 22.4, 8.2)]:
            # The cooling run with its outlet's moisture: the table gains its total and the EER on it.
            moist = name.startswith("C")
            rows = "".join(f"{i * 10},{inlet + 0.1 * (i % 2)},{outlet + 0.1 * (i % 3)},1850,400,{current},60"
                           + (",40\n" if moist else "\n") for i in range(6))
            header = "time,inlet,outlet,airflow,voltage,current,humidity" + (",outlet_humidity\n" if moist else "\n")
            cls.logs.append(cls.ws.write(f"{name}.csv", header + rows))
        cls.page = cls.ws.path("series.html")
        code, _, err = run("--csv", *cls.logs, "--mode", f"{cls.logs[3]}=cooling", "--u-inlet", "0.1", "--u-outlet",
                           "0.1", "--u-airflow", "2%", "--output-dir", cls.ws.path("pages"), "--report", cls.page,
                           "--results", cls.ws.path("series.csv"), *cls.OPTIONS)
        assert code == 0, err

    def test_screenshot_is_not_blank(self):
        png = self.ws.path("shot.png")
        headless_chromium.screenshot(CHROMIUM, self.page, png)
        with open(png, "rb") as f:
            width, height, rows = headless_chromium.decode_png(f.read())
        pixels = [p for row in rows for p in row]
        self.assertGreater(sum(1 for p in pixels if min(p) < 200) / len(pixels), 0.01, "the page rendered blank")
        for name, colour in {"heating": (0xD5, 0x5E, 0x00), "cooling": (0x00, 0x72, 0xB2)}.items():
            self.assertGreater(sum(1 for p in pixels if near(p, colour)), 40, f"no {name} point drawn")

    def test_each_point_is_where_its_figures_put_it(self):
        layout = self.measure(SERIES)
        self.assertLessEqual(layout["page"]["width"], layout["page"]["view"], "the page scrolls sideways")
        plot = layout["plot"]
        self.assertEqual([r["input"] for r in layout["runs"]], self.logs)
        for run_ in layout["runs"]:
            x = plot["left"] + (run_["inlet"] - plot["xFrom"]) / (plot["xTo"] - plot["xFrom"]) * plot["width"]
            y = plot["top"] + (plot["yTo"] - run_["cop"]) / (plot["yTo"] - plot["yFrom"]) * plot["height"]
            self.assertAlmostEqual(run_["x"], x, delta=0.2, msg=run_["input"])
            self.assertAlmostEqual(run_["y"], y, delta=0.2, msg=run_["input"])
            # The bar spans cop - U .. cop + U.
            per_unit = plot["height"] / (plot["yTo"] - plot["yFrom"])
            self.assertAlmostEqual(run_["bar"]["height"], 2 * run_["expanded"] * per_unit, delta=0.3)
            self.assertIn(run_["input"], run_["title"])
            # Beside the EER on the total in the table, the plot's is named the one on the sensible.
            self.assertIn("EER on the sensible" if run_["input"].endswith("C35.csv") else "COP", run_["title"])
            page = os.path.join(os.path.dirname(self.page), run_["href"])
            self.assertTrue(os.path.isfile(page), run_["href"])
        self.assertEqual(sorted(layout["names"]), sorted(os.path.basename(log) for log in self.logs))
        self.assertEqual(layout["links"], [r["href"] for r in layout["runs"]])
        self.assertIn(self.TOTAL_HEADING, layout["headings"])

    def test_printed_the_plots_fit_an_a4_page(self):
        layout = self.measure(SERIES, width=A4_PRINTABLE_PX, height=1100, print_media=True)
        self.assertLessEqual(layout["page"]["width"], A4_PRINTABLE_PX, "wider than an A4 page")

    # What the run's page has and a series' has not.
    test_plots_are_laid_out = None
    test_labels_on_the_plots_are_clear_of_the_lines_and_each_other = None
    test_dense_series_are_named_clear_of_the_lines = None


class UsSeriesPage(SeriesPage):
    """The same series' page in US units: the points placed on axes in degF (and W/W, a heating COP beside
    a cooling EER), the cooling log's EER on the total in Btu/(W.h)."""

    OPTIONS = ("--display-units", "us")
    TOTAL_HEADING = "EER on the total (Btu/(W\u00b7h)) \u00b1 U"


class UsUnitsPage(unittest.TestCase):
    """A cooling run's page in US units (--display-units us), as the browser lays it out: its plots and
    their text, the labels clear of the lines, and the rating beside them in its units."""

    measure = ExamplePage.measure

    @classmethod
    def setUpClass(cls):
        cls.ws = harness.Workspace()
        cls.page = cls.ws.path("cooling.report.html")
        code, _, err = run("--csv", harness.fixture_log("cooling-moist.csv"), "--mode", "cooling",
                           "--display-units", "us", "--u-inlet", "0.1", "--output", os.devnull, "--report", cls.page)
        assert code == 0, err

    @classmethod
    def tearDownClass(cls):
        cls.ws.cleanup()

    def test_the_plots_and_their_units_are_laid_out(self):
        layout = self.measure()
        self.assertLessEqual(layout["page"]["width"], layout["page"]["view"], "the page scrolls sideways")
        for plot in layout["plots"]:
            self.assertGreater(plot["width"], 500, plot["id"])
            self.assertTrue(plot["lines"], plot["id"])
            for line in plot["lines"]:
                self.assertGreater(line["width"], 100, f"{plot['id']} {line['series']}")
            self.assertTrue(all(length > 0 for length in plot["texts"]), f"{plot['id']}: text without width")
        dom = headless_chromium.dump_dom(CHROMIUM, self.page)
        for shown in ("temperature, \u00b0F", "air flow, cfm", "EER, Btu/(W\u00b7h)", "overall EER on the total",
                      " Btu/h</td>", " Btu</td>", "\u00b0F</td>"):
            self.assertIn(shown, dom)

    def test_labels_on_the_plots_are_clear_of_the_lines_and_each_other(self):
        labels = self.measure(LABELS)
        self.assertEqual([label["text"] for label in labels if label["plot"] == "plot-cop"], ["overall 9.36"])
        for label in labels:
            self.assertEqual(label["hits"], [], f"{label['plot']}: '{label['text']}' covers them")


if __name__ == "__main__":
    harness.read_arguments()
    CHROMIUM = headless_chromium.find()
    if CHROMIUM is None:
        if os.environ.get("TOVRANE_REQUIRE_BROWSER") == "1":
            print("chromium not found (TOVRANE_CHROMIUM, or chromium on PATH), and TOVRANE_REQUIRE_BROWSER=1")
            sys.exit(1)
        print("chromium not found (TOVRANE_CHROMIUM, or chromium on PATH): the browser test is skipped")
        sys.exit(SKIPPED)
    harness.run_tests()
