/*
 * csv_values.h - the numbers and times in a log's fields.
 */
#ifndef TOVRANE_RATE_CSV_VALUES_H
#define TOVRANE_RATE_CSV_VALUES_H

#include <cstdint>
#include <string_view>

#include "numbers.h"

namespace tovrane::csv {

/*
 * The time column: either seconds (a number, as ParseNumber reads it) or an ISO 8601 date
 * and time, "2026-03-14T09:30:00", with ' ' allowed for 'T', optional
 * seconds, an optional fraction after '.' or ',' of the last component
 * given (09:30.5 is 09:30:30), and an optional zone ("Z", "+01:00",
 * "+0100", "+01"). A time without a zone is taken as UTC, so every row of
 * a log should share its zone (or carry an offset). Second 60 is a leap
 * second and only accepted at 23:59:60 UTC (00:59:60+01:00 in that
 * offset); it counts as the next day's 00:00:00, as POSIX time does.
 *
 * Every row must use the form of the first one. Returned times are seconds
 * from the first row's whole second (ISO) or the numbers themselves.
 */
class TimeParser {
public:
    bool Parse(std::string_view text, Decimals decimals, double *seconds, const char **why);

    /* Once a time has been read: the log's times are ISO 8601 ones, and their time 0. */
    bool iso() const { return form_ == Form::kIso; }
    std::int64_t originUnixSeconds() const { return origin_; }
    /* The first ISO time's UTC offset (0 for "Z" or none), s: the log's own clock. */
    std::int32_t originOffsetSeconds() const { return originOffset_; }

private:
    enum class Form { kUnknown, kSeconds, kIso };
    Form form_ = Form::kUnknown;
    std::int64_t origin_ = 0; /* whole seconds since 1970 of the first ISO time */
    std::int32_t originOffset_ = 0;
};

/* The proleptic Gregorian date of a day count from 1970-01-01. */
void CivilFromDays(std::int64_t days, std::int64_t *year, int *month, int *day);

/* Parses an ISO 8601 date-time into whole UTC seconds since 1970, a fraction, and its UTC offset, s. */
bool ParseIsoTime(std::string_view text, std::int64_t *wholeSeconds, double *fraction, std::int32_t *offsetSeconds);

} // namespace tovrane::csv

#endif
