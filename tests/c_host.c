/*
 * c_host.c - a C99 program that includes the public header and calls the
 * five plain functions through ordinary linking. Exit status 0 when every
 * result is the expected one.
 */
#include <math.h>
#include <stdio.h>

#include "tovrane.h"

static int failures = 0;

static void Check(const char *what, double got, double want, double tolerance)
{
    if (!(fabs(got - want) <= tolerance)) {
        printf("FAIL %s: got %.17g, want %.17g\n", what, got, want);
        ++failures;
    }
}

int main(void)
{
    Check("CalculatePhe(3, 4, 5)", CalculatePhe(3.0, 4.0, 5.0), 60.0, 0.0);
    Check("CalculatePe(230, 2)", CalculatePe(230.0, 2.0), 460.0, 0.0);
    Check("CalculateCOP(6, 2)", CalculateCOP(6.0, 2.0), 3.0, 0.0);
    Check("GetAirCp(20)", GetAirCp(20.0), 1004.6575, 5e-5);
    Check("GetAirRho(0, 50, 20)", GetAirRho(0.0, 50.0, 20.0), 1.1988, 5e-5);
    if (!isinf(CalculateCOP(1.0, 0.0))) {
        puts("FAIL CalculateCOP(1, 0) is not an infinity");
        ++failures;
    }
    if (failures == 0) puts("C host: five plain functions OK");
    return failures == 0 ? 0 : 1;
}
