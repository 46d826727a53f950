/*
 * Turns the figures of a rated run into a Model of sections and tables, then shows that model as
 * text for people or JSON for programs. BuildModel calls one builder for each part, in the order a
 * reader meets them, and ShowIn may then choose other display units without touching the stored
 * numbers. Text asks ShownToPeople, PersonText and PersonUnit what to print. Json ignores labels,
 * gathers the keyed lines and cells into a tree of Nodes by their dotted keys, and writes that
 * tree. The Nodes point into the model, so the model has to stay unchanged while it is written.
 */
#include "run_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "csv_reader.h"
#include "log_time.h"
#include "numbers.h"
#include "uncertainty_report.h"
#include "units.h"

namespace tovrane::model {

namespace {

/* The budget's U of the output named name, when there is a budget. */
std::optional<double> Expanded(const uncertainty::Budget *budget, const char *name)
{
    if (budget == nullptr) return std::nullopt;
    for (std::size_t k = 0; k < budget->outputCount; ++k) {
        // The names are C strings, so their characters are compared, not their addresses; the
        // first output that matches gives its U.
        if (std::strcmp(budget->outputs[k].name, name) == 0) return budget->outputs[k].expanded;
    }
    return std::nullopt;
}

// A log without times still gets its time keys, with null values, so a program finds the same
// members in both cases; ShownToPeople then leaves those lines out of the text.
Section RunSection(const accounting::SummaryFigures &s, const std::string &input)
{
    const accounting::RunDescription &w = s.what;
    const accounting::RunFigures &r = s.run;
    const auto timed = [&](double number) { return s.timed ? NumberValue(number) : AbsentValue(); };
    /* A window --window chose, as the --from or --to that rates it (a plain number in the time column's unit). */
    const auto chosen = [&](double bound, const char *which) {
        // On an ISO scale the bound is written as a clock time. Otherwise it is a plain number,
        // converted where the time column has a unit and taken as it stands where it has none. The
        // words after the comma go into the person's version alone, so a program reads just the
        // bound.
        const std::string text = r.scale.iso()          ? log::FormatTime(r.scale, bound)
                                 : base::ShortestFixed(w.timeUnit != nullptr ? domain::InUnit(*w.timeUnit, bound)
                                                                             : bound);
        return TextValue(text, text + ", " + which);
    };
    Section run{"Run", {{"input", "log", TextValue(input), ""}, {"rows", "rows rated", CountValue(s.rows), ""}}};
    // With no rows rated there is no first or last row to give a time for, so these lines are left
    // out rather than shown as absent.
    if (s.timed && s.rows > 0) {
        const std::string zone = r.scale.iso() ? log::ZoneText(r.scale) : "";
        run.lines.push_back({"", "first row", TimeValue(r.firstSeconds), zone});
        run.lines.push_back({"", "last row", TimeValue(r.lastSeconds), zone});
        /* Across a change of clocks the times above are at one offset: which, and the last row's own. */
        if (r.offsetsChange) {
            // A copy of the scale with just the offset replaced, so that ZoneText names the last
            // row's zone while the times above stay on the first row's.
            log::TimeScale last = r.scale;
            last.offsetSeconds = r.lastOffsetSeconds;
            run.lines.push_back({"", "times shown at",
                                 TextValue("the first row's offset, " + zone + "; the log's offsets change (the last "
                                           "row's own is " + log::ZoneText(last) + ")"),
                                 ""});
        }
    }
    // A coverage that is not finite is null in the JSON and "none" for a person, not a printed
    // nan.
    const bool haveCoverage = std::isfinite(r.coverage);
    run.lines.insert(
        run.lines.end(),
        {{"duration_s", "duration", timed(r.durationSeconds), "s"},
         {"covered_s", "covered", timed(r.coveredSeconds), "s"},
         {"coverage", "coverage", s.timed ? NumberValue(r.coverage, haveCoverage ? "" : "none") : AbsentValue(), ""},
         {"gaps", "gaps", s.timed ? CountValue(r.gaps) : AbsentValue(), ""},
         {"gap_s", "time in gaps", timed(r.gapSeconds), "s"},
         {"max_gap_s", "gap limit", NumberValue(w.maxGapSeconds, w.maxGapSeconds == 0.0 ? "off" : ""), "s"},
         {"longest_interval_s", "longest interval",
          r.haveInterval ? NumberValue(r.longestIntervalSeconds) : AbsentValue(), "s"},
         {"longest_interval_line", "longest interval ends on line",
          r.haveInterval ? CountValue(r.longestIntervalEndLine) : AbsentValue(), ""},
         {"window.from", "window from",
          w.windowFound         ? chosen(w.windowFromSeconds, "the steady interval's start (see Steady state)")
          : w.windowFrom.empty() ? AbsentValue("the start")
                                 : TextValue(w.windowFrom),
          ""},
         {"window.to", "window to",
          w.windowFound       ? chosen(w.windowToSeconds, "the steady interval's end")
          : w.windowTo.empty() ? AbsentValue("the end")
                               : TextValue(w.windowTo),
          ""},
         {"rows_outside_window", "rows outside the window", CountValue(w.rowsOutsideWindow), ""},
         {"skipped_rows", "rows skipped", CountValue(w.skippedRows), ""},
         {"blank_lines", "blank lines", CountValue(w.blankLines), ""},
         {"unended_last_line", "last line",
          w.unendedLastLine == 0
              ? AbsentValue()
              : Value{Value::Kind::kCount, 0.0, w.unendedLastLine, "",
                      "line " + std::to_string(w.unendedLastLine) +
                          " has no line end: the log may still be being written, its last row read as it stood",
                      std::nullopt},
          ""},
         {"module", "module", TextValue(w.module), ""}});
    /* A window of clock times in UTC for programs, and on the log's own clock for people. */
    if (r.scale.iso()) {
        auto at = std::find_if(run.lines.begin(), run.lines.end(), [](const Line &l) { return l.key == "window.to"; });
        // The new lines are gathered apart because inserting into run.lines inside the loop could
        // move its storage and leave the iterator to "window.to" dangling.
        std::vector<Line> window;
        for (const auto &[bound, key, label] : {std::tuple{w.windowFromSeconds, "window.from_utc", "window from"},
                                                std::tuple{w.windowToSeconds, "window.to_utc", "window to"}}) {
            // An end of the window without a finite bound has no clock time to show, so it gets
            // neither of its two lines.
            if (!std::isfinite(bound)) continue;
            window.push_back({key, std::string(label) + " (UTC)", TextValue(log::FormatTime(r.scale, bound)), ""});
            window.push_back({"", std::string(label) + " (log's clock)", TimeValue(bound), log::ZoneText(r.scale)});
        }
        // The whole group goes in straight after "window.to", the start's pair before the end's,
        // so the window's lines stay together.
        if (at != run.lines.end()) run.lines.insert(at + 1, window.begin(), window.end());
    }
    // One before the end is just above the module's line. The decimal mark below is inserted at
    // the same place, so it follows this line when both are present.
    if (!s.timed) run.lines.insert(run.lines.end() - 1, {"time_column", "time column", TextValue(w.noTimeReason), ""});
    /* Only where the log's own numbers decided a number that may have been grouped in thousands. */
    if (!w.decimalMark.empty()) {
        run.lines.insert(run.lines.end() - 1, {"decimal_mark", "decimal mark", TextValue(w.decimalMark), ""});
    }
    return run;
}

// The keys and labels come from the run's mode, and each U is looked up under the same key the
// line carries. A name that differs from the budget's shows the energy without its U and gives no
// error.
Section EnergySection(const accounting::SummaryFigures &s, const uncertainty::Budget *budget)
{
    const accounting::RunFigures &r = s.run;
    const auto named = [&](domain::Word word) { return std::string(domain::Say(s.what.mode, word)); };
    /* An energy, with its U where the budget has one (the budget names its outputs as the summary does). */
    const auto kwh = [&](double joules, const std::string &name, domain::Measure measure) {
        if (!s.timed) return AbsentValue();
        // Joules become kilowatt hours here: 7,200,000 J is stored as 2. The U is attached as the
        // budget gives it, so it has to be in kWh as well, since value and U are later converted
        // and rounded together.
        Value v = Measured(NumberValue(joules / domain::kJoulesPerKilowattHour), measure);
        v.expanded = Expanded(budget, name.c_str());
        return v;
    };
    // Heat carries a measure and can be shown in other units. Electrical energy has kNone, so
    // PersonUnit leaves its unit as kWh in every display.
    constexpr domain::Measure kHeat = domain::Measure::kHeatEnergy, kElectrical = domain::Measure::kNone;
    using domain::Word;
    Section energy{"Energy (trapezoidal rule, covered time)",
                   {{named(Word::kHeatEnergyKey), named(Word::kHeatEnergy),
                     kwh(r.heatEnergyJoules, named(Word::kHeatEnergyKey), kHeat), "kWh"},
                    {named(Word::kHeatDeliveredKey), named(Word::kHeatDelivered), kwh(r.heatPositiveJoules, "", kHeat),
                     "kWh"},
                    {named(Word::kHeatDrawnKey), named(Word::kHeatDrawn), kwh(r.heatNegativeJoules, "", kHeat), "kWh"},
                    {"electrical_energy_kwh", "electrical energy",
                     kwh(r.electricalEnergyJoules, "electrical_energy_kwh", kElectrical), "kWh"}}};
    /* With the latent heat rated, the cooling energy is the sensible part of the total. */
    if (s.moisture.latent) {
        const accounting::MoistureFigures &m = s.moisture;
        // This counts on the heat energy being the first line. Only its label changes: the key
        // stays, so programs read the sensible energy at the path they use for a cooling run
        // without latent heat.
        energy.lines[0].label = "sensible cooling energy";
        // Inserted at index 1, the latent and total energies follow the sensible one, and the
        // delivered, drawn and electrical energies move down by two.
        energy.lines.insert(energy.lines.begin() + 1,
                            {{"latent_energy_kwh", "latent energy", kwh(m.latentJoules, "latent_energy_kwh", kHeat),
                              "kWh"},
                             {"total_cooling_energy_kwh", "total cooling energy",
                              kwh(m.totalJoules, "total_cooling_energy_kwh", kHeat), "kWh"}});
    }
    return energy;
}

Section CopSection(const accounting::SummaryFigures &s, const uncertainty::Budget *budget)
{
    const auto named = [&](domain::Word word) { return std::string(domain::Say(s.what.mode, word)); };
    using domain::Word;
    const domain::Measure measure = domain::FigureMeasure(domain::kCopFigure, s.what.mode);
    // With no rows a person reads "none (no rows)" instead of a number; otherwise the words stay
    // empty and the number is rounded when it is shown.
    Value cop = Measured(NumberValue(s.overallCop, s.rows == 0 ? "none (no rows)" : ""), measure);
    cop.expanded = Expanded(budget, named(Word::kOverallCopKey).c_str());
    // The second line records which rule gave the overall figure, the energies or the sums over
    // the rows, as a fixed word for programs and in the mode's own words for people.
    Section section{named(Word::kOverallCopTitle),
                    {{named(Word::kOverallCopKey), named(Word::kOverallCop), cop,
                      domain::kFigures[domain::kCopFigure].personUnit},
                     {named(Word::kOverallCopFromKey), named(Word::kOverallCopFrom),
                      s.copFromEnergy ? TextValue("energy", named(Word::kCopFromEnergy))
                                      : TextValue("rows", named(Word::kCopFromSums)),
                      ""}}};
    /* Beside the EER on the sensible cooling, the one on the total, from the same energies or sums. */
    if (s.moisture.latent) {
        // As with the energies, the first line keeps its key and takes a label that says sensible,
        // and the total's line goes in below it with a U of its own from the budget.
        section.lines[0].label = domain::kOverallSensibleEer;
        Value total = Measured(NumberValue(s.overallTotalCop, s.rows == 0 ? "none (no rows)" : ""), measure);
        total.expanded = Expanded(budget, domain::kOverallTotalEerKey);
        section.lines.insert(section.lines.begin() + 1, Line{domain::kOverallTotalEerKey, domain::kOverallTotalEer,
                                                             total, domain::kFigures[domain::kCopFigure].personUnit});
    }
    return section;
}

/* g/kg for a person, kg/kg for a program. */
Value HumidityRatioValue(double kgPerKg, bool haveRows)
{
    constexpr double kGramsPerKilogram = 1000.0;
    if (!haveRows) return AbsentValue();
    // The stored number stays in kg/kg and just the words are scaled: 0.0085 is 0.0085 in the JSON
    // and goes to ForPerson as 8.5. The words carry their own unit, so the line's unit is left
    // empty.
    return NumberValue(kgPerKg, base::ForPerson(kgPerKg * kGramsPerKilogram) + " g/kg");
}

/*
 * With the outlet's moisture measured: the humidity ratios at both ends
 * and their difference (in heating a check of the two sensors), and in a
 * cooling run the sensible heat ratio and the condensate, the air side's
 * beside a weighed one.
 */
void AddMoisture(Model *m, const accounting::SummaryFigures &s)
{
    const accounting::MoistureFigures &f = s.moisture;
    if (!f.measured) return;
    // This is the moisture's own count of rows. The means and ratios below are worked out even
    // when it is zero, but each is replaced by an absent value before it is stored.
    const bool rows = f.rows > 0;
    const double inlet = f.Mean(f.humidityRatioInletSum), outlet = f.Mean(f.humidityRatioOutletSum);
    Section section{"Moisture (means over the rows)",
                    {{"moisture.humidity_ratio_inlet", "humidity ratio in", HumidityRatioValue(inlet, rows), ""},
                     {"moisture.humidity_ratio_outlet", "humidity ratio out",
                      HumidityRatioValue(outlet, rows), ""},
                     {"moisture.humidity_ratio_removed", "humidity ratio in - out",
                      HumidityRatioValue(inlet - outlet, rows), ""}}};
    if (f.latent) {
        /* By the overall EER's rule: the energies, or the rows' sums. */
        const double ratio = s.copFromEnergy ? s.run.heatEnergyJoules / f.totalJoules
                                             : s.spread.figure[domain::kHeatPowerFigure].sum / f.totalSum;
        // The ratio is sensible over total: 6 kWh of 8 kWh gives 0.75. It uses the same choice of
        // energies or sums as the overall EER, so the two figures describe the same cooling. A
        // total of zero gives a ratio that is not finite, which is null in the JSON.
        section.lines.push_back(
            {"moisture.sensible_heat_ratio", "sensible heat ratio", rows ? NumberValue(ratio) : AbsentValue(), ""});
        const double air = f.Mean(f.condensateSum);
        section.lines.push_back({"moisture.condensate_kg_per_h", "condensate (air side)",
                                 rows ? NumberValue(air) : AbsentValue(), "kg/h"});
        // The weighed condensate is compared with the one worked out from the air: 1.8 kg/h
        // weighed against 2.0 kg/h gives 0.9. Without a weighed column both of these lines are
        // left out.
        if (s.what.used[domain::kCondensateQuantity]) {
            const double weighed = s.spread.quantity[domain::kCondensateQuantity].mean;
            section.lines.push_back({"moisture.weighed_condensate_kg_per_h", "condensate (weighed)",
                                     rows ? NumberValue(weighed) : AbsentValue(), "kg/h"});
            section.lines.push_back({"moisture.condensate_ratio", "weighed / air side",
                                     rows ? NumberValue(weighed / air) : AbsentValue(), ""});
        }
    }
    m->sections.push_back(section);
}

/* The uncertainty's section, and its budget as a table when there is one. */
void AddUncertainty(Model *m, const uncertainty::Budget *budget)
{
    Section section{"Uncertainty", {}};
    // The key here is "uncertainty" itself, without a dot, so Json writes a null at the very place
    // where the budget's object would otherwise stand.
    if (budget == nullptr) {
        section.lines.push_back({"uncertainty", "uncertainty", AbsentValue("none (no rows rated)"), ""});
        m->sections.push_back(section);
        return;
    }
    const uncertainty::Budget &b = *budget;
    const std::string budgetOf = std::string("budget of the ") + b.outputs[b.budgetOutput].label;
    // These lines are for people. In the JSON their "uncertainty." prefix tells Json to write the
    // whole budget in their place, so their single values do not appear there.
    section.lines = {
        {"uncertainty.model", "model",
         b.systematic ? TextValue("systematic", "each input's uncertainty a bias common to every row")
                      : TextValue("first-order", "first-order propagation"),
         ""},
        {"uncertainty.coverage_factor", "coverage factor k", NumberValue(b.coverageFactor), ""},
        {"uncertainty.r_inlet_outlet", "r(inlet, outlet)", NumberValue(b.correlation), ""},
        {"uncertainty.budget_of", "budget of", TextValue(b.outputs[b.budgetOutput].name,
                                                         b.outputs[b.budgetOutput].label), ""}};
    // NoBudget gives the reason why there is no table, or an empty string when there can be one.
    // The section is added before the early return below, so the reason still reaches the reader.
    const std::string none = NoBudget(b);
    if (!none.empty()) section.lines.push_back({"", budgetOf, AbsentValue(none), ""});
    m->sections.push_back(section);
    if (!none.empty()) return;
    /* In a log the inputs' values vary by row: no value column. */
    const std::vector<Row> rows = BudgetRows(b, !b.systematic);
    // The first row is taken as the header, so BudgetRows has to return at least one row; front()
    // on an empty vector is undefined. The loop below starts at 1 for the same reason.
    Table table{"Uncertainty budget of the " + std::string(b.outputs[b.budgetOutput].label), rows.front(), {}};
    table.inToolUnits = true;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<Line> cells;
        // The cells have no keys, which keeps them out of the JSON: programs get the budget from
        // the model's own copy.
        for (const std::string &cell : rows[i]) cells.push_back({"", "", TextValue(cell), ""});
        table.rows.push_back(cells);
    }
    m->tables.push_back(table);
}

/* The plausibility warnings, when there were any: the rows of each check, and the first of them. */
void AddWarnings(Model *m, const accounting::SummaryFigures &s)
{
    const accounting::PlausibilityFigures &p = s.plausibility;
    if (!p.Any()) return;
    Section warnings{"Plausibility warnings (rated all the same)", {}};
    for (std::size_t check = 0; check < accounting::kPlausibilityCheckCount; ++check) {
        if (p.rows[check] == 0) continue;
        const std::string key = std::string("warnings.") + accounting::CheckKey(check);
        Value rows = CountValue(p.rows[check]);
        rows.forPerson = std::to_string(p.rows[check]) + (p.rows[check] == 1 ? " row" : " rows") +
                         ", the first on line " + std::to_string(p.firstLine[check]);
        warnings.lines.push_back({key + ".rows", accounting::CheckLabel(check, s.what.mode), rows, ""});
        // The empty label hides this line from people, who already have the line number in the
        // words above.
        warnings.lines.push_back({key + ".first_line", "", CountValue(p.firstLine[check]), ""});
    }
    m->sections.push_back(warnings);
}

Section MeansSection(const accounting::SummaryFigures &s)
{
    Section means{"Means over the rows", {}};
    for (std::size_t i = 0; i < domain::kFigureCount; ++i) {
        // SpreadTable passes over figures by the same test, so a figure has a mean here exactly
        // when it has a row there.
        if (!domain::FigureRated(i, s.moisture.latent)) continue;
        // With no rows the key is still written, with a null for its mean.
        means.lines.push_back({std::string("mean.") + domain::FigureName(i, s.what.mode),
                               std::string("mean ") + domain::FigureLabel(i, s.what.mode),
                               Measured(s.rows > 0 ? NumberValue(s.spread.figure[i].mean) : AbsentValue(),
                                        domain::FigureMeasure(i, s.what.mode)),
                               domain::kFigures[i].personUnit});
    }
    return means;
}

Section SourcesSection(const accounting::SummaryFigures &s)
{
    const accounting::RunDescription &w = s.what;
    Section sources{"Where each quantity came from",
                    {{"pressure_from", "air pressure",
                      w.pressureMeasured ? TextValue("measurement", "measured")
                                         : TextValue("altitude", "modelled from the altitude"),
                      ""}}};
    /* Shown only where they differ from the rating every log had before them. */
    if (w.used[domain::kElectricalPowerQuantity]) {
        // The two escaped bytes are the UTF-8 multiplication sign. A hex escape runs on over every
        // hex digit that follows, so the space before "current" also ends it: without that space
        // the c would be read as part of the escape.
        sources.lines.push_back({"electrical_power_from", "electrical power",
                                 TextValue("measurement", "measured, not voltage \xC3\x97 current"), ""});
    }
    if (w.used[domain::kDewpointQuantity]) {
        sources.lines.push_back({"humidity_from", "relative humidity",
                                 TextValue("dewpoint", "from the dew point"), ""});
    }
    // A heating run has no "mode" member at all, so a program has to take its absence as heating.
    if (w.mode == domain::Mode::kCooling) {
        sources.lines.push_back(
            {"mode", "rated as",
             TextValue("cooling", s.moisture.latent
                                      ? "cooling: sensible (inlet \xE2\x88\x92 outlet) and latent cooling power, "
                                        "EER on each"
                                      : "cooling: sensible cooling power (inlet \xE2\x88\x92 outlet) and EER"),
             ""});
    }
    if (w.airflowAt == domain::AirflowAt::kOutlet) {
        sources.lines.push_back({"airflow_at", "air flow measured at",
                                 TextValue("outlet", "the outlet (density at the outlet temperature)"), ""});
    }
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        // A quantity that counts only when measured is left out when its source is "none"; the
        // others keep their line even then.
        if (domain::OnlyWhenMeasured(q) && w.source[q] == "none") continue;
        sources.lines.push_back({std::string("sources.") + domain::kQuantities[q].name, domain::kQuantities[q].word,
                                 TextValue(w.source[q]), ""});
    }
    return sources;
}

