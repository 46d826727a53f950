// The option table of tovrane-rate: every option in the help and the manual
// page, both ways of giving a value, each option once, the checks of options
// that go together, and the one shape of an option error.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "help.h"
#include "options.h"
#include "plan.h"

namespace {

using tovrane::base::OptionProblem;
using tovrane::plan::Needs;
using tovrane::plan::Option;
using tovrane::plan::Parse;
using tovrane::plan::Request;
using tovrane::plan::Table;
using Args = std::vector<std::string>;

// A value each option with one accepts. An option added to the table without
// a value here fails EveryValuedOptionHasASample, so that it is tested too.
const std::map<std::string, std::string> kSamples = {
    {"altitude", "420"},       {"humidity", "35"},        {"inlet", "7"},          {"outlet", "29.5"},
    {"airflow", "1850"},       {"voltage", "400"},        {"current", "9.5"},      {"pressure", "963.4"},
    {"library", "libx.so"},    {"csv", "log.csv"},        {"output", "out.csv"},   {"summary", "s.json"},
    {"from", "10"},            {"to", "20"},              {"max-gap", "0"},        {"periods", "p.csv"},
    {"period", "60"},          {"report", "r.html"},      {"u-altitude", "5"},     {"u-pressure", "0.5"},
    {"u-humidity", "3"},       {"u-inlet", "0.1"},        {"u-outlet", "0.1"},     {"u-airflow", "2%"},
    {"u-voltage", "0.2%"},     {"u-current", "0.5%"},     {"u-density", "0.06%"},  {"u-cp", "0.1%"},
    {"r-inlet-outlet", "0.5"}, {"coverage-factor", "3"},  {"tolerance", "inlet=0.5"}, {"tolerance-mean", "inlet=0.2"},
    {"set", "inlet=7"},        {"steady-for", "30min"},   {"window", "steady"},
    {"electrical_power", "3800"}, {"dewpoint", "5"},  {"airflow-at", "outlet"}, {"u-dewpoint", "0.2"},
    {"u-electrical_power", "0.5%"}, {"outlet_humidity", "90"}, {"outlet_dewpoint", "12"}, {"condensate", "3.5"},
    {"u-outlet_humidity", "2"}, {"u-outlet_dewpoint", "0.2"}, {"mode", "cooling"},     {"display-units", "us"},
    {"column", "inlet=T1"},    {"unit", "airflow=m3/s"},
    {"header-line", "3"},      {"separator", "tab"},      {"decimal", "comma"},      {"time-format", "%d/%m/%Y %H:%M"},
    {"time-zone", "UTC"},      {"results", "r.csv"},      {"output-dir", "out"},     {"jobs", "4"},
    {"data-line", "5"},        {"encoding", "windows-1252"}, {"long", "entity_id,state,last_changed"},
    {"hold-max", "1h"},
};

// What a second value for the same quantity says, for the options given once per quantity.
const std::map<std::string, std::string> kRepeated = {
    {"tolerance", "gives inlet a second tolerance (once per quantity)"},
    {"tolerance-mean", "gives inlet a second tolerance (once per quantity)"},
    {"set", "gives inlet a second set value (once per quantity)"},
    {"column", "gives inlet a second time (once per quantity)"},
    {"unit", "gives airflow a second time (once per quantity)"},
    {"mode", "gives every log a second mode (plain once, and LOG=MODE once per log)"},
};

// What the option needs beside it for the command line to be accepted.
Args Context(const Option &option)
{
    Args context;
    switch (option.needs) {
    case Needs::kNothing:
    case Needs::kSinglePoint:
        // A single point's --unit converts its option's value.
        if (option.name == "unit") context.insert(context.end(), {"--airflow", "0.5"});
        break;
    case Needs::kLog:
        context.insert(context.end(), {"--csv", "log.csv"});
        // A mean is held to a set value.
        if (option.name == "tolerance-mean") context.insert(context.end(), {"--set", "inlet=7"});
        break;
    case Needs::kTolerance:
        context.insert(context.end(), {"--csv", "log.csv", "--tolerance", "inlet=0.5"});
        break;
    case Needs::kSteadyFor:
        context.insert(context.end(), {"--csv", "log.csv", "--tolerance", "inlet=0.5", "--steady-for", "60"});
        break;
    case Needs::kPeriods:
        context.insert(context.end(), {"--csv", "log.csv", "--periods", "p.csv"});
        break;
    case Needs::kUncertainty:
        context.insert(context.end(), {"--u-voltage", "0.1"});
        break;
    case Needs::kInletAndOutletUncertainty:
        context.insert(context.end(), {"--u-inlet", "0.1", "--u-outlet", "0.1"});
        break;
    case Needs::kLong:
        context.insert(context.end(), {"--csv", "log.csv", "--long", "entity_id,state,last_changed"});
        break;
    }
    return context;
}

Args With(Args args, const Args &more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The message for args, or "accepted".
std::string Outcome(const Args &args)
{
    Request request;
    OptionProblem problem;
    tovrane::plan::Plan plan;
    return tovrane::plan::PlanArguments(args, &plan, &problem) ? "accepted" : problem.Message();
}

std::string Shown(const Option &option) { return "--" + option.name; }

TEST(OptionTable, EveryValuedOptionHasASample)
{
    for (const Option &option : Table()) {
        if (option.value.empty()) continue;
        EXPECT_EQ(kSamples.count(option.name), 1U) << option.name;
    }
}

// The names an option is given by: its own, and one with '-' for each '_' (--electrical-power).
std::vector<std::string> SpellingsOf(const Option &option)
{
    std::string hyphenated = option.name;
    for (char &c : hyphenated) c = c == '_' ? '-' : c;
    return hyphenated == option.name ? std::vector<std::string>{option.name}
                                     : std::vector<std::string>{option.name, hyphenated};
}

TEST(OptionTable, EveryOptionIsInTheHelpAndTheManualPage)
{
    const std::string help = tovrane::plan::HelpText();
    const std::string manual = tovrane::plan::ManualPage("0.0.0");
    for (const Option &option : Table()) {
        std::string lead, roffLead;
        for (const std::string &name : SpellingsOf(option)) {
            lead += (lead.empty() ? "--" : ", --") + name;
            std::string roffName;
            for (const char c : name) roffName += c == '-' ? std::string("\\-") : std::string(1, c);
            roffLead += (roffLead.empty() ? "" : ", ") + std::string("\\fB\\-\\-") + roffName + "\\fR";
        }
        lead += option.value.empty() ? "" : " " + option.value;
        if (option.shortName != '\0') lead = std::string("-") + option.shortName + ", " + lead;
        // Its text beside it, or below it when the lead is too long.
        EXPECT_TRUE(help.find("\n  " + lead + " ") != std::string::npos ||
                    help.find("\n  " + lead + "\n") != std::string::npos)
            << lead;
        if (!option.value.empty()) roffLead += " \\fI" + option.value + "\\fR";
        if (option.shortName != '\0') roffLead = "\\fB\\-" + std::string(1, option.shortName) + "\\fR, " + roffLead;
        EXPECT_NE(manual.find(".TP\n" + roffLead + "\n"), std::string::npos) << roffLead;
        // The option's own text, in both (the manual page's as roff).
        const std::string firstWords = option.help.substr(0, option.help.find(' ', 10));
        EXPECT_NE(help.find(firstWords), std::string::npos) << option.name;
    }
}

TEST(OptionTable, ManualPageIsRoffOfPlainAscii)
{
    const std::string manual = tovrane::plan::ManualPage("1.2.3");
    EXPECT_EQ(manual.rfind(".\\\"", 0), 0U);
    EXPECT_NE(manual.find("\n.TH TOVRANE\\-RATE 1 \"\" \"tovrane\\-rate 1.2.3\""), std::string::npos);
    for (const char c : manual) EXPECT_LT(static_cast<unsigned char>(c), 0x80U);
    EXPECT_NE(manual.find("m\\[u00B3]/h"), std::string::npos); // the air flow's unit
    // A line that begins with a dot or a quote is a request, so text never does.
    std::size_t line = 0;
    while ((line = manual.find('\n', line)) != std::string::npos) {
        ++line;
        if (line < manual.size() && manual[line] == '\'') ADD_FAILURE() << manual.substr(line, 40);
    }
}

TEST(OptionTable, EachOptionTakesItsValueBothWaysAndOnlyOnce)
{
    for (const Option &option : Table()) {
        SCOPED_TRACE(option.name);
        const Args context = Context(option);
        const std::string name = Shown(option);
        if (option.flag != nullptr) {
            if (option.name == "help") continue; // the help stops the reading
            EXPECT_EQ(Outcome(With(context, {name})), "accepted");
            EXPECT_EQ(Outcome(With(context, {name, name})), "option '" + name + "' is given more than once");
            EXPECT_EQ(Outcome(With(context, {name + "=1"})),
                      "option '" + name + "': value '1' is not allowed: the option takes no value");
            continue;
        }
        const std::string value = kSamples.at(option.name);
        EXPECT_EQ(Outcome(With(context, {name, value})), "accepted");
        EXPECT_EQ(Outcome(With(context, {name + "=" + value})), "accepted");
        EXPECT_EQ(Outcome(With(context, {name, value, name + "=" + value})),
                  option.perQuantity ? "option '" + name + "': value '" + value + "' " + kRepeated.at(option.name)
                                     : "option '" + name + "' is given more than once");
        EXPECT_EQ(Outcome(With(context, {name})), "option '" + name + "' needs a value");
        for (const std::string other : {"--version", "-h"}) {
            EXPECT_EQ(Outcome(With(context, {name, other})), "option '" + name + "': value '" + other +
                                                                  "' is an option, not a value (write " + name +
                                                                  "=" + other + " if that is meant)");
        }
    }
}

// A name with '_' (a quantity's: electrical_power) is also given with '-', as every other name of
// more than one word is: the same option, read the same way, once whichever spelling.
TEST(OptionTable, EachSpellingOfAnOptionIsTheOption)
{
    std::map<std::string, std::string> named; // each spelling, the option it names
    for (const Option &option : Table()) {
        SCOPED_TRACE(option.name);
        const std::vector<std::string> spellings = SpellingsOf(option);
        for (const std::string &name : spellings) {
            EXPECT_TRUE(named.emplace(name, option.name).second) << name << " names two options";
            EXPECT_EQ(tovrane::plan::Find(name), &option) << name;
        }
        if (spellings.size() == 1 || option.flag != nullptr) continue;
        const Args context = Context(option);
        const std::string value = kSamples.at(option.name);
        Request bySpelling, byName;
        OptionProblem problem;
        ASSERT_TRUE(Parse(With(context, {"--" + spellings[1], value}), &bySpelling, &problem)) << problem.Message();
        ASSERT_TRUE(Parse(With(context, {"--" + option.name + "=" + value}), &byName, &problem)) << problem.Message();
        EXPECT_EQ(bySpelling.given, byName.given);
        EXPECT_EQ(bySpelling.values, byName.values);
        EXPECT_EQ(Outcome(With(context, {"--" + spellings[1] + "=" + value, "--" + option.name, value})),
                  "option '--" + option.name + "' is given more than once");
    }
    EXPECT_EQ(tovrane::plan::Find("u-electrical-power"), tovrane::plan::Find("u-electrical_power"));
    EXPECT_EQ(Outcome({"--electrical-powr", "3000"}), "option '--electrical-powr' is unknown");
    EXPECT_EQ(Outcome({"--max_gap", "60"}), "option '--max_gap' is unknown"); // '_' is never read as '-'
}

TEST(OptionTable, WhatAnOptionNeedsIsCheckedForEach)
{
    const std::map<Needs, std::vector<std::pair<Args, std::string>>> refusals = {
        {Needs::kLog, {{{}, "needs '--csv FILE'"}}},
        {Needs::kPeriods, {{{}, "needs '--csv FILE'"}, {{"--csv", "log.csv"}, "needs '--periods FILE'"}}},
        {Needs::kSinglePoint,
         {{{"--csv", "log.csv"}, "is for a single point, not a log (a log's JSON: '--summary FILE')"}}},
        {Needs::kUncertainty, {{{}, "needs an uncertainty to act on (a --u-NAME option, e.g. --u-inlet 0.1)"}}},
        {Needs::kInletAndOutletUncertainty,
         {{{"--u-inlet", "0.1"}, "needs both '--u-inlet' and '--u-outlet' (it correlates their errors)"},
          {{"--u-outlet", "0.1", "--u-airflow", "2%"},
           "needs both '--u-inlet' and '--u-outlet' (it correlates their errors)"}}},
        {Needs::kTolerance,
         {{{"--csv", "log.csv"},
           "needs a tolerance to act on ('--tolerance QUANTITY=TOL' or '--tolerance-mean QUANTITY=TOL')"}}},
        {Needs::kSteadyFor,
         {{{"--csv", "log.csv", "--tolerance", "inlet=0.5"},
           "needs '--steady-for DURATION' (the steady intervals to choose from)"}}},
        {Needs::kLong, {{{"--csv", "log.csv"}, "needs '--long COLUMNS'"}}},
    };
    for (const Option &option : Table()) {
        if (option.needs == Needs::kNothing) continue;
        SCOPED_TRACE(option.name);
        const Args given = option.flag != nullptr ? Args{Shown(option)} : Args{Shown(option), kSamples.at(option.name)};
        ASSERT_EQ(refusals.count(option.needs), 1U);
        for (const auto &[without, reason] : refusals.at(option.needs)) {
            EXPECT_EQ(Outcome(With(without, given)), "option '" + Shown(option) + "' " + reason);
        }
    }
}

TEST(OptionTable, EveryErrorHasTheOneShape)
{
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--inlet", "warm"}, "option '--inlet': value 'warm' is not a number"},
        {{"--airflow=12x"}, "option '--airflow': value '12x' is not a number"},
        {{"--voltage", ""}, "option '--voltage': value '' is empty"},
        {{"--csv="}, "option '--csv': value '' is empty"},
        {{"--speed", "3"}, "option '--speed' is unknown"},
        {{"stray"}, "argument 'stray' is not an option (an option begins with '--'; see the list in --help)"},
        {{"-x"}, "argument '-x' is not an option (an option begins with '--'; see the list in --help)"},
        {{"--csv", "l", "--max-gap", "-1"}, "option '--max-gap': value '-1' is not 0 or a positive, finite duration"},
        {{"--csv", "l", "--periods", "p", "--period", "0"},
         "option '--period': value '0' is not a positive, finite duration"},
        // Outside text that a reason quotes is escaped as the value is: control bytes, bytes no UTF-8.
        {{"--csv", "l", "--unit", "inlet=\xB0K"},
         "option '--unit': value 'inlet=\\xb0K' gives inlet '\\xb0K', not one of \u00b0C, \u2103, degC, deg C, C, K, \u00b0F, \u2109, degF, deg F, F"},
        {{"--csv", "l", "--column", "t\x1bmp=T1"},
         "option '--column': value 't\\x1bmp=T1' names 't\\x1bmp', not one of altitude, humidity, inlet, outlet, "
         "airflow, voltage, current, pressure, electrical_power, dewpoint, outlet_humidity, "
         "outlet_dewpoint, condensate, time"},
        {{"--csv", "l", "--tolerance", "sp\xE9l=1"},
         "option '--tolerance': value 'sp\\xe9l=1' names no quantity or figure 'sp\\xe9l' (one of: altitude, "
         "humidity, inlet, outlet, airflow, voltage, current, pressure, dewpoint, outlet_humidity, "
         "outlet_dewpoint, condensate, density, cp, mass_flow, heat_power, electrical_power, cop, latent_power, "
         "total_cooling_power)"},
        // The value as it was given, not as it was read: 1.7e308, not 1.7e+308.
        {{"--unit", "airflow=m3/s", "--airflow", "1.7e308"},
         "option '--airflow': value '1.7e308' is not a finite number in m\u00b3/h (from m3/s)"},
        {{"--unit", "inlet=F", "--inlet=1.70E308"},
         "option '--inlet': value '1.70E308' is not a finite number in \u00b0C (from F)"},
        {{"--csv", "l", "--from", "soon"},
         "option '--from': value 'soon' is not a time in a form read without --time-format: seconds, ISO 8601 "
         "(2026-03-14T09:30:00[.fff][Z|+01:00]) or DD.MM.YYYY hh:mm[:ss]; give its form with --time-format, e.g. "
         "'%d/%m/%Y %H:%M:%S'"},
        {{"--csv", "l", "--time-format", "%d/%m/%Y"},
         "option '--time-format': value '%d/%m/%Y' has no year (%Y or %y) or no hour (%H or %I): a log's time is a "
         "date and a time"},
        {{"--csv", "l", "--time-format", "%d.%m.%Y %H:%M:%f"},
         "option '--time-format': value '%d.%m.%Y %H:%M:%f' has '%f', not one of %Y %y %m %d %H %I %M %S %p %b %z %%"},
        {{"--csv", "l", "--to", "2026-13-01T00:00:00Z"},
         "option '--to': value '2026-13-01T00:00:00Z' is not an ISO 8601 date and time "
         "(YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm]); for another form give --time-format, e.g. '%Y-%m-%d %H:%M:%S %z'"},
        {{"--csv", "l", "--to", " "}, "option '--to': value ' ' is empty"},
        {{"--u-inlet", "-0.1"}, "option '--u-inlet': value '-0.1' is negative (a standard uncertainty is >= 0)"},
        {{"--r-inlet-outlet", "1.5"}, "option '--r-inlet-outlet': value '1.5' is outside [-1, 1]"},
        {{"--coverage-factor", "0"}, "option '--coverage-factor': value '0' is not > 0"},
        {{"--csv", "l", "--column", "inlet"}, "option '--column': value 'inlet' is not QUANTITY=VALUE"},
        {{"--csv", "l", "--column", "temp=T1"},
         "option '--column': value 'temp=T1' names 'temp', not one of altitude, humidity, inlet, outlet, airflow, "
         "voltage, current, pressure, electrical_power, dewpoint, outlet_humidity, "
         "outlet_dewpoint, condensate, time"},
        {{"--csv", "l", "--unit", "inlet=kelvin"},
         "option '--unit': value 'inlet=kelvin' gives inlet 'kelvin', not one of \u00b0C, \u2103, degC, "
         "deg C, C, K, \u00b0F, \u2109, degF, deg F, F"},
        {{"--csv", "l", "--unit", "airflow=K"},
         "option '--unit': value 'airflow=K' gives airflow 'K', not one of m\u00b3/h, m3/h, m^3/h, m\u00b3/s, m3/s, "
         "m^3/s, l/s, l/min, l/h, cfm"},
        {{"--csv", "l", "--column", "inlet=T1", "--column", "outlet=T2", "--column", "inlet=T3"},
         "option '--column': value 'inlet=T3' gives inlet a second time (once per quantity)"},
        {{"--csv", "l", "--decimal", "dot"}, "option '--decimal': value 'dot' is not 'point' or 'comma'"},
        {{"--csv", "l", "--unit", "electrical_power=MWh"},
         "option '--unit': value 'electrical_power=MWh' gives electrical_power 'MWh', not one of W, kW: it is an "
         "energy, not a power, as an energy register's readings are, which the tool does not rate as a power; give a "
         "power meter's power (W, kW)"},
        {{"--csv", "l", "--encoding", "cp1252"},
         "option '--encoding': value 'cp1252' is not 'utf-8' or 'windows-1252' or 'latin-1'"},
        {{"--csv", "l", "--separator", ";;"},
         "option '--separator': value ';;' is not one character (',', ';', '|', ...) or 'tab'"},
        {{"--csv", "l", "--header-line", "0"},
         "option '--header-line': value '0' is not a line number (1 for the first line)"},
        {{"--csv", "l", "--data-line", "2.5"},
         "option '--data-line': value '2.5' is not a line number (1 for the first line)"},
        // A value is read as it comes: its error before what the option needs.
        {{"--max-gap", "x"},
         "option '--max-gap': value 'x' is not a number (a duration: seconds, or with s, min or h: 90, 30min, 1h)"},
        // The window's bounds against each other, before any log is read.
        {{"--csv", "l", "--from", "30", "--to", "10"}, "option '--from': value '30' is later than the --to value '10'"},
        {{"--csv", "l", "--from", "10", "--to", "2026-03-14T10:00:00Z"},
         "option '--to': value '2026-03-14T10:00:00Z' is not in the time form of the --from value '10' (seconds)"},
        {{"--csv", "l", "--from", "2026-03-14T10:00:00.75Z", "--to", "2026-03-14T10:00:00.5Z"},
         "option '--from': value '2026-03-14T10:00:00.75Z' is later than the --to value '2026-03-14T10:00:00.5Z'"},
        {{"--csv", "l", "--from", "2026-03-14T11:00:01+01:00", "--to", "2026-03-14T10:00:00Z"},
         "option '--from': value '2026-03-14T11:00:01+01:00' is later than the --to value '2026-03-14T10:00:00Z'"},
        {{"--csv", "l", "--from", "2026-03-14T11:00:00+01:00", "--to", "2026-03-14T10:00:00Z"}, "accepted"},
        {{"--csv", "l", "--from", "20", "--to", "20"}, "accepted"},
        // Only the help is read once it is asked for; what came before it is checked.
        {{"--help", "--speed"}, "accepted"},
        {{"--speed", "--help"}, "option '--speed' is unknown"},
        // The steady state's options: their values, and which go together.
        {{"--csv", "l", "--tolerance", "speed=1"},
         "option '--tolerance': value 'speed=1' names no quantity or figure 'speed' (one of: altitude, "
         "humidity, inlet, outlet, airflow, voltage, current, pressure, dewpoint, outlet_humidity, "
         "outlet_dewpoint, condensate, density, cp, mass_flow, heat_power, electrical_power, cop, latent_power, "
         "total_cooling_power)"},
        {{"--csv", "l", "--tolerance", "inlet"},
         "option '--tolerance': value 'inlet' is not QUANTITY=TOL (e.g. inlet=0.3 or airflow=5%)"},
        {{"--csv", "l", "--tolerance", "inlet=-1"},
         "option '--tolerance': value 'inlet=-1' has a tolerance that is not a finite number of 0 or more"},
        {{"--csv", "l", "--tolerance", "inlet=nan%"},
         "option '--tolerance': value 'inlet=nan%' has a tolerance that is not a finite number of 0 or more"},
        {{"--csv", "l", "--tolerance", "inlet=0.5", "--set", "inlet=7%"},
         "option '--set': value 'inlet=7%' has a value that is not a number"},
        {{"--csv", "l", "--tolerance", "inlet=0.5", "--tolerance", "airflow=3%", "--tolerance", "heat_power=1"},
         "accepted"},
        {{"--csv", "l", "--tolerance-mean", "inlet=0.2"},
         "option '--tolerance-mean' for inlet needs '--set inlet=VALUE' (a mean is held to a set value)"},
        {{"--csv", "l", "--tolerance", "inlet=0.2", "--set", "inlet=7", "--set", "outlet=30"},
         "option '--set' for outlet needs '--tolerance outlet=TOL' or '--tolerance-mean outlet=TOL' (the set value "
         "is the reference of a tolerance)"},
        {{"--csv", "l", "--tolerance", "inlet=0.2", "--steady-for", "0"},
         "option '--steady-for': value '0' is not a positive, finite duration"},
        {{"--csv", "l", "--tolerance", "inlet=0.2", "--steady-for", "2d"},
         "option '--steady-for': value '2d' is not a number (a duration: seconds, or with s, min or h: 90, 30min, "
         "1h)"},
        {{"--csv", "l", "--tolerance", "inlet=0.2", "--steady-for", "1h", "--window", "longest"},
         "option '--window': value 'longest' is not 'steady' (the longest steady interval) or 'first-steady' (the "
         "earliest)"},
        {{"--csv", "l", "--tolerance", "inlet=0.2", "--steady-for", "1h", "--window", "steady", "--from", "5"},
         "option '--window' cannot be given with '--from' or '--to' (it chooses the window itself)"},
        {{"--csv", "-", "--tolerance", "inlet=0.2", "--steady-for", "1h", "--window", "first-steady"},
         "option '--window' needs a log it can read twice, not standard input ('--csv -'): save it to a file first"},
    };
    for (const auto &[args, message] : cases) {
        SCOPED_TRACE(args.empty() ? "" : args[0]);
        EXPECT_EQ(Outcome(args), message);
    }
}

// Every option of a duration reads the same forms, with the one parser.
TEST(OptionTable, EveryDurationTakesSecondsOrAUnit)
{
    const auto seconds = [](const std::string &name, const Request &r) {
        return name == "max-gap"  ? r.log.maxGapSeconds
               : name == "period" ? r.log.periodSeconds
                                  : r.log.steady.steadyForSeconds;
    };
    const std::vector<std::pair<std::string, double>> forms = {
        {"90", 90.0}, {"90s", 90.0}, {"1.5min", 90.0}, {"0.5h", 1800.0}, {" 30min ", 1800.0}, {"2.5e1s", 25.0},
    };
    const std::string shape = " (a duration: seconds, or with s, min or h: 90, 30min, 1h)";
    for (const std::string name : {"max-gap", "period", "steady-for"}) {
        SCOPED_TRACE(name);
        const Option *option = tovrane::plan::Find(name);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->value, "DURATION");
        for (const auto &[text, expected] : forms) {
            Request request;
            OptionProblem problem;
            ASSERT_TRUE(Parse(With(Context(*option), {"--" + name, text}), &request, &problem)) << problem.Message();
            EXPECT_EQ(seconds(name, request), expected) << text;
        }
        const std::string notPositive =
            name == "max-gap" ? "is not 0 or a positive, finite duration" : "is not a positive, finite duration";
        const std::vector<std::pair<std::string, std::string>> refused = {
            {"2d", "is not a number" + shape},     {"min", "is not a number" + shape},
            {"1e999h", "is out of range" + shape}, {"inf", notPositive},
            {"-1min", notPositive},
        };
        for (const auto &[text, why] : refused) {
            EXPECT_EQ(Outcome(With(Context(*option), {"--" + name, text})),
                      "option '--" + name + "': value '" + text + "' " + why);
        }
    }
}

