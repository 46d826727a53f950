#include "steady.h"

#include "moist_air.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "moist_air.h"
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
    /* The outlet's moisture and the latent figures: only where the log has them. */
    for (const std::size_t q : {domain::kOutletHumidityQuantity, domain::kOutletDewpointQuantity,
                                domain::kCondensateQuantity}) {
        if (domain::IsMeasured(point, q) || !Named(criteria, q)) continue;
        throw base::OptionError({NamingOption(criteria, q), SubjectName(q), true,
                                 "names a quantity this log does not measure (or is not rated with)"});
    }
    for (const std::size_t f : {domain::kLatentPowerFigure, domain::kTotalCoolingPowerFigure}) {
        const std::size_t s = domain::kQuantityCount + f;
        if (domain::RatesLatent(point) || !Named(criteria, s)) continue;
        throw base::OptionError({NamingOption(criteria, s), SubjectName(s, point.mode), true,
                                 "names a figure this log does not rate (a cooling run with the outlet humidity or "
                                 "dew point measured rates it)"});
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
        /* At the outlet, the humidity there is the inlet's carried over, or the outlet's measured one. */
        if (point.airflowAt == domain::AirflowAt::kOutlet) {
            in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::outlet)] = true;
            if (point.outletHumidityMeasured) in[domain::kOutletHumidityQuantity] = true;
            else if (point.outletDewpointMeasured) in[domain::kOutletDewpointQuantity] = true;
        }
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
    } else if (figure == domain::kLatentPowerFigure || figure == domain::kTotalCoolingPowerFigure) {
        add(kMassFlowFigure);
        if (figure == domain::kTotalCoolingPowerFigure) add(domain::kHeatPowerFigure);
        in[point.pressureMeasured ? domain::kPressureQuantity : domain::kAltitudeQuantity] = true;
        in[point.dewpointMeasured ? domain::kDewpointQuantity : domain::kHumidityQuantity] = true;
        in[point.outletHumidityMeasured ? domain::kOutletHumidityQuantity : domain::kOutletDewpointQuantity] = true;
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::inlet)] = true;
        in[base::IndexOfField(domain::kQuantities, &domain::OperatingPoint::outlet)] = true;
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

domain::Measure SubjectMeasure(std::size_t subject, domain::Mode mode)
{
    return subject < domain::kQuantityCount ? domain::QuantityMeasure(subject)
                                            : domain::FigureMeasure(subject - domain::kQuantityCount, mode);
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
        subjects_.push_back(s);
    }
    step_ = criteria.steadyForSeconds / kStartsPerSteadyFor;
    values_.resize(subjects_.size());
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

void Finder::Open(const RatedRow &row, std::uint64_t index)
{
    if (count_ == slots_.size()) {
        /* Grown once to the most scans kept at once: kStartsPerSteadyFor + 3 at most. */
        std::vector<Scan> slots(std::max<std::size_t>(4, 2 * slots_.size()));
        std::vector<Sums> sums(slots.size() * subjects_.size());
        for (std::size_t i = 0; i < count_; ++i) {
            slots[i] = At(i);
            std::copy_n(SumsAt(i), subjects_.size(), sums.data() + i * subjects_.size());
        }
        slots_.swap(slots);
        sums_.swap(sums);
        head_ = 0;
    }
    Scan &scan = At(count_);
    scan = Scan{};
    scan.startTime = row.timeSeconds;
    scan.startLine = row.line;
    scan.startRow = index;
    Sums *sums = SumsAt(count_);
    for (std::size_t k = 0; k < subjects_.size(); ++k) {
        sums[k] = Sums{};
        sums[k].Add(values_[k]);
    }
    added_ += subjects_.size();
    ++count_;
    mostKept_ = std::max(mostKept_, count_);
    anchor_ = row.timeSeconds;
    anyStart_ = false;
}

void Finder::PopFront()
{
    head_ = (head_ + 1) % slots_.size();
    --count_;
}

bool Finder::AllHold(std::size_t i)
{
    const Sums *sums = SumsAt(i);
    for (std::size_t k = 0; k < subjects_.size(); ++k) {
        if (!Holds(criteria_, subjects_[k], sums[k])) return false;
    }
    return true;
}

void Finder::List(const Scan &scan)
{
    found_.push_back({scan.startTime, scan.bestTime, scan.startLine, scan.bestLine, scan.bestRow - scan.startRow + 1});
}

void Finder::EndAt(const End &end)
{
    while (count_ > 0) {
        Scan &front = At(0);
        if (front.dead) {
            if (front.holding) List(front);
            PopFront();
            continue;
        }
        if (!front.holding) {
            if (!(end.time - front.startTime >= criteria_.steadyForSeconds)) return;
            /* Its first end --steady-for after it: failing here, no interval starts at it. */
            if (!AllHold(0)) {
                PopFront();
                continue;
            }
            front.holding = true;
        } else if (!AllHold(0)) {
            List(front);
            PopFront();
            continue;
        }
        front.bestTime = end.time;
        front.bestLine = end.line;
        front.bestRow = end.row;
        /* The next scan starts after this end, at the row that brought it. */
        count_ = 1;
        openAfterEnd_ = true;
        return;
    }
}

void Finder::ResolveDead()
{
    while (count_ > 0 && At(0).dead) {
        if (At(0).holding) List(At(0));
        PopFront();
    }
}

void Finder::Close()
{
    if (count_ > 0 && At(0).holding) List(At(0));
    count_ = 0;
    head_ = 0;
    anyStart_ = true;
    openAfterEnd_ = false;
}

void Finder::Row(const RatedRow &row)
{
    if (!row.timed) return;
    const bool later = !havePrevious_ || row.timeSeconds > previous_.time;
    if (havePrevious_ && later) EndAt(previous_);
    if (row.interval.exists && !row.interval.integrated) Close(); /* a gap */
    const std::uint64_t index = rowIndex_++;
    havePrevious_ = true;
    previous_ = {row.timeSeconds, row.line, index};
    if (RowBreaks(row)) {
        Close();
        return;
    }
    for (std::size_t k = 0; k < subjects_.size(); ++k) values_[k] = ValueOf(subjects_[k], row);
    for (std::size_t i = 0; i < count_; ++i) {
        Scan &scan = At(i);
        if (scan.dead) continue;
        Sums *sums = SumsAt(i);
        for (std::size_t k = 0; k < subjects_.size(); ++k) sums[k].Add(values_[k]);
        added_ += subjects_.size();
        for (const std::size_t k : rangeBounded_) {
            if (!RangeAllowed(criteria_.reading[subjects_[k]], sums[k].min, sums[k].max)) scan.dead = true;
        }
    }
    ResolveDead();
    /* The start after the front's interval so far; else, while the front is not yet long enough, the next. */
    if (openAfterEnd_) {
        openAfterEnd_ = false;
        Open(row, index);
    } else if (later && (count_ == 0 ? anyStart_ || row.timeSeconds - anchor_ >= step_
                                     : !At(0).holding && row.timeSeconds - anchor_ >= step_)) {
        Open(row, index);
    }
}

void Finder::Finish()
{
    if (havePrevious_) EndAt(previous_);
    Close();
}

} // namespace tovrane::accounting::steady