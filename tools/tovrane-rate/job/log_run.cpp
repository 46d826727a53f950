#include "log_run.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "csv_reader.h"
#include "numbers.h"


namespace tovrane::job {

LogRun::LogRun(const Api &api, accounting::RunOptions options, const uncertainty::Settings &uncertainty,
               bool withReport)
    : api_(api), options_(std::move(options)), uncertainty_(uncertainty), withReport_(withReport),
      evaluation_(api, uncertainty), check_(options_.steady), finder_(options_.steady)
{
    const accounting::steady::Criteria &criteria = options_.steady;
    steady_.criteria = &options_.steady;
    steady_.finding = criteria.Finding();
    if (criteria.Any()) options_.observers.push_back(&check_);
    /* A --window run takes its intervals from its first pass. */
    if (criteria.Finding() && criteria.window == accounting::steady::Window::kNone)
        options_.observers.push_back(&finder_);
    if (withReport_) {
        options_.observers.push_back(&plots_);
        options_.outsideWindowObservers.push_back(&plots_);
        if (options_.periods != nullptr) options_.periodSinks.push_back(&plots_);
    }
    if (uncertainty_.Any()) options_.observers.push_back(&evaluation_);
}

bool LogRun::Rate(std::FILE *in, const std::string &inputName, std::FILE *out)
{
    inputName_ = inputName;
    if (options_.steady.window != accounting::steady::Window::kNone) {
        steady_.intervals = FindSteadyIntervals(in, inputName);
        if (steady_.intervals.empty()) return false;
        errno = 0;
        if (std::fseek(in, 0, SEEK_SET) != 0) {
            throw log::InputError("cannot read " + base::Escaped(inputName) + " a second time, as --window needs: " +
                             std::strerror(errno));
        }
        const bool longest = options_.steady.window == accounting::steady::Window::kLongest;
        steady_.chosen = longest ? accounting::steady::LongestFirst(steady_.intervals)[0] : steady_.intervals.front();
        steady_.windowChosen = true;
        options_.foundWindow = true;
        options_.foundFromSeconds = steady_.chosen.startSeconds;
        options_.foundToSeconds = steady_.chosen.endSeconds;
    }
    accounting::ModuleRater rater(api_);
    summary_ = accounting::RateLog(in, inputName, out, rater, options_);
    /* Nothing to propagate without a rated row. */
    withBudget_ = uncertainty_.Any() && summary_.rows > 0;
    if (withBudget_) budget_ = evaluation_.Result(summary_, api_.CalculateCOP);
    model_ = model::BuildModel(summary_, inputName, uncertainty_.Any(), withBudget_ ? &budget_ : nullptr);
    if (options_.steady.Any()) {
        steady_.check = check_.Result();
        steady_.timed = summary_.timed;
        steady_.mode = summary_.what.mode;
        if (steady_.finding && !steady_.windowChosen) steady_.intervals = finder_.intervals();
        model::AddSteady(&model_, steady_);
    }
    return true;
}

std::vector<accounting::steady::SteadyInterval> LogRun::FindSteadyIntervals(std::FILE *in,
                                                                            const std::string &inputName) const
{
    accounting::RunOptions options = options_;
    options.periods = nullptr;
    options.observers.clear();
    options.outsideWindowObservers.clear();
    options.periodSinks.clear();
    options.diagnostics = nullptr;
    accounting::steady::Finder finder(options.steady);
    options.observers.push_back(&finder);
    accounting::ModuleRater rater(api_);
    accounting::RateLog(in, inputName, nullptr, rater, options);
    return finder.intervals();
}

std::string LogRun::NoSteadyInterval() const
{
    return base::Escaped(inputName_) + ": no steady interval of at least " +
           base::Shortest(options_.steady.steadyForSeconds) +
           " s in which every tolerance holds, for --window; nothing rated";
}

std::string LogRun::ReportPage(const std::string &moduleFile, const std::string &toolVersion,
                               const std::string &commandLine) const
{
    return report::RunReport(plots_, summary_, model_, inputName_, moduleFile, toolVersion, commandLine,
                             options_.steady.Any() ? &steady_ : nullptr);
}

} // namespace tovrane::job