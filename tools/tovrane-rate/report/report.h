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
#include <vector>

#include "results.h"
#include "run_model.h"

namespace tovrane::report {

/* The page of a model that has its plots. */
std::string Page(const model::Model &model);

/*
 * The page of a series: its results table (each log's name a link to its
 * own page where it has one) and the plot of each log's COP or EER
 * against its mean inlet temperature (series_page.h), their figures in
 * display's units. made.input names the series.
 */
std::string SeriesPage(const std::vector<model::ResultRow> &rows, const model::Provenance &made,
                       domain::DisplayUnits display = domain::DisplayUnits::kSi);

} // namespace tovrane::report
#endif
