/*
 * The labels of a plot: where the report puts one (the segment-box test it
 * avoids lines by, and the choice among candidate places), and the clock
 * ticks' texts on a time axis.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "log_time.h"
#include "report_drawing.h"

namespace {

using tovrane::report::Box;
using tovrane::report::Crosses;
using tovrane::report::LabelPlace;
using tovrane::report::Obstacles;
using tovrane::report::PlaceLabel;
using tovrane::report::Segment;
using tovrane::report::TextBox;

TEST(ReportLabels, ASegmentCrossesABoxOnlyWhereItPassesThroughIt)
{
    const Box box{10, 10, 20, 20};
    const struct {
        Segment segment;
        bool crosses;
        const char *what;
    } cases[] = {
        {{0, 15, 30, 15}, true, "horizontal, straight through"},
        {{15, 0, 15, 30}, true, "vertical, straight through"},
        {{0, 0, 30, 30}, true, "the diagonal"},
        {{12, 12, 14, 14}, true, "wholly inside"},
        {{0, 15, 10, 15}, true, "ending on the left side"},
        {{0, 25, 30, 25}, false, "horizontal, below"},
        {{25, 0, 25, 30}, false, "vertical, to the right"},
        {{0, 12, 9, 30}, false, "slanted, passing the corner outside"},
        {{0, 5, 30, 35}, true, "slanted, cutting a corner off"},
        {{5, 5, 5, 5}, false, "a point outside"},
        {{15, 15, 15, 15}, true, "a point inside"},
        {{30, 0, 22, 8}, false, "beside the top right corner"},
    };
    for (const auto &c : cases) EXPECT_EQ(Crosses(c.segment, box), c.crosses) << c.what;
}

TEST(ReportLabels, TheFirstFreePlaceIsTakenAndThenCounts)
{
    const Box area{0, 0, 200, 100};
    Obstacles obstacles;
    obstacles.lines.push_back({0, 20, 200, 20}); /* a line along the top */
    const std::vector<LabelPlace> places = {{190, 24, "end"}, {190, 90, "end"}, {10, 90, "start"}};
    const LabelPlace first = PlaceLabel("overall 3.02", places, area, &obstacles);
    EXPECT_EQ(first.y, 90) << "the top place lies on the line";
    EXPECT_EQ(first.x, 190);
    /* The next label may not take the same place, nor the first (still on the line). */
    const LabelPlace second = PlaceLabel("to", places, area, &obstacles);
    EXPECT_EQ(second.x, 10);
    EXPECT_EQ(second.y, 90);
}

TEST(ReportLabels, WhenEveryPlaceIsCoveredTheLeastCoveredInsideTheAreaIsTaken)
{
    const Box area{0, 0, 200, 100};
    Obstacles obstacles;
    obstacles.lines.push_back({0, 50, 200, 50});
    obstacles.lines.push_back({0, 52, 100, 52});
    const std::vector<LabelPlace> places = {{-50, 55, "start"}, {20, 55, "start"}, {180, 55, "end"}};
    const LabelPlace chosen = PlaceLabel("label", places, area, &obstacles);
    EXPECT_EQ(chosen.x, 180) << "the first lies outside the area, the second covers two lines";
    const Box box = TextBox(chosen, "label");
    EXPECT_LT(box.x0, 180 - 30);
    EXPECT_GT(box.x1, 180);
}

/* Clock ticks show seconds for steps under a minute and the day once the span reaches one. */
TEST(ReportClockTicks, DetailFollowsTheStepAndSpan)
{
    tovrane::log::TimeScale scale; /* a log from 2026-03-14T09:30:00Z, its clock at UTC+01:00 */
    scale.form = tovrane::log::TimeScale::Form::kClock;
    scale.originUnixSeconds = 1773480600;
    scale.offsetSeconds = 3600;
    const std::int64_t clock = scale.ClockOrigin();
    const auto labels = [&](double span) {
        std::string all;
        for (const auto &t : tovrane::report::ClockTicks(clock, 0.0, span, 4)) all += t.label + " ";
        return all;
    };
    EXPECT_EQ(labels(60.0), "10:30:00 10:30:15 10:30:30 10:30:45 10:31:00 ");
    EXPECT_EQ(labels(3600.0), "10:30 10:45 11:00 11:15 11:30 ");
    EXPECT_EQ(labels(2 * 86400.0), "03-14 12:00 03-15 00:00 03-15 12:00 03-16 00:00 ");
}

} // namespace
