/*
 * uncertainty_report.h - a Budget for a person (the budget's table as text)
 * and for a program (JSON); a log's budget is shown through run_model.h.
 */
#ifndef TOVRANE_RATE_UNCERTAINTY_REPORT_H
#define TOVRANE_RATE_UNCERTAINTY_REPORT_H

#include <string>
#include <vector>

#include "json.h"
#include "uncertainty.h"

namespace tovrane::model {

/* value to four significant digits, as the budget shows u, c and |c·u|. */
std::string Significant(double value);

using Row = std::vector<std::string>;

/*
 * The budget's table as cells of text, its header first: one row per
 * input (largest contribution first), the inlet~outlet correlation term if
 * any, and u_c last. withValue adds the inputs' values (a single point; a
 * log's values vary by row). The text and the report both show these rows.
 */
std::vector<Row> BudgetRows(const uncertainty::Budget &budget, bool withValue);

/* Rows of cells as lines of text, each column as wide as its widest cell (in characters), after indent. */
std::string TextTable(const std::vector<Row> &rows, const std::string &indent);

/*
 * The budget table (and its heading) printed beneath a single point's
 * figures; inSiNamed: the heading says its figures are in SI units (where
 * the point's are shown in others).
 */
std::string PointBudgetText(const uncertainty::Budget &budget, bool inSiNamed = false);

/* Why the budget's output has no budget (it is not finite: "none (the overall COP is inf)"), or "". */
std::string NoBudget(const uncertainty::Budget &budget);

/* The budget as a JSON object, the value writer is at. */
void WriteBudget(base::json::Writer &writer, const uncertainty::Budget &budget);

} // namespace tovrane::model
#endif
