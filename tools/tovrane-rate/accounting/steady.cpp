#include "steady.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numbers.h"
#include "option_problem.h"

namespace tovrane::accounting::steady {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/* The one arithmetic of steady.h, for the check's table and the finder alike. */
double MeanOf(const Sums &a) { return a.sum / static_cast<double>(a.n); }

double ReferenceOf(const Criteria &c, std::size_t subject, double mean)
{
    return c.setGiven[subject] ? c.set[subject] : mean;
}

/* max(max - r, r - min); whether the max's reading is the one (ties: the max). */
double LargestDeviation(const Sums &a, double r, bool *atMax)
{
    const double up = a.max - r;
    const double down = r - a.min;
    *atMax = up >= down;
    return *atMax ? up : down;
}

bool Holds(const Criteria &c, std::size_t subject, const Sums &a)
{
    if (!a.finite || a.n == 0) return false;
    const double mean = MeanOf(a);
    const double r = ReferenceOf(c, subject, mean);
    if (c.reading[subject].given) {
        bool atMax = false;
        if (!(LargestDeviation(a, r, &atMax) <= c.reading[subject].About(r))) return false;
    }
    if (c.mean[subject].given && !(std::fabs(mean - r) <= c.mean[subject].About(r))) return false;
    return true;
}

/*
 * Necessary for any interval of these rows, and only harder to meet as
 * rows are added: the range a tolerance about the rows' own mean allows.
 * Loosened beyond the rounding of the check's arithmetic, so that it never
 * refuses an interval the check would pass.
 */
bool RangeAllowed(const Tolerance &t, double min, double max)
{
    constexpr double kLoose = 1.0 + 1e-9;
    if (!t.percent) return 0.5 * max - 0.5 * min <= t.amount * kLoose; /* halves: no overflow */
    /* |x - m| <= c|m| for every x: all of one sign, and max / min at most (1 + c) / (1 - c). */
    const double c = (t.amount / 100.0) * (1.0 + 1e-6);
    if (!(c < 1.0)) return true;
    if (min > 0.0) return max * (1.0 - c) <= (min * (1.0 + c)) * (1.0 + 1e-12);
    if (max < 0.0) return -min * (1.0 - c) <= (-max * (1.0 + c)) * (1.0 + 1e-12);
    return min == 0.0 && max == 0.0;
}

/* The option that names subject first, for a refusal of all three. */
const char *NamingOption(const Criteria &criteria, std::size_t subject)
{
    return criteria.reading[subject].given ? "--tolerance"
           : criteria.mean[subject].given  ? "--tolerance-mean"
                                           : "--set";
}

bool Named(const Criteria &criteria, std::size_t subject)
{
    return criteria.Toleranced(subject) || criteria.setGiven[subject];
}

/* A quantity the rows are not rated with cannot be held to a tolerance. */
void RefuseUnused(const Criteria &criteria, const domain::OperatingPoint &point)
{
    for (const std::size_t q :
         {domain::kDewpointQuantity, domain::kHumidityQuantity, domain::kVoltageQuantity, domain::kCurrentQuantity}) {
        const bool unused = q == domain::kDewpointQuantity ? !point.dewpointMeasured
                            : q == domain::kHumidityQuantity ? point.dewpointMeasured
                                                     : point.electricalPowerMeasured;
        if (!unused || !Named(criteria, q)) continue;
        throw base::OptionError({NamingOption(criteria, q), SubjectName(q), true,
                           q == domain::kDewpointQuantity ? "names the dew point, which this log does not measure"
                           : q == domain::kHumidityQuantity
                               ? "names the humidity, which this log is not rated with (its dew point is measured)"
                               : "names a quantity this log is not rated with (its electrical power is measured)"});
    }
    const std::size_t unused = point.pressureMeasured ? domain::kAltitudeQuantity : domain::kPressureQuantity;
    if (!Named(criteria, unused)) return;
    throw base::OptionError({NamingOption(criteria, unused), SubjectName(unused), true,
                       point.pressureMeasured ? "names the altitude, which this log is not rated with (its pressure "
                                                "is measured)"
                                              : "names the air pressure, which this log does not measure (it is "
                                                "modelled from the altitude)"});
}

constexpr std::size_t kDensityFigure = base::IndexOfField(domain::kFigures, &domain::Rating::density);
constexpr std::size_t kCpFigure = base::IndexOfField(domain::kFigures, &domain::Rating::cp);
constexpr std::size_t kMassFlowFigure = base::IndexOfField(domain::kFigures, &domain::Rating::massFlow);
constexpr std::size_t kCopFigure = base::IndexOfField(domain::kFigures, &domain::Rating::cop);

/* The quantities a row's figure is rated from (rating.cpp's Rate), as point rates them. */
domain::QuantityFlags InputsOf(std::size_t figure, const domain::OperatingPoint &point)
{
    domain::QuantityFlags in{};
    const auto add = [&](std::size_t other) {
        const domain::QuantityFlags more = InputsOf(other, point);
        for (std::size_t q = 0; q < domain::kQuantityCount; ++q) in[q] = in[q] || more[q];
    };
    if (figure == kDensityFigure) {
        in[point.pressureMeasured ? domain::kPressureQuantity : domain::kAltitudeQuantity] = true;
        in[point.dewpointMeasured ? domain::kDewpointQuantity : domain::kHumidityQuantity] = true;
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::inlet)] = true;
        /* At the outlet, the humidity there is the inlet's carried over. */
        if (point.airflowAt == domain::AirflowAt::kOutlet)
            in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::outlet)] = true;
    } else if (figure == kCpFigure) {
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::inlet)] = true;
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::outlet)] = true;
    } else if (figure == kMassFlowFigure) {
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::airflow)] = true;
        add(kDensityFigure);
    } else if (figure == domain::kHeatPowerFigure) {
        add(kMassFlowFigure);
        add(kCpFigure);
    } else if (figure == domain::kElectricalPowerFigure) {
        if (point.electricalPowerMeasured) {
            in[domain::kElectricalPowerQuantity] = true;
        } else {
            in[domain::kVoltageQuantity] = in[domain::kCurrentQuantity] = true;
        }
    } else if (figure == kCopFigure) {
        add(domain::kHeatPowerFigure);
        add(domain::kElectricalPowerFigure);
    }
    return in;
}

