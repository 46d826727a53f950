/*
 * moist_air.h - the moisture of the air at the inlet and the outlet, and
 * what a cooling run's evaporator takes out of it: the humidity ratio and
 * the enthalpy of moist air (ASHRAE Handbook - Fundamentals 2017, ch. 1,
 * eqs. 20 and 30), from the module's own Magnus saturation pressure
 * (SaturationPressure, as GetAirRho uses it) and the air pressure the point
 * is rated at (AirPressure). One binary64 rounding a step, in the order
 * written; docs/csv.md, "Total cooling", states the same steps.
 *
 *   vapour pressure   p_w = E(td) with a dew point td, else (h / 100) * E(t)     hPa
 *   humidity ratio    W   = (0.621945 * p_w) / (p - p_w)                          kg/kg dry air
 *   enthalpy          h   = (1.006 * t) + (W * (2501 + (1.86 * t)))              kJ/kg dry air
 *   dry-air flow      m_da = massFlow / (1 + W_flow), W_flow the inlet's, or the
 *                     outlet's with the flow measured there                    kg/s
 *   removed water     m_w = m_da * (W_in - W_out)                               kg/s
 *   latent            latent = (m_w * (2501 + (1.86 * t_out))) * 1000            W
 *   total cooling     total = cooling power + latent                            W
 *   condensate        m_w * 3600                                                kg/h
 */
#ifndef TOVRANE_RATE_MOIST_AIR_H
#define TOVRANE_RATE_MOIST_AIR_H

#include "rating.h"

namespace tovrane::domain {

/* Mass of water vapour over mass of dry air at equal mole fractions (M_w / M_da), as ASHRAE gives it. */
inline constexpr double kVapourToDryAir = 0.621945;
/* kJ/(kg K): dry air's specific heat in the enthalpy; water vapour's. */
inline constexpr double kEnthalpyDryAirCp = 1.006, kEnthalpyVapourCp = 1.86;
/* kJ/kg: the enthalpy of saturated water vapour at 0 degC. */
inline constexpr double kEnthalpyVapourAtZero = 2501.0;

/* The inlet air's vapour pressure, hPa: from its dew point, or its relative humidity at the inlet temperature. */
double InletVapourPressure(const OperatingPoint &point);
/* The outlet air's, from its measured dew point or relative humidity (NaN when neither is measured). */
double OutletVapourPressure(const OperatingPoint &point);

/* W = (0.621945 * p_w) / (p - p_w), kg of water per kg of dry air; both pressures in one unit. */
double HumidityRatio(double vapourPressure, double pressure);

/* h = (1.006 * t) + (W * (2501 + (1.86 * t))), kJ per kg of dry air. */
double Enthalpy(double temperature, double humidityRatio);

/* Whether the outlet's moisture is measured (a humidity or a dew point). */
inline bool OutletMoistureMeasured(const OperatingPoint &point)
{
    return point.outletHumidityMeasured || point.outletDewpointMeasured;
}

/* Whether the inlet's moisture is measured: a humidity or a dew point, not the default humidity. */
inline bool InletMoistureMeasured(const OperatingPoint &point)
{
    return point.humidityMeasured || point.dewpointMeasured;
}

/*
 * A cooling run with the outlet's moisture measured rates its latent heat
 * from both ends, so it is refused where the inlet's is the default (a
 * figure would stand on an assumed humidity): the refusal's words after
 * what names the outlet's moisture ("option '--outlet_humidity': value '92'
 * is measured in a cooling run, which ...").
 */
inline constexpr const char *kLatentNeedsInlet =
    "which rates the latent heat from both ends, and the inlet's moisture is not measured (its humidity is the "
    "default): give the inlet's humidity or dew point (a humidity or dewpoint column, or --humidity or --dewpoint)";

/* Whether a point rates the latent heat: a cooling run with the outlet's moisture measured. */
inline bool RatesLatent(const OperatingPoint &point)
{
    return point.mode == Mode::kCooling && OutletMoistureMeasured(point);
}

/* RateMoisture (rating.h) is defined with these steps, in moist_air.cpp. */

} // namespace tovrane::domain
#endif
