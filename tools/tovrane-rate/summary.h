/*
 * summary.h - what a rated log adds up to: rows, the mean of each figure,
 * energies over the log's time column and the log's overall COP.
 *
 * Energies integrate the heat and electrical power over time with the
 * trapezoidal rule: between consecutive rows i-1 and i,
 *   E += ((P[i-1] + P[i]) / 2) * (t[i] - t[i-1]),
 * so a linear ramp between samples is integrated exactly and an uneven
 * sampling is weighted by its intervals.
 *
 * The overall COP is the one a rating reports, heat over electrical
 * (never the mean of the rows' COPs): with a time column spanning a
 * duration, heat energy / electrical energy; otherwise (no time column, or
 * every row at one instant) the sum of the rows' heat powers over the sum
 * of their electrical powers, every row weighing the same.
 */
#ifndef TOVRANE_RATE_SUMMARY_H
#define TOVRANE_RATE_SUMMARY_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "rating.h"

namespace tovrane::csv {

/* The figures a row gains, in output order. */
struct Figure {
    const char *name;   /* column name and JSON key */
    const char *unit;
    double Rating::*field;
};

inline constexpr Figure kFigures[] = {
    {"density", "kg/m\xC2\xB3", &Rating::density},
    {"cp", "J/(kg\xC2\xB7K)", &Rating::cp},
    {"mass_flow", "kg/s", &Rating::massFlow},
    {"heat_power", "W", &Rating::heatPower},
    {"electrical_power", "W", &Rating::electricalPower},
    {"cop", "", &Rating::cop},
};
inline constexpr std::size_t kFigureCount = sizeof kFigures / sizeof kFigures[0];

struct SummaryFigures {
    std::uint64_t rows = 0;
    double mean[kFigureCount] = {};     /* NaN with no rows */
    bool timed = false;                 /* the log has a time column */
    double durationSeconds = 0.0;
    double heatEnergyJoules = 0.0;
    double electricalEnergyJoules = 0.0;
    double overallCop = 0.0;
    bool copFromEnergy = false;         /* else from the rows' sums */
};

/* cop(heat, electrical): the module's CalculateCOP, as for each row. */
using CopFunction = double (*)(double, double);

class Summary {
public:
    explicit Summary(bool timed) : timed_(timed) {}

    /* One rated row; time in seconds (ignored without a time column). */
    void Add(const Rating &r, double time)
    {
        for (std::size_t i = 0; i < kFigureCount; ++i) sums_[i] += r.*kFigures[i].field;
        if (timed_) {
            if (rows_ == 0) {
                firstTime_ = time;
            } else {
                const double dt = time - lastTime_;
                heatEnergy_ += ((lastHeat_ + r.heatPower) / 2.0) * dt;
                electricalEnergy_ += ((lastElectrical_ + r.electricalPower) / 2.0) * dt;
            }
            lastTime_ = time;
            lastHeat_ = r.heatPower;
            lastElectrical_ = r.electricalPower;
        }
        ++rows_;
    }

    SummaryFigures Finish(CopFunction cop) const;

private:
    bool timed_;
    std::uint64_t rows_ = 0;
    double sums_[kFigureCount] = {};
    double firstTime_ = 0.0, lastTime_ = 0.0;
    double lastHeat_ = 0.0, lastElectrical_ = 0.0;
    double heatEnergy_ = 0.0, electricalEnergy_ = 0.0;
};

/* A JSON number in shortest form, null when not finite. */
std::string JsonNumber(double value);

/* A JSON string of text, quotes and control characters escaped. */
std::string JsonString(const std::string &text);

/* JSON object; non-finite numbers (and absent energies) are null. */
std::string SummaryJson(const SummaryFigures &s, const std::string &input);

/* Lines for a person, on standard error. */
std::string SummaryText(const SummaryFigures &s, const std::string &input);

} // namespace tovrane::csv

#endif
