/*
 * csv_values.h - the numbers and times in a log's fields.
 */
#ifndef TOVRANE_RATE_CSV_VALUES_H
#define TOVRANE_RATE_CSV_VALUES_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "numbers.h"
#include "calendar.h"

namespace tovrane::csv {

class TimeZone;

/* How a log's clock times are read beyond what is detected (docs/csv.md, Times). */
struct TimeReading {
    std::string format;                   /* --time-format (strptime-style); empty: the forms detected */
    std::shared_ptr<const TimeZone> zone; /* --time-zone: times without an offset are in it; nullptr: UTC */
};

/*
 * The time column: seconds (a number, as ParseNumber reads it), an ISO
 * 8601 date and time, "2026-03-14T09:30:00", with ' ' allowed for 'T',
 * optional seconds, an optional fraction after '.' or ',' of the last
 * component given (09:30.5 is 09:30:30), and an optional zone ("Z",
 * "+01:00", "+0100", "+01"), or "DD.MM.YYYY HH:MM[:SS[.fff]]"; with
 * --time-format, that form alone. A date with slashes is refused (month
 * and day cannot be told apart). A time without a zone is in --time-zone,
 * else UTC. Second 60 is a leap second and only accepted at 23:59:60 UTC
 * (00:59:60+01:00 in that offset); it counts as the next day's 00:00:00,
 * as POSIX time does.
 *
 * Every row must use the form of the first one. Returned times are seconds
 * from the first row's whole second (clock times) or the numbers themselves.
 */
class TimeParser {
public:
    TimeParser() = default;
    explicit TimeParser(TimeReading reading) : reading_(std::move(reading)) {}

    bool Parse(std::string_view text, Decimals decimals, double *seconds, const char **why);

    /*
     * A --from or --to, once the first row has been read: in the log's form
     * or ISO 8601, a clock time without an offset in the log's zone
     * (--time-zone, else the first row's offset). *why: the reason, in full.
     */
    bool ParseBound(std::string_view text, double *seconds, std::string *why);

    /* Once a time has been read: the log's times are clock times, and their time 0. */
    bool iso() const { return form_ == Form::kIso || form_ == Form::kDotted || form_ == Form::kFormat; }
    std::int64_t originUnixSeconds() const { return origin_; }
    /* The first clock time's UTC offset (0 for "Z" or none), s: the log's own clock. */
    std::int32_t originOffsetSeconds() const { return originOffset_; }

    /* A clock time as read, before it is placed in a zone. */
    struct Civil {
        std::int64_t localSeconds = 0; /* the clock read as if it were UTC */
        double fraction = 0.0;
        bool hasOffset = false;
        std::int32_t offset = 0;
        bool leapSecond = false;       /* second 60 */
    };

private:
    enum class Form { kUnknown, kSeconds, kIso, kDotted, kFormat };

    /* Whole UTC seconds of a clock time; false and *why in a skipped hour. */
    bool Place(const Civil &civil, bool bound, std::int64_t *utc, const char **why);

    TimeReading reading_;
    Form form_ = Form::kUnknown;
    std::int64_t origin_ = 0; /* whole seconds since 1970 of the first clock time */
    std::int32_t originOffset_ = 0;
    std::int64_t lastUtc_ = 0; /* the last clock time read, for a repeated hour */
    bool haveLast_ = false;
};

/* Reads text with a strptime-style format (%Y %y %m %d %H %I %M %S %p %b %z %%, a fraction after %S). */
bool ParseFormattedTime(std::string_view text, const std::string &format, TimeParser::Civil *civil);

/* Parses an ISO 8601 date-time into whole UTC seconds since 1970, a fraction, and its UTC offset, s. */
bool ParseIsoTime(std::string_view text, std::int64_t *wholeSeconds, double *fraction, std::int32_t *offsetSeconds);

} // namespace tovrane::csv

#endif
