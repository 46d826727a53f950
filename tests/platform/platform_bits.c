/*
 * platform_bits - what this platform's build gives, bit for bit, for the
 * comparison between platforms (tests/platform/compare_platforms.py), and
 * the conformance vectors checked by a C program (for C libraries without
 * a C++ runtime of their own, such as musl).
 *
 *   platform_bits --vectors       check the conformance vectors
 *   platform_bits --write FILE    write the results below to FILE
 *
 * FILE holds little-endian binary64 bit patterns, in this order: for each
 * of the 10^6 operating points of docs/accuracy.md's range (altitude 0 to
 * 2000 m, relative humidity 0 to 100 %, -20 to 40 degC) and then 10^5 wider
 * ones (-400 to 8000 m, 0 to 100 %, -50 to 100 degC), GetAirRho's result,
 * the argument it hands exp and exp's value, and the argument it hands pow
 * (10, y) and pow's value, all five as this program computes them: exp and
 * pow are the C library's, or with TOVRANE_CORRECTLY_ROUNDED the module's
 * own (src/correctly_rounded.h); then, in that second case only, 10^5
 * random arguments of the module's own exp over [-746, 710] and of its pow
 * over positive x and y log x in [-750, 715], each with its result.
 *
 * The points come from splitmix64, integer arithmetic only, scaled with one
 * rounding per step: the same sequence on every platform.
 *
 * Exit status 0 on success (every vector matches), 1 otherwise, 2 for a
 * usage or write error.
 */
#include "strict_fp.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "../binary64_bits.h"
#include "tovrane.h"

#if defined(TOVRANE_CORRECTLY_ROUNDED)
#include "correctly_rounded.h"
#define PLATFORM_EXP tovrane_cr_exp
#define PLATFORM_POW tovrane_cr_pow
#else
#define PLATFORM_EXP exp
#define PLATFORM_POW pow
#endif

/* The four-parameter CalculatePhe by its Itanium C++ symbol. */
double _Z12CalculatePhedddd(double factor1, double factor2, double minuend, double subtrahend);

enum { kRealisticPoints = 1000000, kWidePoints = 100000, kRandomArguments = 100000 };

