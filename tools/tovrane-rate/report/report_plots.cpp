#include "report_plots.h"

#include <algorithm>
#include <cmath>

#include "figures.h"
#include "numbers.h"
#include "report_drawing.h"

namespace tovrane::report {

namespace {

using accounting::Column;
using accounting::ColumnBinner;
using accounting::Extent;
using accounting::PeriodStep;
using accounting::Series;
using accounting::kAirflow;
using accounting::kCop;
using accounting::kElectrical;
using accounting::kHeat;
using accounting::kInlet;
using accounting::kOutlet;
using accounting::TimeSpan;
using model::ToleranceBand;

constexpr int kValueTicks = 5, kTimeTicks = 8;
/* Markers on every row while each holds a column of its own and they are few. */
constexpr std::size_t kMostMarkedRows = 120;
constexpr double kWattsPerKilowatt = 1000.0;
constexpr const char *kOutsideFill = "#e4e4e4"; /* outside the window */
constexpr const char *kSteadyFill = "#d5ecdf";  /* a steady interval */

enum class MarkerShape { kCircle, kSquare };

/* Colours from the Okabe-Ito palette (told apart with any colour vision), and
 * dash patterns and markers as well so that a grey print keeps them apart. */
struct Style {
    Series series;
    const char *name;
    const char *colour;
    const char *dash; /* "" solid */
    MarkerShape marker;
};

/* What a plot draws beyond its series. */
enum class Overlay {
    kNone,
    kDefrost,    /* the spells of heat power below 0, shaded under the zero line */
    kCopLevels,  /* the overall COP and the periods' COP, and the axis reaching them */
};

struct PlotSpec {
    const char *id;
    const char *title;
    const char *axisName;
    const char *unit;      /* of the series */
    std::vector<Style> styles;
    bool includeZero;
    Overlay overlay;
    bool kilowatts;        /* W shown as kW from 1000 W on */
    /* What the series measure, for the display's units: none for the powers, heat and electrical on one axis. */
    domain::Measure measure = domain::Measure::kNone;
};

/* The four plots, their words as mode says them (figures.h). */
std::vector<PlotSpec> Plots(domain::Mode mode)
{
    constexpr MarkerShape kCircle = MarkerShape::kCircle, kSquare = MarkerShape::kSquare;
    const char *heat = domain::FigureLabel(domain::kHeatPowerFigure, mode);
    const char *cop = domain::FigureLabel(domain::kCopFigure, mode);
    return {
        {"power", domain::Say(mode, domain::Word::kPowers), "power", "W",
         {{kHeat, heat, "#D55E00", "", kCircle}, {kElectrical, "electrical power", "#0072B2", "7 3", kSquare}},
         true, Overlay::kDefrost, true},
        {"cop", domain::Say(mode, domain::Word::kCopInFull), cop, "", {{kCop, cop, "#009E73", "", kCircle}}, true,
         Overlay::kCopLevels, false, domain::FigureMeasure(domain::kCopFigure, mode)},
        {"temperatures", "Air temperatures", "temperature", "\xC2\xB0" "C",
         {{kInlet, "inlet", "#0072B2", "", kCircle}, {kOutlet, "outlet", "#D55E00", "7 3", kSquare}}, false,
         Overlay::kNone, false, domain::Measure::kTemperature},
        {"airflow", "Air flow", "air flow", "m\xC2\xB3/h", {{kAirflow, "air flow", "#000000", "", kCircle}}, false,
         Overlay::kNone, false, domain::Measure::kAirflow},
    };
}

struct Frame {
    const model::Plots &in;
    domain::DisplayUnits display;
    const ColumnBinner &binner;
    std::vector<Column> columns;
    double timeFrom = 0.0, timeTo = 1.0; /* s */
    std::vector<Tick> timeTicks;
    bool markers = false;

