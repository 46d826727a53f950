/*
 * callcount.cpp - calls one export of the loaded module, or one floor, a
 * given number of times over the benchmark's argument tables, so that
 * callgrind can count the instructions of each call (callgrind_counts.py).
 *
 *   tovrane_callcount [--module=PATH] NAME COUNT   run NAME COUNT times
 *   tovrane_callcount --list                       the names
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "floors.h"
#include "inputs.h"
#include "tovrane_module.h"

#ifndef TOVRANE_MODULE_PATH
#error "TOVRANE_MODULE_PATH must name the built module file"
#endif

namespace {

using tovrane::bench::Args;
using tovrane::bench::Table;

using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);
using Fn3 = double (*)(double, double, double);
using Fn4 = double (*)(double, double, double, double);

// The signature of fn is erased to void pointer here, so arity is the only record of how to call
// it. It must match the function's real parameter count, because Run casts by it and the compiler
// can't check the pairing.
struct Target {
    const char *name;
    Table table;
    int arity;
    void *fn; /* set once the module is loaded */
};

/* Calls fn on the table's rows in turn; the sum keeps every call alive. */
double Run(const Target &t, long count)
{
    // Built once before the loop, so its instructions are a fixed cost that does not grow with
    // count.
    const auto table = tovrane::bench::MakeTable(t.table);
    double sum = 0.0;
    for (long n = 0; n < count; ++n) {
        // The mask wraps n round the table without a division, which works only while kTableSize
        // is a power of two. With 1024 rows, n = 1023 takes the last row, 1024 takes row 0 again
        // and 1025 row 1.
        const Args &a = table[static_cast<std::size_t>(n) & (tovrane::bench::kTableSize - 1)];
        switch (t.arity) {
        case 1: sum += reinterpret_cast<Fn1>(t.fn)(a.v[0]); break;
        case 2: sum += reinterpret_cast<Fn2>(t.fn)(a.v[0], a.v[1]); break;
        case 3: sum += reinterpret_cast<Fn3>(t.fn)(a.v[0], a.v[1], a.v[2]); break;
        // Any arity other than 1, 2 or 3 lands here and is called with four arguments.
        default: sum += reinterpret_cast<Fn4>(t.fn)(a.v[0], a.v[1], a.v[2], a.v[3]); break;
        }
    }
    return sum;
}

// Overload resolution picks the cast from the pointer's own type, so a function whose signature
// matches none of the four fails to compile.
void *AsPointer(Fn1 f) { return reinterpret_cast<void *>(f); }
void *AsPointer(Fn2 f) { return reinterpret_cast<void *>(f); }
void *AsPointer(Fn3 f) { return reinterpret_cast<void *>(f); }
void *AsPointer(Fn4 f) { return reinterpret_cast<void *>(f); }

} // namespace

int main(int argc, char **argv)
{
    std::string modulePath = TOVRANE_MODULE_PATH;
    int first = 1;
    // The option is recognised only as the first argument; 9 is the length of its prefix, and
    // first then skips past it.
    if (argc > 1 && std::strncmp(argv[1], "--module=", 9) == 0) {
        modulePath = argv[1] + 9;
        first = 2;
    }
    tovrane::Module module;
    std::string error;
    if (!module.Open(modulePath, &error)) {
        std::fprintf(stderr, "tovrane_callcount: %s\n", error.c_str());
        return 1;
    }
    const tovrane::Api &api = module.api();
    // Filled only after Open has succeeded, since it copies the export pointers; --list therefore
    // needs a loadable module too. The two GetAirRho entries share one pointer and differ only in
    // their table.
    const Target targets[] = {
        {"GetAirRho-moist", Table::RhoMoist, 3, AsPointer(api.GetAirRho)},
        {"GetAirRho-dry", Table::RhoDry, 3, AsPointer(api.GetAirRho)},
        {"floor-moist-throughput", Table::RhoMoist, 3, AsPointer(&RhoMoistThroughputFloor)},
        {"floor-moist-latency", Table::RhoMoist, 3, AsPointer(&RhoMoistLatencyFloor)},
        {"floor-dry-throughput", Table::RhoDry, 3, AsPointer(&RhoDryThroughputFloor)},
        {"floor-dry-latency", Table::RhoDry, 3, AsPointer(&RhoDryLatencyFloor)},
        {"GetAirCp", Table::Cp, 1, AsPointer(api.GetAirCp)},
        {"CalculatePhe3", Table::Phe3, 3, AsPointer(api.CalculatePhe3)},
        {"CalculatePhe4", Table::Phe4, 4, AsPointer(api.CalculatePhe4)},
        {"CalculatePe", Table::Pe, 2, AsPointer(api.CalculatePe)},
        {"CalculateCOP", Table::Cop, 2, AsPointer(api.CalculateCOP)},
    };

    if (argc - first == 1 && std::strcmp(argv[first], "--list") == 0) {
        for (const Target &t : targets) std::printf("%s\n", t.name);
        return 0;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: tovrane_callcount [--module=PATH] NAME COUNT | --list\n");
        return 2;
    }
    // Text without leading digits gives 0, and a count of 0 or less makes no calls and prints a
    // zero sum.
    const long count = std::strtol(argv[first + 1], nullptr, 10);
    for (const Target &t : targets) {
        if (std::strcmp(t.name, argv[first]) == 0) {
            // %a prints the sum in hexadecimal without rounding, so runs can be compared exactly.
            std::printf("%s x %ld: sum %a\n", t.name, count, Run(t, count));
            return 0;
        }
    }
    std::fprintf(stderr, "tovrane_callcount: unknown name %s (see --list)\n", argv[first]);
    return 2;
}
