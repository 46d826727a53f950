#include "options.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "log_time.h"
#include "numbers.h"
#include "platform_paths.h"
#include "quantities.h"
#include "time_zone.h"
#include "units.h"

namespace tovrane::plan {

namespace {

using uncertainty::kInputs;

constexpr std::size_t kNoIndex = 0;

/* Where an option's help starts on its line, and how wide a line of the help may be. */
constexpr std::size_t kHelpColumn = 21;
constexpr std::size_t kHelpWidth = 80;

bool ReadQuantity(const Option &option, std::string_view value, Request *request, std::string *why)
{
    const char *reason = nullptr;
    accounting::StandIns &standIns = request->run.standIns;
    double &quantity = standIns.values.*domain::kQuantities[option.index].field;
    if (!base::ParseNumber(value, false, &quantity, &reason)) {
        *why = reason;
        return false;
    }
    /* A measured value, as a log's: nan or inf would rate every row to nan, or make it a missing sample. */
    if (!std::isfinite(quantity)) {
        *why = "is not a finite number";
        return false;
    }
    standIns.given[option.index] = true;
    return true;
}

/* A file or module name: anything but nothing. */
bool ReadName(const Option &option, std::string_view value, Request *request, std::string *why)
{
    if (value.empty()) {
        *why = "is empty";
        return false;
    }
    request->*option.file = std::string(value);
    return true;
}

/* --max-gap and --period: a finite number of seconds, at least 0 or above 0. */
bool ReadSeconds(std::string_view value, bool zeroAllowed, double *seconds, std::string *why)
{
    const char *reason = nullptr;
    if (!base::ParseNumber(value, false, seconds, &reason)) {
        *why = reason;
        return false;
    }
    if (!std::isfinite(*seconds) || *seconds < 0.0 || (!zeroAllowed && *seconds == 0.0)) {
        *why = zeroAllowed ? "is not 0 or a positive number of seconds" : "is not a positive number of seconds";
        return false;
    }
    return true;
}

/*
 * --from and --to: kept as given, read once every option is (CheckWindow:
 * in --time-format's form, wherever that option stands), and against the
 * log's own form as it is read.
 */
bool ReadTime(std::string_view value, std::string *time, std::string *why)
{
    if (base::TrimBlanks(value).empty()) {
        *why = "is empty";
        return false;
    }
    /* A NaN bound holds no time: the window would rate no row, silently. */
    double seconds = 0.0;
    const char *unread = nullptr;
    if (base::ParseNumber(value, false, &seconds, &unread) && std::isnan(seconds)) {
        *why = "is not a time (a number of seconds, or a date and time)";
        return false;
    }
    *time = std::string(value);
    return true;
}

bool ReadUncertainty(const Option &option, std::string_view value, Request *request, std::string *why)
{
    const char *reason = nullptr;
    if (!uncertainty::ParseGiven(value, &request->uncertainty.u[option.index], &reason)) {
        *why = reason;
        return false;
    }
    return true;
}

/* Reads with a parser of the uncertainty module, whose reasons are C strings. */
template <typename Parser>
bool ReadWith(Parser parser, std::string_view value, double *target, std::string *why)
{
    const char *reason = nullptr;
    if (!parser(value, target, &reason)) {
        *why = reason;
        return false;
    }
    return true;
}

/* QUANTITY=VALUE of --column and --unit: a log's quantity or time, once each. */
bool ReadPerQuantity(std::string_view value, std::string (&slots)[accounting::kSlotCount], std::size_t *slot,
                     std::string *text, std::string *why)
{
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) {
        *why = "is not QUANTITY=VALUE";
        return false;
    }
    const std::string name(base::TrimBlanks(value.substr(0, equals)));
    *slot = accounting::FindSlot(name);
    if (*slot == accounting::kSlotCount) {
        std::string names;
        for (std::size_t s = 0; s < accounting::kSlotCount; ++s)
            names += std::string(s == 0 ? "" : ", ") + accounting::SlotName(s);
        *why = "names '" + name + "', not one of " + names;
        return false;
    }
    *text = std::string(base::TrimBlanks(value.substr(equals + 1)));
    if (text->empty()) {
        *why = "gives " + name + " nothing after '='";
        return false;
    }
    if (!slots[*slot].empty()) {
        *why = "gives " + name + " a second time (once per quantity)";
        return false;
    }
    return true;
}

bool ReadColumn(const Option &, std::string_view value, Request *request, std::string *why)
{
    std::size_t slot = 0;
    std::string text;
    if (!ReadPerQuantity(value, request->run.format.column, &slot, &text, why)) return false;
    request->run.format.column[slot] = text;
    return true;
}

bool ReadUnit(const Option &, std::string_view value, Request *request, std::string *why)
{
    std::size_t slot = 0;
    std::string text;
    if (!ReadPerQuantity(value, request->run.format.unit, &slot, &text, why)) return false;
    if (domain::FindUnit(accounting::SlotUnit(slot), text) == nullptr) {
        *why = "gives " + std::string(accounting::SlotName(slot)) + " '" + text + "', not one of " +
               domain::UnitSpellings(accounting::SlotUnit(slot));
        return false;
    }
    request->run.format.unit[slot] = text;
    return true;
}

bool ReadSeparator(const Option &, std::string_view value, Request *request, std::string *why)
{
    char separator = '\0';
    if (value == "tab" || value == "\\t" || value == "\t") separator = '\t';
    else if (value.size() == 1 && value[0] != '"' && value[0] != '\n' && value[0] != '\r') separator = value[0];
    if (separator == '\0') {
        *why = "is not one character (',', ';', '|', ...) or 'tab'";
        return false;
    }
    request->run.format.dialect.separator = separator;
    return true;
}

bool ReadHeaderLine(const Option &, std::string_view value, Request *request, std::string *why)
{
    double line = 0.0;
    const char *reason = nullptr;
    if (!base::ParseNumber(value, false, &line, &reason)) {
        *why = reason;
        return false;
    }
    if (!(line >= 1.0 && line <= 1e9 && line == std::floor(line))) {
        *why = "is not a line number (1 for the first line)";
        return false;
    }
    request->run.format.dialect.headerLine = static_cast<std::size_t>(line);
    return true;
}

/* --time-format: a strptime-style form with a date and a time, of the specifiers ParseFormattedTime knows. */
bool ReadTimeFormat(const Option &, std::string_view value, Request *request, std::string *why)
{
    const std::string format(value);
    bool year = false, hour = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        const char c = i + 1 < format.size() ? format[++i] : '\0';
        if (std::string_view("YymdHIMSpbz%").find(c) == std::string_view::npos || c == '\0') {
            *why = std::string("has '%") + c + "', not one of %Y %y %m %d %H %I %M %S %p %b %z %%";
            return false;
        }
        year = year || c == 'Y' || c == 'y';
        hour = hour || c == 'H' || c == 'I';
    }
    if (!year || !hour) {
        *why = "has no year (%Y or %y) or no hour (%H or %I): a log's time is a date and a time";
        return false;
    }
    request->run.format.time.format = format;
    return true;
}

