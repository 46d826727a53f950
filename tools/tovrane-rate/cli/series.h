/*
 * series.h - several logs in one run of tovrane-rate (a series: several
 * --csv logs, or --results or --output-dir): each log rated alone with
 * the run's options, side by side (--jobs), into one row of the results
 * table each and, with --output-dir, its own outputs; --report the
 * series' page. A log that is refused is a row with its message and
 * stops no other. Messages go to standard error whole, log by log in the
 * order given; every output is the same for any number of jobs.
 */
#ifndef TOVRANE_RATE_SERIES_H
#define TOVRANE_RATE_SERIES_H

#include "plan.h"
#include "tovrane_module.h"

namespace tovrane::cli {

/*
 * Exit status: 0 every log rated (and steady, with --require-steady), 1 a
 * log refused or an output not written, 3 every log rated but one not
 * steady with --require-steady.
 */
int RateSeries(const Module &module, const plan::Plan &plan, const char *toolVersion);

} // namespace tovrane::cli
#endif
