/*
 * report_rating.cpp - what the page lists beside and below the plots: the
 * summary's figures as sections and tables, and the uncertainty's.
 */
#include "report.h"

#include <algorithm>
#include <cmath>

#include "figures.h"
#include "numbers.h"
#include "report_axis.h"
#include "report_plots.h"
#include "uncertainty_report.h"

namespace tovrane::report {

namespace {

constexpr const char *kOverallCopTitle = "Overall COP"; /* the extras' sections follow it */

} // namespace

std::vector<RatingSection> SummarySections(const csv::SummaryFigures &s, const TimeAxis &time)
{
    const csv::RunDescription &w = s.what;
    const csv::RunFigures &r = s.run;
    const auto kwh = [](double joules) { return Shortest(joules / csv::kJoulesPerKilowattHour); };
    std::vector<RatingSection> sections;

    RatingSection run{"Run", {{"rows rated", std::to_string(s.rows), ""}}};
    if (s.timed && s.rows > 0) {
        const std::string zone = time.form == TimeAxis::Form::kClock ? ZoneText(time) : "";
        run.lines.push_back({"first row", TimeText(time, r.firstSeconds), zone});
        run.lines.push_back({"last row", TimeText(time, r.lastSeconds), zone});
        run.lines.push_back({"duration", Shortest(s.durationSeconds), "s"});
        run.lines.push_back({"covered", Shortest(r.coveredSeconds), "s"});
        run.lines.push_back({"coverage", std::isfinite(r.coverage) ? Shortest(r.coverage) : "none", ""});
        run.lines.push_back({"gaps", std::to_string(r.gaps) + ", " + Shortest(r.gapSeconds) + " s", ""});
        if (r.haveInterval) {
            run.lines.push_back({"longest interval", Shortest(r.longestIntervalSeconds) + " s, ending on line " +
                                                         std::to_string(r.longestIntervalEndLine), ""});
        }
    }
    const bool windowed = !w.windowFrom.empty() || !w.windowTo.empty();
    run.lines.push_back({"window", windowed ? (w.windowFrom.empty() ? "the start" : w.windowFrom) + " to " +
                                                  (w.windowTo.empty() ? "the end" : w.windowTo)
                                            : "the whole log", ""});
    if (windowed) run.lines.push_back({"rows outside the window", std::to_string(w.rowsOutsideWindow), ""});
    if (s.timed) {
        run.lines.push_back({"gap limit", w.maxGapSeconds == 0.0 ? "off" : Shortest(w.maxGapSeconds) + " s", ""});
    }
    if (w.skipBadRows || w.skippedRows > 0) run.lines.push_back({"rows skipped", std::to_string(w.skippedRows), ""});
    sections.push_back(run);

    if (s.timed) {
        sections.push_back({"Energy (trapezoidal rule, covered time)",
                            {{"heat energy", kwh(s.heatEnergyJoules), "kWh"},
                             {"heat delivered", kwh(r.heatPositiveJoules), "kWh"},
                             {"heat drawn from the air", kwh(r.heatNegativeJoules), "kWh"},
                             {"electrical energy", kwh(s.electricalEnergyJoules), "kWh"}}});
    }
    if (s.rows > 0) {
        sections.push_back({kOverallCopTitle,
                            {{"overall COP", Shortest(s.overallCop), ""},
                             {"from", s.copFromEnergy ? "heat energy / electrical energy"
                                                      : "sum of heat / sum of electrical power", ""}}});
        RatingSection means{"Means over the rows", {}};
        for (std::size_t i = 0; i < csv::kFigureCount; ++i) {
            means.lines.push_back({csv::kFigures[i].name, Shortest(s.mean[i]), csv::kFigures[i].unit});
        }
        sections.push_back(means);
    }

    RatingSection sources{"Where each quantity came from",
                          {{"air pressure", w.pressureMeasured ? "measured" : "modelled from the altitude", ""}}};
    for (std::size_t q = 0; q < kQuantityCount; ++q) sources.lines.push_back({kQuantities[q].name, w.source[q], ""});
    sections.push_back(sources);
    return sections;
}

Table SpreadTable(const csv::SummaryFigures &s)
{
    Table table{"Spread over the rated rows", {"quantity", "unit", "min", "max", "mean", "std. dev."}, {}};
    const auto row = [&](const char *name, const char *unit, const csv::SpreadOf &v) {
        table.rows.push_back({name, unit, Shortest(v.min), Shortest(v.max), Shortest(v.mean), Shortest(v.stddev)});
    };
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        if (s.spread.used[q]) row(kQuantities[q].name, kQuantities[q].unit, s.spread.quantity[q]);
    }
    for (std::size_t i = 0; i < csv::kFigureCount; ++i) {
        row(csv::kFigures[i].name, csv::kFigures[i].unit, s.spread.figure[i]);
    }
    return table;
}