bool ReadTimeZone(const Option &, std::string_view value, Request *request, std::string *why)
{
    request->run.format.time.zone = log::TimeZone::Load(std::string(base::TrimBlanks(value)), why);
    return request->run.format.time.zone != nullptr;
}

/* One of a few words, each standing for a setting; *why lists them for any other. */
template <typename Setting>
bool ReadChoice(std::string_view value, std::initializer_list<std::pair<const char *, Setting>> choices,
                Setting *setting, std::string *why)
{
    const std::string_view word = base::TrimBlanks(value);
    std::string known;
    for (const auto &choice : choices) {
        if (word == choice.first) {
            *setting = choice.second;
            return true;
        }
        known += std::string(known.empty() ? "" : " or ") + "'" + choice.first + "'";
    }
    *why = "is not " + known;
    return false;
}

/* --tolerance and --tolerance-mean: QUANTITY=TOL, once per quantity. */
bool ReadTolerance(std::string_view value,
                   std::array<accounting::steady::Tolerance, accounting::steady::kSubjectCount> *tolerances,
                   std::string *why)
{
    std::size_t subject = 0;
    accounting::steady::Tolerance tolerance;
    if (!accounting::steady::ParseTolerance(value, true, &subject, &tolerance, why)) return false;
    if ((*tolerances)[subject].given) {
        *why = std::string("gives ") + accounting::steady::SubjectName(subject) +
               " a second tolerance (once per quantity)";
        return false;
    }
    (*tolerances)[subject] = tolerance;
    return true;
}

bool ReadSetValue(std::string_view value, accounting::steady::Criteria *criteria, std::string *why)
{
    std::size_t subject = 0;
    accounting::steady::Tolerance set;
    if (!accounting::steady::ParseTolerance(value, false, &subject, &set, why)) return false;
    if (criteria->setGiven[subject]) {
        *why = std::string("gives ") + accounting::steady::SubjectName(subject) +
               " a second set value (once per quantity)";
        return false;
    }
    criteria->setGiven[subject] = true;
    criteria->set[subject] = set.amount;
    return true;
}

bool ReadWindow(std::string_view value, accounting::steady::Window *window, std::string *why)
{
    if (value == "steady") *window = accounting::steady::Window::kLongest;
    else if (value == "first-steady") *window = accounting::steady::Window::kFirst;
    else {
        *why = "is not 'steady' (the longest steady interval) or 'first-steady' (the earliest)";
        return false;
    }
    return true;
}

Option Flag(std::string name, char shortName, std::string help, Needs needs, bool *(*flag)(Request *))
{
    return Option{std::move(name), shortName, "", std::move(help), needs, Group::kGeneral, nullptr, flag, kNoIndex,
                  nullptr, false};
}

Option Valued(std::string name, std::string value, std::string help, Needs needs, Group group, ValueReader read,
              std::size_t index = kNoIndex)
{
    return Option{std::move(name), '\0', std::move(value), std::move(help), needs, group, read, nullptr, index,
                  nullptr, false};
}

/* An option whose value names a file (or the module): kept as it is, in the request's field. */
Option Named(std::string name, std::string value, std::string help, Needs needs, std::string Request::*file)
{
    Option option = Valued(std::move(name), std::move(value), std::move(help), needs, Group::kGeneral, ReadName);
    option.file = file;
    return option;
}

