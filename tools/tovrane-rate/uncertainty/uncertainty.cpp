/*
 * Turns the standard uncertainties given for a rating's inputs into combined and expanded
 * uncertainties of its outputs. The parsers read the option texts, RunProblem refuses settings
 * that do not fit what the point has measured, and EvaluatePoint rates the point and builds one
 * budget line per given input. A line's sensitivity is a difference quotient: StepOf sizes the
 * shift, PowersAtEnds has the powers rated again at the two shifted values, and the change is
 * divided by the span. Combine comes last, because it reads the finished sensitivities and
 * reorders the lines. The functions keep no state between calls; what they share travels in the
 * Budget and the nominal rating.
 */
#include "uncertainty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "figures.h"
#include "moist_air.h"
#include "numbers.h"
#include "option_problem.h"

namespace tovrane::uncertainty {

namespace {

/* GetAirRho takes the air as dry below this relative humidity, %. */
constexpr double kDryBelowPercent = 1.0;

// Refuses infinity and NaN after a successful parse, so that the callers' range checks compare
// real numbers. A NaN would get past both amount < 0 and the [-1, 1] test, since those comparisons
// are false for it.
bool ParseFinite(std::string_view text, double *value, const char **why)
{
    if (!base::ParseNumber(text, false, value, why)) return false;
    if (!std::isfinite(*value)) {
        *why = "is not a finite number";
        return false;
    }
    return true;
}

} // namespace

bool Settings::Any() const
{
    return std::any_of(std::begin(u), std::end(u), [](const Given &g) { return g.set; });
}

// Nothing is written to *given until the checks have passed, so a refused text leaves it as it
// was. The '%' is cut off before the number is parsed: "2%" is read as 2 and stored as the
// fraction 0.02, while "0.1" is stored unchanged, in the input's own unit.
bool ParseGiven(std::string_view text, Given *given, const char **why)
{
    text = base::TrimBlanks(text);
    const bool relative = !text.empty() && text.back() == '%';
    if (relative) text.remove_suffix(1);
    double amount = 0.0;
    if (!ParseFinite(text, &amount, why)) return false;
    if (amount < 0.0) {
        *why = "is negative (a standard uncertainty is >= 0)";
        return false;
    }
    if (amount == 0.0) amount = 0.0; /* "-0" is no uncertainty, not a negative one */
    const double percent = 100.0;
    given->set = true;
    given->relative = relative;
    given->amount = relative ? amount / percent : amount;
    return true;
}

// Parses straight into *r, so after a false return *r may hold the refused number and must not be
// used. ParseCoverageFactor treats *k the same way.
bool ParseCorrelation(std::string_view text, double *r, const char **why)
{
    if (!ParseFinite(text, r, why)) return false;
    if (*r < -1.0 || *r > 1.0) {
        *why = "is outside [-1, 1]";
        return false;
    }
    return true;
}

bool ParseCoverageFactor(std::string_view text, double *k, const char **why)
{
    if (!ParseFinite(text, k, why)) return false;
    if (!(*k > 0.0)) {
        *why = "is not > 0";
        return false;
    }
    return true;
}

// With c u of 3 for the inlet and 4 for the outlet, r = 0 gives a variance of 25, u_c = 5 and
// shares of 36 % and 64 %. With r = -1 the correlation term is 2 * -1 * 3 * 4 = -24, the variance
// is 1 and the shares are 900 %, 1600 % and -2400 %: together they make 100, but a single one need
// not lie between 0 and 100.
void Combine(Budget *budget)
{
    const double percent = 100.0;
    // These point into budget->lines and are good only until the sort at the end moves the lines,
    // so the correlation terms have to be worked out before it.
    const Line *inlet = nullptr, *outlet = nullptr;
    for (const Line &line : budget->lines) {
        if (line.input == kInlet) inlet = &line;
        if (line.input == kOutlet) outlet = &line;
    }
    budget->hasCorrelationTerm = inlet != nullptr && outlet != nullptr && budget->correlation != 0.0;
    /*
     * An output that is not finite (the COP without electrical power) has no
     * derivative: its difference quotients would be huge or NaN, not a slope.
     */
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t j = 0; j < budget->outputCount; ++j) {
        if (std::isfinite(budget->outputs[j].value)) continue;
        for (Line &line : budget->lines) line.sensitivity[j] = undefined;
    }
    for (std::size_t j = 0; j < budget->outputCount; ++j) {
        double variance = 0.0;
        // Adds in the order the lines arrive, so callers must push them in kInputs order. A second
        // Combine on an already sorted budget would add in another order and could round
        // differently.
        for (const Line &line : budget->lines) {
            const double cu = line.sensitivity[j] * line.standard;
            variance += cu * cu;
        }
        double correlationTerm = 0.0;
        if (budget->hasCorrelationTerm) {
            correlationTerm = ((2.0 * budget->correlation) * (inlet->sensitivity[j] * inlet->standard)) *
                              (outlet->sensitivity[j] * outlet->standard);
            variance += correlationTerm;
        }
        /* A negative correlation term can only take rounding below zero. */
        Output &out = budget->outputs[j];
        out.standard = std::isnan(variance) ? undefined : std::sqrt(std::max(variance, 0.0));
        out.expanded = budget->coverageFactor * out.standard;
        // A line holds a sensitivity for each output but only one contribution and one share, so
        // the rest is done for the budget's output alone.
        if (j != budget->budgetOutput) continue;
        /* With every u zero there is nothing to share. */
        const auto share = [&](double term) {
            return std::isnan(variance) ? undefined : variance > 0.0 ? (percent * term) / variance : 0.0;
        };
        for (Line &line : budget->lines) {
            const double cu = line.sensitivity[j] * line.standard;
            line.contribution = std::fabs(cu);
            line.sharePercent = share(cu * cu);
        }
        budget->correlationTerm = correlationTerm;
        budget->correlationSharePercent = share(correlationTerm);
    }
    /* Largest first; ties keep kInputs order. */
    std::stable_sort(budget->lines.begin(), budget->lines.end(),
                     [](const Line &a, const Line &b) { return a.contribution > b.contribution; });
}

