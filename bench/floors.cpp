/*
 * floors.cpp - see floors.h. Built with the library's floating-point flags
 * in a translation unit of its own, so nothing here is inlined into the
 * benchmark loops or folded away. The divisors are not powers of two, so
 * every division stays a real division; they keep the arguments of exp and
 * pow in the ranges GetAirRho gives them (about -0.4..0 and -0.8..1.2), where
 * the C library takes its ordinary paths.
 */
#include "floors.h"

#include <math.h>

namespace {
const double kExponentScale = -8434.0;  /* altitude -> exp argument */
const double kPowScale = 31.0;          /* temperature -> pow argument */
const double kSecondScale = 301.0;      /* any other independent division */
const double kPercent = 100.0;
const double kFinalScale = 2.5;
} // namespace

extern "C" {

double RhoMoistThroughputFloor(double altitude, double relativeHumidity, double temperature)
{
    const double x = altitude / kExponentScale;
    const double y = temperature / kPowScale;
    const double h = relativeHumidity / kPercent;
    const double k = temperature / kSecondScale;
    return (exp(x) + pow(10.0, y)) + (h + k);
}

double RhoMoistLatencyFloor(double altitude, double, double temperature)
{
    const double x = altitude / kExponentScale;
    const double y = temperature / kPowScale;
    return (exp(x) + pow(10.0, y)) / kFinalScale;
}

double RhoDryThroughputFloor(double altitude, double, double temperature)
{
    const double x = altitude / kExponentScale;
    const double k = temperature / kSecondScale;
    return exp(x) + k;
}

double RhoDryLatencyFloor(double altitude, double, double)
{
    return exp(altitude / kExponentScale) / kFinalScale;
}

double EmptyCall1(double a) { return a; }
double EmptyCall2(double a, double) { return a; }
double EmptyCall3(double a, double, double) { return a; }
double EmptyCall4(double a, double, double, double) { return a; }

} /* extern "C" */
