/*
 * The law of propagation as tovrane-rate evaluates it, against a Monte Carlo
 * evaluation (JCGM 101:2008) through the same loaded module: each input
 * drawn from a normal distribution with its standard uncertainty (inlet and
 * outlet with their correlation), the model relations' uncertainties added
 * to GetAirRho's and GetAirCp's results, every draw rated as the tool rates.
 * Where the model is near-linear the standard deviations agree within 2 %;
 * at a vanishing temperature difference with a large air-flow uncertainty
 * they part by the second-order term the first order leaves out
 * (docs/uncertainty.md).
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rating.h"
#include "tovrane_module.h"
#include "uncertainty.h"

namespace {

using namespace tovrane;
using namespace tovrane::uncertainty;

constexpr int kDraws = 200000;
constexpr std::uint64_t kSeed = 20080101u; /* fixed: the same draws on every run */

struct Spread {
    double heatPower; /* W, sample standard deviation */
    double cop;
};

/* Standard normal deviates by Box-Muller from a 64-bit Mersenne Twister. */
class Normal {
public:
    explicit Normal(std::uint64_t seed) : engine_(seed) {}
    double operator()()
    {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        const double twoPi = 6.283185307179586;
        const double u1 = Uniform(), u2 = Uniform();
        const double radius = std::sqrt(-2.0 * std::log(u1));
        spare_ = radius * std::sin(twoPi * u2);
        haveSpare_ = true;
        return radius * std::cos(twoPi * u2);
    }

private:
    /* In (0, 1): 53 random bits, centred in their interval. */
    double Uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53; }

    std::mt19937_64 engine_;
    bool haveSpare_ = false;
    double spare_ = 0.0;
};

double StandardDeviation(const std::vector<double> &values)
{
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

/* The settings' absolute standard uncertainties, drawn kDraws times through the module. */
Spread MonteCarlo(const Api &api, const tovrane::domain::OperatingPoint &point, const Settings &settings)
{
    Normal normal(kSeed);
    const tovrane::domain::Rating nominal = Rate(api, point);
    double u[kInputCount] = {};
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const Given &g = settings.u[i];
        if (g.set) u[i] = g.relative ? std::fabs(ValueOf(i, point, nominal)) * g.amount : g.amount;
    }
    const double r = settings.inletOutletCorrelation;
    std::vector<double> heat, cop;
    heat.reserve(kDraws);
    cop.reserve(kDraws);
    for (int n = 0; n < kDraws; ++n) {
        double deviate[kInputCount];
        for (double &z : deviate) z = normal();
        /* The outlet's deviate shares r of the inlet's. */
        deviate[kOutlet] = r * deviate[kInlet] + std::sqrt(1.0 - r * r) * deviate[kOutlet];
        tovrane::domain::OperatingPoint drawn = point;
        for (std::size_t i = 0; i < kInputCount; ++i) {
            if (kInputs[i].field != nullptr) drawn.*kInputs[i].field += u[i] * deviate[i];
        }
        const double density = api.GetAirRho(tovrane::domain::DensityAltitude(drawn), drawn.humidity, drawn.inlet) +
                               u[kDensity] * deviate[kDensity];
        const double cp = api.GetAirCp((drawn.inlet + drawn.outlet) / 2.0) + u[kCp] * deviate[kCp];
        const tovrane::domain::Rating rating = RateFrom(api, drawn, density, cp);
        heat.push_back(rating.heatPower);
        cop.push_back(rating.cop);
    }
    return {StandardDeviation(heat), StandardDeviation(cop)};
}

struct Case {
    const char *name;
    tovrane::domain::OperatingPoint point;
    std::vector<std::pair<std::size_t, const char *>> u; /* input, --u-NAME value */
    double r;
};

Settings SettingsOf(const Case &c)
{
    Settings s;
    s.inletOutletCorrelation = c.r;
    for (const auto &[input, text] : c.u) {
        const char *why = nullptr;
        EXPECT_TRUE(ParseGiven(text, &s.u[input], &why)) << text;
    }
    return s;
}

