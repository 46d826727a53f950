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
#include "help.h"
#include "log_job.h"
#include "numbers.h"
#include "platform_paths.h"
#include "point_job.h"
#include "report.h"
#include "run_model.h"
#include "series.h"
#include "steady_model.h"
#include "time_zone.h"
#include "tovrane_module.h"

namespace tovrane::cli {

namespace {

int OutputFailed(const std::string &message)
{
    Say(message);
    return kExitOutputFailed;
}

int FolderAsLog(const std::string &name) { return BadInput("cannot read " + name + ": it is a folder, not a log"); }


/* --csv: rate the log, write the rated log, its periods, its summary and its report. */
int RateCsv(const Module &module, const plan::Plan &plan, const char *toolVersion)
{
    output::UseBinaryStandardStreams();
    const std::string &inputPath = plan.log;
    const bool fromStdin = inputPath == "-";
    const std::string inputName = fromStdin ? "<stdin>" : inputPath;
    const std::string nameShown = base::Escaped(inputName); /* in messages */
    std::FILE *in = fromStdin ? stdin : base::OpenFile(inputPath, "rb");
    if (in == nullptr) {
        const int why = errno;
        if (base::IsFolder(inputPath)) {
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
    const output::FileIdentity inputIdentity = output::IdentityOfStream(in);
    if (inputIdentity.directory) return FolderAsLog(nameShown);

    /* Every output is resolved, checked and opened before the first row is read. */
    output::OutputSet outputs;
    output::OutputFile &ratedLog = outputs.Add("--output", plan.rated, true);
    output::OutputFile *summaryFile = plan.summary.empty() ? nullptr : &outputs.Add("--summary", plan.summary);
    output::OutputFile *periodsFile = plan.periods.empty() ? nullptr : &outputs.Add("--periods", plan.periods);
    output::OutputFile *reportFile = plan.report.empty() ? nullptr : &outputs.Add("--report", plan.report);
    /* A rated log that replaces its input must hold every row of it: an option that leaves rows out would lose them. */
    if (plan.leavesRowsOut != nullptr) {
        outputs.RefuseReplacingInput(std::string("which the rated log would replace without the rows --") +
                                     plan.leavesRowsOut + " leaves out: write the rated log to another file");
    }
    std::string error;
    bool refused = false;
    const bool opened = outputs.Open(inputIdentity, &error, &refused);
    for (const std::string &note : outputs.notes()) Say(note);
    if (!opened) return refused ? BadInput(error) : OutputFailed(error);
    accounting::LogSinks sinks;
    sinks.rated = ratedLog.stream();
    sinks.diagnostics = stderr;
    if (periodsFile != nullptr) sinks.periods = periodsFile->stream();

    /* A pass over the log, its errors as the exit status and message; kNoFailure when it went through. */
    constexpr int kNoFailure = -1;
    const auto pass = [&](const auto &rate) {
        try {
            rate();
        } catch (const base::OptionError &e) {
            return BadInput(e.what());
        } catch (const log::InputError &e) {
            Say(e.what());
            return kExitBadInput;
        } catch (const accounting::PeriodsOutputError &e) {
            return OutputFailed("cannot write " + base::Escaped(plan.periods) + ": " + e.what());
        } catch (const log::OutputError &e) {
            const std::string named = plan.rated == "-" ? std::string("standard output") : base::Escaped(plan.rated);
            return OutputFailed("cannot write " + named + ": " + e.what());
        }
        return kNoFailure;
    };

    model::Provenance made{inputName, ModuleDescription(module, !plan.library.empty()), toolVersion,
                           plan.commandLine};
    job::LogJob run(module.api(), plan, made, reportFile != nullptr);
    bool rated = false;
    const int failed = pass([&] { rated = run.Run(in, inputName, module.FilePath(), sinks); });
    if (failed == kNoFailure && !rated) {
        Say(run.NoSteadyInterval());
        return kExitNotSteady;
    }
    if (failed != kNoFailure) return failed;
    input.Close();

    if (summaryFile != nullptr) summaryFile->Write(model::Json(run.model())); /* checked by the commit */
    if (reportFile != nullptr) reportFile->Write(report::Page(run.model())); /* checked by the commit */
    /*
     * Standard error is an output too, written before the commit so that
     * its failure replaces nothing: the text summary (else the rating
     * itself is lost) and every warning and skipped row the run reported.
     */
    errno = 0;
    if (summaryFile == nullptr) base::WriteMessage(stderr, model::Text(run.model()));
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) {
        /* Its message can only try the same stream; the exit status says it. */
        const int why = errno;
        outputs.Discard();
        const char *what = summaryFile == nullptr ? "the summary" : "the run's messages";
        return OutputFailed(std::string("cannot write ") + what + " to standard error: " +
                            (why != 0 ? std::strerror(why) : "write error"));
    }
    if (!outputs.Commit(&error)) return OutputFailed(error);
    const std::string notSteady = model::NotSteady(run.steady());
    if (run.steady().criteria->requireSteady && !notSteady.empty()) {
        Say("not steady: " + notSteady + " (--require-steady)");
        return kExitNotSteady;
    }
    return 0;
}

/* --version: this program's version, the module file the options select and the zones' database
 * (standard output is checked on the way out, as for every command). */
int PrintVersion(const tovrane::Module &module, bool loaded, const std::string &error, const char *toolVersion)
{
    std::printf("tovrane-rate %s\n", toolVersion);
    std::printf("module: %s\n", loaded ? module.FilePath().c_str() : "none loadable");
    const std::string zones = log::ZoneDatabaseFolder();
    const std::string zonesVersion = log::ZoneDatabaseVersion(zones);
    const std::string said = !base::IsFolder(zones)   ? "no database there"
                             : zonesVersion.empty() ? "version not known"
                                                    : "version " + zonesVersion;
    std::printf("time zones: %s (%s)\n", zones.c_str(), said.c_str());
    if (!loaded) {
        std::fflush(stdout); /* the two lines first, then why; a write error is reported on exit */
        Say(error);
        return kExitBadInput;
    }
    return 0;
}

} // namespace

int RunPlan(const plan::Plan &plan, const char *toolVersion)
{
    if (plan.action == plan::Action::kHelp) {
        /* Held whole until the checked flush on the way out, so that its error is the one reported. */
        static char helpBuffer[1 << 14]; /* the C library ignores the size without a buffer */
        std::setvbuf(stdout, helpBuffer, _IOFBF, sizeof helpBuffer);
        const std::string help = plan::HelpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0; /* standard output is checked on the way out */
    }
    Module module;
    std::string error;
    const bool loaded = plan.library.empty() ? module.OpenFirst(DefaultModuleCandidates(), &error)
                                             : module.Open(AsFilePath(plan.library), &error);
    if (plan.action == plan::Action::kVersion) return PrintVersion(module, loaded, error, toolVersion);
    if (!loaded) return BadInput(error);
    if (plan.action == plan::Action::kLog)
        return plan.series ? RateSeries(module, plan, toolVersion) : RateCsv(module, plan, toolVersion);

    job::PointResult point;
    if (!job::RatePoint(module.api(), plan, module.FilePath(), &point, &error)) return BadInput(error);
    /* Rated all the same; said before the rating, on standard error. */
    for (const std::string &warning : point.warnings) Say("warning: " + warning);
    const std::string text = plan.json ? model::Json(point.model) : model::Text(point.model);
    std::fwrite(text.data(), 1, text.size(), stdout); /* checked on the way out */
    return 0;
}

} // namespace tovrane::cli