/* A constant cannot be held to a tolerance: every row reads the same, so no check could fail. */
void RefuseConstant(const Criteria &criteria, const domain::OperatingPoint &point,
                    const domain::QuantityFlags &column, const domain::QuantityFlags &option)
{
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        if (!Named(criteria, s)) continue;
        const char *name = SubjectName(s, point.mode);
        std::string why;
        if (s < domain::kQuantityCount) {
            if (column[s]) continue;
            why = std::string("is not a column of this log (every row takes ") +
                  (option[s] ? std::string("the option --") + name
                             : "its default " + base::Shortest(point.*domain::kQuantities[s].field)) +
                  ": a constant, which no tolerance can check)";
        } else {
            const domain::QuantityFlags inputs = InputsOf(s - domain::kQuantityCount, point);
            std::string names;
            bool fromLog = false;
            for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
                if (!inputs[q]) continue;
                fromLog = fromLog || column[q];
                names += std::string(names.empty() ? "" : ", ") + domain::kQuantities[q].name;
            }
            if (fromLog) continue;
            why = "is rated from " + names +
                  ", none of them a column of this log (a constant, which no tolerance can check)";
        }
        throw base::OptionError({NamingOption(criteria, s), name, true, why});
    }
}

} // namespace

const char *SubjectName(std::size_t subject, domain::Mode mode)
{
    return subject < domain::kQuantityCount
               ? domain::kQuantities[subject].name
               : domain::FigureName(subject - domain::kQuantityCount, mode);
}

void RefuseUncheckable(const Criteria &criteria, const domain::OperatingPoint &point,
                       const domain::QuantityFlags &column, const domain::QuantityFlags &option)
{
    RefuseUnused(criteria, point);
    RefuseConstant(criteria, point, column, option);
}

