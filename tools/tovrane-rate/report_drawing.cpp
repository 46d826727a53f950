/*
 * Builds the SVG fragments of the plots as strings and prepares text for the page. The functions
 * share no state: each returns its fragment, and the order in which a caller joins them is the
 * order of painting. Text escapes its content itself, while Attr and the fill, stroke, class and
 * attrs arguments are inserted as given and must already be fit for an attribute. EscapeHtml first
 * cuts the text with Shortened and then checks it sequence by sequence.
 */
#include "report_drawing.h"

#include <algorithm>

#include "report_axis.h"
#include "utf8.h"

namespace tovrane::report {

std::string Attr(const char *name, const std::string &value) { return std::string(" ") + name + "=\"" + value + "\""; }

std::string Band(double x0, double x1, const std::string &fill, const char *cls)
{
    // A narrow or reversed span still gets 1 px, since SVG does not draw a rectangle of zero or
    // negative width.
    const double width = std::max(x1 - x0, 1.0);
    return std::string("<rect class=\"") + cls + "\" x=\"" + Pixels(x0) + "\" y=\"" + std::to_string(kTop) +
           "\" width=\"" + Pixels(width) + "\" height=\"" + std::to_string(kPlotHeight) + "\" fill=\"" + fill +
           "\"/>\n";
}

std::string HLine(double x0, double x1, double y, const std::string &attrs, const char *cls)
{
    return std::string("<path class=\"") + cls + "\" d=\"M" + Pixels(x0) + " " + Pixels(y) + "H" + Pixels(x1) +
           "\" fill=\"none\"" + attrs + "/>\n";
}

std::string Text(double x, double y, const char *anchor, const std::string &text, const char *cls)
{
    // An empty cls leaves the class attribute out; its first character is read, so cls must not be
    // null.
    return "<text x=\"" + Pixels(x) + "\" y=\"" + Pixels(y) + "\" text-anchor=\"" + anchor + "\"" +
           (*cls ? Attr("class", cls) : "") + ">" + EscapeHtml(text) + "</text>";
}

std::string VLine(double x, const char *stroke, const char *cls)
{
    return std::string("<path class=\"") + cls + "\" d=\"M" + Pixels(x) + " " + std::to_string(kTop) + "V" +
           std::to_string(kTop + kPlotHeight) + "\" stroke=\"" + stroke + "\"/>\n";
}

std::string Legend(const std::vector<LegendEntry> &entries)
{
    std::string out = "<g class=\"legend\">";
    double x = kLeft;
    for (const auto &e : entries) {
        out += "<g transform=\"translate(" + Pixels(x) + " 14)\">" + e.sample + Text(30, 4, "start", e.label) + "</g>";
        // The width is estimated, with no font to measure: 30 px up to the label, a 12 px gap and
        // 6.4 px a byte. "heating: COP" has 12 bytes, so the next entry starts 118.8 px further
        // on.
        x += 42 + 6.4 * static_cast<double>(e.label.size());
    }
    return out + "</g>\n";
}

std::string LineSample(const std::string &attrs) { return "<path d=\"M0 0H24\" fill=\"none\"" + attrs + "/>"; }

std::string SwatchSample(const std::string &fill)
{
    return "<rect x=\"4\" y=\"-6\" width=\"16\" height=\"12\" fill=\"" + fill + "\" stroke=\"#777\" stroke-width=\"0.5\"/>";
}

namespace {

/*
 * The bidirectional formatting characters, UTF-8: embeddings and overrides
 * U+202A-U+202E, isolates U+2066-U+2069, the marks U+200E, U+200F and
 * U+061C. In a file name they would reorder what the page shows
 * ("FAILED-\u202Elsx.csv" reads "FAILED-vsc.xsl"), so they are not passed on.
 */
bool IsBidiControl(const std::string &text, std::size_t at, std::size_t length)
{
    // Compared as unsigned: where char is signed, a byte such as 0xE2 would be negative and match
    // none of the constants.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (length == 2) return byte(0) == 0xD8 && byte(1) == 0x9C;
    if (length != 3 || byte(0) != 0xE2) return false;
    if (byte(1) == 0x80) return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
    return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

} // namespace

std::string Shortened(const std::string &text, std::size_t longest)
{
    /* A byte that is not UTF-8 counts as one character. */
    const auto next = [&](std::size_t at) { return at + std::max<std::size_t>(Utf8SequenceAt(text, at), 1); };
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at = next(at)) ++characters;
    // A limit of 0 means no limit, and returning here also keeps longest - 1 from wrapping round.
    if (characters <= longest || longest == 0) return text;
    /* The start and the end kept (a path's folder and its file name), the middle cut. */
    const std::size_t head = (longest - 1) / 2, tailFrom = characters - (longest - 1 - head);
    std::size_t headEnd = 0, tailStart = 0, index = 0;
    for (std::size_t at = 0; at < text.size(); at = next(at), ++index) {
        // Both cuts are byte offsets taken where a character starts, so no UTF-8 sequence is
        // split.
        if (index == head) headEnd = at;
        if (index == tailFrom) tailStart = at;
    }
    return text.substr(0, headEnd) + "\xE2\x80\xA6" + text.substr(tailStart); /* U+2026 */
}

std::string EscapeHtml(const std::string &full, std::size_t longest)
{
    static const char kReplacement[] = "\xEF\xBF\xBD"; /* U+FFFD */
    // Cut before escaping, so the limit counts characters as shown and cannot fall inside an
    // entity such as &amp;.
    const std::string text = Shortened(full, longest);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&#39;"; ++i; continue;
        default: break;
        }
        /* Control characters are not allowed in HTML text, nor bytes that are not UTF-8. */
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n') out += kReplacement;
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            // Only one byte is skipped, so valid text right after a broken sequence is kept.
            out += kReplacement;
            ++i;
        } else {
            if (IsBidiControl(text, i, length)) out += kReplacement;
            else out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace tovrane::report
