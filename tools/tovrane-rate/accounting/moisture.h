/*
 * moisture.h - what the rows add up to when the outlet's moisture is
 * measured (moist_air.h): in a cooling run the latent and total energies
 * by the trapezoidal rule over the integrated intervals (as the heat
 * energy, run_accounting.h), their sums over the rows (for a log without a
 * time column), and the mean condensate; in any run the mean humidity
 * ratios at the inlet and the outlet. Each mean is the plain one, the
 * values summed in row order and divided by the rows, as the spread's.
 */
#ifndef TOVRANE_RATE_MOISTURE_H
#define TOVRANE_RATE_MOISTURE_H

#include <cstdint>

#include "run_accounting.h"

namespace tovrane::accounting {

struct MoistureFigures {
    bool measured = false;             /* the outlet's humidity or dew point is measured */
    bool latent = false;               /* a cooling run: the latent heat is rated */
    std::uint64_t rows = 0;
    double latentJoules = 0.0, totalJoules = 0.0; /* over the integrated intervals */
    double latentSum = 0.0, totalSum = 0.0;       /* W, over the rows */
    double humidityRatioInletSum = 0.0, humidityRatioOutletSum = 0.0; /* kg/kg */
    double condensateSum = 0.0;                   /* kg/h */
    /* sum / rows; NaN without rows. */
    double Mean(double sum) const;
};

class MoistureAccounting final : public RowObserver {
public:
    void Start(const domain::OperatingPoint &point) override;
    void Row(const RatedRow &row) override;
    const MoistureFigures &figures() const { return f_; }

private:
    MoistureFigures f_;
    bool haveRow_ = false;
    double lastLatent_ = 0.0, lastTotal_ = 0.0;
};

} // namespace tovrane::accounting
#endif
