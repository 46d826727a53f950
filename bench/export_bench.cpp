/*
 * export_bench.cpp - every export of the module, called as a host calls it
 * (through pointers bound by name from the loaded module), against a floor
 * of what it must compute, in the same run. Each export gets two shapes:
 *
 *   throughput  independent calls over a table of arguments;
 *   latency     each result fed into the arguments of the next call, so the
 *               loop runs at the speed of the function's longest path.
 *
 * The export and its floor run in alternating blocks of 1024 calls within
 * one benchmark, so that both see the same state of the machine (clock,
 * neighbours' load); the ratio is the median of the per-block ratios. At
 * the end a table gives each export's ratio and, from a chain of dependent
 * multiplications timed in the same run, its gap to the floor counted in
 * such operations. Only ratios mean anything; absolute times depend on the
 * machine and its load.
 *
 * Own options (before the benchmark library's):
 *   --module=PATH    measure this module file instead of the built one;
 *   --baseline=PATH  also pair GetAirRho with that of a second module file
 *                    (an older build, say), and that one with the floors.
 * A --benchmark_filter always keeps the multiplication chain the gap is
 * counted in.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "floors.h"
#include "inputs.h"
#include "tovrane_module.h"

#include <unistd.h>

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

/* Calls per timed block: the table once round. */
constexpr int kBlock = static_cast<int>(kTableSize);

using Clock = std::chrono::steady_clock;

enum class Shape { Throughput, Latency };

/* Times one block of independent calls. */
/*
 * Hides a value from the optimiser. Not benchmark::DoNotOptimize on an
 * lvalue: with GCC its "+m,r" constraint can drop the value's initialisation.
 */
template <typename T>
inline void Opaque(T &value)
{
    __asm__ volatile("" : "+r"(value));
}
inline void Opaque(double &value)
{
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    __asm__ volatile("" : "+x"(value));
#else
    __asm__ volatile("" : "+m"(value));
#endif
}

template <typename Fn>
double ThroughputBlock(Fn fn, const Args *args)
{
    const auto start = Clock::now();
    for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(Invoke(fn, args[k]));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/* Times one block of calls, each fed the previous result (carried across blocks). */
template <typename Fn>
double LatencyBlock(Fn fn, const Args *args, double *carried)
{
    double result = *carried;
    const auto start = Clock::now();
    for (int k = 0; k < kBlock; ++k) {
        const double zeroBits = ZeroBitsOf(result);
        Args a = args[k];
        for (double &v : a.v) v = OrBits(v, zeroBits);
        result = Invoke(fn, a);
    }
    const auto stop = Clock::now();
    *carried = result;
    return std::chrono::duration<double>(stop - start).count();
}

double MedianOf(std::vector<double> v)
{
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

/*
 * One export against its reference (its floor, or an older build of it),
 * in alternating blocks of calls, so that both see the same state of the
 * machine; the ratio is the median of the per-block ratios. The reported
 * time is the export's alone.
 */
template <typename Fn>
void Paired(benchmark::State &state, Shape shape, Fn fn, Fn reference,
            std::shared_ptr<const std::vector<Args>> table)
{
    /* The floors live in this binary: hide which function each pointer holds. */
    Opaque(fn);
    Opaque(reference);
    const Args *args = table->data();
    double carriedFn = 0.0, carriedReference = 0.0;
    std::vector<double> ratios, fnTimes, referenceTimes;
    const auto expected = static_cast<std::size_t>(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 22));
    ratios.reserve(expected);
    fnTimes.reserve(expected);
    referenceTimes.reserve(expected);
    bool fnFirst = true;
    for (auto _ : state) {
        auto block = [&](Fn f, double *carried) {
            return shape == Shape::Throughput ? ThroughputBlock(f, args) : LatencyBlock(f, args, carried);
        };
        double tf, tr;
        if (fnFirst) {
            tf = block(fn, &carriedFn);
            tr = block(reference, &carriedReference);
        } else {
            tr = block(reference, &carriedReference);
            tf = block(fn, &carriedFn);
        }
        fnFirst = !fnFirst;
        state.SetIterationTime(tf);
        ratios.push_back(tf / tr);
        fnTimes.push_back(tf);
        referenceTimes.push_back(tr);
    }
    Opaque(carriedFn);
    Opaque(carriedReference);
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ratio"] = MedianOf(ratios);
    state.counters["ns"] = MedianOf(fnTimes) / kBlock * 1e9;
    state.counters["ref_ns"] = MedianOf(referenceTimes) / kBlock * 1e9;
}

/*
 * The latency of one dependent binary64 multiplication, the unit in which
 * the table gives each gap: a gap of n such operations is what n more
 * multiplications or additions on the longest path of a call would cost.
 */
void DependentMultiply(benchmark::State &state)
{
    double x = 1.0, one = 1.0;
    Opaque(one);
    for (auto _ : state) {
        for (int k = 0; k < kChainLength; ++k) x *= one;
        Opaque(x);
    }
    state.SetItemsProcessed(state.iterations() * kChainLength);
}

/* One row of the ratio table: an export against its floor or an older build of it. */
struct Row {
    std::string label;
    std::string shape;
    std::string bench;
};

template <typename Fn>
void RegisterRow(std::vector<Row> *rows, const std::string &label, Fn fn, Fn throughputReference,
                 Fn latencyReference, Table which)
{
    auto table = std::make_shared<const std::vector<Args>>(MakeTable(which));
    std::string name = label;
    std::replace(name.begin(), name.end(), ' ', '/');
    const struct {
        const char *name;
        Shape shape;
        Fn reference;
    } shapes[] = {{"throughput", Shape::Throughput, throughputReference},
                  {"latency", Shape::Latency, latencyReference}};
    for (const auto &s : shapes) {
        const std::string bench = name + "/" + s.name;
        benchmark::RegisterBenchmark(bench.c_str(), &Paired<Fn>, s.shape, fn, s.reference, table)->UseManualTime();
        rows->push_back({label, s.name, bench});
    }
}

/* Passes everything to the console and keeps each benchmark's figures per repetition. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Figures &f = figures_[run.run_name.function_name];
            f.time.push_back(run.GetAdjustedRealTime());
            for (const char *key : {"ratio", "ns", "ref_ns"}) {
                const auto it = run.counters.find(key);
                if (it != run.counters.end()) f.counters[key].push_back(it->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /* Median over repetitions of a counter; NaN if the benchmark did not run. */
    double Median(const std::string &name, const char *counter) const
    {
        const auto it = figures_.find(name);
        if (it == figures_.end()) return std::nan("");
        const auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? std::nan("") : MedianOf(c->second);
    }
    /* Smallest and largest value over repetitions of a counter; NaN if the benchmark did not run. */
    std::pair<double, double> Range(const std::string &name, const char *counter) const
    {
        const auto it = figures_.find(name);
        const double none = std::nan("");
        if (it == figures_.end()) return {none, none};
        const auto c = it->second.counters.find(counter);
        if (c == it->second.counters.end() || c->second.empty()) return {none, none};
        const auto [low, high] = std::minmax_element(c->second.begin(), c->second.end());
        return {*low, *high};
    }
    double MedianTime(const std::string &name) const
    {
        const auto it = figures_.find(name);
        return it == figures_.end() ? std::nan("") : MedianOf(it->second.time);
    }
    std::size_t Repetitions(const std::string &name) const
    {
        const auto it = figures_.find(name);
        return it == figures_.end() ? 0 : it->second.time.size();
    }

private:
    struct Figures {
        std::vector<double> time;
        std::map<std::string, std::vector<double>> counters;
    };
    std::map<std::string, Figures> figures_;
};

