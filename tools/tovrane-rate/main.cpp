/*
 * tovrane-rate - rate one operating point of an air-heating heat pump, or
 * every row of a measurement log (--csv), with the Tovrane module, loaded
 * at run time by name as the host application loads it.
 *
 * Exit status: 0 rated, 1 output not written, 2 bad input (option, value,
 * log or module).
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "csv_rating.h"
#include "numbers.h"
#include "platform_paths.h"
#include "quantities.h"
#include "rating.h"
#include "tovrane_module.h"

namespace {

constexpr int kExitBadInput = 2;

constexpr int kExitOutputFailed = 1;

using tovrane::kQuantities;
using NumericOption = tovrane::Quantity;
using tovrane::Shortest;

void PrintUsage(std::FILE *out)
{
    const tovrane::OperatingPoint defaults;
    std::fprintf(out,
                 "Usage: tovrane-rate [OPTION VALUE]...\n"
                 "       tovrane-rate --csv FILE [--output FILE] [--summary FILE] [OPTION VALUE]...\n"
                 "Rate one operating point of an air-heating heat pump with the Tovrane module,\n"
                 "or every row of a measurement log.\n\n"
                 "Options (each also as --name=VALUE):\n");
    for (const auto &option : kQuantities) {
        const std::string lead = std::string("--") + option.name + " VALUE";
        std::fprintf(out, "  %-18s %s, %s (default %s)\n", lead.c_str(), option.help, option.unit,
                     Shortest(defaults.*option.field).c_str());
    }
    std::fprintf(out,
#if defined(_WIN32)
                 "  --library PATH     module file to load (default: %s beside this program;\n"
                 "                     never searched for in the current directory or PATH)\n"
#else
                 "  --library PATH     module file to load (default: %s beside this program,\n"
                 "                     then ../lib/, then the system search path)\n"
#endif
                 "  --csv FILE         rate every row of the CSV log FILE ('-': standard input)\n"
                 "  --output FILE      with --csv: write the rated log to FILE (default: standard\n"
                 "                     output); written in full or not at all\n"
                 "  --summary FILE     with --csv: write the summary to FILE as JSON (default: as\n"
                 "                     text on standard error)\n"
                 "  --help             show this help and exit\n\n",
                 tovrane::kModuleFileName);
    std::fprintf(out,
                 "CSV log: a header row, then one row per measurement. Columns are found by name\n"
                 "in any order: altitude, humidity, inlet, outlet, airflow, voltage, current (units\n"
                 "as above) and optionally time (seconds, or ISO 8601 like 2026-03-14T09:30:00Z).\n"
                 "An absent column takes its option's value; altitude and humidity fall back to\n"
                 "their defaults, the others must be a column or an option. Other columns are\n"
                 "carried through unchanged. Separator ',' or ';' (whichever the header uses; a\n"
                 "';' log may use a decimal comma), RFC 4180 quoting, LF or CRLF line ends.\n\n"
                 "Output: the input columns, then density (kg/m\xC2\xB3), cp (J/(kg\xC2\xB7K)),\n"
                 "mass_flow (kg/s), heat_power (W), electrical_power (W) and cop, each number in\n"
                 "its shortest form that reads back to the same double (decimal comma in ';' logs).\n"
                 "Summary: rows, the mean of each figure, with a time column the duration and the\n"
                 "heat and electrical energy (trapezoidal rule, kWh), and the overall COP: heat\n"
                 "energy / electrical energy, or without time, sum of heat / sum of electrical power.\n\n"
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
                 "  (summary on standard error; '\\' marks a line broken here only)\n\n"
                 "Exit status: 0 rated, 1 output not written, 2 bad input (option, value, log\n"
                 "or module). A log row that cannot be rated stops the run with its file, line,\n"
                 "column and text.\n");
}

int BadInput(const std::string &message)
{
    std::fprintf(stderr, "tovrane-rate: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'tovrane-rate --help'.\n");
    return kExitBadInput;
}

void PrintLine(const char *label, const std::string &value, const char *unit)
{
    std::printf("%-20s %s %s\n", label, value.c_str(), unit);
}

std::string Fixed(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

/* --csv: rate the log, write the rated log and its summary. */
int RateCsv(const tovrane::Api &api, const std::string &inputPath, const std::string &output,
            const std::string &summaryPath, const tovrane::csv::StandIns &standIns)
{
    tovrane::UseBinaryStandardStreams();
    const bool fromStdin = inputPath == "-";
    const std::string inputName = fromStdin ? "<stdin>" : inputPath;
    std::FILE *in = fromStdin ? stdin : tovrane::OpenFile(inputPath, "rb");
    if (in == nullptr) {
        return BadInput("cannot open " + inputPath + ": " + std::strerror(errno));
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

    tovrane::AtomicFile outputFile, summaryFile;
    std::string error;
    if (!output.empty() && !outputFile.Open(output, &error)) {
        std::fprintf(stderr, "tovrane-rate: %s\n", error.c_str());
        return kExitOutputFailed;
    }
    std::FILE *out = output.empty() ? stdout : outputFile.stream();

    tovrane::csv::ModuleRater rater(api);
    tovrane::csv::SummaryFigures summary;
    try {
        summary = tovrane::csv::RateLog(in, inputName, out, rater, standIns);
    } catch (const tovrane::csv::InputError &e) {
        std::fprintf(stderr, "tovrane-rate: %s\n", e.what());
        return kExitBadInput;
    } catch (const tovrane::csv::OutputError &e) {
        std::fprintf(stderr, "tovrane-rate: %s: %s\n", output.empty() ? "standard output" : output.c_str(),
                     e.what());
        return kExitOutputFailed;
    }
    input.Close();

    if (!summaryPath.empty()) {
        const std::string json = tovrane::csv::SummaryJson(summary, inputName);
        if (!summaryFile.Open(summaryPath, &error) ||
            std::fwrite(json.data(), 1, json.size(), summaryFile.stream()) != json.size()) {
            std::fprintf(stderr, "tovrane-rate: %s\n", error.empty() ? ("cannot write " + summaryPath).c_str()
                                                                     : error.c_str());
            return kExitOutputFailed;
        }
    }
    if (!output.empty() && !outputFile.Commit(&error)) {
        std::fprintf(stderr, "tovrane-rate: %s\n", error.c_str());
        return kExitOutputFailed;
    }
    if (!summaryPath.empty()) {
        if (!summaryFile.Commit(&error)) {
            std::fprintf(stderr, "tovrane-rate: %s\n", error.c_str());
            return kExitOutputFailed;
        }
    } else {
        std::fputs(tovrane::csv::SummaryText(summary, inputName).c_str(), stderr);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    tovrane::UseUtf8Console();
    const std::vector<std::string> args = tovrane::CommandLineArguments(argc, argv);
    tovrane::csv::StandIns standIns;
    tovrane::OperatingPoint &point = standIns.values;
    std::string libraryPath;
    std::string csvPath, outputPath, summaryPath;
    bool csvMode = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg.rfind("--", 0) != 0) {
            return BadInput("unexpected argument '" + arg + "'");
        }
        std::string name = arg.substr(2);
        std::string value;
        bool haveValue = false;
        const auto equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            haveValue = true;
        }

        const NumericOption *numeric = nullptr;
        std::size_t index = 0;
        for (std::size_t q = 0; q < tovrane::kQuantityCount; ++q) {
            if (name == kQuantities[q].name) {
                numeric = &kQuantities[q];
                index = q;
            }
        }
        std::string *text = name == "library" ? &libraryPath
                          : name == "csv"     ? &csvPath
                          : name == "output"  ? &outputPath
                          : name == "summary" ? &summaryPath
                                              : nullptr;
        if (numeric == nullptr && text == nullptr) {
            return BadInput("unknown option '--" + name + "'");
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                return BadInput("option '--" + name + "' needs a value");
            }
            value = args[++i];
        }
        if (numeric == nullptr) {
            if (value.empty()) return BadInput("option '--" + name + "' needs a value");
            *text = value;
            if (name == "csv") csvMode = true;
            continue;
        }
        const char *why = nullptr;
        if (!tovrane::ParseNumber(value, false, &(point.*numeric->field), &why)) {
            return BadInput("option '--" + name + "': value '" + value + "' " + why);
        }
        standIns.given[index] = true;
    }
    if (!csvMode && !outputPath.empty()) return BadInput("option '--output' needs '--csv FILE'");
    if (!csvMode && !summaryPath.empty()) return BadInput("option '--summary' needs '--csv FILE'");

    tovrane::Module module;
    std::string error;
    const bool loaded = libraryPath.empty()
        ? module.OpenFirst(tovrane::DefaultModuleCandidates(), &error)
        : module.Open(libraryPath, &error);
    if (!loaded) {
        return BadInput(error);
    }

    if (csvMode) {
        return RateCsv(module.api(), csvPath, outputPath, summaryPath, standIns);
    }

    const tovrane::Rating r = tovrane::Rate(module.api(), point);

    std::printf("Tovrane rating (module %s)\n", module.path().c_str());
    for (const auto &option : kQuantities) {
        PrintLine(option.label, Shortest(point.*option.field), option.unit);
    }
    PrintLine("Air density", Fixed(r.density, 4), "kg/m\xC2\xB3");
    PrintLine("Specific heat", Fixed(r.cp, 4), "J/(kg\xC2\xB7K)");
    PrintLine("Mass flow", Fixed(r.massFlow, 4), "kg/s");
    PrintLine("Heat power", Fixed(r.heatPower, 1), "W");
    PrintLine("Electrical power", Fixed(r.electricalPower, 1), "W");
    std::printf("%-20s %s\n", "COP", Fixed(r.cop, 2).c_str());
    return 0;
}