Table SpreadTable(const accounting::SummaryFigures &s)
{
    Table table{"Spread over the rated rows", {"quantity", "unit", "min", "max", "mean", "std. dev."}, {}};
    // With no rows the table is hidden from people, but its keys still reach the JSON.
    table.forPeople = s.rows > 0;
    const auto row = [&](const char *name, const char *word, const char *unit, const accounting::SpreadOf &v,
                         domain::Measure measure) {
        const std::string key = std::string("spread.") + name + ".";
        const auto number = [&](double value) { return Measured(NumberValue(value), measure); };
        // The word and the unit have no keys, so only the four numbers go into the JSON. The unit
        // is a text with a measure, which PersonText turns into the display's unit to match the
        // numbers beside it. The deviation needs the measure of a difference: a spread of 5
        // degrees Celsius is 9 degrees Fahrenheit, whereas converting it as a temperature would
        // give 41.
        table.rows.push_back({{"", "", TextValue(word), ""},
                              {"", "", Measured(TextValue(unit), measure), ""},
                              {key + "min", "", number(v.min), ""},
                              {key + "max", "", number(v.max), ""},
                              {key + "mean", "", number(v.mean), ""},
                              /* A sample deviation needs two rows; it is a difference of values. */
                              {key + "stddev", "",
                               Measured(NumberValue(v.stddev, s.rows < 2 ? "none" : ""), domain::DifferenceOf(measure)),
                               ""}});
    };
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        /* A measured electrical power is its figure's row too: shown once, there. */
        if (s.spread.used[q] && q != domain::kElectricalPowerQuantity) {
            row(domain::kQuantities[q].name, domain::kQuantities[q].word, domain::kQuantities[q].unit,
                s.spread.quantity[q], domain::QuantityMeasure(q));
        }
    }
    for (std::size_t i = 0; i < domain::kFigureCount; ++i) {
        if (!domain::FigureRated(i, s.moisture.latent)) continue;
        row(domain::FigureName(i, s.what.mode), domain::FigureLabel(i, s.what.mode), domain::kFigures[i].personUnit,
            s.spread.figure[i], domain::FigureMeasure(i, s.what.mode));
    }
    return table;
}

