#include "series.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "messages.h"
#include "csv_reader.h"
#include "log_job.h"
#include "parallel.h"
#include "platform_paths.h"
#include "report.h"
#include "results.h"
#include "run_model.h"
#include "steady_model.h"

namespace tovrane::cli {

namespace {

/* What one log of the series leaves for the calling thread: its messages, its row, its outputs to commit. */
struct LogOutcome {
    std::string messages; /* whole lines, as standard error is to show them */
    model::ResultRow row;
    std::unique_ptr<output::OutputSet> outputs; /* written, not yet committed; null when there are none */
    bool notSteady = false;                     /* rated, its check failed, and --require-steady */
};

class LogOfSeries {
public:
    LogOfSeries(const Module &module, const plan::Plan &plan, std::string moduleShown, const char *toolVersion,
                const std::vector<output::FileIdentity> &inputs)
        : module_(module), plan_(plan), moduleShown_(std::move(moduleShown)), toolVersion_(toolVersion),
          inputs_(inputs)
    {
    }

    LogOutcome Rate()
    {
        const std::string &path = plan_.log;
        const std::string shown = base::Escaped(path);
        std::FILE *in = base::OpenFile(path, "rb");
        if (in == nullptr) {
            const int why = errno;
            return Refused(base::IsFolder(path) ? "cannot read " + shown + ": it is a folder, not a log"
                                                : "cannot open " + shown + ": " + std::strerror(why));
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE *)> input(in, std::fclose);
        if (output::IdentityOfStream(in).directory) return Refused("cannot read " + shown + ": it is a folder, not a log");

        /* Every output of the log is checked and opened before its first row is read. */
        outcome_.outputs = std::make_unique<output::OutputSet>();
        output::OutputSet &outputs = *outcome_.outputs;
        const bool inFolder = !plan_.outputDir.empty();
        const auto add = [&](const char *option, const std::string &file, bool mayReplaceInput = false) {
            return file.empty() ? nullptr : &outputs.Add(inFolder ? "--output-dir" : option, file, mayReplaceInput);
        };
        output::OutputFile *rated = add("--output", plan_.rated, true);
        output::OutputFile *summary = add("--summary", plan_.summary);
        output::OutputFile *periods = add("--periods", plan_.periods);
        output::OutputFile *page = add("--report", plan_.report);
        if (plan_.leavesRowsOut != nullptr) {
            outputs.RefuseReplacingInput(std::string("which the rated log would replace without the rows --") +
                                         plan_.leavesRowsOut + " leaves out: write the rated log to another file");
        }
        std::string error;
        bool refused = false;
        std::vector<output::FileIdentity> inputs = inputs_;
        inputs.push_back(output::IdentityOfStream(in));
        const bool opened = outputs.Open(inputs, &error, &refused);
        for (const std::string &note : outputs.notes()) Say(note);
        if (!opened) return Refused(error);

        accounting::LogSinks sinks;
        if (rated != nullptr) sinks.rated = rated->stream();
        if (periods != nullptr) sinks.periods = periods->stream();
        sinks.diagnostics = accounting::Diagnostics(&outcome_.messages);
        model::Provenance made{path, moduleShown_, toolVersion_, plan_.commandLine};
        job::LogJob run(module_.api(), plan_, made, page != nullptr);
        bool found = false;
        try {
            found = run.Run(in, path, module_.FilePath(), sinks);
        } catch (const base::OptionError &e) {
            return Refused(e.what());
        } catch (const log::InputError &e) {
            return Refused(e.what());
        } catch (const accounting::PeriodsOutputError &e) {
            return Refused("cannot write " + base::Escaped(plan_.periods) + ": " + e.what());
        } catch (const log::OutputError &e) {
            return Refused("cannot write " + base::Escaped(plan_.rated) + ": " + e.what());
        }
        if (!found) return Refused(run.NoSteadyInterval());
        if (summary != nullptr) summary->Write(model::Json(run.model())); /* checked by the commit */
        if (page != nullptr) page->Write(report::Page(run.model()));
        const accounting::steady::Criteria &criteria = plan_.settings.steady;
        outcome_.row = model::RatedRow(run.model(), plan_.settings.standIns.values.mode, plan_.uncertainty.Any(),
                                       criteria.Any());
        const std::string notSteady = model::NotSteady(run.steady());
        if (criteria.requireSteady && !notSteady.empty()) {
            Say(shown + ": not steady: " + notSteady + " (--require-steady)");
            outcome_.notSteady = true;
        }
        /* Written and synced here, beside the other logs; only the renames wait for the calling thread. */
        if (!outputs.Flush(&error)) return Refused(error);
        return std::move(outcome_);
    }

private:
    void Say(const std::string &message) { outcome_.messages += "tovrane-rate: " + message + "\n"; }

    /* Refused: its message (naming the log, where it does not already) and no output of its own. */
    LogOutcome Refused(std::string message)
    {
        const std::string shown = base::Escaped(plan_.log);
        if (message.find(shown) == std::string::npos) message = shown + ": " + message;
        Say(message);
        if (outcome_.outputs) outcome_.outputs->Discard();
        outcome_.outputs.reset();
        outcome_.row = model::RefusedRow(plan_.log, message, plan_.settings.standIns.values.mode,
                                         plan_.uncertainty.Any(), plan_.settings.steady.Any());
        return std::move(outcome_);
    }

