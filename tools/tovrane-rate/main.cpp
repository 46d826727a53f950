/*
 * tovrane-rate - rate one operating point of an air-heating heat pump, or
 * every row of a measurement log (--csv), with the Tovrane module, loaded
 * at run time by name as the host application loads it.
 *
 * Exit status: 0 rated, 1 output not written, 2 bad input (option, value,
 * log or module).
 */
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "atomic_file.h"
#include "barometric.h"
#include "csv_rating.h"
#include "csv_values.h"
#include "numbers.h"
#include "platform_paths.h"
#include "quantities.h"
#include "rating.h"
#include "report.h"
#include "run_model.h"
#include "tovrane_module.h"
#include "uncertainty.h"
#include "uncertainty_log.h"
#include "uncertainty_report.h"

namespace {

// BadInput returns it, and so do the InputError handler in RateCsv and PrintVersion when no module
// loads. FinishStandardOutput replaces only a status of 0, so this value survives a later failure
// of standard output.
constexpr int kExitBadInput = 2;

// Also the status main starts with, so a run that ends in an exception reports it without setting
// anything.
constexpr int kExitOutputFailed = 1;

using tovrane::kQuantities;
using NumericOption = tovrane::Quantity;
using tovrane::Shortest;

// Options for the quantities come from kQuantities, so a quantity added there shows up here by
// itself; the remaining options are listed by hand and must be kept in step with Run. The texts
// are printf formats: a literal percent sign in them has to be doubled.
void PrintUsage(std::FILE *out)
{
    // A default-constructed point is the source of the defaults shown, so the help cannot drift
    // from the values Run starts with.
    const tovrane::OperatingPoint defaults;
    std::fprintf(out,
                 "Usage: tovrane-rate [OPTION VALUE]...\n"
                 "       tovrane-rate --csv FILE [--output FILE] [--summary FILE] [--periods FILE]\n"
                 "                    [--report FILE] [--from TIME] [--to TIME] [--max-gap S] [--period S]\n"
                 "                    [--skip-bad-rows] [OPTION VALUE]...\n"
                 "Rate one operating point of an air-heating heat pump with the Tovrane module,\n"
                 "or every row of a measurement log.\n\n"
                 "Options (each also as --name=VALUE):\n");
    for (const auto &option : kQuantities) {
        const std::string lead = std::string("--") + option.name + " VALUE";
        // Compares addresses, not names: option is a reference into kQuantities, so this is true
        // for the pressure entry alone. Its field has no fixed default worth printing, as the
        // pressure follows from the altitude unless one is given.
        const bool modelled = &option == &kQuantities[tovrane::kPressureQuantity];
        std::fprintf(out, "  %-18s %s, %s (default %s)\n", lead.c_str(), option.help, option.unit,
                     modelled ? "modelled from the altitude" : Shortest(defaults.*option.field).c_str());
    }
    std::fprintf(out,
#if defined(_WIN32)
                 "  --library PATH     module file to load (default: %s beside this program;\n"
                 "                     never searched for in the current directory or PATH)\n"
#else
                 "  --library PATH     module file to load (default: %s beside this program,\n"
                 "                     then ../lib/, then the system search path; the first\n"
                 "                     that exists is used, or the run stops with the reason)\n"
#endif
                 "  --csv FILE         rate every row of the CSV log FILE ('-': standard input)\n"
                 "  --output FILE      with --csv: write the rated log to FILE (default, or '-':\n"
                 "                     standard output); written in full or not at all\n"
                 "  --summary FILE     with --csv: write the summary to FILE as JSON ('-': standard\n"
                 "                     output; default: as text on standard error)\n"
                 "  --from TIME        with --csv: rate only rows at TIME or later (the log's time\n"
                 "                     form: seconds, or ISO 8601)\n"
                 "  --to TIME          with --csv: rate only rows at TIME or earlier\n"
                 "  --max-gap SECONDS  with --csv: do not integrate across an interval between rated\n"
                 "                     rows longer than this (default 600; 0: integrate every one)\n"
                 "  --periods FILE     with --csv: write energies, COP and mean temperatures per\n"
                 "                     clock-aligned period to FILE as CSV; written in full or not\n"
                 "  --period SECONDS   with --periods: the periods' length (default 3600)\n"
                 "  --report FILE      with --csv: also write FILE, one HTML page with the run's\n"
                 "                     plots and its rating (self-contained, opens offline)\n"
                 "  --skip-bad-rows    with --csv: report a row that cannot be rated on standard\n"
                 "                     error and go on (default: stop at it)\n"
                 "  --version          show the version and the module file it would load, and exit\n"
                 "  -h, --help         show this help and exit\n"
                 "Each option is given at most once.\n\n",
                 tovrane::kModuleFileName);
    std::fprintf(out, "%s\n", tovrane::uncertainty::OptionsHelp().c_str());
    std::fprintf(out,
                 "Output files: a symbolic link is followed and its target replaced (the link\n"
                 "stays); a character device, a FIFO or /dev/fd/N (on Windows a device such as\n"
                 "NUL or CON, or a named pipe) is written directly; any other file is written\n"
                 "beside itself and renamed into place, keeping its permissions, only once\n"
                 "every output is complete and on disk. No output may be another one or the\n"
                 "input (only --output may replace the input log).\n\n");
    std::fprintf(out,
                 "CSV log: a header row, then one row per measurement. Columns are found by name\n"
                 "in any order: altitude, pressure, humidity, inlet, outlet, airflow, voltage,\n"
                 "current (units as above) and optionally time (seconds, or ISO 8601 like\n"
                 "2026-03-14T09:30:00Z). An absent column takes its option's value; altitude and\n"
                 "humidity fall back to their defaults, the others must be a column or an option.\n"
                 "A measured pressure (column or option) wins over the altitude. Other columns are\n"
                 "carried through unchanged. Separator ',' or ';' (whichever the header uses; a\n"
                 "';' log may use a decimal comma), RFC 4180 quoting, LF, CRLF or CR line ends\n"
                 "(kept in the output). A record holds at most %lu MiB and %lu fields.\n"
                 "ISO times: a fraction belongs to the last component given (09:30.5 is\n"
                 "09:30:30); second 60 only at 23:59:60 UTC (a leap second).\n\n"
                 "Output: the input columns, then density (kg/m\xC2\xB3), cp (J/(kg\xC2\xB7K)),\n"
                 "mass_flow (kg/s), heat_power (W), electrical_power (W) and cop, each number in\n"
                 "its shortest form that reads back to the same double (decimal comma in ';' logs).\n"
                 "Summary: rows, the mean of each figure, with a time column the duration and the\n"
                 "heat and electrical energy (trapezoidal rule, kWh), and the overall COP: heat\n"
                 "energy / electrical energy, or without time, sum of heat / sum of electrical power;\n"
                 "also the gaps and coverage, the heat delivered and drawn from the air, the spread\n"
                 "of every quantity and figure, and where each quantity came from (docs/csv.md).\n\n"
                 "Example:\n"
                 "  $ cat run.csv\n"
                 "  time,inlet,outlet,airflow,voltage,current\n"
                 "  0,7,29.5,1850,400,9.5\n"
                 "  60,7,35,1000,230,6.5\n"
                 "  $ tovrane-rate --csv run.csv --altitude 420 --humidity 35\n"
                 "  time,inlet,outlet,airflow,voltage,current,density,cp,mass_flow,heat_power,\\\n"
                 "  electrical_power,cop\n"
                 "  0,7,29.5,1850,400,9.5,1.1965362462361724,1004.5699999999999,0.6148866820935885,\\\n"
                 "  13898.176070192016,3800,3.657414755313688\n"
                 "  60,7,35,1000,230,6.5,1.1965362462361724,1004.7074999999999,0.3323711795100479,\\\n"
                 "  9350.202871452559,1495,6.2543163019749555\n"
                 "  (summary on standard error; '\\' marks a line broken here only)\n\n"
                 "Exit status: 0 rated, 1 output not written, 2 bad input (option, value, log\n"
                 "or module). A log row that cannot be rated stops the run with its file, line,\n"
                 "column and text.\n",
                 static_cast<unsigned long>(tovrane::csv::kMaxRecordBytes >> 20),
                 static_cast<unsigned long>(tovrane::csv::kMaxRecordFields));
}

/* The whole message, NUL bytes and all (printf's %s would stop at the first). */
void Say(const std::string &message)
{
    tovrane::WriteMessage(stderr, "tovrane-rate: " + message + "\n");
}

// Returns the status as well as printing, so a caller can report and leave in one return
// statement.
int BadInput(const std::string &message)
{
    Say(message);
    tovrane::WriteMessage(stderr, "Try 'tovrane-rate --help'.\n");
    return kExitBadInput;
}

// Like BadInput but without the pointer to --help, since the command line is not what went wrong.
int OutputFailed(const std::string &message)
{
    Say(message);
    return kExitOutputFailed;
}

/* Every mode ends here: what standard output could not take is an error too. */
int FinishStandardOutput(int status)
{
    /* Output longer than the stream's buffer fails in an earlier write: keep its reason. */
    const int earlier = std::ferror(stdout) ? errno : 0;
    // Cleared only after the earlier reason is saved, so that a nonzero errno below comes from
    // this flush.
    errno = 0;
    // The stream's error flag is tested too, because a flush with nothing left to write can
    // succeed although an earlier write failed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int reason = errno != 0 ? errno : earlier;
        Say(std::string("cannot write standard output: ") + (reason != 0 ? std::strerror(reason) : "write error"));
        // Only success is turned into a failure: a run that already ended with 2 keeps 2, and the
        // message is still printed.
        if (status == 0) status = kExitOutputFailed;
    }
    return status;
}