// Reports the first problem found, testing for missing measurements before replaced inputs. An
// altitude given beside a measured pressure is not refused: PowersWith then leaves the density at
// its nominal value for it.
base::OptionProblem RunProblem(const Settings &settings, const domain::OperatingPoint &point)
{
    const auto problem = [](std::size_t input, const char *why) {
        return base::OptionProblem{std::string("--u-") + kInputs[input].name, "", false, why};
    };
    const Given *u = settings.u;
    if (u[kPressure].set && !point.pressureMeasured) {
        return problem(kPressure, "needs a measured pressure (give --pressure, or a pressure column)");
    }
    if (u[kDewpoint].set && !point.dewpointMeasured) {
        return problem(kDewpoint, "needs a measured dew point the humidity is rated from (give --dewpoint, or a "
                                  "dewpoint column, without a measured humidity)");
    }
    if (u[kElectricalPower].set && !point.electricalPowerMeasured) {
        return problem(kElectricalPower,
                       "needs a measured electrical power (give --electrical_power, or an electrical_power column)");
    }
    if (u[kOutletHumidity].set && !point.outletHumidityMeasured) {
        return problem(kOutletHumidity, "needs a measured outlet humidity (give --outlet_humidity, or an "
                                        "outlet_humidity column)");
    }
    if (u[kOutletDewpoint].set && !point.outletDewpointMeasured) {
        return problem(kOutletDewpoint, "needs a measured outlet dew point the outlet's moisture is rated from "
                                        "(give --outlet_dewpoint, or an outlet_dewpoint column, without a measured "
                                        "outlet humidity)");
    }
    if (u[kHumidity].set && point.dewpointMeasured) {
        return problem(kHumidity, "is not used: the humidity comes from the measured dew point (give --u-dewpoint)");
    }
    for (const std::size_t input : {kVoltage, kCurrent}) {
        if (u[input].set && point.electricalPowerMeasured) {
            return problem(input, "is not used: the electrical power is measured (give --u-electrical_power)");
        }
    }
    return {};
}

