#include "command.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "csv_reader.h"
#include "rating.h"
#include "log_run.h"
#include "numbers.h"
#include "plausibility.h"
#include "platform_paths.h"
#include "quantities.h"
#include "steady.h"
#include "tovrane_module.h"
#include "uncertainty.h"
#include "uncertainty_report.h"
#include "units.h"

namespace tovrane::cli {

/* The whole message, NUL bytes and all (printf's %s would stop at the first). */
void Say(const std::string &message)
{
    base::WriteMessage(stderr, "tovrane-rate: " + message + "\n");
}

int BadInput(const std::string &message)
{
    Say(message);
    base::WriteMessage(stderr, "Try 'tovrane-rate --help'.\n");
    return kExitBadInput;
}

namespace {

using tovrane::domain::kQuantities;
using tovrane::base::Shortest;

int OutputFailed(const std::string &message)
{
    Say(message);
    return kExitOutputFailed;
}

void PrintLine(const char *label, const std::string &value, const std::string &unit)
{
    std::printf("%-20s %s %s\n", label, value.c_str(), unit.c_str());
}

int FolderAsLog(const std::string &name) { return BadInput("cannot read " + name + ": it is a folder, not a log"); }

/* --report: where the page goes and what it says about how it was made. */
struct ReportRequest {
    std::string path;
    std::string moduleFile;
    std::string commandLine;
    const char *toolVersion = "";
};

/* The module file as the page names it: beside the program by its name, else its path. */
std::string ModuleDescription(const tovrane::Module &module, bool given)
{
    const std::string dir = tovrane::ExecutableDirectory();
    if (!given && !dir.empty() && module.path() == dir + tovrane::kModuleFileName) {
        return std::string(tovrane::kModuleFileName) + " (beside tovrane-rate)";
    }
    return module.FilePath();
}

/* --csv: rate the log, write the rated log, its periods, its summary and its report. */
int RateCsv(const tovrane::Api &api, const std::string &inputPath, const std::string &output,
            const std::string &summaryPath, const std::string &periodsPath, tovrane::accounting::RunOptions options,
            const tovrane::uncertainty::Settings &uncertainty, const ReportRequest &report)
{
    tovrane::output::UseBinaryStandardStreams();
    const bool fromStdin = inputPath == "-";
    const std::string inputName = fromStdin ? "<stdin>" : inputPath;
    const std::string nameShown = tovrane::base::Escaped(inputName); /* in messages */
    std::FILE *in = fromStdin ? stdin : tovrane::base::OpenFile(inputPath, "rb");
    if (in == nullptr) {
        const int why = errno;
        if (tovrane::base::IsFolder(inputPath)) {
            return FolderAsLog(nameShown);
        }
        return BadInput("cannot open " + nameShown + ": " + std::strerror(why));
    }
    /* Closed before the output is renamed: Windows cannot replace an open file. */
    struct Input {
        std::FILE *f;
        void Close()
        {
            if (f != nullptr && f != stdin) std::fclose(f);
            f = nullptr;
        }
        ~Input() { Close(); }
    } input{in};
    const tovrane::output::FileIdentity inputIdentity = tovrane::output::IdentityOfStream(in);
    if (inputIdentity.directory) return FolderAsLog(nameShown);

    /* Every output is resolved, checked and opened before the first row is read. */
    tovrane::output::OutputSet outputs;
    tovrane::output::OutputFile &ratedLog = outputs.Add("--output", output.empty() ? "-" : output, true);
    tovrane::output::OutputFile *summaryFile = summaryPath.empty() ? nullptr : &outputs.Add("--summary", summaryPath);
    tovrane::output::OutputFile *periodsFile = periodsPath.empty() ? nullptr : &outputs.Add("--periods", periodsPath);
    tovrane::output::OutputFile *reportFile = report.path.empty() ? nullptr : &outputs.Add("--report", report.path);
    /* A rated log that replaces its input must hold every row of it: an option that leaves rows out would lose them. */
    const char *leavesRowsOut = options.skipBadRows                                   ? "--skip-bad-rows"
                                : !options.from.empty()                               ? "--from"
                                : !options.to.empty()                                 ? "--to"
                                : options.steady.window != tovrane::accounting::steady::Window::kNone ? "--window"
                                                                                      : nullptr;
    if (leavesRowsOut != nullptr) {
        outputs.RefuseReplacingInput(std::string("which the rated log would replace without the rows ") +
                                     leavesRowsOut + " leaves out: write the rated log to another file");
    }
    std::string error;
    bool refused = false;
    if (!outputs.Open(inputIdentity, &error, &refused)) {
        return refused ? BadInput(error) : OutputFailed(error);
    }
    if (periodsFile != nullptr) options.periods = periodsFile->stream();

    /* A pass over the log, its errors as the exit status and message; kNoFailure when it went through. */
    constexpr int kNoFailure = -1;
    const auto pass = [&](const auto &rate) {
        try {
            rate();
        } catch (const tovrane::base::OptionError &e) {
            return BadInput(e.what());
        } catch (const tovrane::log::InputError &e) {
            Say(e.what());
            return kExitBadInput;
        } catch (const tovrane::accounting::PeriodsOutputError &e) {
            return OutputFailed("cannot write " + tovrane::base::Escaped(periodsPath) + ": " + e.what());
        } catch (const tovrane::log::OutputError &e) {
            const std::string named = output.empty() ? std::string("standard output") : tovrane::base::Escaped(output);
            return OutputFailed("cannot write " + named + ": " + e.what());
        }
        return kNoFailure;
    };

    tovrane::job::LogRun run(api, std::move(options), uncertainty, reportFile != nullptr);
    bool rated = false;
    const int failed = pass([&] { rated = run.Rate(in, inputName, ratedLog.stream()); });
    if (failed == kNoFailure && !rated) {
        Say(run.NoSteadyInterval());
        return kExitNotSteady;
    }
    if (failed != kNoFailure) return failed;
    input.Close();

    if (summaryFile != nullptr) summaryFile->Write(run.SummaryJson()); /* checked by the commit */
    if (reportFile != nullptr) {
        /* checked by the commit */
        reportFile->Write(run.ReportPage(report.moduleFile, report.toolVersion, report.commandLine));
    }
    /*
     * Standard error is an output too, written before the commit so that
     * its failure replaces nothing: the text summary (else the rating
     * itself is lost) and every warning and skipped row the run reported.
     */
    errno = 0;
    if (summaryFile == nullptr) tovrane::base::WriteMessage(stderr, run.SummaryText());
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) {
        /* Its message can only try the same stream; the exit status says it. */
        const int why = errno;
        outputs.Discard();
        const char *what = summaryFile == nullptr ? "the summary" : "the run's messages";
        return OutputFailed(std::string("cannot write ") + what + " to standard error: " +
                            (why != 0 ? std::strerror(why) : "write error"));
    }
    if (!outputs.Commit(&error)) return OutputFailed(error);
    const std::string notSteady = tovrane::model::NotSteady(run.steady());
    if (run.steady().criteria->requireSteady && !notSteady.empty()) {
        Say("not steady: " + notSteady + " (--require-steady)");
        return kExitNotSteady;
    }
    return 0;
}

/* --version: this program's version and the module file the options select
 * (standard output is checked on the way out, as for every command). */
int PrintVersion(const tovrane::Module &module, bool loaded, const std::string &error, const char *toolVersion)
{
    std::printf("tovrane-rate %s\n", toolVersion);
    std::printf("module: %s\n", loaded ? module.FilePath().c_str() : "none loadable");
    if (!loaded) {
        std::fflush(stdout); /* the two lines first, then why; a write error is reported on exit */
        Say(error);
        return kExitBadInput;
    }
    return 0;
}

} // namespace

