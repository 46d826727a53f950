/*
 * rating.h - one operating point of an air-heating heat pump and its rating,
 * computed through the module's exports exactly as the host application
 * composes them, and the module's barometric model both ways.
 *
 * GetAirRho takes an altitude and models the air pressure there as
 *   p = p0 * exp(-(g*M*h) / (R * (T0 - L*h))).
 * A bench that measures the pressure rates with the altitude at which this
 * model gives the measured p, so that the density is the ideal-gas density
 * of the mixture at p itself. The constants are the module's.
 */
#ifndef TOVRANE_RATE_RATING_H
#define TOVRANE_RATE_RATING_H

#include <limits>

#include "tovrane_module.h"

namespace tovrane::domain {

enum class AirflowAt { kInlet, kOutlet };
enum class Mode { kHeating, kCooling };

/* Measured values at one operating point. */
struct OperatingPoint {
    double altitude = 0.0;        /* m above sea level */
    double humidity = 50.0;       /* % relative humidity of the inlet air */
    bool humidityMeasured = false; /* a column or an option: not the default the density may stand on */
    double inlet = 20.0;          /* degC, air entering the condenser */
    double outlet = 35.0;         /* degC, air leaving it */
    double airflow = 1000.0;      /* m^3/h, volumetric flow at the inlet */
    double voltage = 230.0;       /* V */
    double current = 6.5;         /* A */
    /* hPa, the measured air pressure; used instead of the altitude when pressureMeasured. */
    double pressure = std::numeric_limits<double>::quiet_NaN();
    bool pressureMeasured = false;
    /* W, a power meter's reading; used instead of voltage * current when electricalPowerMeasured. */
    double electricalPower = std::numeric_limits<double>::quiet_NaN();
    bool electricalPowerMeasured = false;
    /* degC, the inlet air's dew point; used instead of the humidity when dewpointMeasured. */
    double dewpoint = std::numeric_limits<double>::quiet_NaN();
    bool dewpointMeasured = false;
    /* %, degC: the outlet air's relative humidity or dew point, each when measured (moist_air.h). */
    double outletHumidity = std::numeric_limits<double>::quiet_NaN();
    bool outletHumidityMeasured = false;
    double outletDewpoint = std::numeric_limits<double>::quiet_NaN();
    bool outletDewpointMeasured = false;
    /* kg/h, condensate weighed off the evaporator: compared with the air side's, never rated with. */
    double condensate = std::numeric_limits<double>::quiet_NaN();
    bool condensateMeasured = false;
    /* Where the air flow is measured: its density is the air's there. */
    AirflowAt airflowAt = AirflowAt::kInlet;
    /* Heating rates the heat given to the air; cooling the (sensible) heat taken from it. */
    Mode mode = Mode::kHeating;
};

/* The altitude the density is rated at, m: the given one, or the one at the measured pressure. */
double DensityAltitude(const OperatingPoint &point);

/* The air pressure a point is rated at, hPa: the measured one, or the one modelled at the altitude. */
double AirPressure(const OperatingPoint &point);

/*
 * The altitude, m, at which the module's model gives pressureHectopascals:
 *   p      = pressureHectopascals * 100          (Pa)
 *   l      = ln(p0 / p)
 *   h      = ((R * T0) * l) / ((g*M) + (R * L) * l)
 * one binary64 rounding per step, in this order; ln is the C library's log.
 */
double AltitudeAtPressure(double pressureHectopascals);

/*
 * The pressure, hPa, that the module's model gives at altitudeMetres, in
 * GetAirRho's own order: th = T0 - L*h; x = (g*M*h) / (R*th);
 * p = exp(-x) * p0; then / 100.
 */
double ModelledPressure(double altitudeMetres);

/*
 * The module's Magnus saturation pressure over water, hPa, in GetAirRho's
 * own steps and constants: E(t) = pow(10.0, (7.5 * t) / (237.3 + t)) * 6.1078,
 * pow being the C library's, as the module's is on the same platform.
 */
double SaturationPressure(double temperature);

/*
 * The relative humidity, %, that the density is rated at, and the
 * temperature, degC, it is rated at: the inlet's, or with the flow measured
 * at the outlet the outlet's: its own, when the outlet's humidity or dew
 * point is measured, else at the inlet air's vapour pressure (which
 * heating, or cooling without condensation, keeps). One binary64 rounding a
 * step, in this order:
 *   inlet humidity  h = humidity, or with a dew point td
 *                   h = (E(td) * 100) / E(inlet)
 *   at the outlet   a measured outlet humidity ho: ho; a measured outlet
 *                   dew point tdo: (E(tdo) * 100) / E(outlet); else
 *                   h < 1 (dry air to the module): h; otherwise
 *                   (E(td) * 100) / E(outlet) with a dew point, else
 *                   (h * E(inlet)) / E(outlet)
 */
double InletHumidity(const OperatingPoint &point);
/* The humidity, %, of air at temperature whose dew point is dewpoint (degC): (E(dewpoint) * 100) / E(temperature). */
double HumidityAt(double dewpoint, double temperature);
double DensityHumidity(const OperatingPoint &point);
double DensityTemperature(const OperatingPoint &point);

/* Figures derived from one operating point. */
struct Rating {
    double density = 0.0;         /* kg/m^3, of the air where the flow is measured */
    double cp = 0.0;              /* J/(kg.K), at the mean air temperature */
    double massFlow = 0.0;        /* kg/s */
    double heatPower = 0.0;       /* W; in cooling, the cooling power */
    double electricalPower = 0.0; /* W */
    double cop = 0.0;             /* dimensionless; in cooling, the EER */
    /* With the outlet's moisture measured (moist_air.h); 0 otherwise. */
    double humidityRatioInlet = 0.0;  /* kg/kg of dry air */
    double humidityRatioOutlet = 0.0; /* kg/kg of dry air */
    /* Cooling with the outlet's moisture measured; 0 otherwise. */
    double latentPower = 0.0;       /* W, the heat of the water condensed */
    double totalCoolingPower = 0.0; /* W, cooling power (sensible) + latent */
    double condensate = 0.0;        /* kg/h, the water the air gives up */
};

/*
 *   density         = GetAirRho(DensityAltitude(point), DensityHumidity(point), DensityTemperature(point))
 *   cp              = GetAirCp((inlet + outlet) / 2)
 *   massFlow        = (airflow / 3600) * density
 *   heatPower       = CalculatePhe(massFlow, cp, outlet, inlet)      heating
 *                     CalculatePhe(massFlow, cp, inlet, outlet)      cooling
 *   electricalPower = CalculatePe(voltage, current), or the measured electricalPower
 *   cop             = CalculateCOP(heatPower, electricalPower)       in cooling, the EER
 * and with the outlet's moisture measured, RateMoisture's figures (moist_air.h).
 * With the defaults (humidity, flow at the inlet, heating, voltage and
 * current) the density is GetAirRho(DensityAltitude(point), humidity, inlet).
 */
Rating Rate(const Api &api, const OperatingPoint &point);

/*
 * The moisture figures of a rated point, into rating (its massFlow and
 * heatPower already rated): the humidity ratios at both ends, and in a
 * cooling run the latent and total power and the condensate, by the steps
 * of moist_air.h. A point without the outlet's moisture is left as it is.
 */
void RateMoisture(const OperatingPoint &point, Rating *rating);

/* The heat power (in cooling, the cooling power) of a mass flow at cp, by the point's mode. */
double HeatPower(const Api &api, const OperatingPoint &point, double massFlow, double cp);

/* The measured electrical power, or CalculatePe(voltage, current). */
double ElectricalPower(const Api &api, const OperatingPoint &point);

/* massFlow = (airflow / 3600) * density, kg/s. */
double MassFlow(const OperatingPoint &point, double density);

/*
 * The same composition from a given density and cp instead of the
 * module's: what an uncertainty evaluation shifts when it asks how much
 * the rating depends on the two model relations. Rate is
 * RateFrom(api, point, GetAirRho(...), GetAirCp(...)).
 */
Rating RateFrom(const Api &api, const OperatingPoint &point, double density, double cp);

} // namespace tovrane::domain
#endif
