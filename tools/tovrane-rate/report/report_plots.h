/*
 * report_plots.h - the report's four plots as inline SVG figures, sharing
 * one time axis: power, COP, air temperatures, air flow.
 *
 * Each <svg> carries its geometry as data-* attributes (plot-left,
 * plot-top, plot-width, plot-height in pixels; time-from and time-to in
 * seconds; value-from, value-to in the axis unit and value-scale, the
 * factor from the series' unit to it), so that a reader of the page can
 * map every plotted point back to the rows it stands for. A series is one
 * <path> per unbroken stretch: each non-empty pixel column contributes its
 * first, smallest, largest and last value at the column's centre (repeats
 * dropped); a line is broken (a new "M") where a gap lies between two
 * columns (Sample::afterGap).
 */
#ifndef TOVRANE_RATE_REPORT_PLOTS_H
#define TOVRANE_RATE_REPORT_PLOTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "log_time.h"
#include "rating.h"
#include "report_columns.h"

namespace tovrane::report {

/* A stretch of the log's time axis, in seconds on that axis. */
struct TimeSpan {
    double from = 0.0, to = 0.0;
};

/*
 * One period's COP, drawn as a step over its span; or, once a run has more
 * periods than kMostPeriodSteps, neighbouring periods merged in pairs, the
 * lowest and the highest of their COPs (two steps, the periods' band).
 */
struct PeriodStep {
    TimeSpan span;
    double low = 0.0, high = 0.0;
};

inline constexpr std::size_t kMostPeriodSteps = 2048;

/* A tolerance about its reference (steady.h), drawn on the plot of its series over the rated window. */
struct ToleranceBand {
    Series series;
    double low = 0.0, high = 0.0; /* in the series' unit */
};

/* What is drawn over the rows: the time axis, the window, the periods' and the overall COP. */
struct PlotInputs {
    log::TimeScale time;
    bool haveWindow = false;      /* --from/--to: the rated stretch */
    TimeSpan window;
    std::vector<TimeSpan> steadyIntervals; /* --steady-for: shaded on every plot */
    std::vector<ToleranceBand> bands;
    std::vector<PeriodStep> periods;
    double overallCop = 0.0;      /* the line across the COP plot */
    domain::Mode mode = domain::Mode::kHeating;   /* a cooling run's plots say cooling power and EER */
};

/* The figures, one after the other. */
std::string RenderPlots(const ColumnBinner &plots, const PlotInputs &inputs);

} // namespace tovrane::report
#endif
