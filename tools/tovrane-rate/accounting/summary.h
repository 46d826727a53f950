/*
 * summary.h - what a rated log adds up to: rows, the spread (and mean) of
 * each quantity and figure, energies over the log's time column and the
 * log's overall COP. run_model.h shows it to people and programs.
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

#include "figures.h"
#include "moisture.h"
#include "plausibility.h"
#include "rating.h"
#include "run_accounting.h"
#include "run_description.h"
#include "spread.h"

namespace tovrane::accounting {

struct SummaryFigures {
    std::uint64_t rows = 0;
    bool timed = false;                 /* the log has a time column */
    RunFigures run;                     /* duration, energies, gaps, coverage, the heat's two parts */
    double overallCop = 0.0;
    bool copFromEnergy = false;         /* else from the rows' sums */
    SpreadFigures spread;               /* with each quantity's and figure's mean */
    PlausibilityFigures plausibility;   /* the rows warned of */
    MoistureFigures moisture;           /* with the outlet's moisture measured */
    double overallTotalCop = 0.0;       /* a cooling run's total EER, by the overall COP's rule */
    RunDescription what;
};

/* Whether the overall COP comes from the energies: a time column that covers some time. */
inline bool CopFromEnergy(bool timed, const RunFigures &run) { return timed && run.coveredSeconds > 0.0; }

/* The overall COP by that rule: from a run's energies (J), or its rows' sums of heat and electrical power (W). */
inline double OverallCop(domain::CopFunction cop, bool fromEnergy, double heatJoules, double electricalJoules,
                         double heatSum, double electricalSum)
{
    return fromEnergy ? cop(heatJoules, electricalJoules) : cop(heatSum, electricalSum);
}

/* The run's accounting and the spread, for Result. */
class Summary final : public RowObserver {
public:
    /* latent: the rows rate the latent heat (their spread has its figures). */
    Summary(bool timed, const domain::QuantityFlags &usedQuantities, bool latent = false)
        : timed_(timed), spread_(usedQuantities, latent)
    {
    }

    void Start(const domain::OperatingPoint &point) override { moisture_.Start(point); }
    void Row(const RatedRow &row) override
    {
        accounting_.Row(row);
        spread_.Row(row);
        moisture_.Row(row);
        ++rows_;
    }

    SummaryFigures Result(domain::CopFunction cop, const RunDescription &what);

private:
    bool timed_;
    std::uint64_t rows_ = 0;
    RunAccounting accounting_;
    Spread spread_;
    MoistureAccounting moisture_;
};

} // namespace tovrane::accounting
#endif
