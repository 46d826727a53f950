/*
 * plot_columns.h - a log's rows reduced, as they stream past, to what a
 * plot one pixel column wide can show of them (the page's plots): for each series the first,
 * the last, the smallest and the largest value of the rows in the column
 * (so a one-row spike still shows), in constant memory although the time
 * span of the log is only known at its end.
 *
 * The rule, exactly (tests/rate/report/report_test.py checks against it):
 *  - Fine bins of width w seconds start at the first row's time t0; a row
 *    at time t falls in bin k = floor((t - t0) / w).
 *  - w starts at 2^-20 s and doubles, merging bins in pairs, whenever a row
 *    would fall in bin kFineBins or later; so at the end w is the smallest
 *    2^-20 * 2^m with floor((tLast - t0) / w) < kFineBins, and every row is
 *    in the bin that rule gives (w is a power of two: the division is exact
 *    and merging pairs is the same as dividing k by 2).
 *  - The plot's time axis runs from t0 to t0 + n * w, n = floor((tLast -
 *    t0) / w) + 1 bins, over `columns` pixel columns; bin k is drawn in
 *    column floor((2k + 1) * columns / (2n)), the column holding the middle
 *    of the bin. With more than kFineBins / 2 bins in use for a span of
 *    more than a few seconds, a row lands in its own pixel column or the
 *    one beside it.
 * Non-finite values (a zero divisor's inf or NaN) are not plotted; they are
 * counted per series.
 *
 * Gaps (an interval the rating does not integrate) are kept the same way:
 * a column knows whether the interval before its first row is a gap (the
 * line from the column before is broken there) and whether a gap lies
 * between two of its own rows (the column is shaded).
 */
#ifndef TOVRANE_RATE_PLOT_COLUMNS_H
#define TOVRANE_RATE_PLOT_COLUMNS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "log_time.h"
#include "periods.h"
#include "run_accounting.h"

namespace tovrane::accounting {

/* The plotted series, in the order of Sample::value. */
enum Series : std::size_t { kHeat, kElectrical, kCop, kInlet, kOutlet, kAirflow, kSeriesCount };

/* One rated row as the plots see it; time in seconds on the log's axis. */
struct Sample {
    double time = 0.0;
    bool afterGap = false; /* the interval from the row before is a gap */
    double value[kSeriesCount] = {}; /* W, W, 1, degC, degC, m^3/h */
};

/* What one column (or fine bin) holds of one series. */
struct Extent {
    double first = 0.0, last = 0.0;
    double min = 0.0, max = 0.0;
    std::uint64_t count = 0; /* finite values */

    void Add(double value);
    void Merge(const Extent &later);
};

struct Column {
    std::uint64_t rows = 0;
    double firstTime = 0.0, lastTime = 0.0; /* s */
    bool gapBefore = false; /* before the first row */
    bool gapInside = false; /* between two of its rows */
    Extent series[kSeriesCount];

    void Merge(const Column &later);
};

inline constexpr std::size_t kFineBins = 2048;
inline constexpr double kFirstBinSeconds = 1.0 / 1048576.0; /* 2^-20 s */

class ColumnBinner {
public:
    ColumnBinner() : bins_(kFineBins) {}

    /* Rows in time order (a later row never has an earlier time). */
    void Add(const Sample &sample);

    std::uint64_t rows() const { return rows_; }
    double firstTime() const { return t0_; }
    double lastTime() const { return tLast_; }
    double binSeconds() const { return width_; }
    std::size_t binsUsed() const; /* n of the rule above; 0 without rows */
    std::uint64_t nonFinite(Series s) const { return nonFinite_[s]; }

    /* The bins mapped onto `columns` pixel columns (index = column). */
    std::vector<Column> Columns(std::size_t columns) const;

private:
    void Coarsen();

    std::vector<Column> bins_;
    std::uint64_t rows_ = 0;
    std::uint64_t nonFinite_[kSeriesCount] = {};
    double t0_ = 0.0, tLast_ = 0.0;
    double width_ = kFirstBinSeconds;
};

/* A stretch of the log's time axis, in seconds on that axis. */
struct TimeSpan {
    double from = 0.0, to = 0.0;
};

/*
 * One period's COP, drawn as a step over its span; or, once a run has more
 * periods than kMostPeriodSteps, neighbouring periods merged in pairs, the
 * lowest and the highest of their COPs (two steps, the periods' band).
 */
struct PeriodStep {
    TimeSpan span;
    double low = 0.0, high = 0.0;
};

inline constexpr std::size_t kMostPeriodSteps = 2048;

/*
 * Feeds the plots from the rating loop: every rated row (and, given as an
 * outside-window observer too, the rows outside the window), and the
 * periods when they are asked for. Without a time column the rows are
 * plotted against their number (1, 2, ...).
 */
class PlotFeed final : public RowObserver, public PeriodSink {
public:
    void Row(const RatedRow &row) override;
    void Period(const PeriodFigures &period) override;

    const ColumnBinner &binner() const { return binner_; }
    const std::vector<PeriodStep> &periods() const { return periods_; }
    /* The log's time form, known once a timed row has been seen. */
    log::TimeScale time() const { return time_; }

private:
    ColumnBinner binner_;
    std::vector<PeriodStep> periods_;
    std::size_t periodsPerStep_ = 1;  /* doubles each time the steps are merged in pairs */
    std::size_t lastStepPeriods_ = 0; /* how many the last step holds so far */
    log::TimeScale time_;
    std::uint64_t rowNumber_ = 0;
};

} // namespace tovrane::accounting
#endif
