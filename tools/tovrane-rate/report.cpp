/*
 * Turns one rated run into an HTML page. Rows and periods are first fed to ReportBuilder, which
 * passes samples to its column binner and settles the form of the time axis on the way. RunReport
 * then joins the builder's state, the summary and the uncertainty extras into ReportInputs, and
 * RenderReport writes those out as one string. The builder must have its rows and periods before
 * RunReport is called, because the axis, the steps and the binned samples are read from it there.
 */
#include "report.h"

#include <algorithm>
#include <cmath>

#include "numbers.h"
#include "report_axis.h"
#include "report_plots.h"

namespace tovrane::report {

namespace {

constexpr double kJoulesPerKilowattHour = 3.6e6;
constexpr const char *kOverallCopTitle = "Overall COP"; /* the extras' sections follow it */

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
}
)";

// The text is escaped here, so callers pass it raw; cls is written as it stands and must be a
// plain class name. It must not be null, since its first character decides whether the attribute
// is written.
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

// Nothing here compares a row's length with the header's, so whoever fills a table must give each
// row the header's columns, with an empty string where there is nothing to show.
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

/* The length of the well-formed UTF-8 sequence at text[at] (a lead byte), or 0. */
std::size_t Utf8Length(const std::string &text, std::size_t at)
{
    // Plain char may be signed, in which case a byte such as 0xC2 would compare as negative and
    // fail the range tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // C0 and C1 could only start overlong forms and F5 to FF lie outside Unicode, so they get 0,
    // as does a continuation byte found in the lead's place. An ASCII byte gets 0 too: the caller
    // handles those first.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // This has to come before the loop, which reads the bytes after the lead. E2 82 at the end of
    // a text announces three bytes and is rejected here.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    }
    // For four lead bytes the second byte has a narrower range than 80 to BF. ED A0 80, for
    // instance, has the right shape but would decode to the surrogate U+D800.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
        return 0; /* overlong, a surrogate, or beyond U+10FFFF */
    }
    return length;
}

/*
 * Text that wraps between its words (a command line breaks at its
 * arguments, not at a "--"); a word too long for a line (a long path) may
 * still break anywhere rather than widen the page.
 */
std::string Unbroken(const std::string &text)
{
    constexpr std::size_t kLongestKept = 32; /* characters */
    std::string out;
    std::size_t at = 0;
    // The bound is inclusive so that the piece after the last space is handled even when it is
    // empty. With "a b" (size 3) at goes 0, 2, 4 and the loop ends after two words; an empty text
    // makes one pass.
    while (at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = EscapeHtml(text.substr(at, space - at));
        // Two spaces in a row give an empty word between them, so the spacing survives. The limit
        // is compared with the raw word's bytes, before escaping. A longer word gets no span,
        // whose nowrap style would keep the browser from breaking it.
        out += (at ? " " : "") + (space - at <= kLongestKept ? "<span class=\"word\">" + word + "</span>" : word);
        at = space + 1;
    }
    return out;
}

} // namespace

// Rows are numbered in the order they arrive, and that number is the position on the axis for a
// row without a time. The rating and point pointers are followed without a test, so they must be
// set.
void ReportBuilder::Row(const csv::RatedRow &row)
{
    ++rowNumber_;
    // Only the first timed row with a scale sets the axis. Both outcomes differ from kRows, so the
    // last condition is false from then on and later rows leave form and origin alone.
    if (row.timed && row.scale != nullptr && time_.form == TimeAxis::Form::kRows) {
        time_.form = row.scale->iso ? TimeAxis::Form::kClock : TimeAxis::Form::kSeconds;
        time_.originEpochSeconds = row.scale->originUnixSeconds;
    }
    Sample s;
    s.time = row.timed ? row.timeSeconds : static_cast<double>(rowNumber_);
    // A row with no interval before it does not count as following a gap; one whose interval
    // exists but was not integrated does.
    s.afterGap = row.interval.exists && !row.interval.integrated;
    s.value[kHeat] = row.rating->heatPower;
    s.value[kElectrical] = row.rating->electricalPower;
    s.value[kCop] = row.rating->cop;
    s.value[kInlet] = row.point->inlet;
    s.value[kOutlet] = row.point->outlet;
    s.value[kAirflow] = row.point->airflow;
    binner_.Add(s);
}

void ReportBuilder::Period(const csv::PeriodFigures &period)
{
    periods_.push_back({{period.startSeconds, period.endSeconds}, period.cop});
}