ReportExtras UncertaintyExtras(const uncertainty::Budget &b)
{
    /* As the log's summary text shows them. */
    constexpr int kMinDecimals = 2;
    ReportExtras extras;
    RatingSection outputs{"Uncertainty (k = " + Shortest(b.coverageFactor) + ")", {}};
    for (std::size_t j = 0; j < b.outputCount; ++j) {
        const uncertainty::Output &out = b.outputs[j];
        outputs.lines.push_back(
            {out.label, uncertainty::ValueWithExpanded(out.value, out.expanded, kMinDecimals), out.unit});
    }
    outputs.lines.push_back({"model", b.systematic ? "each input's uncertainty a bias common to every row"
                                                   : "first-order propagation", ""});
    if (b.correlation != 0.0) outputs.lines.push_back({"r(inlet, outlet)", Shortest(b.correlation), ""});
    extras.sections.push_back(outputs);

    const uncertainty::Output &of = b.outputs[b.budgetOutput];
    /* In a log the inputs' values vary by row: no value column. */
    std::vector<uncertainty::Row> rows = uncertainty::BudgetRows(b, !b.systematic);
    Table budget{std::string("Uncertainty budget of the ") + of.label, rows.front(), {}};
    budget.rows.assign(rows.begin() + 1, rows.end());
    /* Not finite (no electrical energy): no derivative, so no budget to show. */
    if (std::isfinite(of.value)) extras.tables.push_back(budget);
    extras.overallCop =
        uncertainty::ValueWithExpanded(of.value, of.expanded, kMinDecimals) + " (k = " + Shortest(b.coverageFactor) + ")";
    return extras;
}

std::string RunReport(const ReportBuilder &plots, const csv::SummaryFigures &summary, const std::string &logName,
                      const std::string &moduleFile, const std::string &toolVersion, const std::string &commandLine,
                      const ReportExtras &extras)
{
    ReportInputs inputs;
    inputs.logName = logName;
    inputs.time = plots.time();
    const csv::RunDescription &what = summary.what;
    inputs.haveWindow = !what.windowFrom.empty() || !what.windowTo.empty();
    inputs.window = {what.windowFromSeconds, what.windowToSeconds};
    inputs.periods = plots.periods();
    inputs.overallCop = summary.overallCop;
    inputs.rating = SummarySections(summary, inputs.time);
    inputs.headline = std::to_string(summary.rows) + (summary.rows == 1 ? " row rated" : " rows rated");
    if (summary.timed && summary.rows > 0) {
        inputs.headline += ", " + TimeText(inputs.time, summary.run.firstSeconds) + " to " +
                           TimeText(inputs.time, summary.run.lastSeconds) +
                           (inputs.time.form == TimeAxis::Form::kClock ? " " + ZoneText(inputs.time) : "");
    }
    if (summary.what.rowsOutsideWindow > 0) {
        inputs.headline += " (" + std::to_string(summary.what.rowsOutsideWindow) + " more outside the window, shaded)";
    }
    if (summary.rows > 0) {
        inputs.headline += "; overall COP " + (extras.overallCop.empty() ? Rounded(summary.overallCop, 2) : extras.overallCop);
    }
    auto after = std::find_if(inputs.rating.begin(), inputs.rating.end(),
                              [](const RatingSection &s) { return s.title == kOverallCopTitle; });
    if (after != inputs.rating.end()) ++after;
    inputs.rating.insert(after, extras.sections.begin(), extras.sections.end());
    inputs.tables = extras.tables;
    if (summary.rows > 0) inputs.tables.push_back(SpreadTable(summary));
    inputs.moduleFile = moduleFile;
    inputs.toolVersion = toolVersion;
    inputs.commandLine = commandLine;
    return RenderReport(plots.binner(), inputs);
}

} // namespace tovrane::report
