#include "options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

bool ReadQuantity(const Option &option, std::string_view value, Request *request, std::string *why)
{
    const char *reason = nullptr;
    accounting::StandIns &standIns = request->log.standIns;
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
    if (!ReadPerQuantity(value, request->log.format.column, &slot, &text, why)) return false;
    request->log.format.column[slot] = text;
    return true;
}

bool ReadUnit(const Option &, std::string_view value, Request *request, std::string *why)
{
    std::size_t slot = 0;
    std::string text;
    if (!ReadPerQuantity(value, request->log.format.unit, &slot, &text, why)) return false;
    if (domain::FindUnit(accounting::SlotUnit(slot), text) == nullptr) {
        *why = "gives " + std::string(accounting::SlotName(slot)) + " '" + text + "', not one of " +
               domain::UnitSpellings(accounting::SlotUnit(slot)) +
               (std::strcmp(accounting::SlotUnit(slot), "W") == 0 ? domain::EnergyNotPower(text) : "");
        return false;
    }
    request->log.format.unit[slot] = text;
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
    request->log.format.dialect.separator = separator;
    return true;
}

/* A whole number from 1 to most; else *why is notOne. */
bool ReadWhole(std::string_view value, double most, const char *notOne, std::size_t *whole, std::string *why)
{
    double number = 0.0;
    const char *reason = nullptr;
    if (!base::ParseNumber(value, false, &number, &reason)) {
        *why = reason;
        return false;
    }
    if (!(number >= 1.0 && number <= most && number == std::floor(number))) {
        *why = notOne;
        return false;
    }
    *whole = static_cast<std::size_t>(number);
    return true;
}

constexpr const char *kNotALine = "is not a line number (1 for the first line)";

bool ReadHeaderLine(const Option &, std::string_view value, Request *request, std::string *why)
{
    return ReadWhole(value, 1e9, kNotALine, &request->log.format.dialect.headerLine, why);
}

bool ReadDataLine(const Option &, std::string_view value, Request *request, std::string *why)
{
    return ReadWhole(value, 1e9, kNotALine, &request->log.format.dataLine, why);
}

bool ReadHoldMax(const Option &, std::string_view value, Request *request, std::string *why)
{
    return base::ParseDuration(value, false, &request->log.format.holdMaxSeconds, why);
}

/* --long ENTITY,VALUE,TIME: three column names. */
bool ReadLongColumns(const Option &, std::string_view value, Request *request, std::string *why)
{
    std::string names[3];
    std::size_t n = 0, start = 0;
    for (; n < 3; ++n) {
        const std::size_t comma = value.find(',', start);
        names[n] = std::string(base::TrimBlanks(value.substr(start, comma - start)));
        /* ENTITY and VALUE end at a comma, TIME at the end */
        if (names[n].empty() || (n < 2) == (comma == std::string_view::npos)) break;
        start = comma + 1;
    }
    if (n < 3) {
        *why = "is not three column names ENTITY,VALUE,TIME (e.g. entity_id,state,last_changed)";
        return false;
    }
    request->log.format.longColumns = {names[0], names[1], names[2]};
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
    request->log.format.time.format = format;
    return true;
}

