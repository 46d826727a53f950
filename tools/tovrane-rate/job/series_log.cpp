#include "series_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "csv_reader.h"
#include "option_problem.h"
#include "platform_paths.h"
#include "report.h"
#include "run_model.h"
#include "steady_model.h"

namespace tovrane::job {

namespace {

class Rating {
public:
    Rating(const Api &api, const plan::Plan &plan, const SeriesMade &made,
           const std::vector<output::FileIdentity> &inputs, bool withPage, const std::string &file)
        : api_(api), plan_(plan), made_(made), inputs_(inputs), withPage_(withPage), file_(file)
    {
    }

    SeriesLog Rate()
    {
        const std::string &path = plan_.log;
        const std::string shown = base::Escaped(path);
        std::FILE *in = base::OpenFile(file_, "rb");
        if (in == nullptr) {
            const int why = errno;
            return Refused(base::IsFolder(file_) ? "cannot read " + shown + ": it is a folder, not a log"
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
        /* In a folder, a log without times is rated all the same, the periods of its set left out. */
        bool periodsLeftOut = false;
        if (inFolder) sinks.periodsLeftOut = &periodsLeftOut;
        sinks.diagnostics = accounting::Diagnostics(&outcome_.messages);
        model::Provenance provenance{path, made_.moduleShown, made_.toolVersion, plan_.commandLine};
        outcome_.run = std::make_unique<LogJob>(api_, plan_, provenance, withPage_ || page != nullptr);
        LogJob &run = *outcome_.run;
        bool found = false;
        try {
            found = run.Run(in, path, made_.moduleFile, sinks);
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
        if (periodsLeftOut && periods != nullptr) {
            outputs.Drop(periods);
            Say(shown + ": no " + base::Escaped(plan_.periods) + ": the log has no time column");
        }
        if (summary != nullptr) summary->Write(model::Json(run.model())); /* checked by the flush */
        if (page != nullptr) page->Write(report::Page(run.model()));
        const accounting::steady::Criteria &criteria = plan_.settings.steady;
        outcome_.row = model::RatedRow(run.model(), plan_.settings.standIns.values.mode, plan_.uncertainty.Any(),
                                       criteria.Any());
        const std::string notSteady = model::NotSteady(run.steady());
        if (criteria.requireSteady && !notSteady.empty()) {
            Say(shown + ": not steady: " + notSteady + " (--require-steady)");
            outcome_.notSteady = true;
        }
        /* Written and synced here, beside the other logs; only the renames wait for the caller. */
        if (!outputs.Flush(&error)) return Refused(error);
        return std::move(outcome_);
    }

private:
    void Say(const std::string &message) { outcome_.messages += "tovrane-rate: " + message + "\n"; }

    /* Refused: its message (naming the log, where it does not already) and no output of its own. */
    SeriesLog Refused(std::string message)
    {
        const std::string shown = base::Escaped(plan_.log);
        if (message.find(shown) == std::string::npos) message = shown + ": " + message;
        Say(message);
        if (outcome_.outputs) outcome_.outputs->Discard();
        outcome_.outputs.reset();
        outcome_.run.reset();
        outcome_.notSteady = false;
        outcome_.row = RefusedRowOf(plan_, message);
        return std::move(outcome_);
    }

    const Api &api_;
    const plan::Plan &plan_;
    const SeriesMade &made_;
    const std::vector<output::FileIdentity> &inputs_;
    bool withPage_;
    const std::string &file_;
    SeriesLog outcome_;
};

} // namespace

model::ResultRow RefusedRowOf(const plan::Plan &plan, const std::string &message)
{
    return model::RefusedRow(plan.log, message, plan.settings.standIns.values.mode, plan.uncertainty.Any(),
                             plan.settings.steady.Any());
}

SeriesLog RateSeriesLog(const Api &api, const plan::Plan &plan, const SeriesMade &made,
                        const std::vector<output::FileIdentity> &inputs, bool withPage)
{
    return Rating(api, plan, made, inputs, withPage, plan.log).Rate();
}

SeriesLog RateSeriesLog(const Api &api, const plan::Plan &plan, const SeriesMade &made,
                        const std::vector<output::FileIdentity> &inputs, bool withPage, const std::string &file)
{
    return Rating(api, plan, made, inputs, withPage, file).Rate();
}

} // namespace tovrane::job
