/*
 * calendar.h - the proleptic Gregorian calendar as day counts from
 * 1970-01-01, under a log's times and a zone's rules.
 */
#ifndef TOVRANE_RATE_CALENDAR_H
#define TOVRANE_RATE_CALENDAR_H

#include <cstdint>

namespace tovrane::log {

/* Days from 1970-01-01 to y-m-d. */
std::int64_t DaysFromCivil(std::int64_t y, int m, int d);

/* The date of a day count from 1970-01-01. */
void CivilFromDays(std::int64_t days, std::int64_t *year, int *month, int *day);

int DaysInMonth(int y, int m);

} // namespace tovrane::log
#endif
