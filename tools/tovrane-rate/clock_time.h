/*
 * clock_time.h - seconds since 1970 as a civil UTC date and clock, the one
 * breakdown the periods' times, the report's times and its axis share.
 */
#ifndef TOVRANE_RATE_CLOCK_TIME_H
#define TOVRANE_RATE_CLOCK_TIME_H

#include <cstdint>
#include <string>

namespace tovrane::csv {

/* A proleptic Gregorian date and a time of day, UTC. */
struct CivilTime {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/* The date and clock of whole seconds since 1970-01-01T00:00:00Z (negative before it). */
CivilTime CivilFromSeconds(std::int64_t epochSeconds);

/* "YYYY-MM-DD" + separator + "hh:mm:ss" of whole seconds since 1970. */
std::string CivilText(std::int64_t epochSeconds, char separator);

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
RoundedSeconds RoundSeconds(double seconds, int decimals);

/* ".ddd": the fraction's `decimals` digits, leading zeros kept. */
std::string FractionText(std::int64_t fractionUnits, int decimals);

} // namespace tovrane::csv

#endif