/* "  label....  value unit": the label padded to 27 columns, the value whole however long (a module's path). */
std::string TextLine(const Line &line, const std::string &value)
{
    constexpr std::size_t kLabelWidth = 27;
    std::string label = line.label;
    // The width is counted in bytes, so a label with characters outside ASCII would come out
    // narrower on the screen. A label longer than the width is not cut; it pushes its value to the
    // right.
    if (label.size() < kLabelWidth) label.resize(kLabelWidth, ' ');
    return "  " + label + " " + value + "\n";
}

/* The JSON's members, as a tree of the keys' paths in the order the model first names them. */
struct Node {
    std::string name;
    // Borrowed from the model, as the budget below is: neither is freed here, and both have to
    // outlive the tree.
    const Value *value = nullptr;         /* a leaf */
    const uncertainty::Budget *budget = nullptr;
    std::vector<Node> children;
};

// Finds the child or adds it at the end, which keeps the members in the order they were first
// named. The reference holds until the next child is added to the same parent, because growing the
// vector may move its nodes.
Node &Child(Node &parent, const std::string &name)
{
    for (Node &child : parent.children) {
        if (child.name == name) return child;
    }
    parent.children.push_back({name, nullptr, nullptr, {}});
    return parent.children.back();
}

void Insert(Node &root, const std::string &key, const Value &value)
{
    Node *node = &root;
    for (std::size_t from = 0;;) {
        // For "window.from" the first pass finds the dot at 6 and goes down to "window"; the
        // second starts at 7, finds no dot and ends at "from".
        const std::size_t dot = key.find('.', from);
        node = &Child(*node, key.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // A key given twice keeps its first place and its last value. No key may be the path to
    // another: WriteNode looks at the children first, so the value of such a node would be left
    // out.
    node->value = &value;
}

void WriteValue(base::json::Writer &w, const Value &v)
{
    switch (v.kind) {
    case Value::Kind::kAbsent: w.Null(); break;
    case Value::Kind::kNumber:
    case Value::Kind::kTime: w.Number(v.number); break;
    case Value::Kind::kCount: w.Integer(v.count); break;
    case Value::Kind::kText: w.String(v.text); break;
    }
}

void WriteNode(base::json::Writer &w, const Node &node)
{
    if (node.budget != nullptr) return WriteBudget(w, *node.budget);
    // A node without children or a budget has to be a leaf with its value set. Insert makes sure
    // of that, since it goes on to the end of the key before it stops.
    if (node.children.empty()) return WriteValue(w, *node.value);
    bool nested = false;
    // An object goes on one line only when all its members are plain values. "window" fits on one,
    // while "spread", which holds an object for each quantity, is spread over several.
    for (const Node &child : node.children) nested = nested || !child.children.empty() || child.budget != nullptr;
    w.BeginObject(nested ? base::json::Layout::kLines : base::json::Layout::kOneLine);
    for (const Node &child : node.children) {
        w.Key(child.name);
        WriteNode(w, child);
    }
    w.EndObject();
}

} // namespace

Model BuildModel(const accounting::SummaryFigures &s, const std::string &input, bool uncertaintyAsked,
                 const uncertainty::Budget *budget)
{
    Model m;
    m.heading = "rated " + std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows") + " of " + input;
    m.scale = s.run.scale;
    // The Run section has to stay first: ShowIn adds its line to the front section.
    m.sections = {RunSection(s, input), EnergySection(s, budget), CopSection(s, budget)};
    AddMoisture(&m, s);
    AddWarnings(&m, s);
    if (uncertaintyAsked) AddUncertainty(&m, budget);
    // The model takes a copy, so it does not depend on the caller's budget once it is built.
    if (budget != nullptr) m.budget = *budget;
    m.sections.push_back(MeansSection(s));
    m.sections.push_back(SourcesSection(s));
    m.tables.push_back(SpreadTable(s));
    return m;
}

void ShowIn(Model *m, domain::DisplayUnits units)
{
    m->display = units;
    if (m->sections.empty()) return;
    std::vector<Line> &lines = m->sections.front().lines;
    // Any line from an earlier call is taken out first, so calling again does not add a second
    // one, and going back to SI leaves none behind.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line &l) { return l.key == "display_units"; }),
                lines.end());
    if (units == domain::DisplayUnits::kSi) return;
    /* For programs only: with what was rated, which units a person was shown. */
    lines.push_back({"display_units", "", TextValue(domain::DisplayUnitsName(units)), ""});
}

