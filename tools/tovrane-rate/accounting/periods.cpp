#include "periods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "log_time.h"
#include "csv_reader.h"
#include "figures.h"
#include "moist_air.h"
#include "numbers.h"

namespace tovrane::accounting {

PeriodAccounting::PeriodAccounting(double periodSeconds, domain::CopFunction cop, std::vector<PeriodSink *> sinks)
    : periodSeconds_(periodSeconds), cop_(cop), sinks_(std::move(sinks))
{
}

double PeriodAccounting::IndexOf(double seconds) const
{
    double index = std::floor((seconds + offsetSeconds_) / periodSeconds_);
    /* The boundaries are StartOf's; the division may round across one (and beyond 2^53 nothing moves). */
    while (StartOf(index + 1.0) <= seconds && index + 1.0 != index) index += 1.0;
    while (StartOf(index) > seconds && index - 1.0 != index) index -= 1.0;
    return index;
}

void PeriodAccounting::OpenAt(double index, double endIndex)
{
    open_ = true;
    index_ = endIndex - 1.0;
    current_ = PeriodFigures{};
    current_.scale = &scale_;
    current_.startSeconds = StartOf(index);
    current_.endSeconds = StartOf(endIndex);
    inletSum_ = outletSum_ = 0.0;
}

void PeriodAccounting::Start(const domain::OperatingPoint &point) { latent_ = domain::RatesLatent(point); }

void PeriodAccounting::Check(const RatedRow &row)
{
    if (!row.timed) return;
    /*
     * A period shorter than the resolution of the times there (the spacing
     * of doubles, and for ISO times the nanosecond they are written to)
     * would give periods with start = end, and boundaries that stop moving.
     */
    const double t = std::fabs(row.timeSeconds);
    double spacing = std::nextafter(t, std::numeric_limits<double>::infinity()) - t;
    if (row.scale->iso()) spacing = std::max(spacing, std::pow(10.0, -log::kFormattedTimeDecimals));
    bool distinct = periodSeconds_ >= spacing;
    if (distinct && open_) {
        const double index = IndexOf(row.timeSeconds);
        distinct = StartOf(index + 1.0) > StartOf(index);
    }
    if (distinct) return;
    throw RowRefused("--period " + base::Shortest(periodSeconds_) +
                     " s is shorter than the resolution of the log's times here (" + base::Shortest(spacing) +
                     " s apart): give a longer period");
}

void PeriodAccounting::Close()
{
    if (!open_ || (current_.rows == 0 && current_.coveredSeconds == 0.0)) return;
    const double rows = static_cast<double>(current_.rows);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    current_.cop = cop_(current_.heatEnergyJoules, current_.electricalEnergyJoules);
    current_.latent = latent_;
    if (latent_) {
        current_.totalEnergyJoules = current_.heatEnergyJoules + current_.latentEnergyJoules;
        current_.totalCop = cop_(current_.totalEnergyJoules, current_.electricalEnergyJoules);
    }
    current_.meanInletCelsius = current_.rows ? inletSum_ / rows : nan;
    current_.meanOutletCelsius = current_.rows ? outletSum_ / rows : nan;
    for (PeriodSink *sink : sinks_) sink->Period(current_);
}

void PeriodAccounting::AddPiece(double fromSeconds, double toSeconds, const Powers &from, const Powers &to)
{
    const double seconds = toSeconds - fromSeconds;
    current_.heatEnergyJoules += ((from.heat + to.heat) / 2.0) * seconds;
    current_.electricalEnergyJoules += ((from.electrical + to.electrical) / 2.0) * seconds;
    if (latent_) current_.latentEnergyJoules += ((from.latent + to.latent) / 2.0) * seconds;
    current_.coveredSeconds += seconds;
}

void PeriodAccounting::Row(const RatedRow &row)
{
    if (!row.timed) return;
    const double t = row.timeSeconds;
    const double heat = row.rating->heatPower, electrical = row.rating->electricalPower;
    const double latent = row.rating->latentPower;
    if (!open_) {
        scale_ = *row.scale;
        offsetSeconds_ = 0.0;
        if (scale_.iso()) {
            offsetSeconds_ = std::fmod(static_cast<double>(scale_.originUnixSeconds), periodSeconds_);
            if (offsetSeconds_ < 0.0) offsetSeconds_ += periodSeconds_;
        }
        OpenAt(IndexOf(t));
    }
    const Interval &in = row.interval;
    if (in.exists && in.integrated) {
        double from = in.startSeconds;
        Powers powersFrom{lastHeat_, lastElectrical_, lastLatent_};
        /* The interval up to a boundary goes to the open period, which is then closed. */
        const auto closeAt = [&](double boundary) {
            const double share = (boundary - in.startSeconds) / in.seconds;
            const Powers at{lastHeat_ + (heat - lastHeat_) * share,
                            lastElectrical_ + (electrical - lastElectrical_) * share,
                            latent_ ? lastLatent_ + (latent - lastLatent_) * share : 0.0};
            AddPiece(from, boundary, powersFrom, at);
            Close();
            from = boundary;
            powersFrom = at;
        };
        /* The boundaries advance (Check refused periods too short for the times); the test keeps that so. */
        while (current_.endSeconds < in.endSeconds && current_.endSeconds > current_.startSeconds) {
            closeAt(current_.endSeconds);
            /* Whole periods without a row inside the interval are one span: work and rows bounded by the log. */
            const double next = index_ + 1.0, last = IndexOf(in.endSeconds);
            if (last > next + 1.0) {
                OpenAt(next, last);
                closeAt(current_.endSeconds);
                OpenAt(last);
            } else {
                OpenAt(next);
            }
        }
        AddPiece(from, in.endSeconds, powersFrom, {heat, electrical, latent});
    }
    if (t >= current_.endSeconds) {
        Close();
        OpenAt(IndexOf(t));
    }
    ++current_.rows;
    inletSum_ += row.point->inlet;
    outletSum_ += row.point->outlet;
    lastHeat_ = heat;
    lastElectrical_ = electrical;
    lastLatent_ = latent;
}

void PeriodAccounting::Finish()
{
    Close();
    open_ = false;
    for (PeriodSink *sink : sinks_) sink->Finish();
}

PeriodCsvWriter::PeriodCsvWriter(std::FILE *out, char separator, std::string_view lineEnd, bool decimalComma,
                                 domain::Mode mode, const domain::Unit *timeUnit, bool latent)
    : writer_(out, separator, lineEnd, decimalComma), timeUnit_(timeUnit), latent_(latent)
{
    const char *columns[] = {"start",
                             "end",
                             "rows",
                             "covered_s",
                             domain::Say(mode, domain::Word::kHeatEnergyKey),
                             "electrical_energy_kwh",
                             domain::FigureName(domain::kCopFigure, mode),
                             "mean_inlet",
                             "mean_outlet"};
    Guarded([&] {
        for (std::size_t i = 0; i < sizeof columns / sizeof columns[0]; ++i) {
            if (i) writer_.Separator();
            writer_.Field(columns[i]);
        }
        if (latent_) {
            for (const char *column : {"latent_energy_kwh", "total_cooling_energy_kwh", domain::kTotalEerName}) {
                writer_.Separator();
                writer_.Field(column);
            }
        }
        writer_.EndRow();
    });
}

template <typename Write> void PeriodCsvWriter::Guarded(Write write)
{
    try {
        write();
    } catch (const log::OutputError &e) {
        throw PeriodsOutputError(e.what());
    }
}

void PeriodCsvWriter::Period(const PeriodFigures &p)
{
    Guarded([&] {
        const auto time = [&](double seconds) {
            /* In the log's form: a clock time in UTC, or a number in the time column's unit. */
            if (p.scale->iso()) writer_.Field(log::FormatTime(*p.scale, seconds));
            else writer_.Number(timeUnit_ != nullptr ? domain::InUnit(*timeUnit_, seconds) : seconds);
        };
        time(p.startSeconds);
        writer_.Separator();
        time(p.endSeconds);
        writer_.Separator();
        writer_.Field(std::to_string(p.rows));
        for (const double v : {p.coveredSeconds, p.heatEnergyJoules / domain::kJoulesPerKilowattHour,
                               p.electricalEnergyJoules / domain::kJoulesPerKilowattHour, p.cop, p.meanInletCelsius,
                               p.meanOutletCelsius}) {
            writer_.Separator();
            writer_.Number(v);
        }
        if (latent_) {
            for (const double v : {p.latentEnergyJoules / domain::kJoulesPerKilowattHour,
                                   p.totalEnergyJoules / domain::kJoulesPerKilowattHour, p.totalCop}) {
                writer_.Separator();
                writer_.Number(v);
            }
        }
        writer_.EndRow();
    });
}

void PeriodCsvWriter::Finish()
{
    Guarded([&] { writer_.Flush(); });
}

} // namespace tovrane::accounting