#!/usr/bin/env python3
"""End-to-end tests of tovrane-rate --report, the run's page of plots and rating.

The plotted points are checked against the rated log the same run writes
(--output), by the rule tools/tovrane-rate/accounting/plot_columns.h states: fine bins
of a power-of-two width from the first row's time, mapped onto the pixel
columns by the middle of each bin; per column the first, smallest, largest
and last value of each series.
"""
import csv
import fractions
import html
import html.parser
import math
import os
import re
import xml.etree.ElementTree as ET

import harness
from harness import run

# The plots' binning (plot_columns.h).
FINE_BINS = harness.constant("kFineBins")
FIRST_BIN_SECONDS = harness.constant("kFirstBinSeconds")
SERIES = {"heat power": "heat_power", "electrical power": "electrical_power", "COP": "cop",
          "inlet": "inlet", "outlet": "outlet", "air flow": "airflow"}
PLOT_SERIES = {"plot-power": ["heat power", "electrical power"], "plot-cop": ["COP"],
               "plot-temperatures": ["inlet", "outlet"], "plot-airflow": ["air flow"]}
POINT = re.compile(r"([ML])(-?\d+(?:\.\d)?) (-?\d+(?:\.\d)?)")
HALF_TENTH = 0.05 + 1e-9  # coordinates are written to a tenth of a pixel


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