TEST(OptionTable, ValuesArriveInTheRequest)
{
    Request request;
    OptionProblem problem;
    ASSERT_TRUE(Parse({"--csv", "log.csv", "--pressure=963.4", "--u-pressure", "1%", "--from", "5", "--max-gap", "0",
                       "--periods", "p.csv", "--period", "900", "--skip-bad-rows", "--coverage-factor", "3"},
                      &request, &problem))
        << problem.Message();
    EXPECT_TRUE(request.logMode());
    EXPECT_EQ(request.csv, "log.csv");
    EXPECT_EQ(request.periods, "p.csv");
    EXPECT_EQ(request.log.standIns.values.pressure, 963.4);
    EXPECT_EQ(request.log.window.from, "5");
    EXPECT_EQ(request.log.maxGapSeconds, 0.0);
    EXPECT_EQ(request.log.periodSeconds, 900.0);
    EXPECT_TRUE(request.log.skipBadRows);
    EXPECT_TRUE(request.uncertainty.u[tovrane::uncertainty::kPressure].relative);
    EXPECT_EQ(request.uncertainty.u[tovrane::uncertainty::kPressure].amount, 0.01);
    EXPECT_EQ(request.uncertainty.coverageFactor, 3.0);
    ASSERT_TRUE(Parse({"--csv", "log.csv", "--tolerance", "inlet=0.25", "--tolerance=airflow=2.5%", "--set",
                       "airflow=1850", "--tolerance-mean", "airflow=1", "--steady-for", "1.5h", "--window",
                       "first-steady", "--require-steady"},
                      &request, &problem))
        << problem.Message();
    const auto &steady = request.log.steady;
    const std::size_t inlet = tovrane::accounting::steady::FindSubject("inlet");
    const std::size_t airflow = tovrane::accounting::steady::FindSubject("airflow");
    EXPECT_EQ(steady.reading[inlet].amount, 0.25);
    EXPECT_FALSE(steady.reading[inlet].percent);
    EXPECT_FALSE(steady.setGiven[inlet]);
    EXPECT_EQ(steady.reading[airflow].amount, 2.5);
    EXPECT_TRUE(steady.reading[airflow].percent);
    EXPECT_TRUE(steady.mean[airflow].given);
    EXPECT_EQ(steady.set[airflow], 1850.0);
    EXPECT_EQ(steady.steadyForSeconds, 5400.0);
    EXPECT_EQ(steady.window, tovrane::accounting::steady::Window::kFirst);
    EXPECT_TRUE(steady.requireSteady);
    ASSERT_TRUE(Parse({"--inlet", "-5"}, &request, &problem)) << problem.Message();
    EXPECT_FALSE(request.logMode());
    EXPECT_EQ(request.log.standIns.values.inlet, -5.0);
}

