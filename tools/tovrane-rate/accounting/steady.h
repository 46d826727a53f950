/*
 * steady.h - the steady state of a run: the test's tolerances on the
 * quantities and figures (--tolerance, --tolerance-mean, --set), the check
 * of the rated window against them, and the finder of the log's steady
 * intervals (--steady-for), both fed the rated rows through RowObserver.
 *
 * One arithmetic for both, per toleranced value over rows s..e in row order:
 *   mean = sum / n             (sum left to right, as the summary's mean)
 *   r    = the set value, or mean when there is none
 *   tol  = TOL, or for TOL% (|r| * TOL) / 100
 *   largest deviation = max(max - r, r - min)       holds when <= tol
 *   mean deviation    = mean - r (--set only)        holds when |.| <= tol
 * A reading that is not finite never holds. docs/csv.md defines which
 * intervals the finder lists; tests/rate/steady_finder_test.cpp holds it to
 * a brute force.
 */
#ifndef TOVRANE_RATE_STEADY_H
#define TOVRANE_RATE_STEADY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "figures.h"
#include "quantities.h"
#include "run_accounting.h"

namespace tovrane::accounting::steady {

/* What may be toleranced: every quantity of quantities.h, then every figure of figures.h. */
inline constexpr std::size_t kSubjectCount = domain::kQuantityCount + domain::kFigureCount;
/* Its name, as mode names it (a cooling run's figures: cooling_power, eer). */
const char *SubjectName(std::size_t subject, domain::Mode mode = domain::Mode::kHeating);
/* Its words and unit for people ("air flow", "cooling power"; W/W for the COP). */
const char *SubjectLabel(std::size_t subject, domain::Mode mode = domain::Mode::kHeating);
const char *SubjectUnit(std::size_t subject);
/* The subject named name, or kSubjectCount. */
std::size_t FindSubject(std::string_view name);
/* "altitude, humidity, ...": every name, for a message. */
std::string SubjectNames();

struct Tolerance {
    bool given = false;
    double amount = 0.0;  /* in the unit, or percent */
    bool percent = false;
    /* The tolerance about the reference r. */
    double About(double reference) const;
};

/* Which interval --window rates. */
enum class Window { kNone, kLongest, kFirst };

/* The options of the steady state. */
struct Criteria {
    std::array<Tolerance, kSubjectCount> reading{}; /* --tolerance */
    std::array<Tolerance, kSubjectCount> mean{};    /* --tolerance-mean */
    std::array<bool, kSubjectCount> setGiven{};     /* --set */
    std::array<double, kSubjectCount> set{};
    double steadyForSeconds = 0.0; /* --steady-for; 0: no finding */
    Window window = Window::kNone;
    bool requireSteady = false;

    bool Toleranced(std::size_t subject) const { return reading[subject].given || mean[subject].given; }
    bool Any() const;
    bool Finding() const { return steadyForSeconds > 0.0; }
};

/*
 * Once the log's header is bound, before any row: refuses (OptionError) a
 * tolerance or set value no row can check. That is a quantity the rows
 * are not rated with; a quantity that is not a column of the log (its
 * option or default, a constant); and a figure none of whose inputs is a
 * column (docs/csv.md, "Steady state").
 */
void RefuseUncheckable(const Criteria &criteria, const domain::OperatingPoint &point,
                       const domain::QuantityFlags &column,
                       const domain::QuantityFlags &option);

/* Reads "QUANTITY=TOL" or "QUANTITY=TOL%"; false and *why for a bad one. */
bool ParseTolerance(std::string_view text, bool percentAllowed, std::size_t *subject, Tolerance *tolerance,
                    std::string *why);
/* --steady-for: "90", "90s", "30min", "1h"; positive and finite. */
bool ParseDuration(std::string_view text, double *seconds, std::string *why);

/* The value of subject in a rated row. */
double ValueOf(std::size_t subject, const RatedRow &row);

/* One toleranced value over some rows, in row order: what the rule reads. */
struct Sums {
    std::uint64_t n = 0;
    double sum = 0.0;
    double min = 0.0, max = 0.0; /* of the finite readings */
    bool haveRange = false;      /* a finite reading: min and max are set */
    bool finite = true;          /* no reading was NaN or infinite */

