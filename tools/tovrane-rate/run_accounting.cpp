/*
 * Turns the times of rated rows into intervals, energies and coverage, and writes a time back in
 * the log's own form. GapRule measures the step from the previous row and decides whether it
 * counts; RunAccounting takes that verdict in RatedRow::interval and integrates the powers over
 * it. Both remember the row before, so rows must come in log order, and figures() derives the
 * duration and coverage from what has been added up so far.
 */
#include "run_accounting.h"

#include <cmath>
#include <limits>

#include "clock_time.h"
#include "numbers.h"

namespace tovrane::csv {

namespace {

/* The years an ISO time's four digits hold: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, s since 1970. */
constexpr double kFirstIsoUnixSeconds = -62167219200.0;
constexpr double kLastIsoUnixSeconds = 253402300799.0;

} // namespace

std::string FormatTime(const TimeScale &scale, double seconds)
{
    if (!scale.iso || !std::isfinite(seconds)) return Shortest(seconds);
    constexpr int kDecimals = 9; /* ns: finer than any logged time */
    const RoundedSeconds rounded = RoundSeconds(seconds, kDecimals);
    /* Beyond the four-digit years (the end of a period of millennia): the seconds since 1970. */
    const double unixWhole = static_cast<double>(scale.originUnixSeconds) + rounded.wholeSeconds;
    // The range is tested on the rounded whole second, which is what CivilText receives, and
    // before the cast to an integer.
    if (!(unixWhole >= kFirstIsoUnixSeconds && unixWhole <= kLastIsoUnixSeconds)) {
        return Shortest(static_cast<double>(scale.originUnixSeconds) + seconds);
    }
    std::string out = CivilText(scale.originUnixSeconds + static_cast<std::int64_t>(rounded.wholeSeconds), 'T');
    // A whole second gets no fraction. Otherwise some digit is not zero, which ends the trimming:
    // 500000000 units keep just their 5.
    if (rounded.fractionUnits > 0) {
        std::string digits = FractionText(rounded.fractionUnits, kDecimals);
        while (digits.back() == '0') digits.pop_back();
        out += digits;
    }
    return out + "Z";
}

// The first row has nothing before it, so its interval does not exist. A limit of 0 turns the gap
// rule off, and a step exactly as long as the limit still counts.
Interval GapRule::Next(double timeSeconds)
{
    Interval interval;
    if (haveRow_) {
        interval.exists = true;
        interval.startSeconds = lastSeconds_;
        interval.endSeconds = timeSeconds;
        interval.seconds = timeSeconds - lastSeconds_;
        interval.integrated = maxGapSeconds_ == 0.0 || interval.seconds <= maxGapSeconds_;
    }
    haveRow_ = true;
    lastSeconds_ = timeSeconds;
    return interval;
}

void RunAccounting::Row(const RatedRow &row)
{
    if (!row.timed) return;
    const double heat = row.rating->heatPower;
    const double electrical = row.rating->electricalPower;
    if (!haveRow_) {
        f_.firstSeconds = row.timeSeconds;
        if (row.scale != nullptr) f_.scale = *row.scale;
    }
    f_.lastSeconds = row.timeSeconds;
    const Interval &in = row.interval;
    if (in.exists) {
        // Taken before the gap test, so a gap can be the longest interval; of equal ones the first
        // is kept.
        if (!f_.haveInterval || in.seconds > f_.longestIntervalSeconds) {
            f_.longestIntervalSeconds = in.seconds;
            f_.longestIntervalEndLine = row.line;
        }
        f_.haveInterval = true;
        if (in.integrated) {
            const double dt = in.seconds;
            const double heatPart = ((lastHeat_ + heat) / 2.0) * dt;
            f_.heatEnergyJoules += heatPart;
            f_.electricalEnergyJoules += ((lastElectrical_ + electrical) / 2.0) * dt;
            f_.coveredSeconds += dt;
            if (lastHeat_ >= 0.0 && heat >= 0.0) {
                f_.heatPositiveJoules += heatPart;
            } else if (lastHeat_ <= 0.0 && heat <= 0.0) {
                f_.heatNegativeJoules += heatPart;
            } else {
                // The power changes sign inside the interval, so the straight line between the
                // rows is split where it meets zero. From 300 W to -100 W over 10 s, that is at
                // 7.5 s: 1125 J go to the positive part and -125 J to the negative, together the
                // 1000 J of heatPart.
                const double toZero = dt * (lastHeat_ / (lastHeat_ - heat));
                const double before = (lastHeat_ / 2.0) * toZero;
                const double after = (heat / 2.0) * (dt - toZero);
                /* NaN powers fail every comparison and land here: both parts NaN. */
                (lastHeat_ > 0.0 ? f_.heatPositiveJoules : f_.heatNegativeJoules) += before;
                (heat > 0.0 ? f_.heatPositiveJoules : f_.heatNegativeJoules) += after;
            }
        } else {
            ++f_.gaps;
            f_.gapSeconds += in.seconds;
        }
    }
    haveRow_ = true;
    lastHeat_ = heat;
    lastElectrical_ = electrical;
}

// With no duration (no timed rows, or a single instant) coverage is NaN rather than a division by
// zero.
const RunFigures &RunAccounting::figures()
{
    f_.durationSeconds = f_.lastSeconds - f_.firstSeconds;
    f_.coverage = f_.durationSeconds > 0.0 ? f_.coveredSeconds / f_.durationSeconds
                                           : std::numeric_limits<double>::quiet_NaN();
    return f_;
}

} // namespace tovrane::csv
