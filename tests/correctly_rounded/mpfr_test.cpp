/*
 * mpfr_test - the module's own exp and pow (src/correctly_rounded.h)
 * against MPFR's correctly rounded ones, bit for bit, in one process.
 *
 *   correctly_rounded_mpfr_test [--count N] [--threads T]
 *   correctly_rounded_mpfr_test --search FROM COUNT [--threads T]
 *
 * Checks N random arguments (10^7 by default), drawn from the sets below in
 * fixed shares with a counter-based generator (so the arguments do not
 * depend on the number of threads); the hard-to-round arguments of exp,
 * whose closeness to a rounding boundary MPFR confirms; pow's exact and
 * midpoint results; every pair of a table of special values; both slow
 * paths on arguments of their own, whether or not the faster paths would
 * decide them; and the error of exp's two evaluations and of the logarithm
 * against the bounds the header proves (a twentieth of N arguments). NaN matches NaN; everything else, signed zeros and
 * infinities included, must have the same bits. Exit status 0 when every
 * result matches, 1 otherwise, 2 for a usage error.
 *
 * --search scans COUNT consecutive doubles from FROM (hex bits) for the
 * arguments of exp that the fast path leaves open and prints those closest
 * to a boundary: how the searched hard cases below were found.
 */
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <mpfr.h>

#include "../../src/correctly_rounded.h"
#include "../binary64_bits.h"

