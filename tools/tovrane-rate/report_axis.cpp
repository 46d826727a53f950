#include "report_axis.h"

#include <cmath>

#include "log_time.h"
#include "numbers.h"

namespace tovrane::report {

namespace {

constexpr double kRoom = 0.02; /* of the data's range, beyond each end */

/* 10^e, exact for 0 <= e <= 22; for e < 0 the one rounding of 1 / 10^-e. */
double PowerOfTen(int e)
{
    double p = 1.0;
    for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10.0;
    return e < 0 ? 1.0 / p : p;
}

/* m * 10^e as the nearest double to that decimal. */
double Scaled(std::int64_t m, int e)
{
    return e < 0 ? static_cast<double>(m) / PowerOfTen(-e) : static_cast<double>(m) * PowerOfTen(e);
}

/* The round step (1, 2 or 5 times 10^e) for span split in at most maxTicks. */
void RoundStep(double span, int maxTicks, std::int64_t *m, int *e)
{
    const double raw = span / maxTicks;
    *e = 0;
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        *m = 1;
        return;
    }
    while (*e < 307 && PowerOfTen(*e + 1) <= raw) ++*e;
    while (*e > -300 && PowerOfTen(*e) > raw) --*e;
    for (const std::int64_t candidate : {1, 2, 5, 10}) {
        *m = candidate;
        if (Scaled(candidate, *e) >= raw) break;
    }
    if (*m == 10) {
        *m = 1;
        ++*e;
    }
}

/*
 * The multiples k of step from lo to hi (outward: the first at or below lo,
 * the last at or above hi; else inside). False when they are not a few
 * hundred plain integers (a span beyond the doubles' range, or no span).
 */
bool Multiples(double lo, double hi, double step, bool outward, std::int64_t *kLo, std::int64_t *kHi)
{
    constexpr double kMostMultiples = 400.0, kLargest = 4.0e15; /* k * m stays exact in an int64 */
    const double a = outward ? std::floor(lo / step) : std::ceil(lo / step);
    const double b = outward ? std::ceil(hi / step) : std::floor(hi / step);
    if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > kLargest || std::fabs(b) > kLargest ||
        b - a > kMostMultiples) {
        return false;
    }
    *kLo = static_cast<std::int64_t>(a);
    *kHi = static_cast<std::int64_t>(b);
    return true;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

std::string Decimal(std::int64_t mantissa, int exponent)
{
    const bool negative = mantissa < 0;
    std::string digits = std::to_string(negative ? -mantissa : mantissa);
    if (exponent >= 0) {
        if (mantissa != 0) digits.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const auto places = static_cast<std::size_t>(-exponent);
        if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
        digits.insert(digits.size() - places, 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (negative && digits != "0" ? "-" : "") + digits;
}

std::string Pixels(double value)
{
    constexpr double kFarOff = 1.0e6; /* px: far beyond any plot, still an exact integer in tenths */
    if (!(std::fabs(value) < kFarOff)) value = std::isnan(value) ? 0.0 : std::copysign(kFarOff, value);
    return Decimal(std::llround(value * 10.0), -1);
}

std::string Rounded(double value, int decimals)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    const double scaled = value * PowerOfTen(decimals);
    if (!(std::fabs(scaled) < 9.0e18)) return Shortest(value);
    const std::int64_t m = std::llround(scaled);
    std::string text = Decimal(m, -decimals);
    if (decimals > 0 && text.find('.') == std::string::npos) text += '.';
    if (decimals > 0) {
        const std::size_t have = text.size() - text.find('.') - 1;
        text.append(static_cast<std::size_t>(decimals) - have, '0');
    }
    return text;
}

Scale ValueScale(double lo, double hi, bool includeZero, int maxTicks)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) lo = hi = 0.0;
    if (includeZero) {
        if (lo > 0.0) lo = 0.0;
        if (hi < 0.0) hi = 0.0;
    }
    if (lo == hi) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) / 10.0;
        lo -= pad;
        hi += pad;
    }
    /* A little room, so that a line at the extreme does not run along the frame. */
    const double room = (hi - lo) * kRoom;
    if (lo != 0.0) lo -= room;
    if (hi != 0.0) hi += room;
    std::int64_t m = 1;
    int e = 0;
    RoundStep(hi - lo, maxTicks, &m, &e);
    const double step = Scaled(m, e);
    std::int64_t kLo = 0, kHi = 0;
    Scale scale;
    if (!std::isfinite(hi - lo) || !Multiples(lo, hi, step, true, &kLo, &kHi)) {
        /* Values near the ends of the doubles' range: the axis as it is, its ends labelled. */
        scale.from = lo;
        scale.to = hi;
        scale.ticks = {{lo, Shortest(lo)}, {hi, Shortest(hi)}};
        return scale;
    }
    scale.from = Scaled(kLo * m, e);
    scale.to = Scaled(kHi * m, e);
    for (std::int64_t k = kLo; k <= kHi; ++k) scale.ticks.push_back({Scaled(k * m, e), Decimal(k * m, e)});
    return scale;
}

std::vector<Tick> SecondsTicks(double from, double to, int maxTicks)
{
    std::int64_t m = 1;
    int e = 0;
    RoundStep(to - from, maxTicks, &m, &e);
    const double step = Scaled(m, e);
    std::vector<Tick> ticks;
    std::int64_t kLo = 0, kHi = 0;
    if (!Multiples(from, to, step, false, &kLo, &kHi)) return ticks;
    for (std::int64_t k = kLo; k <= kHi; ++k) {
        ticks.push_back({Scaled(k * m, e), Decimal(k * m, e)});
    }
    return ticks;
}

std::vector<Tick> ClockTicks(std::int64_t clockOrigin, double from, double to, int maxTicks)
{
    static constexpr std::int64_t kSteps[] = {1,    2,    5,    10,    15,    30,    60,    120,    300,
                                              600,  900,  1800, 3600,  7200,  10800, 21600, 43200,  86400,
                                              172800, 604800, 2592000, 31536000};
    const double span = to - from;
    std::int64_t step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
    for (const std::int64_t candidate : kSteps) {
        if (span / static_cast<double>(candidate) <= maxTicks) {
            step = candidate;
            break;
        }
    }
    const std::int64_t first = clockOrigin + static_cast<std::int64_t>(std::ceil(from));
    const std::int64_t last = clockOrigin + static_cast<std::int64_t>(std::floor(to));
    const csv::TickDetail detail = span >= 86400.0 ? csv::TickDetail::kDayAndMinute
                                   : step < 60     ? csv::TickDetail::kSecond
                                                   : csv::TickDetail::kMinute;
    std::vector<Tick> ticks;
    for (std::int64_t t = FloorDiv(first + step - 1, step) * step; t <= last; t += step) {
        ticks.push_back({static_cast<double>(t - clockOrigin), csv::TickText(t, detail)});
    }
    return ticks;
}

} // namespace tovrane::report