    double X(double t) const
    {
        const double clamped = std::min(std::max(t, timeFrom), timeTo);
        return kLeft + (clamped - timeFrom) / (timeTo - timeFrom) * kPlotColumns;
    }
};

struct ValueAxis {
    Scale scale;
    double factor = 1.0; /* series unit -> axis unit, after the display's conversion */
    std::string unit;
    domain::DisplayUnits display = domain::DisplayUnits::kSi;
    domain::Measure measure = domain::Measure::kNone;
    /* A value of the series in the axis' unit: as the display shows it (display_units.h), then scaled. */
    double Shown(double value) const
    {
        return domain::ForDisplay(display, measure, value, NAN, "").value * factor;
    }
    /* The pixel row of a value in the axis' unit. */
    double YOfShown(double shown) const { return kTop + (scale.to - shown) / (scale.to - scale.from) * kPlotHeight; }
    /* The pixel row of a value of the series. */
    double Y(double value) const { return YOfShown(Shown(value)); }
    /* The pixel row of a tick: in the tool's units as the series' value it stands for, as it always was. */
    double YOfTick(double tick) const
    {
        const bool converted = display != domain::DisplayUnits::kSi && measure != domain::Measure::kNone;
        return converted ? YOfShown(tick) : Y(tick / factor);
    }
};

std::string StyleAttrs(const Style &s, const char *width)
{
    std::string a = Attr("stroke", s.colour) + Attr("stroke-width", width);
    if (*s.dash) a += Attr("stroke-dasharray", s.dash);
    return a;
}

std::string Marker(const Style &s, double x, double y)
{
    const std::string px = Pixels(x), py = Pixels(y);
    if (s.marker == MarkerShape::kSquare) {
        return "<rect x=\"" + Pixels(x - 3) + "\" y=\"" + Pixels(y - 3) + "\" width=\"6\" height=\"6\" fill=\"" +
               s.colour + "\"/>";
    }
    return "<circle cx=\"" + px + "\" cy=\"" + py + "\" r=\"3.5\" fill=\"#fff\" stroke=\"" + s.colour +
           "\" stroke-width=\"1.5\"/>";
}

ValueAxis MakeValueAxis(const Frame &f, const PlotSpec &spec)
{
    double lo = INFINITY, hi = -INFINITY;
    for (const auto &col : f.columns) {
        for (const auto &style : spec.styles) {
            const Extent &e = col.series[style.series];
            if (e.count == 0) continue;
            lo = std::min(lo, e.min);
            hi = std::max(hi, e.max);
        }
    }
    const auto include = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    /* A tolerance band is seen whole, however well the series keeps within it. */
    for (const ToleranceBand &band : f.in.bands) {
        for (const auto &style : spec.styles) {
            if (style.series != band.series || f.binner.rows() == 0) continue;
            include(band.low);
            include(band.high);
        }
    }
    if (spec.overlay == Overlay::kCopLevels) {
        if (f.binner.rows() > 0) include(f.in.overallCop);
        for (const auto &p : f.in.periods) {
            include(p.low);
            include(p.high);
        }
    }
    ValueAxis axis;
    axis.display = f.display;
    axis.measure = spec.measure;
    axis.unit = domain::DisplayUnit(f.display, spec.measure, spec.unit);
    lo = axis.Shown(lo);
    hi = axis.Shown(hi);
    if (spec.kilowatts && std::max(std::fabs(lo), std::fabs(hi)) >= kWattsPerKilowatt && lo <= hi) {
        axis.factor = 1.0 / kWattsPerKilowatt;
        axis.unit = "kW";
        lo *= axis.factor;
        hi *= axis.factor;
    }
    axis.scale = ValueScale(lo, hi, spec.includeZero, kValueTicks);
    return axis;
}

/* One series: a path per unbroken stretch of columns; each stretch's points also go to obstacles. */
std::string SeriesPath(const Frame &f, const Style &style, const ValueAxis &axis, Obstacles *obstacles)
{
    std::string d;
    std::vector<std::pair<double, double>> stretch; /* px */
    bool broken = true; /* the next point starts a line */
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const Column &col = f.columns[c];
        const Extent &e = col.series[style.series];
        if (col.gapBefore) broken = true;
        if (e.count == 0) {
            broken = broken || col.gapInside; /* no value here to carry the line past the gap */
            continue;
        }
        const bool starts = broken;
        broken = false;
        if (starts) {
            obstacles->Polyline(stretch);
            stretch.clear();
        }
        const double px = kLeft + static_cast<double>(c) + 0.5;
        const std::string x = Pixels(px);
        std::string last;
        int points = 0;
        for (const double v : {e.first, e.min, e.max, e.last}) {
            const std::string y = Pixels(axis.Y(v));
            if (y == last) continue;
            d += (points == 0 && starts ? "M" : "L") + x + " " + y;
            stretch.emplace_back(px, axis.Y(v));
            last = y;
            ++points;
        }
        if (points == 1 && starts) d += "L" + x + " " + last; /* a lone row still shows as a dot */
    }
    obstacles->Polyline(stretch);
    if (d.empty()) return "";
    return "<path class=\"series\" data-series=\"" + std::string(style.name) + "\" d=\"" + d + "\" fill=\"none\"" +
           StyleAttrs(style, "1.5") + " stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
}

/*
 * The gaps: from the last row before one to the first row after it, and a
 * column's width where one lies between two rows of the column. Returns how
 * many bands were drawn.
 */
std::size_t GapBands(const Frame &f, const std::string &fill, std::string *out)
{
    std::size_t bands = 0;
    const Column *previous = nullptr;
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const Column &col = f.columns[c];
        if (col.rows == 0) continue;
        if (col.gapBefore && previous != nullptr) {
            *out += Band(f.X(previous->lastTime), f.X(col.firstTime), fill, "gap");
            ++bands;
        }
        if (col.gapInside) {
            *out += Band(kLeft + static_cast<double>(c), kLeft + static_cast<double>(c) + 1.0, fill, "gap");
            ++bands;
        }
        previous = &col;
    }
    return bands;
}

