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

#include <string>

#include "report.h"

namespace tovrane::report {

/* Width of a plot's drawing area, in pixel columns. */
inline constexpr int kPlotColumns = 680;

/* The figures, one after the other. */
std::string RenderPlots(const ColumnBinner &plots, const ReportInputs &inputs);

/* A time on the log's own axis, for text ("2026-03-14 09:30:10", "12.5 s", "row 3"). */
std::string TimeText(const TimeAxis &axis, double seconds);

/* The zone a clock axis shows its times in: "UTC", "UTC+01:00", "UTC-05:30". */
std::string ZoneText(const TimeAxis &axis);

} // namespace tovrane::report

#endif
