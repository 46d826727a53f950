/*
 * Rates one operating point by preparing the inputs of the module's functions and chaining their
 * results. Rate obtains density and heat capacity, then RateFrom derives mass flow, heat,
 * electrical power and COP from them. Altitude, humidity and temperature for the density are
 * chosen by what was measured and where the airflow was taken.
 */
#include "rating.h"

#include <cmath>

#include "barometric.h"

namespace tovrane {

double DensityAltitude(const OperatingPoint &point)
{
    return point.pressureMeasured ? AltitudeAtPressure(point.pressure) : point.altitude;
}

double SaturationPressure(double temperature)
{
    const double magnusA = 7.5;             /* dimensionless */
    const double magnusB = 237.3;           /* degC */
    const double saturationAtZero = 6.1078; /* E0, hPa */
    // The exponent is 0 at 0 degC, giving 6.1078 hPa; 20 degC gives about 23.4 hPa. A temperature
    // of -237.3 would divide by zero.
    return std::pow(10.0, (magnusA * temperature) / (magnusB + temperature)) * saturationAtZero;
}

namespace {
constexpr double kPercent = 100.0;
constexpr double kDryBelowPercent = 1.0; /* GetAirRho takes the air as dry below it */
} // namespace

double InletHumidity(const OperatingPoint &point)
{
    if (!point.dewpointMeasured) return point.humidity;
    return (SaturationPressure(point.dewpoint) * kPercent) / SaturationPressure(point.inlet);
}

double DensityHumidity(const OperatingPoint &point)
{
    const double inlet = InletHumidity(point);
    // Moving from inlet to outlet keeps the vapour pressure and changes the saturation: 50 % at 20
    // degC becomes about 20.8 % at 35 degC.
    if (point.airflowAt == AirflowAt::kInlet || inlet < kDryBelowPercent) return inlet;
    if (point.dewpointMeasured) return (SaturationPressure(point.dewpoint) * kPercent) / SaturationPressure(point.outlet);
    return (inlet * SaturationPressure(point.inlet)) / SaturationPressure(point.outlet);
}

double DensityTemperature(const OperatingPoint &point)
{
    return point.airflowAt == AirflowAt::kOutlet ? point.outlet : point.inlet;
}

double HeatPower(const Api &api, const OperatingPoint &point, double massFlow, double cp)
{
    // The temperatures swap places with the mode, so the side expected to be warmer is passed
    // first.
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
    // Order matters: mass flow feeds the heat power, which feeds the COP.
    r.massFlow = MassFlow(point, r.density);
    r.heatPower = HeatPower(api, point, r.massFlow, r.cp);
    r.electricalPower = ElectricalPower(api, point);
    r.cop = api.CalculateCOP(r.heatPower, r.electricalPower);
    return r;
}

Rating Rate(const Api &api, const OperatingPoint &point)
{
    return RateFrom(api, point, api.GetAirRho(DensityAltitude(point), DensityHumidity(point), DensityTemperature(point)),
                    api.GetAirCp((point.inlet + point.outlet) / 2.0));
}

} // namespace tovrane