const char *SubjectLabel(std::size_t subject, domain::Mode mode)
{
    return subject < domain::kQuantityCount ? domain::kQuantities[subject].word
                                            : domain::FigureLabel(subject - domain::kQuantityCount, mode);
}

const char *SubjectUnit(std::size_t subject)
{
    return subject < domain::kQuantityCount ? domain::kQuantities[subject].unit
                                            : domain::kFigures[subject - domain::kQuantityCount].personUnit;
}

namespace {
/* A measured electrical power is the figure of the same name: the figure is the one subject, measured or not. */
bool Subject(std::size_t s) { return s != domain::kElectricalPowerQuantity; }
} // namespace

std::size_t FindSubject(std::string_view name)
{
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        /* A cooling run's names of the figures too (cooling_power, eer). */
        if (Subject(s) && (name == SubjectName(s) || name == SubjectName(s, domain::Mode::kCooling))) return s;
    }
    return kSubjectCount;
}

std::string SubjectNames()
{
    std::string names;
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        if (Subject(s)) names += std::string(names.empty() ? "" : ", ") + SubjectName(s);
    }
    return names;
}

double Tolerance::About(double reference) const
{
    return percent ? (std::fabs(reference) * amount) / 100.0 : amount;
}

bool Criteria::Any() const
{
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        if (Toleranced(s)) return true;
    }
    return false;
}

bool ParseTolerance(std::string_view text, bool percentAllowed, std::size_t *subject, Tolerance *tolerance,
                    std::string *why)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        *why = percentAllowed ? "is not QUANTITY=TOL (e.g. inlet=0.3 or airflow=5%)"
                              : "is not QUANTITY=VALUE (e.g. inlet=7)";
        return false;
    }
    const std::string_view name = base::TrimBlanks(text.substr(0, equals));
    *subject = FindSubject(name);
    if (*subject == kSubjectCount) {
        *why = "names no quantity or figure '" + std::string(name) + "' (one of: " + SubjectNames() + ")";
        return false;
    }
    std::string_view number = base::TrimBlanks(text.substr(equals + 1));
    Tolerance t;
    t.given = true;
    if (percentAllowed && !number.empty() && number.back() == '%') {
        t.percent = true;
        number.remove_suffix(1);
    }
    const char *reason = nullptr;
    if (!base::ParseNumber(number, false, &t.amount, &reason)) {
        *why = std::string("has a value that ") + reason;
        return false;
    }
    if (!std::isfinite(t.amount) || (percentAllowed && t.amount < 0.0)) {
        *why = percentAllowed ? "has a tolerance that is not a finite number of 0 or more"
                              : "has a value that is not a finite number";
        return false;
    }
    *tolerance = t;
    return true;
}

bool ParseDuration(std::string_view text, double *seconds, std::string *why)
{
    text = base::TrimBlanks(text);
    double scale = 1.0;
    const auto suffix = [&](std::string_view unit, double factor) {
        if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
            text.remove_suffix(unit.size());
            scale = factor;
            return true;
        }
        return false;
    };
    (void)(suffix("min", 60.0) || suffix("h", 3600.0) || suffix("s", 1.0));
    const char *reason = nullptr;
    double value = 0.0;
    if (!base::ParseNumber(text, false, &value, &reason)) {
        *why = std::string(reason) + " (a duration: seconds, or with s, min or h: 90, 30min, 1h)";
        return false;
    }
    *seconds = value * scale;
    if (!std::isfinite(*seconds) || !(*seconds > 0.0)) {
        *why = "is not a positive, finite duration";
        return false;
    }
    return true;
}

double ValueOf(std::size_t subject, const RatedRow &row)
{
    return subject < domain::kQuantityCount ? row.point->*domain::kQuantities[subject].field
                                    : row.rating->*domain::kFigures[subject - domain::kQuantityCount].field;
}

