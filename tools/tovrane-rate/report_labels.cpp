/*
 * Estimates the space a label would take and picks, from an ordered list of places, the one that
 * collides least with what is already drawn. A place's anchor and the text's character count give
 * a box, which must lie inside the area and is then tested against the obstacles' lines and boxes.
 * The chosen box joins the obstacles, so labels placed one after another avoid each other and the
 * order of calls decides who gets the better place.
 */
#include "report_labels.h"

#include <algorithm>
#include <cstring>

namespace tovrane::report {

namespace {

constexpr double kCharacterWidth = 6.6; /* px, of 11 px text */
constexpr double kAscent = 9.0, kDescent = 3.0; /* px, above and below the baseline */
constexpr double kClearance = 1.5;              /* px kept free around a label (its halo) */

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte degree sign
// widens a label by one character.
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
    // "from" anchored "end" at x = 100 is 26.4 px wide, so its box runs from 72.1 to 101.5 with
    // the clearance.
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
        // A negative p enters the box at t, a positive one leaves it: from x = 0 to 10 against a
        // box at 4..6, t0 becomes 0.4 and t1 0.6, so they meet.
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
    // Counted before the box is added below, or the label would hit itself.
    if (hits != nullptr) *hits = Hits(TextBox(*best, text), *obstacles);
    obstacles->boxes.push_back(TextBox(*best, text));
    return *best;
}

} // namespace tovrane::report
