#include "display_units.h"

#include <cmath>

#include "figures.h"
#include "quantities.h"
#include "units.h"

namespace tovrane::domain {

namespace {

using Op = UnitStep::Op;

/* The US unit of each measure and the steps that take a value in the tool's unit to it, as docs/csv.md has them. */
struct UsUnit {
    Measure measure;
    Unit unit; /* toolUnit: the tool's; spellings: the US unit as shown */
};

constexpr UsUnit kUsUnits[] = {
    {Measure::kTemperature,
     {"\xC2\xB0" "C", "\xC2\xB0" "F", {{Op::kMultiply, 9.0}, {Op::kDivide, 5.0}, {Op::kAdd, 32.0}}, 3}},
    {Measure::kTemperatureDifference, {"K", "\xC2\xB0" "F", {{Op::kMultiply, 9.0}, {Op::kDivide, 5.0}}, 2}},
    {Measure::kAirflow, {"m\xC2\xB3/h", "cfm", {{Op::kDivide, kCubicMetresPerHourPerCfm}}, 1}},
    {Measure::kHeatPower, {"W", "Btu/h", {{Op::kMultiply, 3600.0}, {Op::kDivide, kJoulesPerBtu}}, 2}},
    {Measure::kHeatEnergy, {"kWh", "Btu", {{Op::kMultiply, 3.6e6}, {Op::kDivide, kJoulesPerBtu}}, 2}},
    {Measure::kEer, {"W/W", "Btu/(W\xC2\xB7h)", {{Op::kMultiply, 3600.0}, {Op::kDivide, kJoulesPerBtu}}, 2}},
};

const Unit *UsUnitOf(Measure measure)
{
    for (const UsUnit &u : kUsUnits) {
        if (u.measure == measure) return &u.unit;
    }
    return nullptr;
}

} // namespace

const char *DisplayUnitsName(DisplayUnits units) { return units == DisplayUnits::kUs ? "us" : "si"; }

Measure QuantityMeasure(std::size_t q)
{
    const std::string_view unit = kQuantities[q].unit;
    if (unit == "\xC2\xB0" "C") return Measure::kTemperature;
    if (unit == "m\xC2\xB3/h") return Measure::kAirflow;
    return Measure::kNone;
}

Measure FigureMeasure(std::size_t f, Mode mode)
{
    if (f == kHeatPowerFigure || f == kLatentPowerFigure || f == kTotalCoolingPowerFigure) return Measure::kHeatPower;
    if (f == kCopFigure && mode == Mode::kCooling) return Measure::kEer;
    return Measure::kNone;
}

Measure DifferenceOf(Measure m) { return m == Measure::kTemperature ? Measure::kTemperatureDifference : m; }

Displayed ForDisplay(DisplayUnits units, Measure measure, double value, double expanded, const char *toolUnit)
{
    const Unit *us = units == DisplayUnits::kUs ? UsUnitOf(measure) : nullptr;
    if (us == nullptr) return {value, expanded, toolUnit};
    const Unit *difference = UsUnitOf(DifferenceOf(measure));
    Displayed shown{Converted(*us, value), Converted(*difference, expanded), us->spellings};
    if (measure == Measure::kHeatEnergy && std::fabs(shown.value) >= kKiloBtuFrom) {
        constexpr double kBtuPerKiloBtu = 1000.0;
        shown = {shown.value / kBtuPerKiloBtu, shown.expanded / kBtuPerKiloBtu, "kBtu"};
    }
    return shown;
}

const char *DisplayUnit(DisplayUnits units, Measure measure, const char *toolUnit)
{
    const Unit *us = units == DisplayUnits::kUs ? UsUnitOf(measure) : nullptr;
    return us == nullptr ? toolUnit : us->spellings;
}

} // namespace tovrane::domain
