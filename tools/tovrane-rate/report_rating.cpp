/*
 * report_rating.cpp - what the page lists beside and below the plots: the
 * run's model (run_model.h) as sections and tables, as the text summary
 * shows it.
 */
#include "report.h"

#include "clock_time.h"
#include "numbers.h"

namespace tovrane::report {

// Copies the model's sections into the page's own form, turning each value into text through
// run::PersonText. A line whose unit is not to be shown gets an empty one.
std::vector<RatingSection> RatingSections(const run::Model &model)
{
    std::vector<RatingSection> sections;
    for (const run::Section &section : model.sections) {
        RatingSection shown{section.title, {}};
        for (const run::Line &line : section.lines) {
            /* The page names the log and the module where it says how it was made. */
            if (!run::ShownToPeople(line) || line.key == "input" || line.key == "module") continue;
            shown.lines.push_back({line.label, run::PersonText(model, line.value), run::UnitShown(line) ? line.unit : ""});
        }
        // A section whose lines were all filtered out, say one holding just "input" and "module",
        // is dropped, so that no bare title reaches the page.
        if (!shown.lines.empty()) sections.push_back(shown);
    }
    return sections;
}

std::vector<Table> RatingTables(const run::Model &model)
{
    std::vector<Table> tables;
    for (const run::Table &table : model.tables) {
        // A table not meant for people is skipped whole; one that is kept stays even when it has
        // no rows.
        if (!table.forPeople) continue;
        Table shown{table.title, table.header, {}};
        for (const auto &cells : table.rows) {
            std::vector<std::string> row;
            for (const run::Line &cell : cells) row.push_back(run::PersonText(model, cell.value));
            shown.rows.push_back(row);
        }
        tables.push_back(shown);
    }
    return tables;
}

// Gathers the plots' axis and periods, the summary's figures and the model's text into one
// ReportInputs and builds the headline piece by piece, then has RenderReport write the page from
// the binner's columns.
std::string RunReport(const ReportBuilder &plots, const csv::SummaryFigures &summary, const run::Model &model,
                      const std::string &logName, const std::string &moduleFile, const std::string &toolVersion,
                      const std::string &commandLine)
{
    ReportInputs inputs;
    inputs.logName = logName;
    inputs.time = plots.time();
    const csv::RunDescription &what = summary.what;
    // One given bound is enough for a window; the other end may be open.
    inputs.haveWindow = !what.windowFrom.empty() || !what.windowTo.empty();
    inputs.window = {what.windowFromSeconds, what.windowToSeconds};
    inputs.periods = plots.periods();
    inputs.overallCop = summary.overallCop;
    inputs.rating = RatingSections(model);
    inputs.tables = RatingTables(model);
    inputs.headline = std::to_string(summary.rows) + (summary.rows == 1 ? " row rated" : " rows rated");
    // Without a timed, rated row there is no first or last time to name. inputs.time must be set
    // by now, as both times are written on that axis; the zone follows once, after the second.
    if (summary.timed && summary.rows > 0) {
        inputs.headline += ", " + csv::TimeText(inputs.time, summary.run.firstSeconds) + " to " +
                           csv::TimeText(inputs.time, summary.run.lastSeconds) +
                           (inputs.time.iso() ? " " + csv::ZoneText(inputs.time) : "");
    }
    // With 120 untimed rows rated and 3 left out, the headline so far reads "120 rows rated (3
    // more outside the window, shaded)".
    if (what.rowsOutsideWindow > 0) {
        inputs.headline += " (" + std::to_string(what.rowsOutsideWindow) + " more outside the window, shaded)";
    }
    const run::Line *cop = run::Find(model, "overall_cop");
    if (summary.rows > 0 && cop != nullptr) {
        inputs.headline += "; overall COP " + run::PersonText(model, cop->value);
        // The coverage factor is named just when the COP carries an expanded uncertainty and the
        // model has a budget to take it from.
        if (cop->value.expanded && model.budget) inputs.headline += " (k = " + ForPerson(model.budget->coverageFactor) + ")";
    }
    inputs.moduleFile = moduleFile;
    inputs.toolVersion = toolVersion;
    inputs.commandLine = commandLine;
    return RenderReport(plots.binner(), inputs);
}

} // namespace tovrane::report