// Takes raw text and must be applied once: a second pass would escape the ampersands written by
// the first. Quotes are replaced too, so the result also fits inside a quoted attribute.
std::string EscapeHtml(const std::string &text)
{
    static const char kReplacement[] = "\xEF\xBF\xBD"; /* U+FFFD */
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&#39;"; ++i; continue;
        default: break;
        }
        /* Control characters are not allowed in HTML text, nor bytes that are not UTF-8. */
        if (c < 0x80) {
            // Tab and line feed pass, while a carriage return is among the characters replaced.
            if (c < 0x20 && c != '\t' && c != '\n') out += kReplacement;
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = Utf8Length(text, i);
        // A bad byte gives one replacement character and the scan resumes at the very next byte,
        // so valid text after a broken sequence is kept. E2 82 followed by "A" comes out as two
        // replacement characters and the "A".
        if (length == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// Builds the sections in page order: the run, the energies (timed logs only), the overall COP and
// the means (only with rated rows), then the sources. Values leave here as finished text, with
// times already written in the axis's form.
std::vector<RatingSection> SummarySections(const csv::SummaryFigures &s, const TimeAxis &time)
{
    const csv::RunDescription &w = s.what;
    const csv::RunFigures &r = s.run;
    const auto kwh = [](double joules) { return Shortest(joules / kJoulesPerKilowattHour); };
    std::vector<RatingSection> sections;

    RatingSection run{"Run", {{"rows rated", std::to_string(s.rows), ""}}};
    if (s.timed && s.rows > 0) {
        run.lines.push_back({"first row", TimeText(time, r.firstSeconds), ""});
        run.lines.push_back({"last row", TimeText(time, r.lastSeconds), ""});
        run.lines.push_back({"duration", Shortest(s.durationSeconds), "s"});
        run.lines.push_back({"covered", Shortest(r.coveredSeconds), "s"});
        run.lines.push_back({"coverage", std::isfinite(r.coverage) ? Shortest(r.coverage) : "none", ""});
        run.lines.push_back({"gaps", std::to_string(r.gaps) + ", " + Shortest(r.gapSeconds) + " s", ""});
        if (r.haveInterval) {
            run.lines.push_back({"longest interval", Shortest(r.longestIntervalSeconds) + " s, ending on line " +
                                                         std::to_string(r.longestIntervalEndLine), ""});
        }
    }
    // One bound is enough to make a window, and the open side is put in words: a start of "10:00"
    // without an end reads "10:00 to the end".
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
        // The means and kFigures are read with one index, so their orders must agree. The same
        // holds for w.source and kQuantities further down.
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

// Turns a budget into a section, a table and the text for the headline. b.budgetOutput must be a
// valid index into the outputs and into each line's sensitivities, and line.input one into
// kInputs; neither is checked here.
ReportExtras UncertaintyExtras(const uncertainty::Budget &b)
{
    constexpr int kDigits = 4;
    constexpr double kPercent = 100.0;
    using uncertainty::kInputs;
    ReportExtras extras;
    RatingSection outputs{"Uncertainty (k = " + Shortest(b.coverageFactor) + ")", {}};
    for (std::size_t j = 0; j < b.outputCount; ++j) {
        const uncertainty::Output &out = b.outputs[j];
        outputs.lines.push_back({out.label, ValueAndExpanded(out.value, out.expanded), out.unit});
    }
    outputs.lines.push_back({"model", b.systematic ? "each input's uncertainty a bias common to every row"
                                                   : "first-order propagation", ""});
    if (b.correlation != 0.0) outputs.lines.push_back({"r(inlet, outlet)", Shortest(b.correlation), ""});
    extras.sections.push_back(outputs);

    const uncertainty::Output &of = b.outputs[b.budgetOutput];
    /* In a log the inputs' values vary by row: no value column. */
    const bool withValue = !b.systematic;
    Table budget{std::string("Uncertainty budget of the ") + of.label,
                 {"input", "value", "u", "sensitivity", "|c\xC2\xB7u|", "share"}, {}};
    for (const uncertainty::Line &line : b.lines) {
        const uncertainty::Input &input = kInputs[line.input];
        const std::string value = std::isfinite(line.value) ? Shortest(line.value) + " " + input.valueUnit : "";
        // A relative input's u is a fraction shown in percent, and its sensitivity is scaled the
        // opposite way, so the product of the two stays the same: a u of 0.01 with a sensitivity
        // of 3.2 is shown as 1 and 0.032.
        const std::string u = line.relative ? Shortest(line.standard * kPercent) + " % of value"
                                            : Significant(line.standard, kDigits) + " " + input.uncertaintyUnit;
        const std::string c = line.relative
                                  ? Significant(line.sensitivity[b.budgetOutput] / kPercent, kDigits) + " per % of value"
                                  : Significant(line.sensitivity[b.budgetOutput], kDigits) + " per " +
                                        input.uncertaintyUnit;
        budget.rows.push_back({input.name, value, u, c, Significant(line.contribution, kDigits),
                               Rounded(line.sharePercent, 1) + " %"});
    }
    // The correlation is a term of its own and not an input, so it has no sensitivity or
    // contribution to show; the empty strings keep its six cells in line with the header.
    if (b.hasCorrelationTerm) {
        budget.rows.push_back({"inlet ~ outlet", "", "r = " + Shortest(b.correlation), "", "",
                               Rounded(b.correlationSharePercent, 1) + " %"});
    }
    budget.rows.push_back({std::string("u_c(") + of.label + ")", "", "", "", Significant(of.standard, kDigits),
                           "100.0 %"});
    // Takes column 1 out of the header and the rows alike, leaving five cells in each. It has to
    // follow the last push_back, since the rows are built with six cells and one added later would
    // be shifted.
    if (!withValue) {
        budget.header.erase(budget.header.begin() + 1);
        for (auto &row : budget.rows) row.erase(row.begin() + 1);
    }
    extras.tables.push_back(budget);
    // RunReport writes this after the words "overall COP", so the output chosen for the budget has
    // to be that figure.
    extras.overallCop = ValueAndExpanded(of.value, of.expanded) + " (k = " + Shortest(b.coverageFactor) + ")";
    return extras;
}

std::string RunReport(const ReportBuilder &plots, const csv::SummaryFigures &summary, const std::string &logName,
                      const std::string &moduleFile, const std::string &toolVersion, const std::string &commandLine,
                      const ReportExtras &extras)
{
    ReportInputs inputs;
    inputs.logName = logName;
    // Set before the sections and the headline, which both write their times by it.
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
                           (inputs.time.form == TimeAxis::Form::kClock ? " UTC" : "");
    }
    if (summary.what.rowsOutsideWindow > 0) {
        inputs.headline += " (" + std::to_string(summary.what.rowsOutsideWindow) + " more outside the window, shaded)";
    }
    if (summary.rows > 0) {
        inputs.headline += "; overall COP " + (extras.overallCop.empty() ? Rounded(summary.overallCop, 2) : extras.overallCop);
    }
    // The extras go right after the COP section. A timed run then reads: run, energy, overall COP,
    // extras, means, sources.
    auto after = std::find_if(inputs.rating.begin(), inputs.rating.end(),
                              [](const RatingSection &s) { return s.title == kOverallCopTitle; });
    // Without rated rows there is no COP section. The search then returns end, which must not be
    // advanced and at which insert simply appends.
    if (after != inputs.rating.end()) ++after;
    inputs.rating.insert(after, extras.sections.begin(), extras.sections.end());
    inputs.tables = extras.tables;
    if (summary.rows > 0) inputs.tables.push_back(SpreadTable(summary));
    inputs.moduleFile = moduleFile;
    inputs.toolVersion = toolVersion;
    inputs.commandLine = commandLine;
    return RenderReport(plots.binner(), inputs);
}

std::string RenderReport(const ColumnBinner &plots, const ReportInputs &in)
{
    // RunReport fills the headline in each case; a caller that leaves it empty gets a subtitle
    // made from what the binner has counted.
    std::string subtitle = in.headline;
    if (subtitle.empty()) {
        subtitle = std::to_string(plots.rows()) + (plots.rows() == 1 ? " row" : " rows");
        // On a kRows axis the times are row numbers, and their span would only repeat the row
        // count.
        if (plots.rows() > 0 && in.time.form != TimeAxis::Form::kRows) {
            subtitle += ", " + TimeText(in.time, plots.firstTime()) + " to " + TimeText(in.time, plots.lastTime());
            if (in.time.form == TimeAxis::Form::kClock) subtitle += " UTC";
        }
        if (plots.rows() > 0) subtitle += "; overall COP " + Rounded(in.overallCop, 2);
    }

    // The names and the version are escaped but the style sheet is not: browsers do not decode
    // entities inside a style element, so its quotes have to go in raw.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"tovrane-rate " + EscapeHtml(in.toolVersion) + "\">\n"
                       "<title>Run " + EscapeHtml(in.logName) + ": rating and plots</title>\n<style>" +
                       kStyle + "</style>\n</head>\n<body>\n";
    page += "<header>\n<h1>Run " + EscapeHtml(in.logName) + "</h1>\n<p>" + EscapeHtml(subtitle) + "</p>\n</header>\n";
    page += "<main class=\"layout\">\n<div class=\"plots\">\n" + RenderPlots(plots, in) + "</div>\n";
    page += "<aside class=\"rating\">\n";
    for (const auto &section : in.rating) page += RatingSectionHtml(section);
    page += "<section>\n<h2>How this page was made</h2>\n<table>\n";
    page += "<tr><th scope=\"row\">log</th><td><code>" + EscapeHtml(in.logName) + "</code></td></tr>\n";
    // Unbroken escapes the words itself and returns markup; passing its result through EscapeHtml
    // would show the spans as text.
    page += "<tr><th scope=\"row\">module</th><td><code>" + Unbroken(in.moduleFile) + "</code></td></tr>\n";
    page += "<tr><th scope=\"row\">tool</th><td>tovrane-rate " + EscapeHtml(in.toolVersion) + "</td></tr>\n";
    page += "<tr><th scope=\"row\">command</th><td><code>" + Unbroken(in.commandLine) + "</code></td></tr>\n";
    page += "</table>\n<p class=\"note\">Each pixel column of a plot spans the smallest to the largest value of "
            "the rows that fall in it, so a single-row spike still shows. Numbers beside the plots are "
            "the rating's own, in full; tick labels are rounded.</p>\n</section>\n";
    page += "</aside>\n</main>\n";
    // The tables stand after main, outside the flex layout, so they can use the page's whole width
    // and scroll on their own. Without tables the div is left out.
    if (!in.tables.empty()) {
        page += "<div class=\"tables\">\n";
        for (const auto &table : in.tables) page += TableHtml(table);
        page += "</div>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

} // namespace tovrane::report