struct Span {
    double x0, x1; /* px */
};

/* Where the line from (x0, v0) to (x1, v1) crosses zero. */
double ZeroCrossing(double x0, double v0, double x1, double v1) { return x0 + (x1 - x0) * (v0 / (v0 - v1)); }

/*
 * Defrost spells: the stretches where the heat power is below zero, from
 * where its line crosses below zero to where it comes back (the edge of the
 * column at a gap, or where a column holds both signs).
 */
std::vector<Span> DefrostSpans(const Frame &f)
{
    std::vector<Span> spans;
    const Extent *previous = nullptr;
    double previousX = 0.0, start = 0.0;
    bool open = false;
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const Column &col = f.columns[c];
        const Extent &e = col.series[kHeat];
        if (e.count == 0) continue;
        const double x = kLeft + static_cast<double>(c) + 0.5;
        const bool joined = previous != nullptr && !col.gapBefore;
        const bool negative = e.min < 0.0;
        if (negative && !open) {
            start = joined && previous->last >= 0.0 && e.first < 0.0
                        ? ZeroCrossing(previousX, previous->last, x, e.first)
                        : x - 0.5;
            open = true;
        } else if (!negative && open) {
            const double end = joined && previous->last < 0.0 && e.first >= 0.0
                                   ? ZeroCrossing(previousX, previous->last, x, e.first)
                                   : previousX + 0.5;
            spans.push_back({start, end});
            open = false;
        }
        previous = &e;
        previousX = x;
    }
    if (open) spans.push_back({start, previousX + 0.5});
    return spans;
}

std::string Range(const ColumnBinner &b, Series s, const ValueAxis &axis, int decimals)
{
    double lo = INFINITY, hi = -INFINITY;
    for (const auto &c : b.Columns(1)) {
        if (c.series[s].count == 0) return "no finite values";
        lo = c.series[s].min;
        hi = c.series[s].max;
    }
    const std::string u = axis.unit.empty() ? "" : " " + axis.unit;
    return "from " + Rounded(axis.Shown(lo), decimals) + u + " to " + Rounded(axis.Shown(hi), decimals) + u;
}

/* The layers of one plot, drawn in this order, and its legend. */
struct Layers {
    std::string background, grid, series, marks, labels;
    std::vector<LegendEntry> legend;
    std::size_t gaps = 0;
    Obstacles drawn; /* what a label on the plot must not cover */
};

