// Bit-exact conformance of the six exports against vectors.inc, the table
// written by generate_vectors.py (Python floats: binary64, one rounding per
// operation; exp/pow correctly rounded). Most rows were chosen because a
// build that fuses a multiply-add, keeps x87 extended intermediates or
// regroups a product gets a different double for them.
//
// exp and pow come from the C library. The oracle's values were checked
// against glibc on x86-64, so there every row must match exactly; on other C
// libraries (32-bit x86, MinGW, other architectures) a row that depends on
// exp/pow may differ by its stated number of ulps. Define
// TOVRANE_CONFORMANCE_EXACT_LIBM=1 (or 0) to force the choice.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "../binary64_bits.h"
#include "tovrane.h"

namespace {

enum class Export { CalculatePhe3, CalculatePhe4, CalculatePe, CalculateCOP, GetAirCp, GetAirRho };

struct ConformanceVector {
    Export function;
    std::uint64_t input[4];  // binary64 bit patterns; unused ones are 0
    std::uint64_t expected;  // any NaN matches a NaN result
    int libmUlps;            // tolerance where exp/pow are not glibc x86-64's
    const char* catches;     // kind of row; evaluations it tells apart
};

const ConformanceVector kVectors[] = {
#include "vectors.inc"
};

#if defined(TOVRANE_CONFORMANCE_EXACT_LIBM)
constexpr bool kLibmMatchesOracle = TOVRANE_CONFORMANCE_EXACT_LIBM != 0;
#elif defined(__GLIBC__) && defined(__x86_64__)
constexpr bool kLibmMatchesOracle = true;
#else
constexpr bool kLibmMatchesOracle = false;
#endif

const char* exportName(Export function)
{
    switch (function) {
    case Export::CalculatePhe3: return "CalculatePhe3";
    case Export::CalculatePhe4: return "CalculatePhe4";
    case Export::CalculatePe: return "CalculatePe";
    case Export::CalculateCOP: return "CalculateCOP";
    case Export::GetAirCp: return "GetAirCp";
    case Export::GetAirRho: return "GetAirRho";
    }
    return "unknown";
}

// Lets GoogleTest name the parameter in test names and messages.
void PrintTo(Export function, std::ostream* out)
{
    *out << exportName(function);
}

int inputCount(Export function)
{
    switch (function) {
    case Export::CalculatePhe3: return 3;
    case Export::CalculatePhe4: return 4;
    case Export::CalculatePe: return 2;
    case Export::CalculateCOP: return 2;
    case Export::GetAirCp: return 1;
    case Export::GetAirRho: return 3;
    }
    return 0;
}

double call(const ConformanceVector& row)
{
    const double a = FromBits(row.input[0]);
    const double b = FromBits(row.input[1]);
    const double c = FromBits(row.input[2]);
    const double d = FromBits(row.input[3]);
    switch (row.function) {
    case Export::CalculatePhe3: return CalculatePhe(a, b, c);
    case Export::CalculatePhe4: return CalculatePhe(a, b, c, d);
    case Export::CalculatePe: return CalculatePe(a, b);
    case Export::CalculateCOP: return CalculateCOP(a, b);
    case Export::GetAirCp: return GetAirCp(a);
    case Export::GetAirRho: return GetAirRho(a, b, c);
    }
    return std::nan("");
}

// Distance in units in the last place between two finite doubles of the
// same sign.
std::uint64_t ulpDistance(double x, double y)
{
    const std::uint64_t bx = Bits(x);
    const std::uint64_t by = Bits(y);
    return bx > by ? bx - by : by - bx;
}

// NaN matches any NaN; everything else bit for bit, so the sign of zero
// and of infinity counts. Only finite non-zero results of rows that depend
// on exp/pow get the C library tolerance, and only where it applies.
bool matches(const ConformanceVector& row, double actual)
{
    const double expected = FromBits(row.expected);
    if (std::isnan(expected)) {
        return std::isnan(actual);
    }
    if (Bits(expected) == Bits(actual)) {
        return true;
    }
    if (kLibmMatchesOracle || row.libmUlps == 0) {
        return false;
    }
    if (!std::isfinite(expected) || !std::isfinite(actual) || expected == 0.0 || actual == 0.0
        || std::signbit(expected) != std::signbit(actual)) {
        return false;
    }
    return ulpDistance(expected, actual) <= static_cast<std::uint64_t>(row.libmUlps);
}

std::string hexAndValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%.17g)", Bits(value), value);
    return text;
}

std::string describe(const ConformanceVector& row, double actual)
{
    std::string text = std::string(exportName(row.function)) + "(";
    for (int i = 0; i < inputCount(row.function); ++i) {
        text += (i ? ", " : "") + hexAndValue(FromBits(row.input[i]));
    }
    const double expected = FromBits(row.expected);
    text += ")\n  expected " + hexAndValue(expected) + "\n  actual   " + hexAndValue(actual);
    if (std::isfinite(expected) && std::isfinite(actual) && std::signbit(expected) == std::signbit(actual)) {
        text += "\n  distance " + std::to_string(ulpDistance(expected, actual)) + " ulp";
    }
    text += "\n  tolerance " + std::to_string(kLibmMatchesOracle ? 0 : row.libmUlps) + " ulp; row: "
          + row.catches;
    return text;
}

// The evaluations a row tells apart, from its "catches" field: the kind of
// row before ';', the alternatives after it, separated by ','.
std::set<std::string> tags(const char* catches)
{
    std::set<std::string> result;
    std::string field(catches);
    const std::size_t semicolon = field.find(';');
    result.insert(field.substr(0, semicolon));
    if (semicolon == std::string::npos) {
        return result;
    }
    std::size_t start = semicolon + 1;
    while (start <= field.size()) {
        std::size_t end = field.find(',', start);
        if (end == std::string::npos) {
            end = field.size();
        }
        result.insert(field.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

class Conformance : public ::testing::TestWithParam<Export> {};

TEST_P(Conformance, MatchesOracleBitForBit)
{
    int rows = 0;
    std::map<std::string, int> rowsPerTag;
    std::map<std::string, int> failuresPerTag;
    for (const ConformanceVector& row : kVectors) {
        if (row.function != GetParam()) {
            continue;
        }
        ++rows;
        const double actual = call(row);
        const bool ok = matches(row, actual);
        for (const std::string& tag : tags(row.catches)) {
            ++rowsPerTag[tag];
            failuresPerTag[tag] += ok ? 0 : 1;
        }
        if (!ok) {
            ADD_FAILURE() << describe(row, actual);
        }
    }
    ASSERT_GT(rows, 0) << "vectors.inc has no rows for " << exportName(GetParam());

    // Which kinds of rows failed tells which evaluation the build performs.
    if (HasFailure()) {
        std::string summary = "failing rows per kind and evaluation told apart:";
        for (const auto& entry : rowsPerTag) {
            summary += "\n  " + entry.first + ": " + std::to_string(failuresPerTag[entry.first]) + " of "
                     + std::to_string(entry.second);
        }
        ADD_FAILURE() << summary;
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, Conformance,
                         ::testing::Values(Export::CalculatePhe3, Export::CalculatePhe4, Export::CalculatePe,
                                           Export::CalculateCOP, Export::GetAirCp, Export::GetAirRho),
                         [](const ::testing::TestParamInfo<Export>& info) { return exportName(info.param); });

}  // namespace
