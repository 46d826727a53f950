/*
 * report_rating.cpp - what the page lists beside and below the plots: the
 * run's model (run_model.h) as sections and tables, as the text summary
 * shows it.
 */
#include "report.h"

#include <cmath>
#include <string>
#include <utility>

#include "log_time.h"
#include "numbers.h"

namespace tovrane::report {

std::vector<RatingSection> RatingSections(const model::Model &model)
{
    std::vector<RatingSection> sections;
    for (const model::Section &section : model.sections) {
        RatingSection shown{section.title, {}};
        for (const model::Line &line : section.lines) {
            /* The page names the log and the module where it says how it was made. */
            if (!model::ShownToPeople(line) || line.key == "input" || line.key == "module") continue;
            shown.lines.push_back(
                {line.label, model::PersonText(model, line.value), model::UnitShown(line) ? line.unit : ""});
        }
        if (!shown.lines.empty()) sections.push_back(shown);
    }
    return sections;
}

std::vector<Table> RatingTables(const model::Model &model)
{
    std::vector<Table> tables;
    for (const model::Table &table : model.tables) {
        if (!table.forPeople) continue;
        Table shown{table.title, table.header, {}};
        for (const auto &cells : table.rows) shown.rows.push_back(model::PersonRow(model, table, cells));
        tables.push_back(shown);
    }
    return tables;
}

namespace {

/* The steady intervals, and the tolerance bands of the quantities the plots show. */
void AddSteady(const model::SteadyOutcome &steady, PlotInputs *inputs)
{
    for (const accounting::steady::SteadyInterval &interval : steady.intervals) {
        inputs->steadyIntervals.push_back({interval.startSeconds, interval.endSeconds});
    }
    const std::pair<const char *, Series> plotted[] = {{"inlet", kInlet}, {"outlet", kOutlet}, {"airflow", kAirflow}};
    for (const accounting::steady::Verdict &v : steady.check.verdicts) {
        for (const auto &[name, series] : plotted) {
            if (accounting::steady::SubjectName(v.subject) != std::string(name) || !v.readingChecked) continue;
            const double low = v.reference - v.readingTolerance, high = v.reference + v.readingTolerance;
            if (std::isfinite(low) && std::isfinite(high)) inputs->bands.push_back({series, low, high});
        }
    }
}

} // namespace

std::string RunReport(const ReportBuilder &plots, const accounting::SummaryFigures &summary, const model::Model &model,
                      const std::string &logName, const std::string &moduleFile, const std::string &toolVersion,
                      const std::string &commandLine, const model::SteadyOutcome *steady)
{
    ReportInputs inputs;
    inputs.logName = logName;
    inputs.time = plots.time();
    const accounting::RunDescription &what = summary.what;
    inputs.haveWindow = what.windowFound || !what.windowFrom.empty() || !what.windowTo.empty();
    if (steady != nullptr) AddSteady(*steady, &inputs);
    inputs.window = {what.windowFromSeconds, what.windowToSeconds};
    inputs.periods = plots.periods();
    inputs.overallCop = summary.overallCop;
    inputs.rating = RatingSections(model);
    inputs.tables = RatingTables(model);
    inputs.headline = std::to_string(summary.rows) + (summary.rows == 1 ? " row rated" : " rows rated");
    if (summary.timed && summary.rows > 0) {
        inputs.headline += ", " + log::TimeText(inputs.time, summary.run.firstSeconds) + " to " +
                           log::TimeText(inputs.time, summary.run.lastSeconds) +
                           (inputs.time.iso() ? " " + log::ZoneText(inputs.time) : "");
    }
    if (what.rowsOutsideWindow > 0) {
        inputs.headline += " (" + std::to_string(what.rowsOutsideWindow) + " more outside the window, shaded)";
    }
    inputs.mode = what.mode;
    const model::Line *cop = model::Find(model, domain::ModeName(what.mode, "overall_cop"));
    if (summary.rows > 0 && cop != nullptr) {
        inputs.headline += std::string("; ") + domain::ModeName(what.mode, "overall COP") + " " +
                           model::PersonText(model, cop->value);
        if (cop->value.expanded && model.budget)
            inputs.headline += " (k = " + base::ForPerson(model.budget->coverageFactor) + ")";
    }
    inputs.moduleFile = moduleFile;
    inputs.toolVersion = toolVersion;
    inputs.commandLine = commandLine;
    return RenderReport(plots.binner(), inputs);
}

} // namespace tovrane::report