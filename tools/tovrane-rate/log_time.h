/*
 * log_time.h - a log's times as text: the one place a time becomes a
 * string, for programs (the periods' ISO 8601 UTC times) and for people
 * (the report's clock times at the log's own UTC offset, its axis ticks,
 * seconds and row numbers).
 */
#ifndef TOVRANE_RATE_LOG_TIME_H
#define TOVRANE_RATE_LOG_TIME_H

#include <cstdint>
#include <string>

namespace tovrane::csv {

/* How a log writes its times, and what they count from. */
struct TimeScale {
    /* No time column (rows by number), plain seconds, or ISO 8601 date-times. */
    enum class Form { kRows, kSeconds, kClock } form = Form::kRows;
    std::int64_t originUnixSeconds = 0; /* kClock: the rows' time 0, whole seconds since 1970 UTC */
    std::int32_t offsetSeconds = 0;     /* kClock: the first row's UTC offset, s (its clock; outputs stay UTC) */

    bool iso() const { return form == Form::kClock; }
    /* time 0 on the log's own clock, as if that clock were UTC */
    std::int64_t ClockOrigin() const { return originUnixSeconds + offsetSeconds; }
};

/*
 * For programs: "2026-03-14T09:30:00Z" (ISO, UTC, with a fraction to the
 * nanosecond only when there is one), else the seconds; an ISO time beyond
 * the years 0000 to 9999 as the seconds since 1970.
 */
std::string FormatTime(const TimeScale &scale, double seconds);
/* The decimals of a second FormatTime writes for an ISO time: two times closer than that may read the same. */
inline constexpr int kFormattedTimeDecimals = 9;

/*
 * For people: "2026-03-14 09:30:10.500" on the log's own clock (a fraction,
 * to the millisecond, only when there is one), "12.5 s", or "row 3".
 */
std::string TimeText(const TimeScale &scale, double seconds);

/* The zone TimeText shows clock times in: "UTC", "UTC+01:00", "UTC-05:30". */
std::string ZoneText(const TimeScale &scale);

/* How much of a clock time an axis tick shows. */
enum class TickDetail {
    kDayAndMinute, /* "03-14 09:30" */
    kSecond,       /* "09:30:10" */
    kMinute,       /* "09:30" */
};

/* A tick's label at whole seconds on the log's own clock (TimeScale::ClockOrigin's scale). */
std::string TickText(std::int64_t clockSeconds, TickDetail detail);

} // namespace tovrane::csv

#endif
