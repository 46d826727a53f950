// The documented arithmetic of the exports, as properties: the worked
// values to the decimals the documentation gives them, and the relations
// between results either side of the dry-air threshold and the edges of the
// barometric model. The exact results at those edges -- IEEE-754 zero
// divisors, infinities, NaN, the sign of zero, overflow and underflow of each
// product, -273.15 degC, the altitude where Th is 0 -- are rows of
// vectors.inc ("special" and "range"), checked bit for bit by
// conformance_test.cpp: that table is their one home.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrane.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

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

TEST_F(DryAirThreshold, OnePercentTakesTheMoistBranch)
{
    const double moist = GetAirRho(0.0, 1.0, 15.0);
    EXPECT_LT(moist, dryDensity);
    EXPECT_NEAR(1.2249, moist, kFourDecimals);
}

// 288.15 / 0.0065 rounds to the double 44330.76923076923 (0x40e5a5589d89d89d),
// for which 0.0065 * altitude rounds to exactly 288.15: Th is 0 there, the
// exponent is +inf and the pressure exp(-inf) * 101325 is 0.
const double kZeroLapseAltitude = 288.15 / 0.0065;

TEST(AirDensity, ZeroLapseTemperatureAltitudeGivesZeroPressure)
{
    // Dry air there has density 0; moist air: pd = 0 - pv, and the density is negative.
    EXPECT_EQ(0.0, GetAirRho(kZeroLapseAltitude, 0.0, 15.0));
    EXPECT_LT(GetAirRho(kZeroLapseAltitude, 50.0, 15.0), 0.0);
}

TEST(AirDensity, AboveZeroLapseTemperatureAltitudePressureExceedsSeaLevel)
{
    // Th < 0 makes the exponent negative; one ulp above the zero of Th its
    // magnitude is so large that exp overflows.
    EXPECT_GT(GetAirRho(50000.0, 0.0, 15.0), GetAirRho(0.0, 0.0, 15.0));
    EXPECT_EQ(kInf, GetAirRho(std::nextafter(kZeroLapseAltitude, kInf), 0.0, 15.0));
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

}  // namespace
