/*
 * time_window.h - --from and --to: the rows a run rates, by time, both
 * bounds inclusive and in the log's own time form.
 */
#ifndef TOVRANE_RATE_TIME_WINDOW_H
#define TOVRANE_RATE_TIME_WINDOW_H

#include <string>
#include <utility>

#include "csv_values.h"
#include "option_problem.h"
#include "units.h"

namespace tovrane::csv {

/* --from after --to, as the options refuse it before a log is read (and a window, for a caller without them). */
OptionProblem FromAfterTo(const std::string &from, const std::string &to);

class TimeWindow {
public:
    /* Bounds as given; an empty one is open. */
    TimeWindow(std::string from, std::string to) : fromText_(std::move(from)), toText_(std::move(to)) {}
    /* Bounds already on the log's scale (a window found by an earlier pass over the same log). */
    TimeWindow(double fromSeconds, double toSeconds)
        : numeric_(true), resolved_(true), fromSeconds_(fromSeconds), toSeconds_(toSeconds)
    {
    }

    bool bounded() const { return numeric_ || !fromText_.empty() || !toText_.empty(); }

    /* The unit the log's plain times are converted from (nullptr: seconds), for the bounds too. */
    void SetUnit(const Unit *unit) { unit_ = unit; }

    /*
     * Whether a row at timeSeconds (as times read it) is in the window. The
     * bounds are read, on the first call, by times, which has read the
     * log's first time and so knows its form and origin. Throws OptionError
     * for a bound in another form, or --from after --to.
     */
    bool Contains(double timeSeconds, TimeParser &times);

    /* Once Contains has read them: the bounds in seconds on the log's scale (infinite when open). */
    bool resolved() const { return resolved_; }
    double fromSeconds() const { return fromSeconds_; }
    double toSeconds() const { return toSeconds_; }

private:
    double Bound(const std::string &text, const char *option, double open, TimeParser &times) const;

    std::string fromText_, toText_;
    bool numeric_ = false;
    bool resolved_ = false;
    double fromSeconds_ = 0.0, toSeconds_ = 0.0;
    const Unit *unit_ = nullptr;
};

} // namespace tovrane::csv

#endif
