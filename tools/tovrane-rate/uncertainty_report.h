/*
 * uncertainty_report.h - a Budget for a person (text) and for a program
 * (JSON).
 */
#ifndef TOVRANE_RATE_UNCERTAINTY_REPORT_H
#define TOVRANE_RATE_UNCERTAINTY_REPORT_H

#include <string>
#include <vector>

#include "uncertainty.h"

namespace tovrane::uncertainty {

/*
 * "5020.3 \u00b1 205.4": value and U with the decimals of U's second
 * significant digit, at least minDecimals; without a positive U, both in
 * their shortest form.
 */
std::string ValueWithExpanded(double value, double expanded, int minDecimals);

/* value to four significant digits, as the budget shows u, c and |c·u|. */
std::string Significant(double value);

using Row = std::vector<std::string>;

/*
 * The budget's table as cells of text, its header first: one row per
 * input (largest contribution first), the inlet~outlet correlation term if
 * any, and u_c last. withValue adds the inputs' values (a single point; a
 * log's values vary by row). The text and the report both show these rows.
 */
std::vector<Row> BudgetRows(const Budget &budget, bool withValue);

/* The budget table (and its heading) printed beneath a single point's figures. */
std::string PointBudgetText(const Budget &budget);

/* The lines a log's summary text gains: each output with its U, and the budget. */
std::string LogBudgetText(const Budget &budget);

/* The budget as a JSON object; its members are indented by indent + 2 spaces. */
std::string BudgetJson(const Budget &budget, int indent);

/*
 * A single point as JSON: the module, the point as rated (the density's
 * altitude, the pressure used) and where its pressure came from, its rating
 * and (or null) its uncertainty.
 */
std::string PointJson(const std::string &module, const OperatingPoint &point, const Rating &rating,
                      const Budget *budget);

/* object (a JSON object ending in "}\n") with "name": member added last. */
std::string WithMember(const std::string &object, const std::string &name, const std::string &member);

} // namespace tovrane::uncertainty

#endif
