/*
 * run_description.h - what a rated log was rated with: where each quantity
 * came from, the module, the window and the rules, for the summary
 * (csv_rating.h's Describe fills it in).
 */
#ifndef TOVRANE_RATE_RUN_DESCRIPTION_H
#define TOVRANE_RATE_RUN_DESCRIPTION_H

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "numbers.h"
#include "quantities.h"

namespace tovrane::domain {
struct Unit;
}

namespace tovrane::accounting {


struct RunDescription {
    /*
     * Per kQuantities entry: "column N" (", in UNIT" where the log or
     * --unit states its unit), "option --name VALUE",
     * "default VALUE", or for the pressure, the electrical power and the
     * dew point without either "none"; an
     * altitude beside a measured pressure, voltage and current beside a
     * measured electrical power, the humidity beside a dew point and a dew
     * point beside a measured humidity add ", unused".
     */
    std::string source[domain::kQuantityCount];
    bool pressureMeasured = false;     /* the density is rated at the measured pressure */
    domain::QuantityFlags used{};               /* the quantities the rows are rated with */
    domain::AirflowAt airflowAt = domain::AirflowAt::kInlet;
    domain::Mode mode = domain::Mode::kHeating;
    std::string module;                /* the module file that was loaded */
    std::string windowFrom, windowTo;  /* as given, without blanks around; empty: open */
    bool windowFound = false;          /* --window: the bounds are a steady interval's (steady_model.h) */
    /* The unit a time column of plain numbers is read in and --from and --to with it (ms); nullptr: seconds. */
    const domain::Unit *timeUnit = nullptr;
    /* The window on the log's time scale (s), once a row has resolved it; infinite: open. */
    double windowFromSeconds = -HUGE_VAL, windowToSeconds = HUGE_VAL;
    double maxGapSeconds = 600.0;      /* 0: no gap rule */
    bool skipBadRows = false;
    std::uint64_t skippedRows = 0;
    std::uint64_t rowsOutsideWindow = 0;
    /* Blank lines after the header, rows of separators only among them. */
    std::uint64_t blankLines = 0;
    /* The lines before --data-line, carried after the header (and its units row); no line of the summary. */
    std::size_t carriedLines = 0;
    /* How the log's numbers were read in the end (DecimalEvidence), and for people the evidence; empty: none. */
    base::Decimals decimals = base::Decimals::kPoint;
    std::string decimalMark;
    /* A log without a time column: why, and what would map one. */
    std::string noTimeReason;
    /* The line of the log's last record when it had no line end (a log still being written?); 0: it had one. */
    std::uint64_t unendedLastLine = 0;
};

} // namespace tovrane::accounting
#endif
