/*
 * run_accounting.h - how the rated rows of a log add up over time: which
 * intervals count (the gap rule), the energies with the heat split into what
 * was delivered and what was drawn from the air, and the coverage.
 *
 * Every accounting of a run (this one, the periods, the spread, and any a
 * caller adds) sees the same RatedRow records through RowObserver, in row
 * order, so that all of them agree on which rows and intervals count.
 */
#ifndef TOVRANE_RATE_RUN_ACCOUNTING_H
#define TOVRANE_RATE_RUN_ACCOUNTING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "log_time.h"
#include "rating.h"

namespace tovrane::accounting {

/*
 * Where a log's messages (a skipped row, a warning) go: a stream, each
 * message written and flushed whole (standard error), or text the caller
 * keeps (one log of several, its messages shown together once it is
 * done); or nowhere (they are only counted).
 */
class Diagnostics {
public:
    Diagnostics() = default;
    Diagnostics(std::FILE *stream) : stream_(stream) {} /* nullptr: nowhere */
    explicit Diagnostics(std::string *text) : text_(text) {}
    explicit operator bool() const { return stream_ != nullptr || text_ != nullptr; }
    /* One message, whole lines. */
    void Say(const std::string &message) const;

private:
    std::FILE *stream_ = nullptr;
    std::string *text_ = nullptr;
};

/* The interval from the previous rated row to this one. */
struct Interval {
    bool exists = false;      /* a timed log and a rated row before this one */
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    double seconds = 0.0;     /* endSeconds - startSeconds */
    /* Within the gap limit: the powers are integrated across it. */
    bool integrated = false;
};

/*
 * The gap rule: an interval between consecutive rated rows longer than
 * maxGapSeconds is not integrated (0 turns the rule off).
 */
class GapRule {
public:
    explicit GapRule(double maxGapSeconds) : maxGapSeconds_(maxGapSeconds) {}
    /* The interval that ends at a rated row at timeSeconds. */
    Interval Next(double timeSeconds);

private:
    double maxGapSeconds_;
    bool haveRow_ = false;
    double lastSeconds_ = 0.0;
};

/* One rated row, as every accounting sees it. */
struct RatedRow {
    std::size_t line = 0;                 /* where the row starts in the file */
    const domain::OperatingPoint *point = nullptr; /* as rated, stand-ins filled in */
    const domain::Rating *rating = nullptr;
    bool timed = false;                   /* the log has a time column */
    double timeSeconds = 0.0;             /* on scale, when timed */
    const log::TimeScale *scale = nullptr;     /* when timed */
    std::int32_t offsetSeconds = 0;       /* a clock time's own UTC offset, s (scale's is the first row's) */
    Interval interval;                    /* interval.exists only when timed */
    /* Outside --from/--to: rated for RunOptions::outsideWindowObservers only, never counted. */
    bool outsideWindow = false;
};

/* An observer's refusal of a row (RowObserver::Check), why alone: the rating loop puts the log's FILE:LINE: before it. */
class RowRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RowObserver {
public:
    virtual ~RowObserver() = default;
    /* Once the header is bound, before any row: throws InputError for a run it cannot observe. */
    virtual void Start(const domain::OperatingPoint & /*point*/) {}
    /* Before the row is written: throws RowRefused to stop the run at this row. */
    virtual void Check(const RatedRow & /*row*/) {}
    virtual void Row(const RatedRow &row) = 0;
    /* After the last row (also for a log without rows). */
    virtual void Finish() {}
};

struct RunFigures {
    log::TimeScale scale;                      /* of the rows' times, when timed */
    double firstSeconds = 0.0, lastSeconds = 0.0;
    /* Clock times whose own UTC offsets are not all the first row's (a change of clocks): the last row's. */
    bool offsetsChange = false;
    std::int32_t lastOffsetSeconds = 0;
    double durationSeconds = 0.0;         /* last - first rated row */
    double coveredSeconds = 0.0;          /* sum of the integrated intervals */
    double coverage = 0.0;                /* covered / duration; NaN for a zero duration */
    std::uint64_t gaps = 0;               /* intervals not integrated */
    double gapSeconds = 0.0;              /* their total */
    bool haveInterval = false;
    double longestIntervalSeconds = 0.0;
    std::size_t longestIntervalEndLine = 0;
    double heatEnergyJoules = 0.0;        /* net */
    double heatPositiveJoules = 0.0;      /* delivered to the air */
    double heatNegativeJoules = 0.0;      /* drawn from it, <= 0 */
    double electricalEnergyJoules = 0.0;
};

/* The energy of a power over one interval by the trapezoidal rule, J: ((p0 + p1) / 2) * dt. */
inline double Trapezoid(double p0, double p1, double dt) { return ((p0 + p1) / 2.0) * dt; }

/*
 * Energies by the trapezoidal rule over the integrated intervals:
 *   E += Trapezoid(P[i-1], P[i], dt).
 * The heat's positive and negative parts: an interval whose powers have one
 * sign (zero counting as either) goes whole to that part; one whose power
 * changes sign is split at the zero of the trapezoid's line,
 *   tz = dt * (P[i-1] / (P[i-1] - P[i])),
 * P[i-1]'s side getting (P[i-1] / 2) * tz and P[i]'s (P[i] / 2) * (dt - tz).
 * The net is the plain trapezoid sum, so positive + negative equals it to
 * within rounding.
 */
class RunAccounting final : public RowObserver {
public:
    void Row(const RatedRow &row) override;
    const RunFigures &figures();

private:
    RunFigures f_;
    bool haveRow_ = false;
    double lastHeat_ = 0.0, lastElectrical_ = 0.0;
};

} // namespace tovrane::accounting
#endif
