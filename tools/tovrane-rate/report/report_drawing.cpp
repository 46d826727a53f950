#include "report_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log_time.h"
#include "numbers.h"
#include "utf8.h"

namespace tovrane::report {

/* --- Numbers and axes ---------------------------------------------------- */

namespace {

constexpr double kRoom = 0.02; /* of the data's range, beyond each end */

/* 10^e, exact for 0 <= e <= 22; for e < 0 the one rounding of 1 / 10^-e. */
double PowerOfTen(int e)
{
    double p = 1.0;
    for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10.0;
    return e < 0 ? 1.0 / p : p;
}

/* m * 10^e as the nearest double to that decimal. */
double Scaled(std::int64_t m, int e)
{
    return e < 0 ? static_cast<double>(m) / PowerOfTen(-e) : static_cast<double>(m) * PowerOfTen(e);
}

/* The round step (1, 2 or 5 times 10^e) for span split in at most maxTicks. */
void RoundStep(double span, int maxTicks, std::int64_t *m, int *e)
{
    const double raw = span / maxTicks;
    *e = 0;
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        *m = 1;
        return;
    }
    while (*e < 307 && PowerOfTen(*e + 1) <= raw) ++*e;
    while (*e > -300 && PowerOfTen(*e) > raw) --*e;
    for (const std::int64_t candidate : {1, 2, 5, 10}) {
        *m = candidate;
        if (Scaled(candidate, *e) >= raw) break;
    }
    if (*m == 10) {
        *m = 1;
        ++*e;
    }
}

/*
 * The multiples k of step from lo to hi (outward: the first at or below lo,
 * the last at or above hi; else inside). False when they are not a few
 * hundred plain integers (a span beyond the doubles' range, or no span).
 */
bool Multiples(double lo, double hi, double step, bool outward, std::int64_t *kLo, std::int64_t *kHi)
{
    constexpr double kMostMultiples = 400.0, kLargest = 4.0e15; /* k * m stays exact in an int64 */
    const double a = outward ? std::floor(lo / step) : std::ceil(lo / step);
    const double b = outward ? std::ceil(hi / step) : std::floor(hi / step);
    if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > kLargest || std::fabs(b) > kLargest ||
        b - a > kMostMultiples) {
        return false;
    }
    *kLo = static_cast<std::int64_t>(a);
    *kHi = static_cast<std::int64_t>(b);
    return true;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

std::string Decimal(std::int64_t mantissa, int exponent)
{
    const bool negative = mantissa < 0;
    std::string digits = std::to_string(negative ? -mantissa : mantissa);
    if (exponent >= 0) {
        if (mantissa != 0) digits.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const auto places = static_cast<std::size_t>(-exponent);
        if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
        digits.insert(digits.size() - places, 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (negative && digits != "0" ? "-" : "") + digits;
}

std::string Pixels(double value)
{
    constexpr double kFarOff = 1.0e6; /* px: far beyond any plot, still an exact integer in tenths */
    if (!(std::fabs(value) < kFarOff)) value = std::isnan(value) ? 0.0 : std::copysign(kFarOff, value);
    return Decimal(std::llround(value * 10.0), -1);
}

std::string Rounded(double value, int decimals)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    const double scaled = value * PowerOfTen(decimals);
    if (!(std::fabs(scaled) < 9.0e18)) return base::Shortest(value);
    const std::int64_t m = std::llround(scaled);
    std::string text = Decimal(m, -decimals);
    if (decimals > 0 && text.find('.') == std::string::npos) text += '.';
    if (decimals > 0) {
        const std::size_t have = text.size() - text.find('.') - 1;
        text.append(static_cast<std::size_t>(decimals) - have, '0');
    }
    return text;
}

Scale ValueScale(double lo, double hi, bool includeZero, int maxTicks)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) lo = hi = 0.0;
    if (includeZero) {
        if (lo > 0.0) lo = 0.0;
        if (hi < 0.0) hi = 0.0;
    }
    if (lo == hi) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) / 10.0;
        lo -= pad;
        hi += pad;
    }
    /* A little room, so that a line at the extreme does not run along the frame. */
    const double room = (hi - lo) * kRoom;
    if (lo != 0.0) lo -= room;
    if (hi != 0.0) hi += room;
    std::int64_t m = 1;
    int e = 0;
    RoundStep(hi - lo, maxTicks, &m, &e);
    const double step = Scaled(m, e);
    std::int64_t kLo = 0, kHi = 0;
    Scale scale;
    if (!std::isfinite(hi - lo) || !Multiples(lo, hi, step, true, &kLo, &kHi)) {
        /* Values near the ends of the doubles' range: the axis as it is, its ends labelled. */
        scale.from = lo;
        scale.to = hi;
        scale.ticks = {{lo, base::Shortest(lo)}, {hi, base::Shortest(hi)}};
        return scale;
    }
    scale.from = Scaled(kLo * m, e);
    scale.to = Scaled(kHi * m, e);
    for (std::int64_t k = kLo; k <= kHi; ++k) scale.ticks.push_back({Scaled(k * m, e), Decimal(k * m, e)});
    return scale;
}

std::vector<Tick> SecondsTicks(double from, double to, int maxTicks)
{
    std::int64_t m = 1;
    int e = 0;
    RoundStep(to - from, maxTicks, &m, &e);
    const double step = Scaled(m, e);
    std::vector<Tick> ticks;
    std::int64_t kLo = 0, kHi = 0;
    if (!Multiples(from, to, step, false, &kLo, &kHi)) return ticks;
    for (std::int64_t k = kLo; k <= kHi; ++k) {
        ticks.push_back({Scaled(k * m, e), Decimal(k * m, e)});
    }
    return ticks;
}

