#include "uncertainty_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "rating.h"
#include "numbers.h"
#include "figures.h"
#include "quantities.h"

namespace tovrane::model {

namespace {

constexpr double kPercent = 100.0;

std::string Printf(const char *format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

/* value to digits significant digits, %g's form. */
std::string Digits(int digits, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

std::string Share(double percent) { return Printf("%.1f %%", percent); }

/* Characters, not bytes, of UTF-8 text: what a terminal column counts. */
std::size_t Width(const std::string &text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

const char *OutputUnit(const uncertainty::Output &out) { return *out.unit ? out.unit : ""; }

std::string Standard(const uncertainty::Line &line)
{
    if (line.relative) return base::Shortest(line.standard * kPercent) + " % of value";
    std::string text = Significant(line.standard) + " " + uncertainty::kInputs[line.input].uncertaintyUnit;
    if (line.givenRelative) text += " (" + base::Shortest(line.given * kPercent) + " % of value)";
    return text;
}

std::string Sensitivity(const uncertainty::Line &line, std::size_t output)
{
    if (line.relative) return Significant(line.sensitivity[output] / kPercent) + " per % of value";
    return Significant(line.sensitivity[output]) + " per " + uncertainty::kInputs[line.input].uncertaintyUnit;
}

} // namespace

std::string TextTable(const std::vector<Row> &rows, const std::string &indent)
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

std::string NoBudget(const uncertainty::Budget &b)
{
    const uncertainty::Output &of = b.outputs[b.budgetOutput];
    if (std::isfinite(of.value)) return "";
    return std::string("none (the ") + of.label + " is " + base::Shortest(of.value) + ")";
}

std::string Significant(double value) { return Digits(base::kBudgetDigits, value); }

std::vector<Row> BudgetRows(const uncertainty::Budget &b, bool withValue)
{
    const uncertainty::Output &of = b.outputs[b.budgetOutput];
    std::vector<Row> rows;
    const auto row = [&](std::string input, std::string value, std::string u, std::string c, std::string cu,
                         std::string share) {
        Row r{std::move(input)};
        if (withValue) r.push_back(std::move(value));
        r.insert(r.end(), {std::move(u), std::move(c), std::move(cu), std::move(share)});
        rows.push_back(std::move(r));
    };
    row("input", "value", "u", "sensitivity", "|c\xC2\xB7u|", "share");
    for (const uncertainty::Line &line : b.lines) {
        const uncertainty::Input &input = uncertainty::kInputs[line.input];
        /* A measured value as given (rounded where --unit converted it); a model relation's result to its digits. */
        const std::string value = input.field == nullptr ? Digits(base::kModelResultDigits, line.value)
                                  : line.converted       ? base::ForPerson(line.value)
                                                         : base::Shortest(line.value);
        row(input.name, value + " " + input.valueUnit, Standard(line), Sensitivity(line, b.budgetOutput),
            Significant(line.contribution), Share(line.sharePercent));
    }
    if (b.hasCorrelationTerm) {
        row("inlet~outlet", "", "r = " + base::Shortest(b.correlation), "", "", Share(b.correlationSharePercent));
    }
    row(std::string("u_c(") + of.label + ")", "", "", "", Significant(of.standard), Share(kPercent));
    return rows;
}

std::string PointBudgetText(const uncertainty::Budget &b, bool inSiNamed)
{
    const std::string heading = "\nUncertainty budget of the " + std::string(b.outputs[b.budgetOutput].label);
    if (!NoBudget(b).empty()) return heading + ": " + NoBudget(b) + "\n";
    return heading + " (standard uncertainties" + (inSiNamed ? " in SI units" : "") +
           "; largest contribution first)\n" + TextTable(BudgetRows(b, true), "  ");
}

void WriteBudget(base::json::Writer &w, const uncertainty::Budget &b)
{
    w.BeginObject(base::json::Layout::kLines);
    w.Key("model").String(b.systematic ? "systematic" : "first-order");
    w.Key("coverage_factor").Number(b.coverageFactor);
    w.Key("r_inlet_outlet").Number(b.correlation);
    w.Key("outputs").BeginObject(base::json::Layout::kLines);
    for (std::size_t k = 0; k < b.outputCount; ++k) {
        const uncertainty::Output &out = b.outputs[k];
        w.Key(out.name).BeginObject();
        w.Key("unit").String(OutputUnit(out)).Key("value").Number(out.value);
        w.Key("standard").Number(out.standard).Key("expanded").Number(out.expanded);
        w.EndObject();
    }
    w.EndObject();
    w.Key("budget_of").String(b.outputs[b.budgetOutput].name);
    w.Key("budget").BeginArray(base::json::Layout::kLines);
    for (const uncertainty::Line &line : b.lines) {
        const uncertainty::Input &input = uncertainty::kInputs[line.input];
        w.BeginObject();
        w.Key("input").String(input.name).Key("value").Number(line.value).Key("value_unit").String(input.valueUnit);
        w.Key("standard").Number(line.standard).Key("unit").String(line.relative ? "1" : input.uncertaintyUnit);
        w.Key("relative").Bool(line.relative).Key("given_percent");
        if (line.givenRelative) w.Number(line.given * kPercent);
        else w.Null();
        w.Key("sensitivity").BeginObject();
        for (std::size_t k = 0; k < b.outputCount; ++k) w.Key(b.outputs[k].name).Number(line.sensitivity[k]);
        w.EndObject();
        w.Key("contribution").Number(line.contribution).Key("share_percent").Number(line.sharePercent);
        w.EndObject();
    }
    w.EndArray();
    w.Key("correlation");
    if (b.hasCorrelationTerm) {
        w.BeginObject().Key("inputs").BeginArray().String("inlet").String("outlet").EndArray();
        w.Key("r").Number(b.correlation).Key("term").Number(b.correlationTerm);
        w.Key("share_percent").Number(b.correlationSharePercent).EndObject();
    } else {
        w.Null();
    }
    w.EndObject();
}

} // namespace tovrane::model