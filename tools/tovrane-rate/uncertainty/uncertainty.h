/*
 * uncertainty.h - the uncertainty of a rating by the GUM's law of
 * propagation (JCGM 100:2008, 5.1-5.2): sensitivity coefficients by central
 * differences through the module's own exports, combined to first order
 * with the one correlation the tool knows, r(inlet, outlet), and expanded
 * by a coverage factor k. docs/uncertainty.md gives the model, the step
 * and the limits.
 */
#ifndef TOVRANE_RATE_UNCERTAINTY_H
#define TOVRANE_RATE_UNCERTAINTY_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "option_problem.h"
#include "quantities.h"
#include "rating.h"
#include "table_index.h"

namespace tovrane::uncertainty {

/* What an uncertainty can be given for (--u-NAME). */
struct Input {
    const char *name;
    const char *what;                /* for --help */
    const char *valueUnit;
    const char *uncertaintyUnit;     /* K for a temperature in degC */
    double domain::OperatingPoint::*field;   /* nullptr for the two model relations */
    /* The scale of a difference step, in the unit, and how the step is sized (StepOf). */
    double stepScale;
    domain::StepRule stepRule = domain::StepRule::kScale;
};

/* Index of each input in kInputs: the budget's order, which is also the order of its sum. */
enum InputIndex : std::size_t {
    kAltitude,
    kPressure, /* a measured pressure only: it then stands for the altitude */
    kHumidity,
    kDewpoint, /* a measured dew point only: it then stands for the humidity */
    kInlet,
    kOutlet,
    kAirflow,
    kVoltage,
    kCurrent,
    kElectricalPower, /* a measured electrical power only: it then stands for voltage and current */
    kOutletHumidity,  /* a measured outlet humidity only */
    kOutletDewpoint,  /* a measured outlet dew point only, without a measured outlet humidity */
    kDensity, /* the air-density model: GetAirRho's result */
    kCp,      /* the specific-heat model: GetAirCp's result */
    kInputCount
};

/* A measured quantity as an input: its name, units and step from quantities.h. */
constexpr Input Measured(double domain::OperatingPoint::*field, const char *what)
{
    const domain::Quantity &q = domain::kQuantities[base::IndexOfField(domain::kQuantities, field)];
    return {q.name, what, q.unit, q.uncertaintyUnit, q.field, q.stepScale, q.stepRule};
}

inline constexpr Input kInputs[] = {
    Measured(&domain::OperatingPoint::altitude, "the altitude"),
    Measured(&domain::OperatingPoint::pressure, "the measured pressure"),
    Measured(&domain::OperatingPoint::humidity, "the relative humidity"),
    Measured(&domain::OperatingPoint::dewpoint, "the measured dew point"),
    Measured(&domain::OperatingPoint::inlet, "the inlet temperature"),
    Measured(&domain::OperatingPoint::outlet, "the outlet temperature"),
    Measured(&domain::OperatingPoint::airflow, "the air flow"),
    Measured(&domain::OperatingPoint::voltage, "the voltage"),
    Measured(&domain::OperatingPoint::current, "the current"),
    Measured(&domain::OperatingPoint::electricalPower, "the measured electrical power"),
    Measured(&domain::OperatingPoint::outletHumidity, "the measured outlet humidity"),
    Measured(&domain::OperatingPoint::outletDewpoint, "the measured outlet dew point"),
    {"density", "the density model (GetAirRho)", "kg/m\xC2\xB3", "kg/m\xC2\xB3", nullptr, 1.0},
    {"cp", "the cp model (GetAirCp)", "J/(kg\xC2\xB7K)", "J/(kg\xC2\xB7K)", nullptr, 1000.0},
};
static_assert(sizeof kInputs / sizeof kInputs[0] == kInputCount, "one row per InputIndex");
static_assert(kInputs[kAltitude].field == &domain::OperatingPoint::altitude &&
                  kInputs[kPressure].field == &domain::OperatingPoint::pressure &&
                  kInputs[kHumidity].field == &domain::OperatingPoint::humidity &&
                  kInputs[kDewpoint].field == &domain::OperatingPoint::dewpoint &&
                  kInputs[kInlet].field == &domain::OperatingPoint::inlet &&
                  kInputs[kOutlet].field == &domain::OperatingPoint::outlet &&
                  kInputs[kAirflow].field == &domain::OperatingPoint::airflow &&
                  kInputs[kVoltage].field == &domain::OperatingPoint::voltage &&
                  kInputs[kCurrent].field == &domain::OperatingPoint::current &&
                  kInputs[kElectricalPower].field == &domain::OperatingPoint::electricalPower &&
                  kInputs[kOutletHumidity].field == &domain::OperatingPoint::outletHumidity &&
                  kInputs[kOutletDewpoint].field == &domain::OperatingPoint::outletDewpoint,
              "each InputIndex names its quantity's row");

/* Whether every measured quantity can be given an uncertainty (the weighed condensate, never rated with, aside). */
constexpr bool EveryQuantityIsAnInput()
{
    for (const domain::Quantity &q : domain::kQuantities) {
        if (q.field == &domain::OperatingPoint::condensate) continue;
        if (base::IndexOfField(kInputs, q.field) == kInputCount) return false;
    }
    return true;
}
static_assert(EveryQuantityIsAnInput(), "a measured quantity without its row in kInputs");

/* The factor of a difference step: a power of two near cbrt(DBL_EPSILON). */
inline constexpr double kStepFactor = 0x1p-17;
/* The factor for an input the outputs are linear in: long, yet well inside the unit's scale. */
inline constexpr double kLinearStepFactor = 0x1p-7;
/*
 * The step, K, of the difference that gives a humidity's slope in its dew
 * point: kStepFactor on 10 K, the scale the Magnus ratio curves over at any
 * dew point (its logarithmic slope is 0.05 to 0.12 per K from 45 down to
 * -50 degC).
 */
inline constexpr double kDewpointSlopeStep = kStepFactor * 10.0;

/*
 * The step of input i's difference quotient at value, in the unit (a
 * fraction for a relative one):
 *   relative           factor
 *   StepRule::kValue   factor |value| (factor stepScale for a value of 0)
 *   otherwise          factor max(|value|, stepScale)
 * with factor kLinearStepFactor for StepRule::kLinear and kThroughHumidity,
 * else kStepFactor. A log passes its first rated row's value: one step for
 * every row, a bias.
 */
double StepOf(std::size_t input, double value, bool relative);

/* One --u-NAME: a standard uncertainty in the unit, or a fraction of the value. */
struct Given {
    bool set = false;
    bool relative = false;  /* amount is a fraction: "2%" is 0.02 */
    double amount = 0.0;
};

struct Settings {
    Given u[kInputCount];
    double inletOutletCorrelation = 0.0; /* r, dimensionless, in [-1, 1] */
    double coverageFactor = 2.0;         /* k, dimensionless, > 0 */
    bool correlationGiven = false, coverageGiven = false; /* --r-inlet-outlet, --coverage-factor */
    bool Any() const;
};

/*
 * "0.1" or "2%" ("2 %"): a finite number >= 0, with '%' a relative one. On
 * failure false and *why ("is not a number", "is negative", ...).
 */
bool ParseGiven(std::string_view text, Given *given, const char **why);

/* r(inlet, outlet): a number in [-1, 1]; k: a finite number > 0. */
bool ParseCorrelation(std::string_view text, double *r, const char **why);
bool ParseCoverageFactor(std::string_view text, double *k, const char **why);

/* An output of the evaluation: a rating figure with its uncertainty. */
struct Output {
    const char *name;      /* JSON key, e.g. "cop" */
    const char *label;     /* for a person, e.g. "COP" */
    const char *unit;      /* "" for the COP */
    double value = 0.0;
    double standard = 0.0; /* u_c */
    double expanded = 0.0; /* U = k u_c */
};

inline constexpr std::size_t kMaxOutputs = 6;

/* One input's row of the budget. */
struct Line {
    std::size_t input = 0;   /* index into kInputs */
    double value = 0.0;      /* the input's value; NaN in a log, where it varies by row */
    bool converted = false;  /* the value is --unit's conversion of what was given: a person reads it rounded */
    double standard = 0.0;   /* u: in the uncertainty unit, or a fraction when relative */
    bool relative = false;
    double given = 0.0;      /* what was given: the amount, a fraction when relative */
    bool givenRelative = false;
    double sensitivity[kMaxOutputs] = {}; /* dY/dX per unit of standard, for each output */
    double contribution = 0.0;            /* |c u| towards u_c of the budget's output */
    double sharePercent = 0.0;            /* 100 (c u)^2 / u_c^2 */
};

/*
 * The evaluation: outputs with their uncertainties, and the budget of
 * outputs[budgetOutput] (the COP). Plain data, for the text, the JSON and
 * any other view of it.
 */
struct Budget {
    double coverageFactor = 2.0;
    double correlation = 0.0;         /* r(inlet, outlet) as given */
    bool systematic = false;          /* a log: each u a bias common to every row */
    std::size_t outputCount = 0;
    Output outputs[kMaxOutputs] = {};
    std::size_t budgetOutput = 0;
    std::vector<Line> lines;          /* largest contribution first */
    double correlationTerm = 0.0;     /* 2 r (c u)_inlet (c u)_outlet for budgetOutput */
    double correlationSharePercent = 0.0;
    bool hasCorrelationTerm = false;  /* both temperatures given and r != 0 */
};

/*
 * Fills each output's u_c and U and each line's contribution and share
 * (NaN, with the output's sensitivities, for an output that is not finite),
 * from the lines' sensitivities and standards, then orders the lines
 * largest contribution first. In this order, one binary64 rounding a step:
 *   term_i   = (c_i u_i) * (c_i u_i), for the lines in kInputs order
 *   variance = ((term_0 + term_1) + ...) + ((2 r) (c u)_inlet) (c u)_outlet
 *   u_c = sqrt(variance), U = k u_c, share_i = (100 term_i) / variance
 */
void Combine(Budget *budget);

/*
 * Why the settings cannot be applied to a run whose point (a single one, or
 * a log's as its header binds it) has or lacks a measured pressure, dew
 * point or electrical power: an uncertainty of one that is not measured, or
 * of the humidity, the voltage or the current that a measured one replaces.
 * An empty reason when they can.
 */
base::OptionProblem RunProblem(const Settings &settings, const domain::OperatingPoint &point);

/* Why input i, given relative, cannot be uncertain at value ("" when it can): a value of 0. */
std::string ValueProblem(std::size_t input, bool relative, double value);

/* The value of input i at a point with its rating (density and cp for the model relations). */
double ValueOf(std::size_t input, const domain::OperatingPoint &point, const domain::Rating &rating);

/*
 * The two values a difference quotient of input i is taken between: value
 * -+ delta, or value (1 -+ delta) when relative. A humidity never crosses
 * the module's dry-air threshold (1.0 %) from the value's side, where the
 * density model switches branch: the end that would is put on the threshold
 * (just below it from the dry side), and the other end moved by as much, so
 * that the pair keeps its span.
 */
struct Pair {
    double down, up;
};
Pair ShiftedPair(std::size_t input, double value, double delta, bool relative);

/*
 * The slope, % per K, of the humidity a dew point td acts through in td: the
 * inlet's, at the inlet temperature t, where the flow is measured at the
 * inlet or the outlet's own moisture is measured (then it reaches the
 * density at the inlet and the latent heat); else the density's at the
 * outlet, t the outlet temperature. The central difference of
 * HumidityAt(td -+ kDewpointSlopeStep, t) over the span of the two dew points.
 */
double HumiditySlope(const domain::OperatingPoint &point);

/*
 * A dew point's difference, taken in that humidity h (InletHumidity or
 * DensityHumidity), in which the outputs are linear or nearly so (the density;
 * the latent heat through the humidity ratio), so that its step can be long
 * whatever the Magnus ratio's curvature: with k = HumiditySlope, a shift of
 * the dew point by d = delta (relative: value * delta) is one of h by k d,
 * and the pair is ShiftedPair of the humidity h by |k d| (off the dry-air
 * threshold), its ends swapped when k d < 0. *slope is k.
 */
Pair DewpointPair(const domain::OperatingPoint &point, double value, double delta, bool relative, double *slope);

/*
 * What a shifted input changes of a rating: its powers, W (the COP follows
 * from them); the latent power where the point rates it (moist_air.h), else
 * 0, and the total cooling power heat + latent.
 */
struct Powers {
    double heat = 0.0;
    double electrical = 0.0;
    double latent = 0.0;
    double Total() const { return heat + latent; }
};

/*
 * The heat and electrical power with input i set to x, from nominal, the
 * point's own rating: only the steps that i enters are evaluated again (the
 * density for the altitude or the measured pressure, the humidity or the dew
 * point and the inlet, and the outlet when the flow is measured there; cp
 * for the inlet and the outlet; the heat power unless i is the voltage, the
 * current or the measured electrical power, the electrical power only then), by the same
 * calls on the same values as Rate, so that the powers are Rate's for the
 * shifted point to the bit. densityAltitude is DensityAltitude(point),
 * worked out once for all of a point's shifts.
 */
Powers PowersWith(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                  double densityAltitude, std::size_t input, double x);

/*
 * A dew point's shift to the humidity h of DewpointPair: at the inlet, the
 * powers with the dew point replaced by the humidity h (PowersWith of the
 * humidity, the dew point taken as not measured); at the outlet, the heat
 * power with the density rated at h.
 */
Powers PowersAtHumidity(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                        double densityAltitude, double h);

/*
 * The powers at the two ends of input i's difference by delta, and their
 * span in the input's unit: PowersWith at ShiftedPair's ends, span up - down;
 * for the dew point PowersAtHumidity at DewpointPair's, span the humidity's
 * (up - down) / k.
 */
struct Ends {
    Powers up, down;
    double span = 0.0;
};
Ends PowersAtEnds(const Api &api, const domain::OperatingPoint &point, const domain::Rating &nominal,
                  double densityAltitude, std::size_t input, double value, double delta, bool relative);

/*
 * The single point's evaluation: heat power and COP, and where the point
 * rates the latent heat its latent and total cooling power and the EER on
 * the total, CalculateCOP(total, electrical). For each given input,
 * c = (Y(x+) - Y(x-)) / span, the ends and span PowersAtEnds(x, StepOf(x)).
 * Returns false and *why for a relative uncertainty of a zero value, or
 * for an uncertainty of a pressure that is not measured.
 */
bool EvaluatePoint(const Api &api, const domain::OperatingPoint &point, const Settings &settings, Budget *budget,
                   std::string *why);

} // namespace tovrane::uncertainty
#endif