/* Outside the window, the gaps and the defrost spells, under everything else. */
void BackgroundMarks(const Frame &f, const PlotSpec &spec, const ValueAxis &axis, const std::string &id, Layers *l)
{
    const double right = kLeft + kPlotColumns, bottom = kTop + kPlotHeight;
    if (f.in.haveWindow && f.binner.rows() > 0) {
        const double x0 = f.X(f.in.window.from), x1 = f.X(f.in.window.to);
        if (x0 > kLeft) l->background += Band(kLeft, x0, kOutsideFill, "outside-window");
        if (x1 < right) l->background += Band(x1, right, kOutsideFill, "outside-window");
        l->legend.push_back({SwatchSample(kOutsideFill), "outside the window"});
    }
    for (const TimeSpan &span : f.in.steadyIntervals) {
        const double x0 = f.X(span.from), x1 = std::max(f.X(span.to), x0 + 1.0);
        l->background += Band(x0, x1, kSteadyFill, "steady-interval");
    }
    if (!f.in.steadyIntervals.empty() && f.binner.rows() > 0) {
        l->legend.push_back({SwatchSample(kSteadyFill), "steady interval"});
    }
    for (const ToleranceBand &band : f.in.bands) {
        for (const auto &style : spec.styles) {
            if (style.series != band.series || f.binner.rows() == 0) continue;
            const double x0 = f.in.haveWindow ? f.X(f.in.window.from) : kLeft;
            const double x1 = f.in.haveWindow ? f.X(f.in.window.to) : right;
            const double top = axis.Y(band.high), low = axis.Y(band.low);
            l->background += "<rect class=\"tolerance-band\" data-series=\"" + std::string(style.name) +
                             "\" x=\"" + Pixels(x0) + "\" y=\"" + Pixels(top) + "\" width=\"" +
                             Pixels(std::max(x1 - x0, 1.0)) + "\" height=\"" + Pixels(std::max(low - top, 0.0)) +
                             "\" fill=\"" + style.colour + "\" fill-opacity=\"0.12\"/>\n";
            const std::string edge = Attr("stroke", style.colour) + Attr("stroke-dasharray", "2 3");
            l->background += HLine(x0, x1, top, edge, "tolerance-edge") + HLine(x0, x1, low, edge, "tolerance-edge");
            l->legend.push_back(
                {LineSample(edge + Attr("stroke-width", "1.5")), std::string(style.name) + " tolerance"});
        }
    }
    l->gaps = GapBands(f, "url(#" + id + "-gap)", &l->background);
    if (l->gaps > 0) l->legend.push_back({SwatchSample("url(#" + id + "-gap)"), "gap"});
    if (spec.overlay != Overlay::kDefrost) return;
    const double zeroY = axis.Y(0.0);
    const auto spans = DefrostSpans(f);
    for (const auto &s : spans) {
        l->background += "<rect class=\"defrost\" x=\"" + Pixels(s.x0) + "\" y=\"" + Pixels(zeroY) + "\" width=\"" +
                         Pixels(std::max(s.x1 - s.x0, 1.0)) + "\" height=\"" + Pixels(bottom - zeroY) +
                         "\" fill=\"url(#" + id + "-defrost)\"/>\n";
    }
    if (!spans.empty())
        l->legend.push_back(
            {SwatchSample("url(#" + id + "-defrost)"), domain::Say(f.in.mode, domain::Word::kDefrost)});
}

void GridAndTicks(const Frame &f, const ValueAxis &axis, Layers *l)
{
    const double right = kLeft + kPlotColumns, bottom = kTop + kPlotHeight;
    for (const auto &t : axis.scale.ticks) {
        const double y = axis.YOfTick(t.value);
        l->grid += HLine(kLeft, right, y, Attr("stroke", t.value == 0.0 ? "#666" : "#d8d8d8"), "grid");
        l->labels += Text(kLeft - 6, y + 4, "end", t.label);
    }
    for (const auto &t : f.timeTicks) {
        const double x = f.X(t.value);
        l->grid += VLine(x, "#ececec", "grid");
        l->labels += Text(x, bottom + 15, "middle", t.label);
    }
}

