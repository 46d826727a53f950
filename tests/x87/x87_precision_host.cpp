/*
 * x87_precision_host - GetAirRho called as hosts with different x87 state
 * call it. Programs built with MinGW run with the x87 precision control at
 * 64 bits, those of the platform's own compiler and .NET at 53 bits, a
 * Direct3D 9 host at 24 bits; any of them may have IEEE flags raised, and
 * a careless one may leave values on the x87 stack. On the realistic grid,
 * before each call, the host sets that state; the results must have the
 * same bits in every state, and after each call the x87 control word must
 * be as set, MXCSR's controls as they were, the x87 stack balanced with the
 * values left on it intact, and the flags already raised still raised.
 *
 *   x87_precision_host [--library PATH] [--write FILE]
 *
 * --write FILE records each point and its result (binary64 bits in hex), for
 * the comparison between platforms. Exit status 0 when every state gives the
 * same bits and leaves the caller's state alone, 1 otherwise, 2 for a usage
 * or load error.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../binary64_bits.h"
#include "fp_state.h"
#include "realistic_grid.h"
#include "tovrane_module.h"

namespace {

using tovrane::test::AirPoint;
using tovrane::test::X87Precision;
using tovrane::test::kMxcsrExceptionFlags;
using tovrane::test::kX87ExceptionFlags;

struct HostState {
    const char *name;
    X87Precision precision;
    bool flagsRaised;     /* every IEEE flag already set in both units */
    bool valuesOnStack;   /* three values left on the x87 stack, against the convention */
};

constexpr HostState kHostStates[] = {
    {"precision 64 bits (MinGW programs)", X87Precision::Extended64, false, false},
    {"precision 53 bits (the platform compiler's programs, .NET)", X87Precision::Double53, false, false},
    {"precision 24 bits (Direct3D 9)", X87Precision::Single24, false, false},
    {"precision 53 bits, all IEEE flags raised", X87Precision::Double53, true, false},
    {"precision 53 bits, three values left on the x87 stack", X87Precision::Double53, false, true},
};

/* What a careless caller leaves on the x87 stack; popped and checked after the call. */
constexpr double kLeftOnStack[3] = {1.5, -2.25, 1e300};

constexpr std::uint16_t kX87StackTop = 0x3800; /* status word TOP field */

/* Raises every x87 flag (masked, so nothing traps) with 0/0 and friends. */
void RaiseX87Flags()
{
    __asm__ __volatile__("fldz\n\t"
                         "fld1\n\t"
                         "fdiv %%st(1), %%st\n\t" /* 1/0: ZE */
                         "fstp %%st(0)\n\t"
                         "fdiv %%st(0), %%st\n\t" /* 0/0: IE */
                         "fstp %%st(0)\n\t"
                         :
                         :
                         : "memory");
    /* OE, UE, DE and PE have no such one-liners; the status word is
     * reloaded with all six set through the environment. */
    std::uint16_t environment[14];
    __asm__ __volatile__("fnstenv %0" : "=m"(environment) : : "memory");
    environment[2] |= /* the status word */ tovrane::test::kX87ExceptionFlags;
    __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
}

struct Outcome {
    std::vector<std::uint64_t> bits;
    std::size_t stateFaults = 0;
    std::string firstFault;
};

