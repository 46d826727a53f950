/*
 * Evaluates the uncertainty of a whole log by treating each given uncertainty as one bias common
 * to its rows. The constructor makes a Shift per given input, and Start refuses settings that the
 * log's point rules out. Row then rates each row with every input moved up and down and adds the
 * powers to that shift's two Totals, while Check only tests a row's values. Result turns the
 * differences between the up and down totals into sensitivities and passes them to Combine. The
 * steps are fixed by the first row, so the rows have to go through one object before Result is
 * called.
 */
#include "uncertainty_log.h"

#include <limits>
#include <string>
#include <utility>

#include "csv_reader.h"
#include "moist_air.h"

namespace tovrane::uncertainty {

using domain::kJoulesPerKilowattHour;

// Builds the sums and the trapezoid energies of one shifted log. From 1000 W to 1200 W over 10 s
// the trapezoid adds 11000 J.
void LogEvaluation::Totals::Add(const accounting::RatedRow &row, const Powers &shifted)
{
    heatSum += shifted.heat;
    electricalSum += shifted.electrical;
    if (row.interval.integrated) {
        heatJoules += accounting::Trapezoid(lastHeat, shifted.heat, row.interval.seconds);
        electricalJoules += accounting::Trapezoid(lastElectrical, shifted.electrical, row.interval.seconds);
    }
    // Updated after the integration, which needs the previous row's powers, and also for rows that
    // are not integrated, so that the next interval starts from this row.
    lastHeat = shifted.heat;
    lastElectrical = shifted.electrical;
    if (!domain::RatesLatent(*row.point)) return;
    const double total = shifted.Total();
    totalSum += total;
    if (row.interval.integrated) {
        latentJoules += accounting::Trapezoid(lastLatent, shifted.latent, row.interval.seconds);
        totalJoules += accounting::Trapezoid(lastTotal, total, row.interval.seconds);
    }
    lastLatent = shifted.latent;
    lastTotal = total;
}

LogEvaluation::LogEvaluation(const Api &api, const Settings &settings) : api_(api), settings_(settings)
{
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const Given &given = settings.u[i];
        if (!given.set) continue;
        // Pushed in kInputs order, the order in which Combine adds the terms. The step stays 0
        // until the first row sizes it.
        shifts_.push_back({i, given.relative, 0.0, {}, {}});
        needsDensityAltitude_ = needsDensityAltitude_ || i == kHumidity || i == kDewpoint || i == kInlet;
        shiftsOutlet_ = shiftsOutlet_ || i == kOutlet || i == kOutletHumidity || i == kOutletDewpoint;
    }
}

void LogEvaluation::Start(const domain::OperatingPoint &point)
{
    base::OptionProblem problem = RunProblem(settings_, point);
    if (!problem.reason.empty()) throw base::OptionError(std::move(problem));
}

// Adds nothing to the totals, so throwing here leaves them as they were.
void LogEvaluation::Check(const accounting::RatedRow &row)
{
    for (const Shift &shift : shifts_) {
        if (!shift.relative) continue; /* only a relative uncertainty depends on the row's value */
        /* Beside a measured pressure the altitude is not read from the rows: its shift does nothing. */
        if (shift.input == kAltitude && row.point->pressureMeasured) continue;
        const std::string problem =
            ValueProblem(shift.input, shift.relative, ValueOf(shift.input, *row.point, *row.rating));
        if (!problem.empty()) throw accounting::RowRefused(problem);
    }
}

void LogEvaluation::Row(const accounting::RatedRow &row)
{
    const domain::OperatingPoint &point = *row.point;
    /* The log of a measured pressure once a row, for every shift that keeps it. */
    const bool outletDensity = shiftsOutlet_ && point.airflowAt == domain::AirflowAt::kOutlet;
    // The 0.0 is a filler that is not read: PowersAtEnds uses the density altitude only for the
    // inputs behind these two flags.
    const double densityAltitude = needsDensityAltitude_ || outletDensity ? domain::DensityAltitude(point) : 0.0;
    const bool first = !stepsSized_;
    stepsSized_ = true;
    for (Shift &shift : shifts_) {
        const double value = ValueOf(shift.input, point, *row.rating);
        // Sized once, because Result divides by a single span; a step that changed from row to row
        // would no longer be one common bias.
        if (first) shift.step = StepOf(shift.input, value, shift.relative);
        // The returned span is not used here, since the ends lie twice the step apart in every
        // row, even where a humidity pair is moved off the dry-air threshold.
        const Ends ends =
            PowersAtEnds(api_, point, *row.rating, densityAltitude, shift.input, value, shift.step, shift.relative);
        shift.up.Add(row, ends.up);
        shift.down.Add(row, ends.down);
    }
}

