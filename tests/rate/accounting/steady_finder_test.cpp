/*
 * The steady intervals of thousands of small generated logs, as the rating
 * loop finds them in one pass, against a brute force that applies the
 * definition of docs/csv.md ("Steady intervals") every step from scratch:
 * gaps, rows at one time, set values and the rows' own means, % tolerances,
 * mean tolerances, several quantities at once, rows closer than a step
 * between starts. Then the finder's memory and work on the long logs that
 * once cost it minutes. In one process, so that the same thousands run
 * under Wine as natively; steady_test.py keeps a few runs of the tool itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "csv_rating.h"
#include "steady.h"

/*
 * Every allocation counted, for the finder's memory: the bytes held at once.
 * Not inlined, so that the compiler sees the standard operators' contract only.
 */
namespace {
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::size_t gHeld = 0, gMostHeld = 0;
} // namespace

[[gnu::noinline]] void *operator new(std::size_t size)
{
    char *block = static_cast<char *>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t *>(block) = size;
    gHeld += size;
    gMostHeld = std::max(gMostHeld, gHeld);
    return block + kHeader;
}
void *operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void *p) noexcept
{
    if (p == nullptr) return;
    char *block = static_cast<char *>(p) - kHeader;
    gHeld -= *reinterpret_cast<std::size_t *>(block);
    std::free(block);
}
void operator delete[](void *p) noexcept { operator delete(p); }
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void *p, std::size_t) noexcept { operator delete(p); }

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