def row_columns(times, columns):
    """The pixel column of each row, by the documented rule."""
    t0, span = times[0], times[-1] - times[0]
    width = bin_width(span)
    bins = math.floor(span / width) + 1
    return [((2 * math.floor((t - t0) / width) + 1) * columns) // (2 * bins) for t in times]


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


class ReportRun(harness.ToolTest):
    def rate(self, log_name, log_text, *extra):
        log = self.ws.write(log_name, log_text)
        self.run_with_summary("--csv", log, "--output", self.ws.path("rated.csv"), "--report",
                              self.ws.path("run.html"), *extra)
        return self.ws.read("run.html"), read_rated(self.ws.path("rated.csv"))


class WellFormed(ReportRun):
    def test_example_page_parses_and_refers_to_nothing_outside(self):
        summary = self.run_with_summary("--csv", harness.example("bench-run.csv"), "--altitude", "420",
                                        "--report", self.ws.path("run.html")).summary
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
        for words in ("Heat and electrical power", "overall COP", "09:30:30", "time (UTC) from 2026-03-14 09:30:00",
                      "power, kW", f"{summary['overall_cop']:.5g}", "defrost (heat power below 0)",
                      "option --altitude 420, unused"):
            self.assertIn(words, text)

    def test_outside_text_is_escaped(self):
        # Windows file names cannot hold < > or ".
        name, escaped = (("run &amp; 'x'.csv", "run &amp;amp; &#39;x&#39;.csv") if harness.WINDOWS else
                         ("run <b>&amp; \"A7\" 'x'.csv", "run &lt;b&gt;&amp;amp; &quot;A7&quot; &#39;x&#39;.csv"))
        log = "time,inlet,outlet,air<flow>,airflow,voltage,current\n0,7,30,x,1800,400,9\n10,7,31,y,1800,400,9\n"
        page, _ = self.rate(name, log)
        self.assertEqual(parse_page(page).problems, [])
        self.assertNotIn("<b>", page)
        self.assertIn(escaped, page)
        self.assertEqual(len(svgs_of(page)), 4)

    def test_outside_text_can_neither_reorder_nor_swell_the_page(self):
        # A bidirectional control in the log's name would show "FAILED-\u202elsx.csv" as
        # "FAILED-vsc.xsl": each of them reaches the page as U+FFFD. Blanks padding an option's
        # number or a time are not shown (the value is read without them), and any outside text,
        # here the long folder the log is in, is cut to the page's longest text: its start and
        # its end, an ellipsis between.
        longest = harness.constant("kLongestText")
        controls = "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061c"
        folder = self.ws.path("d" * 200)
        os.makedirs(os.path.join(folder, "e" * 200), exist_ok=True)
        log = os.path.join(folder, "e" * 200, "FAILED-\u202elsx" + controls + ".csv")
        with open(log, "w", encoding="utf-8") as f:
            f.write("time,inlet,outlet,airflow,voltage,current\n0,7,30,1800,400,9\n10,7,31,1800,400,9\n")
        padding = " " * 5000  # (a Windows command line holds at most 32767 characters)
        target = self.ws.path("run.html")
        code, _, err = run("--csv", log, "--output", self.ws.discard(), "--report", target,
                           "--altitude", padding + "420" + padding, "--from=" + padding + "0" + padding)
        self.assertEqual(code, 0, err)
        page = self.ws.read("run.html")
        self.assertEqual(parse_page(page).problems, [])
        for control in controls:
            self.assertNotIn(control, page)
        self.assertIn("FAILED-\ufffdlsx" + "\ufffd" * len(controls) + ".csv", page)
        text = re.sub(r"<[^>]*>", "", page.split("<body>", 1)[1])
        self.assertIn("--altitude 420 --from=0", text)
        self.assertIn("option --altitude 420", text)
        self.assertNotIn("   ", text)
        self.assertIn("d" * 100 + "\u2026" + "e" * 100, page)  # the log's full name, cut
        self.assertNotIn("d" * longest, page)
        self.assertLess(len(page), 60000)

    @harness.not_on_windows("Windows file names are UTF-16: they cannot hold bytes that are not UTF-8")
    def test_bytes_that_are_not_utf8_are_replaced(self):
        # A file name that is not UTF-8 reaches the page as U+FFFD; "caf\u00e9" stays as it is.
        name = os.fsdecode(os.path.join(os.fsencode(self.ws.dir), b"caf\xc3\xa9 \xff\xfe.csv"))
        with open(name, "w", encoding="utf-8") as f:
            f.write("inlet,outlet,airflow,voltage,current\n7,30,1800,400,9\n")
        target = self.ws.path("run.html")
        code, _, err = run("--csv", name, "--output", self.ws.discard(), "--report", target)
        self.assertEqual(code, 0, err)
        with open(target, "rb") as f:
            page = f.read().decode("utf-8")  # strict: the page is valid UTF-8
        self.assertIn("caf\u00e9 \ufffd\ufffd.csv", page)

    def test_page_is_the_same_every_run(self):
        log = seconds_log(500)
        first, _ = self.rate("log.csv", log)
        second, _ = self.rate("log.csv", log)
        self.assertEqual(first, second)


class SeriesChecks(ReportRun):
    def assert_series(self, page, rows, times, gaps_before=(), plots=None, columns=None, shown=None):
        """Every series of every plot against the rows; gaps_before: rows whose interval is a gap. plots and
        columns: the plots' series and each series' column (PLOT_SERIES, SERIES); shown: {series: the value
        drawn of a row's value}, for the series a display's units convert."""
        for plot_id, names in (plots or PLOT_SERIES).items():
            svg = plot_svg(page, plot_id)
            g = Geometry(svg)
            paths = {p.get("data-series"): p.get("d") for p in svg.iter("path") if p.get("class") == "series"}
            for name in names:
                convert = (shown or {}).get(name, float)
                values = [convert(r[(columns or SERIES)[name]]) for r in rows]
                expected, width, bins = expected_columns(times, values, g.width)
                self.assertEqual(g.bin_seconds, width)
                self.assertEqual(g.time_to, times[0] + bins * width)
                drawn, starts = drawn_columns(paths[name], g.left)
                self.assertEqual(sorted(drawn), sorted(expected), f"{plot_id} {name}: columns")
                column_of = row_columns(times, g.width)
                # A gap breaks the line where it lies between two columns (not inside one).
                breaks = sorted(column_of[i] for i in gaps_before if column_of[i] != column_of[i - 1])
                self.assertEqual(starts, [min(expected)] + breaks, f"{plot_id} {name}: where lines start")
                for c, (first, low, high, last) in expected.items():
                    ys = drawn[c]
                    where = f"{plot_id} {name} column {c}"
                    self.assertAlmostEqual(ys[0], g.y(first), delta=HALF_TENTH, msg=where + " first")
                    self.assertAlmostEqual(ys[-1], g.y(last), delta=HALF_TENTH, msg=where + " last")
                    self.assertAlmostEqual(max(ys), g.y(low), delta=HALF_TENTH, msg=where + " min")
                    self.assertAlmostEqual(min(ys), g.y(high), delta=HALF_TENTH, msg=where + " max")


class PlottedPoints(SeriesChecks):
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

    def test_defrost_spells_are_shaded(self):
        page, rows = self.rate("log.csv", seconds_log(6000))
        svg = plot_svg(page, "plot-power")
        g = Geometry(svg)
        heat = [float(r["heat_power"]) for r in rows]
        expected, _, _ = expected_columns([float(r["time"]) for r in rows], heat, g.width)
        centre = {c: g.left + c + 0.5 for c in expected}
        bands = [(float(r.get("x")), float(r.get("x")) + float(r.get("width"))) for r in svg.iter("rect")
                 if r.get("class") == "defrost"]
        below = {c for c, e in expected.items() if e[1] < 0}
        self.assertTrue(below)
        self.assertEqual(len(bands), 1)  # one spell
        # Every column below zero is inside the band, every column above it outside.
        for c in expected:
            inside = any(x0 <= centre[c] <= x1 for x0, x1 in bands)
            self.assertEqual(inside, c in below, f"column {c}")
        self.assertIn("defrost (heat power below 0)", page)

    def test_overall_cop_line_and_non_finite_rows(self):
        page, rows = self.rate("log.csv", seconds_log(6000))
        overall = self.ws.json("summary.json")["overall_cop"]  # the summary of that run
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

    def test_clock_times_are_shown_at_the_logs_own_offset(self):
        # The same instants written in UTC and at three offsets (the last row of one at another, as across a
        # change to summer time): only the clock shown differs, at the first row's offset.
        def log(zone):
            offset = {"Z": 0, "+01:00": 60, "-05:30": -330}[zone]
            return "time,inlet,outlet,airflow,voltage,current\n" + "".join(
                f"2026-03-14T{(570 + i + offset) // 60:02d}:{(570 + i + offset) % 60:02d}:00{zone},7,30,1800,400,"
                f"{9.5 + i / 100}\n" for i in range(0, 61, 5))
        utc, _ = self.rate("utc.csv", log("Z"))
        for zone, first, tick in [("+01:00", "10:30:00", "10:40"), ("-05:30", "04:00:00", "04:10")]:
            with self.subTest(zone=zone):
                text = log(zone)
                if zone == "+01:00":  # the last row at +02:00, the same instant
                    last = text.splitlines()[-1]
                    text = text.replace(last, last.replace("T11:30:00+01:00", "T12:30:00+02:00"))
                    self.assertIn("T12:30:00+02:00", text)
                page, _ = self.rate("zoned.csv", text)
                svg = plot_svg(page, "plot-power")
                ticks = [t.text for t in svg.find("g[@class='ticks']").iter("text")]
                self.assertIn(tick, ticks)
                names = [t.text for t in svg.iter("text") if t.get("class") == "axis-name"]
                self.assertIn(f"time (UTC{zone}) from 2026-03-14 {first}", names)
                self.assertIn(f"against time (UTC{zone}).", svg.find("desc").text)
                self.assertIn(f"13 rows rated, 2026-03-14 {first} to", page)
                self.assertIn(f"UTC{zone}; overall COP", page)
                self.assertIn(f"<td class=\"value\">2026-03-14 {first} UTC{zone}</td>", page)
                # The same instants: the same geometry and the same points.
                paths = lambda p: [e.get("d") for e in plot_svg(p, "plot-cop").iter() if e.get("class") == "series"]
                self.assertEqual(paths(page), paths(utc))
        self.assertIn("time (UTC) from 2026-03-14 09:30:00", utc)


class RunMarks(SeriesChecks):
    """What the rating of a real run adds: gaps, the window, the periods."""

    def test_gaps_break_the_lines_and_are_shaded(self):
        lines = ["time,inlet,outlet,airflow,voltage,current"]
        times = [float(t) for t in range(0, 3000, 5)] + [float(t) for t in range(4000, 6000, 5)] + \
                [6900.0 + t for t in range(0, 1000, 5)]
        for i, t in enumerate(times):
            lines.append(f"{t},7,{30 + i % 9},1850,400,9.5")
        page, rows = self.rate("log.csv", "\n".join(lines) + "\n")  # the default gap limit, 600 s
        gaps = [i for i in range(1, len(times)) if times[i] - times[i - 1] > 600]
        self.assertEqual(len(gaps), 2)
        self.assert_series(page, rows, times, gaps)
        for plot_id in PLOT_SERIES:
            svg = plot_svg(page, plot_id)
            g = Geometry(svg)
            bands = [(float(r.get("x")), float(r.get("width"))) for r in svg.iter("rect") if r.get("class") == "gap"]
            self.assertEqual(len(bands), 2, plot_id)
            for (x, width), i in zip(bands, gaps):
                self.assertAlmostEqual(x, g.x(times[i - 1]), delta=HALF_TENTH)
                self.assertAlmostEqual(x + width, g.x(times[i]), delta=2 * HALF_TENTH)

    def test_the_window_is_marked_over_the_whole_log(self):
        log = seconds_log(6000)
        _, all_rows = self.rate("log.csv", log)
        times = [float(r["time"]) for r in all_rows]
        start, end = times[1000], times[5000]
        page, rows = self.rate("log.csv", log, "--from", repr(start), "--to", repr(end))
        self.assertEqual(len(rows), 4001)  # rated: the window only
        self.assert_series(page, all_rows, times)  # plotted: the whole log
        for plot_id in PLOT_SERIES:
            svg = plot_svg(page, plot_id)
            g = Geometry(svg)
            outside = sorted((float(r.get("x")), float(r.get("width"))) for r in svg.iter("rect")
                             if r.get("class") == "outside-window")
            self.assertEqual(len(outside), 2, plot_id)
            self.assertAlmostEqual(outside[0][0], g.left)
            self.assertAlmostEqual(outside[0][0] + outside[0][1], g.x(start), delta=2 * HALF_TENTH)
            self.assertAlmostEqual(outside[1][0], g.x(end), delta=HALF_TENTH)
            edges = [float(re.match(r"M([\d.]+) ", p.get("d")).group(1)) for p in svg.iter("path")
                     if p.get("class") == "window-edge"]
            self.assertEqual(len(edges), 2)
            self.assertAlmostEqual(edges[0], g.x(start), delta=HALF_TENTH)
            self.assertAlmostEqual(edges[1], g.x(end), delta=HALF_TENTH)
        for label, value in (("window from", repr(start)), ("window to", repr(end))):
            self.assertIn(f"<th scope=\"row\">{label}</th><td class=\"value\">{value}</td>", page)
        self.assertIn("<th scope=\"row\">rows outside the window</th><td class=\"value\">1999</td>", page)

    def test_periods_are_drawn_as_steps_of_their_cop(self):
        log = self.ws.write("log.csv", seconds_log(6000))
        code, _, err = run("--csv", log, "--output", self.ws.discard(), "--periods", self.ws.path("periods.csv"),
                           "--period", "900", "--report", self.ws.path("run.html"))
        self.assertEqual(code, 0, err)
        page = self.ws.read("run.html")
        periods = read_rated(self.ws.path("periods.csv"))
        self.assertGreater(len(periods), 3)
        svg = plot_svg(page, "plot-cop")
        g = Geometry(svg)
        d = next(p.get("d") for p in svg.iter("path") if p.get("class") == "period-cop")
        # Each period: to its COP's height (M x y or V y), then across its span (H x).
        steps = re.findall(r"(?:M(-?[\d.]+) |V)(-?[\d.]+)H(-?[\d.]+)", d)
        self.assertEqual(len(steps), len(periods))
        for (x0, y, x1), period in zip(steps, periods):
            self.assertAlmostEqual(float(y), g.y(float(period["cop"])), delta=HALF_TENTH)
            self.assertAlmostEqual(float(x1), g.x(min(float(period["end"]), g.time_to)), delta=HALF_TENTH)
            if x0:
                self.assertAlmostEqual(float(x0), g.x(max(float(period["start"]), g.time_from)), delta=HALF_TENTH)
        self.assertIn("period COP", page)
        # Without --periods, no steps.
        page, _ = self.rate("log.csv", seconds_log(6000))
        self.assertNotIn("period-cop", page)


class DisplayUnits(SeriesChecks):
    """--display-units us: the temperatures, the air flow and a cooling run's EER drawn in US units, each
    plotted point the rated log's value converted by the exact factors (1 ft = 0.3048 m, 1 Btu =
    1055.05585262 J); the powers, heat and electrical on one axis, as in SI."""

    def test_each_point_is_plotted_in_us_units(self):
        btu, cfm = fractions.Fraction("1055.05585262"), fractions.Fraction("0.3048") ** 3 * 60
        fahrenheit = lambda text: float(fractions.Fraction(text) * 9 / 5 + 32)  # noqa: E731
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{10 * i},{26 + (i % 7) / 10},{14 + (i % 11) / 4},{1690 + i % 23},400,{6 + (i % 5) / 10}\n"
            for i in range(900))
        page, rows = self.rate("log.csv", log, "--mode", "cooling", "--display-units", "us",
                               "--tolerance", "inlet=0.5")
        times = [float(r["time"]) for r in rows]
        self.assert_series(
            page, rows, times,
            plots={"plot-power": ["cooling power", "electrical power"], "plot-cop": ["EER"],
                   "plot-temperatures": ["inlet", "outlet"], "plot-airflow": ["air flow"]},
            columns={"cooling power": "cooling_power", "electrical power": "electrical_power", "EER": "eer",
                     "inlet": "inlet", "outlet": "outlet", "air flow": "airflow"},
            shown={"inlet": fahrenheit, "outlet": fahrenheit,
                   "air flow": lambda text: float(fractions.Fraction(text) / cfm),
                   "EER": lambda text: float(fractions.Fraction(text) * 3600 / btu)})
        for plot_id, axis, converted in [("plot-power", "power, kW", False), ("plot-cop", "EER, Btu/(W\u00b7h)", True),
                                         ("plot-temperatures", "temperature, \u00b0F", True),
                                         ("plot-airflow", "air flow, cfm", True)]:
            svg = plot_svg(page, plot_id)
            self.assertEqual(svg.get("data-display-units"), "us" if converted else None, plot_id)
            self.assertIn(axis, [t.text for t in svg.iter("{http://www.w3.org/2000/svg}text")] +
                          [t.text for t in svg.iter("text")], plot_id)
        # The inlet's tolerance band, 0.5 K about its reference (the mean), is 0.9 degF about it.
        svg = plot_svg(page, "plot-temperatures")
        g = Geometry(svg)
        band = next(r for r in svg.iter("rect") if r.get("class") == "tolerance-band")
        mean = fahrenheit(repr(self.ws.json("summary.json")["steady"]["check"]["inlet"]["reference"]))
        self.assertAlmostEqual(float(band.get("y")), g.y(mean + 0.9), delta=HALF_TENTH)
        self.assertAlmostEqual(float(band.get("y")) + float(band.get("height")), g.y(mean - 0.9), delta=0.1 + 1e-9)
        # The headline and the rating beside the plots name the units.
        self.assertRegex(page, r"<p>900 rows rated, 0 s to 8990 s; overall EER [\d.]+ Btu/\(W\u00b7h\)</p>")
        self.assertRegex(page, r'<th scope="row">mean cooling power</th><td class="value">\d+ Btu/h</td>')
        self.assertIn("the JSON summary has them in full, in SI units", page)