// A fraction of 0 is 0, so without this refusal the input would silently count as exact. An
// absolute uncertainty passes at any value.
std::string ValueProblem(std::size_t input, bool relative, double value)
{
    if (relative && value == 0.0) {
        return base::OptionProblem{std::string("--u-") + kInputs[input].name, "", false,
                             "is a relative uncertainty of a value of 0"}
            .Message();
    }
    return "";
}

// Density and cp have to be picked out first: their field in kInputs is nullptr, and reading the
// point through it would be undefined. Their values are results of the rating, not entries of the
// point.
double ValueOf(std::size_t input, const domain::OperatingPoint &point, const domain::Rating &rating)
{
    if (input == kDensity) return rating.density;
    if (input == kCp) return rating.cp;
    return point.*kInputs[input].field;
}

double StepOf(std::size_t input, double value, bool relative)
{
    const Input &in = kInputs[input];
    const bool linear = in.stepRule == domain::StepRule::kLinear || in.stepRule == domain::StepRule::kThroughHumidity;
    // A central difference of a linear function has no truncation error, so the long factor,
    // 1/128, cuts the effect of rounding at no cost; elsewhere 1/131072 keeps the error from
    // curvature small. For a cp of 1006 the step is 1006 / 131072, about 0.0077. For a density of
    // 0.4 the scale 1.0 is the larger, and the step is 1/131072.
    const double factor = linear ? kLinearStepFactor : kStepFactor;
    if (relative) return factor;
    const double size = std::fabs(value);
    // Without the scale a value of 0 would give a step of 0, and a quotient of 0/0.
    if (in.stepRule == domain::StepRule::kValue) return factor * (size > 0.0 ? size : in.stepScale);
    return factor * std::max(size, in.stepScale);
}

Pair ShiftedPair(std::size_t input, double value, double delta, bool relative)
{
    // With a relative delta and a negative value, up is the lower number: -10 and 0.01 give down =
    // -9.9 and up = -10.1. The difference up - down is then negative as well, so a quotient over
    // it keeps the sign of the slope.
    Pair pair{relative ? value * (1.0 - delta) : value - delta, relative ? value * (1.0 + delta) : value + delta};
    if (input != kHumidity) return pair;
    // For a humidity of 1.2 and a delta of 0.5 the ends 0.7 and 1.7 become 1.0 and 2.0, still 1.0
    // apart.
    if (value >= kDryBelowPercent && pair.down < kDryBelowPercent) {
        pair.up += kDryBelowPercent - pair.down;
        pair.down = kDryBelowPercent;
    } else if (value < kDryBelowPercent && pair.up >= kDryBelowPercent) {
        // The threshold itself counts as moist, so the dry side ends at the next double below it.
        // For 0.8 and a delta of 0.5 the ends 0.3 and 1.3 become about 0.0 and just under 1.0.
        const double below = std::nextafter(kDryBelowPercent, 0.0);
        pair.down -= pair.up - below;
        pair.up = below;
    }
    return pair;
}

namespace {

/*
 * Whether a dew point acts through the inlet's humidity (the flow measured
 * at the inlet, or the outlet's own moisture measured, so that the latent
 * heat is the one other figure it reaches), or only through the density's
 * humidity at the outlet.
 */
bool DewpointActsAtInlet(const domain::OperatingPoint &point)
{
    return point.airflowAt == domain::AirflowAt::kInlet || point.outletHumidityMeasured ||
           point.outletDewpointMeasured;
}

} // namespace

double HumiditySlope(const domain::OperatingPoint &point)
{
    const double temperature = DewpointActsAtInlet(point) ? point.inlet : point.outlet;
    const double below = point.dewpoint - kDewpointSlopeStep, above = point.dewpoint + kDewpointSlopeStep;
    // Divides by the distance between the two rounded dew points rather than by twice the step,
    // because adding so small a step to the dew point rounds.
    return (domain::HumidityAt(above, temperature) - domain::HumidityAt(below, temperature)) / (above - below);
}