namespace {

/* A number of a measure as the model's display shows it: the value, its U (NaN for none) and its unit. */
domain::Displayed Shown(const Model &m, const Value &v, const std::string &unit)
{
    // The value and its U go through one conversion together, so that they stay in the same unit.
    return domain::ForDisplay(m.display, v.measure, v.number, v.expanded ? *v.expanded : NAN, unit.c_str());
}

/* Whether the display shows a number in other units than the tool's. */
bool InOtherUnits(const Model &m, const Value &v)
{
    return m.display != domain::DisplayUnits::kSi && v.measure != domain::Measure::kNone;
}

} // namespace

std::string PersonText(const Model &m, const Value &v)
{
    // Ready-made words come before everything else, so a value that has them is shown as written,
    // without conversion or rounding.
    if (!v.forPerson.empty()) return v.forPerson;
    switch (v.kind) {
    case Value::Kind::kAbsent: return "";
    case Value::Kind::kNumber: {
        // A given value is printed in full only while its unit is unchanged. Once converted it is
        // a worked-out number and is rounded like the others.
        if (v.asGiven && !InOtherUnits(m, v)) return base::Shortest(v.number);
        const domain::Displayed shown = Shown(m, v, "");
        return v.expanded ? base::WithExpanded(shown.value, shown.expanded) : base::ForPerson(shown.value);
    }
    case Value::Kind::kCount: return std::to_string(v.count);
    // A text that has a measure is the name of a unit, so it is exchanged for the display's unit;
    // other text passes as it is.
    case Value::Kind::kText: return v.measure == domain::Measure::kNone
                                        ? v.text
                                        : domain::DisplayUnit(m.display, v.measure, v.text.c_str());
    case Value::Kind::kTime: return log::TimeText(m.scale, v.number);
    }
    return "";
}

