#include "time_window.h"

#include <limits>

#include "csv_reader.h"

namespace tovrane::csv {

bool TimeWindow::Contains(double timeSeconds, TimeParser &times)
{
    if (!resolved_) {
        fromSeconds_ = Bound(fromText_, "--from", -std::numeric_limits<double>::infinity(), times);
        toSeconds_ = Bound(toText_, "--to", std::numeric_limits<double>::infinity(), times);
        if (fromSeconds_ > toSeconds_) {
            throw InputError("--from " + fromText_ + " is later than --to " + toText_);
        }
        resolved_ = true;
    }
    return timeSeconds >= fromSeconds_ && timeSeconds <= toSeconds_;
}

double TimeWindow::Bound(const std::string &text, const char *option, double open, TimeParser &times) const
{
    if (text.empty()) return open;
    double seconds = 0.0;
    const char *why = nullptr;
    /* Once the form is known, Parse only reads: the origin stays the first row's. */
    if (!times.Parse(text, false, &seconds, &why)) {
        throw InputError(std::string("option '") + option + "': '" + text + "' " + why);
    }
    return seconds;
}

} // namespace tovrane::csv