bool ReadTimeZone(const Option &, std::string_view value, Request *request, std::string *why)
{
    request->log.format.time.zone = log::TimeZone::Load(std::string(base::TrimBlanks(value)), why);
    return request->log.format.time.zone != nullptr;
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

bool ReadEncoding(const Option &, std::string_view value, Request *request, std::string *why)
{
    return ReadChoice(value,
                      {{"utf-8", base::Encoding::kUtf8}, {"windows-1252", base::Encoding::kWindows1252},
                       {"latin-1", base::Encoding::kLatin1}},
                      &request->log.format.encoding, why);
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

/* --csv: one log, or another of several; the first is the request's csv. */
bool ReadLog(const Option &option, std::string_view value, Request *request, std::string *why)
{
    if (!ReadName(option, value, request, why)) return false;
    request->logs.emplace_back(value);
    request->csv = request->logs.front();
    return true;
}

/* --mode: MODE for every log, or LOG=MODE for one of them; each once. */
bool ReadMode(const Option &, std::string_view value, Request *request, std::string *why)
{
    const std::string_view text = base::TrimBlanks(value);
    const std::size_t equals = text.rfind('=');
    const std::string log = equals == std::string_view::npos ? std::string() : std::string(text.substr(0, equals));
    if (equals != std::string_view::npos && log.empty()) {
        *why = "names no log before '='";
        return false;
    }
    domain::Mode mode = domain::Mode::kHeating;
    const std::string_view word = equals == std::string_view::npos ? text : text.substr(equals + 1);
    if (!ReadChoice(word, {{"heating", domain::Mode::kHeating}, {"cooling", domain::Mode::kCooling}}, &mode, why)) {
        if (!log.empty()) *why = "gives " + log + " '" + std::string(base::TrimBlanks(word)) + "', not 'heating' or 'cooling'";
        return false;
    }
    for (const auto &given : request->logModes) {
        if (given.first == log) {
            *why = log.empty() ? "gives every log a second mode (plain once, and LOG=MODE once per log)"
                               : "gives " + log + " a second mode (once per log)";
            return false;
        }
    }
    request->logModes.emplace_back(log, mode);
    if (log.empty()) request->log.standIns.values.mode = mode;
    return true;
}

/* --jobs: a whole number of logs at once, at least 1. */
bool ReadJobs(const Option &, std::string_view value, Request *request, std::string *why)
{
    std::size_t jobs = 0;
    if (!ReadWhole(value, 4096.0, "is not a whole number of logs from 1 to 4096", &jobs, why)) return false;
    request->jobs = static_cast<unsigned>(jobs);
    return true;
}

Option Flag(std::string name, char shortName, std::string help, Needs needs, bool *(*flag)(Request *))
{
    return Option{std::move(name), shortName, "", std::move(help), needs, Group::kGeneral, nullptr, flag, kNoIndex,
                  nullptr, false, Use::kRating};
}

Option Valued(std::string name, std::string value, std::string help, Needs needs, Group group, ValueReader read,
              std::size_t index = kNoIndex)
{
    return Option{std::move(name), '\0', std::move(value), std::move(help), needs, group, read, nullptr, index,
                  nullptr, false, Use::kRating};
}

/* An option whose value names a file (or the module): kept as it is, in the request's field. */
Option Named(std::string name, std::string value, std::string help, Needs needs, std::string Request::*file)
{
    Option option = Valued(std::move(name), std::move(value), std::move(help), needs, Group::kGeneral, ReadName);
    option.file = file;
    option.use = Use::kFile;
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
                                      : q == domain::kOutletHumidityQuantity
                                          ? std::string("none: no latent heat")
                                      : q == domain::kOutletDewpointQuantity
                                          ? std::string("none: the outlet humidity, if any")
                                      : q == domain::kCondensateQuantity ? std::string("none")
                                          : base::Shortest(defaults.log.standIns.values.*quantity.field);
        table.push_back(Valued(quantity.name, "VALUE",
                               std::string(quantity.help) + ", " + quantity.unit + " (default " + byDefault + ")",
                               Needs::kNothing, Group::kGeneral, ReadQuantity, q));
    }
    table.push_back(
        Valued("airflow-at", "WHERE",
               "where the air flow is measured, 'inlet' or 'outlet': its density is the air's there, "
               "at the outlet with the inlet air's vapour pressure, or the outlet's measured humidity "
               "(default inlet)",
               Needs::kNothing, Group::kGeneral, [](const Option &, std::string_view v, Request *r, std::string *why) {
                   return ReadChoice(v, {{"inlet", domain::AirflowAt::kInlet}, {"outlet", domain::AirflowAt::kOutlet}},
                                     &r->log.standIns.values.airflowAt, why);
               }));
    Option mode = Valued("mode", "MODE",
                         "'heating' rates the heat given to the air and the COP; 'cooling' the sensible "
                         "cooling power (inlet minus outlet) and the EER, cooling power / electrical power, "
                         "and with an outlet humidity or dew point the latent and total cooling power "
                         "(default heating); of several logs, LOG=MODE rates the log LOG (as --csv names it) in "
                         "MODE and the others in the plain --mode's (once per log)",
                         Needs::kNothing, Group::kGeneral, ReadMode);
    mode.perQuantity = true; /* once plain, and once per log */
    table.push_back(mode);
    /* The places of the loader's own search, in its order. */
    std::string places;
    const std::vector<std::string> placeList = DefaultModulePlaces();
    for (std::size_t i = 0; i < placeList.size(); ++i) places += (i == 0 ? " " : ", then ") + placeList[i];
    const std::string libraryHelp = std::string("module file to load (default: ") + kModuleFileName + places +
                                    (placeList.size() > 1 ? "; the first that exists is used, or the run stops "
                                                            "with the reason"
                                                          : "") +
                                    "; never searched for by name, so never in the current directory, "
#if defined(_WIN32)
                                    "or on PATH)";
#else
                                    "or on LD_LIBRARY_PATH)";
#endif
    table.push_back(Named("library", "PATH", libraryHelp, Needs::kNothing, &Request::library));
    Option csv = Named("csv", "FILE...",
                       "rate every row of the CSV log FILE ('-': standard input); of several (a shell glob), each "
                       "one alone with the same options, side by side (--jobs), into one table (--results)",
                       Needs::kNothing, &Request::csv);
    csv.read = ReadLog;
    csv.several = true;
    table.push_back(csv);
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
            return ReadTime(v, &r->log.window.from, why);
        }));
    table.push_back(Valued("to", "TIME", "rate only rows at TIME or earlier", Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return ReadTime(v, &r->log.window.to, why);
                           }));
    table.push_back(Valued("max-gap", "DURATION",
                           "do not integrate across an interval between rated rows longer than DURATION (seconds, "
                           "or with s, min or h: 10min; default " +
                               base::Shortest(defaults.log.maxGapSeconds) + " s; 0: integrate every one)",
                           Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return base::ParseDuration(v, true, &r->log.maxGapSeconds, why);
                           }));
    Option periods = Named("periods", "FILE",
                           "write energies, COP and mean temperatures per clock-aligned period to FILE as CSV; "
                           "written in full or not",
                           Needs::kLog, &Request::periods);
    periods.read = [](const Option &option, std::string_view v, Request *r, std::string *why) {
        r->periodsWanted = ReadName(option, v, r, why);
        return r->periodsWanted;
    };
    table.push_back(periods);
    table.push_back(Valued("period", "DURATION",
                           "the periods' length (seconds, or with s, min or h: 15min, 1h; default " +
                               base::Shortest(defaults.log.periodSeconds) + " s)",
                           Needs::kPeriods, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               return base::ParseDuration(v, false, &r->log.periodSeconds, why);
                           }));
    table.push_back(Named("report", "FILE",
                          "also write FILE, one HTML page with the run's plots and its rating (self-contained, "
                          "opens offline)",
                          Needs::kLog, &Request::report));
    table.push_back(Named("results", "FILE",
                          "write one row per log to FILE as CSV, in the order given: its name, status, rows, "
                          "energies, COP or EER, means and warnings (csv.md; default with several logs, or "
                          "'-': standard output)",
                          Needs::kLog, &Request::results));
    table.push_back(Named("output-dir", "DIR",
                          "write each log's rated log, summary, periods and page to DIR as NAME.rated.csv, "
                          "NAME.summary.json, NAME.periods.csv and NAME.report.html, NAME the log's file name "
                          "without its extension; each log's written in full or not at all",
                          Needs::kLog, &Request::outputDir));
    Option jobs = Valued("jobs", "N",
                         "rate up to N logs side by side (default: the processors the tool may use); every output "
                         "is the same for any N",
                         Needs::kLog, Group::kGeneral, ReadJobs);
    jobs.use = Use::kProgram; /* how the logs are shared out, not how one is rated */
    table.push_back(jobs);
    Option display = Valued(
        "display-units", "UNITS",
        "the units the text summary, the single point and the page show figures in: 'si', the tool's, or 'us': "
        "temperatures in \xC2\xB0" "F, air flows in cfm, heat powers in Btu/h, heat energies in Btu (kBtu from " +
            base::Shortest(domain::kKiloBtuFrom) +
            " Btu), a cooling run's EER in Btu/(W\xC2\xB7h); the rated log, the periods and the JSON stay in the "
        "tool's units (default si)",
        Needs::kNothing, Group::kGeneral, [](const Option &, std::string_view v, Request *r, std::string *why) {
            return ReadChoice(v, {{"si", domain::DisplayUnits::kSi}, {"us", domain::DisplayUnits::kUs}},
                              &r->displayUnits, why);
        });
    display.use = Use::kDisplay;
    table.push_back(display);
    const auto oncePerQuantity = [](std::string name, std::string value, std::string help, Needs needs,
                                    ValueReader read) {
        Option option = Valued(std::move(name), std::move(value), std::move(help), needs, Group::kGeneral, read);
        option.perQuantity = true;
        return option;
    };
    table.push_back(oncePerQuantity("column", "QUANTITY=HEADER",
                                    "read QUANTITY (a quantity above, or time) from the column HEADER (its text, or #N "
                                    "for the N-th), or from a sum of columns, HEADER+HEADER+...; once per quantity",
                                    Needs::kLog, ReadColumn));
    table.push_back(oncePerQuantity("unit", "QUANTITY=UNIT",
                                    "QUANTITY's column, or its option's value, is in UNIT (e.g. inlet=K, "
                                    "airflow=m3/s, humidity=fraction, time=ms; Units below lists them), converted on "
                                    "reading; once per quantity",
                                    Needs::kNothing, ReadUnit));
    table.push_back(Valued("header-line", "N",
                           "the header is line N; the lines before it are copied to the rated log unchanged",
                           Needs::kLog, Group::kGeneral, ReadHeaderLine));
    table.push_back(Valued("data-line", "N",
                           "the first row is line N; the lines between the header (and its units row) and it, "
                           "such as a logger's processing line, are copied to the rated log unchanged",
                           Needs::kLog, Group::kGeneral, ReadDataLine));
    table.push_back(Flag("units-row", '\0',
                         "the line after the header holds each column's unit (copied through, the figures' units "
                         "added)",
                         Needs::kLog, [](Request *r) { return &r->log.format.unitsRow; }));
    table.push_back(Valued("separator", "CHAR",
                           "the log's separator, one character or 'tab' (default: a sep= first line, else ',', ';' "
                           "or tab, whichever the header has most of)",
                           Needs::kLog, Group::kGeneral, ReadSeparator));
    table.push_back(Valued("decimal", "MARK",
                           "the log's decimal mark, point or comma; the other mark may then group thousands "
                           "(default: '.', in a ';' log also ','; outside a ',' log a number such as 1.850 is "
                           "read with the mark the log's other numbers show, and refused where they show none or "
                           "both)",
                           Needs::kLog, Group::kGeneral,
                           [](const Option &, std::string_view v, Request *r, std::string *why) {
                               using Decimal = accounting::LogFormat::Decimal;
                               return ReadChoice(v, {{"point", Decimal::kPoint}, {"comma", Decimal::kComma}},
                                                 &r->log.format.decimal, why);
                           }));
    table.push_back(Valued("long", "COLUMNS",
                           "the log is a long export, a row per change of one sensor, and COLUMNS its entity, state "
                           "and time columns, ENTITY,VALUE,TIME (e.g. entity_id,state,last_changed); --column "
                           "QUANTITY=ENTITY maps an entity, and the rows rated are the export's times, each "
                           "entity's latest state held",
                           Needs::kLog, Group::kGeneral, ReadLongColumns));
    table.push_back(Valued("hold-max", "DURATION",
                           "a state older than DURATION is no value (default: held until the next)",
                           Needs::kLong, Group::kGeneral, ReadHoldMax));
    table.push_back(Valued("encoding", "NAME",
                           "the log's text encoding, utf-8 (default), windows-1252 or latin-1: its header's names "
                           "and units are read in it; every field is copied to the rated log as it came",
                           Needs::kLog, Group::kGeneral, ReadEncoding));
    table.push_back(Valued("time-format", "FORMAT",
                           "read the time column in FORMAT, strptime-style: %Y %y %m %d %H %I %M %S (a fraction "
                           "may follow) %p %b %z, e.g. '%m/%d/%Y %I:%M:%S %p'",
                           Needs::kLog, Group::kGeneral, ReadTimeFormat));
    table.push_back(Valued("time-zone", "ZONE",
                           "times without an offset (and --from, --to) are in ZONE of the zone database (the "
                           "system's, or the zoneinfo folder beside the Windows tool; $TZDIR names another; "
                           "--version says which), e.g. Europe/Berlin: a repeated hour in the log's order, a "
                           "skipped one refused (default: UTC)",
                           Needs::kLog, Group::kGeneral, ReadTimeZone));
    table.push_back(Flag("skip-bad-rows", '\0',
                         "report a row that cannot be rated on standard error and go on (default: stop at it)",
                         Needs::kLog, [](Request *r) { return &r->log.skipBadRows; }));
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
            return ReadTolerance(v, &r->log.steady.reading, why);
        },
        true));
    table.push_back(steadyOption(
        "tolerance-mean", "QUANTITY=TOL",
        "the mean of QUANTITY over the window within \xC2\xB1TOL of its --set value (TOL as for --tolerance)",
        Needs::kLog,
        [](const Option &, std::string_view v, Request *r, std::string *why) {
            return ReadTolerance(v, &r->log.steady.mean, why);
        },
        true));
    table.push_back(steadyOption("set", "QUANTITY=VALUE",
                                 "the set value of QUANTITY in the tool's unit (never --unit's), the reference of "
                                 "its tolerances",
                                 Needs::kTolerance,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return ReadSetValue(v, &r->log.steady, why);
                                 },
                                 true));
    Option require = Flag("require-steady", '\0',
                          "exit with status 3 when the steady-state check of the rated window fails, or with "
                          "--steady-for no steady interval is found (every output is still written)",
                          Needs::kTolerance, [](Request *r) { return &r->log.steady.requireSteady; });
    require.group = Group::kSteady;
    require.use = Use::kProgram; /* an exit status: the summary says whether the run is steady */
    table.push_back(require);
    table.push_back(steadyOption("steady-for", "DURATION",
                                 "list the intervals of the log, at least DURATION long (seconds, or with s, min or "
                                 "h: 30min, 1h), over which every tolerance holds (csv.md)",
                                 Needs::kTolerance,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return base::ParseDuration(v, false, &r->log.steady.steadyForSeconds, why);
                                 },
                                 false));
    table.push_back(steadyOption("window", "WHICH",
                                 "rate the longest steady interval (steady) or the earliest (first-steady) as if "
                                 "given by --from and --to; reads the log twice, so not from standard input; "
                                 "without a steady interval, exit status 3",
                                 Needs::kSteadyFor,
                                 [](const Option &, std::string_view v, Request *r, std::string *why) {
                                     return ReadWindow(v, &r->log.steady.window, why);
                                 },
                                 false));
    const auto programFlag = [](std::string name, char shortName, std::string help, Needs needs,
                                bool *(*flag)(Request *)) {
        Option option = Flag(std::move(name), shortName, std::move(help), needs, flag);
        option.use = Use::kProgram;
        return option;
    };
    table.push_back(programFlag("json", '\0',
                                "print the rating as JSON, with a --u-NAME also its uncertainty and budget (a log's "
                                "JSON: --summary FILE)",
                                Needs::kSinglePoint, [](Request *r) { return &r->json; }));
    table.push_back(programFlag("version", '\0', "show the version and the module file it would load, and exit",
                                Needs::kNothing, [](Request *r) { return &r->version; }));
    table.push_back(
        programFlag("help", 'h', "show this help and exit", Needs::kNothing, [](Request *r) { return &r->help; }));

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

