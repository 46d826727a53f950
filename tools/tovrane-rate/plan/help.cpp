#include "help.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "csv_reader.h"
#include "numbers.h"
#include "options.h"
#include "plan.h"
#include "quantities.h"
#include "units.h"

namespace tovrane::plan {

namespace {

/* Where an option's help starts on its line, and how wide a line of the help may be. */
constexpr std::size_t kHelpColumn = 21;
constexpr std::size_t kHelpWidth = 80;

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
    case Needs::kLong: return "with --long: ";
    }
    return "";
}

/* An option as the usage gives it: "--period DURATION". */
std::string Lead(const Option &option)
{
    return "--" + option.name + (option.value.empty() ? "" : " " + option.value);
}

/* An option as its help begins: every spelling of it, "-h, --help", "--electrical_power, --electrical-power VALUE". */
std::string HelpLead(const Option &option)
{
    std::string lead = option.shortName != '\0' ? std::string("-") + option.shortName : std::string();
    for (const std::string &name : Spellings(option)) lead += (lead.empty() ? "--" : ", --") + name;
    if (!option.value.empty()) lead += " " + option.value;
    return lead;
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
    std::string lead = "  " + HelpLead(option);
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
    std::vector<std::string> words = {Lead(*Find("csv"))};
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

constexpr const char *kSummaryLine = "rate heat-pump operating points and measurement logs";
constexpr const char *kAbout = "Rate one operating point of an air-heating heat pump with the Tovrane module,\n"
                               "or every row of a measurement log.\n";

/* Where the help's csv.md and uncertainty.md are (the install's rules: cmake/install-rules.cmake). */
constexpr const char *kDocumentation =
    "The documentation: csv.md (a log: its format, every option and rule, the summary, the report page) and "
    "uncertainty.md (--u-NAME), installed with the tool in share/doc/tovrane beside its bin folder "
    "(/usr/share/doc/tovrane from the Debian package; doc in the Windows ZIP).";

/*
 * A section after the options. Its paragraphs are unbroken: the help breaks
 * them at its width, the manual page leaves that to roff. A verbatim one
 * (an example) is kept line by line in both.
 */
struct Section {
    const char *heading;            /* the manual page's section */
    const char *lead;               /* the help's own heading of it ("Output files: ") */
    std::vector<std::string> paragraphs;
    bool verbatim = false;
    bool list = false; /* the paragraphs after the first are the lines of a list, each as it begins */
};

/* "--a, --b or --c". */
std::string Alternatives(const std::vector<const char *> &names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + "--" + names[i];
    }
    return text;
}

/* Each quantity's units, one paragraph a quantity (and the time): the spellings units.cpp reads. */
std::vector<std::string> UnitLines()
{
    std::vector<std::string> lines = {
        "the spellings each quantity is read in (case-blind), from --unit QUANTITY=UNIT, a header's "
        "'NAME [UNIT]' or 'NAME (UNIT)', or the units row, each converted on reading to the first, the tool's:"};
    for (const domain::Quantity &quantity : domain::kQuantities) {
        lines.push_back("  " + std::string(quantity.name) + ": " + domain::UnitSpellings(quantity.unit));
    }
    lines.push_back(std::string("  time: ") + domain::UnitSpellings(domain::kTimeUnit) + ", or a clock time");
    return lines;
}