namespace {

/* splitmix64 of (stream, index): the index-th random word of a stream. */
std::uint64_t Random(std::uint64_t stream, std::uint64_t index)
{
    std::uint64_t z = stream * 0x9E3779B97F4A7C15u + (index + 1) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double Uniform(std::uint64_t word) /* [0, 1), 53 bits */
{
    return static_cast<double>(word >> 11) * 0x1p-53;
}

/* MPFR at binary64's precision and exponent range, subnormals included:
 * one rounding, as C's functions should give. One per thread. */
class Reference {
public:
    Reference()
    {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_inits2(53, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Reference()
    {
        mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); /* this thread's constants (log 2, ...) */
    }
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    double Exp(double a)
    {
        mpfr_set_d(x_, a, MPFR_RNDN);
        const int inexact = mpfr_exp(r_, x_, MPFR_RNDN);
        mpfr_subnormalize(r_, inexact, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }
    double Pow(double a, double b)
    {
        mpfr_set_d(x_, a, MPFR_RNDN);
        mpfr_set_d(y_, b, MPFR_RNDN);
        const int inexact = mpfr_pow(r_, x_, y_, MPFR_RNDN);
        mpfr_subnormalize(r_, inexact, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }

private:
    mpfr_t x_, y_, r_;
};

/* How many bits after the rounding bit of exp(a) repeat that bit's
 * complement: the run of 0s after a 1 or of 1s after a 0 that makes the
 * value hard to round (1 + 2^-53 + 2^-107: a run of 53 zeros). */
int ExpRun(double a)
{
    mpfr_t x, r;
    mpfr_init2(x, 53);
    mpfr_init2(r, 400);
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_exp(r, x, MPFR_RNDN);
    mpfr_exp_t exponent;
    char *digits = mpfr_get_str(nullptr, &exponent, 2, 300, r, MPFR_RNDN);
    const char *d = digits[0] == '-' ? digits + 1 : digits;
    const char rounding = d[53];
    int run = 0;
    while (d[54 + run] != '\0' && d[54 + run] == (rounding == '1' ? '0' : '1')) ++run;
    mpfr_free_str(digits);
    mpfr_clears(x, r, static_cast<mpfr_ptr>(nullptr));
    return run;
}

bool Same(double got, double want)
{
    return (std::isnan(got) && std::isnan(want)) || Bits(got) == Bits(want);
}

struct Failure {
    std::string text;
};

struct Tally {
    std::atomic<std::uint64_t> checked{0}, failed{0}, slow{0};
    std::mutex mutex;
    std::vector<Failure> failures;

    void Fail(const char *set, double got, double want, double a, double b, bool isPow)
    {
        ++failed;
        Describe(set, got, want, a, b, isPow);
    }

    void Describe(const char *set, double got, double want, double a, double b, bool isPow)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failures.size() >= 10) return;
        char text[256];
        if (isPow) {
            std::snprintf(text, sizeof text, "%s: pow(%a, %a) = %a, MPFR %a", set, a, b, got, want);
        } else {
            std::snprintf(text, sizeof text, "%s: exp(%a) = %a, MPFR %a", set, a, got, want);
        }
        failures.push_back({text});
    }
};

/* The arguments GetAirRho hands exp and pow, step for step (this file is
 * built with the library's floating-point options). */
double DensityExpArgument(double altitude)
{
    const double th = 288.15 - (0.0065 * altitude);
    return -((0.28404373326 * altitude) / (8.31447 * th));
}

double MagnusExponent(double temperature)
{
    return (7.5 * temperature) / (237.3 + temperature);
}

/* A random positive normal double, exponent uniform in [emin, emax]. */
double LogUniform(std::uint64_t word, int emin, int emax)
{
    const std::uint64_t span = static_cast<std::uint64_t>(emax - emin + 1);
    const int e = emin + static_cast<int>((word >> 52) % span);
    return FromBits((static_cast<std::uint64_t>(e + 1023) << 52) | (word & 0x000fffffffffffffu));
}

enum class Kind { Exp, Pow };

struct Set {
    const char *name;
    Kind kind;
    double share; /* of --count */
    void (*argument)(std::uint64_t index, double *a, double *b);
};

const Set kSets[] = {
    {"exp, any bits", Kind::Exp, 0.10,
     [](std::uint64_t i, double *a, double *) { *a = FromBits(Random(1, i)); }},
    {"exp, [-746, 710]", Kind::Exp, 0.15,
     [](std::uint64_t i, double *a, double *) { *a = Uniform(Random(2, i)) * 1456.0 - 746.0; }},
    {"exp, GetAirRho's -x, altitude -500..11000 m", Kind::Exp, 0.10,
     [](std::uint64_t i, double *a, double *) { *a = DensityExpArgument(Uniform(Random(3, i)) * 11500.0 - 500.0); }},
    {"exp, 2^-60 <= |x| < 2^-20", Kind::Exp, 0.05,
     [](std::uint64_t i, double *a, double *) {
         const std::uint64_t w = Random(4, i);
         *a = (w & 1 ? -1.0 : 1.0) * LogUniform(w >> 1, -60, -21);
     }},
    {"pow, any bits", Kind::Pow, 0.10,
     [](std::uint64_t i, double *a, double *b) {
         *a = FromBits(Random(5, i));
         *b = FromBits(Random(6, i));
     }},
    {"pow, x any positive normal, y log x in [-750, 715]", Kind::Pow, 0.25,
     [](std::uint64_t i, double *a, double *b) {
         const std::uint64_t w = Random(7, i);
         double x = LogUniform(w, -1022, 1023);
         if (x == 1.0) x = 2.0;
         const double t = Uniform(Random(8, i)) * 1465.0 - 750.0;
         *a = x;
         *b = t / std::log(x);
     }},
    {"pow(10, y), GetAirRho's Magnus exponent, -60..100 degC", Kind::Pow, 0.15,
     [](std::uint64_t i, double *a, double *b) {
         *a = 10.0;
         *b = MagnusExponent(Uniform(Random(9, i)) * 160.0 - 60.0);
     }},
    {"pow, x = 1 +- k 2^-52, y up to 2^62", Kind::Pow, 0.05,
     [](std::uint64_t i, double *a, double *b) {
         const std::uint64_t w = Random(10, i);
         const double k = static_cast<double>((w & 0xffff) + 1);
         *a = (w & 0x10000) ? 1.0 + k * 0x1p-52 : 1.0 - k * 0x1p-53;
         *b = (w & 0x20000 ? -1.0 : 1.0) * LogUniform(Random(11, i), 0, 62);
     }},
    {"pow, integer x and y (exact results and midpoints)", Kind::Pow, 0.05,
     [](std::uint64_t i, double *a, double *b) {
         const std::uint64_t w = Random(12, i);
         const double scale = FromBits(static_cast<std::uint64_t>(1023 + static_cast<int>((w >> 40) % 64) - 32) << 52);
         *a = static_cast<double>(static_cast<int>(w % 8193) - 4096) * scale;
         *b = static_cast<double>(static_cast<int>((w >> 16) % 141) - 70);
     }},
};

void RunSet(const Set &set, std::uint64_t count, unsigned threads, Tally *tally)
{
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t]() {
            Reference reference;
            std::uint64_t slow = 0;
            for (std::uint64_t i = t; i < count; i += threads) {
                double a = 0.0, b = 0.0;
                set.argument(i, &a, &b);
                double got, want;
                if (set.kind == Kind::Exp) {
                    got = tovrane_cr_exp(a);
                    want = reference.Exp(a);
                    double unused;
                    const double m = std::fabs(a);
                    if (m >= 0x1p-54 && m < 512.0 && !tovrane_cr_exp_core(a, 0.0, 0.0, 0, 1, &unused)) ++slow;
                } else {
                    got = tovrane_cr_pow(a, b);
                    want = reference.Pow(a, b);
                }
                if (!Same(got, want)) tally->Fail(set.name, got, want, a, b, set.kind == Kind::Pow);
            }
            tally->slow += slow;
            tally->checked += (count - t + threads - 1) / threads;
        });
    }
    for (std::thread &w : workers) w.join();
}

