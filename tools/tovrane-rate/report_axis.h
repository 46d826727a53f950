/*
 * report_axis.h - axes in round numbers, and the page's fixed number
 * formats.
 *
 * Everything here gives the same text on every platform and locale: tick
 * steps are found by multiplying by ten (no log10 or pow, whose last bits
 * differ between C libraries), tick labels are written from integers, and
 * coordinates are rounded to a tenth of a pixel with llround.
 */
#ifndef TOVRANE_RATE_REPORT_AXIS_H
#define TOVRANE_RATE_REPORT_AXIS_H

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane::report {

struct Tick {
    double value;      /* in the axis's unit */
    std::string label;
};

struct Scale {
    double from = 0.0, to = 1.0; /* the axis's range, in its unit */
    std::vector<Tick> ticks;
};

/*
 * A value axis covering lo..hi (and 0 with includeZero), widened to whole
 * multiples of a step of 1, 2 or 5 times a power of ten, with at most
 * maxTicks intervals.
 */
Scale ValueScale(double lo, double hi, bool includeZero, int maxTicks);

/* Ticks at round numbers of seconds inside from..to (s), labelled in s. */
std::vector<Tick> SecondsTicks(double from, double to, int maxTicks);

/*
 * Ticks at round clock times inside from..to, seconds after clockOrigin
 * (whole seconds on the clock shown, TimeScale::ClockOrigin); labelled
 * hh:mm:ss, hh:mm, or with the day (MM-DD hh:mm) when the span reaches a day.
 */
std::vector<Tick> ClockTicks(std::int64_t clockOrigin, double from, double to, int maxTicks);

/* mantissa * 10^exponent in plain decimal ("-0.25", "1500"). */
std::string Decimal(std::int64_t mantissa, int exponent);

/* A coordinate in pixels, to one decimal ("12.5", "-3", "0"). */
std::string Pixels(double value);

/* value rounded to `decimals` decimals (0 to 12), without a locale. */
std::string Rounded(double value, int decimals);

} // namespace tovrane::report

#endif
