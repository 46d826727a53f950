/*
 * series_log.h - one log of a series, rated alone from its plan
 * (plan.h's LogOfSeries), as the tool and the Python package both rate
 * it: the log opened, its outputs (where its plan names files) checked,
 * opened, written and synced, the job run, its row of the results made. A
 * log that cannot be rated is a row with its message, never an exception:
 * the others go on. Its messages are kept whole for the caller to show in
 * the series' order; its outputs wait for the caller to commit them.
 */
#ifndef TOVRANE_RATE_SERIES_LOG_H
#define TOVRANE_RATE_SERIES_LOG_H

#include <memory>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "log_job.h"
#include "plan.h"
#include "results.h"

namespace tovrane::job {

struct SeriesLog {
    std::string messages; /* whole lines, "tovrane-rate: ..." each, as standard error is to show them */
    model::ResultRow row;
    std::unique_ptr<output::OutputSet> outputs; /* written and synced, not yet committed; null when refused */
    bool notSteady = false;                     /* rated, its check failed, and --require-steady */
    std::unique_ptr<LogJob> run;                /* the rated log's job, whose model it holds; null when refused */
};

/* How the logs of a series are made, for each log's page. */
struct SeriesMade {
    std::string moduleFile;  /* the module's path, as the summary names it */
    std::string moduleShown; /* as the page names it */
    std::string toolVersion;
};

/*
 * Rates the log plan.log (a file) with plan (which must outlive the
 * returned run); inputs are the series' other logs, which no output may
 * be. withPage: the log's page is wanted (its plots are drawn), whether
 * or not the plan names its file. Throws only what cannot be a row: out
 * of memory.
 */
SeriesLog RateSeriesLog(const Api &api, const plan::Plan &plan, const SeriesMade &made,
                        const std::vector<output::FileIdentity> &inputs, bool withPage);

/* The same, the log read from the file file, which plan.log names as messages and the summary show it. */
SeriesLog RateSeriesLog(const Api &api, const plan::Plan &plan, const SeriesMade &made,
                        const std::vector<output::FileIdentity> &inputs, bool withPage, const std::string &file);

/* A log's row when it is refused before it is read (its name, and why). */
model::ResultRow RefusedRowOf(const plan::Plan &plan, const std::string &message);

} // namespace tovrane::job

#endif