/* exp's hard-to-round arguments and the run each has at least (checked). */
struct HardCase {
    std::uint64_t bits;
    int run;
    const char *origin;
};

std::vector<HardCase> HardCases()
{
    std::vector<HardCase> cases;
    /* 1 + x is a midpoint and exp(x) lies x^2/2 beyond it: for x = (2j+1)
     * 2^-53 above 1, x = -(2j+1) 2^-54 below it. */
    for (int j = 0; j < 32; ++j) {
        const double odd = 2.0 * j + 1.0;
        cases.push_back({Bits(odd * 0x1p-53), 40, "1 + x a midpoint above 1"});
        cases.push_back({Bits(-odd * 0x1p-54), 40, "1 + x a midpoint below 1"});
    }
    /* Found by --search (commands in docs/accuracy.md), confirmed here. */
    const HardCase searched[] = {
#include "hard_cases.inc"
    };
    for (const HardCase &c : searched) cases.push_back(c);
    return cases;
}

/* Values that C's special cases are about, and their neighbours. */
std::vector<double> SpecialValues()
{
    std::vector<double> v = {0.0, 0x1p-1074, 0x1p-1022, 0x1p-60, 0x1p-54, 0x1p-53, 0.25, 0.5, 1.0 - 0x1p-53,
                             1.0, 1.0 + 0x1p-52, 1.5, 2.0, 2.5, 3.0, 10.0, 33.0, 34.0, 0x1p53, 0x1p53 + 2.0,
                             0x1p63, 0x1p64, 0x1.fffffffffffffp1023, std::nan(""), INFINITY,
                             /* exp's thresholds */
                             0x1.62e42fefa39efp9, 0x1.62e42fefa39f0p9, 708.0, 0x1.6232bdd7abcd2p9,
                             0x1.74910d52d3051p9, 0x1.74910d52d3052p9, 0x1.74910d52d3053p9, 745.2, 746.0};
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

/* The error bounds the rounding tests rely on, measured against MPFR at
 * 256 bits: the largest relative error of exp's quick and double-double
 * evaluations, (Th + lo) 2^k and (s + lo) 2^k, over the normal range with
 * and without a low part of the argument, as pow hands them; and the
 * largest error of the logarithm and of pow's y log x over their own
 * returned bounds. Each must stay within the bound the header proves. */
struct Bounds {
    double quick = 0.0, accurate = 0.0, logarithm = 0.0, product = 0.0; /* worst error / proven bound */
};

Bounds MeasureBounds(std::uint64_t count, unsigned threads)
{
    const double quickProven = 0x1.2fp-59;   /* 2^-58.74 */
    const double accurateProven = 0x1.32p-68; /* 2^-67.7 */
    std::vector<Bounds> worst(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t]() {
            mpfr_t exact, approx, difference;
            mpfr_inits2(256, exact, approx, difference, static_cast<mpfr_ptr>(nullptr));
            Bounds &w = worst[t];
            for (std::uint64_t i = t; i < count; i += threads) {
                const double xh = Uniform(Random(30, i)) * 1414.0 - 707.0;
                if (std::fabs(xh) < 0x1p-54) continue;
                const double xl = (i % 4 == 0) ? 0.0 : (Uniform(Random(31, i)) - 0.5) * 0x1p-52 * std::fabs(xh);
                mpfr_set_d(exact, xh, MPFR_RNDN);
                mpfr_add_d(exact, exact, xl, MPFR_RNDN); /* exact at 256 bits */
                mpfr_exp(exact, exact, MPFR_RNDN);
                double hi, lo;
                int k;
                const double proven[2] = {quickProven, accurateProven};
                double *seen[2] = {&w.quick, &w.accurate};
                for (int path = 0; path < 2; ++path) {
                    if (path == 0) {
                        tovrane_cr_exp_quick_approx(xh, xl, 1, &hi, &lo, &k);
                    } else {
                        tovrane_cr_exp_approx(xh, xl, 1, &hi, &lo, &k);
                    }
                    mpfr_set_d(approx, hi, MPFR_RNDN);
                    mpfr_add_d(approx, approx, lo, MPFR_RNDN);
                    mpfr_mul_2si(approx, approx, k, MPFR_RNDN);
                    mpfr_sub(difference, approx, exact, MPFR_RNDN);
                    mpfr_div(difference, difference, exact, MPFR_RNDN);
                    const double ratio = std::fabs(mpfr_get_d(difference, MPFR_RNDN)) / proven[path];
                    *seen[path] = ratio > *seen[path] ? ratio : *seen[path];
                }
                /* log over every positive double's binade. */
                const double x = LogUniform(Random(32, i), -1022, 1023) * ((i % 7 == 0) ? 0x1p-52 : 1.0);
                if (x == 1.0) continue;
                double lh, ll, bound;
                tovrane_cr_log_fast(x, &lh, &ll, &bound);
                mpfr_set_d(exact, x, MPFR_RNDN);
                mpfr_log(exact, exact, MPFR_RNDN);
                mpfr_set_d(approx, lh, MPFR_RNDN);
                mpfr_add_d(approx, approx, ll, MPFR_RNDN);
                mpfr_sub(difference, approx, exact, MPFR_RNDN);
                const double allowed = bound + 0x1p-94 * std::fabs(lh);
                const double ratio = std::fabs(mpfr_get_d(difference, MPFR_RNDN)) / allowed;
                w.logarithm = ratio > w.logarithm ? ratio : w.logarithm;
                /* pow's y log x, with y log x in [-750, 715]. */
                const double y = (Uniform(Random(33, i)) * 1465.0 - 750.0) / std::log(x);
                double t, tl, productBound;
                tovrane_cr_pow_product(x, y, &t, &tl, &productBound);
                mpfr_mul_d(exact, exact, y, MPFR_RNDN);
                mpfr_set_d(approx, t, MPFR_RNDN);
                mpfr_add_d(approx, approx, tl, MPFR_RNDN);
                mpfr_sub(difference, approx, exact, MPFR_RNDN);
                const double productRatio = std::fabs(mpfr_get_d(difference, MPFR_RNDN)) / productBound;
                w.product = productRatio > w.product ? productRatio : w.product;
            }
            mpfr_clears(exact, approx, difference, static_cast<mpfr_ptr>(nullptr));
            mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        });
    }
    for (std::thread &w : workers) w.join();
    Bounds all;
    for (const Bounds &b : worst) {
        all.quick = b.quick > all.quick ? b.quick : all.quick;
        all.accurate = b.accurate > all.accurate ? b.accurate : all.accurate;
        all.logarithm = b.logarithm > all.logarithm ? b.logarithm : all.logarithm;
        all.product = b.product > all.product ? b.product : all.product;
    }
    return all;
}