std::vector<Section> Sections()
{
    const std::string record = "A record holds at most " + std::to_string(log::kMaxRecordBytes >> 20) + " MiB and " +
                               std::to_string(log::kMaxRecordFields) + " fields.";
    return {
        {"OUTPUT FILES", "Output files: ",
         {"a symbolic link is followed and its target replaced (the link stays); a character device, a FIFO or "
          "/dev/fd/N (on Windows a device such as NUL or CON, or a named pipe) is written directly; any other file "
          "is written beside itself and renamed into place, keeping its permissions, only once every output is "
          "complete and on disk. No output may be another one, share a pipe or FIFO with another, or be the input "
          "(only --output may replace the input log, and not with " +
          Alternatives(RowDroppingOptions()) + ", which leave rows of it out)."}},
        {"CSV LOG", "CSV log: ",
         {"a header row, then one row per measurement. Columns are found by name in any order: altitude, "
          "pressure, humidity, inlet, outlet, airflow, voltage, current (units as above) and optionally time "
          "(seconds, or ISO 8601 like 2026-03-14T09:30:00Z). An absent column takes its option's value; altitude "
          "and humidity fall back to their defaults, the others must be a column or an option. A measured "
          "pressure (column or option) wins over the altitude, a measured electrical_power (W, a power meter) "
          "over voltage \xC3\x97 current, a dewpoint (\xC2\xB0" "C) over the humidity; outlet_humidity (%) or "
          "outlet_dewpoint (\xC2\xB0" "C) rate a cooling run's latent heat, condensate (kg/h) is compared with "
          "it. Other columns are carried "
          "through unchanged. Separator ',', ';' or tab (whichever the header has most; a ';' log may use a "
          "decimal comma), RFC 4180 quoting, LF, CRLF or CR line ends (kept in the output). " + record +
          " Other names, units, preambles and decimal marks: --column, --unit, --header-line, --units-row, "
          "--separator, --decimal (csv.md). A missing sample (empty, nan, NA, null, -) in a measured column "
          "is a bad row. ISO times: a fraction belongs to the last component given (09:30.5 is 09:30:30); second "
          "60 only at 23:59:60 UTC (a leap second)."}},
        {"UNITS", "Units: ", UnitLines(), false, true},
        {"OUTPUT", "Output: ",
         {"the input columns, then density (kg/m\xC2\xB3), cp (J/(kg\xC2\xB7K)), mass_flow (kg/s), heat_power (W), "
          "electrical_power (W) and cop, each number in its shortest form that reads back to the same double "
          "(decimal comma in ';' logs); with --mode cooling cooling_power and eer, and the summary's names to "
          "match, and with an outlet humidity or dew point latent_power and total_cooling_power (W). Summary: rows, the mean of each figure, with a time column the duration and the heat and "
          "electrical energy (trapezoidal rule, kWh), and the overall COP: heat energy / electrical energy, or "
          "without time, sum of heat / sum of electrical power; also the gaps and coverage, the heat delivered and "
          "drawn from the air, the spread of every quantity and figure, and where each quantity came from "
          "(csv.md). Numbers for people (the text summary, the report, a single point) are rounded to " +
          std::to_string(base::kPersonDigits) + " significant digits, a value with an uncertainty to its U's two, "
          "an uncertainty budget's u, sensitivities and |c\xC2\xB7u| to " + std::to_string(base::kBudgetDigits) +
          " and a single point's density and cp there to " + std::to_string(base::kModelResultDigits) +
          "; the rated log, the periods and the JSON have each number in full."}},
        {"EXAMPLE", "Example:",
         {"  $ cat run.csv",
          "  time,inlet,outlet,airflow,voltage,current",
          "  0,7,29.5,1850,400,9.5",
          "  60,7,35,1000,230,6.5",
          "  $ tovrane-rate --csv run.csv --altitude 420 --humidity 35",
          "  time,inlet,outlet,airflow,voltage,current,density,cp,mass_flow,heat_power,\\",
          "  electrical_power,cop",
          "  0,7,29.5,1850,400,9.5,1.1965362462361724,1004.5699999999999,0.6148866820935885,\\",
          "  13898.176070192016,3800,3.657414755313688",
          "  60,7,35,1000,230,6.5,1.1965362462361724,1004.7074999999999,0.3323711795100479,\\",
          "  9350.202871452559,1495,6.2543163019749555",
          "  (summary on standard error; '\\' marks a line broken here only)"},
         true},
        {"SERIES", "Several logs: ",
         {"--csv A.csv B.csv ... (or with --results or --output-dir, one) rates each log alone with the same "
          "options, up to --jobs at once, and writes the results table, one row per log in the order given "
          "(standard output unless --results names a file), each log's outputs into --output-dir, and with "
          "--report the series' page. A log that cannot be rated is a row of its own (status refused, and its "
          "message on standard error) and stops no other. --output, --summary and --periods name one log's "
          "file, so they are refused with several logs; --output-dir writes them for each (csv.md)."}},
        {"EXIT STATUS", "Exit status: ",
         {"0 rated, 1 output not written, 2 bad input (option, value, log or module), 3 not steady: the check "
          "failed, or --steady-for found no steady interval, with --require-steady (every output written), or "
          "--window found no steady interval (nothing written). A log row that cannot be rated stops the run with "
          "its file, line, column and text. Of several logs: 0 every log rated, 1 a log refused or an output not "
          "written, 2 an option refused before any log is read, 3 every log rated but one not steady with "
          "--require-steady."}},
    };
}

