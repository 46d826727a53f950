/*
 * options.h - every option of tovrane-rate in one table: its name, its
 * value, its help, what it needs beside it, and how its value is read. The
 * help text, the manual page, the parsing, the checks of which options go
 * together and the option errors are all made from it, so that none of
 * them can tell another story than the others.
 */
#ifndef TOVRANE_RATE_OPTIONS_H
#define TOVRANE_RATE_OPTIONS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "csv_rating.h"
#include "option_problem.h"
#include "uncertainty.h"

namespace tovrane::plan {

/* A command line, read and checked: what one run of tovrane-rate is to do. */
struct Request {
    bool help = false;    /* -h, --help: the help, and nothing else */
    bool version = false;
    bool json = false;    /* a single point as JSON */
    std::string library;  /* empty: the default candidates */
    std::string csv;      /* the log ('-': standard input); empty: a single point */
    std::string output, summary, periods, report; /* empty: not asked for */
    /* The single point, or a log's stand-ins, window, gap rule, period length and --skip-bad-rows. */
    accounting::RunOptions run;
    uncertainty::Settings uncertainty;
    /*
     * The command line as read, for the report's page: as a shell would take
     * it back (quoted where needed), each value that is read as a number or
     * a time shown without the blanks around it, which the reading ignores.
     */
    std::string commandLine;

    bool logMode() const { return !csv.empty(); }
};

/* What an option needs beside it, or refuses: checked once the whole command line is read. */
enum class Needs {
    kNothing,
    kLog,                   /* --csv */
    kPeriods,               /* --periods (and so --csv) */
    kSinglePoint,           /* no --csv */
    kUncertainty,           /* a --u-NAME */
    kInletAndOutletUncertainty, /* --u-inlet and --u-outlet */
    kTolerance,             /* a --tolerance or --tolerance-mean (and so --csv) */
    kSteadyFor,             /* --steady-for (and so a tolerance) */
};

/* The part of --help an option is listed in. */
enum class Group { kGeneral, kSteady, kUncertainty };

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
};

/* Every option, in the order of the help. */
const std::vector<Option> &Table();

/* The option named name (without "--"), or nullptr. */
const Option *Find(std::string_view name);

/*
 * Reads the arguments (after the program's name): "--name VALUE" or
 * "--name=VALUE", each option at most once (a per-quantity one once per
 * quantity), a value that is itself an
 * option name refused; then every check of options that go together.
 * Stops at -h or --help (request->help). False and *problem for the first
 * error found.
 */
bool Parse(const std::vector<std::string> &args, Request *request, base::OptionProblem *problem);

/* The text of --help. */
std::string HelpText();

/* The manual page tovrane-rate(1), in roff, of the same table and texts as the help. */
std::string ManualPage(std::string_view version);

} // namespace tovrane::plan
#endif
