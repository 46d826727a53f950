#include "report.h"

#include <algorithm>

#include "numbers.h"
#include "report_drawing.h"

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

std::string Cell(const std::string &text, const char *cls = "")
{
    return std::string("<td") + (*cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + EscapeHtml(text) + "</td>";
}

std::string RatingSectionHtml(const RatingSection &section)
{
    std::string out = "<section>\n<h2>" + EscapeHtml(section.title) + "</h2>\n<table>\n";
    for (const auto &line : section.lines) {
        out += "<tr><th scope=\"row\">" + EscapeHtml(line.name) + "</th>" +
               Cell(line.value + (line.unit.empty() ? "" : " " + line.unit), "value") + "</tr>\n";
    }
    return out + "</table>\n</section>\n";
}

std::string TableHtml(const Table &table)
{
    std::string out = "<section>\n<h2>" + EscapeHtml(table.title) + "</h2>\n<table>\n<thead><tr>";
    for (const auto &h : table.header) out += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const auto &row : table.rows) {
        out += "<tr>";
        for (const auto &cell : row) out += Cell(cell, "value");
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
    const std::string text = Shortened(full, 4 * kLongestText);
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = EscapeHtml(text.substr(at, space - at));
        out += (at ? " " : "") + (space - at <= kLongestKept ? "<span class=\"word\">" + word + "</span>" : word);
        at = space + 1;
    }
    return out;
}

/* One step over both spans, with the lowest and the highest COP of both. */
PeriodStep Merged(const PeriodStep &a, const PeriodStep &b)
{
    return {{a.span.from, b.span.to}, std::min(a.low, b.low), std::max(a.high, b.high)};
}

} // namespace

void ReportBuilder::Row(const accounting::RatedRow &row)
{
    ++rowNumber_;
    if (row.timed && row.scale != nullptr && time_.form == log::TimeScale::Form::kRows) {
        time_ = *row.scale;
    }
    Sample s;
    s.time = row.timed ? row.timeSeconds : static_cast<double>(rowNumber_);
    s.afterGap = row.interval.exists && !row.interval.integrated;
    s.value[kHeat] = row.rating->heatPower;
    s.value[kElectrical] = row.rating->electricalPower;
    s.value[kCop] = row.rating->cop;
    s.value[kInlet] = row.point->inlet;
    s.value[kOutlet] = row.point->outlet;
    s.value[kAirflow] = row.point->airflow;
    binner_.Add(s);
}

void ReportBuilder::Period(const accounting::PeriodFigures &period)
{
    const PeriodStep step{{period.startSeconds, period.endSeconds}, period.cop, period.cop};
    if (!periods_.empty() && lastStepPeriods_ < periodsPerStep_) {
        periods_.back() = Merged(periods_.back(), step);
        ++lastStepPeriods_;
    } else {
        periods_.push_back(step);
        lastStepPeriods_ = 1;
    }
    if (periods_.size() <= kMostPeriodSteps) return;
    /* Bounded memory and page: neighbours merge in pairs, and every step from now on holds twice as many. */
    std::vector<PeriodStep> merged;
    for (std::size_t i = 0; i + 1 < periods_.size(); i += 2) merged.push_back(Merged(periods_[i], periods_[i + 1]));
    if (periods_.size() % 2 != 0) merged.push_back(periods_.back());
    else lastStepPeriods_ += periodsPerStep_;
    periods_ = std::move(merged);
    periodsPerStep_ *= 2;
}

std::string RenderReport(const ColumnBinner &plots, const ReportInputs &in)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"tovrane-rate " + EscapeHtml(in.toolVersion) + "\">\n"
                       "<title>Run " + EscapeHtml(in.logName) + ": rating and plots</title>\n<style>" +
                       kStyle + "</style>\n</head>\n<body>\n";
    page +=
        "<header>\n<h1>Run " + EscapeHtml(in.logName) + "</h1>\n<p>" + EscapeHtml(in.headline) + "</p>\n</header>\n";
    page += "<main class=\"layout\">\n<div class=\"plots\">\n" + RenderPlots(plots, in) + "</div>\n";
    page += "<aside class=\"rating\">\n";
    for (const auto &section : in.rating) page += RatingSectionHtml(section);
    page += "<section>\n<h2>How this page was made</h2>\n<table>\n";
    page += "<tr><th scope=\"row\">log</th><td><code>" + EscapeHtml(in.logName) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">module</th><td><code>" + Unbroken(in.moduleFile) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">tool</th><td>tovrane-rate " + EscapeHtml(in.toolVersion) + "</td></tr>\n";
    page += "<tr><th scope=\"row\">command</th><td><code>" + Unbroken(in.commandLine) + "</code></td></tr>\n";
    page +=
        "</table>\n<p class=\"note\">Each pixel column of a plot spans the smallest to the largest value of "
        "the rows that fall in it, so a single-row spike still shows. Numbers beside the plots are "
        "rounded for reading (the JSON summary has them in full); tick labels are rounded further.</p>\n</section>\n";
    page += "</aside>\n</main>\n";
    if (!in.tables.empty()) {
        page += "<div class=\"tables\">\n";
        for (const auto &table : in.tables) page += TableHtml(table);
        page += "</div>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

} // namespace tovrane::report