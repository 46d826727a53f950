/*
 * tovrane.h - heat-pump rating calculations: moist-air density, specific
 * heat of air, heat power, electrical power and coefficient of performance.
 *
 * Every function is pure: it reads only its arguments (binary64 doubles),
 * keeps no state and may be called from any thread at any time. Nothing is
 * validated and nothing is reported: results are what IEEE-754 arithmetic
 * with default, non-trapping exceptions gives (x/0 is an infinity of the
 * matching sign, 0/0 and inf*0 are NaN, NaN propagates, overflow is inf).
 * Each step below is one binary64 rounding, evaluated in the order written;
 * no fused multiply-add, no regrouping, no wider intermediates.
 *
 * The five plain functions have C linkage and are exported under their
 * undecorated names. The four-parameter CalculatePhe is a C++ overload,
 * exported under the platform's decorated name for
 * double CalculatePhe(double, double, double, double):
 *   ELF (Itanium C++ ABI)   _Z12CalculatePhedddd
 *   Windows DLL             ?CalculatePhe@@YANNNNN@Z
 */
#ifndef TOVRANE_H
#define TOVRANE_H

/* TOVRANE_BUILDING is defined only while the library itself is compiled. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(TOVRANE_BUILDING) && defined(TOVRANE_EXPORTS_FROM_DEF_FILE)
     /* The MinGW build's .def file is the whole export list: it exports the
      * overload under the decorated name only, where dllexport would export
      * GCC's own symbol for it too. */
#    define TOVRANE_API
#  elif defined(TOVRANE_BUILDING)
#    define TOVRANE_API __declspec(dllexport)
#  else
#    define TOVRANE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define TOVRANE_API __attribute__((visibility("default")))
#else
#  define TOVRANE_API
#endif

/* The library's version; CMakeLists.txt reads its project version from here. */
#define TOVRANE_VERSION_MAJOR 1
#define TOVRANE_VERSION_MINOR 0
#define TOVRANE_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/*
 * CalculatePhe - heat power from three factors.
 *   factor1, factor2, factor3: any units; the result carries their product
 *   (for example mass flow kg/s x specific heat J/(kg.K) x temperature rise K
 *   gives W).
 * Method: product = factor1 * factor2; result = product * factor3.
 * The grouping is fixed: CalculatePhe(1e308, 10, 0.1) overflows to +inf.
 */
TOVRANE_API double CalculatePhe(double factor1, double factor2, double factor3);

/*
 * CalculatePe - electrical power from two factors.
 *   factor1, factor2: any units (for example voltage V x current A gives W).
 * Method: result = factor1 * factor2.
 */
TOVRANE_API double CalculatePe(double factor1, double factor2);

/*
 * CalculateCOP - coefficient of performance.
 *   phe: heat power; pe: electrical power, in the same unit as phe.
 * Method: result = phe / pe (dimensionless when both share a unit).
 * Special cases: pe = +-0 gives +-inf with the sign of phe / pe, or NaN
 * when phe is also zero.
 */
TOVRANE_API double CalculateCOP(double phe, double pe);

/*
 * GetAirCp - specific heat capacity of air at constant pressure, J/(kg.K).
 *   temperature: air temperature, degC.
 * Method: a straight line through 1.005 kJ/(kg.K) at 300 K, rising by
 * 0.00005 kJ/(kg.K) per K, evaluated as
 *   s = temperature + 273.15;  s = s - 300.0;  s = s * 0.00005;
 *   s = s + 1.005;             result = s * 1000.0.
 * No range limits. GetAirCp(26.85) is 1004.9999999999999, the double just
 * below 1005, since 1.005 has no exact binary64 form.
 */
TOVRANE_API double GetAirCp(double temperature);

/*
 * GetAirRho - density of moist air, kg/m^3.
 *   altitude:         height above sea level, m;
 *   relativeHumidity: relative humidity over water, % (50 means 50 %);
 *   temperature:      air temperature, degC.
 * Method (exponential barometric formula at the lapse temperature of the
 * altitude, Magnus formula over water, ideal-gas law for the mixture):
 *   TK = temperature + 273.15                                  [K]
 *   Th = 288.15 - (0.0065 * altitude)                          [K]
 *   x  = ((g*M) * altitude) / (R * Th),  g*M = 0.28404373326, R = 8.31447
 *   p  = exp(-x) * 101325.0                                    [Pa]
 *   relativeHumidity < 1.0 (dry air):
 *     result = (p * M) / (R * TK),  M = 0.0289644 kg/mol
 *   otherwise, NaN included (moist air):
 *     E  = pow(10.0, (7.5 * temperature) / (237.3 + temperature)) * 6.1078
 *                                                              [hPa]
 *     pv = ((relativeHumidity / 100.0) * E) * 100.0             [Pa]
 *     pd = p - pv                                              [Pa]
 *     result = ((pd * M) + (pv * Mv)) / (R * TK),  Mv = 0.018016 kg/mol
 * Special cases: temperature -273.15 makes R * TK zero: dry air gives +inf
 * (NaN for a zero numerator, at p = 0); moist air gives -inf, since there
 * E is about 8.5e57 hPa, pv far exceeds p and the numerator is negative.
 * At altitude 288.15/0.0065 m (about 44330.8 m) p is 0; above it p exceeds
 * 101325 Pa. Humidity is not clamped. NaN gives NaN.
 * Accuracy: that of the exp and pow the module is built with (glibc's on
 * Linux; in Tovrane.dll MinGW-w64's own x87 versions, not msvcrt.dll's),
 * so last-bit differences between platforms are possible. The x87 ones
 * run at 64-bit precision whatever x87 precision control the caller left
 * set, and the caller's control word is restored. How far the model lies from the
 * metrology reference is measured in docs/accuracy.md.
 */
TOVRANE_API double GetAirRho(double altitude, double relativeHumidity, double temperature);

#ifdef __cplusplus
} /* extern "C" */

/*
 * CalculatePhe - heat power from two factors and a difference (C++ only).
 *   factor1, factor2: any units; minuend, subtrahend: same unit as each
 *   other (for example outlet and inlet temperature, degC or K).
 * Method: product = factor1 * factor2; difference = minuend - subtrahend;
 * result = product * difference. No absolute value is taken: swapping the
 * last two arguments negates the result.
 */
TOVRANE_API double CalculatePhe(double factor1, double factor2, double minuend, double subtrahend);
#endif

#endif /* TOVRANE_H */