void Series(const Frame &f, const PlotSpec &spec, const ValueAxis &axis, Layers *l)
{
    for (const auto &style : spec.styles) {
        l->series += SeriesPath(f, style, axis, &l->drawn);
        if (f.markers) {
            constexpr double kMarkerReach = 4.0; /* px from its centre */
            for (std::size_t c = 0; c < f.columns.size(); ++c) {
                const Extent &e = f.columns[c].series[style.series];
                if (e.count == 0) continue;
                const double x = kLeft + static_cast<double>(c) + 0.5, y = axis.Y(e.first);
                l->marks += Marker(style, x, y);
                l->drawn.boxes.push_back({x - kMarkerReach, y - kMarkerReach, x + kMarkerReach, y + kMarkerReach});
            }
        }
        l->legend.insert(l->legend.begin() + (&style - spec.styles.data()),
                         {LineSample(StyleAttrs(style, "2")) + (f.markers ? Marker(style, 12, 0) : ""), style.name});
    }
}

/* The candidate places of a window edge's label: inside the window first, at the top, then at the bottom. */
std::vector<LabelPlace> EdgeLabelPlaces(double x, bool from)
{
    const double top = kTop + 11, bottom = kTop + kPlotHeight - 6;
    const LabelPlace inside[] = {{x + 3, top, "start"}, {x - 3, top, "end"}};
    const LabelPlace outside[] = {{x - 3, top, "end"}, {x + 3, top, "start"}};
    const LabelPlace &in = inside[from ? 0 : 1], &out = outside[from ? 0 : 1];
    return {in, {in.x, bottom, in.anchor}, out, {out.x, bottom, out.anchor}};
}

/* The overall COP's label: along its line, above or below it, at the right end, the left end, then between. */
std::vector<LabelPlace> OverallLabelPlaces(double y)
{
    const double right = kLeft + kPlotColumns;
    std::vector<LabelPlace> places;
    for (const double baseline : {y - 4, y + 13}) places.push_back({right - 4, baseline, "end"});
    for (const double baseline : {y - 4, y + 13}) places.push_back({kLeft + 4.0, baseline, "start"});
    constexpr int kBetween = 8;
    for (int k = kBetween - 1; k >= 1; --k) {
        for (const double baseline : {y - 4, y + 13}) {
            places.push_back({kLeft + kPlotColumns * k / static_cast<double>(kBetween), baseline, "middle"});
        }
    }
    return places;
}

/*
 * Over the series: the overall COP, the periods' COP, the window's edges.
 * Their labels are placed last, clear of every line drawn and of each other.
 */
