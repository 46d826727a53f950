/*
 * Records, before any row is read, where each quantity of a run comes from and which options it is
 * rated under. Describe writes the source texts that the summary later shows, and PressureMeasured
 * settles in one place whether pressure or altitude sets the air's density.
 */
#include "run_description.h"

#include "csv_rating.h"
#include "numbers.h"

namespace tovrane::csv {

bool PressureMeasured(const Layout &layout, const StandIns &standIns)
{
    return layout.column[kPressureQuantity] >= 0 || standIns.given[kPressureQuantity];
}

// Exactly one of pressure and altitude is cleared, since the other one determines the density.
QuantityMask UsedQuantities(const Layout &layout, const StandIns &standIns)
{
    QuantityMask used;
    used.fill(true);
    used[PressureMeasured(layout, standIns) ? kAltitudeQuantity : kPressureQuantity] = false;
    return used;
}

RunDescription Describe(const Layout &layout, const RunOptions &options)
{
    RunDescription d;
    const StandIns &standIns = options.standIns;
    d.pressureMeasured = PressureMeasured(layout, standIns);
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const double value = standIns.values.*kQuantities[q].field;
        std::string &source = d.source[q];
        // A column wins over an option for the same quantity. Columns are indexed from 0 and shown
        // from 1, so index 2 reads "column 3".
        if (layout.column[q] >= 0) source = "column " + std::to_string(layout.column[q] + 1);
        else if (standIns.given[q]) source = std::string("option --") + kQuantities[q].name + " " + Shortest(value);
        else if (q == kPressureQuantity) source = "none";
        else source = "default " + Shortest(value);
        if (q == kAltitudeQuantity && d.pressureMeasured) source += ", unused";
    }
    d.module = options.modulePath;
    /* As given, but for the blanks around them, which the reading of a time ignores. */
    d.windowFrom = TrimBlanks(options.from);
    d.windowTo = TrimBlanks(options.to);
    d.maxGapSeconds = options.maxGapSeconds;
    d.skipBadRows = options.skipBadRows;
    return d;
}

} // namespace tovrane::csv
