/*
 * plan.h - what one run of tovrane-rate is to do, decided once from the
 * options as read (options.h), before any input is read or any output
 * opened: the action, each given value in the tool's unit, where each of a
 * single point's quantities comes from (sources.h, the one rule), the
 * window, the steady state, the uncertainty, the outputs and whether the
 * rated log may replace its input. Every check of options that go
 * together is made here, in the option table's order, with the one shape
 * of an option error.
 */
#ifndef TOVRANE_RATE_PLAN_H
#define TOVRANE_RATE_PLAN_H

#include <string>
#include <vector>

#include "csv_rating.h"
#include "option_problem.h"
#include "options.h"
#include "sources.h"
#include "uncertainty.h"

namespace tovrane::plan {

enum class Action { kHelp, kVersion, kPoint, kLog };

struct Plan {
    Action action = Action::kPoint;
    bool json = false;    /* the point as JSON */
    domain::DisplayUnits displayUnits = domain::DisplayUnits::kSi; /* what a person reads the figures in */
    std::string library;  /* the module file; empty: the default places */
    std::string log;      /* the log ('-': standard input); of a series, the first */
    /*
     * A series: several logs, or --results or --output-dir with one. Each
     * log is rated alone, as the one log of a plan would be, in its mode.
     */
    bool series = false;
    std::vector<std::string> logs;  /* every log, in the order given */
    std::vector<domain::Mode> modes; /* each log's (--mode LOG=MODE, else --mode's) */
    std::string results;   /* the results table ('-': standard output); empty: none */
    std::string outputDir; /* each log's outputs; empty: none */
    unsigned jobs = 1;     /* logs rated side by side */
    /* A log's outputs: the rated log ('-': standard output), and the others where asked for (empty: not). */
    std::string rated = "-", summary, periods, report;
    bool ratedGiven = false; /* --output given, '-' too: a series of one log writes it only then */
    bool periodsWanted = false; /* --periods, or the Python package's periods= */
    /* The first option given that leaves rows of the log out (RowDroppingOptions), or nullptr. */
    const char *leavesRowsOut = nullptr;
    /* How a log, or the single point, is rated: each given value in the tool's unit. */
    accounting::LogSettings settings;
    /* The single point as rated (its measured flags by its sources), and the values --unit converted. */
    domain::OperatingPoint point;
    domain::Sources sources;
    domain::QuantityFlags converted{};
    uncertainty::Settings uncertainty;
    std::string commandLine;
};

/*
 * The plan of one log of a series: the series' own, for that log alone,
 * in its mode, its outputs in the output folder (NAME.rated.csv, ...;
 * none without one).
 */
Plan LogOfSeries(const Plan &series, std::size_t log);

/* The name a log's outputs take in the output folder: its file name without its extension. */
std::string OutputName(const std::string &log);

/* Decides the plan of a request; false and *problem for the first check that fails. */
bool Resolve(const Request &request, Plan *plan, base::OptionProblem *problem);

/* Parse, then Resolve: the plan of a command line (after the program's name). */
bool PlanArguments(const std::vector<std::string> &args, Plan *plan, base::OptionProblem *problem);

/*
 * The options that leave rows of the log out of the rated log (without the
 * leading "--"), in the help's order: with any of them the rated log may
 * not replace its input, which would lose those rows. The check, the help
 * and the manual page all take them from here.
 */
const std::vector<const char *> &RowDroppingOptions();

} // namespace tovrane::plan

#endif
