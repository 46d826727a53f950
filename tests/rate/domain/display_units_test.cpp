/*
 * The units a person reads (--display-units): each US conversion against
 * the exact value of the same conversion, worked out here from the
 * factors' exact decimals (1 Btu = 1055.05585262 J, 1 ft = 0.3048 m) with
 * Python's fractions and written as the nearest binary64 in hex, not by
 * this code; the kBtu rule at its edge; an uncertainty converted as a
 * difference; and SI passed through unchanged, bits and unit.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "display_units.h"
#include "figures.h"
#include "quantities.h"

namespace {

using tovrane::domain::DisplayUnits;
using tovrane::domain::ForDisplay;
using tovrane::domain::Measure;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/* Within one ulp of the exact value's nearest double: the steps round two or three times. */
void ExpectNear(double got, double exact, const char *what)
{
    const double ulp = std::nextafter(std::fabs(exact), INFINITY) - std::fabs(exact);
    EXPECT_LE(std::fabs(got - exact), ulp) << what << ": " << std::hexfloat << got << " for " << exact;
}

TEST(DisplayUnits, EachUsConversionIsTheExactOneToWithinAnUlp)
{
    const struct {
        Measure measure;
        double value;
        double exact; /* the exact conversion of value's double, to the nearest binary64 */
        const char *unit;
    } cases[] = {
        {Measure::kHeatPower, 1.0, 0x1.b4c10e99cd619p+1, "Btu/h"},                 /* 3.41214163312794172 */
        {Measure::kHeatPower, 6923.25822968337, 0x1.711c8cf220fc9p+14, "Btu/h"},   /* 23623.137642398276512 */
        {Measure::kHeatEnergy, 1.0, 0x1.aa84884232915p+11, "Btu"},                 /* 1 kWh: 3412.1416331279419865 */
        {Measure::kHeatEnergy, 0.5150620418946849, 0x1.b75dbc9bf5563p+10, "Btu"},  /* 1757.4646367927423398 */
        {Measure::kEer, 2.741755161860532, 0x1.2b5e43cb06596p+3, "Btu/(W\xC2\xB7h)"}, /* 9.3552569356277608392 */
        {Measure::kAirflow, 1700.0, 0x1.f44a864f05628p+9, "cfm"},                   /* 1000.5822237755101014 */
        {Measure::kAirflow, 1.69901079552, 1.0, "cfm"},                             /* one cubic foot a minute */
        {Measure::kTemperature, 27.2, 0x1.43d70a3d70a3dp+6, "\xC2\xB0" "F"},        /* 80.959999999999993747 */
        {Measure::kTemperature, -40.0, -40.0, "\xC2\xB0" "F"},
        {Measure::kTemperature, 0.0, 32.0, "\xC2\xB0" "F"},
        {Measure::kTemperature, 100.0, 212.0, "\xC2\xB0" "F"},
        {Measure::kTemperatureDifference, 0.095743, 0x1.60f26e4705781p-3, "\xC2\xB0" "F"}, /* 0.1723374 */
        {Measure::kTemperatureDifference, -0.5, -0.9, "\xC2\xB0" "F"},
    };
    for (const auto &c : cases) {
        const auto shown = ForDisplay(DisplayUnits::kUs, c.measure, c.value, kNaN, "");
        ExpectNear(shown.value, c.exact, c.unit);
        EXPECT_STREQ(shown.unit, c.unit) << c.value;
    }
}

TEST(DisplayUnits, AnUncertaintyConvertsAsADifferenceWithItsFigure)
{
    /* A temperature's U of 0.5 K is 0.9 °F, not 32.9; a power's U scales as its power. */
    const auto t = ForDisplay(DisplayUnits::kUs, Measure::kTemperature, 20.0, 0.5, "\xC2\xB0" "C");
    ExpectNear(t.value, 68.0, "68 \xC2\xB0" "F");
    ExpectNear(t.expanded, 0.9, "0.9 \xC2\xB0" "F");
    const auto p = ForDisplay(DisplayUnits::kUs, Measure::kHeatPower, 1000.0, 100.0, "W");
    ExpectNear(p.expanded, 0x1.5536d36828744p+8, "341.214163312794172 Btu/h");
    EXPECT_TRUE(std::isnan(ForDisplay(DisplayUnits::kUs, Measure::kAirflow, 1.0, kNaN, "").expanded));
}

