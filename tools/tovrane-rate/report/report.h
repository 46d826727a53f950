/*
 * report.h - the run on one page: a self-contained HTML file with the
 * log's plots (inline SVG, one shared time axis) and its rating beside
 * them. No script, no external reference, no locale: the same bytes on
 * every platform for the same log and command line.
 *
 * Everything on it is the run's one model (run_model.h): its sections and
 * tables as the text summary has them, its plots and how it was made.
 */
#ifndef TOVRANE_RATE_REPORT_H
#define TOVRANE_RATE_REPORT_H

#include <string>

#include "run_model.h"

namespace tovrane::report {

/* The page of a model that has its plots. */
std::string Page(const model::Model &model);

} // namespace tovrane::report
#endif
