/*
 * compare_modules.cpp - do two builds of the module give the same bits?
 *
 *   tovrane_compare_modules OLD_MODULE NEW_MODULE [MILLIONS]
 *
 * Loads both files, calls every export of each with the same arguments and
 * compares the results bit for bit, NaN payloads and signed zeros included:
 * a grid of edge values (zeros, infinities, NaNs, subnormals, the branch
 * threshold and its neighbours, the kelvin and altitude singularities),
 * then MILLIONS (default 4) million random calls per export, a third in
 * the ranges a rating uses, a third over +-1e6 and a third of arbitrary bit
 * patterns. For checking a change of flags or code that must not change
 * results. Prints the first few differences in hex and counts apart those
 * where both results are NaN (compilers may already differ in a NaN's sign
 * when they regroup a negation); exit status 1 on any difference.
 */
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tovrane_module.h"

namespace {

std::uint64_t Bits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double FromBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

class Random {
public:
    std::uint64_t Next()
    {
        /* splitmix64 */
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(Next() >> 11) * 0x1.0p-53); }

private:
    std::uint64_t state_ = 0x243f6a8885a308d3ULL;
};

struct Comparison {
    const tovrane::Api &oldApi;
    const tovrane::Api &newApi;
    std::uint64_t calls = 0;
    std::uint64_t differences = 0;
    std::uint64_t nanOnly = 0; /* both NaN, with other sign or payload bits */

    void Check(int which, const double (&a)[4])
    {
        double o = 0.0, n = 0.0;
        const char *name = "";
        switch (which) {
        case 0: name = "GetAirRho"; o = oldApi.GetAirRho(a[0], a[1], a[2]); n = newApi.GetAirRho(a[0], a[1], a[2]); break;
        case 1: name = "GetAirCp"; o = oldApi.GetAirCp(a[0]); n = newApi.GetAirCp(a[0]); break;
        case 2: name = "CalculatePhe(3)"; o = oldApi.CalculatePhe3(a[0], a[1], a[2]); n = newApi.CalculatePhe3(a[0], a[1], a[2]); break;
        case 3: name = "CalculatePhe(4)"; o = oldApi.CalculatePhe4(a[0], a[1], a[2], a[3]); n = newApi.CalculatePhe4(a[0], a[1], a[2], a[3]); break;
        case 4: name = "CalculatePe"; o = oldApi.CalculatePe(a[0], a[1]); n = newApi.CalculatePe(a[0], a[1]); break;
        default: name = "CalculateCOP"; o = oldApi.CalculateCOP(a[0], a[1]); n = newApi.CalculateCOP(a[0], a[1]); break;
        }
        ++calls;
        if (Bits(o) != Bits(n)) {
            if (std::isnan(o) && std::isnan(n)) ++nanOnly;
            if (++differences <= 10) {
                std::printf("DIFFERENT %s(%a, %a, %a, %a): old %a (0x%016" PRIx64 ") new %a (0x%016" PRIx64 ")\n", name,
                            a[0], a[1], a[2], a[3], o, Bits(o), n, Bits(n));
            }
        }
    }
};

constexpr int kExports = 6;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tovrane_compare_modules OLD_MODULE NEW_MODULE [MILLIONS]\n");
        return 2;
    }
    const long millions = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 4;
    tovrane::Module oldModule, newModule;
    std::string error;
    if (!oldModule.Open(argv[1], &error) || !newModule.Open(argv[2], &error)) {
        std::fprintf(stderr, "tovrane_compare_modules: %s\n", error.c_str());
        return 2;
    }
    if (oldModule.api().GetAirRho == newModule.api().GetAirRho) {
        std::fprintf(stderr, "tovrane_compare_modules: both names load the same module; copy one elsewhere\n");
        return 2;
    }
    Comparison cmp{oldModule.api(), newModule.api()};

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> edges = {
        0.0, -0.0, 1.0, -1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 0.5, 50.0, 100.0, 150.0,
        -273.15, std::nextafter(-273.15, 0.0), -237.3, 15.0, 20.0, 26.85, -40.0, 1000.0,
        288.15 / 0.0065, std::nextafter(288.15 / 0.0065, 0.0), std::nextafter(288.15 / 0.0065, inf), 1e5, -1e5,
        1e300, -1e300, 5e-324, -5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), inf, -inf, nan, -nan, FromBits(0x7ff0000000000001ULL),
        FromBits(0x7ff8dead00000000ULL), FromBits(0xfff4000000000000ULL)};
    for (double x : edges)
        for (double y : edges)
            for (double z : edges)
                for (int e = 0; e < kExports; ++e) cmp.Check(e, {x, y, z, x});
    const std::uint64_t edgeCalls = cmp.calls;

    Random rng;
    const long perExport = millions * 1000000L;
    for (int e = 0; e < kExports; ++e) {
        for (long i = 0; i < perExport; ++i) {
            double a[4];
            switch (i % 3) {
            case 0: /* a rating's ranges; the humidity straddles the dry threshold */
                a[0] = rng.Uniform(-500.0, 9000.0);
                a[1] = rng.Uniform(-5.0, 120.0);
                a[2] = rng.Uniform(-60.0, 80.0);
                a[3] = rng.Uniform(-60.0, 80.0);
                break;
            case 1:
                for (double &v : a) v = rng.Uniform(-1e6, 1e6);
                break;
            default:
                for (double &v : a) v = FromBits(rng.Next());
                break;
            }
            cmp.Check(e, a);
        }
    }
    std::printf("compared %" PRIu64 " calls (%" PRIu64 " on the edge grid, %ld million random per export): "
                "%" PRIu64 " different (%" PRIu64 " of them NaN in both, differing in sign or payload)\n",
                cmp.calls, edgeCalls, millions, cmp.differences, cmp.nanOnly);
    return cmp.differences == 0 ? 0 : 1;
}