std::string PersonUnit(const Model &m, const Line &line)
{
    if (line.value.kind != Value::Kind::kNumber || !InOtherUnits(m, line.value)) return line.unit;
    // The number is converted again just to learn its unit, through the same call PersonText uses,
    // so the two cannot disagree.
    return Shown(m, line.value, line.unit).unit;
}

std::vector<std::string> PersonRow(const Model &m, const Table &table, const std::vector<Line> &cells)
{
    std::vector<std::string> row;
    // The cells past the header's count are for programs, and stopping at the header keeps them
    // out of the row.
    for (std::size_t k = 0; k < cells.size() && k < table.header.size(); ++k)
        row.push_back(PersonText(m, cells[k].value));
    return row;
}

// Looks through the sections alone, so a key held by a table's cell, such as those under
// "spread.", is not found. The pointer is into the model and lasts until its sections or their
// lines are changed.
const Line *Find(const Model &m, const std::string &key)
{
    for (const Section &section : m.sections) {
        for (const Line &line : section.lines) {
            if (line.key == key) return &line;
        }
    }
    return nullptr;
}

bool UnitShown(const Line &line)
{
    const Value::Kind kind = line.value.kind;
    // Ready-made words hide the unit, so a gap limit of 0 reads "off" and not "off s".
    return !line.unit.empty() && line.value.forPerson.empty() &&
           (kind == Value::Kind::kNumber || kind == Value::Kind::kCount || kind == Value::Kind::kTime);
}

