/*
 * power.cpp - heat power, electrical power and coefficient of performance.
 *
 * Each function is one or two binary64 operations in the grouping written;
 * no constants, no unit conversion, no checks. Exact: the result is the
 * correctly rounded IEEE-754 result of each step.
 */
#include "strict_fp.h"

#include "tovrane.h"

/* (factor1 * factor2) * factor3: two roundings, left to right. */
double CalculatePhe(double factor1, double factor2, double factor3)
{
    const double product = factor1 * factor2;
    return product * factor3;
}

/* (factor1 * factor2) * (minuend - subtrahend): three roundings. */
double CalculatePhe(double factor1, double factor2, double minuend, double subtrahend)
{
    const double product = factor1 * factor2;
    const double difference = minuend - subtrahend;
    return product * difference;
}

/* factor1 * factor2: one rounding. */
double CalculatePe(double factor1, double factor2)
{
    return factor1 * factor2;
}

/* phe / pe: one rounding; pe = +-0 gives +-inf, or NaN for phe = 0. */
double CalculateCOP(double phe, double pe)
{
    return phe / pe;
}
