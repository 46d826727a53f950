#include "plot_columns.h"

#include <algorithm>

#include <cmath>

namespace tovrane::accounting {

void Extent::Add(double value)
{
    if (!std::isfinite(value)) return;
    if (count == 0) {
        first = min = max = value;
    } else {
        if (value < min) min = value;
        if (value > max) max = value;
    }
    last = value;
    ++count;
}

void Extent::Merge(const Extent &later)
{
    if (later.count == 0) return;
    if (count == 0) {
        *this = later;
        return;
    }
    if (later.min < min) min = later.min;
    if (later.max > max) max = later.max;
    last = later.last;
    count += later.count;
}

void Column::Merge(const Column &later)
{
    if (later.rows == 0) return;
    if (rows == 0) {
        *this = later;
        return;
    }
    gapInside = gapInside || later.gapBefore || later.gapInside;
    lastTime = later.lastTime;
    rows += later.rows;
    for (std::size_t s = 0; s < kSeriesCount; ++s) series[s].Merge(later.series[s]);
}

void ColumnBinner::Add(const Sample &sample)
{
    if (rows_ == 0) t0_ = sample.time;
    tLast_ = sample.time;
    double k = std::floor((sample.time - t0_) / width_);
    while (k >= static_cast<double>(kFineBins) && std::isfinite(2.0 * width_)) {
        Coarsen();
        k = std::floor((sample.time - t0_) / width_);
    }
    /* A span beyond the doubles' range (t - t0 overflows): the last bin. */
    if (!(k < static_cast<double>(kFineBins))) k = static_cast<double>(kFineBins - 1);
    Column &bin = bins_[static_cast<std::size_t>(k)];
    if (bin.rows == 0) {
        bin.firstTime = sample.time;
        bin.gapBefore = sample.afterGap;
    } else if (sample.afterGap) {
        bin.gapInside = true;
    }
    bin.lastTime = sample.time;
    ++bin.rows;
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
        if (!std::isfinite(sample.value[s])) ++nonFinite_[s];
        bin.series[s].Add(sample.value[s]);
    }
    ++rows_;
}

/* Twice the width: bins 2j and 2j+1 become bin j. */
void ColumnBinner::Coarsen()
{
    for (std::size_t j = 0; j < kFineBins / 2; ++j) {
        Column merged = bins_[2 * j];
        merged.Merge(bins_[2 * j + 1]);
        bins_[j] = merged;
    }
    for (std::size_t j = kFineBins / 2; j < kFineBins; ++j) bins_[j] = Column{};
    width_ *= 2.0;
}

std::size_t ColumnBinner::binsUsed() const
{
    if (rows_ == 0) return 0;
    const double last = std::floor((tLast_ - t0_) / width_);
    return last < static_cast<double>(kFineBins) ? static_cast<std::size_t>(last) + 1 : kFineBins;
}

std::vector<Column> ColumnBinner::Columns(std::size_t columns) const
{
    std::vector<Column> out(columns);
    const std::uint64_t n = binsUsed();
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t c = ((2 * k + 1) * columns) / (2 * n);
        out[static_cast<std::size_t>(c)].Merge(bins_[static_cast<std::size_t>(k)]);
    }
    return out;
}

namespace {

/* One step over both spans, with the lowest and the highest COP of both. */
PeriodStep Merged(const PeriodStep &a, const PeriodStep &b)
{
    return {{a.span.from, b.span.to}, std::min(a.low, b.low), std::max(a.high, b.high)};
}

} // namespace

void PlotFeed::Row(const RatedRow &row)
{
    ++rowNumber_;
    if (row.timed && row.scale != nullptr && time_.form == log::TimeScale::Form::kRows) {
        time_ = *row.scale;
    }
    Sample s;
    s.time = row.timed ? row.timeSeconds : static_cast<double>(rowNumber_);
    s.afterGap = row.interval.exists && !row.interval.integrated;
    s.value[kHeat] = row.rating->heatPower;
    s.value[kElectrical] = row.rating->electricalPower;
    s.value[kCop] = row.rating->cop;
    s.value[kInlet] = row.point->inlet;
    s.value[kOutlet] = row.point->outlet;
    s.value[kAirflow] = row.point->airflow;
    binner_.Add(s);
}

void PlotFeed::Period(const PeriodFigures &period)
{
    const PeriodStep step{{period.startSeconds, period.endSeconds}, period.cop, period.cop};
    if (!periods_.empty() && lastStepPeriods_ < periodsPerStep_) {
        periods_.back() = Merged(periods_.back(), step);
        ++lastStepPeriods_;
    } else {
        periods_.push_back(step);
        lastStepPeriods_ = 1;
    }
    if (periods_.size() <= kMostPeriodSteps) return;
    /* Bounded memory and page: neighbours merge in pairs, and every step from now on holds twice as many. */
    std::vector<PeriodStep> merged;
    for (std::size_t i = 0; i + 1 < periods_.size(); i += 2) merged.push_back(Merged(periods_[i], periods_[i + 1]));
    if (periods_.size() % 2 != 0) merged.push_back(periods_.back());
    else lastStepPeriods_ += periodsPerStep_;
    periods_ = std::move(merged);
    periodsPerStep_ *= 2;
}

} // namespace tovrane::accounting