#include "page_model.h"

#include <cmath>
#include <string>
#include <utility>

#include "log_time.h"
#include "numbers.h"

namespace tovrane::model {

namespace {

/* The steady intervals, and the tolerance bands of the quantities the plots show. */
void AddSteadyToPlots(const SteadyOutcome &steady, Plots *plots)
{
    for (const accounting::steady::SteadyInterval &interval : steady.intervals) {
        plots->steadyIntervals.push_back({interval.startSeconds, interval.endSeconds});
    }
    const std::pair<const char *, accounting::Series> plotted[] = {
        {"inlet", accounting::kInlet}, {"outlet", accounting::kOutlet}, {"airflow", accounting::kAirflow}};
    for (const accounting::steady::Verdict &v : steady.check.verdicts) {
        for (const auto &[name, series] : plotted) {
            if (accounting::steady::SubjectName(v.subject) != std::string(name) || !v.readingChecked) continue;
            const double low = v.reference - v.readingTolerance, high = v.reference + v.readingTolerance;
            if (std::isfinite(low) && std::isfinite(high)) plots->bands.push_back({series, low, high});
        }
    }
}

} // namespace

void AddPlots(Model *m, const accounting::PlotFeed &feed, const accounting::SummaryFigures &summary,
              const SteadyOutcome *steady)
{
    Plots plots;
    plots.columns = feed.binner();
    plots.time = feed.time();
    const accounting::RunDescription &what = summary.what;
    plots.haveWindow = what.windowFound || !what.windowFrom.empty() || !what.windowTo.empty();
    if (steady != nullptr) AddSteadyToPlots(*steady, &plots);
    plots.window = {what.windowFromSeconds, what.windowToSeconds};
    plots.periods = feed.periods();
    plots.overallCop = summary.overallCop;
    plots.mode = what.mode;
    std::string headline = std::to_string(summary.rows) + (summary.rows == 1 ? " row rated" : " rows rated");
    if (summary.timed && summary.rows > 0) {
        headline += ", " + log::TimeText(plots.time, summary.run.firstSeconds) + " to " +
                    log::TimeText(plots.time, summary.run.lastSeconds) +
                    (plots.time.iso() ? " " + log::ZoneText(plots.time) : "");
    }
    if (what.rowsOutsideWindow > 0) {
        headline += " (" + std::to_string(what.rowsOutsideWindow) + " more outside the window, shaded)";
    }
    m->headline = headline;
    m->plots = std::move(plots);
}

std::string Headline(const Model &m)
{
    std::string headline = m.headline;
    const domain::Mode mode = m.plots ? m.plots->mode : domain::Mode::kHeating;
    const Line *cop = Find(m, domain::Say(mode, domain::Word::kOverallCopKey));
    const Line *rows = Find(m, "rows");
    if (rows != nullptr && rows->value.count > 0 && cop != nullptr) {
        headline += std::string("; ") + domain::Say(mode, domain::Word::kOverallCop) + " " +
                    PersonText(m, cop->value) + (UnitShown(*cop) ? " " + PersonUnit(m, *cop) : "");
        if (cop->value.expanded && m.budget) headline += " (k = " + base::ForPerson(m.budget->coverageFactor) + ")";
    }
    return headline;
}

} // namespace tovrane::model