std::vector<Option> MakeTable()
{
    const Request defaults;
    std::vector<Option> table;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        const domain::Quantity &quantity = domain::kQuantities[q];
        const std::string byDefault = q == domain::kPressureQuantity ? std::string("modelled from the altitude")
                                      : q == domain::kElectricalPowerQuantity ? std::string("voltage \xC3\x97 current")
                                      : q == domain::kDewpointQuantity
                                          ? std::string("none: the humidity")
                                          : base::Shortest(defaults.run.standIns.values.*quantity.field);
        table.push_back(Valued(quantity.name, "VALUE",
                               std::string(quantity.help) + ", " + quantity.unit + " (default " + byDefault + ")",
                               Needs::kNothing, Group::kGeneral, ReadQuantity, q));
    }
    table.push_back(
        Valued("airflow-at", "WHERE",
               "where the air flow is measured, 'inlet' or 'outlet': its density is the air's there, "
               "at the outlet with the inlet air's vapour pressure (default inlet)",
               Needs::kNothing, Group::kGeneral, [](const Option &, std::string_view v, Request *r, std::string *why) {
                   return ReadChoice(v, {{"inlet", domain::AirflowAt::kInlet}, {"outlet", domain::AirflowAt::kOutlet}},
                                     &r->run.standIns.values.airflowAt, why);
               }));
    table.push_back(
        Valued("mode", "MODE",
               "'heating' rates the heat given to the air and the COP; 'cooling' the sensible "
               "cooling power (inlet minus outlet) and the EER, cooling power / electrical power "
               "(default heating)",
               Needs::kNothing, Group::kGeneral, [](const Option &, std::string_view v, Request *r, std::string *why) {
                   return ReadChoice(v, {{"heating", domain::Mode::kHeating}, {"cooling", domain::Mode::kCooling}},
                                     &r->run.standIns.values.mode, why);
               }));
#if defined(_WIN32)
    const std::string libraryHelp = std::string("module file to load (default: ") + kModuleFileName +
                                    " beside this program; never searched for in the current directory or PATH)";
#else
    const std::string libraryHelp = std::string("module file to load (default: ") + kModuleFileName +
                                    " beside this program, then ../lib/, then the library folder it was "
                                    "installed for; the first that exists is used, or the run stops with the "
                                    "reason; never searched for by name)";
