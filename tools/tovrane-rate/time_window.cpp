#include "time_window.h"

#include <limits>

#include "option_problem.h"

namespace tovrane::csv {

bool TimeWindow::Contains(double timeSeconds, TimeParser &times)
{
    if (!resolved_) {
        fromSeconds_ = Bound(fromText_, "--from", -std::numeric_limits<double>::infinity(), times);
        toSeconds_ = Bound(toText_, "--to", std::numeric_limits<double>::infinity(), times);
        if (fromSeconds_ > toSeconds_) {
            /* The options' own check refuses this before the log is read; kept for a caller without it. */
            throw OptionError(FromAfterTo(fromText_, toText_));
        }
        resolved_ = true;
    }
    return timeSeconds >= fromSeconds_ && timeSeconds <= toSeconds_;
}

OptionProblem FromAfterTo(const std::string &from, const std::string &to)
{
    return {"--from", from, true, "is later than the --to value '" + to + "'"};
}

double TimeWindow::Bound(const std::string &text, const char *option, double open, TimeParser &times) const
{
    if (text.empty()) return open;
    double seconds = 0.0;
    std::string why;
    /* Read in the log's form and zone: the origin stays the first row's. */
    if (!times.ParseBound(text, &seconds, &why)) {
        throw OptionError({option, text, true, why});
    }
    /* A bound is in the log's time unit (--unit time=ms), as its rows are. */
    if (unit_ != nullptr && !times.iso()) seconds = Converted(*unit_, seconds);
    return seconds;
}

} // namespace tovrane::csv