/* The scan of the definition, from scratch at every step: [(first row, last row)] in time order. */
std::vector<std::pair<std::size_t, std::size_t>> BruteForce(const Log &log, const Config &config, double steadyFor,
                                                            double maxGap)
{
    const std::vector<double> &t = log.time;
    const std::size_t n = t.size();
    const auto gapBefore = [&](std::size_t i) { return i > 0 && maxGap != 0.0 && t[i] - t[i - 1] > maxGap; };
    const auto startable = [&](std::size_t i) { return i == 0 || t[i] > t[i - 1]; };
    const auto endable = [&](std::size_t e) { return e + 1 == n || t[e] < t[e + 1]; };
    /* A reading no interval may hold: not finite, or beyond its --tolerance of a --set value. */
    const auto breaks = [&](std::size_t i) {
        for (const Criterion &c : config) {
            const double x = log.Column(c.name)[i];
            if (!std::isfinite(x)) return true;
            if (std::isnan(c.tolerance) || std::isnan(c.set)) continue;
            const double up = x - c.set, down = c.set - x;
            if (!((up >= down ? up : down) <= About(c.tolerance, c.percent, c.set))) return true;
        }
        return false;
    };
    const auto holds = [&](std::size_t s, std::size_t e) {
        for (const Criterion &c : config) {
            if (!Holds(log.Column(c.name), s, e, c)) return false;
        }
        return true;
    };
    /* The next end after e within the stretch, or n. */
    const auto nextEnd = [&](std::size_t e) {
        for (std::size_t j = e + 1; j < n && !gapBefore(j); ++j) {
            if (endable(j)) return j;
        }
        return n;
    };
    const double step = steadyFor / 30.0;
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t s = 0; s < n;) {
        /* The first end at least --steady-for after s, before any gap. */
        std::size_t check = n;
        for (std::size_t e = s; e < n && (e == s || !gapBefore(e)); ++e) {
            if (endable(e) && t[e] - t[s] >= steadyFor) {
                check = e;
                break;
            }
        }
        if (check < n && holds(s, check)) {
            std::size_t e = check;
            for (std::size_t next = nextEnd(e); next < n && holds(s, next); next = nextEnd(e)) e = next;
            found.emplace_back(s, e);
            s = e + 1;
            continue;
        }
        /* No interval from s: the first start at least a step later, or after a gap or a breaking row. */
        bool cut = breaks(s);
        std::size_t next = s + 1;
        for (; next < n; ++next) {
            cut = cut || gapBefore(next);
            if (startable(next) && (cut || t[next] - t[s] >= step)) break;
            cut = cut || breaks(next);
        }
        s = next;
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
        /* Rows a few seconds apart, so that starts a step (--steady-for / 30) apart skip rows. */
        const bool dense = unit(rng) < 0.3;
        const int n = std::uniform_int_distribution<int>(1, dense ? 150 : 40)(rng);
        Log log;
        double t = 0.0;
        const bool plateau = unit(rng) < 0.5;
        const int shiftAt = std::uniform_int_distribution<int>(0, n)(rng);
        const double shiftBy = Pick(rng, {0.0, 0.6, 0.15, -0.3});
        const double level = 7.0 + Pick(rng, {0.0, 0.0, 0.0, 0.3});
        for (int i = 0; i < n; ++i) {
            log.time.push_back(t);
            t += dense ? Pick(rng, {0.0, 0.1, 0.2, 0.25, 0.5, 1.0})
                       : Pick(rng, {0.0, 10.0, 10.0, 10.0, 20.0, 10.0, 90.0});
            /*
             * Dense logs go long enough without an outlier for an interval, and from a row on may
             * step by enough to end one by its mean alone.
             */
            if (dense && unit(rng) < 0.93) {
                const double shift = i >= shiftAt ? shiftBy : 0.0;
                log.inlet.push_back(shift + (plateau ? level + Pick(rng, {0.0, 0.1, -0.1})
                                                     : 7.0 + Pick(rng, {0.0, 0.1, 0.15})));
                log.airflow.push_back(Pick(rng, {1850.0, 1855.0}));
                log.voltage.push_back(Pick(rng, {230.0, 231.0}));
                continue;
            }
            /*
             * A plateau with outliers, some exactly at a tolerance (7.5 and 232 of 0.5 about 7 and
             * 2 about 230), or means close to a tolerance of 0.1 about 7, drifting across it.
             */
            log.inlet.push_back(plateau ? Pick(rng, {level, level + 0.1, level - 0.2, level + 0.4, 8.0, level, 7.5})
                                        : 7.0 + Pick(rng, {-0.1, 0.0, 0.1, 0.2, 0.15, 0.25}));
            log.airflow.push_back(Pick(rng, {1850.0, 1850.0, 1860.0, 1830.0, 1900.0}));
            log.voltage.push_back(Pick(rng, {230.0, 230.0, 231.0, 233.0, 232.0}));
        }
        const double steadyFor = dense ? Pick(rng, {3.0, 5.0, 10.0, 20.0, 30.0})
                                       : Pick(rng, {5.0, 10.0, 30.0, 60.0, 300.0, 600.0});
        const double maxGap = dense ? Pick(rng, {0.75, 0.0}) : Pick(rng, {60.0, 0.0});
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

/* One timed row of inlet and outlet readings. */
struct Reading {
    double time, inlet, outlet;
};

struct Cost {
    std::size_t bytes;         /* the most the finder held at once */
    std::size_t scans;
    std::uint64_t readings;    /* added up */
    std::size_t intervals;
};

/* The finder fed rows 0 .. rows - 1 directly, as the rating loop feeds them (no gap). */
Cost Feed(const steady::Criteria &criteria, std::uint64_t rows, const std::function<Reading(std::uint64_t)> &at)
{
    tovrane::domain::OperatingPoint point;
    const tovrane::domain::Rating rating;
    tovrane::accounting::RatedRow row;
    row.point = &point;
    row.rating = &rating;
    row.timed = true;
    const std::size_t before = gHeld;
    gMostHeld = gHeld;
    auto finder = std::make_unique<steady::Finder>(criteria);
    double last = 0.0;
    for (std::uint64_t i = 0; i < rows; ++i) {
        const Reading r = at(i);
        point.inlet = r.inlet;
        point.outlet = r.outlet;
        row.line = static_cast<std::size_t>(i) + 2;
        row.timeSeconds = r.time;
        row.interval = {};
        if (i > 0) row.interval = {true, last, r.time, r.time - last, true};
        last = r.time;
        finder->Row(row);
    }
    finder->Finish();
    return {gMostHeld - before, finder->mostScansKept(), finder->readingsAdded(), finder->intervals().size()};
}

double Triangle(double t, double period, double low, double high)
{
    const double phase = std::fmod(t, period) / period;
    return low + (high - low) * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
}

/*
 * The logs that took the finder minutes and memory that grew with the rows:
 * each reading is added up into a few scans, and what is held stays the same
 * however long the log.
 */
TEST(SteadyFinder, KeepsAFewScansWhateverTheLog)
{
    const auto ripple = [](std::uint64_t i) { return static_cast<double>(static_cast<int>(i % 7) - 3) / 30.0; };
    struct Case {
        const char *name;
        Config config;
        double steadyFor;
        std::uint64_t rows;
        std::function<Reading(std::uint64_t)> at;
        std::size_t intervals;
    } cases[] = {
        /* A day at 10 Hz, its inlet warming 0.6 K an hour: no two hours within 0.3 K of their mean. */
        {"a warm-up drift at 10 Hz", {{"inlet", 0.3}}, 7200.0, 864000,
         [&](std::uint64_t i) {
             const double t = static_cast<double>(i) / 10.0;
             return Reading{t, 7.0 + 0.6 * t / 3600.0 + ripple(i) / 5.0, 35.0};
         },
         0},
        /* Means about their set values now and then, hardly ever both at once. */
        {"two mean tolerances on ramps",
         {{"inlet", NAN, false, 0.1, false, 7}, {"outlet", NAN, false, 0.1, false, 35}}, 1800.0, 200000,
         [](std::uint64_t i) {
             const double t = static_cast<double>(i);
             return Reading{t, Triangle(t, 7200.0, 6.15, 8.15), Triangle(t, 10800.0, 34.15, 36.15)};
         },
         std::size_t(-1)},
        /* Every reading within 0.3 K of 7, every mean 0.15 K off it. */
        {"held off its set value", {{"inlet", 0.3, false, 0.1, false, 7}}, 1800.0, 200000,
         [&](std::uint64_t i) { return Reading{static_cast<double>(i), 7.15 + ripple(i), 35.0}; }, 0},
        /* Hour-long plateaus at 7 and 12: one interval each. */
        {"plateaus", {{"inlet", 0.3}, {"outlet", 0.3}}, 1800.0, 200 * 3600,
         [&](std::uint64_t i) {
             const double level = (i / 3600) % 2 == 0 ? 7.0 : 12.0;
             return Reading{static_cast<double>(i), level + ripple(i), 35.0 - ripple(i)};
         },
         200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Cost cost = Feed(CriteriaOf(c.config, c.steadyFor), c.rows, c.at);
        if (c.intervals != std::size_t(-1)) {
            EXPECT_EQ(cost.intervals, c.intervals);
        }
        /* A few scans of a few sums each, and the intervals found (a vector of them, grown by doubling). */
        EXPECT_LE(cost.bytes, 16384 + 2 * sizeof(steady::SteadyInterval) * cost.intervals);
        EXPECT_LE(cost.scans, static_cast<std::size_t>(steady::kStartsPerSteadyFor) + 3);
        EXPECT_LE(cost.readings, (steady::kStartsPerSteadyFor + 3) * c.config.size() * c.rows);
    }
}

} // namespace