Outcome RunGrid(const tovrane::Api &api, const std::vector<AirPoint> &grid, const HostState &state)
{
    using namespace tovrane::test;
    const std::uint16_t initialControl = X87ControlWord();
    const std::uint32_t initialMxcsr = Mxcsr();
    const std::uint16_t control = WithPrecision(initialControl, state.precision);
    Outcome outcome;
    outcome.bits.reserve(grid.size());
    for (const AirPoint &p : grid) {
        ClearX87Flags();
        SetMxcsr(initialMxcsr & ~kMxcsrExceptionFlags);
        if (state.flagsRaised) {
            RaiseX87Flags();
            SetMxcsr(initialMxcsr | kMxcsrExceptionFlags);
        }
        SetX87ControlWord(control);
        if (state.valuesOnStack) {
            __asm__ __volatile__("fldl %0\n\tfldl %1\n\tfldl %2"
                                 :
                                 : "m"(kLeftOnStack[0]), "m"(kLeftOnStack[1]), "m"(kLeftOnStack[2])
                                 : "memory");
        }
        const std::uint16_t statusBefore = X87StatusWord();
        const std::uint32_t mxcsrBefore = Mxcsr();
        volatile double result = api.GetAirRho(p.altitude, p.humidity, p.temperature);
        const std::uint16_t controlAfter = X87ControlWord();
        const std::uint16_t statusAfter = X87StatusWord();
        const std::uint32_t mxcsrAfter = Mxcsr();
        double leftOnStack[3] = {kLeftOnStack[0], kLeftOnStack[1], kLeftOnStack[2]};
        if (state.valuesOnStack) {
            __asm__ __volatile__("fstpl %0\n\tfstpl %1\n\tfstpl %2"
                                 : "=m"(leftOnStack[2]), "=m"(leftOnStack[1]), "=m"(leftOnStack[0])
                                 :
                                 : "memory");
        }
        outcome.bits.push_back(Bits(result));

        std::string fault;
        char text[160];
        if (state.flagsRaised && ((statusBefore & kX87ExceptionFlags) != kX87ExceptionFlags ||
                                  (mxcsrBefore & kMxcsrExceptionFlags) != kMxcsrExceptionFlags)) {
            std::snprintf(text, sizeof text, "the host failed to raise the flags (x87 0x%04x, MXCSR 0x%08x)",
                          statusBefore, mxcsrBefore);
            fault = text;
        } else if (leftOnStack[0] != kLeftOnStack[0] || leftOnStack[1] != kLeftOnStack[1] ||
                   leftOnStack[2] != kLeftOnStack[2]) {
            std::snprintf(text, sizeof text, "the values left on the x87 stack became %g, %g, %g", leftOnStack[0],
                          leftOnStack[1], leftOnStack[2]);
            fault = text;
        } else if (controlAfter != control) {
            std::snprintf(text, sizeof text, "x87 control word 0x%04x became 0x%04x", control, controlAfter);
            fault = text;
        } else if ((mxcsrAfter & ~kMxcsrExceptionFlags) != (mxcsrBefore & ~kMxcsrExceptionFlags)) {
            std::snprintf(text, sizeof text, "MXCSR controls 0x%08x became 0x%08x", mxcsrBefore, mxcsrAfter);
            fault = text;
        } else if ((statusAfter & kX87StackTop) != (statusBefore & kX87StackTop)) {
            std::snprintf(text, sizeof text, "x87 stack top moved (status 0x%04x became 0x%04x)", statusBefore,
                          statusAfter);
            fault = text;
        } else if ((statusAfter & statusBefore & kX87ExceptionFlags) != (statusBefore & kX87ExceptionFlags) ||
                   (mxcsrAfter & mxcsrBefore & kMxcsrExceptionFlags) != (mxcsrBefore & kMxcsrExceptionFlags)) {
            std::snprintf(text, sizeof text, "raised flags cleared (x87 0x%04x -> 0x%04x, MXCSR 0x%08x -> 0x%08x)",
                          statusBefore, statusAfter, mxcsrBefore, mxcsrAfter);
            fault = text;
        }
        if (!fault.empty() && outcome.stateFaults++ == 0) {
            std::snprintf(text, sizeof text, "GetAirRho(%.17g, %.17g, %.17g): ", p.altitude, p.humidity,
                          p.temperature);
            outcome.firstFault = text + fault;
        }
    }
    ClearX87Flags();
    SetX87ControlWord(initialControl);
    SetMxcsr(initialMxcsr & ~kMxcsrExceptionFlags);
    return outcome;
}

bool WriteResults(const std::string &path, const std::vector<AirPoint> &grid, const std::vector<std::uint64_t> &bits)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fputs("# altitude humidity temperature GetAirRho, binary64 bits\n", f);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        std::fprintf(f, "%016llx %016llx %016llx %016llx\n", static_cast<unsigned long long>(Bits(grid[i].altitude)),
                     static_cast<unsigned long long>(Bits(grid[i].humidity)),
                     static_cast<unsigned long long>(Bits(grid[i].temperature)),
                     static_cast<unsigned long long>(bits[i]));
    }
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    return std::fclose(f) == 0 && flushed;
}

} // namespace

int main(int argc, char **argv)
{
    std::string library = TOVRANE_MODULE_PATH;
    std::string writePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--library" || arg == "--write") && i + 1 < argc) {
            (arg == "--library" ? library : writePath) = argv[++i];
        } else {
            std::fprintf(stderr, "usage: x87_precision_host [--library PATH] [--write FILE]\n");
            return 2;
        }
    }
    tovrane::Module module;
    std::string error;
    if (!module.Open(library, &error)) {
        std::fprintf(stderr, "x87_precision_host: %s\n", error.c_str());
        return 2;
    }

    const std::vector<AirPoint> grid = tovrane::test::RealisticGrid();
    std::vector<Outcome> outcomes;
    for (const HostState &state : kHostStates) outcomes.push_back(RunGrid(module.api(), grid, state));

    bool sound = true;
    const std::vector<std::uint64_t> &reference = outcomes.front().bits;
    for (std::size_t s = 0; s < outcomes.size(); ++s) {
        const Outcome &o = outcomes[s];
        std::size_t differing = 0;
        double worst = 0.0; /* relative difference */
        for (std::size_t i = 0; i < grid.size(); ++i) {
            if (o.bits[i] == reference[i]) continue;
            ++differing;
            const double want = FromBits(reference[i]);
            worst = std::fmax(worst, std::fabs((FromBits(o.bits[i]) - want) / want));
        }
        std::printf("%-58s %zu of %zu differ from 64 bits (worst relative difference %.2g); "
                    "caller's state changed in %zu calls\n",
                    kHostStates[s].name, differing, grid.size(), worst, o.stateFaults);
        if (o.stateFaults != 0) std::printf("  first: %s\n", o.firstFault.c_str());
        sound = sound && differing == 0 && o.stateFaults == 0;
    }
    if (!writePath.empty() && !WriteResults(writePath, grid, reference)) {
        std::fprintf(stderr, "x87_precision_host: cannot write %s\n", writePath.c_str());
        return 2;
    }
    return sound ? 0 : 1;
}
