#include "run_accounting.h"

#include <limits>

#include "platform_paths.h"

namespace tovrane::accounting {

void Diagnostics::Say(const std::string &message) const
{
    if (stream_ != nullptr) base::WriteMessage(stream_, message);
    if (text_ != nullptr) *text_ += message;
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
    if (!haveRow_) {
        f_.firstSeconds = row.timeSeconds;
        if (row.scale != nullptr) f_.scale = *row.scale;
    }
    f_.lastSeconds = row.timeSeconds;
    f_.lastOffsetSeconds = row.offsetSeconds;
    if (row.scale != nullptr && row.scale->iso() && row.offsetSeconds != row.scale->offsetSeconds) f_.offsetsChange = true;
    const Interval &in = row.interval;
    if (in.exists) {
        if (!f_.haveInterval || in.seconds > f_.longestIntervalSeconds) {
            f_.longestIntervalSeconds = in.seconds;
            f_.longestIntervalEndLine = row.line;
        }
        f_.haveInterval = true;
        if (in.integrated) {
            const double dt = in.seconds;
            const double heatPart = Trapezoid(lastHeat_, heat, dt);
            f_.heatEnergyJoules += heatPart;
            f_.electricalEnergyJoules += Trapezoid(lastElectrical_, electrical, dt);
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

} // namespace tovrane::accounting