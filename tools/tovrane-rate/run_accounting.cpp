#include "run_accounting.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "csv_values.h"
#include "numbers.h"

namespace tovrane::csv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
/* The years an ISO time's four digits hold: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, s since 1970. */
constexpr double kFirstIsoUnixSeconds = -62167219200.0;
constexpr double kLastIsoUnixSeconds = 253402300799.0;

} // namespace

std::string FormatTime(const TimeScale &scale, double seconds)
{
    if (!scale.iso || !std::isfinite(seconds)) return Shortest(seconds);
    const double whole = std::floor(seconds);
    const double fraction = seconds - whole;
    /* Beyond the four-digit years (the end of a period of millennia): the seconds since 1970. */
    const double unixWhole = static_cast<double>(scale.originUnixSeconds) + whole;
    if (!(unixWhole >= kFirstIsoUnixSeconds && unixWhole <= kLastIsoUnixSeconds)) {
        return Shortest(static_cast<double>(scale.originUnixSeconds) + seconds);
    }
    const std::int64_t unix = scale.originUnixSeconds + static_cast<std::int64_t>(whole);
    const std::int64_t days = (unix >= 0 ? unix : unix - (kSecondsPerDay - 1)) / kSecondsPerDay;
    const std::int64_t inDay = unix - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(year), month, day,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    std::string out = text;
    if (fraction > 0.0) {
        std::snprintf(text, sizeof text, "%.9f", fraction);
        std::string digits = text + 1; /* ".ddddddddd" */
        while (digits.size() > 2 && digits.back() == '0') digits.pop_back();
        out += digits;
    }
    return out + "Z";
}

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
    if (!haveRow_) f_.firstSeconds = row.timeSeconds;
    f_.lastSeconds = row.timeSeconds;
    const Interval &in = row.interval;
    if (in.exists) {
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

const RunFigures &RunAccounting::figures()
{
    f_.durationSeconds = f_.lastSeconds - f_.firstSeconds;
    f_.coverage = f_.durationSeconds > 0.0 ? f_.coveredSeconds / f_.durationSeconds
                                           : std::numeric_limits<double>::quiet_NaN();
    return f_;
}

} // namespace tovrane::csv