#endif
    table.push_back(Named("library", "PATH", libraryHelp, Needs::kNothing, &Request::library));
    table.push_back(Named("csv", "FILE", "rate every row of the CSV log FILE ('-': standard input)",
                          Needs::kNothing, &Request::csv));
    table.push_back(Named("output", "FILE",
                          "write the rated log to FILE (default, or '-': standard output); written in full or not "
                          "at all",
                          Needs::kLog, &Request::output));
    table.push_back(Named("summary", "FILE",
                          "write the summary to FILE as JSON ('-': standard output; default: as text on standard "
                          "error)",
                          Needs::kLog, &Request::summary));
    table.push_back(Valued(
        "from", "TIME",
        "rate only rows at TIME or later (the log's time form: seconds, or a date and time, in its --time-format "
        "when given; without an offset in the log's zone: --time-zone, else the first row's offset)",
        Needs::kLog, Group::kGeneral, [](const Option &, std::string_view v, Request *r, std::string *why) {
            return ReadTime(v, &r->run.from, why);
        }));
    table.push_back(Valued("to", "TIME", "rate only rows at TIME or earlier", Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return ReadTime(v, &r->run.to, why);
                           }));
    table.push_back(Valued("max-gap", "SECONDS",
                           "do not integrate across an interval between rated rows longer than this (default " +
                               base::Shortest(defaults.run.maxGapSeconds) + "; 0: integrate every one)",
                           Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return ReadSeconds(v, true, &r->run.maxGapSeconds, why);
                           }));
    table.push_back(Named("periods", "FILE",
                          "write energies, COP and mean temperatures per clock-aligned period to FILE as CSV; "
                          "written in full or not",
                          Needs::kLog, &Request::periods));
    table.push_back(Valued("period", "SECONDS",
                           "the periods' length (default " + base::Shortest(defaults.run.periodSeconds) + ")",
                           Needs::kPeriods, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return ReadSeconds(v, false, &r->run.periodSeconds, why);
                           }));
    table.push_back(Named("report", "FILE",
                          "also write FILE, one HTML page with the run's plots and its rating (self-contained, "
                          "opens offline)",
                          Needs::kLog, &Request::report));
    const auto oncePerQuantity = [](std::string name, std::string value, std::string help, Needs needs,
                                    ValueReader read) {
        Option option = Valued(std::move(name), std::move(value), std::move(help), needs, Group::kGeneral, read);
        option.perQuantity = true;
        return option;
    };
    table.push_back(oncePerQuantity("column", "QUANTITY=HEADER",
                                    "read QUANTITY (a quantity above, or time) from the column HEADER (its text, or #N "
                                    "for the N-th); once per quantity",
                                    Needs::kLog, ReadColumn));
    table.push_back(oncePerQuantity("unit", "QUANTITY=UNIT",
                                    "QUANTITY's column, or its option's value, is in UNIT (e.g. inlet=K, "
                                    "airflow=m3/s, humidity=fraction, time=ms; docs/csv.md lists them), converted on "
                                    "reading; once per quantity",
                                    Needs::kNothing, ReadUnit));
    table.push_back(Valued("header-line", "N",
                           "the header is line N; the lines before it are copied to the rated log unchanged",
                           Needs::kLog, Group::kGeneral, ReadHeaderLine));
    table.push_back(Flag("units-row", '\0',
                         "the line after the header holds each column's unit (copied through, the figures' units "
                         "added)",
                         Needs::kLog, [](Request *r) { return &r->run.format.unitsRow; }));
    table.push_back(Valued("separator", "CHAR",
                           "the log's separator, one character or 'tab' (default: a sep= first line, else ',', ';' "
                           "or tab, whichever the header has most of)",
                           Needs::kLog, Group::kGeneral, ReadSeparator));
    table.push_back(Valued("decimal", "MARK",
                           "the log's decimal mark, point or comma; the other mark may then group thousands "
                           "(default: '.', in a ';' log also ','; outside a ',' log a number such as 1.850 is "
                           "refused)",
                           Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               using Decimal = accounting::LogFormat::Decimal;
                               return ReadChoice(v, {{"point", Decimal::kPoint}, {"comma", Decimal::kComma}},
                                                 &r->run.format.decimal, why);
                           }));
    table.push_back(Valued("time-format", "FORMAT",
                           "read the time column in FORMAT, strptime-style: %Y %y %m %d %H %I %M %S (a fraction "
                           "may follow) %p %b %z, e.g. '%m/%d/%Y %I:%M:%S %p'",
                           Needs::kLog, Group::kGeneral, ReadTimeFormat));
    table.push_back(Valued("time-zone", "ZONE",
                           "times without an offset (and --from, --to) are in ZONE of the system's zone database, "
                           "e.g. Europe/Berlin: a repeated hour in the log's order, a skipped one refused (default: "
                           "UTC; not in the Windows build)",
                           Needs::kLog, Group::kGeneral, ReadTimeZone));
    table.push_back(Flag("skip-bad-rows", '\0',
                         "report a row that cannot be rated on standard error and go on (default: stop at it)",
                         Needs::kLog, [](Request *r) { return &r->run.skipBadRows; }));
    const auto steadyOption = [](std::string name, std::string value, std::string help, Needs needs,
                                 ValueReader read, bool perQuantity) {
        Option option = Valued(std::move(name), std::move(value), std::move(help), needs, Group::kSteady, read);
        option.perQuantity = perQuantity;
        return option;
    };
    table.push_back(steadyOption(
        "tolerance", "QUANTITY=TOL",
        "every reading of QUANTITY (a column of the log, or a figure such as heat_power) within \xC2\xB1TOL of its "
        "reference: the --set value, else the window's mean; TOL in the tool's unit of the quantity (never --unit's), "
        "or with '%' of the reference",
        Needs::kLog,
        [](const Option &, std::string_view v, Request *r, std::string *why) {
            return ReadTolerance(v, &r->run.steady.reading, why);
        },
        true));
    table.push_back(steadyOption(
        "tolerance-mean", "QUANTITY=TOL",
        "the mean of QUANTITY over the window within \xC2\xB1TOL of its --set value (TOL as for --tolerance)",
        Needs::kLog,
        [](const Option &, std::string_view v, Request *r, std::string *why) {
            return ReadTolerance(v, &r->run.steady.mean, why);
        },
        true));
    table.push_back(steadyOption("set", "QUANTITY=VALUE",
                                 "the set value of QUANTITY in the tool's unit (never --unit's), the reference of "
                                 "its tolerances",
                                 Needs::kTolerance,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return ReadSetValue(v, &r->run.steady, why);
                                 },
                                 true));
    Option require = Flag("require-steady", '\0',
                          "exit with status 3 when the steady-state check of the rated window fails, or with "
                          "--steady-for no steady interval is found (every output is still written)",
                          Needs::kTolerance, [](Request *r) { return &r->run.steady.requireSteady; });
    require.group = Group::kSteady;
    table.push_back(require);
    table.push_back(steadyOption("steady-for", "DURATION",
                                 "list the intervals of the log, at least DURATION long (seconds, or with s, min or "
                                 "h: 30min, 1h), over which every tolerance holds (docs/csv.md)",
                                 Needs::kTolerance,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return accounting::steady::ParseDuration(v, &r->run.steady.steadyForSeconds, why);
                                 },
                                 false));
    table.push_back(steadyOption("window", "WHICH",
                                 "rate the longest steady interval (steady) or the earliest (first-steady) as if "
                                 "given by --from and --to; reads the log twice, so not from standard input; "
                                 "without a steady interval, exit status 3",
                                 Needs::kSteadyFor,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return ReadWindow(v, &r->run.steady.window, why);
                                 },
                                 false));
    table.push_back(Flag("json", '\0',
                         "print the rating as JSON, with a --u-NAME also its uncertainty and budget (a log's "
                         "JSON: --summary FILE)",
                         Needs::kSinglePoint, [](Request *r) { return &r->json; }));
    table.push_back(Flag("version", '\0', "show the version and the module file it would load, and exit",
                         Needs::kNothing, [](Request *r) { return &r->version; }));
    table.push_back(Flag("help", 'h', "show this help and exit", Needs::kNothing, [](Request *r) { return &r->help; }));

    for (std::size_t i = 0; i < uncertainty::kInputCount; ++i) {
        const uncertainty::Input &input = kInputs[i];
        table.push_back(Valued(std::string("u-") + input.name, "U",
                               std::string("standard uncertainty of ") + input.what + ", " + input.uncertaintyUnit +
                                   " (or with '%': of the value)",
                               Needs::kNothing, Group::kUncertainty, ReadUncertainty, i));
    }
    table.push_back(Valued("r-inlet-outlet", "R",
                           "correlation of the inlet and outlet sensors, -1..1 (default " +
                               base::Shortest(defaults.uncertainty.inletOutletCorrelation) + ")",
                           Needs::kInletAndOutletUncertainty, Group::kUncertainty,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               r->uncertainty.correlationGiven = true;
                               return ReadWith(uncertainty::ParseCorrelation, v,
                                               &r->uncertainty.inletOutletCorrelation, why);
                           }));
    table.push_back(Valued("coverage-factor", "K",
                           "U = K u_c (default " + base::Shortest(defaults.uncertainty.coverageFactor) + ")",
                           Needs::kUncertainty, Group::kUncertainty,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               r->uncertainty.coverageGiven = true;
                               return ReadWith(uncertainty::ParseCoverageFactor, v, &r->uncertainty.coverageFactor,
                                               why);
                           }));
    return table;
}

