#include "series.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "csv_writer.h"
#include "messages.h"
#include "option_problem.h"
#include "parallel.h"
#include "platform_paths.h"
#include "report.h"
#include "results.h"
#include "series_log.h"

namespace tovrane::cli {

namespace {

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
        const output::FileIdentity identity = output::IdentityOfPath(log);
        if (identity.exists) inputs.push_back(identity); /* else refused in its turn */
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
    const job::SeriesMade made{module.FilePath(), ModuleDescription(module, !plan.library.empty()), toolVersion};

    std::vector<model::ResultRow> rows;
    bool anyRefused = false, anyNotSteady = false, messagesLost = false;
    job::InOrder<job::SeriesLog>(
        plans.size(), plan.jobs,
        [&](std::size_t i) { return job::RateSeriesLog(module.api(), plans[i], made, inputs, false); },
        [&](std::size_t i, job::SeriesLog outcome) {
            outcome.run.reset(); /* its row is all the series keeps */
            /* Its messages whole, then its outputs: a failing commit is said after them. */
            std::string commitError;
            const bool committed = outcome.outputs == nullptr || outcome.outputs->Commit(&commitError);
            if (!committed) {
                const std::string message = "cannot write the outputs of " + base::Escaped(plan.logs[i]) + ": " +
                                            commitError;
                outcome.messages += "tovrane-rate: " + message + "\n";
                outcome.row = job::RefusedRowOf(plans[i], message);
                outcome.notSteady = false;
            }
            if (!outcome.messages.empty()) base::WriteMessage(stderr, outcome.messages);
            messagesLost = messagesLost || std::ferror(stderr);
            /* A link only to a page this run wrote: a refused log has none (an older one may be there). */
            if (committed && outcome.row.Rated() && page != nullptr && !plans[i].report.empty())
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
        page->Write(report::SeriesPage(rows, {series, made.moduleShown, toolVersion, plan.commandLine},
                                       plan.displayUnits));
    }
    if (!outputs.Commit(&error)) {
        Say(error);
        return kExitOutputFailed;
    }
    if (anyRefused || messagesLost) return kExitOutputFailed;
    return anyNotSteady ? kExitNotSteady : kExitRated;
}

} // namespace tovrane::cli
