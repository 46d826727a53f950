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
 * intervals the finder lists; tests/rate/accounting/steady_finder_test.cpp
 * holds it to a brute force.
 */
#ifndef TOVRANE_RATE_STEADY_H
#define TOVRANE_RATE_STEADY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display_units.h"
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
/* What a subject measures, for a person's display units (display_units.h). */
domain::Measure SubjectMeasure(std::size_t subject, domain::Mode mode);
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

/* The intervals longest first (equal ones earliest first). */
std::vector<SteadyInterval> LongestFirst(std::vector<SteadyInterval> intervals);

/*
 * A start is tried at least every --steady-for / kStartsPerSteadyFor after
 * one from which no interval holds (docs/csv.md, "Steady intervals").
 */
inline constexpr int kStartsPerSteadyFor = 30;

/*
 * The finder of the steady intervals (docs/csv.md, "Steady intervals"), in
 * one pass and without keeping rows. Each start that may still begin an
 * interval is a scan adding up the rows from it, the rule's own sums: the
 * current start, and while it is not yet --steady-for long, the starts
 * that follow it if it fails (one every --steady-for / kStartsPerSteadyFor
 * at most), or once it holds, the start after its interval's end so far.
 * So at most kStartsPerSteadyFor + 3 scans are kept, whatever the log.
 */
class Finder final : public RowObserver {
public:
    explicit Finder(const Criteria &criteria);
    void Row(const RatedRow &row) override;
    void Finish() override;
    /* In time order. */
    const std::vector<SteadyInterval> &intervals() const { return found_; }
    /* The most scans kept at once and the readings added up into them: the finder's memory and work. */
    std::size_t mostScansKept() const { return mostKept_; }
    std::uint64_t readingsAdded() const { return added_; }

private:
    struct Scan {
        double startTime = 0.0;
        std::size_t startLine = 0;
        std::uint64_t startRow = 0;
        /* Its check held, and so has every end since: its interval so far ends at best*. */
        bool holding = false;
        /* A range no tolerance about its own mean allows: no interval from it holds any more. */
        bool dead = false;
        double bestTime = 0.0;
        std::size_t bestLine = 0;
        std::uint64_t bestRow = 0;
    };
    struct End {
        double time;
        std::size_t line;
        std::uint64_t row;
    };
    bool RowBreaks(const RatedRow &row) const;
    /* The scans on slots reused in start order, sums_ holding subjects_.size() per slot. */
    Scan &At(std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
    Sums *SumsAt(std::size_t i) { return sums_.data() + ((head_ + i) % slots_.size()) * subjects_.size(); }
    /* A scan from this row, index among the timed rows, its readings in values_. */
    void Open(const RatedRow &row, std::uint64_t index);
    void PopFront();
    bool AllHold(std::size_t i);
    void List(const Scan &scan);
    /* An end of the rule (earlier than the row after it): the front scan weighed there, the next if it fails. */
    void EndAt(const End &end);
    /* Scans whose range no tolerance allows are done: the front one's interval listed, the next one on. */
    void ResolveDead();
    /* At a gap, a row no interval may hold, or the log's end: a holding scan's interval listed, every scan dropped. */
    void Close();

    const Criteria &criteria_;
    std::vector<std::size_t> subjects_;      /* toleranced */
    std::vector<std::size_t> rangeBounded_;  /* of those, by place in subjects_: referenced to their own mean */
    double step_ = 0.0;                      /* --steady-for / kStartsPerSteadyFor */
    std::vector<Scan> slots_;
    std::vector<Sums> sums_;
    std::size_t head_ = 0, count_ = 0;
    std::vector<double> values_;             /* the row's, per subjects_ */
    /* The next start: any row later than the one before it, or one at least step_ after anchor_. */
    bool anyStart_ = true;
    double anchor_ = 0.0;
    /* The front scan held at the row before: the next scan starts at this row. */
    bool openAfterEnd_ = false;
    bool havePrevious_ = false;
    End previous_{0.0, 0, 0};
    std::uint64_t rowIndex_ = 0;
    std::size_t mostKept_ = 0;
    std::uint64_t added_ = 0;
    std::vector<SteadyInterval> found_;
};

} // namespace tovrane::accounting::steady
#endif
