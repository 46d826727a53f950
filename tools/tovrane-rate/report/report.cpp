/*
 * Writes two kinds of HTML page from finished model data: Page shows one run with its plots,
 * sections and tables, and SeriesPage a set of logs with one plot and a results table of one row
 * per log. Both take the same path: the model's functions turn values into text and units for a
 * reader, the helpers here escape that text and wrap it in markup, and the pieces are joined in
 * page order. Plots arrive as markup and are inserted as they are. The functions here keep no
 * state between calls.
 */
#include "report.h"

#include <algorithm>

#include "numbers.h"
#include "page_model.h"
#include "report_drawing.h"
#include "report_plots.h"
#include "series_page.h"

namespace tovrane::report {

namespace {


/* Screen: plots with the rating beside them; print: A4, one above the other. */
constexpr const char *kStyle = R"(
:root { color-scheme: light; }
body { margin: 0; padding: 16px 20px; background: #fff; color: #111;
  font-family: "DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif; font-size: 14px; line-height: 1.4; }
header h1 { font-size: 20px; margin: 0 0 2px; overflow-wrap: anywhere; }
header p { margin: 0 0 12px; color: #333; }
.layout { display: flex; flex-wrap: wrap; gap: 20px; align-items: flex-start; }
.plots { flex: 1 1 760px; max-width: 800px; min-width: 0; }
.rating { flex: 1 1 340px; max-width: 520px; min-width: 0; }
figure { margin: 0 0 10px; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-weight: bold; margin: 0 0 2px; }
svg { display: block; width: 100%; height: auto; max-width: 760px; }
svg text { font-size: 11px; fill: #111; }
svg .axis-name { font-size: 12px; }
svg .halo { paint-order: stroke; stroke: #fff; stroke-width: 3px; }
.rating section { margin: 0 0 12px; break-inside: avoid; page-break-inside: avoid; }
h2 { font-size: 15px; margin: 0 0 4px; border-bottom: 1px solid #999; }
.tables section { margin: 0 0 12px; break-inside: avoid; page-break-inside: avoid; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 1px 8px 1px 0; vertical-align: top; }
.rating table { table-layout: fixed; }
.rating th[scope="row"] { width: 11em; font-weight: 600; }
td.value { font-variant-numeric: tabular-nums; overflow-wrap: anywhere; }
.tables td.value { white-space: nowrap; }
thead th { border-bottom: 1px solid #bbb; }
code { font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace; font-size: 12px; overflow-wrap: anywhere; }
.note { color: #333; font-size: 12px; }
.word { white-space: nowrap; }
.tables { margin-top: 10px; overflow-x: auto; }
.tables table { width: auto; }
.tables td.value { padding-right: 14px; }
@page { size: A4; margin: 12mm; }
@media print {
  body { padding: 0; font-size: 10pt; }
  .layout { display: block; }
  .plots, .rating { max-width: none; }
  svg { max-width: 100%; }
  .tables { overflow: visible; }
  .tables td.value { white-space: normal; overflow-wrap: anywhere; }
}
)";

// Only text is escaped. cls is written as passed, so it must stay a plain literal, and it is read
// at once, which rules out null.
std::string Cell(const std::string &text, const char *cls = "")
{
    return std::string("<td") + (*cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + EscapeHtml(text) + "</td>";
}

/* A section of the model beside the plots, as the text summary shows it; the page names the log and the module where it says how it was made. */
std::string SectionHtml(const model::Model &m, const model::Section &section)
{
    // The rows are collected before the heading is written, so a section whose lines are all
    // hidden gives an empty string and not a heading over nothing.
    std::string rows;
    for (const model::Line &line : section.lines) {
        // The test is on the key, so a new label changes nothing here, but a renamed key would
        // bring the line back beside the page's own entry for it.
        if (!model::ShownToPeople(line) || line.key == "input" || line.key == "module") continue;
        const std::string unit = model::UnitShown(line) ? " " + model::PersonUnit(m, line) : "";
        rows += "<tr><th scope=\"row\">" + EscapeHtml(line.label) + "</th>" +
                Cell(model::PersonText(m, line.value) + unit, "value") + "</tr>\n";
    }
    if (rows.empty()) return "";
    return "<section>\n<h2>" + EscapeHtml(section.title) + "</h2>\n<table>\n" + rows + "</table>\n</section>\n";
}

std::string TableHtml(const model::Model &m, const model::Table &table)
{
    std::string out = "<section>\n<h2>" + EscapeHtml(model::TableTitle(m, table)) + "</h2>\n<table>\n<thead><tr>";
    for (const auto &h : table.header) out += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const auto &cells : table.rows) {
        out += "<tr>";
        for (const std::string &cell : model::PersonRow(m, table, cells)) out += Cell(cell, "value");
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

/*
 * Text that wraps between its words (a command line breaks at its
 * arguments, not at a "--"); a word too long for a line (a long path) may
 * still break anywhere rather than widen the page. Each word is one text
 * for EscapeHtml, and the whole at most 4 * kLongestText characters.
 */
std::string Unbroken(const std::string &full)
{
    constexpr std::size_t kLongestKept = 32; /* characters */
    // Cut before splitting and escaping, so that the cut cannot fall inside an entity or a span.
    // The positions below are those of this copy and do not apply to full.
    const std::string text = Shortened(full, 4 * kLongestText);
    std::string out;
    std::size_t at = 0;
    // The last pass may start at text.size(). For "log " (size 4) at goes 0, 4, 5: the second word
    // is empty, and writing it keeps the trailing space.
    while (at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = EscapeHtml(text.substr(at, space - at));
        out += (at ? " " : "") + (space - at <= kLongestKept ? "<span class=\"word\">" + word + "</span>" : word);
        at = space + 1;
    }
    return out;
}

/*
 * A series' table for people: a column per figure, the mode's words where
 * the series holds one mode, the figures in display's units. A column's
 * unit is in its heading where every log's figure is shown in one, else
 * beside each figure (a heating COP beside a cooling EER in Btu/(W.h), an
 * energy in Btu beside one in kBtu).
 */
std::string ResultsHtml(const std::vector<model::ResultRow> &rows, domain::DisplayUnits display)
{
    const model::ResultKinds kinds = model::KindsOf(rows);
    const bool heating = kinds.heating, cooling = kinds.cooling, uncertainty = kinds.uncertainty,
               steady = kinds.steady, total = kinds.total;
    const bool mixed = heating && cooling;
    // The cooling words need cooling alone; a series with neither mode falls through to the
    // heating ones, here and for the COP below.
    const char *energy = mixed ? "heat or cooling energy" : cooling ? "cooling energy" : "heat energy";
    /* Beside a total, the EER named as the sensible one, as the summary names it. */
    const char *cop = mixed ? (total ? "COP or EER on the sensible" : "COP or EER")
                      : cooling ? (total ? "EER on the sensible" : "EER")
                                : "COP";
    using domain::Measure;
    // index picks the value from a row. unit starts as the model's unit and may be replaced below
    // by the one shown to people, while measure goes with the value to the model's functions.
    struct Column {
        std::size_t index;
        std::string label, unit;
        Measure measure = Measure::kNone; /* the COP's is its row's mode's */
    };
    // The order here is the order on the page. The heading loop and the cell loop both walk this
    // vector, so a new column needs adding in one place only.
    std::vector<Column> columns = {{model::kResultRows, "rows", ""},
                                   {model::kResultCovered, "covered", "s"},
                                   {model::kResultCoverage, "coverage", ""},
                                   {model::kResultEnergy, energy, "kWh", Measure::kHeatEnergy},
                                   {model::kResultElectricalEnergy, "electrical energy", "kWh"},
                                   {model::kResultCop, cop, "W/W"}};
    if (total) {
        columns.push_back({model::kResultTotalEnergy, "total cooling energy", "kWh", Measure::kHeatEnergy});
        columns.push_back({model::kResultTotalEer, "EER on the total", "W/W", Measure::kEer});
    }
    // The degree literals are split before the C because a hex escape takes in as many hex digits
    // as follow it: "\xB0C" would be read as one escape.
    columns.insert(columns.end(), {{model::kResultInletMean, "mean inlet", "\xC2\xB0" "C", Measure::kTemperature},
                                   {model::kResultOutletMean, "mean outlet", "\xC2\xB0" "C", Measure::kTemperature},
                                   {model::kResultHumidityMean, "mean humidity", "%"},
                                   {model::kResultAirflowMean, "mean air flow", "m\xC2\xB3/h", Measure::kAirflow}});
    if (steady) columns.push_back({model::kResultSteady, "steady-state check", ""});
    columns.push_back({model::kResultWarnings, "warnings", ""});
    model::Model people; /* numbers for people, as every page shows them */
    people.display = display;
    /* A row's figure of a column, with its U, as the model's line that a person reads. */
    const auto figure = [&](const model::ResultRow &row, const Column &c) {
        model::Value v = row.values[c.index];
        // kResultColumnCount stands for a column that has no U. The test below checks it first, so
        // row.values is not read at that index.
        const std::size_t u = c.index == model::kResultCop        ? model::kResultCopExpanded
                              : c.index == model::kResultTotalEer ? model::kResultTotalEerExpanded
                                                                  : model::kResultColumnCount;
        if (u < model::kResultColumnCount && row.values[u].kind == model::Value::Kind::kNumber)
            v.expanded = row.values[u].number;
        // The COP column can hold a heating COP in one row and a cooling EER in the next, so its
        // measure comes from the row's mode; other columns bring their own.
        v.measure = c.index == model::kResultCop ? domain::FigureMeasure(domain::kCopFigure, row.mode) : c.measure;
        return model::Line{"", "", v, c.unit};
    };
    /* Where the rows' figures of a column are shown in more than one unit, each names its own. */
    std::vector<bool> unitInCells(columns.size(), false);
    // If the rated figures of a column all come out in kWh, the flag stays false and the heading
    // names kWh. With Btu in one row and kBtu in the next, the second differs from first, and the
    // flag then stays set.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        std::string first;
        for (const model::ResultRow &row : rows) {
            const model::Line line = figure(row, columns[k]);
            // Refused rows and values that are not numbers have no say in the unit. figure() has
            // already run by then, so a refused row's values must be readable at each column's
            // index as well.
            if (!row.Rated() || line.value.kind != model::Value::Kind::kNumber) continue;
            const std::string unit = model::PersonUnit(people, line);
            if (first.empty()) first = unit;
            unitInCells[k] = unitInCells[k] || unit != first;
        }
        // The model's unit is overwritten only where the cells will not name one. A column marked
        // in unitInCells keeps it, because figure() and PersonUnit start from it again when the
        // cells are written. A column without any rated number keeps it too, for its heading.
        if (!unitInCells[k] && !first.empty()) columns[k].unit = first;
    }
    std::string out = "<section>\n<h2>Results</h2>\n<table class=\"results\">\n<thead><tr><th scope=\"col\">log</th>";
    // Each row below writes its mode cell under the same condition; changing one without the other
    // would shift the columns.
    if (mixed) out += "<th scope=\"col\">mode</th>";
    out += "<th scope=\"col\">status</th>";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column &c = columns[k];
        const bool unit = !c.unit.empty() && !unitInCells[k];
        // Only these two columns can carry a U. The flag is for the whole series, so a row without
        // a U stands under the same heading.
        out += "<th scope=\"col\">" + EscapeHtml(c.label) + (unit ? " (" + EscapeHtml(c.unit) + ")" : "") +
               ((c.index == model::kResultCop || c.index == model::kResultTotalEer) && uncertainty ? " \xC2\xB1 U" : "") +
               "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const model::ResultRow &row : rows) {
        // Escaped once here and used as it is in both branches. PageLink's result goes into the
        // attribute without escaping, so it must already fit a quoted href.
        const std::string name = EscapeHtml(row.values[model::kResultInput].text);
        out += "<tr><th scope=\"row\"><code>" +
               (row.page.empty() ? name : "<a href=\"" + PageLink(row.page) + "\">" + name + "</a>") + "</code></th>";
        if (mixed) out += Cell(row.mode == domain::Mode::kCooling ? "cooling" : "heating");
        out += Cell(row.values[model::kResultStatus].text);
        // A refused log shows its message in one cell across the figure columns. The cells for
        // log, mode and status are written by then, so columns.size() is the right span: 11
        // without totals and steady-state check, 14 with both.
        if (!row.Rated()) {
            out += "<td class=\"message\" colspan=\"" + std::to_string(columns.size()) + "\">" +
                   EscapeHtml(row.values[model::kResultMessage].text) + "</td></tr>\n";
            continue;
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const model::Line line = figure(row, columns[k]);
            const bool unit = unitInCells[k] && line.value.kind == model::Value::Kind::kNumber;
            out += Cell(model::PersonText(people, line.value) + (unit ? " " + model::PersonUnit(people, line) : ""),
                        "value");
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

} // namespace

std::string SeriesPage(const std::vector<model::ResultRow> &rows, const model::Provenance &in,
                       domain::DisplayUnits display)
{
    // With five logs, one of them refused, the headline reads "4 of 5 logs rated, 1 refused"; the
    // last part is dropped when none was. The plural follows the total, as in "1 of 1 log rated".
    std::size_t rated = 0;
    for (const model::ResultRow &row : rows) rated += row.Rated() ? 1 : 0;
    const std::string headline = std::to_string(rated) + " of " + std::to_string(rows.size()) +
                                 (rows.size() == 1 ? " log" : " logs") + " rated" +
                                 (rated < rows.size() ? ", " + std::to_string(rows.size() - rated) + " refused" : "");
    // The two rules for the results table are added after the shared style, inside the same style
    // element, so the run's page does not carry them.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"tovrane-rate " + EscapeHtml(in.toolVersion) + "\">\n"
                       "<title>Series " + EscapeHtml(in.input) + ": results and plot</title>\n<style>" +
                       kStyle + "table.results td.message { color: #8a1c00; }\ntable.results th[scope=\"row\"] { white-space: nowrap; padding-right: 14px; }\n</style>\n</head>\n<body>\n";
    page += "<header>\n<h1>Series " + EscapeHtml(in.input) + "</h1>\n<p>" + EscapeHtml(headline) + "</p>\n</header>\n";
    // main has no layout class here, so the plot and the table stand one below the other instead
    // of side by side as in Page.
    page += "<main>\n<div class=\"plots\">\n" + RenderSeriesPlot(rows, display) + "</div>\n";
    page += "<div class=\"tables\">\n" + ResultsHtml(rows, display) + "</div>\n";
    page += "<section>\n<h2>How this page was made</h2>\n<table>\n";
    page += "<tr><th scope=\"row\">module</th><td><code>" + Unbroken(in.moduleFile) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">tool</th><td>tovrane-rate " + EscapeHtml(in.toolVersion) + "</td></tr>\n";
    page += "<tr><th scope=\"row\">command</th><td><code>" + Unbroken(in.commandLine) + "</code></td></tr>\n";
    page += "</table>\n<p class=\"note\">Each point is a rated log: its overall figure over the rated rows "
            "against the mean of its inlet temperatures, with its expanded uncertainty U as a bar where one was "
            "asked for; hover over a point for its log. Numbers are rounded for reading (the results CSV has "
            "them in full" +
            std::string(display == domain::DisplayUnits::kSi ? "" : ", in SI units") + ").</p>\n</section>\n";
    page += "</main>\n</body>\n</html>\n";
    return page;
}

// The plots are written before the rating, so they also come first in print, where the layout
// turns from two columns into plain blocks.
std::string Page(const model::Model &m)
{
    const model::Provenance &in = m.made;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"tovrane-rate " + EscapeHtml(in.toolVersion) + "\">\n"
                       "<title>Run " + EscapeHtml(in.input) + ": rating and plots</title>\n<style>" +
                       kStyle + "</style>\n</head>\n<body>\n";
    page += "<header>\n<h1>Run " + EscapeHtml(in.input) + "</h1>\n<p>" + EscapeHtml(model::Headline(m)) + "</p>\n</header>\n";
    // m.plots may be null. The div is written even then, and as a flex item it still takes its
    // share of the width beside the rating.
    page += "<main class=\"layout\">\n<div class=\"plots\">\n" + (m.plots ? RenderPlots(*m.plots, m.display) : "") + "</div>\n";
    page += "<aside class=\"rating\">\n";
    for (const model::Section &section : m.sections) page += SectionHtml(m, section);
    page += "<section>\n<h2>How this page was made</h2>\n<table>\n";
    page += "<tr><th scope=\"row\">log</th><td><code>" + EscapeHtml(in.input) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">module</th><td><code>" + Unbroken(in.moduleFile) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">tool</th><td>tovrane-rate " + EscapeHtml(in.toolVersion) + "</td></tr>\n";
    page += "<tr><th scope=\"row\">command</th><td><code>" + Unbroken(in.commandLine) + "</code></td></tr>\n";
    /* In other display units, the JSON's numbers are not the page's: it says in which. */
    const std::string inFull = m.display == domain::DisplayUnits::kSi ? "in full" : "in full, in SI units";
    page += "</table>\n<p class=\"note\">Each pixel column of a plot spans the smallest to the largest value of "
            "the rows that fall in it, so a single-row spike still shows. Numbers beside the plots are "
            "rounded for reading (the JSON summary has them " +
            inFull + "); tick labels are rounded further.</p>\n</section>\n";
    page += "</aside>\n</main>\n";
    std::string tables;
    // The tables are gathered first and wrapped afterwards: those not meant for people are
    // skipped, and if none is left the page gets no empty div.
    for (const model::Table &table : m.tables) {
        if (table.forPeople) tables += TableHtml(m, table);
    }
    if (!tables.empty()) page += "<div class=\"tables\">\n" + tables + "</div>\n";
    page += "</body>\n</html>\n";
    return page;
}

} // namespace tovrane::report