    void Add(double x)
    {
        if (!(x - x == 0.0)) { /* NaN or infinite */
            finite = false;
        } else if (!haveRange) {
            haveRange = true;
            min = max = x;
        } else {
            min = x < min ? x : min;
            max = x > max ? x : max;
        }
        sum += x;
        ++n;
    }
};

/* The same, and where the extremes and the first reading that is not finite are, for the check's table. */
struct Accumulator {
    Sums sums;
    std::size_t minLine = 0, maxLine = 0;
    double minTime = 0.0, maxTime = 0.0;
    double firstNonFinite = 0.0;
    std::size_t nonFiniteLine = 0;
    double nonFiniteTime = 0.0;

    void Add(double x, std::size_t line, double time)
    {
        const Sums before = sums;
        sums.Add(x);
        if (!(x - x == 0.0)) {
            if (before.finite) {
                firstNonFinite = x;
                nonFiniteLine = line;
                nonFiniteTime = time;
            }
            return;
        }
        /* Strictly: the first reading of the extreme is the one named. */
        if (!before.haveRange || x < before.min) {
            minLine = line;
            minTime = time;
        }
        if (!before.haveRange || x > before.max) {
            maxLine = line;
            maxTime = time;
        }
    }
};

/* The check of one subject over some rows. */
struct Verdict {
    std::size_t subject = 0;
    bool referenceIsSet = false;
    double reference = 0.0, mean = 0.0;
    bool readingChecked = false, meanChecked = false;
    double readingTolerance = 0.0, meanTolerance = 0.0;
    double largestDeviation = 0.0, meanDeviation = 0.0;
    double worstReading = 0.0;  /* the reading of the largest deviation */
    std::size_t worstLine = 0;
    double worstTime = 0.0;
    bool haveWorst = false;     /* some reading there */
    bool readingHolds = false, meanHolds = false;
    bool holds = false;
};

Verdict Judge(const Criteria &criteria, std::size_t subject, const Accumulator &a);

/* The check of the rated rows: one verdict per toleranced subject. */
struct CheckResult {
    std::vector<Verdict> verdicts;
    std::uint64_t rows = 0;
    bool holds = false;         /* every verdict holds, over at least one row */
};

/* The rated window's check, as a row observer. */
class Check final : public RowObserver {
public:
    explicit Check(const Criteria &criteria);
    void Row(const RatedRow &row) override;
    CheckResult Result() const;

private:
    const Criteria &criteria_;
    std::vector<std::size_t> subjects_;
    std::vector<Accumulator> accumulators_;
    std::uint64_t rows_ = 0;
};

/* A steady interval: rows first..last of the rated rows. */
struct SteadyInterval {
    double startSeconds = 0.0, endSeconds = 0.0;
    std::size_t startLine = 0, endLine = 0;
    std::uint64_t rows = 0;
    double seconds() const { return endSeconds - startSeconds; }
};

/* A first-in first-out queue on one vector: no allocation once it has grown to the most it holds. */
template <typename T>
class Fifo {
public:
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    const T &operator[](std::size_t i) const { return items_[head_ + i]; }
    const T &front() const { return items_[head_]; }
    const T &back() const { return items_.back(); }
    void push_back(const T &item) { items_.push_back(item); }
    void pop_back() { items_.pop_back(); }
    void pop_front()
    {
        ++head_;
        if (head_ == items_.size()) {
            clear();
        } else if (head_ >= 4096 && 2 * head_ >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    void clear()
    {
        items_.clear();
        head_ = 0;
    }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};

/* The intervals longest first (equal ones earliest first). */
std::vector<SteadyInterval> LongestFirst(std::vector<SteadyInterval> intervals);

/*
 * The finder of the steady intervals (docs/csv.md, "Steady intervals"), in
 * one pass. The scan from its current start adds each row up as it comes
 * and remembers the longest interval so far; it ends where no interval
 * from the start can reach (a gap, a row no interval may hold, or a range
 * the tolerances about the rows' own mean cannot allow, which only gets
 * worse as rows are added), and the next scan starts after its interval,
 * or at the row after its start, adding up again the rows kept for it.
 * Rows are kept from there on: after the longest interval so far, or, while
 * there is none, from the row after the start.
 */
class Finder final : public RowObserver {
public:
    explicit Finder(const Criteria &criteria);
    void Row(const RatedRow &row) override;
    void Finish() override;
    /* In time order. */
    const std::vector<SteadyInterval> &intervals() const { return found_; }
    /* The most rows held at once, for the memory bound. */
    std::size_t mostRowsHeld() const { return mostHeld_; }

private:
    struct Sample {
        double time;
        std::size_t line;
        bool startCandidate;  /* later than the rated row before it */
    };
    struct Extreme {
        std::size_t index;    /* absolute row index */
        double value;
    };
    bool RowBreaks(const RatedRow &row) const;
    bool BoundHolds() const;
    /* The kept row at absolute index's value of subjects_[k]. */
    double Value(std::size_t index, std::size_t k) const
    {
        return values_[(index - frontIndex_) * subjects_.size() + k];
    }
    /* Adds the kept row at absolute index to the scan: first the row before it is weighed as an end. */
    void Add(std::size_t index);
    /* Whether the scan's last row ends an interval, the row after it at nextTime. */
    void WeighLast(double nextTime);
    /*
     * The scan over its rows is complete: list its interval, start the next
     * one on the rows kept (stretchEnds: no row after them joins any).
     */
    void Resolve(double nextTime, bool stretchEnds);
    void Flush(double nextTime);
    void Trim();
    /*
     * Whether some interval from the kept row at start to one before end may
     * last --steady-for and hold every --tolerance-mean: false only where
     * none lasts long enough, or where, by prefix sums and a margin beyond
     * the rule's rounding, every mean from it over such an interval lies on
     * one side outside its tolerance.
     */
    bool MeansMayHold(std::size_t start, std::size_t end);

    const Criteria &criteria_;
    std::vector<std::size_t> subjects_;      /* toleranced */
    std::vector<std::size_t> rangeBounded_;  /* of those, by place in subjects_: referenced to their own mean */
    Fifo<Sample> rows_;                      /* kept, from frontIndex_ */
    Fifo<double> values_;                    /* theirs, subjects_.size() a row */
    std::size_t frontIndex_ = 0;             /* absolute index of rows_[0] */
    std::size_t nextIndex_ = 0;              /* absolute index of the next row */
    std::vector<Fifo<Extreme>> maxima_, minima_; /* per rangeBounded_, over the scan's rows and the new one */
    /* The scan: rows start_ .. scanEnd_ - 1 added up in sums_. */
    std::size_t start_ = 0, scanEnd_ = 0;
    double startTime_ = 0.0, lastTime_ = 0.0;
    std::size_t startLine_ = 0, lastLine_ = 0;
    bool startCandidate_ = false;
    std::vector<Sums> sums_;                 /* per subjects_ */
    std::vector<std::size_t> meanHeld_;      /* by place in subjects_: with a --tolerance-mean */
    /* For MeansMayHold, over the kept rows from batchFrom_ to batchEnd_: per meanHeld_, the suffix extremes. */
    std::size_t batchFrom_ = 0, batchEnd_ = 0;
    bool batchValid_ = false;
    std::vector<std::vector<long double>> lower_, upper_, lowestAfter_, highestAfter_;
    bool haveBest_ = false;
    std::size_t best_ = 0, bestLine_ = 0;
    double bestTime_ = 0.0;
    bool havePrevious_ = false;
    double previousTime_ = 0.0;
    std::size_t mostHeld_ = 0;
    std::vector<SteadyInterval> found_;
};

} // namespace tovrane::accounting::steady
#endif