/* Whether the argument looks like an option rather than a value: "--x", or a short option. */
bool IsOptionName(std::string_view text)
{
    if (text.rfind("--", 0) == 0) return true;
    for (const Option &option : Table()) {
        if (option.shortName != '\0' && text.size() == 2 && text[0] == '-' && text[1] == option.shortName) return true;
    }
    return false;
}

} // namespace

namespace {

/* A value as the option reads it: a file's name as given, a number's or a time's without its blanks. */
std::string ValueAsRead(const Option &option, const std::string &value)
{
    return option.file == nullptr ? std::string(base::TrimBlanks(value)) : value;
}

} // namespace

const std::vector<Option> &Table()
{
    static const std::vector<Option> table = MakeTable();
    return table;
}

std::vector<std::string> Spellings(const Option &option)
{
    std::string hyphenated = option.name;
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    if (hyphenated == option.name) return {option.name};
    return {option.name, hyphenated};
}

const Option *Find(std::string_view name)
{
    for (const Option &option : Table()) {
        for (const std::string &spelling : Spellings(option)) {
            if (spelling == name) return &option;
        }
    }
    return nullptr;
}

bool ReadOption(const Option &option, const std::optional<std::string> &value, Request *request,
                base::OptionProblem *problem)
{
    const std::vector<Option> &table = Table();
    if (request->given.size() != table.size()) request->given.assign(table.size(), false);
    if (request->values.size() != table.size()) request->values.assign(table.size(), std::string());
    const std::string shown = "--" + option.name;
    const auto index = static_cast<std::size_t>(&option - table.data());
    if (request->given[index] && !option.perQuantity) {
        *problem = {shown, "", false, "is given more than once"};
        return false;
    }
    request->given[index] = true;
    if (option.flag != nullptr) {
        if (value) {
            *problem = {shown, *value, true, "is not allowed: the option takes no value"};
            return false;
        }
        *option.flag(request) = true;
        return true;
    }
    if (!value) {
        *problem = {shown, "", false, "needs a value"};
        return false;
    }
    request->values[index] = *value;
    std::string why;
    if (!option.read(option, *value, request, &why)) {
        *problem = {shown, *value, true, why};
        return false;
    }
    return true;
}

