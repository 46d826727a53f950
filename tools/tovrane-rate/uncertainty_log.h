/*
 * uncertainty_log.h - the uncertainty of a rated log's overall COP and
 * energies under the systematic model: each input's uncertainty is a bias
 * common to every row of the run (a calibration offset, or a gain error
 * when given in %), so it does not average out over the rows.
 *
 * The sensitivity to one bias is exact for that model: the whole run is
 * rated again, in the same streaming pass, with the input shifted by +h
 * and by -h on every row (x +- h, or x (1 +- h) for a relative bias), and
 * integrated exactly as the summary integrates the nominal run; then
 *   c = (Y(+h) - Y(-h)) / (2 h),
 * h = 2^-17 stepScale (absolute) or 2^-17 (relative).
 */
#ifndef TOVRANE_RATE_UNCERTAINTY_LOG_H
#define TOVRANE_RATE_UNCERTAINTY_LOG_H

#include <cstdint>
#include <vector>

#include "csv_rating.h"
#include "summary.h"
#include "uncertainty.h"

namespace tovrane::uncertainty {

class LogEvaluation final : public csv::RowObserver {
public:
    LogEvaluation(const Api &api, const Settings &settings);

    /* Throws csv::InputError for a relative uncertainty of a value of 0. */
    void Row(const OperatingPoint &point, double time, bool integrated) override;

    /*
     * The budget of the overall COP, and the uncertainty of the heat and
     * electrical energy (kWh) when the log has a time column; nominal is
     * the summary of the same run, cop the module's CalculateCOP.
     */
    Budget Finish(const csv::SummaryFigures &nominal, csv::CopFunction cop) const;

private:
    /* A shifted run's totals, integrated as summary.h integrates the nominal one. */
    struct Totals {
        double heatSum = 0.0, electricalSum = 0.0;       /* W */
        double heatEnergy = 0.0, electricalEnergy = 0.0; /* J */
        double lastTime = 0.0, lastHeat = 0.0, lastElectrical = 0.0;
        void Add(const Rating &r, double time, bool integrated);
    };
    struct Shift {
        std::size_t input;
        bool relative;
        double step;
        Totals up, down;
    };

    const Api &api_;
    Settings settings_;
    std::vector<Shift> shifts_;
    bool needsNominal_ = false; /* a model relation is shifted */
    std::uint64_t rows_ = 0;
};

} // namespace tovrane::uncertainty

#endif
