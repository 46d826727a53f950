/*
 * log_time_test.cpp - a log's times as text: the periods' ISO times (for
 * programs) and the report's clock times and zones (for people), each
 * fraction rounded before the clock is formed so that it carries into the
 * next second rather than showing as 59.9999; and what is read before a
 * log: a window's bounds, and which time units may be a zone. The plots'
 * clock ticks: report/report_labels_test.cpp.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "log_time.h"

namespace {

using tovrane::log::TimeScale;

TimeScale Clock(std::int64_t originUnixSeconds, std::int32_t offsetSeconds)
{
    TimeScale scale;
    scale.form = TimeScale::Form::kClock;
    scale.originUnixSeconds = originUnixSeconds;
    scale.offsetSeconds = offsetSeconds;
    return scale;
}

constexpr std::int64_t kOrigin = 1773480600; /* 2026-03-14T09:30:00Z */

} // namespace

/* The periods' ISO times: a fraction that rounds to a whole second at nanoseconds is carried into it. */
TEST(PeriodsFormatTime, FractionsCarryIntoTheNextSecond)
{
    const TimeScale scale = Clock(kOrigin, 3600); /* the log's offset: the periods stay in UTC */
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
        EXPECT_EQ(tovrane::log::FormatTime(scale, c.seconds), c.shown) << c.seconds;
    }
}

/* Beyond the four-digit years, and in a seconds log, the periods' times are numbers. */
TEST(PeriodsFormatTime, SecondsWhereNoDateFits)
{
    TimeScale seconds;
    seconds.form = TimeScale::Form::kSeconds;
    EXPECT_EQ(tovrane::log::FormatTime(seconds, 12.5), "12.5");
    EXPECT_EQ(tovrane::log::FormatTime(Clock(kOrigin, 0), 1e12), "1001773480600");
    EXPECT_EQ(tovrane::log::FormatTime(Clock(kOrigin, 0), -1e12), "-998226519400");
}

/* The report's times: rounded to the millisecond before the clock is formed, on the log's own clock. */
TEST(ReportTimeText, FractionsRoundIntoTheClock)
{
    TimeScale rows, seconds;
    seconds.form = TimeScale::Form::kSeconds;
    const struct {
        TimeScale scale;
        double seconds;
        const char *shown;
    } cases[] = {
        {Clock(kOrigin, 0), 0.0, "2026-03-14 09:30:00"},
        {Clock(kOrigin, 0), 0.25, "2026-03-14 09:30:00.250"},
        {Clock(kOrigin, 0), 0.9996, "2026-03-14 09:30:01.000"},
        {Clock(kOrigin, 0), 59.9999, "2026-03-14 09:31:00.000"},
        {Clock(kOrigin, 3600), 0.0, "2026-03-14 10:30:00"},
        {Clock(kOrigin, -19800), 0.5, "2026-03-14 04:00:00.500"},
        {seconds, 12.5, "12.5 s"},
        {rows, 3.0, "row 3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tovrane::log::TimeText(c.scale, c.seconds), c.shown) << c.seconds;
    }
}

TEST(ReportZoneText, TheLogsOffset)
{
    EXPECT_EQ(tovrane::log::ZoneText(Clock(kOrigin, 0)), "UTC");
    EXPECT_EQ(tovrane::log::ZoneText(Clock(kOrigin, 3600)), "UTC+01:00");
    EXPECT_EQ(tovrane::log::ZoneText(Clock(kOrigin, -19800)), "UTC-05:30");
}

/* A time column's stated unit: let be where it plainly names no zone, else it may be the times' zone. */
TEST(TimeColumnUnit, OnlyUtcAndPicturesOfTheFormNameNoZone)
{
    const struct {
        const char *unit;
        bool noZone;
    } cases[] = {
        {"UTC", true},         {"gmt", true},        {" Z ", true},        {"ISO 8601", true},
        {"hh:mm:ss", true},    {"YYYY-MM-DD hh:mm", true}, {"%H:%M", true}, {"DD.MM.YYYY", true},
        {"CET", false},        {"CEST", false},      {"MEZ", false},       {"local", false},
        {"DST", false},        {"HST", false},       {"UTC+1", false},     {"Europe/Berlin", false},
        {"", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tovrane::log::UnitNamesNoZone(c.unit), c.noZone) << "'" << c.unit << "'";
    }
}

/* --from and --to before any log: in --time-format's form or ISO 8601, compared as whole seconds and a fraction. */
TEST(WindowBoundText, ReadInTheTimeFormatOrIso)
{
    const struct {
        const char *text, *format;
        bool read, clock;
        std::int64_t whole;
        double fractionOrSeconds;
    } cases[] = {
        {"09/23/2013 10:01:00.5 PM", "%m/%d/%Y %I:%M:%S %p", true, true, 1379973660, 0.5},
        {"2013-09-23T23:01:00+01:00", "%m/%d/%Y %I:%M:%S %p", true, true, 1379973660, 0.0},
        {"23.09.2013 22:01", "%m/%d/%Y %I:%M:%S %p", false, false, 0, 0.0},
        {"23.09.2013 22:01", "", true, true, 1379973660, 0.0},
        {"2013-09-23T22:01:00.25Z", "", true, true, 1379973660, 0.25},
        {"12.5", "", true, false, 0, 12.5},
        {"09/23/2013 10:01:00 PM", "", false, false, 0, 0.0},
    };
    for (const auto &c : cases) {
        tovrane::log::BoundText bound;
        const char *why = nullptr;
        ASSERT_EQ(tovrane::log::ReadBoundText(c.text, c.format, &bound, &why), c.read) << c.text;
        if (!c.read) continue;
        EXPECT_EQ(bound.clock, c.clock) << c.text;
        if (c.clock) {
            EXPECT_EQ(bound.wholeSeconds, c.whole) << c.text;
            EXPECT_EQ(bound.fraction, c.fractionOrSeconds) << c.text;
        } else {
            EXPECT_EQ(bound.seconds, c.fractionOrSeconds) << c.text;
        }
    }
}
