/*
 * uncertainty_log.h - the uncertainty of a rated log's overall COP and
 * energies under the systematic model: each input's uncertainty is a bias
 * common to every row of the run (a calibration offset, or a gain error
 * when given in %), so it does not average out over the rows.
 *
 * The sensitivity to one bias is exact for that model: the whole run is
 * rated again, in the same streaming pass, with the input shifted by +h
 * and by -h on every row (x +- h, or x (1 +- h) for a relative bias; a
 * humidity's pair moved whole off the dry-air threshold, ShiftedPair; a dew
 * point's bias one of the row's humidity by the row's slope, DewpointPair), and
 * its energies and row sums taken as the summary takes the run's (the
 * rows' own intervals and gap rule, the same trapezoids); then
 *   c = (Y(+h) - Y(-h)) / (2 h),
 * h = StepOf(the first rated row's value), the same on every row.
 */
#ifndef TOVRANE_RATE_UNCERTAINTY_LOG_H
#define TOVRANE_RATE_UNCERTAINTY_LOG_H

#include <vector>

#include "run_accounting.h"
#include "summary.h"
#include "uncertainty.h"

namespace tovrane::uncertainty {

class LogEvaluation final : public accounting::RowObserver {
public:
    LogEvaluation(const Api &api, const Settings &settings);

    /* Throws log::InputError for an uncertainty of a pressure the log does not measure. */
    void Start(const domain::OperatingPoint &point) override;
    /* Throws log::InputError, naming the line, for a relative uncertainty of a value that is 0 on this row. */
    void Check(const accounting::RatedRow &row) override;
    void Row(const accounting::RatedRow &row) override;

    /*
     * The budget of the overall COP, and the uncertainty of the heat and
     * electrical energy (kWh) when the log has a time column; where the rows
     * rate the latent heat, of the overall EER on the total and of the
     * latent and total cooling energy too; nominal is
     * the summary of the same run, cop the module's CalculateCOP.
     */
    Budget Result(const accounting::SummaryFigures &nominal, domain::CopFunction cop) const;

private:
    /* A shifted run's totals, as RunAccounting and the summary take the nominal run's. */
    struct Totals {
        double heatSum = 0.0, electricalSum = 0.0;       /* W */
        double heatJoules = 0.0, electricalJoules = 0.0; /* over the integrated intervals */
        double lastHeat = 0.0, lastElectrical = 0.0;     /* W, on the row before */
        /* The latent and total power's, where the rows rate the latent heat (else 0). */
        double latentJoules = 0.0, totalJoules = 0.0, totalSum = 0.0;
        double lastLatent = 0.0, lastTotal = 0.0;
        void Add(const accounting::RatedRow &row, const Powers &shifted);
    };
    struct Shift {
        std::size_t input;
        bool relative;
        double step; /* sized on the first rated row */
        Totals up, down;
    };

    const Api &api_;
    Settings settings_;
    std::vector<Shift> shifts_;
    bool needsDensityAltitude_ = false; /* a shift that re-evaluates the density at the row's own altitude */
    bool shiftsOutlet_ = false;         /* which does too with the flow measured at the outlet */
    bool stepsSized_ = false;           /* on the first rated row */
};

} // namespace tovrane::uncertainty
#endif