std::string TableTitle(const Model &m, const Table &table)
{
    /* Where the display's units are not the tool's, a table of working figures in the tool's says so. */
    const bool named = table.inToolUnits && m.display != domain::DisplayUnits::kSi;
    return table.title + (named ? " (in SI units)" : "");
}

bool ShownToPeople(const Line &line)
{
    return !line.label.empty() && (line.value.kind != Value::Kind::kAbsent || !line.value.forPerson.empty());
}

namespace {

/*
 * A single point's text: its heading, then one line for each quantity and
 * figure ("Label  value unit (note)", the label in a column of its own),
 * then its uncertainty budget.
 */
std::string PointText(const Model &m)
{
    constexpr std::size_t kLabelWidth = 20;
    std::string t = base::Escaped(m.heading) + "\n";
    for (const Section &section : m.sections) {
        for (const Line &line : section.lines) {
            if (!ShownToPeople(line)) continue;
            std::string label = line.label;
            if (label.size() < kLabelWidth) label.resize(kLabelWidth, ' ');
            // Unlike UnitShown, this gives no unit to a count or a time, and it keeps the unit of
            // a number that has words of its own.
            const bool unit = !line.unit.empty() && line.value.kind == Value::Kind::kNumber;
            t += label + " " + base::Escaped(PersonText(m, line.value)) + (unit ? " " + PersonUnit(m, line) : "") +
                 (line.note.empty() ? "" : " (" + line.note + ")") + "\n";
        }
    }
    if (m.budget) t += PointBudgetText(*m.budget, m.display != domain::DisplayUnits::kSi);
    return t;
}

} // namespace

