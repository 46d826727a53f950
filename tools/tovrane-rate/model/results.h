/*
 * results.h - a series of logs as one table: a row per log, in the order
 * given, of the figures its JSON summary holds under the same keys (the
 * log's name, its rows, covered time and coverage, its energies, its
 * overall COP or EER with its expanded uncertainty, the means of the
 * inlet and outlet temperatures, humidity and air flow, the steady
 * verdict), with its status (rated, or refused and why) and the number of
 * its warnings.
 *
 * A column whose key the mode decides (heat_energy_kwh, cooling_energy_kwh)
 * is there for each mode the series holds, filled in the rows of that
 * mode; the uncertainty's column where a log was rated with a --u-NAME,
 * the steady verdict's where one was given a tolerance. The CSV is for
 * programs: each number in its shortest round-trip form, an absent value
 * an empty field.
 */
#ifndef TOVRANE_RATE_RESULTS_H
#define TOVRANE_RATE_RESULTS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"
#include "rating.h"
#include "run_model.h"

namespace tovrane::model {

/* A column of the results: its key in a heating run's and a cooling run's JSON summary. */
struct ResultColumn {
    domain::Said key;
    Value::Kind kind;
    /*
     * Only for a series whose logs asked for it: an uncertainty, a steady-state
     * check; the total cooling where a cooling log rated it (its outlet's
     * moisture measured), and its uncertainty then.
     */
    enum class When { kAlways, kUncertainty, kSteady, kTotal, kTotalUncertainty } when;
    const char *Key(domain::Mode mode) const { return key.In(mode); }
    bool ByMode() const { return std::string(key.heating) != key.cooling; }
};

inline constexpr ResultColumn kResultColumns[] = {
    {{"input", "input"}, Value::Kind::kText, ResultColumn::When::kAlways},
    {{"status", "status"}, Value::Kind::kText, ResultColumn::When::kAlways},
    {{"message", "message"}, Value::Kind::kText, ResultColumn::When::kAlways},
    {{"rows", "rows"}, Value::Kind::kCount, ResultColumn::When::kAlways},
    {{"covered_s", "covered_s"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"coverage", "coverage"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"heat_energy_kwh", "cooling_energy_kwh"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"electrical_energy_kwh", "electrical_energy_kwh"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"overall_cop", "overall_eer"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"uncertainty.outputs.overall_cop.expanded", "uncertainty.outputs.overall_eer.expanded"}, Value::Kind::kNumber,
     ResultColumn::When::kUncertainty},
    {{"total_cooling_energy_kwh", "total_cooling_energy_kwh"}, Value::Kind::kNumber, ResultColumn::When::kTotal},
    {{"overall_total_eer", "overall_total_eer"}, Value::Kind::kNumber, ResultColumn::When::kTotal},
    {{"uncertainty.outputs.overall_total_eer.expanded", "uncertainty.outputs.overall_total_eer.expanded"},
     Value::Kind::kNumber, ResultColumn::When::kTotalUncertainty},
    {{"spread.inlet.mean", "spread.inlet.mean"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"spread.outlet.mean", "spread.outlet.mean"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"spread.humidity.mean", "spread.humidity.mean"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"spread.airflow.mean", "spread.airflow.mean"}, Value::Kind::kNumber, ResultColumn::When::kAlways},
    {{"steady.holds", "steady.holds"}, Value::Kind::kText, ResultColumn::When::kSteady},
    {{"warnings", "warnings"}, Value::Kind::kCount, ResultColumn::When::kAlways},
};
inline constexpr std::size_t kResultColumnCount = sizeof kResultColumns / sizeof kResultColumns[0];

/* Where each column is among kResultColumns, by name. */
enum ResultColumnIndex : std::size_t {
    kResultInput,
    kResultStatus,
    kResultMessage,
    kResultRows,
    kResultCovered,
    kResultCoverage,
    kResultEnergy,
    kResultElectricalEnergy,
    kResultCop,
    kResultCopExpanded,
    kResultTotalEnergy,
    kResultTotalEer,
    kResultTotalEerExpanded,
    kResultInletMean,
    kResultOutletMean,
    kResultHumidityMean,
    kResultAirflowMean,
    kResultSteady,
    kResultWarnings,
};

constexpr bool SameText(const char *a, const char *b)
{
    return *a == *b && (*a == '\0' || SameText(a + 1, b + 1));
}
static_assert(SameText(kResultColumns[kResultRows].key.heating, "rows") &&
                  SameText(kResultColumns[kResultEnergy].key.cooling, "cooling_energy_kwh") &&
                  SameText(kResultColumns[kResultCop].key.heating, "overall_cop") &&
                  SameText(kResultColumns[kResultTotalEer].key.cooling, "overall_total_eer") &&
                  SameText(kResultColumns[kResultInletMean].key.heating, "spread.inlet.mean") &&
                  SameText(kResultColumns[kResultAirflowMean].key.heating, "spread.airflow.mean") &&
                  SameText(kResultColumns[kResultWarnings].key.heating, "warnings") &&
                  kResultWarnings + 1 == kResultColumnCount,
              "one name a column, in the table's order");

/* One log of a series. */
struct ResultRow {
    domain::Mode mode = domain::Mode::kHeating;
    bool uncertaintyAsked = false; /* a --u-NAME: its column */
    bool steadyAsked = false;      /* a tolerance: its column */
    std::vector<Value> values;     /* one per kResultColumns, kind as the column's or absent */
    std::string page;              /* the log's own page, as the series page links it; "" for none */

    bool Rated() const { return values[kResultStatus].text == "rated"; }
};

/* What a series holds: its logs' modes, and whether any asked for an uncertainty or a tolerance, or rated a total. */
struct ResultKinds {
    bool heating = false, cooling = false, uncertainty = false, steady = false, total = false;
};
ResultKinds KindsOf(const std::vector<ResultRow> &rows);

/* The row of a rated log, from its model (its warnings: the plausibility checks that warned, each once). */
ResultRow RatedRow(const Model &model, domain::Mode mode, bool uncertaintyAsked, bool steadyAsked);

/* The row of a log that was refused: its name and why. */
ResultRow RefusedRow(const std::string &input, const std::string &message, domain::Mode mode, bool uncertaintyAsked,
                     bool steadyAsked);

/* A column of a series' table: which of kResultColumns, in which mode's key. */
struct ResultHeading {
    std::size_t column;
    domain::Mode mode;
    std::string key;
};

/* The columns of a series' table, in kResultColumns' order (a column by mode: heating's, then cooling's). */
std::vector<ResultHeading> ResultHeadings(const std::vector<ResultRow> &rows);

/* The value of a row under a heading: absent in a row of the other mode. */
const Value &ResultCell(const ResultRow &row, const ResultHeading &heading);

/* The table as CSV, a header of the keys and a row per log. Throws log::OutputError when out fails. */
void WriteResults(std::FILE *out, const std::vector<ResultRow> &rows);

} // namespace tovrane::model
#endif
