/*
 * figures.h - the figures a rated row gains, in output order.
 */
#ifndef TOVRANE_RATE_FIGURES_H
#define TOVRANE_RATE_FIGURES_H

#include <cstddef>

#include "rating.h"
#include "table_index.h"

namespace tovrane::csv {

/* The figures a row gains, in output order. */
struct Figure {
    const char *name;   /* column name and JSON key */
    const char *unit;
    double Rating::*field;
};

inline constexpr Figure kFigures[] = {
    {"density", "kg/m\xC2\xB3", &Rating::density},
    {"cp", "J/(kg\xC2\xB7K)", &Rating::cp},
    {"mass_flow", "kg/s", &Rating::massFlow},
    {"heat_power", "W", &Rating::heatPower},
    {"electrical_power", "W", &Rating::electricalPower},
    {"cop", "", &Rating::cop},
};
inline constexpr std::size_t kFigureCount = sizeof kFigures / sizeof kFigures[0];

inline constexpr std::size_t kHeatPowerFigure = IndexOfField(kFigures, &Rating::heatPower);
inline constexpr std::size_t kElectricalPowerFigure = IndexOfField(kFigures, &Rating::electricalPower);
static_assert(kHeatPowerFigure < kFigureCount && kElectricalPowerFigure < kFigureCount,
              "the overall COP from the rows needs both powers among the figures");

/* cop(heat, electrical): the module's CalculateCOP, as for each row. */
using CopFunction = double (*)(double, double);

/* J/kWh: the energies, integrated in J, are written in kWh. */
inline constexpr double kJoulesPerKilowattHour = 3.6e6;

} // namespace tovrane::csv

#endif
