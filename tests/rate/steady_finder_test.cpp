/*
 * The steady intervals of thousands of small generated logs, as the rating
 * loop finds them in one pass, against a brute force that applies the
 * definition of docs/csv.md ("Steady intervals") to every interval: gaps,
 * rows at one time, set values and the rows' own means, % tolerances,
 * mean tolerances, several quantities at once. In one process, so that the
 * same thousands run under Wine as natively; steady_test.py keeps a few
 * runs of the tool itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "csv_rating.h"
#include "steady.h"

namespace {

namespace steady = tovrane::accounting::steady;

/* The tolerances of one quantity, as --tolerance, --tolerance-mean and --set give them. */
struct Criterion {
    const char *name;
    double tolerance = NAN;     /* NaN: none */
    bool percent = false;
    double meanTolerance = NAN;
    bool meanPercent = false;
    double set = NAN;
};

using Config = std::vector<Criterion>;

const std::vector<Config> &Configs()
{
    static const std::vector<Config> configs = {
        {{"inlet", 0.5}},
        {{"inlet", 5, true}},
        {{"inlet", 0.5, false, NAN, false, 7}},
        {{"inlet", NAN, false, 0.2, false, 7}},
        {{"inlet", 0.6, false, 0.15, false, 7}, {"airflow", 1, true}},
        {{"inlet", 0.4}, {"airflow", 15}, {"voltage", 2, false, NAN, false, 230}},
        {{"inlet", 0.0}},
        {{"inlet", NAN, false, 0.1, false, 7}},
        {{"inlet", NAN, false, 0.1, false, 7}, {"airflow", 10}},
        {{"inlet", NAN, false, 2, true}},
    };
    return configs;
}

struct Log {
    std::vector<double> time, inlet, airflow, voltage;
    const std::vector<double> &Column(const std::string &name) const
    {
        return name == "inlet" ? inlet : name == "airflow" ? airflow : voltage;
    }
};

/* (|r| * TOL) / 100 for a percentage, else TOL: the rule's tolerance about r. */
double About(double tolerance, bool percent, double r)
{
    return percent ? (std::fabs(r) * tolerance) / 100.0 : tolerance;
}

/* The rule over rows s..e of one quantity, as docs/csv.md states it. */
bool Holds(const std::vector<double> &x, std::size_t s, std::size_t e, const Criterion &c)
{
    double sum = 0.0, lowest = x[s], highest = x[s];
    for (std::size_t i = s; i <= e; ++i) {
        if (!std::isfinite(x[i])) return false;
        sum += x[i];
        lowest = std::fmin(lowest, x[i]);
        highest = std::fmax(highest, x[i]);
    }
    const double mean = sum / static_cast<double>(e - s + 1);
    const double r = std::isnan(c.set) ? mean : c.set;
    if (!std::isnan(c.tolerance)) {
        const double up = highest - r, down = r - lowest;
        if (!((up >= down ? up : down) <= About(c.tolerance, c.percent, r))) return false;
    }
    if (!std::isnan(c.meanTolerance) && !(std::fabs(mean - r) <= About(c.meanTolerance, c.meanPercent, r))) {
        return false;
    }
    return true;
}

/* Every interval tried, the scan of the definition: [(first row, last row)] in time order. */
std::vector<std::pair<std::size_t, std::size_t>> BruteForce(const Log &log, const Config &config, double steadyFor,
                                                            double maxGap)
{
    const std::vector<double> &t = log.time;
    const std::size_t n = t.size();
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t s = 0; s < n;) {
        bool have = false;
        std::size_t best = 0;
        if (s == 0 || t[s] > t[s - 1]) {
            for (std::size_t e = s; e < n; ++e) {
                if (e > s && maxGap != 0.0 && t[e] - t[e - 1] > maxGap) break;
                if (e + 1 < n && !(t[e] < t[e + 1])) continue;
                if (!(t[e] - t[s] >= steadyFor)) continue;
                bool all = true;
                for (const Criterion &c : config) all = all && Holds(log.Column(c.name), s, e, c);
                if (all) {
                    have = true;
                    best = e;
                }
            }
        }
        if (have) {
            found.emplace_back(s, best);
            s = best + 1;
        } else {
            ++s;
        }
    }
    return found;
}

/* The figures are not toleranced here: nothing to rate them with. */
class NoFigures final : public tovrane::accounting::Rater {
public:
    tovrane::domain::Rating Rate(const tovrane::domain::OperatingPoint &) override { return {}; }
    tovrane::domain::CopFunction Cop() const override
    {
        return [](double heat, double electrical) { return heat / electrical; };
    }
};

