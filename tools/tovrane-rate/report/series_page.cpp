/*
 * Turns the rated rows of a series into one SVG scatter plot inside a figure element. Rows pass a
 * filter into Points, each Point gets its hover text while its numbers are still in the row's
 * units, and the numbers are then converted in place to the axes' units. The extent of the points
 * and their error bars sets the two scales, and through them X and Y give each coordinate. The SVG
 * is painted in order: frame, grid, legend, names and then the marks, so that later parts lie on
 * top.
 */
#include "series_page.h"

#include <algorithm>
#include <cmath>

#include "numbers.h"
#include "report_drawing.h"

namespace tovrane::report {

namespace {

/* The series plot is taller than a run's: the points spread over both axes. */
constexpr int kSeriesPlotHeight = 320;
// 30 + 320 + 42 = 392 px. The shared kHeight is built on kPlotHeight and does not fit this plot.
constexpr int kSeriesHeight = kTop + kSeriesPlotHeight + kBottom;

// Borrows its row from the caller's vector, so it must not outlive that vector or a change to it.
// The numbers start in the row's units and are overwritten with the axes' units once the hover is
// made.
struct Point {
    const model::ResultRow *row;
    double inlet, cop, expanded; /* in the axes' units; expanded: NaN without an error bar */
    std::string hover;           /* the log, its figure with its U, at its mean inlet temperature */
};

/* A heating point: a circle; a cooling one: a square (told apart in grey too). */
constexpr const char *kHeatingColour = "#D55E00";
constexpr const char *kCoolingColour = "#0072B2";

// Both shapes are centred on (x, y) and stay within 6 px of it on each axis (the circle: 4.5 plus
// half its 2 px stroke, 5.5), which is the box RenderSeriesPlot keeps clear of names. The legend
// draws the same shapes by hand, so a change here belongs there too.
std::string Mark(const Point &p, double x, double y)
{
    if (p.row->mode == domain::Mode::kCooling) {
        return "<rect x=\"" + Pixels(x - 4) + "\" y=\"" + Pixels(y - 4) + "\" width=\"8\" height=\"8\" fill=\"" +
               kCoolingColour + "\"/>";
    }
    return "<circle cx=\"" + Pixels(x) + "\" cy=\"" + Pixels(y) + "\" r=\"4.5\" fill=\"#fff\" stroke=\"" +
           kHeatingColour + "\" stroke-width=\"2\"/>";
}

/*
 * The plot's EER: the one on the sensible cooling, named so where a log of
 * the series rates its total too (the table shows the EER on the total).
 */
std::string EerName(bool total) { return total ? "EER on the sensible" : "EER"; }

/* What a person reads on hover: the log, its figure with its U, at its mean inlet temperature, in display's units. */
std::string Hover(const model::ResultRow &row, double inlet, double cop, double expanded, bool total,
                  domain::DisplayUnits display)
{
    const bool cooling = row.mode == domain::Mode::kCooling;
    // NAN stands for "no uncertainty". The degree sign and the C are separate literals because C
    // is a hex digit and would otherwise be read as part of the escape.
    const domain::Displayed t = domain::ForDisplay(display, domain::Measure::kTemperature, inlet, NAN, "\xC2\xB0" "C");
    const domain::Displayed f =
        domain::ForDisplay(display, domain::FigureMeasure(domain::kCopFigure, row.mode), cop, expanded, "W/W");
    const std::string figure = std::isfinite(f.expanded) ? base::WithExpanded(f.value, f.expanded)
                                                         : base::ForPerson(f.value);
    return row.values[model::kResultInput].text + ": " + (cooling ? EerName(total) + " " : "COP ") + figure + " " +
           f.unit + " at a mean inlet temperature of " + base::ForPerson(t.value) + " " + t.unit;
}

} // namespace

// Four times the usual limit, 1200 characters: a path whose middle gave way to an ellipsis would
// no longer lead to the page.
std::string PageLink(const std::string &page) { return EscapeHtml(page, 4 * kLongestText); }

std::string RenderSeriesPlot(const std::vector<model::ResultRow> &rows, domain::DisplayUnits display)
{
    std::vector<Point> points;
    bool heating = false, cooling = false, bars = false, total = false;
    for (const model::ResultRow &row : rows) {
        // Read ahead of the filter, so a log that gets no point still decides how the EER is
        // named.
        total = total || row.values[model::kResultTotalEer].kind == model::Value::Kind::kNumber;
        const model::Value &inlet = row.values[model::kResultInletMean];
        const model::Value &cop = row.values[model::kResultCop];
        // The kind is tested before the number is used. Numbers that are not finite have no place
        // on the plot: Pixels writes NaN as 0, and ValueScale gives up an infinite range for one
        // around 0.
        if (!row.Rated() || inlet.kind != model::Value::Kind::kNumber || cop.kind != model::Value::Kind::kNumber ||
            !std::isfinite(inlet.number) || !std::isfinite(cop.number))
            continue;
        const model::Value &u = row.values[model::kResultCopExpanded];
        // A missing and an infinite uncertainty both become NaN, so one isfinite test decides on
        // the bar from here on.
        const double expanded = u.kind == model::Value::Kind::kNumber && std::isfinite(u.number) ? u.number : NAN;
        // The hover stays empty for now, as total is only settled once every row has been seen.
        points.push_back({&row, inlet.number, cop.number, expanded, ""});
        heating = heating || row.mode == domain::Mode::kHeating;
        cooling = cooling || row.mode == domain::Mode::kCooling;
        bars = bars || std::isfinite(expanded);
    }
    /* The axes in display's units: one for every point's figure, a cooling series' EER, else W/W. */
    const domain::Measure figureMeasure = cooling && !heating ? domain::Measure::kEer : domain::Measure::kNone;
    const char *figureUnit = domain::DisplayUnit(display, figureMeasure, "W/W");
    const char *inletUnit = domain::DisplayUnit(display, domain::Measure::kTemperature, "\xC2\xB0" "C");
    for (Point &p : points) {
        // Must come before the conversions below: Hover converts from the row's units itself, and
        // would otherwise convert the same numbers twice.
        p.hover = Hover(*p.row, p.inlet, p.cop, p.expanded, total, display);
        p.inlet = domain::ForDisplay(display, domain::Measure::kTemperature, p.inlet, NAN, "").value;
        const domain::Displayed y = domain::ForDisplay(display, figureMeasure, p.cop, p.expanded, "");
        p.cop = y.value;
        p.expanded = y.expanded;
    }
    // Past this line there is at least one point, so the infinite starting extents below are
    // always replaced.
    if (points.empty()) return "";
    double xLo = INFINITY, xHi = -INFINITY, yLo = INFINITY, yHi = -INFINITY;
    for (const Point &p : points) {
        const double u = std::isfinite(p.expanded) ? p.expanded : 0.0;
        xLo = std::min(xLo, p.inlet);
        xHi = std::max(xHi, p.inlet);
        // The range takes in the whole error bar. A lone point of 3.2 with U 0.3 asks for 2.9 to
        // 3.5, which ValueScale widens to 2.8 to 3.6 in steps of 0.2.
        yLo = std::min(yLo, p.cop - u);
        yHi = std::max(yHi, p.cop + u);
    }
    // Zero is not forced in, so close values still spread over the plot. Equal values are padded
    // by ValueScale, which keeps the divisions in X and Y off zero: a single inlet of 7 gives an
    // axis from 6.2 to 7.8.
    const Scale xs = ValueScale(xLo, xHi, false, 8);
    const Scale ys = ValueScale(yLo, yHi, false, 6);
    const double right = kLeft + kPlotColumns, bottom = kTop + kSeriesPlotHeight;
    const auto X = [&](double v) { return kLeft + (v - xs.from) / (xs.to - xs.from) * kPlotColumns; };
    // SVG's y grows downwards, hence ys.to - v: the top of the range lands at 30 and the bottom at
    // 350. On an axis from 2.8 to 3.6, 3.2 lies at 190.
    const auto Y = [&](double v) { return kTop + (ys.to - v) / (ys.to - ys.from) * kSeriesPlotHeight; };
    const std::string figure = heating && cooling ? "COP (heating) and " + EerName(total) + " (cooling)"
                               : cooling          ? EerName(total)
                                                  : "COP";
    // The viewBox equals the size in px, so one unit is one pixel. The data attributes carry the
    // plot's rectangle and both ranges, enough to turn a pixel back into a value.
    std::string svg = "<svg viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kSeriesHeight) +
                      "\" width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kSeriesHeight) +
                      "\" role=\"img\" aria-labelledby=\"series-title series-desc\"" +
                      Attr("data-plot-left", std::to_string(kLeft)) + Attr("data-plot-top", std::to_string(kTop)) +
                      Attr("data-plot-width", std::to_string(kPlotColumns)) +
                      Attr("data-plot-height", std::to_string(kSeriesPlotHeight)) +
                      Attr("data-x-from", base::Shortest(xs.from)) + Attr("data-x-to", base::Shortest(xs.to)) +
                      Attr("data-value-from", base::Shortest(ys.from)) + Attr("data-value-to", base::Shortest(ys.to)) +
                      (display == domain::DisplayUnits::kSi
                           ? std::string()
                           : Attr("data-display-units", domain::DisplayUnitsName(display))) +
                      ">\n";
    svg += "<title id=\"series-title\">" + EscapeHtml(figure) + " against the mean inlet temperature</title>\n";
    svg += "<desc id=\"series-desc\">" +
           EscapeHtml(std::to_string(points.size()) + (points.size() == 1 ? " rated log" : " rated logs") +
                          ", each a point" + (bars ? " with its expanded uncertainty as an error bar" : ""),
                      4 * kLongestText) +
           "</desc>\n";
    // The frame is filled white, so it has to precede the grid or it would cover it.
    svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
           std::to_string(kPlotColumns) + "\" height=\"" + std::to_string(kSeriesPlotHeight) +
           "\" fill=\"#fff\" stroke=\"#999\"/>\n";
    for (const Tick &t : ys.ticks) {
        const double y = Y(t.value);
        svg += "<line class=\"grid\" x1=\"" + Pixels(kLeft) + "\" x2=\"" + Pixels(right) + "\" y1=\"" + Pixels(y) +
               "\" y2=\"" + Pixels(y) + "\" stroke=\"#d8d8d8\"/>\n";
        svg += Text(kLeft - 6, y + 4, "end", t.label);
    }
    for (const Tick &t : xs.ticks) {
        const double x = X(t.value);
        // Written out here because VLine ends at kPlotHeight, 150 px down, and this plot is 320 px
        // high.
        svg += "<line class=\"grid\" x1=\"" + Pixels(x) + "\" x2=\"" + Pixels(x) + "\" y1=\"" + Pixels(kTop) +
               "\" y2=\"" + Pixels(bottom) + "\" stroke=\"#ececec\"/>\n";
        svg += Text(x, bottom + 15, "middle", t.label);
    }
    svg += Text(kLeft + kPlotColumns / 2.0, bottom + 34, "middle", std::string("mean inlet temperature (") + inletUnit + ")",
                "axis-name");
    // Moved first and then turned, so the text rotates about its own middle, halfway down the
    // plot, and reads upwards.
    svg += "<text class=\"axis-name\" text-anchor=\"middle\" transform=\"translate(14 " +
           Pixels(kTop + kSeriesPlotHeight / 2.0) + ") rotate(-90)\">" + EscapeHtml(figure + " (" + figureUnit + ")") + "</text>\n";
    std::vector<LegendEntry> legend;
    if (heating) {
        legend.push_back({"<circle cx=\"12\" cy=\"0\" r=\"4.5\" fill=\"#fff\" stroke=\"" + std::string(kHeatingColour) +
                              "\" stroke-width=\"2\"/>",
                          "heating: COP"});
    }
    if (cooling) {
        legend.push_back({"<rect x=\"8\" y=\"-4\" width=\"8\" height=\"8\" fill=\"" + std::string(kCoolingColour) +
                              "\"/>",
                          "cooling: " + EerName(total)});
    }
    if (bars) legend.push_back({LineSample(Attr("stroke", "#333") + Attr("stroke-width", "1.5")), "\xC2\xB1 U"});
    svg += Legend(legend);
    /* Each point's log named beside it, for a printed page (which has no hover), where it covers no other mark. */
    Obstacles obstacles;
    // Every mark and bar is entered before the first name is placed; in a single loop an early
    // name could settle on a later point.
    for (const Point &p : points) {
        const double x = X(p.inlet), y = Y(p.cop);
        obstacles.boxes.push_back({x - 6, y - 6, x + 6, y + 6});
        if (std::isfinite(p.expanded)) obstacles.lines.push_back({x, Y(p.cop + p.expanded), x, Y(p.cop - p.expanded)});
    }
    const Box area{static_cast<double>(kLeft), static_cast<double>(kTop), right, bottom};
    std::string names;
    for (const Point &p : points) {
        const double x = X(p.inlet), y = Y(p.cop);
        /* The log's file name, without its folders (the hover has them). */
        const std::string &input = p.row->values[model::kResultInput].text;
        // Either separator counts, so paths of both styles lose their folders. A name over 24
        // characters keeps its first 11 and last 12 around the ellipsis.
        const std::size_t slash = input.find_last_of("/\\");
        const std::string name = Shortened(slash == std::string::npos ? input : input.substr(slash + 1), 24);
        // The places offered are right, left, above and below the mark, each far enough out to
        // clear its 6 px box.
        const LabelPlace place = PlaceLabel(name, {{x + 9, y + 4, "start"}, {x - 9, y + 4, "end"},
                                                   {x, y - 10, "middle"}, {x, y + 18, "middle"}},
                                            area, &obstacles);
        names += Text(place.x, place.y, place.anchor, name, "halo point-name");
    }
    // Added before the marks, so where they do meet, the mark is painted over the name.
    svg += names;
    for (const Point &p : points) {
        const double x = X(p.inlet), y = Y(p.cop);
        // Attr does not escape, so the log's name goes through EscapeHtml first.
        std::string mark = "<g class=\"run\"" + Attr("data-input", EscapeHtml(p.row->values[model::kResultInput].text)) +
                           Attr("data-inlet", base::Shortest(p.inlet)) + Attr("data-cop", base::Shortest(p.cop)) +
                           (std::isfinite(p.expanded) ? Attr("data-expanded", base::Shortest(p.expanded)) : "") +
                           "><title>" + EscapeHtml(p.hover, 4 * kLongestText) + "</title>";
        if (std::isfinite(p.expanded)) {
            const double top = Y(p.cop + p.expanded), low = Y(p.cop - p.expanded);
            // One path of three strokes: the upright, then a 10 px cap at each end. It precedes
            // the mark in the group, so the mark covers the bar's middle.
            mark += "<path class=\"error-bar\" d=\"M" + Pixels(x) + " " + Pixels(top) + "V" + Pixels(low) + "M" +
                    Pixels(x - 5) + " " + Pixels(top) + "H" + Pixels(x + 5) + "M" + Pixels(x - 5) + " " +
                    Pixels(low) + "H" + Pixels(x + 5) + "\" stroke=\"#333\" stroke-width=\"1.5\" fill=\"none\"/>";
        }
        mark += Mark(p, x, y) + "</g>";
        // The link wraps the whole group, so the error bar and the hover title belong to it as
        // well.
        if (!p.row->page.empty()) mark = "<a href=\"" + PageLink(p.row->page) + "\">" + mark + "</a>";
        svg += mark + "\n";
    }
    svg += "</svg>\n";
    return "<figure>\n<figcaption>" + EscapeHtml(figure) + " against the mean inlet temperature</figcaption>\n" + svg +
           "</figure>\n";
}

} // namespace tovrane::report