// With a slope of 6 % per K, a humidity of 50 % and a delta of 0.1 K, the shift is 0.6 % and the
// pair is 49.4 and 50.6.
Pair DewpointPair(const domain::OperatingPoint &point, double value, double delta, bool relative, double *slope)
{
    *slope = HumiditySlope(point);
    const double shift = *slope * (relative ? value * delta : delta);
    const double humidity = DewpointActsAtInlet(point) ? domain::InletHumidity(point) : domain::DensityHumidity(point);
    // ShiftedPair's threshold tests need down below up, hence the absolute shift. The swap
    // afterwards makes up belong to value * (1 + delta) again, which for a negative dew point with
    // a relative delta is the lower humidity.
    Pair pair = ShiftedPair(kHumidity, humidity, std::fabs(shift), false);
    if (shift < 0.0) std::swap(pair.down, pair.up);
    return pair;
}

Powers PowersAtHumidity(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                        double densityAltitude, double h)
{
    if (DewpointActsAtInlet(point)) {
        domain::OperatingPoint atHumidity = point;
        // While the dew point counts as measured it takes the place of the humidity, and h would
        // have no effect.
        atHumidity.dewpointMeasured = false;
        return PowersWith(api, atHumidity, nominal, densityAltitude, kHumidity, h);
    }
    // Here only the density moves, so cp, the electrical power and the latent power are carried
    // over from nominal.
    const double density = api.GetAirRho(densityAltitude, h, domain::DensityTemperature(point));
    return {domain::HeatPower(api, point, domain::MassFlow(point, density), nominal.cp), nominal.electricalPower,
            nominal.latentPower};
}

Ends PowersAtEnds(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                  double densityAltitude, std::size_t input, double value, double delta, bool relative)
{
    if (input == kDewpoint) {
        double slope = 0.0;
        const Pair h = DewpointPair(point, value, delta, relative, &slope);
        // The division turns the humidity span back into kelvin: 1.2 % at 6 % per K is 0.2 K,
        // twice a delta of 0.1 K. The slope is set by DewpointPair, which must therefore run
        // first.
        return {PowersAtHumidity(api, point, nominal, densityAltitude, h.up),
                PowersAtHumidity(api, point, nominal, densityAltitude, h.down), (h.up - h.down) / slope};
    }
    const Pair x = ShiftedPair(input, value, delta, relative);
    return {PowersWith(api, point, nominal, densityAltitude, input, x.up),
            PowersWith(api, point, nominal, densityAltitude, input, x.down), x.up - x.down};
}

// Starts from the nominal powers, so that whatever the input does not touch is identical at both
// ends and cancels in the difference.
Powers PowersWith(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                  double densityAltitude, std::size_t input, double x)
{
    Powers powers{nominal.heatPower, nominal.electricalPower, nominal.latentPower};
    domain::OperatingPoint shifted = point;
    if (input == kVoltage || input == kCurrent || input == kElectricalPower) {
        shifted.*kInputs[input].field = x;
        powers.electrical = domain::ElectricalPower(api, shifted);
        return powers;
    }
    double density = nominal.density, cp = nominal.cp;
    // The two model relations replace the rated figure directly, and none of the conditions below
    // recomputes it for them. They must not reach the default case, as their field is nullptr.
    switch (input) {
    case kDensity: density = x; break;
    case kCp: cp = x; break;
    default: shifted.*kInputs[input].field = x; break;
    }
    /* The altitude stands for the pressure only when none is measured. */
    const std::size_t altitudeInput = point.pressureMeasured ? kPressure : kAltitude;
    if (input == altitudeInput) {
        // The density altitude has to be taken from the shifted point here; the densityAltitude
        // passed in belongs to the unshifted one.
        density = api.GetAirRho(domain::DensityAltitude(shifted), domain::DensityHumidity(shifted),
                                domain::DensityTemperature(shifted));
    }
    const bool atOutlet = point.airflowAt == domain::AirflowAt::kOutlet;
    const bool outletMoisture = input == kOutletHumidity || input == kOutletDewpoint;
    // These inputs leave the altitude and pressure alone, so the passed densityAltitude still
    // holds. LogEvaluation works it out only for the inputs named here; adding one means extending
    // its flags too.
    if (input == kHumidity || input == kDewpoint || input == kInlet ||
        ((input == kOutlet || outletMoisture) && atOutlet)) {
        density = api.GetAirRho(densityAltitude, domain::DensityHumidity(shifted), domain::DensityTemperature(shifted));
    }
    // cp is taken at the mean temperature, so moving one end by 0.1 K moves it by 0.05 K.
    if (input == kInlet || input == kOutlet) cp = api.GetAirCp((shifted.inlet + shifted.outlet) / 2.0);
    domain::Rating moist;
    moist.massFlow = domain::MassFlow(shifted, density);
    powers.heat = domain::HeatPower(api, shifted, moist.massFlow, cp);
    // RateMoisture gets the mass flow and heat power of the shifted point, so both are set before
    // the call.
    if (domain::RatesLatent(point)) {
        moist.heatPower = powers.heat;
        domain::RateMoisture(shifted, &moist);
        powers.latent = moist.latentPower;
    }
    return powers;
}

