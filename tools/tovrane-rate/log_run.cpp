#include "log_run.h"

#include <utility>


namespace tovrane::csv {

LogRun::LogRun(const Api &api, RunOptions options, const uncertainty::Settings &uncertainty, bool withReport)
    : api_(api), options_(std::move(options)), uncertainty_(uncertainty), withReport_(withReport),
      evaluation_(api, uncertainty)
{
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
}

std::string LogRun::ReportPage(const std::string &moduleFile, const std::string &toolVersion,
                               const std::string &commandLine) const
{
    return report::RunReport(plots_, summary_, model_, inputName_, moduleFile, toolVersion, commandLine);
}

} // namespace tovrane::csv