bool Parse(const std::vector<std::string> &args, Request *request, base::OptionProblem *problem)
{
    *request = Request{};
    const std::vector<Option> &table = Table();
    request->given.assign(table.size(), false);
    request->commandLine = "tovrane-rate";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        std::string name;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            name = arg.substr(2);
            const auto equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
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
        if (option->flag != nullptr) {
            if (!ReadOption(*option, value, request, problem)) return false;
            request->commandLine += " " + base::ShellWord(arg);
            /* The help stops the reading: it is all that is printed. */
            if (request->help) return true;
            continue;
        }
        if (!value) {
            if (i + 1 < args.size()) {
                value = args[++i];
                if (IsOptionName(*value)) {
                    *problem = {shown, *value, true,
                                "is an option, not a value (write " + shown + "=" + *value + " if that is meant)"};
                    return false;
                }
                request->commandLine += " " + base::ShellWord(arg) + " " + base::ShellWord(ValueAsRead(*option, *value));
            }
        } else {
            request->commandLine += " " + base::ShellWord("--" + name + "=" + ValueAsRead(*option, *value));
        }
        if (!ReadOption(*option, value, request, problem)) return false;
        /* More values of an option that takes several: every argument up to the next option. */
        while (option->several && i + 1 < args.size() && !IsOptionName(args[i + 1])) {
            std::string why;
            const std::string &more = args[++i];
            if (!option->read(*option, more, request, &why)) {
                *problem = {shown, more, true, why};
                return false;
            }
            request->commandLine += " " + base::ShellWord(ValueAsRead(*option, more));
        }
    }
    return true;
}

} // namespace tovrane::plan
