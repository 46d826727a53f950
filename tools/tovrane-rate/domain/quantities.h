/*
 * quantities.h - the measured quantities of an operating point, as options
 * (--inlet 7), as columns of a measurement log (inlet) and as inputs of an
 * uncertainty (--u-inlet), in one table so that every mode agrees on names,
 * units and defaults. A new quantity is a row here (and a field of
 * OperatingPoint); uncertainty.h places it in the budget's order.
 */
#ifndef TOVRANE_RATE_QUANTITIES_H
#define TOVRANE_RATE_QUANTITIES_H

#include <array>
#include <cstddef>

#include "rating.h"
#include "table_index.h"

namespace tovrane::domain {

/* How an uncertainty's difference step is sized (uncertainty.h, StepOf). */
enum class StepRule {
    kScale,  /* on the larger of |value| and stepScale */
    kValue,  /* on |value|: the outputs curve on the scale of the value itself (1/U, 1/I in the COP) */
    kLinear, /* a long step: the outputs are linear in it, so only the rounding limits the step */
    /*
     * A dew point, which acts only through the humidity it gives: a long step
     * too, taken in that humidity (the outputs are linear in it) by the
     * humidity's slope in the dew point (uncertainty.h, DewpointPair).
     */
    kThroughHumidity,
};

struct Quantity {
    const char *name;   /* option without the leading "--", and column name */
    const char *label;  /* on the single-point rating's line */
    const char *word;   /* in a summary's lines and tables, for people */
    const char *unit;
    const char *help;
    double OperatingPoint::*field;
    /*
     * A site condition that may fall back to its default in a log. The
     * others are measurements: a log must have the column, or the option
     * must be given, or the log is refused.
     */
    bool siteCondition;
    const char *uncertaintyUnit; /* of --u-NAME: K for a temperature in degC */
    /* The scale of an uncertainty's difference step, in the unit, and how the step is sized. */
    double stepScale;
    StepRule stepRule = StepRule::kScale;
};

inline constexpr Quantity kQuantities[] = {
    {"altitude", "Altitude", "altitude", "m", "altitude above sea level", &OperatingPoint::altitude, true, "m",
     1000.0},
    {"humidity", "Relative humidity", "humidity", "%", "relative humidity of the inlet air",
     &OperatingPoint::humidity, true, "%", 100.0, StepRule::kLinear},
    {"inlet", "Inlet temperature", "inlet", "\xC2\xB0" "C", "air temperature at the inlet", &OperatingPoint::inlet,
     false, "K", 100.0},
    {"outlet", "Outlet temperature", "outlet", "\xC2\xB0" "C", "air temperature at the outlet",
     &OperatingPoint::outlet, false, "K", 100.0},
    {"airflow", "Air flow", "air flow", "m\xC2\xB3/h", "volumetric air flow at the inlet", &OperatingPoint::airflow,
     false, "m\xC2\xB3/h", 1000.0},
    {"voltage", "Voltage", "voltage", "V", "supply voltage", &OperatingPoint::voltage, false, "V", 100.0,
     StepRule::kValue},
    {"current", "Current", "current", "A", "supply current", &OperatingPoint::current, false, "A", 10.0,
     StepRule::kValue},
    /* Measured, it replaces the altitude (rating.h, AltitudeAtPressure); absent, it is modelled from it. */
    {"pressure", "Air pressure", "pressure", "hPa", "measured air pressure", &OperatingPoint::pressure, true, "hPa",
     1000.0},
    /*
     * Measured, each replaces what stands for it otherwise: a power meter's
     * reading voltage * current, a dew point the humidity. Absent, they are
     * not part of the rating (nor of a summary).
     */
    {"electrical_power", "Electrical power", "electrical power", "W",
     "electrical power from a power meter, used instead of voltage \xC3\x97 current",
     &OperatingPoint::electricalPower, true, "W", 1000.0, StepRule::kValue},
    {"dewpoint", "Dew point", "dew point", "\xC2\xB0" "C", "dew point of the inlet air, used instead of the humidity",
     &OperatingPoint::dewpoint, true, "K", 100.0, StepRule::kThroughHumidity},
    /*
     * The outlet's moisture, measured, rates the latent heat of a cooling
     * run (moist_air.h) and, with the flow at the outlet, its density; a
     * measured humidity wins over a dew point, as at the inlet.
     */
    {"outlet_humidity", "Outlet humidity", "outlet humidity", "%", "relative humidity of the outlet air",
     &OperatingPoint::outletHumidity, true, "%", 100.0},
    {"outlet_dewpoint", "Outlet dew point", "outlet dew point", "\xC2\xB0" "C",
     "dew point of the outlet air, used instead of the outlet humidity", &OperatingPoint::outletDewpoint, true, "K",
     100.0},
    /* A check of the air side, never rated with: the condensate weighed off the evaporator, as a rate. */
    {"condensate", "Weighed condensate", "weighed condensate", "kg/h",
     "condensate weighed off the evaporator, as a rate over the row's interval", &OperatingPoint::condensate, true,
     "kg/h", 10.0},
};

inline constexpr std::size_t kQuantityCount = sizeof kQuantities / sizeof kQuantities[0];

/* One flag per kQuantities entry. */
using QuantityFlags = std::array<bool, kQuantityCount>;

inline constexpr std::size_t kAltitudeQuantity = base::IndexOfField(kQuantities, &OperatingPoint::altitude);
inline constexpr std::size_t kPressureQuantity = base::IndexOfField(kQuantities, &OperatingPoint::pressure);
inline constexpr std::size_t kHumidityQuantity = base::IndexOfField(kQuantities, &OperatingPoint::humidity);
inline constexpr std::size_t kVoltageQuantity = base::IndexOfField(kQuantities, &OperatingPoint::voltage);
inline constexpr std::size_t kCurrentQuantity = base::IndexOfField(kQuantities, &OperatingPoint::current);
inline constexpr std::size_t kElectricalPowerQuantity =
    base::IndexOfField(kQuantities, &OperatingPoint::electricalPower);
inline constexpr std::size_t kDewpointQuantity = base::IndexOfField(kQuantities, &OperatingPoint::dewpoint);
inline constexpr std::size_t kOutletHumidityQuantity =
    base::IndexOfField(kQuantities, &OperatingPoint::outletHumidity);
inline constexpr std::size_t kOutletDewpointQuantity =
    base::IndexOfField(kQuantities, &OperatingPoint::outletDewpoint);
inline constexpr std::size_t kCondensateQuantity = base::IndexOfField(kQuantities, &OperatingPoint::condensate);

/* A quantity that takes part, and is shown, only when it is measured (a column, or its option). */
inline constexpr bool OnlyWhenMeasured(std::size_t q)
{
    return q == kElectricalPowerQuantity || q == kDewpointQuantity || q == kOutletHumidityQuantity ||
           q == kOutletDewpointQuantity || q == kCondensateQuantity;
}

/* The flag of OperatingPoint that says a quantity is measured, for those that may be absent. */
inline bool *MeasuredFlag(OperatingPoint *point, std::size_t q)
{
    if (q == kPressureQuantity) return &point->pressureMeasured;
    if (q == kElectricalPowerQuantity) return &point->electricalPowerMeasured;
    if (q == kDewpointQuantity) return &point->dewpointMeasured;
    if (q == kOutletHumidityQuantity) return &point->outletHumidityMeasured;
    if (q == kOutletDewpointQuantity) return &point->outletDewpointMeasured;
    if (q == kCondensateQuantity) return &point->condensateMeasured;
    return nullptr;
}

inline bool IsMeasured(const OperatingPoint &point, std::size_t q)
{
    if (q == kPressureQuantity) return point.pressureMeasured;
    if (q == kElectricalPowerQuantity) return point.electricalPowerMeasured;
    if (q == kDewpointQuantity) return point.dewpointMeasured;
    if (q == kOutletHumidityQuantity) return point.outletHumidityMeasured;
    if (q == kOutletDewpointQuantity) return point.outletDewpointMeasured;
    if (q == kCondensateQuantity) return point.condensateMeasured;
    return false;
}

} // namespace tovrane::domain
#endif
