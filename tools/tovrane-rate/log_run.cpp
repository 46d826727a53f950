#include "log_run.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "numbers.h"


namespace tovrane::csv {

LogRun::LogRun(const Api &api, RunOptions options, const uncertainty::Settings &uncertainty, bool withReport)
    : api_(api), options_(std::move(options)), uncertainty_(uncertainty), withReport_(withReport),
      evaluation_(api, uncertainty), check_(options_.steady), finder_(options_.steady)
{
    const steady::Criteria &criteria = options_.steady;
    steady_.criteria = &options_.steady;
    steady_.finding = criteria.Finding();
    if (criteria.Any()) options_.observers.push_back(&check_);
    /* The window's run of a --window takes its intervals from the first pass. */
    if (criteria.Finding() && !options_.foundWindow) options_.observers.push_back(&finder_);
    if (withReport_) {
        options_.observers.push_back(&plots_);
        options_.outsideWindowObservers.push_back(&plots_);
        if (options_.periods != nullptr) options_.periodSinks.push_back(&plots_);
    }
    if (uncertainty_.Any()) options_.observers.push_back(&evaluation_);
}

void LogRun::Rate(std::FILE *in, const std::string &inputName, std::FILE *out)
{
    inputName_ = inputName;
    ModuleRater rater(api_);
    summary_ = RateLog(in, inputName, out, rater, options_);
    /* Nothing to propagate without a rated row. */
    withBudget_ = uncertainty_.Any() && summary_.rows > 0;
    if (withBudget_) budget_ = evaluation_.Result(summary_, api_.CalculateCOP);
    model_ = run::BuildModel(summary_, inputName, uncertainty_.Any(), withBudget_ ? &budget_ : nullptr);
    if (options_.steady.Any()) {
        steady_.check = check_.Result();
        steady_.timed = summary_.timed;
        if (steady_.finding && !options_.foundWindow) steady_.intervals = finder_.intervals();
        run::AddSteady(&model_, steady_);
    }
}

std::vector<steady::SteadyInterval> LogRun::FindSteadyIntervals(const Api &api, RunOptions options, std::FILE *in,
                                                                const std::string &inputName)
{
    options.periods = nullptr;
    options.observers.clear();
    options.outsideWindowObservers.clear();
    options.periodSinks.clear();
    options.diagnostics = nullptr;
    options.foundWindow = false;
    steady::Finder finder(options.steady);
    options.observers.push_back(&finder);
    ModuleRater rater(api);
    RateLog(in, inputName, nullptr, rater, options);
    return finder.intervals();
}

bool LogRun::ChooseSteadyWindow(const Api &api, RunOptions *options, std::FILE *in, const std::string &inputName,
                                std::vector<steady::SteadyInterval> *found, steady::SteadyInterval *chosen)
{
    *found = FindSteadyIntervals(api, *options, in, inputName);
    if (found->empty()) return false;
    errno = 0;
    if (std::fseek(in, 0, SEEK_SET) != 0) {
        throw InputError("cannot read " + inputName + " a second time, as --window needs: " + std::strerror(errno));
    }
    *chosen = options->steady.window == steady::Window::kLongest ? steady::LongestFirst(*found)[0] : found->front();
    options->foundWindow = true;
    options->foundFromSeconds = chosen->startSeconds;
    options->foundToSeconds = chosen->endSeconds;
    return true;
}

std::string LogRun::NoSteadyInterval(const RunOptions &options, const std::string &inputName)
{
    return inputName + ": no steady interval of at least " + Shortest(options.steady.steadyForSeconds) +
           " s in which every tolerance holds, for --window; nothing rated";
}

void LogRun::UseFoundIntervals(std::vector<steady::SteadyInterval> intervals, const steady::SteadyInterval &chosen)
{
    steady_.intervals = std::move(intervals);
    steady_.windowChosen = true;
    steady_.chosen = chosen;
}

std::string LogRun::ReportPage(const std::string &moduleFile, const std::string &toolVersion,
                               const std::string &commandLine) const
{
    return report::RunReport(plots_, summary_, model_, inputName_, moduleFile, toolVersion, commandLine,
                             options_.steady.Any() ? &steady_ : nullptr);
}

} // namespace tovrane::csv
