/*
 * export_bench.cpp - every export of the module, called as a host calls it
 * (through pointers bound by name from the loaded module), against a floor
 * of what it must compute, in the same run. Each export gets two shapes:
 *
 *   throughput  independent calls over a table of arguments;
 *   latency     each result fed into the arguments of the next call, so the
 *               loop runs at the speed of the function's longest path.
 *
 * At the end a table gives each export's median time per call divided by
 * its floor's. Only those ratios mean anything; absolute times depend on
 * the machine and its load.
 *
 * Own options (before the benchmark library's):
 *   --module=PATH    measure this module file instead of the built one;
 *   --baseline=PATH  also measure GetAirRho of a second module file (an
 *                    older build, say), to compare the two in one run.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "floors.h"
#include "inputs.h"
#include "tovrane_module.h"

#ifndef TOVRANE_MODULE_PATH
#error "TOVRANE_MODULE_PATH must name the built module file"
#endif

namespace {

using tovrane::bench::Args;
using tovrane::bench::kTableSize;
using tovrane::bench::MakeTable;
using tovrane::bench::Table;

constexpr int kChainLength = 16;
constexpr const char *kDependentMultiply = "reference/dependent-multiply";

inline double Invoke(double (*f)(double), const Args &a) { return f(a.v[0]); }
inline double Invoke(double (*f)(double, double), const Args &a) { return f(a.v[0], a.v[1]); }
inline double Invoke(double (*f)(double, double, double), const Args &a)
{
    return f(a.v[0], a.v[1], a.v[2]);
}
inline double Invoke(double (*f)(double, double, double, double), const Args &a)
{
    return f(a.v[0], a.v[1], a.v[2], a.v[3]);
}

/*
 * Makes x depend on r without changing it: x | (r & 0), two one-cycle
 * bitwise operations the compiler cannot see through. Exact for every r,
 * NaN and infinities included.
 */
inline double ZeroBitsOf(double r)
{
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    double zero = 0.0;
    __asm__("andpd %1, %0" : "+x"(r) : "x"(zero));
    return r;
#else
    std::uint64_t bits, zero = 0;
    __asm__("" : "+r"(zero));
    std::memcpy(&bits, &r, sizeof bits);
    bits &= zero;
    std::memcpy(&r, &bits, sizeof r);
    return r;
#endif
}
inline double OrBits(double x, double zeroBits)
{
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    __asm__("orpd %1, %0" : "+x"(x) : "x"(zeroBits));
    return x;
#else
    std::uint64_t bx, bz;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&bz, &zeroBits, sizeof bz);
    bx |= bz;
    std::memcpy(&x, &bx, sizeof x);
    return x;
#endif
}

