/*
 * floors.h - the least each export must compute, as functions of the same
 * signatures, called through pointers like the exports themselves. A
 * benchmark divided by its floor gives a ratio that holds on a noisy
 * machine, since both are measured in the same run.
 */
#ifndef TOVRANE_BENCH_FLOORS_H
#define TOVRANE_BENCH_FLOORS_H

extern "C" {

/* GetAirRho, moist air: exp, pow(10, y) and four divisions on independent values. */
double RhoMoistThroughputFloor(double altitude, double relativeHumidity, double temperature);
/* GetAirRho, moist air: two divisions feeding exp and pow, combined, then a final division. */
double RhoMoistLatencyFloor(double altitude, double relativeHumidity, double temperature);
/* GetAirRho, dry air: exp and two divisions on independent values. */
double RhoDryThroughputFloor(double altitude, double relativeHumidity, double temperature);
/* GetAirRho, dry air: a division feeding exp, then a final division. */
double RhoDryLatencyFloor(double altitude, double relativeHumidity, double temperature);

/* The call itself: empty functions returning their first argument. */
double EmptyCall1(double a);
double EmptyCall2(double a, double b);
double EmptyCall3(double a, double b, double c);
double EmptyCall4(double a, double b, double c, double d);

} /* extern "C" */

#endif