Budget LogEvaluation::Result(const accounting::SummaryFigures &nominal, domain::CopFunction cop) const
{
    Budget b;
    b.systematic = true;
    b.coverageFactor = settings_.coverageFactor;
    b.correlation = settings_.inletOutletCorrelation;
    const auto named = [&](domain::Word word) { return domain::Say(nominal.what.mode, word); };
    b.outputs[0] = {named(domain::Word::kOverallCopKey), named(domain::Word::kOverallCop), "", nominal.overallCop};
    b.outputCount = 1;
    if (nominal.timed) {
        b.outputs[1] = {named(domain::Word::kHeatEnergyKey), named(domain::Word::kHeatEnergy), "kWh",
                        nominal.run.heatEnergyJoules / kJoulesPerKilowattHour};
        b.outputs[2] = {"electrical_energy_kwh", "electrical energy", "kWh",
                        nominal.run.electricalEnergyJoules / kJoulesPerKilowattHour};
        b.outputCount = 3;
    }
    const bool latent = nominal.moisture.latent;
    // The position of the total EER depends on the outputs before it: 1 without times, 3 with
    // them. A timed log with latent heat fills 0 to 5, exactly kMaxOutputs, so a further output
    // needs a larger limit.
    const std::size_t totalEer = b.outputCount;
    if (latent) {
        b.outputs[b.outputCount++] = {domain::kOverallTotalEerKey, domain::kOverallTotalEer, "",
                                      nominal.overallTotalCop};
        if (nominal.timed) {
            b.outputs[b.outputCount++] = {"latent_energy_kwh", "latent energy", "kWh",
                                          nominal.moisture.latentJoules / kJoulesPerKilowattHour};
            b.outputs[b.outputCount++] = {"total_cooling_energy_kwh", "total cooling energy", "kWh",
                                          nominal.moisture.totalJoules / kJoulesPerKilowattHour};
        }
    }
    b.budgetOutput = 0;
    // Passes on the nominal copFromEnergy, so both ends use the same basis, energies or sums, as
    // the nominal figure.
    const auto overallCop = [&](const Totals &t) {
        return accounting::OverallCop(cop, nominal.copFromEnergy, t.heatJoules, t.electricalJoules, t.heatSum,
                               t.electricalSum);
    };
    const auto overallTotalCop = [&](const Totals &t) {
        return accounting::OverallCop(cop, nominal.copFromEnergy, t.totalJoules, t.electricalJoules, t.totalSum,
                                      t.electricalSum);
    };
    for (const Shift &shift : shifts_) {
        Line line;
        line.input = shift.input;
        line.value = std::numeric_limits<double>::quiet_NaN();
        // Unlike in EvaluatePoint, a relative uncertainty stays a fraction, because the value
        // varies by row. The step and span are fractions too, so the sensitivity is per unit of
        // fraction and c u comes out in the output's unit.
        line.standard = settings_.u[shift.input].amount;
        line.relative = shift.relative;
        line.given = line.standard;
        line.givenRelative = shift.relative;
        const double span = 2.0 * shift.step;
        line.sensitivity[0] = (overallCop(shift.up) - overallCop(shift.down)) / span;
        if (nominal.timed) {
            const Totals &up = shift.up, &down = shift.down;
            // A difference of 72000 J over a span of 0.02 is 3600000 J, or 1 kWh, per unit of the
            // input.
            line.sensitivity[1] = ((up.heatJoules - down.heatJoules) / span) / kJoulesPerKilowattHour;
            line.sensitivity[2] = ((up.electricalJoules - down.electricalJoules) / span) / kJoulesPerKilowattHour;
        }
        if (latent) {
            const Totals &up = shift.up, &down = shift.down;
            // The indices must follow the order in which the latent outputs were added above:
            // total EER, latent energy, total cooling energy.
            line.sensitivity[totalEer] = (overallTotalCop(up) - overallTotalCop(down)) / span;
            if (nominal.timed) {
                line.sensitivity[totalEer + 1] = ((up.latentJoules - down.latentJoules) / span) / kJoulesPerKilowattHour;
                line.sensitivity[totalEer + 2] = ((up.totalJoules - down.totalJoules) / span) / kJoulesPerKilowattHour;
            }
        }
        b.lines.push_back(line);
    }
    Combine(&b);
    return b;
}

} // namespace tovrane::uncertainty
