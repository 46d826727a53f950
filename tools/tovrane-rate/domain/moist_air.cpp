#include "moist_air.h"

#include <limits>

namespace tovrane::domain {

namespace {
constexpr double kPercent = 100.0;
constexpr double kJoulesPerKilojoule = 1000.0;
constexpr double kSecondsPerHour = 3600.0;
} // namespace

double InletVapourPressure(const OperatingPoint &point)
{
    if (point.dewpointMeasured) return SaturationPressure(point.dewpoint);
    return (point.humidity / kPercent) * SaturationPressure(point.inlet);
}

double OutletVapourPressure(const OperatingPoint &point)
{
    /* A measured humidity wins over a dew point, at the outlet as at the inlet (sources.h). */
    if (point.outletHumidityMeasured) return (point.outletHumidity / kPercent) * SaturationPressure(point.outlet);
    if (point.outletDewpointMeasured) return SaturationPressure(point.outletDewpoint);
    return std::numeric_limits<double>::quiet_NaN();
}

double HumidityRatio(double vapourPressure, double pressure)
{
    return (kVapourToDryAir * vapourPressure) / (pressure - vapourPressure);
}

double Enthalpy(double temperature, double humidityRatio)
{
    return (kEnthalpyDryAirCp * temperature) +
           (humidityRatio * (kEnthalpyVapourAtZero + (kEnthalpyVapourCp * temperature)));
}

void RateMoisture(const OperatingPoint &point, Rating *rating)
{
    if (!OutletMoistureMeasured(point)) return;
    const double pressure = AirPressure(point);
    rating->humidityRatioInlet = HumidityRatio(InletVapourPressure(point), pressure);
    rating->humidityRatioOutlet = HumidityRatio(OutletVapourPressure(point), pressure);
    if (point.mode != Mode::kCooling) return;
    const double flowRatio =
        point.airflowAt == AirflowAt::kOutlet ? rating->humidityRatioOutlet : rating->humidityRatioInlet;
    const double dryAirFlow = rating->massFlow / (1.0 + flowRatio);
    const double water = dryAirFlow * (rating->humidityRatioInlet - rating->humidityRatioOutlet);
    rating->latentPower =
        (water * (kEnthalpyVapourAtZero + (kEnthalpyVapourCp * point.outlet))) * kJoulesPerKilojoule;
    rating->totalCoolingPower = rating->heatPower + rating->latentPower;
    rating->condensate = water * kSecondsPerHour;
}

} // namespace tovrane::domain