template <typename Fn>
void Throughput(benchmark::State &state, Fn fn, std::shared_ptr<const std::vector<Args>> table)
{
    /* The floors live in this binary: hide which function the pointer holds. */
    benchmark::DoNotOptimize(fn);
    const Args *args = table->data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Invoke(fn, args[i]));
        i = (i + 1) & (kTableSize - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Fn>
void Latency(benchmark::State &state, Fn fn, std::shared_ptr<const std::vector<Args>> table)
{
    benchmark::DoNotOptimize(fn);
    const Args *args = table->data();
    std::size_t i = 0;
    double result = 0.0;
    for (auto _ : state) {
        const double zeroBits = ZeroBitsOf(result);
        Args a = args[i];
        for (double &v : a.v) v = OrBits(v, zeroBits);
        result = Invoke(fn, a);
        i = (i + 1) & (kTableSize - 1);
    }
    benchmark::DoNotOptimize(result);
    state.SetItemsProcessed(state.iterations());
}

/*
 * The latency of one dependent binary64 multiplication, the unit in which
 * the table gives each gap: a gap of n such operations is what n more
 * multiplications or additions on the longest path of a call would cost.
 */
void DependentMultiply(benchmark::State &state)
{
    double x = 1.0, one = 1.0;
    benchmark::DoNotOptimize(one);
    for (auto _ : state) {
        for (int k = 0; k < kChainLength; ++k) x *= one;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * kChainLength);
}

/* One row of the ratio table: an export (or a baseline of it) and its floor. */
struct Row {
    std::string label;
    std::string shape;
    std::string bench;
    std::string floor;
};

template <typename Fn>
void RegisterRow(std::vector<Row> *rows, const std::string &label, Fn fn, Fn throughputFloor,
                 Fn latencyFloor, Table which, bool registerFloors = true)
{
    auto table = std::make_shared<const std::vector<Args>>(MakeTable(which));
    std::string name = label;
    std::replace(name.begin(), name.end(), ' ', '/');
    const struct {
        const char *shape;
        Fn floor;
        void (*run)(benchmark::State &, Fn, std::shared_ptr<const std::vector<Args>>);
    } shapes[] = {{"throughput", throughputFloor, &Throughput<Fn>},
                  {"latency", latencyFloor, &Latency<Fn>}};
    for (const auto &s : shapes) {
        const std::string bench = name + "/" + s.shape;
        std::string floorName = name + "/" + s.shape;
        /* A baseline shares the floors of the export it stands in for. */
        const auto slash = floorName.find('/');
        if (floorName.compare(0, slash, "baseline") == 0) floorName.erase(0, slash + 1);
        floorName = "floor/" + floorName;
        benchmark::RegisterBenchmark(bench.c_str(), s.run, fn, table);
        if (registerFloors) benchmark::RegisterBenchmark(floorName.c_str(), s.run, s.floor, table);
        rows->push_back({label, s.shape, bench, floorName});
    }
}

/* Passes everything to the console and keeps each benchmark's times per call. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /* Median over repetitions; NaN if the benchmark did not run. */
    double Median(const std::string &name) const
    {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return std::nan("");
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2.0;
    }

    std::size_t Repetitions(const std::string &name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second.size();
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

void PrintRatios(const RatioReporter &reporter, const std::vector<Row> &rows)
{
    /* Time per iteration of the chain, per multiplication. */
    const double op = reporter.Median(kDependentMultiply) / kChainLength;
    std::printf("\nRatio of each export to its floor (median time per call, same run):\n\n");
    std::printf("%-26s %-11s %9s %9s %7s %8s %5s\n", "export", "shape", "ns/call", "floor ns", "ratio", "gap/op",
                "reps");
    for (const Row &row : rows) {
        const double t = reporter.Median(row.bench);
        const double f = reporter.Median(row.floor);
        if (std::isnan(t) || std::isnan(f)) continue;
        std::printf("%-26s %-11s %9.2f %9.2f %7.3f %8.1f %5zu\n", row.label.c_str(), row.shape.c_str(), t, f, t / f,
                    (t - f) / op, reporter.Repetitions(row.bench));
    }
    if (!std::isnan(op)) {
        std::printf("\ngap/op: time beyond the floor in dependent binary64 multiplications "
                    "(%.3f ns each in this run).\n", op);
    }
}

/* Removes --NAME=VALUE from argv and returns VALUE, or "" if absent. */
std::string TakeOption(int *argc, char **argv, const char *name)
{
    const std::string prefix = std::string("--") + name + "=";
    std::string value;
    int out = 1;
    for (int in = 1; in < *argc; ++in) {
        if (std::strncmp(argv[in], prefix.c_str(), prefix.size()) == 0) {
            value = argv[in] + prefix.size();
        } else {
            argv[out++] = argv[in];
        }
    }
    *argc = out;
    argv[out] = nullptr;
    return value;
}

bool Load(tovrane::Module *module, const std::string &path)
{
    std::string error;
    if (!module->Open(path, &error)) {
        std::fprintf(stderr, "tovrane_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string modulePath = TakeOption(&argc, argv, "module");
    const std::string baselinePath = TakeOption(&argc, argv, "baseline");
    if (modulePath.empty()) modulePath = TOVRANE_MODULE_PATH;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    tovrane::Module module, baseline;
    if (!Load(&module, modulePath)) return 1;
    if (!baselinePath.empty()) {
        if (!Load(&baseline, baselinePath)) return 1;
        if (baseline.api().GetAirRho == module.api().GetAirRho) {
            std::fprintf(stderr, "tovrane_bench: %s and %s are the same loaded module\n", modulePath.c_str(),
                         baselinePath.c_str());
            return 1;
        }
    }
    const tovrane::Api &api = module.api();

    std::vector<Row> rows;
    RegisterRow(&rows, "GetAirRho moist", api.GetAirRho, &RhoMoistThroughputFloor, &RhoMoistLatencyFloor,
                Table::RhoMoist);
    RegisterRow(&rows, "GetAirRho dry", api.GetAirRho, &RhoDryThroughputFloor, &RhoDryLatencyFloor,
                Table::RhoDry);
    if (baseline.IsOpen()) {
        RegisterRow(&rows, "baseline GetAirRho moist", baseline.api().GetAirRho, &RhoMoistThroughputFloor,
                    &RhoMoistLatencyFloor, Table::RhoMoist, false);
        RegisterRow(&rows, "baseline GetAirRho dry", baseline.api().GetAirRho, &RhoDryThroughputFloor,
                    &RhoDryLatencyFloor, Table::RhoDry, false);
    }
    RegisterRow(&rows, "GetAirCp", api.GetAirCp, &EmptyCall1, &EmptyCall1, Table::Cp);
    RegisterRow(&rows, "CalculatePhe(3)", api.CalculatePhe3, &EmptyCall3, &EmptyCall3, Table::Phe3);
    RegisterRow(&rows, "CalculatePhe(4)", api.CalculatePhe4, &EmptyCall4, &EmptyCall4, Table::Phe4);
    RegisterRow(&rows, "CalculatePe", api.CalculatePe, &EmptyCall2, &EmptyCall2, Table::Pe);
    RegisterRow(&rows, "CalculateCOP", api.CalculateCOP, &EmptyCall2, &EmptyCall2, Table::Cop);

    benchmark::RegisterBenchmark(kDependentMultiply, DependentMultiply);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, rows);
    benchmark::Shutdown();
    return 0;
}
