// The documented arithmetic of the exports at their edges: exact figures,
// the IEEE-754 results at zero divisors, infinities and NaN, the sign of
// zero, the grouping of products at the edge of the range, the dry-air
// threshold and the edges of the barometric and vapour-pressure models.
// Expected values were worked out with Python floats (binary64, one
// rounding per operation) before being written down here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "tovrane.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t toBits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string hexAndValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%.17g)", toBits(value), value);
    return text;
}

// Same double: any NaN matches NaN, everything else bit for bit, so +0 and
// -0 differ, as do +inf and -inf.
::testing::AssertionResult SameDouble(const char* expectedText, const char* actualText, double expected,
                                      double actual)
{
    if (std::isnan(expected) ? std::isnan(actual) : toBits(expected) == toBits(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actualText << " is " << hexAndValue(actual) << ", expected "
                                         << expectedText << " = " << hexAndValue(expected);
}

// ---------------------------------------------------------------------------
// Heat power, electrical power and COP

struct ThreeFactors {
    double factor1, factor2, factor3, expected;
    const char* what;
};

TEST(HeatPowerThreeFactors, ProductOfFactorsLeftToRight)
{
    const ThreeFactors cases[] = {
        {3.0, 4.0, 5.0, 60.0, "3 * 4 * 5"},
        {1e308, 10.0, 0.1, kInf, "(1e308 * 10) overflows before * 0.1"},
        {-1e308, 10.0, 0.1, -kInf, "negative overflow"},
        {1e-200, 1e-200, 1e200, 0.0, "(1e-200 * 1e-200) underflows before * 1e200"},
        {-0.0, 3.0, 5.0, -0.0, "negative zero factor"},
        {kInf, 0.0, 1.0, kNaN, "inf * 0"},
        {kNaN, 1.0, 1.0, kNaN, "NaN first factor"},
        {1.0, kNaN, 1.0, kNaN, "NaN second factor"},
        {1.0, 1.0, kNaN, kNaN, "NaN third factor"},
    };
    for (const ThreeFactors& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_PRED_FORMAT2(SameDouble, c.expected, CalculatePhe(c.factor1, c.factor2, c.factor3));
    }
}

struct FactorsAndDifference {
    double factor1, factor2, minuend, subtrahend, expected;
    const char* what;
};

TEST(HeatPowerDifference, ProductTimesMinuendMinusSubtrahend)
{
    const FactorsAndDifference cases[] = {
        {3.0, 4.0, 10.0, 5.0, 60.0, "3 * 4 * (10 - 5)"},
        {3.0, 4.0, 5.0, 10.0, -60.0, "swapped: no absolute value"},
        {2.0, 3.0, 7.25, 7.25, 0.0, "equal values, positive product: +0"},
        {-2.0, 3.0, 7.25, 7.25, -0.0, "equal values, negative product: -0"},
        {2.0, 3.0, kInf, kInf, kNaN, "inf - inf"},
        {2.0, 3.0, -kInf, -kInf, kNaN, "-inf - -inf"},
        {2.0, 3.0, kInf, -kInf, kInf, "inf - -inf"},
        {0.5, 1.0, 1e308, -1e308, kInf, "the difference overflows before * 0.5"},
        {kNaN, 1.0, 2.0, 1.0, kNaN, "NaN first factor"},
        {1.0, kNaN, 2.0, 1.0, kNaN, "NaN second factor"},
        {1.0, 1.0, kNaN, 1.0, kNaN, "NaN minuend"},
        {1.0, 1.0, 2.0, kNaN, kNaN, "NaN subtrahend"},
    };
    for (const FactorsAndDifference& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_PRED_FORMAT2(SameDouble, c.expected, CalculatePhe(c.factor1, c.factor2, c.minuend, c.subtrahend));
    }
}

struct TwoOperands {
    double first, second, expected;
    const char* what;
};

TEST(ElectricalPower, ProductOfFactors)
{
    const TwoOperands cases[] = {
        {230.0, 2.0, 460.0, "230 V * 2 A"},
        {-0.0, 5.0, -0.0, "negative zero"},
        {kInf, 0.0, kNaN, "inf * 0"},
        {kNaN, 2.0, kNaN, "NaN first factor"},
        {2.0, kNaN, kNaN, "NaN second factor"},
    };
    for (const TwoOperands& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_PRED_FORMAT2(SameDouble, c.expected, CalculatePe(c.first, c.second));
    }
}

TEST(CoefficientOfPerformance, QuotientWithIeeeZeroDivisors)
{
    const TwoOperands cases[] = {
        {6.0, 2.0, 3.0, "6 / 2"},
        {1.0, 0.0, kInf, "1 / +0"},
        {-1.0, 0.0, -kInf, "-1 / +0"},
        {1.0, -0.0, -kInf, "1 / -0"},
        {0.0, 0.0, kNaN, "0 / 0"},
        {kInf, kInf, kNaN, "inf / inf"},
        {-1.0, kInf, -0.0, "-1 / inf"},
        {kNaN, 2.0, kNaN, "NaN heat power"},
        {2.0, kNaN, kNaN, "NaN electrical power"},
    };
    for (const TwoOperands& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_PRED_FORMAT2(SameDouble, c.expected, CalculateCOP(c.first, c.second));
    }
}

// ---------------------------------------------------------------------------
// Air density

// The worked densities are given to four decimal places.
const double kFourDecimals = 0.00005;

struct Density {
    double altitude, humidity, temperature, rounded;
};

TEST(AirDensity, WorkedDensitiesToFourDecimals)
{
    const Density cases[] = {
        {0.0, 0.0, 15.0, 1.2250},   {0.0, 1.0, 15.0, 1.2249},   {0.0, 50.0, 20.0, 1.1988},
        {0.0, 100.0, 30.0, 1.1459}, {500.0, 60.0, 10.0, 1.1706}, {1000.0, 0.0, 15.0, 1.0851},
    };
    for (const Density& c : cases) {
        SCOPED_TRACE(::testing::Message() << "GetAirRho(" << c.altitude << ", " << c.humidity << ", "
                                          << c.temperature << ")");
        EXPECT_NEAR(c.rounded, GetAirRho(c.altitude, c.humidity, c.temperature), kFourDecimals);
    }
}

// Dry and moist air at sea level and 15 degC, either side of 1.0 %.
class DryAirThreshold : public ::testing::Test {
protected:
    const double dryDensity = GetAirRho(0.0, 0.0, 15.0);
};

TEST_F(DryAirThreshold, HumidityBelowOnePercentGivesTheDryResult)
{
    const double belowOne[] = {0.5, std::nextafter(1.0, 0.0), -0.0, -20.0, -kInf};
    for (const double humidity : belowOne) {
        SCOPED_TRACE(::testing::Message() << "humidity " << hexAndValue(humidity));
        EXPECT_PRED_FORMAT2(SameDouble, dryDensity, GetAirRho(0.0, humidity, 15.0));
    }
}

TEST_F(DryAirThreshold, OnePercentTakesTheMoistBranch)
{
    const double moist = GetAirRho(0.0, 1.0, 15.0);
    EXPECT_LT(moist, dryDensity);
    EXPECT_NEAR(1.2249, moist, kFourDecimals);
}

TEST_F(DryAirThreshold, NanHumidityTakesTheMoistBranch)
{
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirRho(0.0, kNaN, 15.0));
}

TEST(AirDensity, NanAltitudeOrTemperatureGivesNan)
{
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirRho(kNaN, 0.0, 15.0));
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirRho(0.0, 0.0, kNaN));
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirRho(0.0, 50.0, kNaN));
}

