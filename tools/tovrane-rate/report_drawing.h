/*
 * report_drawing.h - the drawing primitives of the report's plots, and the
 * geometry they share: every plot is an SVG of kWidth x kHeight px with its
 * drawing area at (kLeft, kTop), kPlotColumns wide and kPlotHeight high.
 * Coordinates are written to a tenth of a pixel (report_axis.h, Pixels).
 */
#ifndef TOVRANE_RATE_REPORT_DRAWING_H
#define TOVRANE_RATE_REPORT_DRAWING_H

#include <cstddef>
#include <string>
#include <vector>

namespace tovrane::report {

/* The SVG's own size and the plot area inside it, in px: kPlotColumns pixel columns for the rows. */
inline constexpr int kPlotColumns = 680;
inline constexpr int kLeft = 64, kRight = 34, kTop = 30, kPlotHeight = 150, kBottom = 42;
inline constexpr int kWidth = kLeft + kPlotColumns + kRight;
inline constexpr int kHeight = kTop + kPlotHeight + kBottom;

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

} // namespace tovrane::report

#endif
