/*
 * spread.h - minimum, maximum, mean and standard deviation of each quantity
 * and each figure over the rated rows, in one streaming pass, for a
 * steady-state check.
 *
 * Welford's method, per value x of the n-th row, in this order:
 *   delta = x - mean;  mean = mean + delta / n;  m2 = m2 + delta * (x - mean)
 * and the sample standard deviation sqrt(m2 / (n - 1)) (NaN below two
 * rows). The mean shown is the plain one, sum / n with the values summed
 * in row order: the one mean of each quantity and figure (Welford's
 * running mean serves m2 alone).
 */
#ifndef TOVRANE_RATE_SPREAD_H
#define TOVRANE_RATE_SPREAD_H

#include <cstdint>

#include "quantities.h"
#include "figures.h"
#include "run_accounting.h"
#include "run_description.h"

namespace tovrane::accounting {

/* NaN for a value with no rows (and the standard deviation below two). */
struct SpreadOf {
    double min = 0.0, max = 0.0, mean = 0.0, stddev = 0.0;
    double sum = 0.0; /* of the values, in row order */
};

struct SpreadFigures {
    domain::QuantityFlags used = {};
    SpreadOf quantity[domain::kQuantityCount];
    SpreadOf figure[domain::kFigureCount];
};

class Welford {
public:
    void Add(double x)
    {
        ++n_;
        if (n_ == 1) {
            min_ = max_ = x;
        } else {
            /* NaN sticks in min and max as it does in the mean. */
            min_ = x < min_ || x != x ? x : min_;
            max_ = x > max_ || x != x ? x : max_;
        }
        sum_ += x;
        const double delta = x - mean_;
        mean_ = mean_ + delta / static_cast<double>(n_);
        m2_ = m2_ + delta * (x - mean_);
    }
    SpreadOf Result() const;

private:
    std::uint64_t n_ = 0;
    double min_ = 0.0, max_ = 0.0, mean_ = 0.0, m2_ = 0.0, sum_ = 0.0;
};

class Spread final : public RowObserver {
public:
    /* used[q]: kQuantities[q] is rated with (the altitude is not, beside a measured pressure). */
    /* latent: the latent figures are rated (figures.h, FigureRated); else they are left out. */
    explicit Spread(const domain::QuantityFlags &used, bool latent = false)
        : used_(used), figureCount_(latent ? domain::kFigureCount : kAlwaysRated)
    {
    }
    void Row(const RatedRow &row) override
    {
        for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
            if (used_[q]) quantities_[q].Add(row.point->*domain::kQuantities[q].field);
        }
        for (std::size_t i = 0; i < figureCount_; ++i) figures_[i].Add(row.rating->*domain::kFigures[i].field);
    }
    SpreadFigures Result() const;

private:
    /* The figures every run rates come first in kFigures. */
    static constexpr std::size_t kAlwaysRated = domain::kLatentPowerFigure;
    static_assert(domain::kTotalCoolingPowerFigure == kAlwaysRated + 1 && domain::kFigureCount == kAlwaysRated + 2,
                  "the latent figures last in kFigures");
    domain::QuantityFlags used_;
    std::size_t figureCount_;
    Welford quantities_[domain::kQuantityCount];
    Welford figures_[domain::kFigureCount];
};

} // namespace tovrane::accounting
#endif