// 288.15 / 0.0065 rounds to the double 44330.76923076923 (0x40e5a5589d89d89d),
// for which 0.0065 * altitude rounds to exactly 288.15: Th is 0 there, the
// exponent is +inf and the pressure exp(-inf) * 101325 is 0.
const double kZeroLapseAltitude = 288.15 / 0.0065;

TEST(AirDensity, ZeroLapseTemperatureAltitudeGivesZeroPressure)
{
    EXPECT_PRED_FORMAT2(SameDouble, 0.0, GetAirRho(kZeroLapseAltitude, 0.0, 15.0));
    // Moist air there: pd = 0 - pv, and the density is negative.
    EXPECT_LT(GetAirRho(kZeroLapseAltitude, 50.0, 15.0), 0.0);
}

TEST(AirDensity, AboveZeroLapseTemperatureAltitudePressureExceedsSeaLevel)
{
    // Th < 0 makes the exponent negative; one ulp above the zero of Th its
    // magnitude is so large that exp overflows.
    EXPECT_GT(GetAirRho(50000.0, 0.0, 15.0), GetAirRho(0.0, 0.0, 15.0));
    EXPECT_PRED_FORMAT2(SameDouble, kInf, GetAirRho(std::nextafter(kZeroLapseAltitude, kInf), 0.0, 15.0));
}

TEST(AirDensity, AbsoluteZeroDividesByZero)
{
    // R * TK is +0: dry air gives +inf; moist air has a negative numerator
    // (pv = 4.3e59 Pa, so pd*M + pv*Mv < 0) and gives -inf; with p = 0 as
    // well the dry numerator is 0 and the result NaN.
    EXPECT_PRED_FORMAT2(SameDouble, kInf, GetAirRho(0.0, 0.0, -273.15));
    EXPECT_PRED_FORMAT2(SameDouble, -kInf, GetAirRho(0.0, 50.0, -273.15));
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirRho(kZeroLapseAltitude, 0.0, -273.15));
}

// ---------------------------------------------------------------------------
// Specific heat capacity

TEST(AirHeatCapacity, WorkedValuesToFourDecimals)
{
    const struct {
        double temperature, rounded;
    } cases[] = {{0.0, 1003.6575}, {20.0, 1004.6575}, {-20.0, 1002.6575}, {100.0, 1008.6575}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "GetAirCp(" << c.temperature << ")");
        EXPECT_NEAR(c.rounded, GetAirCp(c.temperature), kFourDecimals);
    }
}

TEST(AirHeatCapacity, ReferenceTemperatureGivesDoubleJustBelow1005)
{
    // 26.85 + 273.15 is exactly 300, so s is the double nearest 1.005, which
    // lies below 1.005; times 1000 it rounds to the double below 1005.
    EXPECT_PRED_FORMAT2(SameDouble, std::nextafter(1005.0, 0.0), GetAirCp(26.85));
}

TEST(AirHeatCapacity, NanTemperatureGivesNan)
{
    EXPECT_PRED_FORMAT2(SameDouble, kNaN, GetAirCp(kNaN));
}

}  // namespace
