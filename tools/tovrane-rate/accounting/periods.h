/*
 * periods.h - a run read period by period: clock-aligned periods of a
 * fixed length (on whole multiples of the length since 1970-01-01 UTC for
 * ISO times, since 0 for times in seconds), each with its rows, covered
 * time, energies, COP and mean temperatures.
 *
 * A period holds the rows whose time t has start <= t < end. An
 * integrated interval that crosses a boundary b is split there by the
 * trapezoid's own line, in this order:
 *   P(b) = P[i-1] + (P[i] - P[i-1]) * ((b - t[i-1]) / (t[i] - t[i-1]))
 * and each piece [a, b] adds ((P(a) + P(b)) / 2) * (b - a), so the
 * periods' energies add up to the run's (to within rounding; an interval
 * inside one period adds exactly the run's trapezoid). A period with
 * neither rows nor covered time (inside a gap) is not reported; the whole
 * periods without a row inside one integrated interval are reported as one
 * span (start of the first, end of the last), so that the rows and the work
 * are bounded by the log's, not by its duration over the period.
 */
#ifndef TOVRANE_RATE_PERIODS_H
#define TOVRANE_RATE_PERIODS_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "csv_writer.h"
#include "units.h"
#include "figures.h"
#include "run_accounting.h"

namespace tovrane::accounting {

struct PeriodFigures {
    const log::TimeScale *scale = nullptr;
    double startSeconds = 0.0, endSeconds = 0.0; /* on scale */
    std::uint64_t rows = 0;
    double coveredSeconds = 0.0;
    double heatEnergyJoules = 0.0;
    double electricalEnergyJoules = 0.0;
    double cop = 0.0;                            /* CalculateCOP(heat, electrical energy) */
    double meanInletCelsius = 0.0;               /* NaN without rows */
    double meanOutletCelsius = 0.0;
    /* Where the rows rate the latent heat (moist_air.h): its energy and the total's, and the EER on the total. */
    bool latent = false;
    double latentEnergyJoules = 0.0;
    double totalEnergyJoules = 0.0;
    double totalCop = 0.0;                       /* CalculateCOP(total, electrical energy) */
};

/* Receives each reported period, in time order. */
class PeriodSink {
public:
    virtual ~PeriodSink() = default;
    virtual void Period(const PeriodFigures &period) = 0;
    virtual void Finish() {}
};

class PeriodAccounting final : public RowObserver {
public:
    PeriodAccounting(double periodSeconds, domain::CopFunction cop, std::vector<PeriodSink *> sinks);
    void Start(const domain::OperatingPoint &point) override;
    /* Refuses a row whose time the period is too short to tell apart from the next boundary. */
    void Check(const RatedRow &row) override;
    void Row(const RatedRow &row) override;
    void Finish() override;

private:
    double StartOf(double index) const { return index * periodSeconds_ - offsetSeconds_; }
    double IndexOf(double seconds) const;
    /* Opens the period index, or the span of whole periods [index, endIndex). */
    void OpenAt(double index) { OpenAt(index, index + 1.0); }
    void OpenAt(double index, double endIndex);
    void Close();
    /* The powers at either end of a piece: heat, electrical and latent (0 where it is not rated). */
    struct Powers {
        double heat, electrical, latent;
    };
    void AddPiece(double fromSeconds, double toSeconds, const Powers &from, const Powers &to);

    double periodSeconds_;
    domain::CopFunction cop_;
    std::vector<PeriodSink *> sinks_;
    log::TimeScale scale_;
    double offsetSeconds_ = 0.0; /* the scale's origin modulo the period */
    bool open_ = false;
    double index_ = 0.0;
    PeriodFigures current_;
    double inletSum_ = 0.0, outletSum_ = 0.0;
    double lastHeat_ = 0.0, lastElectrical_ = 0.0, lastLatent_ = 0.0;
    bool latent_ = false;
};

/* The periods could not be written. */
class PeriodsOutputError : public log::OutputError {
public:
    using log::OutputError::OutputError;
};

/*
 * start,end,rows,covered_s,heat_energy_kwh,electrical_energy_kwh,cop,
 * mean_inlet,mean_outlet - in the log's separator, line end and decimal
 * mark; start and end in the log's time form (ISO in UTC); where the rows
 * rate the latent heat, then latent_energy_kwh,total_cooling_energy_kwh,
 * total_eer.
 */
class PeriodCsvWriter final : public PeriodSink {
public:
    /*
     * In a cooling run, its columns named as a cooling run's (figures.h);
     * timeUnit: the unit of a time column of plain numbers (ms), nullptr
     * for seconds.
     */
    PeriodCsvWriter(std::FILE *out, char separator, std::string_view lineEnd, bool decimalComma,
                    domain::Mode mode = domain::Mode::kHeating, const domain::Unit *timeUnit = nullptr,
                    bool latent = false);
    void Period(const PeriodFigures &period) override;
    void Finish() override;

private:
    template <typename Write> void Guarded(Write write);
    log::Writer writer_;
    const domain::Unit *timeUnit_;
    bool latent_;
};

} // namespace tovrane::accounting
#endif