// Pads the label to 20 columns so that the values line up; a longer label is not cut, it only
// pushes its value to the right.
void PrintLine(const char *label, const std::string &value, const char *unit)
{
    std::printf("%-20s %s %s\n", label, value.c_str(), unit);
}

/* As many digits as the value has: 1e300 has 301 before the point. */
std::string Fixed(double value, int decimals)
{
    // With a null buffer and size 0, snprintf writes nothing and returns the length needed without
    // the terminating NUL: 9350.2028 at one decimal gives "9350.2", so 6.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    // A negative length is a formatting error; the shortest form is returned instead of converting
    // a negative number to a huge size.
    if (length <= 0) return Shortest(value);
    std::string text(static_cast<std::size_t>(length), '\0');
    // The size passed includes the terminator, which lands on the string's own final NUL. Passing
    // size() alone would cut off the last digit.
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

// Shared by the two ways a folder shows up in RateCsv: the open fails, or it succeeds and the
// stream turns out to be a directory.
int FolderAsLog(const std::string &name) { return BadInput("cannot read " + name + ": it is a folder, not a log"); }

/* --report: where the page goes and what it says about how it was made. */
struct ReportRequest {
    // Empty when no page was asked for; RateCsv takes that as the test. The other two fields are
    // filled in by Run just before it calls RateCsv.
    std::string path;
    std::string moduleFile;
    std::string commandLine;
};

/* The command line as a shell would take it back: the program by its name, arguments quoted where needed. */
std::string CommandLine(int argc, char **argv)
{
    std::string line = "tovrane-rate";
    // Starts at 1 because argv[0], the path the program was started by, is replaced by the fixed
    // name above.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument is not plain: left bare it would vanish from the line, so it is
        // written as ''. Any character outside this list, such as a blank, a '$' or a non-ASCII
        // byte, also leads to quoting.
        const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                 "0123456789-_=+,./:@%") == std::string::npos;
        if (plain) {
            line += " " + arg;
            continue;
        }
        line += " '";
        // Nothing can be escaped inside single quotes, so a quote in the argument closes the
        // quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

/* The module file as the page names it: beside the program by its name, else its path. */
std::string ModuleDescription(const tovrane::Module &module, bool given)
{
    const std::string dir = tovrane::ExecutableDirectory();
    // The short form is used only if the module was found by default and its path is exactly the
    // program's folder plus the file name. The two are joined without a separator, so the match
    // relies on dir ending in one. A module named with --library is shown by its path even if it
    // is the same file.
    if (!given && !dir.empty() && module.path() == dir + tovrane::kModuleFileName) {
        return std::string(tovrane::kModuleFileName) + " (beside tovrane-rate)";
    }
    return module.FilePath();
}

/* --csv: rate the log, write the rated log, its periods, its summary and its report. */
int RateCsv(const tovrane::Api &api, const std::string &inputPath, const std::string &output,
            const std::string &summaryPath, const std::string &periodsPath, tovrane::csv::RunOptions options,
            const tovrane::uncertainty::Settings &uncertainty, const ReportRequest &report)
{
    // Has to come before the first byte is read from or written to a standard stream, since text
    // mode on Windows would translate the line ends that the rated log keeps.
    tovrane::UseBinaryStandardStreams();
    const bool fromStdin = inputPath == "-";
    const std::string inputName = fromStdin ? "<stdin>" : inputPath;
    std::FILE *in = fromStdin ? stdin : tovrane::OpenFile(inputPath, "rb");
    if (in == nullptr) {
        // Saved at once, because the folder check that follows may itself change errno.
        const int why = errno;
        if (tovrane::IsFolder(inputPath)) {
            return FolderAsLog(inputPath);
        }
        return BadInput("cannot open " + inputPath + ": " + std::strerror(why));
    }
    /* Closed before the output is renamed: Windows cannot replace an open file. */
    struct Input {
        std::FILE *f;
        void Close()
        {
            // Standard input is left open, as this function did not open it. Clearing f makes a
            // second call harmless: the destructor runs again after the explicit Close below.
            if (f != nullptr && f != stdin) std::fclose(f);
            f = nullptr;
        }
        ~Input() { Close(); }
    } input{in};
    // Taken from the open stream rather than from the path, so it also works for standard input
    // and describes the very file that will be read.
    const tovrane::FileIdentity inputIdentity = tovrane::IdentityOfStream(in);
    // On POSIX systems fopen can open a directory for reading and only the reads fail, so the
    // check above on a failed open is not enough.
    if (inputIdentity.directory) return FolderAsLog(inputName);

    /* Every output is resolved, checked and opened before the first row is read. */
    tovrane::OutputSet outputs;
    // The reference and the pointers below are held while further outputs are added, so OutputSet
    // must not move a file it has already handed out.
    tovrane::OutputFile &ratedLog = outputs.Add("--output", output.empty() ? "-" : output, true);
    tovrane::OutputFile *summaryFile = summaryPath.empty() ? nullptr : &outputs.Add("--summary", summaryPath);
    tovrane::OutputFile *periodsFile = periodsPath.empty() ? nullptr : &outputs.Add("--periods", periodsPath);
    tovrane::OutputFile *reportFile = report.path.empty() ? nullptr : &outputs.Add("--report", report.path);
    std::string error;
    bool refused = false;
    // The refused flag picks the exit status: an output that is turned down counts as bad input
    // (2), one that could not be opened as a failed output (1).
    if (!outputs.Open(inputIdentity, &error, &refused)) {
        return refused ? BadInput(error) : OutputFailed(error);
    }
    // Only set after Open, when the stream exists. The options were passed by value, so this and
    // the observers added below do not reach the caller's copy.
    if (periodsFile != nullptr) options.periods = periodsFile->stream();
    tovrane::report::ReportBuilder plots;
    if (reportFile != nullptr) {
        // The lists hold plain pointers to locals of this function, so plots, and evaluation
        // further down, must stay alive until RateLog returns. The page also gets the rows outside
        // the --from/--to window, and the periods only when a periods file is written.
        options.observers.push_back(&plots);
        options.outsideWindowObservers.push_back(&plots);
        if (periodsFile != nullptr) options.periodSinks.push_back(&plots);
    }

    tovrane::csv::ModuleRater rater(api);
    tovrane::csv::SummaryFigures summary;
    tovrane::uncertainty::LogEvaluation evaluation(api, uncertainty);
    // Registered only when an uncertainty option was given; otherwise the object sees no rows and
    // its Result is not asked for.
    if (uncertainty.Any()) options.observers.push_back(&evaluation);
    try {
        // The whole log is read and rated in this call. Each handler below returns before Commit,
        // so a log that stops halfway does not get its outputs committed.
        summary = tovrane::csv::RateLog(in, inputName, ratedLog.stream(), rater, options);
    } catch (const tovrane::csv::InputError &e) {
        // Say is used rather than BadInput to leave out the hint about --help: the trouble is in
        // the log's contents. The status is the same 2.
        Say(e.what());
        return kExitBadInput;
    } catch (const tovrane::csv::PeriodsOutputError &e) {
        // Has its own handler ahead of OutputError so that the message names the periods file and
        // not the rated log.
        return OutputFailed("cannot write " + periodsPath + ": " + e.what());
    } catch (const tovrane::csv::OutputError &e) {
        return OutputFailed("cannot write " + (output.empty() ? std::string("standard output") : output) + ": " +
                            e.what());
    }
    input.Close();

    /* Nothing to propagate without a rated row. */
    const bool withBudget = uncertainty.Any() && summary.rows > 0;
    tovrane::uncertainty::Budget budget;
    // Needs the finished summary, so it can only run after RateLog. When the budget is not
    // computed, BuildModel gets a null pointer instead of this empty one, and is told separately
    // whether uncertainties were requested.
    if (withBudget) budget = evaluation.Result(summary, api.CalculateCOP);

    /* One model of the run, shown as JSON, as the page's rating and as text. */
    const tovrane::run::Model model =
        tovrane::run::BuildModel(summary, inputName, uncertainty.Any(), withBudget ? &budget : nullptr);
    if (summaryFile != nullptr) summaryFile->Write(tovrane::run::Json(model)); /* checked by the commit */
    if (reportFile != nullptr) {
        const std::string page = tovrane::report::RunReport(plots, summary, model, inputName, report.moduleFile,
                                                            TOVRANE_RATE_VERSION, report.commandLine);
        reportFile->Write(page); /* checked by the commit */
    }
    // Has to follow every Write above, since it is where their errors surface. Until it succeeds
    // the run is not a success, whatever was rated.
    if (!outputs.Commit(&error)) return OutputFailed(error);
    // The text summary is printed only after the commit, so a run whose files could not be written
    // ends with the error and not with a summary that looks like success.
    if (summaryFile == nullptr) {
        const std::string text = tovrane::run::Text(model);
        // Reset so that the reason reported below does not come from an older, unrelated call.
        errno = 0;
        tovrane::WriteMessage(stderr, text);
        if (std::ferror(stderr)) {
            /* The rating itself is lost: a failure, though its message can only try the same stream. */
            const int why = errno;
            return OutputFailed(std::string("cannot write the summary to standard error: ") +
                                (why != 0 ? std::strerror(why) : "write error"));
        }
    }
    return 0;
}

/* --version: this program's version and the module file the options select
 * (standard output is checked on the way out, as for every command). */
int PrintVersion(const tovrane::Module &module, bool loaded, const std::string &error)
{
    // The version is printed whether or not a module was loaded, so the command stays useful when
    // the module is the problem.
    std::printf("tovrane-rate %s\n", TOVRANE_RATE_VERSION);
    std::printf("module: %s\n", loaded ? module.FilePath().c_str() : "none loadable");
    if (!loaded) {
        std::fflush(stdout); /* the two lines first, then why; a write error is reported on exit */
        Say(error);
        // Same status as any other run without a usable module, but without BadInput's hint about
        // --help.
        return kExitBadInput;
    }
    return 0;
}

/* A --max-gap or --period value: a finite number of seconds, at least 0 or above 0. */
bool ParseSeconds(const std::string &name, const std::string &value, bool zeroAllowed, double *seconds,
                  std::string *error)
{
    const char *why = nullptr;
    // On failure ParseNumber supplies the second half of the sentence in why, which is joined to
    // the option's name and text here.
    if (!tovrane::ParseNumber(value, false, seconds, &why)) {
        *error = "option '--" + name + "': value '" + value + "' " + why;
        return false;
    }
    // The finiteness test comes first because NaN compares false with everything and would pass
    // the range checks. Zero depends on the caller: --max-gap 0 is accepted, while --period 0 is
    // refused, as is -0, which compares equal to 0.
    if (!std::isfinite(*seconds) || *seconds < 0.0 || (!zeroAllowed && *seconds == 0.0)) {
        *error = "option '--" + name + "': value '" + value + "' is not " +
                 (zeroAllowed ? "0 or a positive number of seconds" : "a positive number of seconds");
        return false;
    }
    return true;
}

/* --from and --to: a time in one of the log's forms (checked against the log's own form as it is read). */
bool CheckTime(const std::string &name, const std::string &value, std::string *error)
{
    // A new parser for each call, and the parsed seconds are dropped: only the text is kept for
    // the run. So --from in seconds and --to in ISO form both pass here, each being valid by
    // itself.
    tovrane::csv::TimeParser times;
    double seconds = 0.0;
    const char *why = nullptr;
    if (times.Parse(value, false, &seconds, &why)) return true;
    *error = "option '--" + name + "': value '" + value + "' " + why;
    return false;
}

/* Options whose value is a file or a name rather than a number. */
bool IsOptionName(const std::string &text) { return text.rfind("--", 0) == 0 || text == "-h"; }

// Works in phases: collect the options, check those that depend on each other, load the module,
// then print the version, rate a log or rate one point. Checking first means a mistyped option is
// reported before any module is loaded. The result is the exit status; flushing standard output is
// left to main.
int Run(int argc, char **argv)
{
    const std::vector<std::string> args = tovrane::CommandLineArguments(argc, argv);
    tovrane::csv::RunOptions run;
    tovrane::csv::StandIns &standIns = run.standIns;
    tovrane::OperatingPoint &point = standIns.values;
    std::string libraryPath;
    // Empty means not given for all of these. The period and the gap stay text until the loop is
    // over, so that the checks on combinations come before the checks on their values.
    std::string csvPath, outputPath, summaryPath, periodsPath, maxGapText, periodText;
    ReportRequest report;
    bool csvMode = false;
    bool versionRequested = false;
    bool json = false;
    tovrane::uncertainty::Settings uncertainty;
    std::set<std::string> given; /* each option once: a second one is a mistake, not an override */

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--help" || arg == "-h") {
            /* Held whole until the checked flush on the way out, so that its error is the one reported. */
            static char helpBuffer[1 << 14]; /* the C library ignores the size without a buffer */
            // Must come before anything is written to standard output. The buffer is static
            // because the stream still uses it after Run has returned, when main flushes it.
            std::setvbuf(stdout, helpBuffer, _IOFBF, sizeof helpBuffer);
            PrintUsage(stdout);
            return 0; /* standard output is checked on the way out */
        }
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. An argument with a single dash ends up here too, apart from -h, which was handled
        // above.
        if (arg.rfind("--", 0) != 0) {
            return BadInput("unexpected argument '" + arg + "'");
        }
        std::string name = arg.substr(2);
        std::string value;
        bool haveValue = false;
        const auto equals = name.find('=');
        // Only the first '=' separates, so the value may contain more of them: --output=a=b.csv
        // gives the name output and the value a=b.csv.
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            haveValue = true;
        }
        // Runs on the bare name, after the split, so --csv a --csv=b is caught as a repeat
        // although the two are written differently.
        if (!given.insert(name).second) {
            return BadInput("option '--" + name + "' is given more than once");
        }

        const NumericOption *numeric = nullptr;
        std::size_t index = 0;
        // The position is kept along with the entry because standIns.given is indexed in the order
        // of kQuantities.
        for (std::size_t q = 0; q < tovrane::kQuantityCount; ++q) {
            if (name == kQuantities[q].name) {
                numeric = &kQuantities[q];
                index = q;
            }
        }
        // Maps a name to the string it fills, or null if it is not a text option. Adding a text
        // option means adding it here, in the help, and in the check below if it needs --csv.
        std::string *text = name == "library" ? &libraryPath
                          : name == "csv"     ? &csvPath
                          : name == "output"  ? &outputPath
                          : name == "summary" ? &summaryPath
                          : name == "periods" ? &periodsPath
                          : name == "report"  ? &report.path
                          : name == "period"  ? &periodText
                          : name == "max-gap" ? &maxGapText
                          : name == "from"    ? &run.from
                          : name == "to"      ? &run.to
                                              : nullptr;
        bool *flag = name == "json" ? &json : name == "version" ? &versionRequested
                   : name == "skip-bad-rows"                 ? &run.skipBadRows
                                                             : nullptr;
        if (flag != nullptr) {
            // A flag never consumes the following argument, so only the form with '=' can carry a
            // value, and that is refused: --json=no would otherwise switch it on.
            if (haveValue) return BadInput("option '--" + name + "' takes no value");
            *flag = true;
            continue;
        }
        const bool uncertaintyOption = tovrane::uncertainty::IsOption(name);
        if (numeric == nullptr && text == nullptr && !uncertaintyOption) {
            return BadInput("unknown option '--" + name + "'");
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                return BadInput("option '--" + name + "' needs a value");
            }
            // Takes the next argument and moves the loop past it, so it is not read again as an
            // option.
            value = args[++i];
            // Catches a forgotten value, as in --csv --output x.csv, which would otherwise name a
            // log "--output". A negative number such as -5 passes, since only a leading "--" or
            // exactly "-h" is refused. Values attached with '=' skip this test, which is why the
            // message suggests that form.
            if (IsOptionName(value)) {
                return BadInput("option '--" + name + "' needs a value, not the option '" + value +
                                "' (write --" + name + "=" + value + " if that is meant)");
            }
        }
        if (uncertaintyOption) {
            std::string message;
            if (!tovrane::uncertainty::SetOption(name, value, &uncertainty, &message)) return BadInput(message);
            continue;
        }
        if (numeric == nullptr) {
            // Needed because an empty string stands for "not given" everywhere below: --output=
            // would otherwise be silently ignored.
            if (value.empty()) return BadInput("option '--" + name + "' needs a value");
            *text = value;
            if (name == "csv") csvMode = true;
            continue;
        }
        const char *why = nullptr;
        // Writes straight into the operating point through the entry's member pointer. A failed
        // parse ends the run, so a half-set point is not used.
        if (!tovrane::ParseNumber(value, false, &(point.*numeric->field), &why)) {
            return BadInput("option '--" + name + "': value '" + value + "' " + why);
        }
        // Records that the value was typed, which the number alone cannot show when it happens to
        // equal the default.
        standIns.given[index] = true;
    }
    // Set after the loop because the options come in any order. From here on this flag decides
    // whether the pressure or the altitude is the one that counts.
    point.pressureMeasured = standIns.given[tovrane::kPressureQuantity];
    if (!csvMode) {
        // Only the first entry spells out std::pair: the element type is deduced from it, and the
        // bare braces after it convert to that type. If several options lack --csv, the message
        // names the first one in this list, not the first one typed.
        for (const auto &[set, option] : {std::pair{!outputPath.empty(), "output"},
                                            {!summaryPath.empty(), "summary"}, {!periodsPath.empty(), "periods"},
                                            {!report.path.empty(), "report"},
                                            {!periodText.empty(), "period"}, {!maxGapText.empty(), "max-gap"},
                                            {!run.from.empty(), "from"}, {!run.to.empty(), "to"},
                                            {run.skipBadRows, "skip-bad-rows"}}) {
            if (set) return BadInput(std::string("option '--") + option + "' needs '--csv FILE'");
        }
    }
    if (!periodText.empty() && periodsPath.empty()) return BadInput("option '--period' needs '--periods FILE'");
    if (csvMode && json) return BadInput("option '--json' is for a single point (a log's JSON: '--summary FILE')");
    std::string optionError;
    // Done after the loop, when the complete set of uncertainty options is known.
    if (!tovrane::uncertainty::CheckTogether(uncertainty, &optionError)) return BadInput(optionError);
    // Stops at the first check that fails, so optionError holds one message. An option that was
    // not given is skipped and leaves the default in run untouched.
    if ((!maxGapText.empty() && !ParseSeconds("max-gap", maxGapText, true, &run.maxGapSeconds, &optionError)) ||
        (!periodText.empty() && !ParseSeconds("period", periodText, false, &run.periodSeconds, &optionError)) ||
        (!run.from.empty() && !CheckTime("from", run.from, &optionError)) ||
        (!run.to.empty() && !CheckTime("to", run.to, &optionError))) {
        return BadInput(optionError);
    }

    // Lives until Run returns, which keeps the module loaded for as long as the functions reached
    // through api() are called.
    tovrane::Module module;
    std::string error;
    // The default places are tried only without --library. If a named file cannot be loaded, the
    // run does not fall back to them, so it cannot rate with another module than the one asked
    // for.
    const bool loaded = libraryPath.empty()
        ? module.OpenFirst(tovrane::DefaultModuleCandidates(), &error)
        : module.Open(libraryPath, &error);
    // Tested before loaded, so that --version can report a missing module in its own way instead
    // of ending in the general error.
    if (versionRequested) {
        return PrintVersion(module, loaded, error);
    }
    if (!loaded) {
        return BadInput(error);
    }

    if (csvMode) {
        run.modulePath = module.FilePath();
        report.moduleFile = ModuleDescription(module, !libraryPath.empty());
        report.commandLine = CommandLine(argc, argv);
        return RateCsv(module.api(), csvPath, outputPath, summaryPath, periodsPath, run, uncertainty, report);
    }

    const tovrane::Rating r = tovrane::Rate(module.api(), point);
    tovrane::uncertainty::Budget budget;
    // The error is set only on failure, and no line of the rating has been printed yet, so a
    // refused uncertainty leaves standard output empty.
    if (uncertainty.Any() && !tovrane::uncertainty::EvaluatePoint(module.api(), point, uncertainty, &budget, &error)) {
        return BadInput(error);
    }
    if (json) {
        const std::string text =
            tovrane::uncertainty::PointJson(module.FilePath(), point, r, uncertainty.Any() ? &budget : nullptr);
        std::fwrite(text.data(), 1, text.size(), stdout); /* checked on the way out */
        return 0;
    }

    std::printf("Tovrane rating (module %s)\n", module.FilePath().c_str());
    for (const auto &option : kQuantities) {
        // With a measured pressure the altitude in point has no effect on the rating, so the
        // altitude that corresponds to that pressure is shown instead of the typed or default one.
        if (&option == &kQuantities[tovrane::kAltitudeQuantity] && point.pressureMeasured) {
            std::printf("%-20s %s %s (at the measured pressure)\n", option.label,
                        Shortest(tovrane::DensityAltitude(point)).c_str(), option.unit);
        } else if (&option == &kQuantities[tovrane::kPressureQuantity]) {
            // Repeats the choice made for the rating: the measured value wins, else it is computed
            // from the altitude. Printing point.pressure directly would show a number that was not
            // used.
            const double pressure = point.pressureMeasured ? point.pressure : tovrane::ModelledPressure(point.altitude);
            std::printf("%-20s %s %s (%s)\n", option.label, Shortest(pressure).c_str(), option.unit,
                        point.pressureMeasured ? "measured" : "modelled from the altitude");
        } else {
            PrintLine(option.label, Shortest(point.*option.field), option.unit);
        }
    }
    // From here on the figures are rounded for reading, unlike the inputs above, which are shown
    // in full: a density of 1.1965362462361724 appears as 1.1965.
    PrintLine("Air density", Fixed(r.density, 4), "kg/m\xC2\xB3");
    PrintLine("Specific heat", Fixed(r.cp, 4), "J/(kg\xC2\xB7K)");
    PrintLine("Mass flow", Fixed(r.massFlow, 4), "kg/s");
    if (!uncertainty.Any()) {
        PrintLine("Heat power", Fixed(r.heatPower, 1), "W");
        PrintLine("Electrical power", Fixed(r.electricalPower, 1), "W");
        // Printed directly because COP has no unit, and PrintLine would leave a trailing blank.
        std::printf("%-20s %s\n", "COP", Fixed(r.cop, 2).c_str());
        return 0;
    }
    const std::string k = "(k = " + Shortest(budget.coverageFactor) + ")";
    // The order of budget.outputs matters: entry 0 is the heat power and entry 1 the COP. The
    // electrical power is shown without an expanded uncertainty in this table.
    PrintLine("Heat power", tovrane::WithExpanded(r.heatPower, budget.outputs[0].expanded, 1), ("W " + k).c_str());
    PrintLine("Electrical power", Fixed(r.electricalPower, 1), "W");
    // The coverage factor takes the place of the unit, which COP does not have.
    PrintLine("COP", tovrane::WithExpanded(r.cop, budget.outputs[1].expanded, 2), k.c_str());
    std::fputs(tovrane::uncertainty::PointBudgetText(budget).c_str(), stdout);
    return 0;
}

} // namespace

// Prepares the console and signals, runs the command, and passes its status through
// FinishStandardOutput on every path, including after an exception.
int main(int argc, char **argv)
{
    // The units printed contain UTF-8 characters such as the superscript three, so this precedes
    // all output.
    tovrane::UseUtf8Console();
#if defined(SIGPIPE)
    /* A closed pipe is a write error like a full disk: a message and status 1, not a silent death. */
    std::signal(SIGPIPE, SIG_IGN);
#endif
    int status = kExitOutputFailed;
    /* Nothing ends in an abort: unwinding removes the temporaries, a message says why. */
    try {
        // If this throws, status keeps its starting value of 1. The bad_alloc handler has to stand
        // before the one for std::exception, its base class, or it would never be chosen.
        status = Run(argc, argv);
    } catch (const std::bad_alloc &) {
        Say("out of memory");
    } catch (const std::exception &e) {
        Say(std::string("internal error: ") + e.what());
    } catch (...) {
        Say("internal error");
    }
    return FinishStandardOutput(status);
}
