/*
 * report_labels.h - where a plot's own labels go (the overall COP's value,
 * the window's "from" and "to"): the first of a few candidate places whose
 * box meets none of the plot's drawn lines and markers and no label placed
 * before it. Text extents are estimated, not measured (no fonts at hand
 * when the page is written): 11 px text, 6.6 px a character, a little
 * wider than DejaVu Sans's digits and lower-case letters.
 */
#ifndef TOVRANE_RATE_REPORT_LABELS_H
#define TOVRANE_RATE_REPORT_LABELS_H

#include <string>
#include <utility>
#include <vector>

namespace tovrane::report {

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
