/*
 * figures.h - the figures a rated row gains, in output order.
 */
#ifndef TOVRANE_RATE_FIGURES_H
#define TOVRANE_RATE_FIGURES_H

#include <cstddef>
#include <string_view>

#include "rating.h"
#include "table_index.h"

namespace tovrane::domain {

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

inline constexpr std::size_t kHeatPowerFigure = base::IndexOfField(kFigures, &Rating::heatPower);
inline constexpr std::size_t kElectricalPowerFigure = base::IndexOfField(kFigures, &Rating::electricalPower);
static_assert(kHeatPowerFigure < kFigureCount && kElectricalPowerFigure < kFigureCount,
              "the overall COP from the rows needs both powers among the figures");

/*
 * A cooling run's words for what a heating run calls heat and COP: its
 * figures, summary keys and labels for people, looked up by the heating
 * word. One table, so that the rated log, the summary, the periods, the
 * budget and the page all say the same. The part of a cooling run below 0
 * is heat added to the air, as a heating run's is heat drawn from it.
 */
struct ModeWord {
    const char *heating;
    const char *cooling;
};
inline constexpr ModeWord kCoolingWords[] = {
    {"heat_power", "cooling_power"},
    {"cop", "eer"},
    {"Heat power", "Cooling power"},
    {"heat power", "cooling power"},
    {"COP", "EER"},
    {"Coefficient of performance", "Energy efficiency ratio"},
    {"Heat and electrical power", "Cooling and electrical power"},
    {"overall_cop", "overall_eer"},
    {"overall COP", "overall EER"},
    {"Overall COP", "Overall EER"},
    {"overall_cop_from", "overall_eer_from"},
    {"overall COP from", "overall EER from"},
    {"heat energy / electrical energy", "cooling energy / electrical energy"},
    {"sum of heat / sum of electrical power", "sum of cooling / sum of electrical power"},
    {"heat_energy_kwh", "cooling_energy_kwh"},
    {"heat energy", "cooling energy"},
    {"heat_energy_positive_kwh", "cooling_energy_positive_kwh"},
    {"heat delivered", "cooling delivered"},
    {"heat_energy_negative_kwh", "heat_added_kwh"},
    {"heat drawn from the air", "heat added to the air"},
    {"defrost (heat power below 0)", "heat added to the air (cooling power below 0)"},
    {"period COP", "period EER"},
    {"period COP (lowest and highest)", "period EER (lowest and highest)"},
};

/* heating's word as mode says it: itself in heating, its twin from kCoolingWords in cooling. */
inline const char *ModeName(Mode mode, const char *heating)
{
    if (mode != Mode::kCooling) return heating;
    for (const ModeWord &word : kCoolingWords) {
        if (std::string_view(word.heating) == heating) return word.cooling;
    }
    return heating;
}

/* cop(heat, electrical): the module's CalculateCOP, as for each row. */
using CopFunction = double (*)(double, double);

/* J/kWh: the energies, integrated in J, are written in kWh. */
inline constexpr double kJoulesPerKilowattHour = 3.6e6;

} // namespace tovrane::domain
#endif
