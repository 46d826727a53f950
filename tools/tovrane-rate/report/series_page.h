/*
 * series_page.h - the plot of a series' page: each rated log's overall
 * COP (EER in cooling) against its mean inlet temperature, its expanded
 * uncertainty as an error bar, its name and figures on hover (an SVG
 * title), the point a link to the log's own page where it has one.
 */
#ifndef TOVRANE_RATE_SERIES_PAGE_H
#define TOVRANE_RATE_SERIES_PAGE_H

#include <string>
#include <vector>

#include "results.h"

namespace tovrane::report {

/*
 * The plot as a <figure>; "" when no log has both figures. The mean inlet
 * temperature in display's units, and the EER of a series of cooling logs
 * alone (a heating COP beside it keeps the axis in W/W); each point's
 * hover in its own figure's units. The SVG's data-x-*, data-value-* and
 * each point's data-inlet, data-cop and data-expanded are in the axes'
 * units (data-display-units names units other than SI).
 */
std::string RenderSeriesPlot(const std::vector<model::ResultRow> &rows,
                             domain::DisplayUnits display = domain::DisplayUnits::kSi);

/* The page's link to a log's own page (its path relative to the series page, escaped for an attribute). */
std::string PageLink(const std::string &page);

} // namespace tovrane::report
#endif