Verdict Judge(const Criteria &c, std::size_t subject, const Accumulator &accumulator)
{
    const Sums &a = accumulator.sums;
    Verdict v;
    v.subject = subject;
    v.referenceIsSet = c.setGiven[subject];
    v.mean = a.n > 0 ? MeanOf(a) : kNaN;
    v.reference = ReferenceOf(c, subject, v.mean);
    v.readingChecked = c.reading[subject].given;
    v.meanChecked = c.mean[subject].given;
    v.readingTolerance = c.reading[subject].About(v.reference);
    v.meanTolerance = c.mean[subject].About(v.reference);
    if (!a.finite) {
        v.haveWorst = true;
        v.worstReading = accumulator.firstNonFinite;
        v.worstLine = accumulator.nonFiniteLine;
        v.worstTime = accumulator.nonFiniteTime;
        v.largestDeviation = std::fabs(accumulator.firstNonFinite - v.reference);
    } else if (a.haveRange) {
        bool atMax = false;
        v.largestDeviation = LargestDeviation(a, v.reference, &atMax);
        v.haveWorst = true;
        v.worstReading = atMax ? a.max : a.min;
        v.worstLine = atMax ? accumulator.maxLine : accumulator.minLine;
        v.worstTime = atMax ? accumulator.maxTime : accumulator.minTime;
    } else {
        v.largestDeviation = kNaN;
    }
    v.meanDeviation = v.mean - v.reference;
    v.readingHolds = a.finite && v.largestDeviation <= v.readingTolerance;
    v.meanHolds = a.finite && std::fabs(v.meanDeviation) <= v.meanTolerance;
    v.holds = Holds(c, subject, a);
    return v;
}

Check::Check(const Criteria &criteria) : criteria_(criteria)
{
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        if (criteria.Toleranced(s)) subjects_.push_back(s);
    }
    accumulators_.resize(subjects_.size());
}

void Check::Row(const RatedRow &row)
{
    ++rows_;
    for (std::size_t k = 0; k < subjects_.size(); ++k) {
        accumulators_[k].Add(ValueOf(subjects_[k], row), row.line, row.timeSeconds);
    }
}

CheckResult Check::Result() const
{
    CheckResult result;
    result.rows = rows_;
    result.holds = rows_ > 0;
    for (std::size_t k = 0; k < subjects_.size(); ++k) {
        result.verdicts.push_back(Judge(criteria_, subjects_[k], accumulators_[k]));
        result.holds = result.holds && result.verdicts.back().holds;
    }
    return result;
}

std::vector<SteadyInterval> LongestFirst(std::vector<SteadyInterval> intervals)
{
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const SteadyInterval &a, const SteadyInterval &b) { return a.seconds() > b.seconds(); });
    return intervals;
}

Finder::Finder(const Criteria &criteria) : criteria_(criteria)
{
    for (std::size_t s = 0; s < kSubjectCount; ++s) {
        if (!criteria.Toleranced(s)) continue;
        if (criteria.reading[s].given && !criteria.setGiven[s]) rangeBounded_.push_back(subjects_.size());
        if (criteria.mean[s].given) meanHeld_.push_back(subjects_.size());
        subjects_.push_back(s);
    }
    maxima_.resize(rangeBounded_.size());
    minima_.resize(rangeBounded_.size());
    sums_.resize(subjects_.size());
    lower_.resize(meanHeld_.size());
    upper_.resize(meanHeld_.size());
    lowestAfter_.resize(meanHeld_.size());
    highestAfter_.resize(meanHeld_.size());
}

