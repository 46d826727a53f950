#include "plausibility.h"

#include <cmath>

#include "figures.h"
#include "moist_air.h"
#include "numbers.h"
#include "platform_paths.h"

namespace tovrane::accounting {

namespace {

constexpr double kLowestTemperature = -60.0, kHighestTemperature = 100.0; /* degC */
constexpr double kLowestDensity = 0.5, kHighestDensity = 1.6;             /* kg/m^3 */
constexpr double kHighestHumidityOfAFraction = 1.0;                        /* % */
constexpr double kHighestHumidity = 100.0;                                 /* % */
constexpr double kHighestCop = 20.0;
constexpr double kLowestCop = 0.3;
/* The rows a power meter's column must rise over, never falling, to look like an energy register. */
constexpr std::uint64_t kRisingRows = 10;

const char *const kDegrees = "\xC2\xB0" "C";

bool OutsideTemperatures(double value) { return value < kLowestTemperature || value > kHighestTemperature; }

/* " (QUESTION --unit OPTION)" in a log, " (QUESTION)" for a single point. */
std::string Hint(const char *question, const std::string &unitOption, bool log)
{
    return std::string(" (") + question + (log ? " --unit " + unitOption : std::string()) + ")";
}

std::string TemperatureDoubt(const char *what, const char *quantity, double value, bool log)
{
    if (!OutsideTemperatures(value)) return "";
    return std::string("the ") + what + " " + base::ForPerson(value) + " " + kDegrees + " is outside " +
           base::ForPerson(kLowestTemperature) + "..." + base::ForPerson(kHighestTemperature) + " " + kDegrees +
           Hint("in kelvin or \xC2\xB0" "F?", std::string(quantity) + "=K", log);
}

} // namespace

namespace {

/* u of a given uncertainty of value, in value's unit (0 when not given). */
double Standard(const MoistureDoubt::Given &given, double value)
{
    if (!given.set) return 0.0;
    return given.relative ? given.amount * std::fabs(value) : given.amount;
}

/* dW/dp_w at p_w in air at p (both hPa), kg/kg per hPa. */
double RatioSlope(double vapourPressure, double pressure)
{
    const double dry = pressure - vapourPressure;
    return (domain::kVapourToDryAir * pressure) / (dry * dry);
}

/* dp_w/dtd of a dew point td, hPa per K: the saturation pressure's central difference. */
double DewpointSlope(double dewpoint)
{
    const double step = 0.01; /* K */
    return (domain::SaturationPressure(dewpoint + step) - domain::SaturationPressure(dewpoint - step)) / (2.0 * step);
}

} // namespace

double HumidityRatioAgreement(const domain::OperatingPoint &point, const MoistureDoubt &doubt)
{
    const double pressure = domain::AirPressure(point);
    double inlet = 0.0, outlet = 0.0; /* c u at each end, kg/kg */
    const double slopeIn = RatioSlope(domain::InletVapourPressure(point), pressure);
    if (point.dewpointMeasured) {
        inlet = slopeIn * DewpointSlope(point.dewpoint) * Standard(doubt.dewpoint, point.dewpoint);
    } else {
        inlet = slopeIn * (domain::SaturationPressure(point.inlet) / 100.0) * Standard(doubt.humidity, point.humidity);
    }
    const double slopeOut = RatioSlope(domain::OutletVapourPressure(point), pressure);
    if (point.outletHumidityMeasured) {
        outlet = slopeOut * (domain::SaturationPressure(point.outlet) / 100.0) *
                 Standard(doubt.outletHumidity, point.outletHumidity);
    } else if (point.outletDewpointMeasured) {
        outlet = slopeOut * DewpointSlope(point.outletDewpoint) * Standard(doubt.outletDewpoint, point.outletDewpoint);
    }
    const double expanded = doubt.coverageFactor * std::sqrt(inlet * inlet + outlet * outlet);
    return expanded > kHumidityRatioAgreement ? expanded : kHumidityRatioAgreement;
}

bool Fails(std::size_t check, const domain::OperatingPoint &point, const domain::Rating &rating,
           const MoistureDoubt &doubt)
{
    switch (check) {
    case kImplausibleTemperature:
        return OutsideTemperatures(point.inlet) || OutsideTemperatures(point.outlet) ||
               (point.dewpointMeasured && OutsideTemperatures(point.dewpoint));
    case kImplausibleHumidity: return !point.dewpointMeasured && point.humidity <= kHighestHumidityOfAFraction;
    case kImplausibleHumidityAbove: return domain::InletHumidity(point) > kHighestHumidity;
    case kImplausibleDensity: return rating.density < kLowestDensity || rating.density > kHighestDensity;
    case kImplausibleElectricalPower: return rating.electricalPower <= 0.0;
    case kImplausibleOutletWetter:
        return domain::RatesLatent(point) && rating.humidityRatioOutlet > rating.humidityRatioInlet;
    case kImplausibleHumiditySensors:
        return domain::OutletMoistureMeasured(point) && domain::InletMoistureMeasured(point) &&
               point.mode == domain::Mode::kHeating &&
               !(std::fabs(rating.humidityRatioInlet - rating.humidityRatioOutlet) <=
                 HumidityRatioAgreement(point, doubt));
    case kImplausibleLowCop: return rating.cop > 0.0 && rating.cop < kLowestCop;
    case kImplausibleRisingPower: return false; /* a log's, over all its rows (Plausibility::Finish) */
    default: return rating.cop > kHighestCop;
    }
}

const char *CheckKey(std::size_t check)
{
    static constexpr const char *kKeys[] = {"temperature",      "humidity",         "humidity_above_100", "density",
                                            "electrical_power", "cop",              "outlet_wetter",
                                            "humidity_sensors", "cop_below_0_3",    "rising_power"};
    static_assert(sizeof kKeys / sizeof kKeys[0] == kPlausibilityCheckCount, "a key a check");
    return kKeys[check];
}

std::string CheckLabel(std::size_t check, domain::Mode mode)
{
    switch (check) {
    /* Within the text summary's 27 columns of a label. */
    case kImplausibleTemperature: return "temperature beyond -60..100";
    case kImplausibleHumidity: return "humidity never above 1 %";
    case kImplausibleHumidityAbove: return "humidity above 100 %";
    case kImplausibleDensity: return "density beyond 0.5..1.6";
    case kImplausibleElectricalPower: return "electrical power <= 0";
    case kImplausibleOutletWetter: return "outlet wetter than inlet";
    case kImplausibleHumiditySensors: return "humidity ratios apart";
    case kImplausibleLowCop: return std::string(domain::FigureLabel(domain::kCopFigure, mode)) + " below 0.3";
    case kImplausibleRisingPower: return "power only rising";
    default: return std::string(domain::FigureLabel(domain::kCopFigure, mode)) + " above 20";
    }
}

std::string Implausible(std::size_t check, const domain::OperatingPoint &point, const domain::Rating &rating, bool log,
                        const MoistureDoubt &doubt)
{
    if (!Fails(check, point, rating, doubt)) return "";
    switch (check) {
    case kImplausibleTemperature: {
        std::string why = TemperatureDoubt("inlet temperature", "inlet", point.inlet, log);
        if (why.empty()) why = TemperatureDoubt("outlet temperature", "outlet", point.outlet, log);
        if (why.empty() && point.dewpointMeasured) {
            why = TemperatureDoubt("dew point", "dewpoint", point.dewpoint, log);
        }
        return why;
    }
    case kImplausibleHumidity:
        return "the relative humidity " + base::ForPerson(point.humidity) +
               " % is at most 1 %, which the module takes as dry air" + Hint("a fraction?", "humidity=fraction", log);
    case kImplausibleHumidityAbove:
        if (point.dewpointMeasured) {
            return "the relative humidity " + base::ForPerson(domain::InletHumidity(point)) + " % of the dew point " +
                   base::ForPerson(point.dewpoint) + " " + kDegrees +
                   " is above 100 %: the dew point is above the inlet " + "temperature " +
                   base::ForPerson(point.inlet) + " " + kDegrees +
                   Hint("in \xC2\xB0"
                        "F or kelvin?",
                        "dewpoint=F", log);
        }
        return "the relative humidity " + base::ForPerson(point.humidity) + " % is above 100 %" +
               Hint("a humidity in % read as a fraction?", "humidity=%", log);
    case kImplausibleDensity:
        return "the density " + base::ForPerson(rating.density) + " kg/m\xC2\xB3 is outside " +
               base::ForPerson(kLowestDensity) + "..." + base::ForPerson(kHighestDensity) + " kg/m\xC2\xB3";
    case kImplausibleElectricalPower:
        return "the electrical power " + base::ForPerson(rating.electricalPower) + " W is not above 0";
    case kImplausibleOutletWetter:
        return "the outlet air's humidity ratio " + base::ForPerson(rating.humidityRatioOutlet * 1000.0) +
               " g/kg is above the inlet's " + base::ForPerson(rating.humidityRatioInlet * 1000.0) +
               " g/kg: water added to the air, rated as a negative latent power (sensors swapped?)";
    case kImplausibleHumiditySensors: {
        const double agreement = HumidityRatioAgreement(point, doubt);
        return "the humidity ratios at the inlet (" + base::ForPerson(rating.humidityRatioInlet * 1000.0) +
               " g/kg) and the outlet (" + base::ForPerson(rating.humidityRatioOutlet * 1000.0) +
               " g/kg) differ by more than " + base::ForPerson(agreement * 1000.0) + " g/kg" +
               (agreement > kHumidityRatioAgreement ? " (the expanded uncertainty of their difference)" : "") +
               ", though heating neither adds nor removes water (a sensor off?)";
    }
    case kImplausibleLowCop:
        return std::string("the ") + domain::FigureLabel(domain::kCopFigure, point.mode) + " " +
               base::ForPerson(rating.cop) + " is below 0.3" +
               Hint("an energy register, kWh, read as a power? electrical power in W read as kW?",
                    "electrical_power=W", log);
    default: {
        const char *cop = domain::FigureLabel(domain::kCopFigure, point.mode);
        return std::string("the ") + cop + " " + base::ForPerson(rating.cop) + " is above 20" +
               Hint("air flow in m\xC2\xB3/h, electrical power in W?", "airflow=m3/s or electrical_power=kW", log);
    }
    }
}

bool PlausibilityFigures::Any() const
{
    for (const std::uint64_t n : rows) {
        if (n > 0) return true;
    }
    return false;
}

void Plausibility::Warn(std::size_t line, const std::string &why) const
{
    if (!diagnostics_) return;
    diagnostics_.Say("tovrane-rate: " + inputName_ + ":" + std::to_string(line) + ": warning: " + why +
                                   "; said once, the summary counts the rows\n");
}

void Plausibility::Row(const RatedRow &row)
{
    const domain::OperatingPoint &point = *row.point;
    if (rows_++ == 0) {
        firstRowLine_ = row.line;
        powerMeasured_ = point.electricalPowerMeasured;
        firstPower_ = point.electricalPower;
    } else if (powerMeasured_ && !(point.electricalPower >= lastPower_)) {
        powerFell_ = true;
    }
    lastPower_ = point.electricalPower;
    for (std::size_t check = 0; check < kPlausibilityCheckCount; ++check) {
        if (check == kImplausibleHumidity && !humidityColumn_) continue;
        if (!Fails(check, *row.point, *row.rating, doubt_)) continue;
        if (figures_.rows[check]++ == 0) {
            figures_.firstLine[check] = row.line;
            /* The humidity is implausible only in every row: said at the end, if so. */
            if (check != kImplausibleHumidity) {
                Warn(row.line, Implausible(check, *row.point, *row.rating, true, doubt_));
            }
        }
    }
}

void Plausibility::Finish()
{
    if (powerMeasured_ && !powerFell_ && rows_ >= kRisingRows && lastPower_ > firstPower_) {
        figures_.rows[kImplausibleRisingPower] = rows_;
        figures_.firstLine[kImplausibleRisingPower] = firstRowLine_;
        Warn(firstRowLine_, "the measured electrical power rises over every one of the log's " + std::to_string(rows_) +
                                " rows and never falls, from " + base::ForPerson(firstPower_) + " W to " +
                                base::ForPerson(lastPower_) + " W: it looks like an energy register (kWh), "
                                "not a power, and is rated as a power");
    }
    if (!humidityColumn_ || figures_.rows[kImplausibleHumidity] == 0) return;
    if (figures_.rows[kImplausibleHumidity] < rows_) {
        figures_.rows[kImplausibleHumidity] = 0; /* a dry spell among moist rows: not a fraction */
        figures_.firstLine[kImplausibleHumidity] = 0;
        return;
    }
    Warn(firstRowLine_, "every relative humidity of the log is at most 1 %, which the module takes as dry air (a "
                        "fraction? --unit humidity=fraction)");
}

} // namespace tovrane::accounting