    const Module &module_;
    const plan::Plan &plan_;
    std::string moduleShown_;
    const char *toolVersion_;
    const std::vector<output::FileIdentity> &inputs_;
    LogOutcome outcome_;
};

/*
 * The series page's link to a log's own page: the page's path from the
 * series page's folder, both as given (relative to the current folder, or
 * both absolute); else the page's path as given.
 */
std::string RelativeLink(const std::string &from, const std::string &to)
{
    const auto parts = [](const std::string &path) {
        std::vector<std::string> names;
        std::size_t at = 0;
        for (std::size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
            const std::string name = path.substr(at, slash - at);
            if (!name.empty() && name != ".") names.push_back(name);
        }
        names.push_back(path.substr(at));
        return names;
    };
    const bool absolute = !from.empty() && from[0] == '/';
    if (absolute != (!to.empty() && to[0] == '/') || from.find("..") != std::string::npos ||
        to.find("..") != std::string::npos || from.find('\\') != std::string::npos ||
        to.find('\\') != std::string::npos)
        return to;
    const std::vector<std::string> a = parts(from), b = parts(to);
    std::size_t common = 0;
    while (common + 1 < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
    std::string link;
    for (std::size_t i = common; i + 1 < a.size(); ++i) link += "../";
    for (std::size_t i = common; i < b.size(); ++i) link += b[i] + (i + 1 < b.size() ? "/" : "");
    return link;
}

} // namespace

int RateSeries(const Module &module, const plan::Plan &plan, const char *toolVersion)
{
    output::UseBinaryStandardStreams();
    /* The folder is there before any log is read: a missing one would refuse every log alike. */
    if (!plan.outputDir.empty() && !base::IsFolder(plan.outputDir)) {
        Say("cannot write to " + base::Escaped(plan.outputDir) + " (--output-dir): it is not a folder");
        return kExitOutputFailed;
    }
    /* Every input, which no output may be. */
    std::vector<output::FileIdentity> inputs;
    for (const std::string &log : plan.logs) {
        std::FILE *in = base::OpenFile(log, "rb");
        if (in == nullptr) continue; /* refused in its turn */
        inputs.push_back(output::IdentityOfStream(in));
        std::fclose(in);
    }
    /* The series' own outputs, checked and opened before the first log is read. */
    output::OutputSet outputs;
    output::OutputFile &results = outputs.Add("--results", plan.results);
    output::OutputFile *page = plan.report.empty() ? nullptr : &outputs.Add("--report", plan.report);
    std::string error;
    bool refused = false;
    const bool opened = outputs.Open(inputs, &error, &refused);
    for (const std::string &note : outputs.notes()) Say(note);
    if (!opened) return refused ? BadInput(error) : (Say(error), kExitOutputFailed);

    std::vector<plan::Plan> plans;
    plans.reserve(plan.logs.size());
    for (std::size_t i = 0; i < plan.logs.size(); ++i) plans.push_back(plan::LogOfSeries(plan, i));
    const std::string moduleShown = ModuleDescription(module, !plan.library.empty());

    std::vector<model::ResultRow> rows;
    bool anyRefused = false, anyNotSteady = false, messagesLost = false;
    job::InOrder<LogOutcome>(
        plans.size(), plan.jobs,
        [&](std::size_t i) { return LogOfSeries(module, plans[i], moduleShown, toolVersion, inputs).Rate(); },
        [&](std::size_t i, LogOutcome outcome) {
            /* Its messages whole, then its outputs: a failing commit is said after them. */
            std::string commitError;
            const bool committed = outcome.outputs == nullptr || outcome.outputs->Commit(&commitError);
            if (!committed) {
                const std::string message = "cannot write the outputs of " + base::Escaped(plan.logs[i]) + ": " +
                                            commitError;
                outcome.messages += "tovrane-rate: " + message + "\n";
                outcome.row = model::RefusedRow(plan.logs[i], message, plans[i].settings.standIns.values.mode,
                                                plan.uncertainty.Any(), plan.settings.steady.Any());
                outcome.notSteady = false;
            }
            if (!outcome.messages.empty()) base::WriteMessage(stderr, outcome.messages);
            messagesLost = messagesLost || std::ferror(stderr);
            if (committed && page != nullptr && !plans[i].report.empty())
                outcome.row.page = RelativeLink(plan.report, plans[i].report);
            anyRefused = anyRefused || !outcome.row.Rated();
            anyNotSteady = anyNotSteady || outcome.notSteady;
            rows.push_back(std::move(outcome.row));
        });

    try {
        model::WriteResults(results.stream(), rows);
    } catch (const log::OutputError &e) {
        outputs.Discard();
        Say("cannot write " + (plan.results == "-" ? std::string("standard output") : base::Escaped(plan.results)) +
            ": " + e.what());
        return kExitOutputFailed;
    }
    if (page != nullptr) {
        const std::string series = std::to_string(plan.logs.size()) + (plan.logs.size() == 1 ? " log" : " logs");
        page->Write(report::SeriesPage(rows, {series, moduleShown, toolVersion, plan.commandLine}));
    }
    if (!outputs.Commit(&error)) {
        Say(error);
        return kExitOutputFailed;
    }
    if (anyRefused || messagesLost) return kExitOutputFailed;
    return anyNotSteady ? kExitNotSteady : kExitRated;
}

} // namespace tovrane::cli
