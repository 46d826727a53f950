/*
 * figures.h - the figures a rated row gains, in output order.
 */
#ifndef TOVRANE_RATE_FIGURES_H
#define TOVRANE_RATE_FIGURES_H

#include <cstddef>

#include "rating.h"
#include "table_index.h"

namespace tovrane::domain {

/* A word that a heating run and a cooling run say each their own way, by the mode. */
struct Said {
    const char *heating;
    const char *cooling;
    const char *In(Mode mode) const { return mode == Mode::kCooling ? cooling : heating; }
};

/* The figures a row gains, in output order. */
struct Figure {
    Said name;              /* column name and JSON key */
    Said label;             /* for people */
    const char *unit;       /* in the rated log's units row: "" for the COP */
    const char *personUnit; /* beside a value for people: W/W for the COP and the EER */
    double Rating::*field;
    /* Rated only where the latent heat is (a cooling run with the outlet's moisture measured, moist_air.h). */
    bool latentOnly = false;
};

inline constexpr Figure kFigures[] = {
    {{"density", "density"}, {"air density", "air density"}, "kg/m\xC2\xB3", "kg/m\xC2\xB3", &Rating::density},
    {{"cp", "cp"}, {"specific heat", "specific heat"}, "J/(kg\xC2\xB7K)", "J/(kg\xC2\xB7K)", &Rating::cp},
    {{"mass_flow", "mass_flow"}, {"mass flow", "mass flow"}, "kg/s", "kg/s", &Rating::massFlow},
    {{"heat_power", "cooling_power"}, {"heat power", "cooling power"}, "W", "W", &Rating::heatPower},
    {{"electrical_power", "electrical_power"}, {"electrical power", "electrical power"}, "W", "W",
     &Rating::electricalPower},
    {{"cop", "eer"}, {"COP", "EER"}, "", "W/W", &Rating::cop},
    {{"latent_power", "latent_power"}, {"latent power", "latent power"}, "W", "W", &Rating::latentPower, true},
    {{"total_cooling_power", "total_cooling_power"}, {"total cooling power", "total cooling power"}, "W", "W",
     &Rating::totalCoolingPower, true},
};
inline constexpr std::size_t kFigureCount = sizeof kFigures / sizeof kFigures[0];

inline constexpr std::size_t kHeatPowerFigure = base::IndexOfField(kFigures, &Rating::heatPower);
inline constexpr std::size_t kElectricalPowerFigure = base::IndexOfField(kFigures, &Rating::electricalPower);
inline constexpr std::size_t kCopFigure = base::IndexOfField(kFigures, &Rating::cop);
inline constexpr std::size_t kLatentPowerFigure = base::IndexOfField(kFigures, &Rating::latentPower);
inline constexpr std::size_t kTotalCoolingPowerFigure = base::IndexOfField(kFigures, &Rating::totalCoolingPower);

/* Whether a run rates figure f: latent says it rates the latent heat (RatesLatent). */
inline bool FigureRated(std::size_t f, bool latent) { return latent || !kFigures[f].latentOnly; }

static_assert(kHeatPowerFigure < kFigureCount && kElectricalPowerFigure < kFigureCount && kCopFigure < kFigureCount,
              "the overall COP from the rows needs both powers among the figures");

/*
 * A cooling run's words for what a heating run calls heat and COP, beyond
 * the figures' own: its summary keys and labels for people. One table, so
 * that the rated log, the summary, the periods, the budget and the page all
 * say the same. The part of a cooling run below 0 is heat added to the
 * air, as a heating run's is heat drawn from it.
 */
enum class Word : std::size_t {
    kHeatPowerTitle,  /* "Heat power" */
    kCopInFull,       /* "Coefficient of performance" */
    kPowers,          /* "Heat and electrical power" */
    kOverallCopKey,
    kOverallCop,
    kOverallCopTitle,
    kOverallCopFromKey,
    kOverallCopFrom,
    kCopFromEnergy,
    kCopFromSums,
    kHeatEnergyKey,
    kHeatEnergy,
    kHeatDeliveredKey,
    kHeatDelivered,
    kHeatDrawnKey,
    kHeatDrawn,
    kDefrost,
    kPeriodCop,
    kPeriodCopBand,
    kCount
};

inline constexpr Said kWords[] = {
    {"Heat power", "Cooling power"},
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
static_assert(sizeof kWords / sizeof kWords[0] == static_cast<std::size_t>(Word::kCount), "one row a Word");

/* word as mode says it. */
inline const char *Say(Mode mode, Word word) { return kWords[static_cast<std::size_t>(word)].In(mode); }

/* A figure's name and label as mode says them. */
inline const char *FigureName(std::size_t figure, Mode mode) { return kFigures[figure].name.In(mode); }
inline const char *FigureLabel(std::size_t figure, Mode mode) { return kFigures[figure].label.In(mode); }

/*
 * A cooling run that rates the latent heat names its EER on the total
 * cooling power beside the (sensible) EER: CalculateCOP(total, electrical).
 * Its names for programs and words for people, of a point and of a log,
 * and the words the sensible figures are then given.
 */
inline constexpr const char *kTotalEerName = "total_eer";
inline constexpr const char *kTotalEerLabel = "EER on the total";
inline constexpr const char *kOverallTotalEerKey = "overall_total_eer";
inline constexpr const char *kOverallTotalEer = "overall EER on the total";
inline constexpr const char *kSensibleEerLabel = "EER on the sensible";
inline constexpr const char *kOverallSensibleEer = "overall EER on the sensible";

/* cop(heat, electrical): the module's CalculateCOP, as for each row. */
using CopFunction = double (*)(double, double);

/* J/kWh: the energies, integrated in J, are written in kWh. */
inline constexpr double kJoulesPerKilowattHour = 3.6e6;

} // namespace tovrane::domain
#endif