/* Whether what option needs is there; else *why says what it needs. */
bool Satisfied(const Option &option, const Request &request, std::string *why)
{
    const uncertainty::Settings &u = request.uncertainty;
    switch (option.needs) {
    case Needs::kNothing:
        return true;
    case Needs::kLog:
    case Needs::kPeriods:
        if (!request.logMode()) {
            *why = "needs '--csv FILE'";
            return false;
        }
        if (option.needs == Needs::kPeriods && request.periods.empty()) {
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
        if (!request.run.steady.Any()) {
            *why = "needs a tolerance to act on ('--tolerance QUANTITY=TOL' or '--tolerance-mean QUANTITY=TOL')";
            return false;
        }
        return true;
    case Needs::kSteadyFor:
        if (!request.run.steady.Finding()) {
            *why = "needs '--steady-for DURATION' (the steady intervals to choose from)";
            return false;
        }
        return true;
    }
    return true;
}

/* The steady state's options that go together: every set value held to a tolerance, and the reverse. */
bool CheckSteady(const Request &request, base::OptionProblem *problem)
{
    const accounting::steady::Criteria &c = request.run.steady;
    for (std::size_t s = 0; s < accounting::steady::kSubjectCount; ++s) {
        const std::string name = accounting::steady::SubjectName(s);
        if (c.mean[s].given && !c.setGiven[s]) {
            *problem = {"--tolerance-mean", "", false,
                        "for " + name + " needs '--set " + name + "=VALUE' (a mean is held to a set value)"};
            return false;
        }
        if (c.setGiven[s] && !c.Toleranced(s)) {
            *problem = {"--set", "", false,
                        "for " + name + " needs '--tolerance " + name + "=TOL' or '--tolerance-mean " + name +
                            "=TOL' (the set value is the reference of a tolerance)"};
            return false;
        }
    }
    if (c.window == accounting::steady::Window::kNone) return true;
    if (!request.run.from.empty() || !request.run.to.empty()) {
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

/* What the help says an option needs, before its own text. */
std::string NeedsNote(Needs needs)
{
    switch (needs) {
    case Needs::kNothing: return "";
    case Needs::kLog: return "with --csv: ";
    case Needs::kPeriods: return "with --periods: ";
    case Needs::kSinglePoint: return "single point: ";
    case Needs::kUncertainty: return "with a --u-NAME: ";
    case Needs::kInletAndOutletUncertainty: return "with both --u-inlet and --u-outlet: ";
    case Needs::kTolerance: return "with a tolerance: ";
    case Needs::kSteadyFor: return "with --steady-for: ";
    }
    return "";
}

std::string Lead(const Option &option)
{
    std::string lead = option.shortName != '\0' ? std::string("-") + option.shortName + ", " : std::string();
    lead += "--" + option.name;
    if (!option.value.empty()) lead += " " + option.value;
    return lead;
}

/* Whether the argument looks like an option rather than a value: "--x", or a short option. */
bool IsOptionName(std::string_view text)
{
    if (text.rfind("--", 0) == 0) return true;
    for (const Option &option : Table()) {
        if (option.shortName != '\0' && text.size() == 2 && text[0] == '-' && text[1] == option.shortName) return true;
    }
    return false;
}

/*
 * --from and --to each a time (in --time-format's form, when given), not
 * --from later than --to, and the two in one form: refused before any log
 * is read (a log has one form, so mixed bounds fit none). Compared exactly,
 * as whole seconds and a fraction for clock times.
 */
bool CheckWindow(const accounting::RunOptions &run, base::OptionProblem *problem)
{
    log::BoundText from, to;
    const std::string &format = run.format.time.format;
    for (const auto &[option, text, bound] :
         {std::tuple{"--from", &run.from, &from}, std::tuple{"--to", &run.to, &to}}) {
        const char *why = nullptr;
        if (!text->empty() && !log::ReadBoundText(*text, format, bound, &why)) {
            *problem = {option, *text, true, why};
            return false;
        }
    }
    if (run.from.empty() || run.to.empty()) return true;
    if (from.clock != to.clock) {
        *problem = {"--to", run.to, true,
                    std::string("is not in the time form of the --from value '") + run.from + "' (" +
                        (from.clock ? "a date and time" : "seconds") + ")"};
        return false;
    }
    const bool later = from.clock ? from.wholeSeconds > to.wholeSeconds ||
                                        (from.wholeSeconds == to.wholeSeconds && from.fraction > to.fraction)
                                  : from.seconds > to.seconds;
    if (later) {
        *problem = log::FromAfterTo(run.from, run.to);
        return false;
    }
    return true;
}

/* Characters as a terminal shows them: UTF-8 continuation bytes take no column. */
std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    return columns;
}

/* text broken into lines of at most room columns (a longer word stays whole). */
std::vector<std::string> Broken(std::string_view text, std::size_t room)
{
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (!line.empty() && Columns(line) + 1 + Columns(word) > room) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string OptionHelp(const Option &option)
{
    std::string lead = "  " + Lead(option);
    const std::vector<std::string> lines = Broken(NeedsNote(option.needs) + option.help, kHelpWidth - kHelpColumn);
    std::string text;
    if (lead.size() + 1 > kHelpColumn) {
        text = lead + "\n";
        lead.clear();
    }
    for (const std::string &line : lines) {
        lead.resize(kHelpColumn, ' ');
        text += lead + line + "\n";
        lead.clear();
    }
    return text;
}

/* The log mode's usage: --csv and the options that need it. */
std::vector<std::string> LogUsageWords()
{
    std::vector<std::string> words = {"--csv FILE"};
    for (const Option &option : Table()) {
        if (option.needs == Needs::kLog || option.needs == Needs::kPeriods) words.push_back("[" + Lead(option) + "]");
    }
    words.push_back("[OPTION VALUE]...");
    return words;
}

/* The second usage line of the help, broken under its start. */
std::string LogUsage()
{
    std::string text;
    std::string line = "       tovrane-rate";
    const std::size_t indent = line.size() + 1;
    for (const std::string &word : LogUsageWords()) {
        if (line.size() + 1 + word.size() > kHelpWidth - 1) {
            text += line + "\n";
            line = std::string(indent - 1, ' ');
        }
        line += " " + word;
    }
    return text + line + "\n";
}

struct Section {
    const char *heading;  /* the manual page's section */
    std::string text;     /* as the help prints it: lines of at most 80 characters */
    bool verbatim;        /* kept as it is in the manual page (an example) */
};

constexpr const char *kSummaryLine = "rate heat-pump operating points and measurement logs";
constexpr const char *kAbout = "Rate one operating point of an air-heating heat pump with the Tovrane module,\n"
                               "or every row of a measurement log.\n";

std::vector<Section> Sections()
{
    char limits[160];
    std::snprintf(limits, sizeof limits, "(kept in the output). A record holds at most %lu MiB and %lu fields.\n",
                  static_cast<unsigned long>(log::kMaxRecordBytes >> 20),
                  static_cast<unsigned long>(log::kMaxRecordFields));
    return {
        {"OUTPUT FILES",
         "Output files: a symbolic link is followed and its target replaced (the link\n"
         "stays); a character device, a FIFO or /dev/fd/N (on Windows a device such as\n"
         "NUL or CON, or a named pipe) is written directly; any other file is written\n"
         "beside itself and renamed into place, keeping its permissions, only once\n"
         "every output is complete and on disk. No output may be another one, share a\n"
         "pipe or FIFO with another, or be the input (only --output may replace the\n"
         "input log, and not with --skip-bad-rows, --from, --to or --window, which\n"
         "leave rows of it out).\n",
         false},
        {"CSV LOG",
         std::string("CSV log: a header row, then one row per measurement. Columns are found by name\n"
                     "in any order: altitude, pressure, humidity, inlet, outlet, airflow, voltage,\n"
                     "current (units as above) and optionally time (seconds, or ISO 8601 like\n"
                     "2026-03-14T09:30:00Z). An absent column takes its option's value; altitude and\n"
                     "humidity fall back to their defaults, the others must be a column or an option.\n"
                     "A measured pressure (column or option) wins over the altitude, a measured\n"
                     "electrical_power (W, a power meter) over voltage \xC3\x97 current, a dewpoint (\xC2\xB0"
                     "C) over\n"
                     "the humidity. Other columns are carried through unchanged. Separator ',', ';' or\n"
                     "tab (whichever the header has most; a ';' log may use a decimal comma), RFC 4180\n"
                     "quoting, LF, CRLF or CR line ends\n") +
             limits +
             "Other names, units, preambles and decimal marks: --column, --unit,\n"
             "--header-line, --units-row, --separator, --decimal (docs/csv.md). A missing\n"
             "sample (empty, nan, NA, null, -) in a measured column is a bad row.\n"
             "ISO times: a fraction belongs to the last component given (09:30.5 is\n"
             "09:30:30); second 60 only at 23:59:60 UTC (a leap second).\n",
         false},
        {"OUTPUT",
         "Output: the input columns, then density (kg/m\xC2\xB3), cp (J/(kg\xC2\xB7K)),\n"
         "mass_flow (kg/s), heat_power (W), electrical_power (W) and cop, each number in\n"
         "its shortest form that reads back to the same double (decimal comma in ';' logs);\n"
         "with --mode cooling cooling_power and eer, and the summary's names to match.\n"
         "Summary: rows, the mean of each figure, with a time column the duration and the\n"
         "heat and electrical energy (trapezoidal rule, kWh), and the overall COP: heat\n"
         "energy / electrical energy, or without time, sum of heat / sum of electrical power;\n"
         "also the gaps and coverage, the heat delivered and drawn from the air, the spread\n"
         "of every quantity and figure, and where each quantity came from (docs/csv.md).\n"
         "Numbers for people (the text summary, the report, a single point) are rounded to\n"
         "5 significant digits, a value with an uncertainty to its U's two; the rated log,\n"
         "the periods and the JSON have each number in full.\n",
         false},
        {"EXAMPLE",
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
         "  (summary on standard error; '\\' marks a line broken here only)\n",
         true},
        {"EXIT STATUS",
         "Exit status: 0 rated, 1 output not written, 2 bad input (option, value, log\n"
         "or module), 3 not steady: the check failed, or --steady-for found no steady\n"
         "interval, with --require-steady (every output written), or --window found no\n"
         "steady interval (nothing written). A log row that cannot be rated stops the\n"
         "run with its file, line, column and text.\n",
         false},
    };
}

/* Text for roff: escapes, and every character beyond ASCII by its code point. */
std::string Roff(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) {
            out += "\\&";
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            /* The tool's texts are UTF-8 of its own making: a lead byte and its continuations. */
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            std::uint32_t code = c & (0x3Fu >> extra);
            for (int k = 0; k < extra && i + 1 < text.size(); ++k) {
                code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            }
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(code));
            out += escape;
        }
    }
    return out;
}

