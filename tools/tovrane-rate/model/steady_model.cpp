#include "steady_model.h"

#include <string>
#include <utility>

#include "log_time.h"
#include "numbers.h"

namespace tovrane::model {

namespace {

using accounting::steady::SteadyInterval;
using accounting::steady::Verdict;

Line Cell(std::string key, Value value) { return {std::move(key), "", std::move(value), ""}; }

/* An ISO log's time for programs: in UTC, beside its seconds (after the header's cells: the JSON's alone). */
void AddUtc(std::vector<Line> *cells, const log::TimeScale &scale, const std::string &key, bool have, double seconds)
{
    if (scale.iso()) cells->push_back(Cell(key, have ? TextValue(log::FormatTime(scale, seconds)) : AbsentValue()));
}

std::vector<Line> CheckRow(const Verdict &v, bool timed, domain::Mode mode, const log::TimeScale &scale)
{
    const std::string name = accounting::steady::SubjectName(v.subject, mode);
    const std::string key = "steady.check." + name + ".";
    /* The reference and the mean are values of the subject; the deviations and tolerances differences of them. */
    const domain::Measure measure = accounting::steady::SubjectMeasure(v.subject, mode);
    const domain::Measure difference = domain::DifferenceOf(measure);
    const auto checked = [&](bool is, double number) {
        return is ? Measured(NumberValue(number), difference) : AbsentValue();
    };
    std::vector<Line> cells = {Cell("", TextValue(accounting::steady::SubjectLabel(v.subject, mode))),
            Cell("", Measured(TextValue(accounting::steady::SubjectUnit(v.subject)), measure)),
            Cell(key + "reference", Measured(NumberValue(v.reference), measure)),
            Cell(key + "reference_from", TextValue(v.referenceIsSet ? "set" : "mean")),
            Cell(key + "mean", Measured(NumberValue(v.mean), measure)),
            Cell(key + "mean_deviation", checked(v.meanChecked, v.meanDeviation)),
            Cell(key + "mean_tolerance", checked(v.meanChecked, v.meanTolerance)),
            Cell(key + "largest_deviation", checked(v.haveWorst, v.largestDeviation)),
            Cell(key + "largest_deviation_s", v.haveWorst && timed ? TimeValue(v.worstTime) : AbsentValue()),
            Cell(key + "largest_deviation_line", v.haveWorst ? CountValue(v.worstLine) : AbsentValue()),
            Cell(key + "tolerance", checked(v.readingChecked, v.readingTolerance)),
            Cell(key + "holds", TextValue(v.holds ? "pass" : "fail"))};
    AddUtc(&cells, scale, key + "largest_deviation_utc", v.haveWorst && timed, v.worstTime);
    return cells;
}

std::vector<Line> IntervalRow(const SteadyInterval &interval, std::size_t rank, const log::TimeScale &scale)
{
    const std::string key = "steady.intervals." + std::to_string(rank) + ".";
    std::vector<Line> cells = {Cell("", CountValue(rank)),
            Cell(key + "start_s", TimeValue(interval.startSeconds)),
            Cell(key + "end_s", TimeValue(interval.endSeconds)),
            Cell(key + "duration_s", NumberValue(interval.seconds())),
            Cell(key + "rows", CountValue(interval.rows)),
            Cell(key + "first_line", CountValue(interval.startLine)),
            Cell(key + "last_line", CountValue(interval.endLine))};
    AddUtc(&cells, scale, key + "start_utc", true, interval.startSeconds);
    AddUtc(&cells, scale, key + "end_utc", true, interval.endSeconds);
    return cells;
}

std::string NoInterval(const SteadyOutcome &o)
{
    return "no steady interval of at least " + base::Shortest(o.criteria->steadyForSeconds) + " s";
}

} // namespace

std::string NotSteady(const SteadyOutcome &o)
{
    if (o.Steady()) return "";
    if (!o.check.holds) return "the steady-state check of the rated window failed";
    return NoInterval(o) + " was found";
}

void AddSteady(Model *m, const SteadyOutcome &o)
{
    if (o.criteria == nullptr || !o.criteria->Any()) return;
    const accounting::steady::CheckResult &check = o.check;
    std::string failing;
    for (const Verdict &v : check.verdicts) {
        if (!v.holds)
            failing += std::string(failing.empty() ? "" : ", ") + accounting::steady::SubjectLabel(v.subject, o.mode);
    }
    if (check.rows == 0) failing = "no rows rated";
    /* With --steady-for, steadiness of that duration was asked for: none found fails the run too. */
    if (o.finding && o.intervals.empty()) failing += (failing.empty() ? "" : "; ") + NoInterval(o);
    const bool steady = o.Steady();
    Section section{"Steady state", {{"steady.holds", "steady-state check",
                                      TextValue(steady ? "pass" : "fail", steady ? "pass" : "fail (" + failing + ")"),
                                      ""}}};
    const std::string zone = m->scale.iso() ? log::ZoneText(m->scale) : "";
    if (o.finding) {
        section.lines.push_back(
            {"steady.steady_for_s", "steady for at least", NumberValue(o.criteria->steadyForSeconds), "s"});
        section.lines.push_back({"steady.interval_count", "steady intervals", CountValue(o.intervals.size()), ""});
    }
    if (o.windowChosen) {
        const bool longest = o.criteria->window == accounting::steady::Window::kLongest;
        section.lines.push_back({"steady.window", "rated window",
                                 TextValue(longest ? "steady" : "first-steady",
                                           longest ? "the longest steady interval" : "the earliest steady interval"),
                                 ""});
        section.lines.push_back({"steady.window_start_s", "window start", TimeValue(o.chosen.startSeconds), zone});
        section.lines.push_back({"steady.window_end_s", "window end", TimeValue(o.chosen.endSeconds), zone});
        if (m->scale.iso()) {
            section.lines.push_back(
                {"steady.window_start_utc", "", TextValue(log::FormatTime(m->scale, o.chosen.startSeconds)), ""});
            section.lines.push_back(
                {"steady.window_end_utc", "", TextValue(log::FormatTime(m->scale, o.chosen.endSeconds)), ""});
        }
    }
    m->sections.push_back(section);

    /* The times in the log's own clock, its zone named once in the header. */
    const std::string clock = m->scale.iso() ? " (" + log::ZoneText(m->scale) + ")" : "";
    Table table{kSteadyCheckTitle,
                {"quantity", "unit", "reference", "ref. is", "mean", "mean dev.", "mean tol.", "largest dev.",
                 "at" + clock, "line", "tolerance", "result"},
                {}};
    for (const Verdict &v : check.verdicts) table.rows.push_back(CheckRow(v, o.timed, o.mode, m->scale));
    m->tables.push_back(table);

    if (!o.finding) return;
    Table intervals{kSteadyIntervalsTitle,
                    {"#", "start" + clock, "end" + clock, "duration (s)", "rows", "first line", "last line"},
                    {}};
    const std::vector<SteadyInterval> ranked = accounting::steady::LongestFirst(o.intervals);
    for (std::size_t k = 0; k < ranked.size(); ++k) intervals.rows.push_back(IntervalRow(ranked[k], k + 1, m->scale));
    intervals.forPeople = !ranked.empty();
    m->tables.push_back(std::move(intervals));
}

} // namespace tovrane::model