TEST(DisplayUnits, AnEnergyIsInKiloBtuFromTenThousandBtuInMagnitude)
{
    /* 10000 Btu = 2.930710701722222... kWh: either side of it, and negative. */
    const struct {
        double kwh;
        const char *unit;
        double shown; /* exact value to the nearest double */
    } cases[] = {
        {2.9307, "Btu", 0x1.387fb537355eap+13},   /* 9999.96348420806 */
        {2.9308, "kBtu", 0x1.40027effb1494p+3},   /* 10.000304698371373 */
        {-3.0, "kBtu", -0x1.4790caf35a093p+3},    /* -10.236424899383826 */
        {0.0, "Btu", 0.0},
    };
    for (const auto &c : cases) {
        const auto shown = ForDisplay(DisplayUnits::kUs, Measure::kHeatEnergy, c.kwh, 0.01, "kWh");
        EXPECT_STREQ(shown.unit, c.unit) << c.kwh;
        ExpectNear(shown.value, c.shown, c.unit);
        /* U goes with the value's unit: 0.01 kWh is 34.121 Btu, or 0.034121 kBtu. */
        ExpectNear(shown.expanded, std::strcmp(c.unit, "kBtu") == 0 ? 0x1.1785cbe78daf2p-5 : 0x1.10f8a920205d0p+5,
                   "U");
    }
}

TEST(DisplayUnits, SiAndWhatHasNoUsUnitPassUnchanged)
{
    const double value = 0x1.b0b421b572ceep+12, u = 0x1.8p-3;
    for (const Measure m : {Measure::kTemperature, Measure::kTemperatureDifference, Measure::kAirflow,
                            Measure::kHeatPower, Measure::kHeatEnergy, Measure::kEer}) {
        const auto shown = ForDisplay(DisplayUnits::kSi, m, value, u, "tool's");
        EXPECT_EQ(shown.value, value);
        EXPECT_EQ(shown.expanded, u);
        EXPECT_STREQ(shown.unit, "tool's");
    }
    const auto none = ForDisplay(DisplayUnits::kUs, Measure::kNone, value, u, "kg/s");
    EXPECT_EQ(none.value, value);
    EXPECT_STREQ(none.unit, "kg/s");
}

TEST(DisplayUnits, WhatEachQuantityAndFigureMeasures)
{
    using namespace tovrane::domain;
    EXPECT_EQ(QuantityMeasure(tovrane::base::IndexOfField(kQuantities, &OperatingPoint::inlet)), Measure::kTemperature);
    EXPECT_EQ(QuantityMeasure(kOutletDewpointQuantity), Measure::kTemperature);
    EXPECT_EQ(QuantityMeasure(tovrane::base::IndexOfField(kQuantities, &OperatingPoint::airflow)), Measure::kAirflow);
    for (const std::size_t q : {kAltitudeQuantity, kPressureQuantity, kHumidityQuantity, kElectricalPowerQuantity,
                                kCondensateQuantity})
        EXPECT_EQ(QuantityMeasure(q), Measure::kNone) << kQuantities[q].name;
    /* A heating run's COP stays W/W; a cooling run's EER is shown in Btu/(W·h); electrical power stays W. */
    EXPECT_EQ(FigureMeasure(kCopFigure, Mode::kHeating), Measure::kNone);
    EXPECT_EQ(FigureMeasure(kCopFigure, Mode::kCooling), Measure::kEer);
    EXPECT_EQ(FigureMeasure(kElectricalPowerFigure, Mode::kCooling), Measure::kNone);
    for (const std::size_t f : {kHeatPowerFigure, kLatentPowerFigure, kTotalCoolingPowerFigure})
        EXPECT_EQ(FigureMeasure(f, Mode::kCooling), Measure::kHeatPower) << kFigures[f].name.cooling;
}

} // namespace