/* A paragraph of the help as one line of the manual page (roff fills it). */
std::string Joined(std::string_view text)
{
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    for (char &c : line) {
        if (c == '\n') c = ' ';
    }
    return line;
}

} // namespace

const std::vector<Option> &Table()
{
    static const std::vector<Option> table = MakeTable();
    return table;
}

namespace {

/* A value as the option reads it: a file's name as given, a number's or a time's without its blanks. */
std::string ValueAsRead(const Option &option, const std::string &value)
{
    return option.file == nullptr ? std::string(base::TrimBlanks(value)) : value;
}

} // namespace

const Option *Find(std::string_view name)
{
    for (const Option &option : Table()) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

bool Parse(const std::vector<std::string> &args, Request *request, base::OptionProblem *problem)
{
    *request = Request{};
    const std::vector<Option> &table = Table();
    std::vector<bool> given(table.size(), false);
    request->commandLine = "tovrane-rate";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        std::string name, value;
        bool haveValue = false;
        if (arg.rfind("--", 0) == 0) {
            name = arg.substr(2);
            const auto equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
                haveValue = true;
            }
        } else if (IsOptionName(arg)) {
            for (const Option &option : table) {
                if (option.shortName == arg[1]) name = option.name;
            }
        } else {
            *problem = {arg, "", false, "is not an option (an option begins with '--'; see the list in --help)"};
            return false;
        }
        const Option *option = Find(name);
        if (option == nullptr) {
            *problem = {"--" + name, "", false, "is unknown"};
            return false;
        }
        const std::string shown = "--" + option->name;
        const auto index = static_cast<std::size_t>(option - table.data());
        if (given[index] && !option->perQuantity) {
            *problem = {shown, "", false, "is given more than once"};
            return false;
        }
        given[index] = true;
        if (option->flag != nullptr) {
            if (haveValue) {
                *problem = {shown, value, true, "is not allowed: the option takes no value"};
                return false;
            }
            *option->flag(request) = true;
            request->commandLine += " " + base::ShellWord(arg);
            /* The help stops the reading: it is all that is printed. */
            if (request->help) return true;
            continue;
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                *problem = {shown, "", false, "needs a value"};
                return false;
            }
            value = args[++i];
            if (IsOptionName(value)) {
                *problem = {shown, value, true,
                            "is an option, not a value (write " + shown + "=" + value + " if that is meant)"};
                return false;
            }
            request->commandLine += " " + base::ShellWord(arg) + " " + base::ShellWord(ValueAsRead(*option, value));
        } else {
            request->commandLine += " " + base::ShellWord("--" + name + "=" + ValueAsRead(*option, value));
        }
        std::string why;
        if (!option->read(*option, value, request, &why)) {
            *problem = {shown, value, true, why};
            return false;
        }
    }
    accounting::StandIns &standIns = request->run.standIns;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        if (bool *measured = domain::MeasuredFlag(&standIns.values, q)) *measured = standIns.given[q];
        /* --unit: an option's value is in that unit too, converted as a column's reading is. */
        const std::string &unit = request->run.format.unit[q];
        if (unit.empty()) continue;
        const std::string name = domain::kQuantities[q].name;
        if (!standIns.given[q]) {
            if (request->logMode()) continue; /* the unit of the log's column */
            /* A single point's --unit converts its option's value, and nothing else. */
            *problem = {"--unit", name + "=" + unit, true,
                        "converts nothing: a single point's " + name + " is --" + name +
                            "'s value, which is not given"};
            return false;
        }
        double &value = standIns.values.*domain::kQuantities[q].field;
        standIns.asGiven[q] = value;
        value = domain::Converted(*domain::FindUnit(domain::kQuantities[q].unit, unit), value);
        if (!std::isfinite(value)) {
            *problem = {"--" + name, base::Shortest(standIns.asGiven[q]), true,
                        std::string("is not a finite number in ") + domain::kQuantities[q].unit + " (from " + unit +
                            ")"};
            return false;
        }
    }
    const std::string &timeUnit = request->run.format.unit[accounting::kTimeSlot];
    if (!request->logMode() && !timeUnit.empty()) {
        *problem = {"--unit", "time=" + timeUnit, true, "needs '--csv FILE' (a single point has no time)"};
        return false;
    }
    /* As in a log: a measured humidity wins over a dew point. */
    if (standIns.given[domain::kHumidityQuantity]) standIns.values.dewpointMeasured = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string why;
        if (given[i] && !Satisfied(table[i], *request, &why)) {
            *problem = {"--" + table[i].name, "", false, why};
            return false;
        }
    }
    return CheckSteady(*request, problem) && CheckWindow(request->run, problem);
}