void PrintRatios(const RatioReporter &reporter, const std::vector<Row> &rows)
{
    /* Time per iteration of the chain (in ns), per multiplication. */
    const double op = reporter.MedianTime(kDependentMultiply) / kChainLength;
    std::printf("\nRatio of each export to its floor (medians, export and floor in alternating blocks):\n\n");
    std::printf("%-26s %-11s %9s %9s %7s %13s %8s %5s\n", "export", "shape", "ns/call", "floor ns", "ratio",
                "ratio range", "gap/op", "reps");
    for (const Row &row : rows) {
        const double t = reporter.Median(row.bench, "ns");
        const double f = reporter.Median(row.bench, "ref_ns");
        const double ratio = reporter.Median(row.bench, "ratio");
        if (std::isnan(ratio)) continue;
        const auto [low, high] = reporter.Range(row.bench, "ratio");
        std::printf("%-26s %-11s %9.2f %9.2f %7.3f %6.3f-%6.3f %8.1f %5zu\n", row.label.c_str(), row.shape.c_str(), t,
                    f, ratio, low, high, (t - f) / op, reporter.Repetitions(row.bench));
    }
    if (!std::isnan(op)) {
        std::printf("\ngap/op: time beyond the floor in dependent binary64 multiplications "
                    "(%.3f ns each in this run).\n", op);
    }
    std::printf("ratio range: the smallest and largest ratio over the repetitions.\n");
    std::printf("Rows named \"... vs baseline\" compare with the --baseline module instead of the floor.\n");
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

    /* A reporter of one's own ignores --benchmark_color: read it here. */
    bool color = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_color=", 0) == 0) {
            const std::string v = arg.substr(18);
            color = v == "true" || v == "yes" || v == "1" || (v == "auto" && color);
        }
    }
    /* gap/op needs the multiplication's timing: a filter always keeps it. */
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string key = "--benchmark_filter=";
        if (arg.rfind(key, 0) == 0 && arg.size() > key.size() && arg[key.size()] != '-') {
            filter = key + "(" + arg.substr(key.size()) + ")|^" + kDependentMultiply + "$";
            argv[i] = filter.data();
        }
    }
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
        const tovrane::RhoFn old = baseline.api().GetAirRho;
        RegisterRow(&rows, "GetAirRho moist vs baseline", api.GetAirRho, old, old, Table::RhoMoist);
        RegisterRow(&rows, "GetAirRho dry vs baseline", api.GetAirRho, old, old, Table::RhoDry);
        RegisterRow(&rows, "baseline GetAirRho moist", old, &RhoMoistThroughputFloor, &RhoMoistLatencyFloor,
                    Table::RhoMoist);
        RegisterRow(&rows, "baseline GetAirRho dry", old, &RhoDryThroughputFloor, &RhoDryLatencyFloor,
                    Table::RhoDry);
    }
    RegisterRow(&rows, "GetAirCp", api.GetAirCp, &EmptyCall1, &EmptyCall1, Table::Cp);
    RegisterRow(&rows, "CalculatePhe(3)", api.CalculatePhe3, &EmptyCall3, &EmptyCall3, Table::Phe3);
    RegisterRow(&rows, "CalculatePhe(4)", api.CalculatePhe4, &EmptyCall4, &EmptyCall4, Table::Phe4);
    RegisterRow(&rows, "CalculatePe", api.CalculatePe, &EmptyCall2, &EmptyCall2, Table::Pe);
    RegisterRow(&rows, "CalculateCOP", api.CalculateCOP, &EmptyCall2, &EmptyCall2, Table::Cop);

    benchmark::RegisterBenchmark(kDependentMultiply, DependentMultiply);

    RatioReporter reporter(color ? benchmark::ConsoleReporter::OO_Defaults
                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, rows);
    benchmark::Shutdown();
    return 0;
}