/* A failure counted by its section: described, not counted again. */
void Note(Tally *tally, const char *set, double got, double want, double a, double b, bool isPow)
{
    tally->Describe(set, got, want, a, b, isPow);
}

int Search(std::uint64_t from, std::uint64_t count, unsigned threads)
{
    std::mutex mutex;
    std::vector<std::pair<int, double>> found;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t]() {
            for (std::uint64_t i = t; i < count; i += threads) {
                const double a = FromBits(from + i);
                double r;
                if (tovrane_cr_exp_core(a, 0.0, 0.0, 0, 1, &r)) continue;
                const int run = ExpRun(a);
                if (run < 24) continue;
                std::lock_guard<std::mutex> lock(mutex);
                found.push_back({run, a});
            }
            mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        });
    }
    for (std::thread &w : workers) w.join();
    std::sort(found.begin(), found.end(), [](const auto &l, const auto &r) { return l.first > r.first; });
    for (std::size_t i = 0; i < found.size() && i < 12; ++i) {
        std::printf("    {0x%016" PRIx64 "u, %d, \"searched\"}, /* exp(%a) */\n", Bits(found[i].second), found[i].first,
                    found[i].second);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t count = 10000000;
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    if (threads > 8) threads = 8;
    std::uint64_t searchFrom = 0, searchCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--count" && i + 1 < argc) {
            count = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--search" && i + 2 < argc) {
            searchFrom = std::strtoull(argv[++i], nullptr, 16);
            searchCount = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: correctly_rounded_mpfr_test [--count N] [--threads T] | --search FROM COUNT\n");
            return 2;
        }
    }
    if (threads == 0) threads = 1;
    if (searchCount != 0) return Search(searchFrom, searchCount, threads);

    Tally total;
    /* "open": arguments of exp that neither the quick nor the double-double
     * path decides, so that the exact slow path rounds them. */
    std::printf("%-56s %10s %8s %6s\n", "random arguments", "checked", "differ", "open");
    for (const Set &set : kSets) {
        Tally tally;
        RunSet(set, static_cast<std::uint64_t>(static_cast<double>(count) * set.share), threads, &tally);
        std::printf("%-56s %10" PRIu64 " %8" PRIu64 " %6s\n", set.name, tally.checked.load(), tally.failed.load(),
                    set.kind == Kind::Exp ? std::to_string(tally.slow.load()).c_str() : "");
        total.checked += tally.checked.load();
        total.failed += tally.failed.load();
        for (const Failure &f : tally.failures) total.failures.push_back(f);
    }

    Reference reference;
    /* Hard cases: each really that close to a boundary, and right. */
    std::uint64_t hard = 0, hardFailed = 0, hardOpen = 0;
    int hardest = 0;
    for (const HardCase &c : HardCases()) {
        const double a = FromBits(c.bits);
        const int run = ExpRun(a);
        double unused;
        hardOpen += tovrane_cr_exp_core(a, 0.0, 0.0, 0, 1, &unused) ? 0 : 1;
        hardest = run > hardest ? run : hardest;
        ++hard;
        if (run < c.run) {
            ++hardFailed;
            char text[160];
            std::snprintf(text, sizeof text, "hard case exp(%a) has a run of %d bits, not %d (%s)", a, run, c.run,
                          c.origin);
            total.failures.push_back({text});
        }
        if (!Same(tovrane_cr_exp(a), reference.Exp(a))) {
            ++hardFailed;
            Note(&total, "hard case", tovrane_cr_exp(a), reference.Exp(a), a, 0.0, false);
        }
    }
    std::printf("%-56s %10" PRIu64 " %8" PRIu64 "  (%" PRIu64 " left open for the slow path; longest run %d bits)\n",
                "exp, hard-to-round arguments", hard, hardFailed, hardOpen, hardest);

    /* Special values: exp of each, pow of every pair. */
    const std::vector<double> special = SpecialValues();
    std::uint64_t specialChecked = 0, specialFailed = 0;
    for (double a : special) {
        ++specialChecked;
        if (!Same(tovrane_cr_exp(a), reference.Exp(a))) {
            ++specialFailed;
            Note(&total, "special", tovrane_cr_exp(a), reference.Exp(a), a, 0.0, false);
        }
        for (double b : special) {
            ++specialChecked;
            if (!Same(tovrane_cr_pow(a, b), reference.Pow(a, b))) {
                ++specialFailed;
                Note(&total, "special", tovrane_cr_pow(a, b), reference.Pow(a, b), a, b, true);
            }
        }
    }
    std::printf("%-56s %10" PRIu64 " %8" PRIu64 "\n", "special values: exp of each, pow of each pair", specialChecked,
                specialFailed);

    /* The slow paths by themselves, on arguments the fast path mostly decides. */
    std::uint64_t slowChecked = 0, slowFailed = 0;
    for (std::uint64_t i = 0; i < 4000; ++i) {
        double a = Uniform(Random(20, i)) * 1455.0 - 745.0;
        if (std::fabs(a) < 0x1p-54) a = 0x1p-54;
        ++slowChecked;
        const double got = tovrane_cr_exp_slow(a), want = reference.Exp(a);
        if (!Same(got, want)) {
            ++slowFailed;
            Note(&total, "exp slow path", got, want, a, 0.0, false);
        }
        double x = LogUniform(Random(21, i), -1022, 1023);
        if (x == 1.0) x = 3.0;
        const double y = (Uniform(Random(22, i)) * 1450.0 - 740.0) / std::log(x);
        ++slowChecked;
        const double gotPow = tovrane_cr_pow_slow(x, y), wantPow = reference.Pow(x, y);
        if (!Same(gotPow, wantPow)) {
            ++slowFailed;
            Note(&total, "pow slow path", gotPow, wantPow, x, y, true);
        }
    }
    std::printf("%-56s %10" PRIu64 " %8" PRIu64 "\n", "slow paths alone (exp, pow)", slowChecked, slowFailed);

    /* The proven bounds, measured (a twentieth of --count arguments). */
    const std::uint64_t boundCount = count / 20;
    const Bounds bounds = MeasureBounds(boundCount, threads);
    const std::uint64_t boundFailed = (bounds.quick > 1.0 ? 1 : 0) + (bounds.accurate > 1.0 ? 1 : 0) +
                                      (bounds.logarithm > 1.0 ? 1 : 0) + (bounds.product > 1.0 ? 1 : 0);
    std::printf("%-56s %10" PRIu64 " %8" PRIu64 "  (worst error / proven bound: exp quick %.3f, exp "
                "double-double %.3f, log %.3f, y log x %.3f)\n",
                "error bounds of the evaluations", boundCount, boundFailed, bounds.quick, bounds.accurate,
                bounds.logarithm, bounds.product);
    if (boundFailed != 0) total.failures.push_back({"an evaluation exceeded the error bound its rounding test relies on"});

    const std::uint64_t checked = total.checked.load() + hard + specialChecked + slowChecked + boundCount;
    const std::uint64_t failed = total.failed.load() + hardFailed + specialFailed + slowFailed + boundFailed;
    mpfr_free_cache();
    for (const Failure &f : total.failures) std::printf("FAIL %s\n", f.text.c_str());
    std::printf("%" PRIu64 " passed, %" PRIu64 " failed\n", checked - failed, failed);
    return failed == 0 ? 0 : 1;
}
