/*
 * report_drawing.h - what the report's plots are drawn with: the geometry
 * every plot shares, the SVG and HTML primitives, axes in round numbers
 * and the page's fixed number formats, and the places of a plot's own
 * labels.
 *
 * Every plot is an SVG of kWidth x kHeight px with its drawing area at
 * (kLeft, kTop), kPlotColumns wide and kPlotHeight high. Everything here
 * gives the same text on every platform and locale: tick steps are found
 * by multiplying by ten (no log10 or pow, whose last bits differ between C
 * libraries), tick labels are written from integers, and coordinates are
 * rounded to a tenth of a pixel with llround (Pixels).
 */
#ifndef TOVRANE_RATE_REPORT_DRAWING_H
#define TOVRANE_RATE_REPORT_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovrane::report {

/* The SVG's own size and the plot area inside it, in px: kPlotColumns pixel columns for the rows. */
inline constexpr int kPlotColumns = 680;
inline constexpr int kLeft = 64, kRight = 34, kTop = 30, kPlotHeight = 150, kBottom = 42;
inline constexpr int kWidth = kLeft + kPlotColumns + kRight;
inline constexpr int kHeight = kTop + kPlotHeight + kBottom;

/* --- Numbers and axes ---------------------------------------------------- */

struct Tick {
    double value;      /* in the axis's unit */
    std::string label;
};

struct Scale {
    double from = 0.0, to = 1.0; /* the axis's range, in its unit */
    std::vector<Tick> ticks;
};

/*
 * A value axis covering lo..hi (and 0 with includeZero), widened to whole
 * multiples of a step of 1, 2 or 5 times a power of ten, with at most
 * maxTicks intervals.
 */
Scale ValueScale(double lo, double hi, bool includeZero, int maxTicks);

/* Ticks at round numbers of seconds inside from..to (s), labelled in s. */
std::vector<Tick> SecondsTicks(double from, double to, int maxTicks);

/*
 * Ticks at round clock times inside from..to, seconds after clockOrigin
 * (whole seconds on the clock shown, TimeScale::ClockOrigin); labelled
 * hh:mm:ss, hh:mm, or with the day (MM-DD hh:mm) when the span reaches a day.
 */
std::vector<Tick> ClockTicks(std::int64_t clockOrigin, double from, double to, int maxTicks);

/* mantissa * 10^exponent in plain decimal ("-0.25", "1500"). */
std::string Decimal(std::int64_t mantissa, int exponent);

/* A coordinate in pixels, to one decimal ("12.5", "-3", "0"). */
std::string Pixels(double value);

/* value rounded to `decimals` decimals (0 to 12), without a locale. */
std::string Rounded(double value, int decimals);

/* --- Markup -------------------------------------------------------------- */

/* The most characters (code points) of one text the page shows; a longer one is cut (Shortened). */
inline constexpr std::size_t kLongestText = 300;

/*
 * Text of at most `longest` characters: as it is, or its start and its end
 * (a path's folders and its file name) with an ellipsis (U+2026) for the
 * middle. Not escaped.
 */
std::string Shortened(const std::string &text, std::size_t longest);

/*
 * Text made safe for HTML element content and attribute values, every text
 * on the page passing through here: markup characters escaped; control
 * characters, bytes that are not UTF-8 and bidirectional formatting
 * characters (which would reorder what is shown) each replaced by U+FFFD;
 * and at most `longest` characters (Shortened), so that no name, header or
 * value from outside can swell the page. Only a text made of the tool's own
 * words and numbers (a plot's description) is let be longer.
 */
std::string EscapeHtml(const std::string &text, std::size_t longest = kLongestText);

/* ' name="value"' (value already safe for an attribute). */
std::string Attr(const char *name, const std::string &value);

/* A band the plot area's height from x0 to x1 (at least 1 px wide). */
std::string Band(double x0, double x1, const std::string &fill, const char *cls);

/* A horizontal line from x0 to x1 at y; attrs its stroke. */
std::string HLine(double x0, double x1, double y, const std::string &attrs, const char *cls);

/* A vertical line the plot area's height at x. */
std::string VLine(double x, const char *stroke, const char *cls);

/* Real text (escaped), anchored "start", "middle" or "end". */
std::string Text(double x, double y, const char *anchor, const std::string &text, const char *cls = "");

struct LegendEntry {
    std::string sample; /* drawn at 0..24 px */
    std::string label;
};

/* The entries in a row above the plot area. */
std::string Legend(const std::vector<LegendEntry> &entries);

/* A legend sample: a short line with the stroke attrs, or a swatch of fill. */
std::string LineSample(const std::string &attrs);
std::string SwatchSample(const std::string &fill);

/* --- Labels -------------------------------------------------------------- */

/*
 * Where a plot's own labels go (the overall COP's value, the window's
 * "from" and "to"): the first of a few candidate places whose box meets
 * none of the plot's drawn lines and markers and no label placed before
 * it. Text extents are estimated, not measured (no fonts at hand when the
 * page is written): 11 px text, 6.6 px a character, a little wider than
 * DejaVu Sans's digits and lower-case letters.
 */

/* In the SVG's pixels, y downwards. */
struct Box {
    double x0, y0, x1, y1;
};

struct Segment {
    double x0, y0, x1, y1;
};

/* A label's text, where it is anchored ("start", "middle" or "end") and its baseline. */
struct LabelPlace {
    double x, y;
    const char *anchor;
};

/* What a label must not cover. */
struct Obstacles {
    std::vector<Segment> lines;
    std::vector<Box> boxes; /* markers, and labels already placed */
    void Polyline(const std::vector<std::pair<double, double>> &points);
};

/* The box text takes at place. */
Box TextBox(const LabelPlace &place, const std::string &text);

/* Whether the segment passes through the box (its ends included). */
bool Crosses(const Segment &segment, const Box &box);

/*
 * The first of the candidates whose box lies inside area and meets no
 * obstacle; when each meets one, the one that meets fewest (the first of
 * those), with how many in *hits. The chosen box is added to the
 * obstacles' boxes.
 */
LabelPlace PlaceLabel(const std::string &text, const std::vector<LabelPlace> &candidates, const Box &area,
                      Obstacles *obstacles, std::size_t *hits = nullptr);

} // namespace tovrane::report
#endif