std::string Text(const Model &m)
{
    if (m.form == Form::kPoint) return PointText(m);
    /* The log's name and other outside texts reach a terminal: their control bytes escaped, as in messages. */
    std::string t = "tovrane-rate: " + base::Escaped(m.heading) + "\n";
    for (const Section &section : m.sections) {
        // The lines are gathered before the title is written, so a section with nothing for people
        // to see leaves no bare title.
        std::string lines;
        for (const Line &line : section.lines) {
            if (!ShownToPeople(line)) continue;
            const std::string unit = UnitShown(line) ? " " + PersonUnit(m, line) : "";
            lines += TextLine(line, base::Escaped(PersonText(m, line.value)) + unit);
        }
        if (!lines.empty()) t += section.title + "\n" + lines;
    }
    for (const Table &table : m.tables) {
        if (!table.forPeople) continue;
        // The header goes in as the first row, so TextTable receives it together with the cells
        // below it.
        std::vector<Row> rows{table.header};
        for (const auto &cells : table.rows) {
            std::vector<std::string> row = PersonRow(m, table, cells);
            for (std::string &cell : row) cell = base::Escaped(cell);
            rows.push_back(row);
        }
        t += TableTitle(m, table) + "\n" + TextTable(rows, "  ");
    }
    return t;
}

