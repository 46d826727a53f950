/*
 * display_units.h - the units a person reads figures in (--display-units):
 * the tool's own (SI), or US customary ones for temperatures, air flows,
 * heat powers, heat energies and the EER. Only what a person reads is
 * converted, here, as the views show a value: the rated log, the periods
 * and the JSON keep the tool's units. Each conversion is a fixed sequence
 * of binary64 operations (units.h's steps) with the constants docs/csv.md
 * states, its one home.
 */
#ifndef TOVRANE_RATE_DISPLAY_UNITS_H
#define TOVRANE_RATE_DISPLAY_UNITS_H

#include <cstddef>

#include "rating.h"

namespace tovrane::domain {

enum class DisplayUnits { kSi, kUs };

/* "si", "us": the option's words and the JSON's. */
const char *DisplayUnitsName(DisplayUnits units);

/* What a value for people measures, where the display's units may differ from the tool's. */
enum class Measure {
    kNone,                  /* shown in the tool's unit whatever the display */
    kTemperature,           /* °C */
    kTemperatureDifference, /* K: a deviation, a tolerance, a standard deviation, an uncertainty of a temperature */
    kAirflow,               /* m³/h */
    kHeatPower,             /* W of heat: heat, cooling, latent and total power */
    kHeatEnergy,            /* kWh of heat */
    kEer,                   /* W/W of a cooling run */
};

/* J per Btu (the International Table Btu), exactly. */
inline constexpr double kJoulesPerBtu = 1055.05585262;
/* From this many Btu on (in magnitude), an energy is shown in kBtu. */
inline constexpr double kKiloBtuFrom = 10000.0;

/* The measure of quantity q (kQuantities): its temperatures and its air flow; the others none. */
Measure QuantityMeasure(std::size_t q);
/* The measure of figure f (kFigures) as mode rates it: a cooling run's EER is one, a heating run's COP none. */
Measure FigureMeasure(std::size_t f, Mode mode);
/* The measure of a difference of two values of m: a temperature's is a temperature difference. */
Measure DifferenceOf(Measure m);

/* A value as a person reads it: the number, its expanded uncertainty (NaN for none) and its unit. */
struct Displayed {
    double value;
    double expanded;
    const char *unit;
};

/*
 * value, in the tool's unit toolUnit, and its expanded uncertainty U (NaN
 * for none) in units: in SI as they are; in US units by the measure's
 * steps, U by those of its difference (no offset), an energy in kBtu from
 * kKiloBtuFrom Btu on (U with it). toolUnit is also the unit of a measure
 * of none.
 */
Displayed ForDisplay(DisplayUnits units, Measure measure, double value, double expanded, const char *toolUnit);

/* The unit a person reads a measure in, beside no value (a table's unit column): an energy's is Btu. */
const char *DisplayUnit(DisplayUnits units, Measure measure, const char *toolUnit);

} // namespace tovrane::domain
#endif
