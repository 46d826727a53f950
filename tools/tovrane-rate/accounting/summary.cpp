#include "summary.h"

namespace tovrane::accounting {

SummaryFigures Summary::Result(domain::CopFunction cop, const RunDescription &what)
{
    SummaryFigures s;
    s.rows = rows_;
    s.timed = timed_;
    s.run = accounting_.figures();
    s.spread = spread_.Result();
    s.copFromEnergy = CopFromEnergy(timed_, s.run);
    s.overallCop =
        OverallCop(cop, s.copFromEnergy, s.run.heatEnergyJoules, s.run.electricalEnergyJoules,
                   s.spread.figure[domain::kHeatPowerFigure].sum, s.spread.figure[domain::kElectricalPowerFigure].sum);
    s.moisture = moisture_.figures();
    s.overallTotalCop = OverallCop(cop, s.copFromEnergy, s.moisture.totalJoules, s.run.electricalEnergyJoules,
                                   s.moisture.totalSum, s.spread.figure[domain::kElectricalPowerFigure].sum);
    s.what = what;
    return s;
}

} // namespace tovrane::accounting