bool Finder::MeansMayHold(std::size_t start, std::size_t end)
{
    if (meanHeld_.empty()) return true;
    if (!(criteria_.steadyForSeconds > 0.0)) return true;
    if (!batchValid_ || batchEnd_ != end || start < batchFrom_) {
        /*
         * With r the set value and W its tolerance widened by the rule's
         * rounding, a mean over rows i..j-1 within W of r is
         * |D(j) - D(i)| <= W (j - i), D the prefix sums of x - r: so
         * lower(j) = D(j) - W j <= lower(i) and upper(j) = D(j) + W j >= upper(i).
         */
        batchValid_ = true;
        batchFrom_ = start;
        batchEnd_ = end;
        const std::size_t n = end - start;
        for (std::size_t k = 0; k < meanHeld_.size(); ++k) {
            const std::size_t place = meanHeld_[k], s = subjects_[place];
            const double r = criteria_.set[s];
            long double largest = 0.0L;
            for (std::size_t i = start; i < end; ++i) {
                largest = std::max(largest, std::fabs(static_cast<long double>(Value(i, place))));
            }
            const long double tolerance = criteria_.mean[s].About(r);
            const long double scale = largest + std::fabs(static_cast<long double>(r)) + tolerance;
            /* The rule's sum and divisions round within (n + 4) 2^-50 of the scale; more, for these sums. */
            const long double widened = (tolerance + 2.0L * (static_cast<long double>(n) + 4.0L) * 0x1p-50L * scale) *
                                            (1.0L + 1e-6L) +
                                        0x1p-30L * scale;
            std::vector<long double> &lower = lower_[k], &upper = upper_[k];
            lower.assign(n + 1, 0.0L);
            upper.assign(n + 1, 0.0L);
            long double d = 0.0L;
            for (std::size_t i = 0; i <= n; ++i) {
                const long double j = static_cast<long double>(i);
                lower[i] = d - widened * j;
                upper[i] = d + widened * j;
                if (i < n) d += static_cast<long double>(Value(start + i, place)) - r;
            }
            std::vector<long double> &lowest = lowestAfter_[k], &highest = highestAfter_[k];
            lowest.assign(n + 1, 0.0L);
            highest.assign(n + 1, 0.0L);
            lowest[n] = lower[n];
            highest[n] = upper[n];
            for (std::size_t i = n; i-- > 0;) {
                lowest[i] = std::min(lowest[i + 1], lower[i]);
                highest[i] = std::max(highest[i + 1], upper[i]);
            }
        }
    }
    /* Only the ends at least --steady-for after the start: the first of them by its time. */
    const double earliestEnd = rows_[start - frontIndex_].time + criteria_.steadyForSeconds;
    std::size_t lo = start, hi = end;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (rows_[mid - frontIndex_].time >= earliestEnd) hi = mid;
        else lo = mid + 1;
    }
    if (lo == end) return false; /* no row lasts long enough after it */
    const std::size_t i = start - batchFrom_, j = lo + 1 - batchFrom_;
    for (std::size_t k = 0; k < meanHeld_.size(); ++k) {
        if (lowestAfter_[k][j] > lower_[k][i] || highestAfter_[k][j] < upper_[k][i]) return false;
    }
    return true;
}

/* A row no interval may hold: a reading not finite, or beyond its tolerance of a set value. */
bool Finder::RowBreaks(const RatedRow &row) const
{
    for (const std::size_t s : subjects_) {
        const double x = ValueOf(s, row);
        if (!(x - x == 0.0)) return true;
        if (criteria_.reading[s].given && criteria_.setGiven[s]) {
            const double r = criteria_.set[s];
            const double tolerance = criteria_.reading[s].About(r);
            /* As the check's max - r and r - min, with this reading as the max and the min. */
            if (!(x - r <= tolerance) || !(r - x <= tolerance)) return true;
        }
    }
    return false;
}

bool Finder::BoundHolds() const
{
    for (std::size_t k = 0; k < rangeBounded_.size(); ++k) {
        const std::size_t s = subjects_[rangeBounded_[k]];
        if (!RangeAllowed(criteria_.reading[s], minima_[k].front().value, maxima_[k].front().value)) return false;
    }
    return true;
}

void Finder::WeighLast(double nextTime)
{
    if (!startCandidate_ || !(nextTime > lastTime_) || !(lastTime_ - startTime_ >= criteria_.steadyForSeconds)) {
        return;
    }
    for (std::size_t k = 0; k < subjects_.size(); ++k) {
        if (!Holds(criteria_, subjects_[k], sums_[k])) return;
    }
    haveBest_ = true;
    best_ = scanEnd_ - 1;
    bestTime_ = lastTime_;
    bestLine_ = lastLine_;
}

