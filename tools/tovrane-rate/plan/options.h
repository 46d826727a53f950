/*
 * options.h - every option of tovrane-rate in one table: its name, its
 * value, its help, what it needs beside it, and how its value is read. The
 * help text and the manual page (help.h), the reading, the checks of which
 * options go together (plan.h) and the option errors are all made from it,
 * so that none of them can tell another story than the others.
 *
 * Reading the options reads: each value into the request, as given (a
 * value in --unit's unit stays in it). The plan (plan.h) resolves.
 */
#ifndef TOVRANE_RATE_OPTIONS_H
#define TOVRANE_RATE_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv_rating.h"
#include "display_units.h"
#include "option_problem.h"
#include "uncertainty.h"

namespace tovrane::plan {

/* A command line as read: each option's value as given. */
struct Request {
    bool help = false;    /* -h, --help: the help, and nothing else */
    bool version = false;
    bool json = false;    /* a single point as JSON */
    domain::DisplayUnits displayUnits = domain::DisplayUnits::kSi; /* of the text, the single point and the page */
    std::string library;  /* empty: the default candidates */
    std::string csv;      /* the (first) log ('-': standard input); empty: a single point */
    /* Every log --csv names, in the order given (csv is the first). */
    std::vector<std::string> logs;
    std::string output, summary, periods, report; /* empty: not asked for */
    /* A series of logs: the results table (empty: not named), the folder of each log's outputs, the jobs. */
    std::string results, outputDir;
    unsigned jobs = 0; /* 0: the processors the tool may use */
    /* --mode LOG=MODE: a log of the series rated in its own mode, in the order given. */
    std::vector<std::pair<std::string, domain::Mode>> logModes;
    /* The periods are asked for: --periods FILE, or the Python package's periods= (in memory). */
    bool periodsWanted = false;
    /* The single point, or a log's stand-ins (in their --unit), format, window, steady state and rules. */
    accounting::LogSettings log;
    uncertainty::Settings uncertainty;
    /*
     * The command line as read, for the report's page: as a shell would take
     * it back (quoted where needed), each value that is read as a number or
     * a time shown without the blanks around it, which the reading ignores.
     */
    std::string commandLine;
    /* Per row of Table(): the option was given, and its value as given (a per-quantity option's last), for messages. */
    std::vector<bool> given;
    std::vector<std::string> values;

    bool logMode() const { return !csv.empty(); }
};

/* What an option needs beside it, or refuses: checked once the whole command line is read (plan.h). */
enum class Needs {
    kNothing,
    kLog,                   /* --csv */
    kPeriods,               /* --periods (and so --csv) */
    kSinglePoint,           /* no --csv */
    kUncertainty,           /* a --u-NAME */
    kInletAndOutletUncertainty, /* --u-inlet and --u-outlet */
    kTolerance,             /* a --tolerance or --tolerance-mean (and so --csv) */
    kSteadyFor,             /* --steady-for (and so a tolerance) */
    kLong,                  /* --long (and so --csv) */
};

/* The part of --help an option is listed in. */
enum class Group { kGeneral, kSteady, kUncertainty };

/*
 * What an option sets: how a point or a log is rated (what a caller that
 * is not the command line, the Python package, may give too), the name of
 * a file or of the module, what the program itself does (its help,
 * version, output form and exit status), or the units a person is shown
 * (the Python package takes them where it shows a text or a page).
 */
enum class Use { kRating, kFile, kProgram, kDisplay };

struct Option;

/* Reads an option's value into the request; false and *why ("is not a number") for a bad one. */
using ValueReader = bool (*)(const Option &option, std::string_view value, Request *request, std::string *why);

struct Option {
    std::string name;       /* without the leading "--" */
    char shortName;         /* '\0', or 'h' for -h */
    std::string value;      /* the value's placeholder in the help ("FILE"); empty for a flag */
    std::string help;       /* one sentence, unbroken; the help and the manual page break it */
    Needs needs;
    Group group;
    ValueReader read;       /* nullptr for a flag */
    bool *(*flag)(Request *request); /* a flag's switch; nullptr for an option with a value */
    std::size_t index;      /* the quantity or uncertainty input the option is for */
    std::string Request::*file; /* where a file's (or the module's) name goes; else nullptr */
    /* QUANTITY=VALUE: given once per quantity, so the option itself may repeat (its reader refuses a repeat). */
    bool perQuantity;
    Use use;
    /* The value may be followed by more values (--csv A.csv B.csv): each is read as the option's value again. */
    bool several = false;
};

/* Every option, in the order of the help. */
const std::vector<Option> &Table();

/*
 * The names an option is given by, without "--": its name, and for a name
 * with '_' (a quantity's, electrical_power, as its column is named) also
 * the name with '-' for each '_', as every other name of more than one
 * word is spelled (--u-electrical-power). The help and the manual page
 * list each.
 */
std::vector<std::string> Spellings(const Option &option);

/* The option that name (without "--") is a spelling of, or nullptr. */
const Option *Find(std::string_view name);

/*
 * Reads one option into request as "--name=VALUE" (value) or the flag
 * "--name" (no value) would be read: its value, and that it was given, at
 * most once (a per-quantity one once per quantity). False and *problem
 * for a bad one.
 */
bool ReadOption(const Option &option, const std::optional<std::string> &value, Request *request,
                base::OptionProblem *problem);

/*
 * Reads the arguments (after the program's name): "--name VALUE" or
 * "--name=VALUE", each option at most once (a per-quantity one once per
 * quantity), a value that is itself an option name refused. Stops at -h
 * or --help (request->help). False and *problem for the first error
 * found. What goes together is the plan's to check (plan.h).
 */
bool Parse(const std::vector<std::string> &args, Request *request, base::OptionProblem *problem);

} // namespace tovrane::plan

#endif
