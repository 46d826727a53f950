/*
 * log_run.h - one rated log as the tool rates it: the log streamed
 * through the rating loop with the accountings asked for (the report's
 * plots, the uncertainty's shifted runs), then its summary as JSON or text
 * and its report page. The tool's --csv mode and the Python package both
 * rate a log through this, so that they give the same figures and texts.
 */
#ifndef TOVRANE_RATE_LOG_RUN_H
#define TOVRANE_RATE_LOG_RUN_H

#include <cstdio>
#include <string>

#include "csv_rating.h"
#include "report.h"
#include "run_model.h"
#include "steady.h"
#include "steady_model.h"
#include "uncertainty.h"
#include "uncertainty_log.h"

namespace tovrane::job {

class LogRun {
public:
    /*
     * withReport: feed the report's plots as the rows stream past (and the
     * periods, when options.periods is set). The Api must outlive the run.
     */
    LogRun(const Api &api, accounting::RunOptions options, const uncertainty::Settings &uncertainty, bool withReport);
    LogRun(const LogRun &) = delete;
    LogRun &operator=(const LogRun &) = delete;

    /*
     * Reads the log from in and writes the rated log to out (and the
     * periods to options.periods). With --window, first reads the whole log
     * for its steady intervals, writing nothing, then rates the one chosen
     * from in read again; false when there is none (nothing read twice or
     * written: NoSteadyInterval says why). Throws InputError for bad input
     * (and when in cannot be read again), OutputError (PeriodsOutputError)
     * when an output fails.
     */
    bool Rate(std::FILE *in, const std::string &inputName, std::FILE *out);

    /* What a --window without a steady interval says. */
    std::string NoSteadyInterval() const;

    const accounting::SummaryFigures &summary() const { return summary_; }
    /* The steady state of the run (no verdicts without a tolerance). */
    const model::SteadyOutcome &steady() const { return steady_; }
    /* An uncertainty was asked for and there are rows to propagate it over. */
    bool withBudget() const { return withBudget_; }
    const uncertainty::Budget &budget() const { return budget_; }

    /* The run's one model, which the JSON, the text and the page show. */
    const model::Model &model() const { return model_; }

    /* The summary as the tool's --summary FILE writes it. */
    std::string SummaryJson() const { return model::Json(model_); }
    /* The summary as the tool writes it for a person on standard error. */
    std::string SummaryText() const { return model::Text(model_); }
    /* The --report page (needs withReport). */
    std::string ReportPage(const std::string &moduleFile, const std::string &toolVersion,
                           const std::string &commandLine) const;

private:
    /* --window's first pass: the steady intervals of the whole log, a skipped row reported by the second. */
    std::vector<accounting::steady::SteadyInterval> FindSteadyIntervals(std::FILE *in,
                                                                        const std::string &inputName) const;

    const Api &api_;
    accounting::RunOptions options_;
    uncertainty::Settings uncertainty_;
    bool withReport_;
    report::ReportBuilder plots_;
    uncertainty::LogEvaluation evaluation_;
    std::string inputName_;
    accounting::SummaryFigures summary_;
    bool withBudget_ = false;
    uncertainty::Budget budget_;
    accounting::steady::Check check_;
    accounting::steady::Finder finder_;
    model::SteadyOutcome steady_;
    model::Model model_;
};

} // namespace tovrane::job
#endif