steady::Criteria CriteriaOf(const Config &config, double steadyFor)
{
    steady::Criteria criteria;
    for (const Criterion &c : config) {
        const std::size_t subject = steady::FindSubject(c.name);
        if (!std::isnan(c.tolerance)) criteria.reading[subject] = {true, c.tolerance, c.percent};
        if (!std::isnan(c.meanTolerance)) criteria.mean[subject] = {true, c.meanTolerance, c.meanPercent};
        if (!std::isnan(c.set)) {
            criteria.setGiven[subject] = true;
            criteria.set[subject] = c.set;
        }
    }
    criteria.steadyForSeconds = steadyFor;
    return criteria;
}

/* The intervals the rating loop's finder lists for the log, as (first row, last row). */
std::vector<std::pair<std::size_t, std::size_t>> Found(const Log &log, const steady::Criteria &criteria, double maxGap)
{
    std::FILE *in = std::tmpfile();
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return {};
    std::fputs("time,inlet,outlet,airflow,voltage,current\n", in);
    for (std::size_t i = 0; i < log.time.size(); ++i) {
        std::fprintf(in, "%.17g,%.17g,35,%.17g,%.17g,6.5\n", log.time[i], log.inlet[i], log.airflow[i],
                     log.voltage[i]);
    }
    std::rewind(in);
    tovrane::accounting::LogSettings settings;
    settings.steady = criteria;
    settings.maxGapSeconds = maxGap;
    steady::Finder finder(settings.steady);
    tovrane::accounting::LogSinks sinks;
    sinks.observers.push_back(&finder);
    NoFigures rater;
    tovrane::accounting::RateLog(in, "generated.csv", rater, settings, sinks);
    std::fclose(in);
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const steady::SteadyInterval &interval : finder.intervals()) {
        found.emplace_back(interval.startLine - 2, interval.endLine - 2); /* line 1 is the header */
    }
    return found;
}

template <typename T>
T Pick(std::mt19937 &rng, std::initializer_list<T> choices)
{
    std::uniform_int_distribution<std::size_t> which(0, choices.size() - 1);
    return choices.begin()[which(rng)];
}

TEST(SteadyFinder, ListsTheIntervalsOfTheDefinitionOnGeneratedLogs)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::size_t withIntervals = 0;
    constexpr int kTrials = 4000;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Config &config = Configs()[static_cast<std::size_t>(trial) % Configs().size()];
        const int n = std::uniform_int_distribution<int>(1, 30)(rng);
        Log log;
        double t = 0.0;
        const bool plateau = unit(rng) < 0.5;
        const double level = 7.0 + Pick(rng, {0.0, 0.0, 0.0, 0.3});
        for (int i = 0; i < n; ++i) {
            log.time.push_back(t);
            t += Pick(rng, {0.0, 10.0, 10.0, 10.0, 20.0, 10.0, 90.0});
            /*
             * A plateau with outliers, some exactly at a tolerance (7.5 and 232 of 0.5 about 7 and
             * 2 about 230), or means close to a tolerance of 0.1 about 7, drifting across it.
             */
            log.inlet.push_back(plateau ? Pick(rng, {level, level + 0.1, level - 0.2, level + 0.4, 8.0, level, 7.5})
                                        : 7.0 + Pick(rng, {-0.1, 0.0, 0.1, 0.2, 0.15, 0.25}));
            log.airflow.push_back(Pick(rng, {1850.0, 1850.0, 1860.0, 1830.0, 1900.0}));
            log.voltage.push_back(Pick(rng, {230.0, 230.0, 231.0, 233.0, 232.0}));
        }
        const double steadyFor = Pick(rng, {5.0, 10.0, 30.0, 60.0});
        const double maxGap = Pick(rng, {60.0, 0.0});
        const auto expected = BruteForce(log, config, steadyFor, maxGap);
        withIntervals += expected.empty() ? 0 : 1;
        const auto found = Found(log, CriteriaOf(config, steadyFor), maxGap);
        ASSERT_EQ(found, expected) << "trial " << trial << ": " << n << " rows, --steady-for " << steadyFor
                                   << ", --max-gap " << maxGap;
    }
    /* The logs are made to hold intervals often, and often not. */
    EXPECT_GT(withIntervals, kTrials / 5u);
    EXPECT_LT(withIntervals, kTrials * 4u / 5u);
}

} // namespace
