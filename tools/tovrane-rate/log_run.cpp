#include "log_run.h"

#include <utility>

#include "uncertainty_report.h"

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
}

std::string LogRun::SummaryJson() const
{
    std::string json = csv::SummaryJson(summary_, inputName_);
    if (uncertainty_.Any()) {
        json = uncertainty::WithMember(json, "uncertainty", withBudget_ ? uncertainty::BudgetJson(budget_, 2) : "null");
    }
    return json;
}

std::string LogRun::SummaryText() const
{
    std::string text = csv::SummaryText(summary_, inputName_);
    if (withBudget_) text += uncertainty::LogBudgetText(budget_);
    if (uncertainty_.Any() && !withBudget_) text += "  uncertainty: no rows rated\n";
    return text;
}

std::string LogRun::ReportPage(const std::string &moduleFile, const std::string &toolVersion,
                               const std::string &commandLine) const
{
    return report::RunReport(plots_, summary_, inputName_, moduleFile, toolVersion, commandLine,
                             withBudget_ ? report::UncertaintyExtras(budget_) : report::ReportExtras{});
}

} // namespace tovrane::csv