/* A section as the help prints it: its lead, then its paragraphs broken at the help's width. */
std::string SectionHelp(const Section &section)
{
    if (section.verbatim) {
        std::string text = std::string(section.lead) + "\n";
        for (const std::string &line : section.paragraphs) text += line + "\n";
        return text;
    }
    std::string text;
    for (std::size_t p = 0; p < section.paragraphs.size(); ++p) {
        for (const std::string &line : Broken((p == 0 ? section.lead : "") + section.paragraphs[p], kHelpWidth)) {
            text += line + "\n";
        }
    }
    return text;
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

std::string HelpText()
{
    std::string text = "Usage: tovrane-rate [OPTION VALUE]...\n" + LogUsage() + kAbout + "\n";
    text += "Options (each also as --name=VALUE):\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kGeneral) text += OptionHelp(option);
    }
    text += "Each option is given at most once.\n\n";
    text += "Steady state (csv.md), for a log; QUANTITY=VALUE options once per quantity:\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kSteady) text += OptionHelp(option);
    }
    text += "\n";
    text += "Uncertainty (uncertainty.md), for a single point or a log:\n";
    for (const Option &option : Table()) {
        if (option.group == Group::kUncertainty) text += OptionHelp(option);
    }
    for (const Section &section : Sections()) text += "\n" + SectionHelp(section);
    text += "\n";
    for (const std::string &line : Broken(kDocumentation, kHelpWidth)) text += line + "\n";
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
            const std::vector<std::string> spellings = Spellings(option);
            for (std::size_t i = 0; i < spellings.size(); ++i) {
                page += std::string(i == 0 ? "" : ", ") + "\\fB\\-\\-" + Roff(spellings[i]) + "\\fR";
            }
            if (!option.value.empty()) page += " \\fI" + Roff(option.value) + "\\fR";
            page += "\n" + Roff(NeedsNote(option.needs) + option.help) + "\n";
        }
    };
    page += ".SH OPTIONS\n";
    list(Group::kGeneral);
    page += ".SS Steady state\nFor a log (csv.md); a QUANTITY=VALUE option once per quantity.\n";
    list(Group::kSteady);
    page += ".SS Uncertainty\nFor a single point or a log (uncertainty.md).\n";
    list(Group::kUncertainty);
    for (const Section &section : Sections()) {
        page += ".SH " + Roff(section.heading) + "\n";
        /* The help's own heading ("Output files: ...") is the section's heading here. */
        if (section.verbatim) {
            page += ".nf\n";
            for (const std::string &line : section.paragraphs) page += Roff(line) + "\n";
            page += ".fi\n";
            continue;
        }
        for (std::size_t p = 0; p < section.paragraphs.size(); ++p) {
            std::string paragraph = section.paragraphs[p];
            if (!paragraph.empty() && paragraph[0] >= 'a' && paragraph[0] <= 'z' && !(section.list && p > 0)) {
                paragraph[0] = static_cast<char>(paragraph[0] - 'a' + 'A'); /* a sentence of its own here */
            }
            page += (p == 0 ? "" : section.list ? ".br\n" : ".PP\n") + Roff(paragraph) + "\n";
        }
    }
    page += ".SH SEE ALSO\n" + Roff(kDocumentation) + "\n";
    return page;
}

} // namespace tovrane::plan
