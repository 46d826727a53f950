/*
 * PowersWith, which evaluates again only the steps a shifted input enters,
 * against Rate on the whole shifted point: the same bits for every input,
 * at points where each branch of the composition matters (a measured
 * pressure standing for the altitude, the dry-air threshold, no electrical
 * power, a temperature difference of zero, a dew point, a power meter, the
 * flow measured at the outlet, cooling).
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "rating.h"
#include "tovrane_module.h"
#include "uncertainty.h"

namespace {

using namespace tovrane;
using namespace tovrane::uncertainty;

std::uint64_t Bits(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

tovrane::domain::OperatingPoint Point(double humidity, double inlet, double outlet, double current, double pressure)
{
    tovrane::domain::OperatingPoint p;
    p.altitude = 420.0;
    p.humidity = humidity;
    p.inlet = inlet;
    p.outlet = outlet;
    p.airflow = 1850.0;
    p.voltage = 400.0;
    p.current = current;
    p.pressure = pressure;
    p.pressureMeasured = !std::isnan(pressure);
    return p;
}

TEST(ShiftedRating, IsRateOfTheShiftedPointToTheBit)
{
    std::string error;
    Module module;
    ASSERT_TRUE(module.Open(TOVRANE_MODULE_PATH, &error)) << error;
    const Api &api = module.api();
    const double unmeasured = std::nan("");
    /* A dew point for the humidity, a power meter for voltage and current, the flow at the outlet, cooling. */
    const auto with = [](tovrane::domain::OperatingPoint p, double dewpoint, double power,
                         tovrane::domain::AirflowAt at, tovrane::domain::Mode mode) {
        p.dewpoint = dewpoint;
        p.dewpointMeasured = !std::isnan(dewpoint);
        p.electricalPower = power;
        p.electricalPowerMeasured = !std::isnan(power);
        p.airflowAt = at;
        p.mode = mode;
        return p;
    };
    const tovrane::domain::OperatingPoint points[] = {
        Point(35.0, 7.0, 29.5, 9.5, unmeasured),
        Point(35.0, 7.0, 29.5, 9.5, 965.0), /* the pressure stands for the altitude */
        Point(1.0, -10.0, 2.0, 0.5, unmeasured),
        Point(0.5, 20.0, 20.0, 0.0, 1013.25), /* dry air, no temperature difference, no power */
        with(Point(35.0, 7.0, 29.5, 9.5, unmeasured), 2.1, 3420.0, tovrane::domain::AirflowAt::kInlet,
             tovrane::domain::Mode::kHeating),
        with(Point(35.0, 7.0, 29.5, 9.5, 965.0), unmeasured, unmeasured, tovrane::domain::AirflowAt::kOutlet,
             tovrane::domain::Mode::kHeating),
        with(Point(55.0, 27.0, 14.5, 6.1, unmeasured), 17.0, unmeasured, tovrane::domain::AirflowAt::kOutlet,
             tovrane::domain::Mode::kCooling),
        with(Point(0.5, 35.0, 7.0, 6.1, 980.0), unmeasured, 0.0, tovrane::domain::AirflowAt::kOutlet,
             tovrane::domain::Mode::kCooling),
    };
    const double shifts[] = {-0.25, 1e-3, 7.0};
    for (const tovrane::domain::OperatingPoint &point : points) {
        const tovrane::domain::Rating nominal = Rate(api, point);
        const double densityAltitude = DensityAltitude(point);
        for (std::size_t input = 0; input < kInputCount; ++input) {
            for (const double shift : shifts) {
                const double x = ValueOf(input, point, nominal) + shift;
                tovrane::domain::Rating expected;
                if (input == kDensity || input == kCp) {
                    expected = input == kDensity ? RateFrom(api, point, x, nominal.cp)
                                                 : RateFrom(api, point, nominal.density, x);
                } else {
                    tovrane::domain::OperatingPoint shifted = point;
                    shifted.*kInputs[input].field = x;
                    expected = tovrane::domain::Rate(api, shifted);
                }
                const Powers got = PowersWith(api, point, nominal, densityAltitude, input, x);
                const std::pair<double, double> figures[] = {{got.heat, expected.heatPower},
                                                             {got.electrical, expected.electricalPower}};
                for (const auto &[value, wanted] : figures) {
                    EXPECT_EQ(Bits(value), Bits(wanted))
                        << kInputs[input].name << " shifted by " << shift << " at humidity " << point.humidity
                        << (point.pressureMeasured ? ", pressure measured" : "") << ": " << value << " against "
                        << wanted;
                }
            }
        }
    }
}

} // namespace