tovrane::domain::OperatingPoint Point(double altitude, double humidity, double inlet, double outlet, double airflow,
                                      double voltage, double current)
{
    tovrane::domain::OperatingPoint p;
    p.altitude = altitude;
    p.humidity = humidity;
    p.inlet = inlet;
    p.outlet = outlet;
    p.airflow = airflow;
    p.voltage = voltage;
    p.current = current;
    return p;
}

class MonteCarloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(module_.Open(TOVRANE_MODULE_PATH, &error)) << error;
    }

    /* Monte Carlo over the law of propagation, for heat power and COP. */
    Spread Ratios(const Case &c)
    {
        const Settings settings = SettingsOf(c);
        Budget budget;
        std::string why;
        EXPECT_TRUE(EvaluatePoint(module_.api(), c.point, settings, &budget, &why)) << why;
        const Spread mc = MonteCarlo(module_.api(), c.point, settings);
        const Spread ratio{mc.heatPower / budget.outputs[0].standard, mc.cop / budget.outputs[1].standard};
        std::printf("%-42s s/u_c: heat power %.4f, COP %.4f\n", c.name, ratio.heatPower, ratio.cop);
        return ratio;
    }

    Module module_;
};

const std::vector<std::pair<std::size_t, const char *>> kBench = {
    {kAltitude, "10"}, {kHumidity, "3"}, {kInlet, "0.1"}, {kOutlet, "0.1"}, {kAirflow, "2%"},
    {kVoltage, "0.5"}, {kCurrent, "0.02"}, {kDensity, "0.1%"}, {kCp, "0.1%"}};

tovrane::domain::OperatingPoint AtPressure(double hectopascals)
{
    tovrane::domain::OperatingPoint p = Point(0, 35, 7, 29.5, 1850, 400, 9.5);
    p.pressure = hectopascals;
    p.pressureMeasured = true;
    return p;
}

TEST_F(MonteCarloTest, AgreesWithinTwoPercentWhereNearLinear)
{
    const Case cases[] = {
        {"default point", tovrane::domain::OperatingPoint{}, kBench, 0.0},
        {"cold inlet, correlated sensors", Point(420, 80, -7, 30, 1850, 400, 9.5), kBench, 0.5},
        {"high site, anti-correlated", Point(2000, 20, 15, 40, 400, 230, 3),
         {{kAltitude, "50"}, {kInlet, "0.3"}, {kOutlet, "0.2"}, {kAirflow, "5%"}, {kCurrent, "1%"}}, -0.8},
        {"measured pressure", AtPressure(965),
         {{kPressure, "0.5"}, {kInlet, "0.1"}, {kOutlet, "0.1"}, {kAirflow, "2%"}, {kDensity, "0.06%"}}, 0.5},
        {"2 K difference", Point(0, 50, 20, 22, 3000, 230, 6.5), kBench, 0.0},
        /* Small, but the other factors' relative uncertainties are small too. */
        {"0.05 K difference", Point(0, 50, 20, 20.05, 1000, 230, 6.5), kBench, 0.0},
    };
    for (const Case &c : cases) {
        const Spread ratio = Ratios(c);
        EXPECT_NEAR(ratio.heatPower, 1.0, 0.02) << c.name;
        EXPECT_NEAR(ratio.cop, 1.0, 0.02) << c.name;
    }
}

TEST_F(MonteCarloTest, PartsAtAVanishingTemperatureDifference)
{
    /*
     * heat = a dT with a proportional to the air flow: at dT = 0 the first
     * order sees only a u(dT), the Monte Carlo (a^2 + u(a)^2) u(dT)^2, a
     * ratio of sqrt(1 + (u(airflow)/airflow)^2), here sqrt(1.09) = 1.044.
     */
    const Case c{"no temperature difference, 30 % air flow",
                 Point(0, 50, 20, 20, 1000, 230, 6.5),
                 {{kInlet, "0.2"}, {kOutlet, "0.2"}, {kAirflow, "30%"}},
                 0.0};
    const Spread ratio = Ratios(c);
    const double secondOrder = std::sqrt(1.0 + 0.3 * 0.3);
    EXPECT_GT(ratio.heatPower, 1.03);
    EXPECT_NEAR(ratio.heatPower, secondOrder, 0.01);
    EXPECT_NEAR(ratio.cop, secondOrder, 0.01);
}

