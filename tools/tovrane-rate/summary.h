/*
 * summary.h - what a rated log adds up to: rows, the mean of each figure,
 * energies over the log's time column and the log's overall COP.
 *
 * Energies integrate the heat and electrical power over time with the
 * trapezoidal rule: between consecutive rows i-1 and i,
 *   E += ((P[i-1] + P[i]) / 2) * (t[i] - t[i-1]),
 * so a linear ramp between samples is integrated exactly and an uneven
 * sampling is weighted by its intervals; intervals beyond the gap limit
 * are left out (run_accounting.h).
 *
 * The overall COP is the one a rating reports, heat over electrical
 * (never the mean of the rows' COPs): with a time column spanning a
 * covered time, heat energy / electrical energy; otherwise (no time column, or
 * every row at one instant) the sum of the rows' heat powers over the sum
 * of their electrical powers, every row weighing the same.
 */
#ifndef TOVRANE_RATE_SUMMARY_H
#define TOVRANE_RATE_SUMMARY_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "figures.h"
#include "rating.h"
#include "run_accounting.h"
#include "run_description.h"
#include "spread.h"

namespace tovrane::csv {

/* cop(heat, electrical): the module's CalculateCOP, as for each row. */
using CopFunction = double (*)(double, double);

struct SummaryFigures {
    std::uint64_t rows = 0;
    double mean[kFigureCount] = {};     /* NaN with no rows */
    bool timed = false;                 /* the log has a time column */
    double durationSeconds = 0.0;       /* first to last rated row */
    double heatEnergyJoules = 0.0;      /* over the covered time */
    double electricalEnergyJoules = 0.0;
    double overallCop = 0.0;
    bool copFromEnergy = false;         /* else from the rows' sums */
    RunFigures run;                     /* gaps, coverage, the heat's two parts */
    SpreadFigures spread;
    RunDescription what;
};

/* The rows' sums, the run's accounting and the spread, for Result. */
class Summary final : public RowObserver {
public:
    Summary(bool timed, const QuantityMask &usedQuantities) : timed_(timed), spread_(usedQuantities) {}

    void Row(const RatedRow &row) override
    {
        for (std::size_t i = 0; i < kFigureCount; ++i) sums_[i] += row.rating->*kFigures[i].field;
        accounting_.Row(row);
        spread_.Row(row);
        ++rows_;
    }

    SummaryFigures Result(CopFunction cop, const RunDescription &what);

private:
    bool timed_;
    std::uint64_t rows_ = 0;
    double sums_[kFigureCount] = {};
    RunAccounting accounting_;
    Spread spread_;
};

/* A JSON number in shortest form, null when not finite. */
std::string JsonNumber(double value);

/* A JSON string of text, always valid UTF-8, quotes and control characters escaped. */
std::string JsonString(const std::string &text);

/* JSON object; non-finite numbers (and absent energies) are null. */
std::string SummaryJson(const SummaryFigures &s, const std::string &input);

/* Lines for a person, on standard error. */
std::string SummaryText(const SummaryFigures &s, const std::string &input);

} // namespace tovrane::csv

#endif
