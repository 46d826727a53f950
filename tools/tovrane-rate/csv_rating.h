/*
 * csv_rating.h - rate every row of a measurement log, streaming: read a
 * row, rate it, write it with its figures, add it to the summary.
 *
 * Columns are found by name (case and surrounding blanks ignored), in any
 * order: the quantities of quantities.h and an optional "time". A quantity
 * without a column takes its stand-in (the option's value, or for a site
 * condition its default); a measurement with neither refuses the header.
 * Every input column is written out exactly as it came, followed by the
 * figures of summary.h.
 */
#ifndef TOVRANE_RATE_CSV_RATING_H
#define TOVRANE_RATE_CSV_RATING_H

#include <cstdio>
#include <string>

#include "csv_reader.h"
#include "csv_writer.h"
#include "quantities.h"
#include "rating.h"
#include "summary.h"

namespace tovrane::csv {

/* How a row's operating point becomes a rating. */
class Rater {
public:
    virtual ~Rater() = default;
    virtual Rating Rate(const OperatingPoint &point) = 0;
    virtual CopFunction Cop() const = 0;
};

/* Through the loaded module's exports, as the host application rates. */
class ModuleRater final : public Rater {
public:
    explicit ModuleRater(const Api &api) : api_(api) {}
    Rating Rate(const OperatingPoint &point) override { return tovrane::Rate(api_, point); }
    CopFunction Cop() const override { return api_.CalculateCOP; }

private:
    const Api &api_;
};

/*
 * Told of every rated row, in order: its operating point, its time in
 * seconds (0 without a time column) and whether the interval from the
 * previous rated row is integrated (false for the first row).
 */
class RowObserver {
public:
    virtual ~RowObserver() = default;
    virtual void Row(const OperatingPoint &point, double time, bool integrated) = 0;
};

/* Values for absent columns; given[i] when kQuantities[i]'s option was set. */
struct StandIns {
    OperatingPoint values;
    bool given[kQuantityCount] = {};
};

/* Which column holds what. */
struct Layout {
    int column[kQuantityCount];  /* -1: absent, stand-in used */
    int time = -1;
    std::size_t width = 0;       /* fields per row */
};

/* Binds the header that reader has just read; throws InputError. */
Layout BindHeader(const Reader &reader, const StandIns &standIns);

/*
 * Reads the header and every row of in, writes the rated log to out, and
 * tells observer (if any) of each rated row. Throws InputError for bad
 * input, OutputError when out fails.
 */
SummaryFigures RateLog(std::FILE *in, const std::string &inputName, std::FILE *out, Rater &rater,
                       const StandIns &standIns, RowObserver *observer = nullptr);

} // namespace tovrane::csv

#endif
