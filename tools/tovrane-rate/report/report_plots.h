/*
 * report_plots.h - the report's four plots as inline SVG figures, sharing
 * one time axis: power, COP, air temperatures, air flow.
 *
 * Each <svg> carries its geometry as data-* attributes (plot-left,
 * plot-top, plot-width, plot-height in pixels; time-from and time-to in
 * seconds; value-from, value-to in the axis unit and value-scale, the
 * factor from the series' unit to it; display-units "us" where the series
 * is shown in the display's units first, display_units.h), so that a reader of the page can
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

#include "run_model.h"

namespace tovrane::report {

/*
 * The figures, one after the other: the model's plots, the temperatures,
 * the air flow and a cooling run's EER in display's units (the powers, heat
 * and electrical on one axis, in W or kW whatever the display).
 */
std::string RenderPlots(const model::Plots &plots, domain::DisplayUnits display);

} // namespace tovrane::report
#endif