void Finder::Add(std::size_t index)
{
    const Sample &sample = rows_[index - frontIndex_];
    if (scanEnd_ == start_) {
        startTime_ = sample.time;
        startLine_ = sample.line;
        startCandidate_ = sample.startCandidate;
    } else {
        WeighLast(sample.time);
    }
    for (std::size_t k = 0; k < subjects_.size(); ++k) sums_[k].Add(Value(index, k));
    lastTime_ = sample.time;
    lastLine_ = sample.line;
    ++scanEnd_;
}

/*
 * Rows before the next scan's start can go: after the longest interval so
 * far, else after the start (once the start is added up; before, from it).
 */
void Finder::Trim()
{
    const std::size_t keepFrom = haveBest_ ? best_ + 1 : scanEnd_ > start_ ? start_ + 1 : start_;
    while (!rows_.empty() && frontIndex_ < keepFrom) {
        rows_.pop_front();
        for (std::size_t k = 0; k < subjects_.size(); ++k) values_.pop_front();
        ++frontIndex_;
    }
}

void Finder::Resolve(double nextTime, bool stretchEnds)
{
    WeighLast(nextTime);
    std::size_t next = start_ + 1;
    if (haveBest_) {
        found_.push_back(
            {startTime_, bestTime_, startLine_, bestLine_, static_cast<std::uint64_t>(best_ - start_ + 1)});
        next = best_ + 1;
    }
    const std::size_t end = scanEnd_;
    Trim();
    /*
     * A row at the time of the row before it starts no interval; nor, once
     * the stretch ends here, one from which no mean can hold. (Before, the
     * scan from a later start may go on past end.)
     */
    while (next < end &&
           (!rows_[next - frontIndex_].startCandidate || (stretchEnds && !MeansMayHold(next, end)))) {
        ++next;
    }
    start_ = scanEnd_ = next;
    haveBest_ = false;
    for (Sums &sum : sums_) sum = Sums{};
    for (std::size_t k = 0; k < rangeBounded_.size(); ++k) {
        while (!maxima_[k].empty() && maxima_[k].front().index < next) maxima_[k].pop_front();
        while (!minima_[k].empty() && minima_[k].front().index < next) minima_[k].pop_front();
    }
    for (std::size_t i = next; i < end; ++i) Add(i);
    Trim();
}

void Finder::Flush(double nextTime)
{
    while (scanEnd_ > start_) Resolve(nextTime, true);
    rows_.clear();
    values_.clear();
    batchValid_ = false;
    frontIndex_ = start_ = scanEnd_ = nextIndex_;
    for (auto &extremes : maxima_) extremes.clear();
    for (auto &extremes : minima_) extremes.clear();
}

void Finder::Row(const RatedRow &row)
{
    if (!row.timed) return;
    const bool startCandidate = !havePrevious_ || row.timeSeconds > previousTime_;
    havePrevious_ = true;
    previousTime_ = row.timeSeconds;
    if (row.interval.exists && !row.interval.integrated) Flush(row.timeSeconds); /* a gap */
    if (RowBreaks(row)) {
        Flush(row.timeSeconds);
        return;
    }
    const std::size_t index = nextIndex_++;
    if (rows_.empty()) frontIndex_ = index;
    rows_.push_back({row.timeSeconds, row.line, startCandidate});
    for (const std::size_t s : subjects_) values_.push_back(ValueOf(s, row));
    mostHeld_ = std::max(mostHeld_, rows_.size());
    for (std::size_t k = 0; k < rangeBounded_.size(); ++k) {
        const double x = Value(index, rangeBounded_[k]);
        Fifo<Extreme> &maxima = maxima_[k], &minima = minima_[k];
        while (!maxima.empty() && maxima.back().value <= x) maxima.pop_back();
        maxima.push_back({index, x});
        while (!minima.empty() && minima.back().value >= x) minima.pop_back();
        minima.push_back({index, x});
    }
    /* Every scan that cannot reach this row is complete: resolve it now. */
    while (scanEnd_ > start_ && !BoundHolds()) Resolve(row.timeSeconds, false);
    Add(index);
    Trim();
}

void Finder::Finish() { Flush(std::numeric_limits<double>::infinity()); }

} // namespace tovrane::accounting::steady