/*
 * clock_time_test.cpp - the ISO times the periods write: whole seconds and
 * a rounded fraction, the fraction carried when it rounds to a second.
 */
#include <gtest/gtest.h>

#include "run_accounting.h"

/* The periods' ISO times: a fraction that rounds to a whole second at nanoseconds is carried into it. */
TEST(PeriodsFormatTime, FractionsCarryIntoTheNextSecond)
{
    tovrane::csv::TimeScale scale;
    scale.iso = true;
    scale.originUnixSeconds = 1773480600; /* 2026-03-14T09:30:00Z */
    const struct {
        double seconds;
        const char *shown;
    } cases[] = {
        {0.0, "2026-03-14T09:30:00Z"},
        {1e-11, "2026-03-14T09:30:00Z"},
        {0.25, "2026-03-14T09:30:00.25Z"},
        {59.9999999999, "2026-03-14T09:31:00Z"},
        {-0.5, "2026-03-14T09:29:59.5Z"},
        {86399.9999999999, "2026-03-15T09:30:00Z"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tovrane::csv::FormatTime(scale, c.seconds), c.shown) << c.seconds;
    }
}
