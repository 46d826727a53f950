#include "units.h"

#include <cmath>
#include <cstring>

#include "numbers.h"

namespace tovrane::domain {

namespace {

using Op = UnitStep::Op;

constexpr const char *kDegC = "\xC2\xB0" "C";
constexpr const char *kCubicPerHour = "m\xC2\xB3/h";

/* The tool's unit first in each kind: it converts by no step. Constants as docs/csv.md states them. */
constexpr Unit kUnits[] = {
    {kDegC, "\xC2\xB0" "C|\xE2\x84\x83|degC|deg C|C", {}, 0},
    {kDegC, "K", {{Op::kSubtract, 273.15}}, 1},
    {kDegC, "\xC2\xB0" "F|\xE2\x84\x89|degF|deg F|F", {{Op::kSubtract, 32.0}, {Op::kMultiply, 5.0}, {Op::kDivide, 9.0}}, 3},
    {kCubicPerHour, "m\xC2\xB3/h|m3/h|m^3/h", {}, 0},
    {kCubicPerHour, "m\xC2\xB3/s|m3/s|m^3/s", {{Op::kMultiply, 3600.0}}, 1},
    {kCubicPerHour, "l/s", {{Op::kMultiply, 3600.0}, {Op::kDivide, 1000.0}}, 2},
    {kCubicPerHour, "l/min", {{Op::kMultiply, 60.0}, {Op::kDivide, 1000.0}}, 2},
    {kCubicPerHour, "l/h", {{Op::kDivide, 1000.0}}, 1},
    {kCubicPerHour, "cfm", {{Op::kMultiply, kCubicMetresPerHourPerCfm}}, 1},
    {"%", "%|%RH|RH%|% RH", {}, 0},
    {"%", "fraction", {{Op::kMultiply, 100.0}}, 1},
    {"hPa", "hPa|mbar", {}, 0},
    {"hPa", "kPa", {{Op::kMultiply, 10.0}}, 1},
    {"hPa", "Pa", {{Op::kDivide, 100.0}}, 1},
    {"hPa", "bar", {{Op::kMultiply, 1000.0}}, 1},
    {"m", "m", {}, 0},
    {"m", "ft", {{Op::kMultiply, 0.3048}}, 1},
    {"W", "W", {}, 0},
    {"W", "kW", {{Op::kMultiply, 1000.0}}, 1},
    {"V", "V", {}, 0},
    {"A", "A", {}, 0},
    {"kg/h", "kg/h", {}, 0},
    {"kg/h", "g/h", {{Op::kDivide, 1000.0}}, 1},
    {"kg/h", "kg/s", {{Op::kMultiply, 3600.0}}, 1},
    {kTimeUnit, "s", {}, 0},
    {kTimeUnit, "ms", {{Op::kDivide, 1000.0}}, 1},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool Spells(const char *spellings, std::string_view text)
{
    std::string_view all = spellings;
    for (;;) {
        const std::size_t bar = all.find('|');
        if (SameText(all.substr(0, bar), text)) return true;
        if (bar == std::string_view::npos) return false;
        all.remove_prefix(bar + 1);
    }
}

bool HasRows(const char *toolUnit)
{
    for (const Unit &unit : kUnits) {
        if (std::strcmp(unit.toolUnit, toolUnit) == 0) return true;
    }
    return false;
}

} // namespace

const Unit *FindUnit(const char *toolUnit, std::string_view text)
{
    for (const Unit &unit : kUnits) {
        if (std::strcmp(unit.toolUnit, toolUnit) == 0 && Spells(unit.spellings, text)) return &unit;
    }
    return nullptr;
}

std::string EnergyNotPower(std::string_view text)
{
    if (!Spells("Wh|kWh|MWh|J|kJ|MJ", base::TrimBlanks(text))) return "";
    return ": it is an energy, not a power, as an energy register's readings are, which the tool does not rate "
           "as a power; give a power meter's power (W, kW)";
}

std::string UnitSpellings(const char *toolUnit)
{
    if (!HasRows(toolUnit)) return std::string("none (") + toolUnit + " has no row in units.cpp)";
    std::string out;
    for (const Unit &unit : kUnits) {
        if (std::strcmp(unit.toolUnit, toolUnit) != 0) continue;
        if (!out.empty()) out += ", ";
        for (const char *c = unit.spellings; *c != '\0'; ++c) out += *c == '|' ? std::string(", ") : std::string(1, *c);
    }
    return out;
}

double Unconverted(const Unit &unit, double value)
{
    double back = value;
    for (int i = unit.stepCount; i-- > 0;) {
        const UnitStep &s = unit.steps[i];
        switch (s.op) {
        case UnitStep::Op::kAdd: back = back - s.constant; break;
        case UnitStep::Op::kSubtract: back = back + s.constant; break;
        case UnitStep::Op::kMultiply: back = back / s.constant; break;
        case UnitStep::Op::kDivide: back = back * s.constant; break;
        }
    }
    return back;
}

double InUnit(const Unit &unit, double value)
{
    constexpr int kUlps = 4;
    const double back = Unconverted(unit, value);
    double best = back;
    std::size_t bestLength = 0;
    double tried = back;
    for (int k = 0; k < kUlps; ++k) tried = std::nextafter(tried, -HUGE_VAL);
    for (int k = 0; k <= 2 * kUlps; ++k, tried = std::nextafter(tried, HUGE_VAL)) {
        /* Stepping over zero passes -0, never +0: a zero is taken with the value's sign. */
        const double candidate = tried == 0.0 ? std::copysign(0.0, value) : tried;
        if (Converted(unit, candidate) != value) continue;
        const std::size_t length = base::Shortest(candidate).size();
        if (bestLength == 0 || length < bestLength) {
            best = candidate;
            bestLength = length;
        }
    }
    return best;
}

} // namespace tovrane::domain
