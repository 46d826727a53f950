/*
 * Turns parsed options into one Plan and refuses combinations that cannot work, without opening a
 * log. Resolve copies the request, converts the given values inside the plan's own settings, and
 * only then derives the point and its sources from them. The cross-checks follow, and the first
 * that fails fills the problem and ends the work. Satisfied judges one option by what it needs,
 * while the Check functions hold options against each other. CheckSeries also fills the modes,
 * which LogOfSeries indexes in step with the logs, so a series must have passed Resolve before it
 * is split.
 */
#include "plan.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "log_time.h"
#include "moist_air.h"
#include "numbers.h"
#include "platform_paths.h"
#include "quantities.h"
#include "units.h"

namespace tovrane::plan {

namespace {

/* Whether what option needs is there; else *why says what it needs. */
bool Satisfied(const Option &option, const Request &request, std::string *why)
{
    const uncertainty::Settings &u = request.uncertainty;
    switch (option.needs) {
    case Needs::kNothing:
        return true;
    case Needs::kLong:
        if (!request.log.format.longColumns.given()) {
            *why = "needs '--long COLUMNS'";
            return false;
        }
        return true;
    // Both kinds share the log check, and it comes first: with neither a log nor a periods file,
    // the message asks for --csv rather than for --periods.
    case Needs::kLog:
    case Needs::kPeriods:
        if (!request.logMode()) {
            *why = "needs '--csv FILE'";
            return false;
        }
        /* --output-dir writes each log's periods. */
        if (option.needs == Needs::kPeriods && !request.periodsWanted && request.outputDir.empty()) {
            *why = "needs '--periods FILE'";
            return false;
        }
        return true;
    case Needs::kSinglePoint:
        if (request.logMode()) {
            *why = "is for a single point, not a log (a log's JSON: '--summary FILE')";
            return false;
        }
        return true;
    case Needs::kUncertainty:
        if (!u.Any()) {
            *why = "needs an uncertainty to act on (a --u-NAME option, e.g. --u-inlet 0.1)";
            return false;
        }
        return true;
    case Needs::kInletAndOutletUncertainty:
        if (!(u.u[uncertainty::kInlet].set && u.u[uncertainty::kOutlet].set)) {
            *why = "needs both '--u-inlet' and '--u-outlet' (it correlates their errors)";
            return false;
        }
        return true;
    case Needs::kTolerance:
        if (!request.log.steady.Any()) {
            *why = "needs a tolerance to act on ('--tolerance QUANTITY=TOL' or '--tolerance-mean QUANTITY=TOL')";
            return false;
        }
        return true;
    case Needs::kSteadyFor:
        if (!request.log.steady.Finding()) {
            *why = "needs '--steady-for DURATION' (the steady intervals to choose from)";
            return false;
        }
        return true;
    }
    // Reached only by a value of needs that no case names, since each case returns. Without a
    // default label, a compiler can warn when a new Needs value is left out of the switch.
    return true;
}

/* The steady state's options that go together: every set value held to a tolerance, and the reverse. */
bool CheckSteady(const Request &request, base::OptionProblem *problem)
{
    const accounting::steady::Criteria &c = request.log.steady;
    for (std::size_t s = 0; s < accounting::steady::kSubjectCount; ++s) {
        const std::string name = accounting::steady::SubjectName(s);
        // A mean tolerance has no other reference than the set value, so it fails without one,
        // even if a plain tolerance for the same quantity is given.
        if (c.mean[s].given && !c.setGiven[s]) {
            *problem = {"--tolerance-mean", "", false,
                        "for " + name + " needs '--set " + name + "=VALUE' (a mean is held to a set value)"};
            return false;
        }
        // The reverse case: a set value that neither kind of tolerance uses would have no effect,
        // so it is refused instead of being silently ignored.
        if (c.setGiven[s] && !c.Toleranced(s)) {
            *problem = {"--set", "", false,
                        "for " + name + " needs '--tolerance " + name + "=TOL' or '--tolerance-mean " + name +
                            "=TOL' (the set value is the reference of a tolerance)"};
            return false;
        }
    }
    // The rest concerns only a window chosen from the log itself. It must come after the loop, or
    // a run without --window would skip the tolerance checks.
    if (c.window == accounting::steady::Window::kNone) return true;
    if (!request.log.window.from.empty() || !request.log.window.to.empty()) {
        *problem = {"--window", "", false, "cannot be given with '--from' or '--to' (it chooses the window itself)"};
        return false;
    }
    if (request.csv == "-") {
        *problem = {"--window", "", false,
                    "needs a log it can read twice, not standard input ('--csv -'): save it to a file first"};
        return false;
    }
    return true;
}

/*
 * --from and --to each a time (in --time-format's form, when given), not
 * --from later than --to, and the two in one form: refused before any log
 * is read (a log has one form, so mixed bounds fit none). Compared exactly,
 * as whole seconds and a fraction for clock times.
 */
bool CheckWindow(const accounting::LogSettings &run, base::OptionProblem *problem)
{
    // Each bound is filled only if its text is given. An omitted one keeps its default state, so
    // the two may be compared only after both texts are known to be present.
    log::BoundText from, to;
    const std::string &format = run.format.time.format;
    // The tuples hold pointers, so a successful read lands in from or to above and not in a copy.
    // --from is read first and is the one reported when both are malformed.
    for (const auto &[option, text, bound] :
         {std::tuple{"--from", &run.window.from, &from}, std::tuple{"--to", &run.window.to, &to}}) {
        const char *why = nullptr;
        if (!text->empty() && !log::ReadBoundText(*text, format, bound, &why)) {
            *problem = {option, *text, true, why};
            return false;
        }
    }
    if (run.window.from.empty() || run.window.to.empty()) return true;
    // The comparison below uses from.clock to pick the fields of both bounds, so it is meaningful
    // only when the two have the same form.
    if (from.clock != to.clock) {
        *problem = {"--to", run.window.to, true,
                    std::string("is not in the time form of the --from value '") + run.window.from + "' (" +
                        (from.clock ? "a date and time" : "seconds") + ")"};
        return false;
    }
    // Clock times compare whole seconds first and the fraction only on a tie: 100 s + 0.5 is later
    // than 100 s + 0.25, but not later than 101 s + 0. Equal bounds are not later, so they pass.
    const bool later = from.clock ? from.wholeSeconds > to.wholeSeconds ||
                                        (from.wholeSeconds == to.wholeSeconds && from.fraction > to.fraction)
                                  : from.seconds > to.seconds;
    if (later) {
        *problem = log::FromAfterTo(run.window.from, run.window.to);
        return false;
    }
    return true;
}

/* The given values in the tool's units: --unit converts an option's value as it converts a column's readings. */
bool Convert(const Request &request, Plan *plan, base::OptionProblem *problem)
{
    accounting::StandIns &standIns = plan->settings.standIns;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        const std::string &unit = request.log.format.unit[q];
        if (unit.empty()) continue;
        const std::string name = domain::kQuantities[q].name;
        if (!standIns.given[q]) {
            // With a log, a unit without a given value describes the column's readings, so there
            // is nothing to convert at this stage.
            if (request.logMode()) continue; /* the unit of the log's column */
            /* A single point's --unit converts its option's value, and nothing else. */
            *problem = {"--unit", name + "=" + unit, true,
                        "converts nothing: a single point's " + name + " is --" + name +
                            "'s value, which is not given"};
            return false;
        }
        // A reference into the plan's settings, reached through the quantity's member pointer:
        // assigning to it below changes the value that the point is later copied from.
        double &value = standIns.values.*domain::kQuantities[q].field;
        // Must be stored before the conversion overwrites value, as this is the only place here
        // that keeps the number in the user's unit.
        standIns.asGiven[q] = value;
        // FindUnit has to know the unit for this quantity, because its result is dereferenced at
        // once.
        const domain::Unit &from = *domain::FindUnit(domain::kQuantities[q].unit, unit);
        value = domain::Converted(from, value);
        // A unit without conversion steps leaves the flag false, so naming a unit that changes
        // nothing does not count as a conversion.
        plan->converted[q] = from.stepCount > 0;
        // A finite input can overflow while it is scaled to the tool's unit. Find yields a pointer
        // into the option table, so its distance from the table's start is also the index of the
        // option's original text in request.values.
        if (!std::isfinite(value)) {
            /* The value as it was given ("1.7e308"), not as it was read ("1.7e+308"). */
            const std::size_t option = static_cast<std::size_t>(Find(name) - Table().data());
            *problem = {"--" + name, request.values[option], true,
                        std::string("is not a finite number in ") + domain::kQuantities[q].unit + " (from " + unit +
                            ")"};
            return false;
        }
    }
    // Time's unit sits in a slot of its own and is checked apart from the loop over the
    // quantities: a single point has no value it could apply to.
    const std::string &timeUnit = request.log.format.unit[accounting::kTimeSlot];
    if (!request.logMode() && !timeUnit.empty()) {
        *problem = {"--unit", "time=" + timeUnit, true, "needs '--csv FILE' (a single point has no time)"};
        return false;
    }
    return true;
}

/*
 * A series' options: what is for one log alone refused with several, each
 * --mode LOG=MODE for a log of the series, no two logs of one name in
 * the output folder.
 */
bool CheckSeries(const Request &request, Plan *plan, base::OptionProblem *problem)
{
    const std::size_t count = plan->logs.size();
    for (const auto &[log, mode] : request.logModes) {
        // A log is matched by the exact text given to --csv, so another spelling of the same path
        // is refused. Entries with an empty log name are passed over.
        if (!log.empty() && std::find(plan->logs.begin(), plan->logs.end(), log) == plan->logs.end()) {
            *problem = {"--mode", log + "=" + (mode == domain::Mode::kCooling ? "cooling" : "heating"), true,
                        "names no log that --csv gives"};
            return false;
        }
    }
    // Each log starts with the common mode, so modes ends up exactly as long as logs, and the
    // entries that name a log then override it.
    plan->modes.assign(count, plan->settings.standIns.values.mode);
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto &[log, mode] : request.logModes) {
            // The scan does not stop at a match, so when one log is named twice, the last entry
            // decides its mode.
            if (log == plan->logs[i]) plan->modes[i] = mode;
        }
    }
    /* One log rated as one (no --results): its --mode LOG=MODE is its mode. */
    if (count == 1) plan->settings.standIns.values.mode = plan->point.mode = plan->modes[0];
    // A lone log may still use the single-file outputs and standard input; only several logs would
    // have to share them.
    if (count > 1) {
        for (const auto &[option, value] : {std::pair{"--output", &request.output},
                                            std::pair{"--summary", &request.summary},
                                            std::pair{"--periods", &request.periods}}) {
            if (value->empty()) continue;
            *problem = {option, *value, true,
                        "is one file, for one log, not " + std::to_string(count) +
                            ": write each log's outputs to a folder, '--output-dir DIR'"};
            return false;
        }
        if (std::find(plan->logs.begin(), plan->logs.end(), "-") != plan->logs.end()) {
            *problem = {"--csv", "-", true,
                        "is standard input, which holds one log, not one of " + std::to_string(count) +
                            ": save it to a file first"};
            return false;
        }
    }
    for (const auto &[option, value] : {std::pair{"--output", &request.output},
                                        std::pair{"--summary", &request.summary},
                                        std::pair{"--periods", &request.periods},
                                        std::pair{"--report", &request.report}}) {
        // Resolve turns an empty results name of a series into "-", so this also catches a clash
        // with results the user never named. Two outputs on one stream would be mixed together.
        if (*value == "-" && plan->results == "-") {
            *problem = {option, "-", true,
                        "is standard output, which holds the results of the logs: give it a file, or the results "
                        "one ('--results FILE')"};
            return false;
        }
    }
    // What remains concerns only file names in the output folder, where two logs must not write
    // over each other's files.
    if (plan->outputDir.empty()) return true;
    for (std::size_t i = 0; i < count; ++i) {
        if (plan->logs[i] == "-") {
            *problem = {"--output-dir", plan->outputDir, true,
                        "names each log's outputs after its file, which standard input ('--csv -') has not: save "
                        "it to a file first"};
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            /* Names that differ only in case name one file on Windows' file systems (and on others'). */
            const auto folded = [](std::string name) {
                // Only the ASCII letters A to Z are folded, whatever the locale; other bytes, such
                // as those of UTF-8 letters, are compared as they are.
                for (char &c : name) {
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                }
                return name;
            };
            const std::string a = OutputName(plan->logs[j]), b = OutputName(plan->logs[i]);
            // The folded names decide whether there is a clash; the unfolded ones only choose the
            // wording, to tell identical names from those that differ in case.
            if (folded(a) == folded(b)) {
                *problem = {"--output-dir", plan->outputDir, true,
                            "would hold the outputs of two logs of one name, " + base::Escaped(plan->logs[j]) +
                                " and " + base::Escaped(plan->logs[i]) + " (" +
                                (a == b ? "both " + base::Escaped(b)
                                        : base::Escaped(a) + " and " + base::Escaped(b) +
                                              ", one name where case is not told apart") +
                                "): rate them in two runs"};
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::string OutputName(const std::string &log)
{
    std::size_t start = log.find_last_of('/');
#if defined(_WIN32)
    // A colon counts as a separator too, so a drive-relative path such as C:run.csv gives "run".
    // The rightmost separator of either kind wins.
    const std::size_t back = log.find_last_of("\\:");
    if (back != std::string::npos && (start == std::string::npos || back > start)) start = back;
#endif
    std::string name = start == std::string::npos ? log : log.substr(start + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes, so run.1.csv gives "run.1". A dot in first place is kept, so
    // .csv stays ".csv" and does not become an empty name.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

Plan LogOfSeries(const Plan &series, std::size_t log)
{
    // Starts from a full copy, so settings, units and uncertainty carry over unchanged. The index
    // must be below the size of both logs and modes.
    Plan plan = series;
    plan.series = false;
    plan.log = series.logs[log];
    plan.logs = {plan.log};
    plan.settings.standIns.values.mode = series.modes[log];
    plan.modes = {series.modes[log]};
    // The results table belongs to the series. All the log's own outputs are emptied too and
    // refilled by one of the branches below; several logs without an output folder therefore keep
    // none.
    plan.results.clear();
    plan.summary = plan.periods = plan.report = "";
    plan.rated = "";
    if (!series.outputDir.empty()) {
        std::string folder = series.outputDir;
        // The separator is added only where it is missing: "out" and "out/" both lead to
        // out/run.rated.csv for a log named run.csv.
        if (folder.back() != '/'
#if defined(_WIN32)
            && folder.back() != '\\'
#endif
        )
            folder += '/';
        const std::string name = folder + OutputName(plan.log);
        plan.rated = name + ".rated.csv";
        plan.summary = name + ".summary.json";
        plan.periods = name + ".periods.csv";
        plan.report = name + ".report.html";
        plan.periodsWanted = true;
    } else if (series.logs.size() == 1) {
        /*
         * One log with --results: its own outputs as the options name them; its rated log on standard
         * output only where --output - says so (the results may not be there: CheckSeries).
         */
        plan.rated = series.rated == "-" && !series.ratedGiven ? "" : series.rated;
        plan.summary = series.summary;
        plan.periods = series.periods;
    }
    return plan;
}

const std::vector<const char *> &RowDroppingOptions()
{
    // Built once and kept for the life of the program, so callers may hold the reference, and the
    // plan may keep a pointer to one of the literals.
    static const std::vector<const char *> options = {"skip-bad-rows", "from", "to", "window", "long"};
    return options;
}

bool Resolve(const Request &request, Plan *plan, base::OptionProblem *problem)
{
    *plan = Plan{};
    plan->commandLine = request.commandLine;
    // Help returns before any check, so it is shown even beside options that would be refused.
    if (request.help) {
        plan->action = Action::kHelp;
        return true;
    }
    plan->action = request.version ? Action::kVersion : request.logMode() ? Action::kLog : Action::kPoint;
    plan->json = request.json;
    plan->displayUnits = request.displayUnits;
    plan->library = request.library;
    plan->log = request.csv;
    plan->logs = request.logs;
    // Makes a log given only through csv a list of one, so that the later code can work from logs
    // alone.
    if (plan->logs.empty() && !request.csv.empty()) plan->logs = {request.csv};
    plan->results = request.results;
    plan->outputDir = request.outputDir;
    // One log is a series as well once a results table or an output folder is asked for. The flag
    // must be set before results gets its default below, which applies to a series only.
    plan->series = plan->logs.size() > 1 || !plan->results.empty() || !plan->outputDir.empty();
    if (plan->series && plan->results.empty()) plan->results = "-";
    plan->jobs = request.jobs != 0 ? request.jobs : base::UsableProcessors();
    if (!request.output.empty()) plan->rated = request.output;
    plan->ratedGiven = !request.output.empty();
    plan->summary = request.summary;
    plan->periods = request.periods;
    plan->periodsWanted = request.periodsWanted;
    plan->report = request.report;
    // Convert changes this copy in place, while the request keeps the values as they were given.
    plan->settings = request.log;
    plan->uncertainty = request.uncertainty;
    /* The humidity sensors' check of a heating run allows for the uncertainties given of them. */
    const auto doubt = [&](std::size_t input) {
        const uncertainty::Given &g = request.uncertainty.u[input];
        return accounting::MoistureDoubt::Given{g.set, g.relative, g.amount};
    };
    // The values are matched by position, so their order has to follow the members of
    // MoistureDoubt.
    plan->settings.moistureDoubt = {doubt(uncertainty::kHumidity), doubt(uncertainty::kDewpoint),
                                    doubt(uncertainty::kOutletHumidity), doubt(uncertainty::kOutletDewpoint),
                                    request.uncertainty.coverageFactor};
    // Comes before the sources and the point are derived, or the point would be rated with numbers
    // in the user's units.
    if (!Convert(request, plan, problem)) return false;
    /* A single point's sources: its options, else the defaults; a log's are decided as its header is bound. */
    domain::QuantityFlags given{};
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) given[q] = plan->settings.standIns.given[q];
    plan->sources = domain::ResolveSources({}, given);
    // The measured flags have to be set before the copy below, because the point takes its flags
    // from these values.
    plan->sources.MarkMeasured(&plan->settings.standIns.values);
    plan->point = plan->settings.standIns.values;
    if (plan->action == Action::kPoint && domain::RatesLatent(plan->point) &&
        !domain::InletMoistureMeasured(plan->point)) {
        const bool humidity = plan->point.outletHumidityMeasured;
        const double value = humidity ? plan->point.outletHumidity : plan->point.outletDewpoint;
        *problem = {humidity ? "--outlet_humidity" : "--outlet_dewpoint", base::Shortest(value), true,
                    std::string("is measured in a cooling run, ") + domain::kLatentNeedsInlet};
        return false;
    }
    const std::vector<Option> &table = Table();
    // request.given runs parallel to the table, so with several unmet needs the one earliest in
    // the table is reported.
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string why;
        if (request.given[i] && !Satisfied(table[i], request, &why)) {
            *problem = {"--" + table[i].name, "", false, why};
            return false;
        }
    }
    if (!CheckSteady(request, problem) || !CheckWindow(request.log, problem)) return false;

    // Besides checking, this call fills plan->modes, so it must run for a log even when no --mode
    // names one.
    if (plan->action == Action::kLog && !CheckSeries(request, plan, problem)) return false;
    for (const auto &[log, mode] : request.logModes) {
        if (plan->action == Action::kPoint && !log.empty()) {
            *problem = {"--mode", log + "=" + (mode == domain::Mode::kCooling ? "cooling" : "heating"), true,
                        "names a log, and a single point has none: give --mode " +
                            std::string(mode == domain::Mode::kCooling ? "cooling" : "heating") +
                            ", or the log with --csv"};
            return false;
        }
    }
    for (const char *name : RowDroppingOptions()) {
        // Each listed name must exist in the option table, as the pointer is used unchecked to get
        // the option's index.
        const Option *option = Find(name);
        if (request.given[static_cast<std::size_t>(option - table.data())]) {
            plan->leavesRowsOut = name;
            break;
        }
    }
    return true;
}

bool PlanArguments(const std::vector<std::string> &args, Plan *plan, base::OptionProblem *problem)
{
    Request request;
    // The && keeps Resolve from seeing a half-read request: when Parse fails, *plan is left
    // untouched.
    return Parse(args, &request, problem) && Resolve(request, plan, problem);
}

} // namespace tovrane::plan