class Uncertainty(ReportRun):
    def table(self, page, title):
        """The rows of the page's table under the heading title, as lists of cell texts."""
        section = re.search(r"<h2>" + re.escape(title) + r"</h2>\s*<table>(.*?)</table>", page, re.S).group(1)
        return [[re.sub(r"<[^>]+>", "", c) for c in re.findall(r"<t[hd][^>]*>(.*?)</t[hd]>", row)]
                for row in re.findall(r"<tr>(.*?)</tr>", section, re.S)]

    def test_the_overall_cop_with_its_expanded_uncertainty_and_budget(self):
        log = self.ws.write("log.csv", seconds_log(3000))
        u = self.run_with_summary("--csv", log, "--output", self.ws.discard(), "--u-inlet", "0.1", "--u-outlet", "0.1",
                                  "--u-airflow", "2%", "--u-current", "0.05",
                                  "--report", self.ws.path("run.html")).summary["uncertainty"]
        page = self.ws.read("run.html")
        cop = u["outputs"]["overall_cop"]
        shown = dict((row[0], row[1]) for row in self.table(page, "Overall COP"))
        value, expanded = (float(x) for x in shown["overall COP"].removesuffix(" W/W").split(" \u00b1 "))
        # Rounded to U's second significant digit.
        decimals = 1 - math.floor(math.log10(cop["expanded"]))
        self.assertEqual(value, round(cop["value"], decimals))
        self.assertEqual(expanded, round(cop["expanded"], decimals))
        self.assertIn("overall COP " + shown["overall COP"] + " (k = 2)", page)  # the headline
        budget = self.table(page, "Uncertainty budget of the overall COP")
        self.assertEqual(budget[0], ["input", "u", "sensitivity", "|c\u00b7u|", "share"])
        self.assertEqual([row[0] for row in budget[1:-1]], [line["input"] for line in u["budget"]])
        for row, line in zip(budget[1:-1], u["budget"]):
            self.assertEqual(float(row[4].rstrip(" %")), round(line["share_percent"], 1), row)
            self.assertAlmostEqual(float(row[3]), line["contribution"], delta=5e-4 * line["contribution"])
        self.assertEqual(budget[-1][0], "u_c(overall COP)")

    def test_the_page_shows_the_budget_as_the_text_summary_does(self):
        # Every form a log's budget has: a relative u, an absolute u, a model relation (the pressure
        # modelled from the altitude), and the inlet~outlet term.
        log = self.ws.write("log.csv", seconds_log(3000))
        options = ("--u-inlet", "0.1", "--u-outlet", "0.1", "--r-inlet-outlet", "0.5", "--u-airflow", "2%",
                   "--u-voltage", "0.3%", "--u-current", "0.05", "--u-altitude", "30")
        code, _, err = run("--csv", log, "--output", self.ws.discard(), *options, "--report", self.ws.path("run.html"))
        self.assertEqual(code, 0, err)
        page = self.ws.read("run.html")
        lines = err.splitlines()
        start = lines.index("Uncertainty budget of the overall COP") + 1
        end = next(i for i in range(start, len(lines) + 1) if i == len(lines) or not lines[i].startswith("  "))
        text = [re.split(r" {2,}", line.strip()) for line in lines[start:end]]
        budget = [[html.unescape(c) for c in row] for row in self.table(page, "Uncertainty budget of the overall COP")]
        # The text leaves empty cells out; the page keeps them.
        self.assertEqual([[c for c in row if c] for row in budget], text)
        self.assertIn("inlet~outlet", [row[0] for row in budget])
        # The outputs' value ± U as the text's lines give them.
        shown = dict((row[0], row[1]) for title in ("Energy (trapezoidal rule, covered time)", "Overall COP")
                     for row in self.table(page, title))
        for label in ("heat energy", "overall COP"):
            line = next(line for line in lines if line.startswith("  " + label + " ") and "\u00b1" in line)
            self.assertEqual(line[2:].split(None, len(label.split()))[-1], html.unescape(shown[label]))

    def test_an_overall_cop_that_is_not_finite_has_no_budget(self):
        log = "time,inlet,outlet,airflow,voltage,current\n0,7,30,1800,400,0\n10,7,30,1800,400,0\n"
        page, _ = self.rate("log.csv", log, "--u-inlet", "0.1", "--u-current", "0.05")
        self.assertEqual(self.table(page, "Overall COP")[0], ["overall COP", "inf \u00b1 nan W/W"])
        self.assertNotIn("Uncertainty budget", page)

    def test_without_uncertainty_options_the_page_has_none(self):
        page, _ = self.rate("log.csv", seconds_log(500))
        self.assertNotIn("Uncertainty", page)


class LargeLog(ReportRun):
    def test_a_million_rows_make_a_small_page(self):
        rows = 1_000_000
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{i},7,{30 + i % 13},1850,400,9.5\n" for i in range(rows))
        path = self.ws.write("big.csv", log)
        code, _, err = run("--csv", path, "--output", self.ws.discard(), "--report", self.ws.path("big.html"))
        self.assertEqual(code, 0, err)
        size = os.path.getsize(self.ws.path("big.html"))
        self.assertLessEqual(size, 3_000_000)
        page = self.ws.read("big.html")
        self.assertEqual(parse_page(page).problems, [])
        self.assertEqual(len(svgs_of(page)), 4)
        self.assertIn("1000000 rows", page)


class EmptyLog(ReportRun):

    def test_empty_log_still_gives_a_page(self):
        page, rows = self.rate("log.csv", "time,inlet,outlet,airflow,voltage,current\n")
        self.assertEqual(rows, [])
        self.assertEqual(parse_page(page).problems, [])
        self.assertEqual(len(svgs_of(page)), 4)
        self.assertIn("no rows", page)


if __name__ == "__main__":
    harness.main()
