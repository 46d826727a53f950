/*
 * plausibility.h - values that rate, but hardly as a bench measured them:
 * a temperature in kelvin, a humidity as a fraction, a power in kW. They
 * are warned of, not refused: each check once, at its first row, and the
 * rows counted in the summary.
 *
 *   temperature       inlet, outlet or a measured dew point outside -60..100 degC
 *   humidity          a humidity column whose every value is <= 1 %
 *   humidity > 100 %  the inlet's relative humidity, measured or from a dew point
 *   density           outside 0.5..1.6 kg/m^3
 *   electrical power  <= 0 W
 *   COP               above 20 (a negative one is a defrost or a cooling row: no warning)
 *   COP below 0.3     above 0 and below 0.3 (an energy register, kWh, read as a power?)
 *   rising power      a power meter's column that rises over every row of a log of 10 or more
 *                     and never falls: a meter's energy register, not its power
 *   outlet wetter     cooling with the outlet's moisture measured: a humidity
 *                     ratio at the outlet above the inlet's (rated: a negative latent power)
 *   humidity sensors  heating with the moisture measured at both ends: the two
 *                     humidity ratios apart by more than 0.5 g/kg, or by
 *                     more than their difference's expanded uncertainty where
 *                     the sensors' uncertainties are given and that is larger
 *                     (HumidityRatioAgreement), where nothing condenses or
 *                     evaporates and they should agree
 */
#ifndef TOVRANE_RATE_PLAUSIBILITY_H
#define TOVRANE_RATE_PLAUSIBILITY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "rating.h"
#include "run_accounting.h"

namespace tovrane::accounting {
/* kg/kg: how far apart a heating run's two humidity ratios may be. */
inline constexpr double kHumidityRatioAgreement = 0.0005;
}

namespace tovrane::accounting {

enum PlausibilityCheck : std::size_t {
    kImplausibleTemperature,
    kImplausibleHumidity,
    kImplausibleHumidityAbove,
    kImplausibleDensity,
    kImplausibleElectricalPower,
    kImplausibleCop,
    kImplausibleOutletWetter,
    kImplausibleHumiditySensors,
    kImplausibleLowCop,
    kImplausibleRisingPower,
    kPlausibilityCheckCount
};

/* The summary's key and label of a check ("temperature", "temperature outside -60...100 degC"). */
const char *CheckKey(std::size_t check);
std::string CheckLabel(std::size_t check, domain::Mode mode);

/*
 * The uncertainties given of the moisture measured at each end (standard
 * ones, as --u-NAME takes them; a relative one a fraction of its value) and
 * the coverage factor k, for the check of a heating run's two sensors.
 */
struct MoistureDoubt {
    struct Given {
        bool set = false;
        bool relative = false;
        double amount = 0.0;
    };
    Given humidity, dewpoint, outletHumidity, outletDewpoint;
    double coverageFactor = 2.0;
};

/*
 * kg/kg: how far apart point's two humidity ratios may be, the larger of
 * kHumidityRatioAgreement and U = k sqrt((c_in u_in)^2 + (c_out u_out)^2),
 * the expanded uncertainty of W_in - W_out from the uncertainties given of
 * what is measured at each end (a humidity, or a dew point), c its slope
 * dW/dx = 0.621945 p / (p - p_w)^2 * dp_w/dx (dp_w/dx of a dew point a
 * central difference of the saturation pressure over 0.02 K). A threshold,
 * not a rated figure.
 */
double HumidityRatioAgreement(const domain::OperatingPoint &point, const MoistureDoubt &doubt);

/* Whether one rated point fails check: the test alone, cheap on every row. */
bool Fails(std::size_t check, const domain::OperatingPoint &point, const domain::Rating &rating,
           const MoistureDoubt &doubt = {});

/*
 * Why one rated point fails check (for a person), or "" when it passes.
 * The humidity's check is of one value here (a single point's, or a row's);
 * a log warns of it only when every row fails it. In a log the reason names
 * the --unit that would read the column otherwise.
 */
std::string Implausible(std::size_t check, const domain::OperatingPoint &point, const domain::Rating &rating, bool log,
                        const MoistureDoubt &doubt = {});

struct PlausibilityFigures {
    std::uint64_t rows[kPlausibilityCheckCount] = {};      /* rows that fail each check */
    std::size_t firstLine[kPlausibilityCheckCount] = {};   /* the first of them */
    bool Any() const;
};

/* The checks of a log's rated rows: each warned of once on diagnostics (when not null), all counted. */
class Plausibility final : public RowObserver {
public:
    /* humidityColumn: the humidity is a column of the log (and rated with). */
    Plausibility(std::string inputName, bool humidityColumn, Diagnostics diagnostics, MoistureDoubt doubt)
        : inputName_(std::move(inputName)), humidityColumn_(humidityColumn), diagnostics_(diagnostics),
          doubt_(doubt)
    {
    }
    void Row(const RatedRow &row) override;
    void Finish() override;
    const PlausibilityFigures &figures() const { return figures_; }

private:
    void Warn(std::size_t line, const std::string &why) const;

    std::string inputName_;
    bool humidityColumn_;
    Diagnostics diagnostics_;
    MoistureDoubt doubt_;
    PlausibilityFigures figures_;
    std::uint64_t rows_ = 0;
    std::size_t firstRowLine_ = 0;
    /* A power meter's readings so far: the first, the last, and whether one has fallen. */
    bool powerMeasured_ = false, powerFell_ = false;
    double firstPower_ = 0.0, lastPower_ = 0.0;
};

} // namespace tovrane::accounting
#endif
