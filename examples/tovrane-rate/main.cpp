/*
 * tovrane-rate - rate one operating point of an air-heating heat pump with
 * the Tovrane module, loaded at run time by name as the host application
 * loads it.
 *
 * Exit status: 0 rated, 2 bad input (option, value or module).
 */
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rating.h"
#include "tovrane_module.h"

namespace {

constexpr int kExitBadInput = 2;

// One row serves parsing, the help text and the echo of the inputs, so a new numeric option needs
// only a new row in kOptions. The member pointer lets the same loop read or write a different
// double of whichever OperatingPoint it is applied to.
struct NumericOption {
    const char *name;   /* without the leading "--" */
    const char *label;  /* on the rating's line */
    const char *unit;
    const char *help;
    double tovrane::OperatingPoint::*field;
};

// Row order is the order of both the help and the printed inputs. The degree sign is split from
// "C" because a hex escape swallows every hex digit after it, and C is one.
constexpr NumericOption kOptions[] = {
    {"altitude", "Altitude", "m", "altitude above sea level", &tovrane::OperatingPoint::altitude},
    {"humidity", "Relative humidity", "%", "relative humidity of the inlet air", &tovrane::OperatingPoint::humidity},
    {"inlet", "Inlet temperature", "\xC2\xB0" "C", "air temperature at the inlet", &tovrane::OperatingPoint::inlet},
    {"outlet", "Outlet temperature", "\xC2\xB0" "C", "air temperature at the outlet", &tovrane::OperatingPoint::outlet},
    {"airflow", "Air flow", "m\xC2\xB3/h", "volumetric air flow at the inlet", &tovrane::OperatingPoint::airflow},
    {"voltage", "Voltage", "V", "supply voltage", &tovrane::OperatingPoint::voltage},
    {"current", "Current", "A", "supply current", &tovrane::OperatingPoint::current},
};

/* Shortest text that reads back to the same double. */
std::string Shortest(double value)
{
    char buf[64];
    // to_chars writes no terminating null, so the string is built from the pointer pair. The
    // shortest form of a double needs far fewer than 64 characters, so the call cannot run out of
    // room.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

void PrintUsage(std::FILE *out)
{
    // Default-constructed just like the point in main, so the defaults shown are the ones used.
    const tovrane::OperatingPoint defaults;
    std::fprintf(out,
                 "Usage: tovrane-rate [OPTION VALUE]...\n"
                 "Rate one operating point of an air-heating heat pump with the Tovrane module.\n\n"
                 "Options (each also as --name=VALUE):\n");
    for (const auto &option : kOptions) {
        const std::string lead = std::string("--") + option.name + " VALUE";
        std::fprintf(out, "  %-18s %s, %s (default %s)\n", lead.c_str(), option.help, option.unit,
                     Shortest(defaults.*option.field).c_str());
    }
    std::fprintf(out,
                 "  --library PATH     module file to load (default: %s beside this program,\n"
                 "                     then ../lib/, then the system search path)\n"
                 "  --help             show this help and exit\n\n"
                 "Exit status: 0 rated, 2 bad input (option, value or module).\n",
                 tovrane::kModuleFileName);
}

int BadInput(const std::string &message)
{
    std::fprintf(stderr, "tovrane-rate: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'tovrane-rate --help'.\n");
    return kExitBadInput;
}

/* A whole string that strtod reads as one finite-or-IEEE value. */
bool ParseNumber(const std::string &text, double *value, std::string *why)
{
    // strtod would skip blanks itself; doing it first lets blank text be reported as empty rather
    // than as not a number.
    const char *begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') {
        *why = "is empty";
        return false;
    }
    char *end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would otherwise be
    // mistaken for one from this call.
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t') ++end;
    // "20 " passes, while "20C" stops at the C and is refused. If nothing was converted, end still
    // equals begin, since begin is not on a blank.
    if (end == begin || *end != '\0') {
        *why = "is not a number";
        return false;
    }
    // ERANGE can also mean underflow, hence the second test: 1e999 is refused, but 1e-999 is
    // accepted as the tiny or zero result. A typed "inf" sets no ERANGE and passes.
    if (errno == ERANGE && std::isinf(parsed)) {
        *why = "is out of range";
        return false;
    }
    *value = parsed;
    return true;
}

void PrintLine(const char *label, const std::string &value, const char *unit)
{
    // Padding counts bytes, so the multi-byte characters stay in the unit, the last column, where
    // they cannot shift the others.
    std::printf("%-20s %s %s\n", label, value.c_str(), unit);
}

std::string Fixed(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

} // namespace

int main(int argc, char **argv)
{
    tovrane::OperatingPoint point;
    std::string libraryPath;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        // With position 0, rfind tests only for a prefix. A negative value, as in "--inlet -7",
        // never gets here because its option has already consumed it.
        if (arg.rfind("--", 0) != 0) {
            return BadInput("unexpected argument '" + arg + "'");
        }
        std::string name = arg.substr(2);
        std::string value;
        bool haveValue = false;
        // Splitting at the first '=' keeps later ones in the value: "--library=/a=b" gives the
        // path "/a=b".
        const auto equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            haveValue = true;
        }

        const NumericOption *numeric = nullptr;
        for (const auto &option : kOptions) {
            if (name == option.name) numeric = &option;
        }
        if (numeric == nullptr && name != "library") {
            return BadInput("unknown option '--" + name + "'");
        }
        // A flag rather than value.empty(), so "--inlet=" is reported as empty instead of taking
        // the next argument.
        if (!haveValue) {
            if (i + 1 >= argc) {
                return BadInput("option '--" + name + "' needs a value");
            }
            value = argv[++i];
        }
        if (numeric == nullptr) {
            // An empty libraryPath later selects the default search, so an explicit empty path
            // must be refused here.
            if (value.empty()) return BadInput("option '--library' needs a value");
            libraryPath = value;
            continue;
        }
        std::string why;
        // Stored straight into the point, so a repeated option overrides the earlier one and an
        // omitted one keeps its default.
        if (!ParseNumber(value, &(point.*numeric->field), &why)) {
            return BadInput("option '--" + name + "': value '" + value + "' " + why);
        }
    }

    tovrane::Module module;
    std::string error;
    // An explicit path is the only one tried; the default candidates are not a fallback for it.
    const bool loaded = libraryPath.empty()
        ? module.OpenFirst(tovrane::DefaultModuleCandidates(), &error)
        : module.Open(libraryPath, &error);
    if (!loaded) {
        return BadInput(error);
    }

    const tovrane::Rating r = tovrane::Rate(module.api(), point);

    std::printf("Tovrane rating (module %s)\n", module.path().c_str());
    // Inputs are echoed in round-trip form, so typing them back gives the same operating point;
    // the results below are rounded.
    for (const auto &option : kOptions) {
        PrintLine(option.label, Shortest(point.*option.field), option.unit);
    }
    PrintLine("Air density", Fixed(r.density, 4), "kg/m\xC2\xB3");
    PrintLine("Specific heat", Fixed(r.cp, 4), "J/(kg\xC2\xB7K)");
    PrintLine("Mass flow", Fixed(r.massFlow, 4), "kg/s");
    PrintLine("Heat power", Fixed(r.heatPower, 1), "W");
    PrintLine("Electrical power", Fixed(r.electricalPower, 1), "W");
    // COP has no unit, and PrintLine would leave a trailing space.
    std::printf("%-20s %s\n", "COP", Fixed(r.cop, 2).c_str());
    return 0;
}
