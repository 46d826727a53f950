#include "summary.h"

#include "numbers.h"
#include "quantities.h"
#include "utf8.h"

#include <cmath>
#include <limits>

namespace tovrane::csv {

std::string JsonNumber(double value) { return std::isfinite(value) ? Shortest(value) : "null"; }

/* A JSON string, always valid UTF-8: a byte that is not part of a character becomes U+FFFD. */
std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else if (u < 0x80) {
            out += c;
        } else if (const std::size_t n = Utf8SequenceAt(text, i)) {
            out.append(text, i, n);
            i += n - 1;
        } else {
            out += "\\ufffd";
        }
    }
    return out + "\"";
}

namespace {

const char *const kSpreadKeys[] = {"min", "max", "mean", "stddev"};

double SpreadValue(const SpreadOf &spread, std::size_t key)
{
    const double values[] = {spread.min, spread.max, spread.mean, spread.stddev};
    return values[key];
}

std::string SpreadJson(const SpreadOf &spread)
{
    std::string j = "{";
    for (std::size_t k = 0; k < 4; ++k) {
        j += std::string(k ? ", " : "") + "\"" + kSpreadKeys[k] + "\": " + JsonNumber(SpreadValue(spread, k));
    }
    return j + "}";
}

/* What the rows were rated with, the gaps, coverage, the heat's two parts and the spread. */
std::string RunJson(const SummaryFigures &s)
{
    const RunDescription &w = s.what;
    const RunFigures &r = s.run;
    const auto timed = [&](double v) { return s.timed ? JsonNumber(v) : std::string("null"); };
    const auto optional = [](const std::string &text) { return text.empty() ? std::string("null") : JsonString(text); };
    std::string j = "  \"module\": " + JsonString(w.module) + ",\n  \"sources\": {";
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        j += std::string(q ? ", " : "") + "\"" + kQuantities[q].name + "\": " + JsonString(w.source[q]);
    }
    j += "},\n";
    j += std::string("  \"pressure_from\": \"") + (w.pressureMeasured ? "measurement" : "altitude") + "\",\n";
    j += "  \"window\": {\"from\": " + optional(w.windowFrom) + ", \"to\": " + optional(w.windowTo) + "},\n";
    j += "  \"rows_outside_window\": " + std::to_string(w.rowsOutsideWindow) + ",\n";
    j += "  \"skipped_rows\": " + std::to_string(w.skippedRows) + ",\n";
    j += "  \"max_gap_s\": " + JsonNumber(w.maxGapSeconds) + ",\n";
    j += "  \"gaps\": " + (s.timed ? std::to_string(r.gaps) : std::string("null")) + ",\n";
    j += "  \"gap_s\": " + timed(r.gapSeconds) + ",\n";
    j += "  \"longest_interval_s\": " + (r.haveInterval ? JsonNumber(r.longestIntervalSeconds) : "null") + ",\n";
    j += "  \"longest_interval_line\": " +
         (r.haveInterval ? std::to_string(r.longestIntervalEndLine) : std::string("null")) + ",\n";
    j += "  \"covered_s\": " + timed(r.coveredSeconds) + ",\n";
    j += "  \"coverage\": " + timed(r.coverage) + ",\n";
    j += "  \"heat_energy_positive_kwh\": " + timed(r.heatPositiveJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"heat_energy_negative_kwh\": " + timed(r.heatNegativeJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"spread\": {";
    bool first = true;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        if (!s.spread.used[q]) continue;
        j += std::string(first ? "\n" : ",\n") + "    \"" + kQuantities[q].name + "\": " + SpreadJson(s.spread.quantity[q]);
        first = false;
    }
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        j += ",\n    \"" + std::string(kFigures[i].name) + "\": " + SpreadJson(s.spread.figure[i]);
    }
    return j + "\n  }\n";
}

/* "  LABEL...  VALUE": the label padded to 27 columns, the value whole however long (a module's path). */
std::string Line(const std::string &label, const std::string &value)
{
    constexpr std::size_t kLabelWidth = 27;
    std::string line = label;
    if (line.size() < kLabelWidth) line.resize(kLabelWidth, ' ');
    return "  " + line + " " + value + "\n";
}

std::string Kwh(double joules) { return Shortest(joules / kJoulesPerKilowattHour) + " kWh"; }

