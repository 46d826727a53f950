#include "uncertainty_log.h"

#include <limits>
#include <string>

#include "csv_reader.h"

namespace tovrane::uncertainty {

namespace {

constexpr double kJoulesPerKilowattHour = 3.6e6;

} // namespace

void LogEvaluation::Totals::Add(const Rating &r, double time, bool integrated)
{
    heatSum += r.heatPower;
    electricalSum += r.electricalPower;
    if (integrated) {
        const double dt = time - lastTime;
        heatEnergy += ((lastHeat + r.heatPower) / 2.0) * dt;
        electricalEnergy += ((lastElectrical + r.electricalPower) / 2.0) * dt;
    }
    lastTime = time;
    lastHeat = r.heatPower;
    lastElectrical = r.electricalPower;
}

LogEvaluation::LogEvaluation(const Api &api, const Settings &settings) : api_(api), settings_(settings)
{
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const Given &given = settings.u[i];
        if (!given.set) continue;
        const double step = given.relative ? kStepFactor : kStepFactor * kInputs[i].stepScale;
        shifts_.push_back({i, given.relative, step, {}, {}});
        if (kInputs[i].field == nullptr) needsNominal_ = true;
    }
}

void LogEvaluation::Row(const OperatingPoint &point, double time, bool integrated)
{
    ++rows_;
    const Rating nominal = needsNominal_ ? Rate(api_, point) : Rating{};
    for (Shift &shift : shifts_) {
        const double x = ValueOf(shift.input, point, nominal);
        if (shift.relative && x == 0.0) {
            throw csv::InputError(std::string("option '--u-") + kInputs[shift.input].name +
                                  "': a relative uncertainty of a value of 0 (rated row " + std::to_string(rows_) +
                                  ")");
        }
        shift.up.Add(RateWith(api_, point, nominal, shift.input, Shifted(shift.input, x, shift.step, shift.relative)),
                     time, integrated);
        shift.down.Add(
            RateWith(api_, point, nominal, shift.input, Shifted(shift.input, x, -shift.step, shift.relative)), time,
            integrated);
    }
}

Budget LogEvaluation::Finish(const csv::SummaryFigures &nominal, csv::CopFunction cop) const
{
    Budget b;
    b.systematic = true;
    b.coverageFactor = settings_.coverageFactor;
    b.correlation = settings_.inletOutletCorrelation;
    b.outputs[0] = {"overall_cop", "overall COP", "", nominal.overallCop};
    b.outputCount = 1;
    if (nominal.timed) {
        b.outputs[1] = {"heat_energy_kwh", "heat energy", "kWh", nominal.heatEnergyJoules / kJoulesPerKilowattHour};
        b.outputs[2] = {"electrical_energy_kwh", "electrical energy", "kWh",
                        nominal.electricalEnergyJoules / kJoulesPerKilowattHour};
        b.outputCount = 3;
    }
    b.budgetOutput = 0;
    const auto overallCop = [&](const Totals &t) {
        return nominal.copFromEnergy ? cop(t.heatEnergy, t.electricalEnergy) : cop(t.heatSum, t.electricalSum);
    };
    for (const Shift &shift : shifts_) {
        Line line;
        line.input = shift.input;
        line.value = std::numeric_limits<double>::quiet_NaN();
        line.standard = settings_.u[shift.input].amount;
        line.relative = shift.relative;
        line.given = line.standard;
        line.givenRelative = shift.relative;
        const double span = 2.0 * shift.step;
        line.sensitivity[0] = (overallCop(shift.up) - overallCop(shift.down)) / span;
        if (nominal.timed) {
            line.sensitivity[1] = ((shift.up.heatEnergy - shift.down.heatEnergy) / span) / kJoulesPerKilowattHour;
            line.sensitivity[2] =
                ((shift.up.electricalEnergy - shift.down.electricalEnergy) / span) / kJoulesPerKilowattHour;
        }
        b.lines.push_back(line);
    }
    Combine(&b);
    return b;
}

} // namespace tovrane::uncertainty
