#include "rating.h"

#include <cmath>

namespace tovrane::domain {

namespace {

constexpr double kSeaLevelPressure = 101325.0;    /* p0, Pa */
constexpr double kSeaLevelTemperature = 288.15;   /* T0, K */
constexpr double kLapseRate = 0.0065;             /* L, K/m */
constexpr double kGravityTimesMolarMass = 0.28404373326; /* g*M, (m/s^2)(kg/mol), as the module folds it */
constexpr double kGasConstant = 8.31447;          /* R, J/(mol.K) */
constexpr double kPascalsPerHectopascal = 100.0;  /* Pa/hPa */

} // namespace

double DensityAltitude(const OperatingPoint &point)
{
    return point.pressureMeasured ? AltitudeAtPressure(point.pressure) : point.altitude;
}

double AirPressure(const OperatingPoint &point)
{
    return point.pressureMeasured ? point.pressure : ModelledPressure(point.altitude);
}

double SaturationPressure(double temperature)
{
    const double magnusA = 7.5;             /* dimensionless */
    const double magnusB = 237.3;           /* degC */
    const double saturationAtZero = 6.1078; /* E0, hPa */
    return std::pow(10.0, (magnusA * temperature) / (magnusB + temperature)) * saturationAtZero;
}

namespace {
constexpr double kPercent = 100.0;
constexpr double kDryBelowPercent = 1.0; /* GetAirRho takes the air as dry below it */
} // namespace

double HumidityAt(double dewpoint, double temperature)
{
    return (SaturationPressure(dewpoint) * kPercent) / SaturationPressure(temperature);
}

double InletHumidity(const OperatingPoint &point)
{
    if (!point.dewpointMeasured) return point.humidity;
    return HumidityAt(point.dewpoint, point.inlet);
}

double DensityHumidity(const OperatingPoint &point)
{
    const double inlet = InletHumidity(point);
    if (point.airflowAt == AirflowAt::kInlet) return inlet;
    /* Measured there, the outlet's own: water condensed on the way has left the inlet's vapour pressure behind. */
    if (point.outletHumidityMeasured) return point.outletHumidity;
    if (point.outletDewpointMeasured) return HumidityAt(point.outletDewpoint, point.outlet);
    if (inlet < kDryBelowPercent) return inlet;
    if (point.dewpointMeasured) return HumidityAt(point.dewpoint, point.outlet);
    return (inlet * SaturationPressure(point.inlet)) / SaturationPressure(point.outlet);
}

double DensityTemperature(const OperatingPoint &point)
{
    return point.airflowAt == AirflowAt::kOutlet ? point.outlet : point.inlet;
}

double HeatPower(const Api &api, const OperatingPoint &point, double massFlow, double cp)
{
    return point.mode == Mode::kCooling ? api.CalculatePhe4(massFlow, cp, point.inlet, point.outlet)
                                        : api.CalculatePhe4(massFlow, cp, point.outlet, point.inlet);
}

double ElectricalPower(const Api &api, const OperatingPoint &point)
{
    return point.electricalPowerMeasured ? point.electricalPower : api.CalculatePe(point.voltage, point.current);
}

double MassFlow(const OperatingPoint &point, double density)
{
    const double secondsPerHour = 3600.0; /* s/h */
    return (point.airflow / secondsPerHour) * density;
}

Rating RateFrom(const Api &api, const OperatingPoint &point, double density, double cp)
{
    Rating r;
    r.density = density;
    r.cp = cp;
    r.massFlow = MassFlow(point, r.density);
    r.heatPower = HeatPower(api, point, r.massFlow, r.cp);
    r.electricalPower = ElectricalPower(api, point);
    r.cop = api.CalculateCOP(r.heatPower, r.electricalPower);
    RateMoisture(point, &r);
    return r;
}

Rating Rate(const Api &api, const OperatingPoint &point)
{
    return RateFrom(api, point,
                    api.GetAirRho(DensityAltitude(point), DensityHumidity(point), DensityTemperature(point)),
                    api.GetAirCp((point.inlet + point.outlet) / 2.0));
}

double AltitudeAtPressure(double pressureHectopascals)
{
    const double pressure = pressureHectopascals * kPascalsPerHectopascal;
    const double logRatio = std::log(kSeaLevelPressure / pressure);
    const double numerator = (kGasConstant * kSeaLevelTemperature) * logRatio;
    const double denominator = kGravityTimesMolarMass + (kGasConstant * kLapseRate) * logRatio;
    return numerator / denominator;
}

double ModelledPressure(double altitudeMetres)
{
    const double altitudeTemperature = kSeaLevelTemperature - (kLapseRate * altitudeMetres);
    const double exponent = (kGravityTimesMolarMass * altitudeMetres) / (kGasConstant * altitudeTemperature);
    return (std::exp(-exponent) * kSeaLevelPressure) / kPascalsPerHectopascal;
}

} // namespace tovrane::domain