std::string HelpText()
{
    std::string text = "Usage: tovrane-rate [OPTION VALUE]...\n" + LogUsage() + kAbout + "\n";
    text += "Options (each also as --name=VALUE):\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kGeneral) text += OptionHelp(option);
    }
    text += "Each option is given at most once.\n\n";
    text += "Steady state (docs/csv.md), for a log; QUANTITY=VALUE options once per quantity:\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kSteady) text += OptionHelp(option);
    }
    text += "\n";
    text += "Uncertainty (docs/uncertainty.md), for a single point or a log:\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kUncertainty) text += OptionHelp(option);
    }
    for (const Section &section : Sections()) text += "\n" + section.text;
    return text;
}

std::string ManualPage(std::string_view version)
{
    std::string page = ".\\\" Made from the option table of tovrane-rate (options.cpp); not to be edited.\n";
    page += ".TH TOVRANE\\-RATE 1 \"\" \"tovrane\\-rate " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\ntovrane\\-rate \\- " + Roff(kSummaryLine) + "\n";
    page += ".SH SYNOPSIS\n.B tovrane\\-rate\n[\\fIOPTION VALUE\\fR]...\n.br\n.B tovrane\\-rate\n";
    /* Each option with its value kept on one line: an unpaddable space between them. */
    std::string usage;
    for (const std::string &word : LogUsageWords()) {
        std::string kept = Roff(word);
        for (std::size_t at = kept.find(' '); at != std::string::npos; at = kept.find(' ', at + 2)) {
            kept.replace(at, 1, "\\ ");
        }
        usage += (usage.empty() ? "" : " ") + kept;
    }
    page += usage + "\n";
    page += ".SH DESCRIPTION\n" + Roff(Joined(kAbout)) + "\n";
    page += ".PP\nEach option is given at most once, as \\fB\\-\\-name\\fR \\fIVALUE\\fR or "
            "\\fB\\-\\-name\\fR=\\fIVALUE\\fR.\n";
    const auto list = [&page](Group group) {
        for (const Option &option : Table()) {
            if (option.group != group) continue;
            page += ".TP\n";
            if (option.shortName != '\0') page += "\\fB\\-" + std::string(1, option.shortName) + "\\fR, ";
            page += "\\fB\\-\\-" + Roff(option.name) + "\\fR";
            if (!option.value.empty()) page += " \\fI" + Roff(option.value) + "\\fR";
            page += "\n" + Roff(NeedsNote(option.needs) + option.help) + "\n";
        }
    };
    page += ".SH OPTIONS\n";
    list(Group::kGeneral);
    page += ".SS Steady state\nFor a log (docs/csv.md); a QUANTITY=VALUE option once per quantity.\n";
    list(Group::kSteady);
    page += ".SS Uncertainty\nFor a single point or a log (docs/uncertainty.md).\n";
    list(Group::kUncertainty);
    for (const Section &section : Sections()) {
        page += ".SH " + Roff(section.heading) + "\n";
        std::string text = section.text;
        /* The help's own heading ("Output files: ...") is the section's heading here. */
        text = text.substr(text.find(':') + 1);
        if (section.verbatim) {
            page += ".nf\n" + Roff(text.substr(text.find('\n') + 1)) + ".fi\n";
        } else {
            std::string_view body = text;
            while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
            std::string paragraph = Joined(body);
            if (!paragraph.empty() && paragraph[0] >= 'a' && paragraph[0] <= 'z') {
                paragraph[0] = static_cast<char>(paragraph[0] - 'a' + 'A'); /* a sentence of its own here */
            }
            page += Roff(paragraph) + "\n";
        }
    }
    page += ".SH SEE ALSO\nThe documentation of Tovrane: docs/csv.md and docs/uncertainty.md.\n";
    return page;
}

} // namespace tovrane::plan