/*
 * page_model.h - what the page adds to a rated log's model (run_model.h):
 * its plots, from the rows the feed reduced (plot_columns.h), with the
 * window, the steady intervals and the tolerance bands drawn over them, and
 * its headline, the run in one line under the title.
 */
#ifndef TOVRANE_RATE_PAGE_MODEL_H
#define TOVRANE_RATE_PAGE_MODEL_H

#include "plot_columns.h"
#include "run_model.h"
#include "steady_model.h"
#include "summary.h"

namespace tovrane::model {

/* Adds them to model, built from summary; steady nullptr without a tolerance. */
void AddPlots(Model *model, const accounting::PlotFeed &feed, const accounting::SummaryFigures &summary,
              const SteadyOutcome *steady);

/* The headline under the page's title: the run, and its overall COP as the model's display shows it. */
std::string Headline(const Model &model);

} // namespace tovrane::model

#endif