void ReferenceLines(const Frame &f, const PlotSpec &spec, const ValueAxis &axis, Layers *l)
{
    const double right = kLeft + kPlotColumns, bottom = kTop + kPlotHeight;
    const bool cop = spec.overlay == Overlay::kCopLevels;
    std::string overall, periods, edges;
    const bool withOverall = cop && f.binner.rows() > 0 && std::isfinite(f.in.overallCop);
    const double overallY = withOverall ? axis.Y(f.in.overallCop) : 0.0;
    if (withOverall) {
        const std::string attrs =
            Attr("stroke", "#000") + Attr("stroke-width", "1.5") + Attr("stroke-dasharray", "2 3");
        overall += HLine(kLeft, right, overallY, attrs, "overall-cop");
        l->legend.push_back({LineSample(attrs), domain::Say(f.in.mode, domain::Word::kOverallCop)});
    }
    if (cop && !f.in.periods.empty()) {
        const std::string attrs =
            Attr("stroke", "#CC79A7") + Attr("stroke-width", "2.5") + Attr("stroke-dasharray", "9 3 2 3");
        /* A period without electrical energy has no COP (NaN): no step, the line broken there. */
        const auto drawn = [](const PeriodStep &p) { return std::isfinite(p.low) && std::isfinite(p.high); };
        bool band = false;
        for (const auto &p : f.in.periods) band = band || (drawn(p) && p.low != p.high);
        for (const double PeriodStep::*level : {&PeriodStep::high, &PeriodStep::low}) {
            if (level == &PeriodStep::low && !band) break;
            std::string d;
            std::vector<std::pair<double, double>> steps; /* px */
            for (std::size_t i = 0; i < f.in.periods.size(); ++i) {
                const PeriodStep &p = f.in.periods[i];
                if (!drawn(p)) continue;
                const bool joined = i > 0 && drawn(f.in.periods[i - 1]) && f.in.periods[i - 1].span.to == p.span.from;
                const std::string y = Pixels(axis.Y(p.*level));
                d += (joined ? "V" + y : "M" + Pixels(f.X(p.span.from)) + " " + y) + "H" + Pixels(f.X(p.span.to));
                if (!joined) {
                    l->drawn.Polyline(steps);
                    steps.clear();
                }
                steps.emplace_back(f.X(p.span.from), axis.Y(p.*level));
                steps.emplace_back(f.X(p.span.to), axis.Y(p.*level));
            }
            l->drawn.Polyline(steps);
            if (d.empty()) break;
            periods += "<path class=\"period-cop\" d=\"" + d + "\" fill=\"none\"" + attrs + "/>\n";
        }
        l->legend.push_back(
            {LineSample(attrs),
             domain::Say(f.in.mode, band ? domain::Word::kPeriodCopBand : domain::Word::kPeriodCop)});
    }
    const Box area{kLeft, kTop, right, bottom};
    if (f.in.haveWindow && f.binner.rows() > 0) {
        Obstacles forEdges = l->drawn;
        if (withOverall) forEdges.lines.push_back({kLeft, overallY, right, overallY});
        std::vector<std::pair<double, bool>> shown; /* x, from */
        for (const auto &[t, from] : {std::pair{f.in.window.from, true}, std::pair{f.in.window.to, false}}) {
            if (!std::isfinite(t)) continue; /* an open end */
            const double x = f.X(t);
            forEdges.lines.push_back({x, kTop, x, bottom});
            shown.emplace_back(x, from);
        }
        for (const auto &[x, from] : shown) {
            const char *text = from ? "from" : "to";
            const LabelPlace place = PlaceLabel(text, EdgeLabelPlaces(x, from), area, &forEdges);
            edges += VLine(x, "#333", "window-edge");
            edges += Text(place.x, place.y, place.anchor, text, "halo");
            l->drawn.lines.push_back({x, kTop, x, bottom});
            l->drawn.boxes.push_back(forEdges.boxes.back());
        }
    }
    if (withOverall) {
        const std::string text = "overall " + Rounded(axis.Shown(f.in.overallCop), 2);
        const LabelPlace place = PlaceLabel(text, OverallLabelPlaces(overallY), area, &l->drawn);
        overall += Text(place.x, place.y, place.anchor, text, "halo");
    }
    l->series += overall + periods + edges;
}

/* The plot's <desc>: what it shows, in words. */
std::string Description(const Frame &f, const PlotSpec &spec, const ValueAxis &axis, std::size_t gaps)
{
    std::string desc = std::string(spec.title) + " against " +
                       (f.in.time.form == log::TimeScale::Form::kRows    ? "row number"
                        : f.in.time.form == log::TimeScale::Form::kClock ? "time (" + ZoneText(f.in.time) + ")"
                                                                   : std::string("time")) +
                       ". ";
    for (const auto &style : spec.styles) {
        desc += std::string(style.name) + " " + Range(f.binner, style.series, axis, 2) + "; ";
        if (f.binner.nonFinite(style.series) > 0) {
            desc += std::to_string(f.binner.nonFinite(style.series)) + " rows not finite, not plotted; ";
        }
    }
    desc += "each pixel column spans the smallest to the largest value of the rows in it.";
    if (gaps > 0) desc += " Gaps shaded in " + std::to_string(gaps) + " places, lines broken across them.";
    if (!f.in.steadyIntervals.empty()) {
        desc += " " + std::to_string(f.in.steadyIntervals.size()) + " steady interval" +
                (f.in.steadyIntervals.size() == 1 ? "" : "s") + " shaded.";
    }
    for (const ToleranceBand &band : f.in.bands) {
        for (const auto &style : spec.styles) {
            if (style.series != band.series) continue;
            desc += std::string(" The ") + style.name + " tolerance drawn as a band from " +
                    Rounded(axis.Shown(band.low), 2) + " to " + Rounded(axis.Shown(band.high), 2) + " " +
                    axis.unit + ".";
        }
    }
    if (f.in.haveWindow) {
        const auto end = [&](double t, const char *open) {
            return std::isfinite(t) ? TimeText(f.in.time, t) : std::string(open);
        };
        desc += " The rated window is marked, from " + end(f.in.window.from, "the start") + " to " +
                end(f.in.window.to, "the end") + "; the rows outside it are shaded.";
    }
    return desc;
}

