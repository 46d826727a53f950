#include "rating.h"

#include "barometric.h"

namespace tovrane {

double DensityAltitude(const OperatingPoint &point)
{
    return point.pressureMeasured ? AltitudeAtPressure(point.pressure) : point.altitude;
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
    r.heatPower = api.CalculatePhe4(r.massFlow, r.cp, point.outlet, point.inlet);
    r.electricalPower = api.CalculatePe(point.voltage, point.current);
    r.cop = api.CalculateCOP(r.heatPower, r.electricalPower);
    return r;
}

Rating Rate(const Api &api, const OperatingPoint &point)
{
    return RateFrom(api, point, api.GetAirRho(DensityAltitude(point), point.humidity, point.inlet),
                    api.GetAirCp((point.inlet + point.outlet) / 2.0));
}

} // namespace tovrane
