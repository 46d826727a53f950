#include "log_time.h"

#include <cmath>
#include <cstdio>

#include "csv_values.h"
#include "numbers.h"

namespace tovrane::csv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

/* Units of 10^-decimals s in a second, for 0 to 9 decimals (each exact in binary64). */
constexpr double kUnitsPerSecond[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

/* The years an ISO time's four digits hold: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, s since 1970. */
constexpr double kFirstIsoUnixSeconds = -62167219200.0;
constexpr double kLastIsoUnixSeconds = 253402300799.0;

/* A proleptic Gregorian date and a time of day. */
struct CivilTime {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/* The date and clock of whole seconds since 1970-01-01T00:00:00 (negative before it). */
CivilTime CivilFromSeconds(std::int64_t epochSeconds)
{
    const std::int64_t days = epochSeconds / kSecondsPerDay - (epochSeconds % kSecondsPerDay < 0);
    const std::int64_t inDay = epochSeconds - days * kSecondsPerDay;
    CivilTime t;
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

/* "YYYY-MM-DD" + separator + "hh:mm:ss" of whole seconds since 1970. */
std::string CivilText(std::int64_t epochSeconds, char separator)
{
    const CivilTime t = CivilFromSeconds(epochSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d%c%02d:%02d:%02d", static_cast<long long>(t.year), t.month,
                  t.day, separator, t.hour, t.minute, t.second);
    return text;
}

/*
 * A time split into its whole second, s, and its fraction rounded to
 * `decimals` digits (0 to 9; half away from zero), in units of 10^-decimals s. A
 * fraction that rounds to a whole second is carried into the next one, so
 * 59.9999 at three decimals is 60 and 0 units, never 59 and 1000.
 */
struct RoundedSeconds {
    double wholeSeconds = 0.0;
    std::int64_t fractionUnits = 0;
};

RoundedSeconds RoundSeconds(double seconds, int decimals)
{
    const double unitsPerSecond = kUnitsPerSecond[decimals];
    RoundedSeconds r;
    r.wholeSeconds = std::floor(seconds);
    const double units = std::round((seconds - r.wholeSeconds) * unitsPerSecond);
    if (units >= unitsPerSecond) {
        r.wholeSeconds += 1.0;
    } else {
        r.fractionUnits = static_cast<std::int64_t>(units);
    }
    return r;
}

/* ".ddd": the fraction's `decimals` digits, leading zeros kept. */
std::string FractionText(std::int64_t fractionUnits, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, ".%0*lld", decimals, static_cast<long long>(fractionUnits));
    return text;
}

} // namespace

std::string FormatTime(const TimeScale &scale, double seconds)
{
    if (!scale.iso() || !std::isfinite(seconds)) return Shortest(seconds);
    constexpr int kDecimals = kFormattedTimeDecimals; /* ns: finer than any logged time */
    const RoundedSeconds rounded = RoundSeconds(seconds, kDecimals);
    /* Beyond the four-digit years (the end of a period of millennia): the seconds since 1970. */
    const double unixWhole = static_cast<double>(scale.originUnixSeconds) + rounded.wholeSeconds;
    if (!(unixWhole >= kFirstIsoUnixSeconds && unixWhole <= kLastIsoUnixSeconds)) {
        return Shortest(static_cast<double>(scale.originUnixSeconds) + seconds);
    }
    std::string out = CivilText(scale.originUnixSeconds + static_cast<std::int64_t>(rounded.wholeSeconds), 'T');
    if (rounded.fractionUnits > 0) {
        std::string digits = FractionText(rounded.fractionUnits, kDecimals);
        while (digits.back() == '0') digits.pop_back();
        out += digits;
    }
    return out + "Z";
}

std::string TimeText(const TimeScale &scale, double seconds)
{
    switch (scale.form) {
    case TimeScale::Form::kRows: return "row " + Shortest(seconds);
    case TimeScale::Form::kSeconds: return Shortest(seconds) + " s";
    case TimeScale::Form::kClock: break;
    }
    /* Rounded to the millisecond before the clock is formed, so that .9996 carries into the next second. */
    constexpr int kDecimals = 3;
    const RoundedSeconds rounded = RoundSeconds(seconds, kDecimals);
    std::string text = CivilText(scale.ClockOrigin() + static_cast<std::int64_t>(rounded.wholeSeconds), ' ');
    if (seconds != std::floor(seconds)) text += FractionText(rounded.fractionUnits, kDecimals);
    return text;
}

std::string ZoneText(const TimeScale &scale)
{
    const std::int32_t offset = scale.offsetSeconds;
    if (offset == 0) return "UTC";
    const std::int32_t minutes = (offset < 0 ? -offset : offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return text;
}

std::string TickText(std::int64_t clockSeconds, TickDetail detail)
{
    const CivilTime c = CivilFromSeconds(clockSeconds);
    char label[32];
    switch (detail) {
    case TickDetail::kDayAndMinute:
        std::snprintf(label, sizeof label, "%02d-%02d %02d:%02d", c.month, c.day, c.hour, c.minute);
        break;
    case TickDetail::kSecond: std::snprintf(label, sizeof label, "%02d:%02d:%02d", c.hour, c.minute, c.second); break;
    case TickDetail::kMinute: std::snprintf(label, sizeof label, "%02d:%02d", c.hour, c.minute); break;
    }
    return label;
}

} // namespace tovrane::csv
