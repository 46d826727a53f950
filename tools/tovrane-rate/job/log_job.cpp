#include "log_job.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "csv_reader.h"
#include "numbers.h"
#include "page_model.h"

namespace tovrane::job {

LogJob::LogJob(const Api &api, const plan::Plan &plan, model::Provenance made, bool withPlots)
    : api_(api), plan_(plan), settings_(plan.settings), made_(std::move(made)), withPlots_(withPlots),
      evaluation_(api, plan.uncertainty), check_(settings_.steady), finder_(settings_.steady)
{
    steady_.criteria = &settings_.steady;
    steady_.finding = settings_.steady.Finding();
}

bool LogJob::Run(std::FILE *in, const std::string &inputName, const std::string &modulePath,
                 const accounting::LogSinks &given)
{
    inputName_ = inputName;
    const accounting::steady::Criteria &criteria = settings_.steady;
    if (criteria.window != accounting::steady::Window::kNone) {
        steady_.intervals = FindSteadyIntervals(in, inputName);
        if (steady_.intervals.empty()) return false;
        errno = 0;
        if (std::fseek(in, 0, SEEK_SET) != 0) {
            throw log::InputError("cannot read " + base::Escaped(inputName) + " a second time, as --window needs: " +
                                  std::strerror(errno));
        }
        const bool longest = criteria.window == accounting::steady::Window::kLongest;
        steady_.chosen = longest ? accounting::steady::LongestFirst(steady_.intervals)[0] : steady_.intervals.front();
        steady_.windowChosen = true;
        settings_.window.found = true;
        settings_.window.fromSeconds = steady_.chosen.startSeconds;
        settings_.window.toSeconds = steady_.chosen.endSeconds;
    }
    /* The caller's sinks, and this job's own accountings of the same rows. */
    accounting::LogSinks sinks = given;
    if (criteria.Any()) sinks.observers.push_back(&check_);
    /* A --window run takes its intervals from its first pass. */
    if (criteria.Finding() && criteria.window == accounting::steady::Window::kNone) sinks.observers.push_back(&finder_);
    if (withPlots_) {
        sinks.observers.push_back(&plots_);
        sinks.outsideWindow.push_back(&plots_);
        if (sinks.periods != nullptr) sinks.periodSinks.push_back(&plots_);
    }
    const uncertainty::Settings &uncertainty = plan_.uncertainty;
    if (uncertainty.Any()) sinks.observers.push_back(&evaluation_);
    accounting::ModuleRater rater(api_);
    accounting::SummaryFigures summary = accounting::RateLog(in, inputName, rater, settings_, sinks);
    summary.what.module = modulePath;
    carriedLines_ = summary.what.carriedLines;
    decimals_ = summary.what.decimals;
    figuresRated_ = 0;
    for (std::size_t f = 0; f < domain::kFigureCount; ++f) figuresRated_ += domain::FigureRated(f, summary.moisture.latent);
    /* Nothing to propagate without a rated row. */
    uncertainty::Budget budget;
    const bool withBudget = uncertainty.Any() && summary.rows > 0;
    if (withBudget) budget = evaluation_.Result(summary, api_.CalculateCOP);
    model_ = model::BuildModel(summary, inputName, uncertainty.Any(), withBudget ? &budget : nullptr);
    if (criteria.Any()) {
        steady_.check = check_.Result();
        steady_.timed = summary.timed;
        steady_.mode = summary.what.mode;
        if (steady_.finding && !steady_.windowChosen) steady_.intervals = finder_.intervals();
        model::AddSteady(&model_, steady_);
    }
    model_.made = made_;
    model::ShowIn(&model_, plan_.displayUnits);
    if (withPlots_) model::AddPlots(&model_, plots_, summary, criteria.Any() ? &steady_ : nullptr);
    return true;
}

std::vector<accounting::steady::SteadyInterval> LogJob::FindSteadyIntervals(std::FILE *in,
                                                                            const std::string &inputName) const
{
    accounting::steady::Finder finder(settings_.steady);
    accounting::LogSinks firstPass;
    firstPass.observers.push_back(&finder);
    accounting::ModuleRater rater(api_);
    accounting::RateLog(in, inputName, rater, settings_, firstPass);
    return finder.intervals();
}

std::string LogJob::NoSteadyInterval() const
{
    return base::Escaped(inputName_) + ": no steady interval of at least " +
           base::Shortest(settings_.steady.steadyForSeconds) +
           " s in which every tolerance holds, for --window; nothing rated";
}

} // namespace tovrane::job