static uint64_t Next(uint64_t *state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

static double Uniform(uint64_t *state) /* [0, 1), 53 bits */
{
    return (double)(Next(state) >> 11) * 0x1p-53;
}

static int Put(FILE *f, double x)
{
    unsigned char bytes[8];
    const uint64_t u = Bits(x);
    for (int i = 0; i < 8; ++i) bytes[i] = (unsigned char)(u >> (8 * i));
    return fwrite(bytes, 1, 8, f) == 8;
}

/* One operating point: GetAirRho, and exp and pow on the arguments its
 * steps hand them (docs/reference.md's steps 2, 3 and 6.1). */
static int PutPoint(FILE *f, double altitude, double humidity, double temperature)
{
    const double th = 288.15 - (0.0065 * altitude);
    const double x = -((0.28404373326 * altitude) / (8.31447 * th));
    const double y = (7.5 * temperature) / (237.3 + temperature);
    return Put(f, GetAirRho(altitude, humidity, temperature)) && Put(f, x) && Put(f, PLATFORM_EXP(x)) && Put(f, y) &&
           Put(f, PLATFORM_POW(10.0, y));
}

static int Write(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (f == NULL) return 0;
    uint64_t state = 0x706C6174666F726Du; /* fixed seed */
    int ok = 1;
    for (int i = 0; ok && i < kRealisticPoints; ++i) {
        const double altitude = Uniform(&state) * 2000.0;
        const double humidity = Uniform(&state) * 100.0;
        const double temperature = (Uniform(&state) * 60.0) - 20.0;
        ok = PutPoint(f, altitude, humidity, temperature);
    }
    for (int i = 0; ok && i < kWidePoints; ++i) {
        const double altitude = (Uniform(&state) * 8400.0) - 400.0;
        const double humidity = Uniform(&state) * 100.0;
        const double temperature = (Uniform(&state) * 150.0) - 50.0;
        ok = PutPoint(f, altitude, humidity, temperature);
    }
#if defined(TOVRANE_CORRECTLY_ROUNDED)
    for (int i = 0; ok && i < kRandomArguments; ++i) {
        const double a = (Uniform(&state) * 1456.0) - 746.0;
        ok = Put(f, a) && Put(f, tovrane_cr_exp(a));
    }
    for (int i = 0; ok && i < kRandomArguments; ++i) {
        /* x = m 2^e over the normal range, y = t / log x. */
        const uint64_t w = Next(&state);
        const int e = (int)((w >> 52) % 2046u) - 1022;
        double x = FromBits(((uint64_t)(e + 1023) << 52) | (w & 0x000fffffffffffffu));
        if (x == 1.0) x = 3.0;
        /* y = t / log(x) roughly, by arithmetic alone: the same y everywhere. */
        const double t = (Uniform(&state) * 1465.0) - 750.0;
        const double logX = (double)e * 0.6931471805599453 + (FromBits((w & 0x000fffffffffffffu) | 0x3ff0000000000000u) - 1.0);
        const double y = t / logX;
        ok = Put(f, x) && Put(f, y) && Put(f, tovrane_cr_pow(x, y));
    }
#endif
    const int flushed = fflush(f) == 0 && !ferror(f);
    return fclose(f) == 0 && ok && flushed;
}

/* --- The conformance vectors ----------------------------------------------- */

enum Export { EXPORT_CalculatePhe3, EXPORT_CalculatePhe4, EXPORT_CalculatePe, EXPORT_CalculateCOP, EXPORT_GetAirCp, EXPORT_GetAirRho };

struct Vector {
    enum Export function;
    uint64_t input[4];
    uint64_t expected; /* any NaN matches a NaN result */
    int libmUlps;      /* tolerance where exp and pow are not correctly rounded */
    const char *catches;
};

/* tests/conformance/vectors.inc with Export:: as EXPORT_ (written by CMake). */
static const struct Vector kVectors[] = {
#include "vectors_c.inc"
};

static double Call(const struct Vector *v)
{
    const double a = FromBits(v->input[0]), b = FromBits(v->input[1]);
    const double c = FromBits(v->input[2]), d = FromBits(v->input[3]);
    switch (v->function) {
    case EXPORT_CalculatePhe3: return CalculatePhe(a, b, c);
    case EXPORT_CalculatePhe4: return _Z12CalculatePhedddd(a, b, c, d);
    case EXPORT_CalculatePe: return CalculatePe(a, b);
    case EXPORT_CalculateCOP: return CalculateCOP(a, b);
    case EXPORT_GetAirCp: return GetAirCp(a);
    case EXPORT_GetAirRho: return GetAirRho(a, b, c);
    }
    return NAN;
}

/* As tests/conformance: bit for bit, but for the stated ulps of rows that
 * depend on exp and pow where those are the C library's. */
static int CheckVectors(void)
{
#if defined(TOVRANE_CORRECTLY_ROUNDED)
    const int exact = 1;
#else
    const int exact = 0;
#endif
    int failures = 0, rows = 0, inexact = 0;
    for (size_t i = 0; i < sizeof kVectors / sizeof kVectors[0]; ++i) {
        const struct Vector *v = &kVectors[i];
        const double want = FromBits(v->expected), got = Call(v);
        ++rows;
        if (isnan(want) ? isnan(got) : Bits(got) == Bits(want)) continue;
        const uint64_t distance = Bits(got) > Bits(want) ? Bits(got) - Bits(want) : Bits(want) - Bits(got);
        if (!exact && v->libmUlps > 0 && isfinite(want) && isfinite(got) && want != 0.0 && got != 0.0 &&
            signbit(want) == signbit(got) && distance <= (uint64_t)v->libmUlps) {
            ++inexact;
            continue;
        }
        ++failures;
        printf("FAIL row %lu (%s): got 0x%016llx, want 0x%016llx\n", (unsigned long)i, v->catches,
               (unsigned long long)Bits(got), (unsigned long long)v->expected);
    }
    printf("conformance vectors: %d rows, %d within the C library's tolerance, %d wrong (%s)\n", rows, inexact,
           failures, exact ? "every row exact" : "rows that depend on exp and pow within their ulps");
    printf("%d passed, %d failed\n", rows - failures, failures);
    return failures == 0;
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--vectors") == 0) return CheckVectors() ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "--write") == 0) {
        if (Write(argv[2])) return 0;
        fprintf(stderr, "platform_bits: cannot write %s\n", argv[2]);
        return 2;
    }
    fprintf(stderr, "usage: platform_bits --vectors | --write FILE\n");
    return 2;
}
