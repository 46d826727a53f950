/*
 * rating.h - one operating point of an air-heating heat pump and its rating,
 * computed through the module's exports exactly as the host application
 * composes them.
 */
#ifndef TOVRANE_RATE_RATING_H
#define TOVRANE_RATE_RATING_H

#include <limits>

#include "tovrane_module.h"

namespace tovrane {

/* Measured values at one operating point. */
struct OperatingPoint {
    double altitude = 0.0;        /* m above sea level */
    double humidity = 50.0;       /* % relative humidity of the inlet air */
    double inlet = 20.0;          /* degC, air entering the condenser */
    double outlet = 35.0;         /* degC, air leaving it */
    double airflow = 1000.0;      /* m^3/h, volumetric flow at the inlet */
    double voltage = 230.0;       /* V */
    double current = 6.5;         /* A */
    /* hPa, the measured air pressure; used instead of the altitude when pressureMeasured. */
    double pressure = std::numeric_limits<double>::quiet_NaN();
    bool pressureMeasured = false;
};

/* The altitude the density is rated at, m: the given one, or the one at the measured pressure. */
double DensityAltitude(const OperatingPoint &point);

/* Figures derived from one operating point. */
struct Rating {
    double density = 0.0;         /* kg/m^3, of the inlet air */
    double cp = 0.0;              /* J/(kg.K), at the mean air temperature */
    double massFlow = 0.0;        /* kg/s */
    double heatPower = 0.0;       /* W */
    double electricalPower = 0.0; /* W */
    double cop = 0.0;             /* dimensionless */
};

/*
 *   density         = GetAirRho(DensityAltitude(point), humidity, inlet)
 *   cp              = GetAirCp((inlet + outlet) / 2)
 *   massFlow        = (airflow / 3600) * density
 *   heatPower       = CalculatePhe(massFlow, cp, outlet, inlet)
 *   electricalPower = CalculatePe(voltage, current)
 *   cop             = CalculateCOP(heatPower, electricalPower)
 */
Rating Rate(const Api &api, const OperatingPoint &point);

/* massFlow = (airflow / 3600) * density, kg/s. */
double MassFlow(const OperatingPoint &point, double density);

/*
 * The same composition from a given density and cp instead of the
 * module's: what an uncertainty evaluation shifts when it asks how much
 * the rating depends on the two model relations. Rate is
 * RateFrom(api, point, GetAirRho(...), GetAirCp(...)).
 */
Rating RateFrom(const Api &api, const OperatingPoint &point, double density, double cp);

} // namespace tovrane

#endif