std::string Json(const Model &m)
{
    Node root;
    const auto add = [&](const Line &line) {
        if (line.key.empty()) return;
        // With rfind from position 0 this asks whether the key starts with the prefix. Each such
        // line points the same node at the same budget, so repeats change nothing. The budget is
        // written only if at least one of these lines is in the model.
        if (m.budget && line.key.rfind("uncertainty.", 0) == 0) {
            Child(root, "uncertainty").budget = &*m.budget;
            return;
        }
        // The tree keeps the address of this value, so the line has to be passed by reference all
        // the way from the model; a copy would be gone before it is written.
        Insert(root, line.key, line.value);
    };
    for (const Section &section : m.sections) {
        for (const Line &line : section.lines) add(line);
    }
    for (const Table &table : m.tables) {
        // Tables hidden from people are included, and so are the cells past the header's count.
        for (const auto &cells : table.rows) {
            for (const Line &cell : cells) add(cell);
        }
    }
    base::json::Writer w;
    // The outermost object is written here and not by WriteNode, which would take a root without
    // children for a leaf and read its missing value. A model without keys gives an empty object
    // this way.
    w.BeginObject(base::json::Layout::kLines);
    for (const Node &child : root.children) {
        w.Key(child.name);
        WriteNode(w, child);
    }
    w.EndObject();
    return w.Text();
}

} // namespace tovrane::model