int RunRequest(const plan::Request &request, const Invocation &invocation)
{
    if (request.help) {
        /* Held whole until the checked flush on the way out, so that its error is the one reported. */
        static char helpBuffer[1 << 14]; /* the C library ignores the size without a buffer */
        std::setvbuf(stdout, helpBuffer, _IOFBF, sizeof helpBuffer);
        const std::string help = tovrane::plan::HelpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0; /* standard output is checked on the way out */
    }
    tovrane::accounting::RunOptions run = request.run;
    const tovrane::domain::OperatingPoint &point = run.standIns.values;
    const std::string &libraryPath = request.library;
    const tovrane::uncertainty::Settings &uncertainty = request.uncertainty;
    const bool json = request.json;
    ReportRequest report;
    report.path = request.report;

    tovrane::Module module;
    std::string error;
    const bool loaded = libraryPath.empty()
        ? module.OpenFirst(tovrane::DefaultModuleCandidates(), &error)
        : module.Open(tovrane::AsFilePath(libraryPath), &error);
    if (request.version) {
        return PrintVersion(module, loaded, error, invocation.toolVersion);
    }
    if (!loaded) {
        return BadInput(error);
    }

    if (request.logMode()) {
        run.modulePath = module.FilePath();
        report.moduleFile = ModuleDescription(module, !libraryPath.empty());
        report.toolVersion = invocation.toolVersion;
        report.commandLine = invocation.commandLine;
        return RateCsv(module.api(), request.csv, request.output, request.summary, request.periods, run, uncertainty,
                       report);
    }

    const tovrane::domain::Rating r = tovrane::domain::Rate(module.api(), point);
    /* Rated all the same; said before the rating, on standard error. */
    for (std::size_t check = 0; check < tovrane::accounting::kPlausibilityCheckCount; ++check) {
        const std::string why = tovrane::accounting::Implausible(check, point, r, false);
        if (!why.empty()) Say("warning: " + why);
    }
    tovrane::uncertainty::Budget budget;
    if (uncertainty.Any() && !tovrane::uncertainty::EvaluatePoint(module.api(), point, uncertainty, &budget, &error)) {
        return BadInput(error);
    }
    if (json) {
        const std::string text =
            tovrane::model::PointJson(module.FilePath(), point, r, uncertainty.Any() ? &budget : nullptr);
        std::fwrite(text.data(), 1, text.size(), stdout); /* checked on the way out */
        return 0;
    }

    std::printf("Tovrane rating (module %s)\n", module.FilePath().c_str());
    /*
     * A value is shown as given; one that --unit converted is worked out
     * from what was given, so it is rounded for a person, and what was
     * given is named beside it.
     */
    const auto converted = [&](std::size_t q) {
        const std::string &unit = run.format.unit[q];
        return run.standIns.given[q] && !unit.empty() &&
               tovrane::domain::FindUnit(kQuantities[q].unit, unit)->stepCount > 0;
    };
    const auto value = [&](std::size_t q) {
        const double v = point.*kQuantities[q].field;
        return converted(q) ? base::ForPerson(v) : Shortest(v);
    };
    /* The unit, then in brackets the notes and what a converted value was given as. */
    const auto unitWith = [&](std::size_t q, const std::string &note, bool shown = true) {
        std::string notes = note;
        if (shown && converted(q)) {
            notes += (notes.empty() ? "" : ", ") + std::string("given as ") + Shortest(run.standIns.asGiven[q]) +
                     " " + run.format.unit[q];
        }
        return std::string(kQuantities[q].unit) + (notes.empty() ? "" : " (" + notes + ")");
    };
    for (std::size_t q = 0; q < tovrane::domain::kQuantityCount; ++q) {
        const char *label = kQuantities[q].label;
        if (q == tovrane::domain::kAltitudeQuantity && point.pressureMeasured) {
            PrintLine(label, base::ForPerson(tovrane::domain::DensityAltitude(point)),
                      unitWith(q, "at the measured pressure", false));
        } else if (q == tovrane::domain::kPressureQuantity) {
            /* As given when measured; modelled, a figure of the rating. */
            if (point.pressureMeasured) {
                PrintLine(label, value(q), unitWith(q, "measured"));
            } else {
                PrintLine(label, base::ForPerson(tovrane::domain::ModelledPressure(point.altitude)),
                          unitWith(q, "modelled from the altitude", false));
            }
        } else if (tovrane::domain::OnlyWhenMeasured(q)) {
            if (tovrane::domain::IsMeasured(point, q)) {
                PrintLine(label, value(q), unitWith(q, ""));
            } else if (q == tovrane::domain::kDewpointQuantity && !std::isnan(point.dewpoint)) {
                PrintLine(label, value(q), unitWith(q, "not used: the humidity is given"));
            }
        } else if (q == tovrane::domain::kHumidityQuantity && point.dewpointMeasured) {
            PrintLine(label, base::ForPerson(tovrane::domain::InletHumidity(point)),
                      unitWith(q, "from the dew point", false));
        } else if ((q == tovrane::domain::kVoltageQuantity || q == tovrane::domain::kCurrentQuantity) &&
                   point.electricalPowerMeasured) {
            PrintLine(label, value(q), unitWith(q, "not used: the electrical power is measured"));
        } else {
            PrintLine(label, value(q), unitWith(q, ""));
        }
    }
    if (point.airflowAt == tovrane::domain::AirflowAt::kOutlet) {
        std::printf("%-20s %s\n", "Air flow measured at", "the outlet (density at the outlet temperature)");
    }
    if (point.mode == tovrane::domain::Mode::kCooling) {
        std::printf("%-20s %s\n", "Rated as", "cooling (sensible cooling power, inlet \xE2\x88\x92 outlet; EER)");
    }
    /* Rounded for a person (numbers.h); --json has the figures in full. */
    PrintLine("Air density", base::ForPerson(r.density), "kg/m\xC2\xB3");
    PrintLine("Specific heat", base::ForPerson(r.cp), "J/(kg\xC2\xB7K)");
    PrintLine("Mass flow", base::ForPerson(r.massFlow), "kg/s");
    const char *heatPower = tovrane::domain::ModeName(point.mode, "Heat power");
    const char *cop = tovrane::domain::ModeName(point.mode, "COP");
    if (!uncertainty.Any()) {
        PrintLine(heatPower, base::ForPerson(r.heatPower), "W");
        PrintLine("Electrical power", base::ForPerson(r.electricalPower), "W");
        std::printf("%-20s %s\n", cop, base::ForPerson(r.cop).c_str());
        return 0;
    }
    const std::string k = "(k = " + Shortest(budget.coverageFactor) + ")";
    PrintLine(heatPower, base::WithExpanded(r.heatPower, budget.outputs[0].expanded), "W " + k);
    PrintLine("Electrical power", base::ForPerson(r.electricalPower), "W");
    PrintLine(cop, base::WithExpanded(r.cop, budget.outputs[1].expanded), k);
    for (tovrane::uncertainty::Line &line : budget.lines) {
        for (std::size_t q = 0; q < tovrane::domain::kQuantityCount; ++q) {
            if (tovrane::uncertainty::kInputs[line.input].field == kQuantities[q].field) line.converted = converted(q);
        }
    }
    std::fputs(tovrane::model::PointBudgetText(budget).c_str(), stdout);
    return 0;
}

} // namespace tovrane::cli