/*
 * A cooling run's latent and total cooling power and its EER on the total
 * (moist_air.h), drawn as above with the outlet's humidity among the
 * inputs: the latent is near-linear in both humidities and both
 * temperatures, so its first order holds as the sensible figures' does.
 */
TEST_F(MonteCarloTest, LatentAndTotalAgreeWithinTwoPercent)
{
    tovrane::domain::OperatingPoint point = Point(0, 50, 27, 14, 1700, 400, 6);
    point.mode = tovrane::domain::Mode::kCooling;
    point.outletHumidity = 92.0;
    point.outletHumidityMeasured = true;
    tovrane::domain::OperatingPoint atOutlet = point;
    atOutlet.airflowAt = tovrane::domain::AirflowAt::kOutlet;
    const std::vector<std::pair<std::size_t, const char *>> u = {
        {kHumidity, "2"}, {kInlet, "0.1"}, {kOutlet, "0.1"}, {kOutletHumidity, "2"}, {kAirflow, "2%"},
        {kCurrent, "0.02"}, {kDensity, "0.1%"}};
    for (const Case &c : {Case{"cooling, outlet humidity", point, u, 0.0},
                          Case{"the same, flow at the outlet, correlated", atOutlet, u, 0.5}}) {
        const Settings settings = SettingsOf(c);
        Budget budget;
        std::string why;
        ASSERT_TRUE(EvaluatePoint(module_.api(), c.point, settings, &budget, &why)) << why;
        ASSERT_EQ(budget.outputCount, 5u);
        const Api &api = module_.api();
        double given[kInputCount] = {};
        const tovrane::domain::Rating nominal = Rate(api, c.point);
        for (std::size_t i = 0; i < kInputCount; ++i) {
            const Given &g = settings.u[i];
            if (g.set) given[i] = g.relative ? std::fabs(ValueOf(i, c.point, nominal)) * g.amount : g.amount;
        }
        Normal normal(kSeed);
        std::vector<double> latent, total, totalEer;
        for (int n = 0; n < kDraws; ++n) {
            double deviate[kInputCount];
            for (double &z : deviate) z = normal();
            deviate[kOutlet] = c.r * deviate[kInlet] + std::sqrt(1.0 - c.r * c.r) * deviate[kOutlet];
            tovrane::domain::OperatingPoint drawn = c.point;
            for (std::size_t i = 0; i < kInputCount; ++i) {
                if (kInputs[i].field != nullptr && given[i] != 0.0) drawn.*kInputs[i].field += given[i] * deviate[i];
            }
            const double density = api.GetAirRho(tovrane::domain::DensityAltitude(drawn),
                                                  tovrane::domain::DensityHumidity(drawn),
                                                  tovrane::domain::DensityTemperature(drawn)) +
                                   given[kDensity] * deviate[kDensity];
            const tovrane::domain::Rating r =
                RateFrom(api, drawn, density, api.GetAirCp((drawn.inlet + drawn.outlet) / 2.0));
            latent.push_back(r.latentPower);
            total.push_back(r.totalCoolingPower);
            totalEer.push_back(api.CalculateCOP(r.totalCoolingPower, r.electricalPower));
        }
        const double ratios[] = {StandardDeviation(latent) / budget.outputs[2].standard,
                                 StandardDeviation(total) / budget.outputs[3].standard,
                                 StandardDeviation(totalEer) / budget.outputs[4].standard};
        std::printf("%-42s u_c(latent) %.6g W; s/u_c: latent %.4f, total %.4f, total EER %.4f\n", c.name,
                    budget.outputs[2].standard, ratios[0], ratios[1],
                    ratios[2]);
        for (const double ratio : ratios) EXPECT_NEAR(ratio, 1.0, 0.02) << c.name;
    }
}

} // namespace