// The plan: the point as rated, its sources by the one rule, the action and the outputs.
TEST(Plan, ResolvesWhatTheRequestLeavesOpen)
{
    tovrane::plan::Plan plan;
    OptionProblem problem;
    ASSERT_TRUE(tovrane::plan::PlanArguments({"--pressure", "96.34", "--unit", "pressure=kPa", "--humidity", "40",
                                              "--dewpoint", "2", "--electrical_power", "3000"},
                                             &plan, &problem))
        << problem.Message();
    EXPECT_EQ(plan.action, tovrane::plan::Action::kPoint);
    EXPECT_TRUE(plan.point.pressureMeasured);
    EXPECT_NEAR(plan.point.pressure, 963.4, 1e-9);
    EXPECT_TRUE(plan.converted[tovrane::domain::kPressureQuantity]);
    EXPECT_EQ(plan.settings.standIns.asGiven[tovrane::domain::kPressureQuantity], 96.34);
    // A measured humidity wins over a dew point; a power meter over voltage and current.
    EXPECT_FALSE(plan.point.dewpointMeasured);
    EXPECT_FALSE(plan.sources.of[tovrane::domain::kDewpointQuantity].used);
    EXPECT_TRUE(plan.point.electricalPowerMeasured);
    EXPECT_FALSE(plan.sources.of[tovrane::domain::kVoltageQuantity].used);
    EXPECT_FALSE(plan.sources.of[tovrane::domain::kAltitudeQuantity].used);
    ASSERT_TRUE(tovrane::plan::PlanArguments({"--csv", "log.csv", "--output", "log.csv", "--to", "60", "--report",
                                              "r.html"},
                                             &plan, &problem))
        << problem.Message();
    EXPECT_EQ(plan.action, tovrane::plan::Action::kLog);
    EXPECT_EQ(plan.rated, "log.csv");
    EXPECT_EQ(plan.report, "r.html");
    EXPECT_STREQ(plan.leavesRowsOut, "to");
    ASSERT_TRUE(tovrane::plan::PlanArguments({"--csv", "log.csv"}, &plan, &problem)) << problem.Message();
    EXPECT_EQ(plan.rated, "-");
    EXPECT_EQ(plan.leavesRowsOut, nullptr);
}



// The recorded command line: each argument as it is where a shell takes it
// back so, else in single quotes ('#' only where it would begin a comment).
TEST(OptionTable, TheCommandLineQuotesWhatAShellWouldNotGiveBack)
{
    Request request;
    OptionProblem problem;
    ASSERT_TRUE(Parse({"--csv", "bench run.csv", "--column", "inlet=#3", "--column", "outlet=it's", "--report",
                       "#r.html", "--summary=a/b:c@d%e+f,g.json"},
                      &request, &problem))
        << problem.Message();
    EXPECT_EQ(request.commandLine, "tovrane-rate --csv 'bench run.csv' --column inlet=#3 --column 'outlet=it'\\''s' "
                                   "--report '#r.html' --summary=a/b:c@d%e+f,g.json");
}

} // namespace
