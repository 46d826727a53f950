#include "clock_time.h"

#include <cmath>
#include <cstdio>

#include "csv_values.h"

namespace tovrane::csv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

/* Units of 10^-decimals s in a second, for 0 to 9 decimals (each exact in binary64). */
constexpr double kUnitsPerSecond[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

} // namespace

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

std::string CivilText(std::int64_t epochSeconds, char separator)
{
    const CivilTime t = CivilFromSeconds(epochSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d%c%02d:%02d:%02d", static_cast<long long>(t.year), t.month,
                  t.day, separator, t.hour, t.minute, t.second);
    return text;
}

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

std::string FractionText(std::int64_t fractionUnits, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, ".%0*lld", decimals, static_cast<long long>(fractionUnits));
    return text;
}

} // namespace tovrane::csv
