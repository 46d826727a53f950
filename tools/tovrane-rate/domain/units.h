/*
 * units.h - the units a log's column (or --unit) may give a quantity in,
 * and how a reading becomes the tool's unit. A quantity's units are those
 * of its kind, found by the tool's unit in quantities.h (every quantity in
 * degC takes the temperatures, in W the powers), so a new quantity has its
 * units without a row here. Each conversion is a fixed sequence of
 * binary64 operations with the constants written in docs/csv.md; the
 * tool's own unit converts by no operation at all.
 */
#ifndef TOVRANE_RATE_UNITS_H
#define TOVRANE_RATE_UNITS_H

#include <string>
#include <string_view>

namespace tovrane::domain {

/* One binary64 operation of a conversion: value = value OP constant. */
struct UnitStep {
    enum class Op { kAdd, kSubtract, kMultiply, kDivide } op;
    double constant;
};

struct Unit {
    const char *toolUnit;   /* the unit the tool rates in ("\u00b0C", "s") */
    const char *spellings;  /* '|'-separated, the first as shown ("K", "\u00b0F|degF|F") */
    UnitStep steps[3];
    int stepCount;
};

/* m\u00b3/h per cfm: 1 ft = 0.3048 m exactly, 0.3048^3 x 60 = 1.69901079552 exactly in decimal (the nearest binary64). */
inline constexpr double kCubicMetresPerHourPerCfm = 1.69901079552;

/* The tool's unit of the time column. */
inline constexpr const char *kTimeUnit = "s";

/*
 * The unit text names for a quantity in toolUnit (its spelling compared
 * without regard to case), or nullptr.
 */
const Unit *FindUnit(const char *toolUnit, std::string_view text);

/*
 * For a refusal of a power's unit: what to say where text is an energy's
 * (Wh, kWh, MWh, J, kJ, MJ: an energy register's reading, which is no power);
 * else empty.
 */
std::string EnergyNotPower(std::string_view text);

/* "°C, degC, C, K, °F, ...": the spellings FindUnit takes for toolUnit, for messages. */
std::string UnitSpellings(const char *toolUnit);

/* value in unit, in the tool's unit: the steps in order, each one binary64 rounding. */
inline double Converted(const Unit &unit, double value)
{
    for (int i = 0; i < unit.stepCount; ++i) {
        const UnitStep &s = unit.steps[i];
        switch (s.op) {
        case UnitStep::Op::kAdd: value = value + s.constant; break;
        case UnitStep::Op::kSubtract: value = value - s.constant; break;
        case UnitStep::Op::kMultiply: value = value * s.constant; break;
        case UnitStep::Op::kDivide: value = value / s.constant; break;
        }
    }
    return value;
}

/* A value in the tool's unit, back in unit: the steps undone in reverse order (Converted may not give value back). */
double Unconverted(const Unit &unit, double value);

/*
 * A value in the tool's unit as a number in unit that converts back to it
 * exactly: of those within a few ulps of the undone conversion, the one
 * with the fewest digits (64001 ms, not 64001.00000000001; 0, not -0),
 * else the undone conversion itself.
 */
double InUnit(const Unit &unit, double value);

} // namespace tovrane::domain
#endif
