/*
 * log_job.h - one rated log as the tool rates it, from its plan: the log
 * streamed through the rating loop with the accountings the plan asks for
 * (the steady state, the uncertainty's shifted runs, the page's plots),
 * into the run's one model (run_model.h). The sinks are the caller's: the
 * tool's output files, or the Python package's memory. Both rate a log
 * through this, so that they give the same figures and texts.
 */
#ifndef TOVRANE_RATE_LOG_JOB_H
#define TOVRANE_RATE_LOG_JOB_H

#include <cstdio>
#include <string>

#include "csv_rating.h"
#include "plan.h"
#include "plot_columns.h"
#include "run_model.h"
#include "steady.h"
#include "steady_model.h"
#include "uncertainty_log.h"

namespace tovrane::job {

class LogJob {
public:
    /*
     * withPlots: reduce the rows for the page's plots as they stream past
     * (and the periods, when the sinks take them). The Api and the plan
     * must outlive the job.
     */
    LogJob(const Api &api, const plan::Plan &plan, model::Provenance made, bool withPlots);
    LogJob(const LogJob &) = delete;
    LogJob &operator=(const LogJob &) = delete;

    /*
     * Reads the log from in and writes to the sinks. With --window, first
     * reads the whole log for its steady intervals, writing nothing, then
     * rates the one chosen from in read again; false when there is none
     * (nothing written: NoSteadyInterval says why). Throws InputError for
     * bad input (and when in cannot be read again), OutputError
     * (PeriodsOutputError) when a sink fails.
     */
    bool Run(std::FILE *in, const std::string &inputName, const std::string &modulePath,
             const accounting::LogSinks &sinks);

    /* What a --window without a steady interval says. */
    std::string NoSteadyInterval() const;

    /* The run's one model, which the JSON, the text and the page show. */
    const model::Model &model() const { return model_; }
    /* The figures each rated row gained, after Run: the rated log's last columns. */
    std::size_t figuresRated() const { return figuresRated_; }
    /* The lines the rated log carries between its header (and units row) and its first row (--data-line). */
    std::size_t carriedLines() const { return carriedLines_; }
    /* How the log's numbers were read in the end: its decimal mark, where its own numbers decided it. */
    base::Decimals decimals() const { return decimals_; }
    /* The steady state of the run (no verdicts without a tolerance). */
    const model::SteadyOutcome &steady() const { return steady_; }

private:
    /* --window's first pass: the steady intervals of the whole log, a skipped row reported by the second. */
    std::vector<accounting::steady::SteadyInterval> FindSteadyIntervals(std::FILE *in,
                                                                        const std::string &inputName) const;

    const Api &api_;
    const plan::Plan &plan_;
    accounting::LogSettings settings_; /* the plan's, with the window --window chose */
    model::Provenance made_;
    bool withPlots_;
    accounting::PlotFeed plots_;
    uncertainty::LogEvaluation evaluation_;
    std::string inputName_;
    accounting::steady::Check check_;
    accounting::steady::Finder finder_;
    model::SteadyOutcome steady_;
    model::Model model_;
    std::size_t figuresRated_ = 0;
    std::size_t carriedLines_ = 0;
    base::Decimals decimals_ = base::Decimals::kPoint;
};

} // namespace tovrane::job

#endif