std::string RunText(const SummaryFigures &s)
{
    const RunDescription &w = s.what;
    const RunFigures &r = s.run;
    std::string t;
    if (s.timed) {
        t += Line("heat delivered", Kwh(r.heatPositiveJoules));
        t += Line("heat drawn from the air", Kwh(r.heatNegativeJoules));
        t += Line("covered", Shortest(r.coveredSeconds) + " s (coverage " +
                                 (std::isfinite(r.coverage) ? Shortest(r.coverage) : std::string("none")) + ")");
        t += Line("gaps", std::to_string(r.gaps) + ", " + Shortest(r.gapSeconds) + " s (limit " +
                              (w.maxGapSeconds == 0.0 ? std::string("off") : Shortest(w.maxGapSeconds) + " s") + ")");
        if (r.haveInterval) {
            t += Line("longest interval", Shortest(r.longestIntervalSeconds) + " s, ending on line " +
                                              std::to_string(r.longestIntervalEndLine));
        }
    }
    const bool windowed = !w.windowFrom.empty() || !w.windowTo.empty();
    t += Line("window", windowed ? "from " + (w.windowFrom.empty() ? "the start" : w.windowFrom) + " to " +
                                       (w.windowTo.empty() ? "the end" : w.windowTo) + ", " +
                                       std::to_string(w.rowsOutsideWindow) + (w.rowsOutsideWindow == 1 ? " row outside" : " rows outside")
                                 : std::string("the whole log"));
    if (w.skipBadRows || w.skippedRows > 0) t += Line("skipped rows", std::to_string(w.skippedRows));
    t += Line("module", w.module);
    t += Line("air pressure", w.pressureMeasured ? "measured" : "modelled from the altitude");
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        t += Line((std::string(kQuantities[q].name) + " from").c_str(), w.source[q]);
    }
    if (s.rows == 0) return t;
    t += Line("spread", "min / max / mean / stddev");
    const auto spreadLine = [&](const char *name, const SpreadOf &spread, const char *unit) {
        std::string v;
        for (std::size_t k = 0; k < 4; ++k) v += (k ? " / " : "") + Shortest(SpreadValue(spread, k));
        t += Line((std::string("  ") + name).c_str(), v + (*unit ? " " : "") + unit);
    };
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        if (s.spread.used[q]) spreadLine(kQuantities[q].name, s.spread.quantity[q], kQuantities[q].unit);
    }
    for (std::size_t i = 0; i < kFigureCount; ++i) spreadLine(kFigures[i].name, s.spread.figure[i], kFigures[i].unit);
    return t;
}

} // namespace

SummaryFigures Summary::Result(CopFunction cop, const RunDescription &what)
{
    SummaryFigures s;
    s.rows = rows_;
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        s.mean[i] = rows_ == 0 ? std::numeric_limits<double>::quiet_NaN() : sums_[i] / static_cast<double>(rows_);
    }
    s.timed = timed_;
    s.run = accounting_.figures();
    if (timed_) {
        s.durationSeconds = s.run.durationSeconds;
        s.heatEnergyJoules = s.run.heatEnergyJoules;
        s.electricalEnergyJoules = s.run.electricalEnergyJoules;
    }
    s.copFromEnergy = timed_ && s.run.coveredSeconds > 0.0;
    s.overallCop = s.copFromEnergy ? cop(s.heatEnergyJoules, s.electricalEnergyJoules)
                                   : cop(sums_[kHeatPowerFigure], sums_[kElectricalPowerFigure]);
    s.spread = spread_.Result();
    s.what = what;
    return s;
}

std::string SummaryJson(const SummaryFigures &s, const std::string &input)
{
    std::string j = "{\n  \"input\": " + JsonString(input) + ",\n  \"rows\": " + std::to_string(s.rows) +
                    ",\n  \"mean\": {";
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        j += std::string(i ? ", " : "") + "\"" + kFigures[i].name + "\": " + JsonNumber(s.mean[i]);
    }
    j += "},\n";
    const auto timed = [&](double v) { return s.timed ? JsonNumber(v) : std::string("null"); };
    j += "  \"duration_s\": " + timed(s.durationSeconds) + ",\n";
    j += "  \"heat_energy_kwh\": " + timed(s.heatEnergyJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"electrical_energy_kwh\": " + timed(s.electricalEnergyJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"overall_cop\": " + JsonNumber(s.overallCop) + ",\n";
    j += std::string("  \"overall_cop_from\": \"") + (s.copFromEnergy ? "energy" : "rows") + "\",\n";
    j += RunJson(s);
    return j + "}\n";
}

std::string SummaryText(const SummaryFigures &s, const std::string &input)
{
    std::string t = "tovrane-rate: rated " + std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows") +
                    " of " + input + "\n";
    if (s.rows > 0) {
        for (std::size_t i = 0; i < kFigureCount; ++i) {
            const std::string unit = *kFigures[i].unit ? std::string(" ") + kFigures[i].unit : "";
            t += Line(std::string("mean ") + kFigures[i].name, Shortest(s.mean[i]) + unit);
        }
    }
    if (s.timed) {
        t += Line("duration", Shortest(s.durationSeconds) + " s");
        t += Line("heat energy", Kwh(s.heatEnergyJoules));
        t += Line("electrical energy", Kwh(s.electricalEnergyJoules));
    }
    if (s.rows == 0) {
        t += Line("overall COP", "none (no rows)");
    } else {
        const char *from =
            s.copFromEnergy ? "heat energy / electrical energy" : "sum of heat / sum of electrical power";
        t += Line("overall COP", Shortest(s.overallCop) + " (" + from + ")");
    }
    return t + RunText(s);
}

} // namespace tovrane::csv