bool EvaluatePoint(const Api &api, const domain::OperatingPoint &point, const Settings &settings, Budget *budget,
                   std::string *why)
{
    const domain::Rating nominal = Rate(api, point);
    const double densityAltitude = domain::DensityAltitude(point);
    // Built in a local, so *budget stays untouched on a false return. Output j and sensitivity[j]
    // of each line belong together; a new output needs both, within kMaxOutputs.
    Budget b;
    b.coverageFactor = settings.coverageFactor;
    b.correlation = settings.inletOutletCorrelation;
    b.outputCount = 2;
    const domain::Mode mode = point.mode;
    b.outputs[0] = {domain::FigureName(domain::kHeatPowerFigure, mode), domain::Say(mode, domain::Word::kHeatPowerTitle),
                    "W", nominal.heatPower};
    b.outputs[1] = {domain::FigureName(domain::kCopFigure, mode), domain::FigureLabel(domain::kCopFigure, mode), "",
                    nominal.cop};
    b.budgetOutput = 1;
    const bool latent = domain::RatesLatent(point);
    if (latent) {
        b.outputs[2] = {domain::FigureName(domain::kLatentPowerFigure, mode), "latent power", "W", nominal.latentPower};
        b.outputs[3] = {domain::FigureName(domain::kTotalCoolingPowerFigure, mode), "total cooling power", "W",
                        nominal.totalCoolingPower};
        b.outputs[4] = {domain::kTotalEerName, domain::kTotalEerLabel, "", api.CalculateCOP(nominal.totalCoolingPower,
                                                                            nominal.electricalPower)};
        b.outputCount = 5;
    }
    const base::OptionProblem problem = RunProblem(settings, point);
    if (!problem.reason.empty()) {
        *why = problem.Message();
        return false;
    }
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const Given &given = settings.u[i];
        if (!given.set) continue;
        Line line;
        line.input = i;
        line.value = ValueOf(i, point, nominal);
        line.given = given.amount;
        line.givenRelative = given.relative;
        *why = ValueProblem(i, given.relative, line.value);
        if (!why->empty()) return false;
        // The line is kept in absolute terms even when a percentage was given: 2 % of 230 becomes
        // 4.6. That is why the step and the ends below are asked for with relative = false.
        line.standard = given.relative ? std::fabs(line.value) * given.amount : given.amount;
        const Ends ends =
            PowersAtEnds(api, point, nominal, densityAltitude, i, line.value, StepOf(i, line.value, false), false);
        const Powers &pUp = ends.up, &pDown = ends.down;
        line.sensitivity[0] = (pUp.heat - pDown.heat) / ends.span;
        // Each end's COP is formed from its own heat and electrical power, so an input that acts
        // on either one is covered by the same quotient.
        line.sensitivity[1] =
            (api.CalculateCOP(pUp.heat, pUp.electrical) - api.CalculateCOP(pDown.heat, pDown.electrical)) / ends.span;
        if (latent) {
            line.sensitivity[2] = (pUp.latent - pDown.latent) / ends.span;
            line.sensitivity[3] = (pUp.Total() - pDown.Total()) / ends.span;
            line.sensitivity[4] = (api.CalculateCOP(pUp.Total(), pUp.electrical) -
                                   api.CalculateCOP(pDown.Total(), pDown.electrical)) /
                                  ends.span;
        }
        b.lines.push_back(line);
    }
    Combine(&b);
    *budget = b;
    return true;
}

} // namespace tovrane::uncertainty
