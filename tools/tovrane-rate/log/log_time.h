/*
 * log_time.h - a log's times, in one unit: how a log writes them
 * (TimeScale), reading them (seconds, ISO 8601, the dotted and the
 * --time-format forms, in a zone), the window --from and --to pick by
 * them, and every text of a time, for programs (the periods' ISO 8601 UTC
 * times) and for people (the report's clock times at the log's own UTC
 * offset, its axis ticks, seconds and row numbers). The calendar under
 * them is calendar.h's, the zones' rules time_zone.h's.
 */
#ifndef TOVRANE_RATE_LOG_TIME_H
#define TOVRANE_RATE_LOG_TIME_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "calendar.h"
#include "numbers.h"
#include "option_problem.h"
#include "units.h"

namespace tovrane::log {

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

    bool Parse(std::string_view text, base::Decimals decimals, double *seconds, const char **why);

    /*
     * The time Parse read last is the log's (its row rated, or outside the
     * window): the row above the next one, for a repeated hour. A row
     * skipped as bad is not, as it is not for times going back.
     */
    void Accept();

    /* Why a time earlier than the row above is refused, with what may settle it (a repeated hour: --time-zone). */
    const char *EarlierReason() const;

    /*
     * Once, after the first clock time: why its instant was a choice (a
     * first row in a repeated hour, which the log's order cannot place),
     * for a warning; else empty.
     */
    std::string TakeWarning();

    /* The unit plain times are in, for messages ("ms"); default seconds. */
    void SetPlainUnit(const std::string &name);

    /*
     * A --from or --to (option: its name), once the first row has been
     * read: in the log's form (--time-format's when given) or ISO 8601, a
     * clock time without an offset in the log's zone (--time-zone, else the
     * first row's offset); one in a repeated hour of --time-zone is refused,
     * naming both offsets. *why: the reason, in full.
     */
    bool ParseBound(std::string_view text, const char *option, double *seconds, std::string *why);

    /* Once a time has been read: the log's times are clock times, and their time 0. */
    bool iso() const { return form_ == Form::kIso || form_ == Form::kDotted || form_ == Form::kFormat; }
    /* Once a time has been read: the log's times are plain numbers. */
    bool seconds() const { return form_ == Form::kSeconds; }
    std::int64_t originUnixSeconds() const { return origin_; }
    /* The first clock time's UTC offset (0 for "Z" or none), s: the log's own clock. */
    std::int32_t originOffsetSeconds() const { return originOffset_; }
    /* The UTC offset of the clock time read last, its own or its zone's there (0 for "Z" or none), s. */
    std::int32_t readOffsetSeconds() const { return readOffset_; }
    /* The first clock time carried its own offset ("Z", "+01:00"). */
    bool originHasOffset() const { return originHasOffset_; }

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
    std::int32_t readOffset_ = 0;
    bool originHasOffset_ = false;
    /* The clock time Parse read last, and the one accepted last (the row above), for a repeated hour. */
    std::int64_t readUtc_ = 0, lastUtc_ = 0;
    double readFraction_ = 0.0, lastFraction_ = 0.0;
    bool readHadOffset_ = false, haveLast_ = false;
    bool warned_ = false;
    std::string warning_;
    /*
     * Why a time is not read: why, or where the text ends in a 12-hour
     * clock's AM or PM that the form cannot read, the --time-format with %I
     * and %p that reads it.
     */
    const char *TwelveHourHint(std::string_view text, const char *why);
    std::string twelveHour_;
    std::string skippedWhy_; /* Place's reason for a time skipped, which names how long the change is */
    std::string plainMismatch_ = "is not in seconds like the first row's";
};

/*
 * A --from or --to as given, before any log is read: in the --time-format
 * form (format, when given) or ISO 8601, else in a form read without it or
 * seconds. clock: a date and time, as whole seconds since 1970 (a time
 * without an offset as if UTC) and a fraction; else seconds.
 */
struct BoundText {
    bool clock = false;
    std::int64_t wholeSeconds = 0;
    double fraction = 0.0;
    double seconds = 0.0;
};
bool ReadBoundText(std::string_view text, const std::string &format, BoundText *bound, const char **why);

/*
 * A time column's stated unit that is neither s nor ms but, for clock
 * times, plainly no zone: UTC (GMT, Z) or a picture of the form
 * ("hh:mm:ss", "YYYY-MM-DD hh:mm"). Any other ("CET", "local") may be the
 * zone of times without an offset.
 */
bool UnitNamesNoZone(std::string_view unit);

/* Reads text with a strptime-style format (%Y %y %m %d %H %I %M %S %p %b %z %%, a fraction after %S). */
bool ParseFormattedTime(std::string_view text, const std::string &format, TimeParser::Civil *civil);

/* Parses an ISO 8601 date-time into whole UTC seconds since 1970, a fraction, and its UTC offset, s. */
bool ParseIsoTime(std::string_view text, std::int64_t *wholeSeconds, double *fraction, std::int32_t *offsetSeconds);

/* --from after --to, as the options refuse it before a log is read (and a window, for a caller without them). */
base::OptionProblem FromAfterTo(const std::string &from, const std::string &to);

class TimeWindow {
public:
    /* Bounds as given; an empty one is open. */
    TimeWindow(std::string from, std::string to) : fromText_(std::move(from)), toText_(std::move(to)) {}
    /* Bounds already on the log's scale (a window found by an earlier pass over the same log). */
    TimeWindow(double fromSeconds, double toSeconds)
        : numeric_(true), resolved_(true), fromSeconds_(fromSeconds), toSeconds_(toSeconds)
    {
    }

    bool bounded() const { return numeric_ || !fromText_.empty() || !toText_.empty(); }

    /* The unit the log's plain times are converted from (nullptr: seconds), for the bounds too. */
    void SetUnit(const domain::Unit *unit) { unit_ = unit; }

    /*
     * Whether a row at timeSeconds (as times read it) is in the window. The
     * bounds are read, on the first call, by times, which has read the
     * log's first time and so knows its form and origin. Throws OptionError
     * for a bound in another form, or --from after --to.
     */
    bool Contains(double timeSeconds, TimeParser &times);

    /* Once Contains has read them: the bounds in seconds on the log's scale (infinite when open). */
    bool resolved() const { return resolved_; }
    double fromSeconds() const { return fromSeconds_; }
    double toSeconds() const { return toSeconds_; }

private:
    double Bound(const std::string &text, const char *option, double open, TimeParser &times) const;

    std::string fromText_, toText_;
    bool numeric_ = false;
    bool resolved_ = false;
    double fromSeconds_ = 0.0, toSeconds_ = 0.0;
    const domain::Unit *unit_ = nullptr;
};

} // namespace tovrane::log
#endif
