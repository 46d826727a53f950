#include "spread.h"

#include <cmath>
#include <limits>

namespace tovrane::accounting {

SpreadOf Welford::Result() const
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    SpreadOf s;
    if (n_ == 0) return {kNaN, kNaN, kNaN, kNaN, 0.0};
    s.min = min_;
    s.max = max_;
    s.mean = sum_ / static_cast<double>(n_);
    s.sum = sum_;
    s.stddev = n_ < 2 ? kNaN : std::sqrt(m2_ / static_cast<double>(n_ - 1));
    return s;
}

SpreadFigures Spread::Result() const
{
    SpreadFigures s;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        s.used[q] = used_[q];
        s.quantity[q] = quantities_[q].Result();
    }
    for (std::size_t i = 0; i < domain::kFigureCount; ++i) s.figure[i] = figures_[i].Result();
    return s;
}

} // namespace tovrane::accounting