#include "uncertainty_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "barometric.h"
#include "numbers.h"
#include "quantities.h"
#include "summary.h"

using tovrane::csv::JsonNumber;
using tovrane::csv::JsonString;

namespace tovrane::uncertainty {

namespace {

constexpr double kPercent = 100.0;
constexpr const char *kPlusMinus = "\xC2\xB1";

std::string Printf(const char *format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string Printf(const char *format, int decimals, double value)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, format, decimals, value);
    return buf;
}

std::string Share(double percent) { return Printf("%.1f %%", percent); }

/* Characters, not bytes, of UTF-8 text: what a terminal column counts. */
std::size_t Width(const std::string &text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Table(const std::vector<Row> &rows, const std::string &indent)
{
    std::vector<std::size_t> widths;
    for (const Row &row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    }
    std::string out;
    for (const Row &row : rows) {
        std::string line = indent;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

const char *OutputUnit(const Output &out) { return *out.unit ? out.unit : ""; }

std::string Standard(const Line &line)
{
    if (line.relative) return Shortest(line.standard * kPercent) + " % of value";
    std::string text = Significant(line.standard) + " " + kInputs[line.input].uncertaintyUnit;
    if (line.givenRelative) text += " (" + Shortest(line.given * kPercent) + " % of value)";
    return text;
}

std::string Sensitivity(const Line &line, std::size_t output)
{
    if (line.relative) return Significant(line.sensitivity[output] / kPercent) + " per % of value";
    return Significant(line.sensitivity[output]) + " per " + kInputs[line.input].uncertaintyUnit;
}

std::string BudgetTable(const Budget &b, bool withValue, const std::string &indent)
{
    return Table(BudgetRows(b, withValue), indent);
}

std::string Indent(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

/* Why the budget's output has no budget (it is not finite), or "". */
std::string NoBudget(const Budget &b)
{
    const Output &of = b.outputs[b.budgetOutput];
    if (std::isfinite(of.value)) return "";
    return std::string("none (the ") + of.label + " is " + Shortest(of.value) + ")\n";
}

} // namespace

std::string Significant(double value) { return Printf("%.4g", value); }

std::vector<Row> BudgetRows(const Budget &b, bool withValue)
{
    const Output &of = b.outputs[b.budgetOutput];
    std::vector<Row> rows;
    const auto row = [&](std::string input, std::string value, std::string u, std::string c, std::string cu,
                         std::string share) {
        Row r{std::move(input)};
        if (withValue) r.push_back(std::move(value));
        r.insert(r.end(), {std::move(u), std::move(c), std::move(cu), std::move(share)});
        rows.push_back(std::move(r));
    };
    row("input", "value", "u", "sensitivity", "|c\xC2\xB7u|", "share");
    for (const Line &line : b.lines) {
        const Input &input = kInputs[line.input];
        /* A measured value as given; a model relation's result to six digits. */
        const std::string value = input.field != nullptr ? Shortest(line.value) : Printf("%.6g", line.value);
        row(input.name, value + " " + input.valueUnit, Standard(line), Sensitivity(line, b.budgetOutput),
            Significant(line.contribution), Share(line.sharePercent));
    }
    if (b.hasCorrelationTerm) {
        row("inlet~outlet", "", "r = " + Shortest(b.correlation), "", "", Share(b.correlationSharePercent));
    }
    row(std::string("u_c(") + of.label + ")", "", "", "", Significant(of.standard), Share(kPercent));
    return rows;
}

std::string ValueWithExpanded(double value, double expanded, int minDecimals)
{
    /* Without a finite, positive U there is no digit to round to: the value in full. */
    if (!(std::isfinite(expanded) && expanded > 0.0)) return Shortest(value) + " " + kPlusMinus + " " + Shortest(expanded);
    const int maxDecimals = 12;
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(expanded))), minDecimals, maxDecimals);
    const auto fixed = [&](double v) { return std::isfinite(v) ? Printf("%.*f", decimals, v) : Shortest(v); };
    return fixed(value) + " " + kPlusMinus + " " + fixed(expanded);
}

std::string PointBudgetText(const Budget &b)
{
    const std::string heading = "\nUncertainty budget of the " + std::string(b.outputs[b.budgetOutput].label);
    if (!NoBudget(b).empty()) return heading + ": " + NoBudget(b);
    return heading + " (standard uncertainties; largest contribution first)\n" + BudgetTable(b, true, "  ");
}

std::string LogBudgetText(const Budget &b)
{
    std::string t = "  uncertainty (systematic: each input's uncertainty a bias common to every row), k = " +
                    Shortest(b.coverageFactor) + ":\n";
    const int minDecimals = 2;
    char line[200];
    for (std::size_t j = 0; j < b.outputCount; ++j) {
        const Output &out = b.outputs[j];
        std::snprintf(line, sizeof line, "  %-27s %s%s%s\n", out.label,
                      ValueWithExpanded(out.value, out.expanded, minDecimals).c_str(), *out.unit ? " " : "",
                      OutputUnit(out));
        t += line;
    }
    t += "  budget of the " + std::string(b.outputs[b.budgetOutput].label) + ":";
    if (!NoBudget(b).empty()) return t + " " + NoBudget(b);
    return t + "\n" + BudgetTable(b, false, "    ");
}

std::string BudgetJson(const Budget &b, int indent)
{
    const std::string in = Indent(indent + 2), in2 = Indent(indent + 4);
    std::string j = "{\n";
    j += in + "\"model\": \"" + (b.systematic ? "systematic" : "first-order") + "\",\n";
    j += in + "\"coverage_factor\": " + JsonNumber(b.coverageFactor) + ",\n";
    j += in + "\"r_inlet_outlet\": " + JsonNumber(b.correlation) + ",\n";
    j += in + "\"outputs\": {\n";
    for (std::size_t k = 0; k < b.outputCount; ++k) {
        const Output &out = b.outputs[k];
        j += in2 + "\"" + out.name + "\": {\"unit\": \"" + OutputUnit(out) + "\", \"value\": " + JsonNumber(out.value) +
             ", \"standard\": " + JsonNumber(out.standard) + ", \"expanded\": " + JsonNumber(out.expanded) + "}" +
             (k + 1 < b.outputCount ? ",\n" : "\n");
    }
    j += in + "},\n";
    j += in + "\"budget_of\": \"" + b.outputs[b.budgetOutput].name + "\",\n";
    j += in + "\"budget\": [";
    for (std::size_t n = 0; n < b.lines.size(); ++n) {
        const Line &line = b.lines[n];
        const Input &input = kInputs[line.input];
        j += std::string(n ? "," : "") + "\n" + in2 + "{\"input\": \"" + input.name + "\", \"value\": " +
             JsonNumber(line.value) + ", \"value_unit\": \"" + input.valueUnit + "\", \"standard\": " +
             JsonNumber(line.standard) + ", \"unit\": \"" + (line.relative ? "1" : input.uncertaintyUnit) +
             "\", \"relative\": " + (line.relative ? "true" : "false") + ", \"given_percent\": " +
             (line.givenRelative ? JsonNumber(line.given * kPercent) : "null") + ", \"sensitivity\": {";
        for (std::size_t k = 0; k < b.outputCount; ++k) {
            j += std::string(k ? ", " : "") + "\"" + b.outputs[k].name + "\": " + JsonNumber(line.sensitivity[k]);
        }
        j += "}, \"contribution\": " + JsonNumber(line.contribution) +
             ", \"share_percent\": " + JsonNumber(line.sharePercent) + "}";
    }
    j += (b.lines.empty() ? "],\n" : "\n" + in + "],\n");
    j += in + "\"correlation\": ";
    j += b.hasCorrelationTerm ? "{\"inputs\": [\"inlet\", \"outlet\"], \"r\": " + JsonNumber(b.correlation) +
                                    ", \"term\": " + JsonNumber(b.correlationTerm) +
                                    ", \"share_percent\": " + JsonNumber(b.correlationSharePercent) + "}\n"
                              : std::string("null\n");
    return j + Indent(indent) + "}";
}

std::string PointJson(const std::string &module, const OperatingPoint &point, const Rating &rating,
                      const Budget *budget)
{
    /* The point as rated, as the text output shows it: the altitude the density was rated at, and the
     * pressure used (measured, or modelled from the altitude). */
    OperatingPoint rated = point;
    rated.altitude = DensityAltitude(point);
    rated.pressure = point.pressureMeasured ? point.pressure : ModelledPressure(point.altitude);
    std::string j = "{\n  \"module\": " + JsonString(module) + ",\n  \"point\": {";
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        j += std::string(q ? ", " : "") + "\"" + kQuantities[q].name + "\": " + JsonNumber(rated.*kQuantities[q].field);
    }
    j += std::string("},\n  \"pressure_from\": \"") + (point.pressureMeasured ? "measurement" : "altitude") + "\"";
    j += ",\n  \"rating\": {";
    for (std::size_t f = 0; f < csv::kFigureCount; ++f) {
        j += std::string(f ? ", " : "") + "\"" + csv::kFigures[f].name + "\": " + JsonNumber(rating.*csv::kFigures[f].field);
    }
    j += "},\n  \"uncertainty\": " + (budget != nullptr ? BudgetJson(*budget, 2) : std::string("null"));
    return j + "\n}\n";
}

std::string WithMember(const std::string &object, const std::string &name, const std::string &member)
{
    const auto close = object.rfind('}');
    if (close == std::string::npos) throw std::logic_error("WithMember: not a JSON object");
    auto end = close;
    while (end > 0 && (object[end - 1] == '\n' || object[end - 1] == ' ')) --end;
    return object.substr(0, end) + ",\n  " + JsonString(name) + ": " + member + "\n" + object.substr(close);
}

} // namespace tovrane::uncertainty