/* The <svg> element's opening tag, with the geometry a reader needs to map points back to values. */
std::string SvgOpening(const Frame &f, const ValueAxis &axis, const std::string &id)
{
    return "<svg viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\" width=\"" +
           std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" role=\"img\" aria-labelledby=\"" +
           id + "-title " + id + "-desc\"" + Attr("data-plot-left", std::to_string(kLeft)) +
           Attr("data-plot-top", std::to_string(kTop)) + Attr("data-plot-width", std::to_string(kPlotColumns)) +
           Attr("data-plot-height", std::to_string(kPlotHeight)) + Attr("data-time-from", base::Shortest(f.timeFrom)) +
           Attr("data-time-to", base::Shortest(f.timeTo)) + Attr("data-value-from", base::Shortest(axis.scale.from)) +
           Attr("data-value-to", base::Shortest(axis.scale.to)) +
           Attr("data-value-scale", base::Shortest(axis.factor)) +
           /* In other display units, a value is the display's conversion of the series' before the scale. */
           (axis.measure != domain::Measure::kNone && axis.display != domain::DisplayUnits::kSi
                ? Attr("data-display-units", domain::DisplayUnitsName(axis.display))
                : std::string()) +
           Attr("data-bin-seconds", base::Shortest(f.binner.binSeconds())) + ">\n";
}

/* The hatch of the gaps and the dots of the defrost spells. */
std::string Patterns(const std::string &id)
{
    return "<defs><pattern id=\"" + id + "-gap\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f4f4f4\"/>"
           "<path d=\"M0 0V6\" stroke=\"#8a8a8a\" stroke-width=\"2\"/></pattern>"
           "<pattern id=\"" + id + "-defrost\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\">"
           "<rect width=\"5\" height=\"5\" fill=\"#dff0fb\"/><circle cx=\"2.5\" cy=\"2.5\" r=\"1\" fill=\"#56B4E9\"/>"
           "</pattern></defs>\n";
}

std::string PlotArea(const char *fill, const char *extra)
{
    return "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
           std::to_string(kPlotColumns) + "\" height=\"" + std::to_string(kPlotHeight) + "\" fill=\"" + fill + "\"" +
           extra + "/>\n";
}

/*
 * Two series in a plot are also named beside their lines, near the end,
 * when the rows are too many for markers: where a long log's lines are
 * dense, neither colour nor dash tells them apart in a grey print. A name
 * is left out where no place along the last stretch of its line is clear
 * of every other line and label.
 */
void SeriesNames(const Frame &f, const PlotSpec &spec, const ValueAxis &axis, Layers *l)
{
    if (spec.styles.size() < 2 || f.markers) return;
    constexpr int kStep = 40, kTries = 8; /* px between the places tried, and how many */
    const Box area{kLeft, kTop, kLeft + kPlotColumns, kTop + kPlotHeight};
    for (const auto &style : spec.styles) {
        std::vector<LabelPlace> places;
        int tried = 0;
        for (std::size_t c = f.columns.size(); c-- > 0 && tried < kTries;) {
            const Extent &e = f.columns[c].series[style.series];
            if (e.count == 0) continue;
            if (!places.empty() && places.back().x - (kLeft + static_cast<double>(c)) < kStep) continue;
            const double x = kLeft + static_cast<double>(c), top = axis.Y(e.max), bottom = axis.Y(e.min);
            places.push_back({x, top - 6, "end"});
            places.push_back({x, bottom + 15, "end"});
            ++tried;
        }
        if (places.empty()) continue;
        std::size_t hits = 0;
        const LabelPlace place = PlaceLabel(style.name, places, area, &l->drawn, &hits);
        if (hits > 0) {
            l->drawn.boxes.pop_back();
            continue;
        }
        l->series += Text(place.x, place.y, place.anchor, style.name, "halo series-name") + "\n";
    }
}

