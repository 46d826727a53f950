/*
 * air.cpp - density and specific heat capacity of air.
 *
 * Each step is one binary64 rounding in the order written (the build turns
 * off contraction, see strict_fp.h). Constants carry exactly the digits of
 * the model; their products are formed here only where the product of the
 * two doubles is itself the named value (g*M = 0.28404373326 exactly).
 */
#include "strict_fp.h"

#include "tovrane.h"

/*
 * exp and pow: by default the C library's; built with
 * TOVRANE_CORRECTLY_ROUNDED, the module's own correctly rounded ones
 * (correctly_rounded.h), SSE2 code that needs no x87 guard.
 */
#if defined(TOVRANE_CORRECTLY_ROUNDED)
#include "correctly_rounded.h"
#define exp tovrane_cr_exp
#define pow tovrane_cr_pow
#else
#include <math.h>

#include "x87_precision.h"
#endif

/*
 * GetAirRho - density of moist air, kg/m^3.
 *
 * Method: exponential barometric formula with the standard-atmosphere
 * temperature at the altitude itself, p = p0 * exp(-(g*M*h) / (R*Th));
 * below 1.0 % relative humidity the ideal-gas density of dry air,
 * rho = p*M / (R*T); otherwise the Magnus formula over water for the
 * saturation vapour pressure, E = 6.1078 * 10^(7.5*t / (237.3 + t)) hPa,
 * and the ideal-gas density of the mixture,
 * rho = (pd*M + pv*Mv) / (R*T).
 *
 * Special cases: t = -273.15 degC gives +inf (NaN for a zero numerator);
 * at h = 288.15/0.0065 m, Th = 0, x = +inf and p = 0; beyond it Th < 0 and
 * p > p0. A NaN humidity fails the dry test and takes the moist branch.
 *
 * Accuracy: the arithmetic is exact per step. exp and pow are those of the
 * C library the module is linked with: glibc's libm on Linux (on x86-64
 * its FMA or its SSE2 versions, whichever the CPU allows, chosen when libm
 * is loaded; x87 code on 32-bit x86), musl's where it is the C library,
 * and in Tovrane.dll MinGW-w64's own x87 versions, linked into the DLL (it
 * imports neither from msvcrt.dll). GetAirRho runs the x87 ones at 64-bit
 * precision whatever the host's x87 precision control, so the results do
 * not depend on the host; they do depend on the library, and on x86-64
 * glibc on the CPU. Built with TOVRANE_CORRECTLY_ROUNDED, exp and pow are
 * correctly rounded and the results are the same bits everywhere. The
 * differences are measured in docs/accuracy.md.
 */
/*
 * fraction * saturation with the fraction as the first operand, the one x86
 * propagates when both are NaN: the humidity's NaN, not the temperature's.
 * One multiplication either way; written out where GCC, inlining
 * AirDensity into the x87 wrapper, would commute it.
 */
static inline double HumidityFirst(double fraction, double saturation)
{
#if defined(TOVRANE_X87_LIBM)
    __asm__("mulsd %1, %0" : "+x"(fraction) : "x"(saturation));
    return fraction;
#else
    return fraction * saturation;
#endif
}

/*
 * Without x87 code to guard (x86-64 Linux) this is GetAirRho itself. Inlined
 * into a wrapper, GCC numbers the values otherwise and orders the operands
 * of (humidity / 100) * E the other way round: with the humidity and the
 * temperature both NaN, the result then carried the temperature's NaN
 * instead of the humidity's. As the export, it keeps the humidity's.
 */
#if defined(TOVRANE_X87_LIBM)
static inline double AirDensity(double altitude, double relativeHumidity, double temperature)
#else
double GetAirRho(double altitude, double relativeHumidity, double temperature)
#endif
{
    const double celsiusToKelvin = 273.15;     /* K */
    const double seaLevelTemperature = 288.15; /* T0, K */
    const double lapseRate = 0.0065;           /* L, K/m */
    const double seaLevelPressure = 101325.0;  /* p0, Pa */
    const double gravity = 9.80665;            /* g, m/s^2 */
    const double molarMassDryAir = 0.0289644;  /* M, kg/mol */
    const double molarMassVapour = 0.018016;   /* Mv, kg/mol */
    const double gasConstant = 8.31447;        /* R, J/(mol.K) */
    const double magnusA = 7.5;                /* dimensionless */
    const double magnusB = 237.3;              /* degC */
    const double saturationAtZero = 6.1078;    /* E0, hPa */
    const double dryThreshold = 1.0;           /* %, below it the air is dry */
    const double percentAndHecto = 100.0;      /* % -> fraction, hPa -> Pa */

    const double absoluteTemperature = temperature + celsiusToKelvin;
    const double altitudeTemperature = seaLevelTemperature - (lapseRate * altitude);
    /* g*M folds at build time to the same double, 0.28404373326. */
    const double exponent = ((gravity * molarMassDryAir) * altitude) / (gasConstant * altitudeTemperature);
    const double densityDivisor = gasConstant * absoluteTemperature;

    /*
     * The branch comes first so that the dry path keeps nothing of the moist
     * one across its call; exp and pow are independent of each other, and
     * pow, whose argument needs only the temperature, is called first.
     */
    if (relativeHumidity < dryThreshold) {
        const double pressure = exp(-exponent) * seaLevelPressure;
        return (pressure * molarMassDryAir) / densityDivisor;
    }

    const double saturationPressure =
        pow(10.0, (magnusA * temperature) / (magnusB + temperature)) * saturationAtZero;
    const double vapourPressure =
        HumidityFirst(relativeHumidity / percentAndHecto, saturationPressure) * percentAndHecto;
    const double pressure = exp(-exponent) * seaLevelPressure;
    const double dryPressure = pressure - vapourPressure;
    return ((dryPressure * molarMassDryAir) + (vapourPressure * molarMassVapour)) / densityDivisor;
}

#if defined(TOVRANE_X87_LIBM)
double GetAirRho(double altitude, double relativeHumidity, double temperature)
{
    /* exp's argument needs the altitude, pow's the temperature. */
    tovrane_x87_caller caller;
    tovrane_x87_extended(&caller, &altitude, &temperature);
    double density = AirDensity(altitude, relativeHumidity, temperature);
    tovrane_x87_restore(&caller, &density);
    return density;
}
#endif

/*
 * GetAirCp - specific heat capacity of air at constant pressure, J/(kg.K).
 *
 * Method: the line cp = 1.005 + 0.00005 * (T - 300) kJ/(kg.K), T in K,
 * scaled to J. No range limits. Exact per step; GetAirCp(26.85) is
 * 1004.9999999999999 because 1.005 is not a binary64 number.
 */
double GetAirCp(double temperature)
{
    const double celsiusToKelvin = 273.15;      /* K */
    const double referenceTemperature = 300.0;  /* K */
    const double slope = 0.00005;               /* kJ/(kg.K^2) */
    const double referenceHeatCapacity = 1.005; /* kJ/(kg.K) at 300 K */
    const double kilojouleToJoule = 1000.0;     /* J/kJ */

    double s = temperature + celsiusToKelvin;
    s = s - referenceTemperature;
    s = s * slope;
    s = s + referenceHeatCapacity;
    return s * kilojouleToJoule;
}