std::vector<Tick> ClockTicks(std::int64_t clockOrigin, double from, double to, int maxTicks)
{
    static constexpr std::int64_t kSteps[] = {1,    2,    5,    10,    15,    30,    60,    120,    300,
                                              600,  900,  1800, 3600,  7200,  10800, 21600, 43200,  86400,
                                              172800, 604800, 2592000, 31536000};
    const double span = to - from;
    std::int64_t step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
    for (const std::int64_t candidate : kSteps) {
        if (span / static_cast<double>(candidate) <= maxTicks) {
            step = candidate;
            break;
        }
    }
    const std::int64_t first = clockOrigin + static_cast<std::int64_t>(std::ceil(from));
    const std::int64_t last = clockOrigin + static_cast<std::int64_t>(std::floor(to));
    const log::TickDetail detail = span >= 86400.0 ? log::TickDetail::kDayAndMinute
                                   : step < 60     ? log::TickDetail::kSecond
                                                   : log::TickDetail::kMinute;
    std::vector<Tick> ticks;
    for (std::int64_t t = FloorDiv(first + step - 1, step) * step; t <= last; t += step) {
        ticks.push_back({static_cast<double>(t - clockOrigin), log::TickText(t, detail)});
    }
    return ticks;
}

/* --- Markup -------------------------------------------------------------- */

std::string Attr(const char *name, const std::string &value) { return std::string(" ") + name + "=\"" + value + "\""; }

std::string Band(double x0, double x1, const std::string &fill, const char *cls)
{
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
        x += 42 + 6.4 * static_cast<double>(e.label.size());
    }
    return out + "</g>\n";
}

std::string LineSample(const std::string &attrs) { return "<path d=\"M0 0H24\" fill=\"none\"" + attrs + "/>"; }

std::string SwatchSample(const std::string &fill)
{
    return "<rect x=\"4\" y=\"-6\" width=\"16\" height=\"12\" fill=\"" + fill +
           "\" stroke=\"#777\" stroke-width=\"0.5\"/>";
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
    const auto next = [&](std::size_t at) { return at + std::max<std::size_t>(base::Utf8SequenceAt(text, at), 1); };
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at = next(at)) ++characters;
    if (characters <= longest || longest == 0) return text;
    /* The start and the end kept (a path's folder and its file name), the middle cut. */
    const std::size_t head = (longest - 1) / 2, tailFrom = characters - (longest - 1 - head);
    std::size_t headEnd = 0, tailStart = 0, index = 0;
    for (std::size_t at = 0; at < text.size(); at = next(at), ++index) {
        if (index == head) headEnd = at;
        if (index == tailFrom) tailStart = at;
    }
    return text.substr(0, headEnd) + "\xE2\x80\xA6" + text.substr(tailStart); /* U+2026 */
}

std::string EscapeHtml(const std::string &full, std::size_t longest)
{
    static const char kReplacement[] = "\xEF\xBF\xBD"; /* U+FFFD */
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
        const std::size_t length = base::Utf8SequenceAt(text, i);
        if (length == 0) {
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

/* --- Labels -------------------------------------------------------------- */

namespace {

constexpr double kCharacterWidth = 6.6; /* px, of 11 px text */
constexpr double kAscent = 9.0, kDescent = 3.0; /* px, above and below the baseline */
constexpr double kClearance = 1.5;              /* px kept free around a label (its halo) */

std::size_t Characters(const std::string &text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool Overlap(const Box &a, const Box &b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

bool Inside(const Box &inner, const Box &outer)
{
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

std::size_t Hits(const Box &box, const Obstacles &obstacles)
{
    std::size_t hits = 0;
    for (const Segment &s : obstacles.lines) hits += Crosses(s, box) ? 1 : 0;
    for (const Box &b : obstacles.boxes) hits += Overlap(b, box) ? 1 : 0;
    return hits;
}

} // namespace

void Obstacles::Polyline(const std::vector<std::pair<double, double>> &points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        lines.push_back({points[i - 1].first, points[i - 1].second, points[i].first, points[i].second});
    }
    if (points.size() == 1) lines.push_back({points[0].first, points[0].second, points[0].first, points[0].second});
}

Box TextBox(const LabelPlace &place, const std::string &text)
{
    const double width = kCharacterWidth * static_cast<double>(Characters(text));
    const double x0 = std::strcmp(place.anchor, "end") == 0      ? place.x - width
                      : std::strcmp(place.anchor, "middle") == 0 ? place.x - width / 2.0
                                                                 : place.x;
    return {x0 - kClearance, place.y - kAscent - kClearance, x0 + width + kClearance, place.y + kDescent + kClearance};
}

bool Crosses(const Segment &s, const Box &box)
{
    /* Liang-Barsky: clip the segment's parameter range [0, 1] to the box's four sides. */
    double t0 = 0.0, t1 = 1.0;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - box.x0, box.x1 - s.x0, s.y0 - box.y0, box.y1 - s.y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false; /* parallel to that side and outside it */
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

LabelPlace PlaceLabel(const std::string &text, const std::vector<LabelPlace> &candidates, const Box &area,
                      Obstacles *obstacles, std::size_t *hits)
{
    const LabelPlace *best = nullptr;
    std::size_t fewest = 0;
    for (const LabelPlace &place : candidates) {
        const Box box = TextBox(place, text);
        if (!Inside(box, area)) continue;
        const std::size_t met = Hits(box, *obstacles);
        if (best == nullptr || met < fewest) {
            best = &place;
            fewest = met;
        }
        if (met == 0) break;
    }
    if (best == nullptr) best = &candidates.front(); /* none fits the area: the first, as it comes */
    if (hits != nullptr) *hits = Hits(TextBox(*best, text), *obstacles);
    obstacles->boxes.push_back(TextBox(*best, text));
    return *best;
}

} // namespace tovrane::report