#include "moisture.h"

#include <limits>

#include "moist_air.h"

namespace tovrane::accounting {

double MoistureFigures::Mean(double sum) const
{
    return rows > 0 ? sum / static_cast<double>(rows) : std::numeric_limits<double>::quiet_NaN();
}

void MoistureAccounting::Start(const domain::OperatingPoint &point)
{
    f_.measured = domain::OutletMoistureMeasured(point);
    f_.latent = domain::RatesLatent(point);
}

void MoistureAccounting::Row(const RatedRow &row)
{
    if (!f_.measured) return;
    const domain::Rating &r = *row.rating;
    ++f_.rows;
    f_.humidityRatioInletSum += r.humidityRatioInlet;
    f_.humidityRatioOutletSum += r.humidityRatioOutlet;
    if (!f_.latent) return;
    f_.latentSum += r.latentPower;
    f_.totalSum += r.totalCoolingPower;
    f_.condensateSum += r.condensate;
    if (row.timed && haveRow_ && row.interval.integrated) {
        f_.latentJoules += Trapezoid(lastLatent_, r.latentPower, row.interval.seconds);
        f_.totalJoules += Trapezoid(lastTotal_, r.totalCoolingPower, row.interval.seconds);
    }
    haveRow_ = true;
    lastLatent_ = r.latentPower;
    lastTotal_ = r.totalCoolingPower;
}

} // namespace tovrane::accounting