std::string RenderPlot(const Frame &f, const PlotSpec &spec, int number)
{
    const ValueAxis axis = MakeValueAxis(f, spec);
    const std::string id = std::string("plot-") + spec.id;
    Layers l;
    BackgroundMarks(f, spec, axis, id, &l);
    GridAndTicks(f, axis, &l);
    Series(f, spec, axis, &l);
    ReferenceLines(f, spec, axis, &l);
    SeriesNames(f, spec, axis, &l);

    const std::string timeAxisName =
        f.in.time.form == log::TimeScale::Form::kRows      ? "row"
        : f.in.time.form == log::TimeScale::Form::kSeconds ? "time, s"
                                                     : "time (" + ZoneText(f.in.time) + ") from " +
                                                           TimeText(f.in.time, 0.0);
    const std::string valueAxisName = axis.unit.empty() ? spec.axisName : std::string(spec.axisName) + ", " + axis.unit;

    std::string svg = "<figure class=\"plot\" id=\"" + id + "\">\n<figcaption>" + std::to_string(number) + ". " +
                      EscapeHtml(spec.title) + "</figcaption>\n" + SvgOpening(f, axis, id);
    svg += "<title id=\"" + id + "-title\">" + EscapeHtml(spec.title) + "</title>\n";
    svg += "<desc id=\"" + id + "-desc\">" + EscapeHtml(Description(f, spec, axis, l.gaps), 4 * kLongestText) +
           "</desc>\n";
    svg += Patterns(id) + PlotArea("#fff", "");
    svg += l.background + l.grid + l.series + l.marks;
    svg += PlotArea("none", " class=\"frame\" stroke=\"#444\"");
    svg += "<g class=\"ticks\">" + l.labels + "</g>\n";
    svg += Text(kLeft + kPlotColumns / 2.0, kHeight - 6, "middle", timeAxisName, "axis-name") + "\n";
    svg += "<text class=\"axis-name\" transform=\"translate(14 " + Pixels(kTop + kPlotHeight / 2.0) +
           ") rotate(-90)\" text-anchor=\"middle\">" + EscapeHtml(valueAxisName) + "</text>\n";
    svg += Legend(l.legend);
    if (f.binner.rows() == 0) svg += Text(kLeft + kPlotColumns / 2.0, kTop + kPlotHeight / 2.0, "middle", "no rows");
    return svg + "</svg>\n</figure>\n";
}

} // namespace

std::string RenderPlots(const model::Plots &inputs, domain::DisplayUnits display)
{
    const ColumnBinner &plots = inputs.columns;
    Frame f{inputs, display, plots, plots.Columns(kPlotColumns), 0.0, 1.0, {}, false};
    if (plots.rows() > 0) {
        f.timeFrom = plots.firstTime();
        f.timeTo = plots.firstTime() + static_cast<double>(plots.binsUsed()) * plots.binSeconds();
    }
    switch (inputs.time.form) {
    case log::TimeScale::Form::kClock:
        f.timeTicks = ClockTicks(inputs.time.ClockOrigin(), f.timeFrom, f.timeTo, kTimeTicks);
        break;
    case log::TimeScale::Form::kRows:
    case log::TimeScale::Form::kSeconds:
        f.timeTicks = SecondsTicks(f.timeFrom, f.timeTo, kTimeTicks);
        if (inputs.time.form == log::TimeScale::Form::kRows) {
            f.timeTicks.erase(std::remove_if(f.timeTicks.begin(), f.timeTicks.end(),
                                             [](const Tick &t) { return t.value != std::floor(t.value); }),
                              f.timeTicks.end());
        }
        break;
    }
    std::size_t used = 0;
    bool single = true;
    for (const auto &c : f.columns) {
        if (c.rows == 0) continue;
        ++used;
        single = single && c.rows == 1;
    }
    f.markers = single && used <= kMostMarkedRows;
    std::string out;
    int number = 1;
    for (const PlotSpec &spec : Plots(inputs.mode)) out += RenderPlot(f, spec, number++);
    return out;
}

} // namespace tovrane::report