/*
 * module_under_test.h - what the test hosts share: the built module's path
 * and a table of calls whose results must never change between calls,
 * threads or loads.
 */
#ifndef TOVRANE_TESTS_MODULE_UNDER_TEST_H
#define TOVRANE_TESTS_MODULE_UNDER_TEST_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "../binary64_bits.h"
#include "tovrane_module.h"

#ifndef TOVRANE_MODULE_PATH
#error "TOVRANE_MODULE_PATH must name the built module file"
#endif

namespace tovrane::test {

// CalculatePhe has two enumerators because its three- and four-argument forms are bound as
// separate entry points.
enum class Export { Phe3, Phe4, Pe, Cop, Cp, Rho };
inline constexpr Export kAllExports[] = {Export::Phe3, Export::Phe4, Export::Pe,
                                         Export::Cop, Export::Cp, Export::Rho};

struct Call {
    Export fn;
    double a, b, c, d; /* unused arguments are ignored */
};

// Calls through the pointers bound in api, so the module behind it must still be open.
inline double Invoke(const Api &api, const Call &call)
{
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator added without its call.
    switch (call.fn) {
    case Export::Phe3: return api.CalculatePhe3(call.a, call.b, call.c);
    case Export::Phe4: return api.CalculatePhe4(call.a, call.b, call.c, call.d);
    case Export::Pe: return api.CalculatePe(call.a, call.b);
    case Export::Cop: return api.CalculateCOP(call.a, call.b);
    case Export::Cp: return api.GetAirCp(call.a);
    case Export::Rho: return api.GetAirRho(call.a, call.b, call.c);
    }
    // Reached only when fn holds a value outside the enumerators; without it, control would run
    // off the end of a non-void function.
    return std::numeric_limits<double>::quiet_NaN();
}

/* Every export, both branches of GetAirRho, and the IEEE edge values. */
inline std::vector<Call> StabilityCalls()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Callers pair results with rows by index. 1e308 * 10 overflows to infinity before the factor
    // 0.1 can bring it back, 1 / -0.0 gives negative infinity and 0 / 0 gives NaN. Humidity 0.5
    // lies below the 1.0 threshold of GetAirRho, 50 above it.
    return {
        {Export::Phe3, 3, 4, 5, 0},
        {Export::Phe3, 0.1, 0.7, 1.3, 0},
        {Export::Phe3, 1e308, 10, 0.1, 0},
        {Export::Phe4, 3, 4, 10, 5},
        {Export::Phe4, 0.3, 1004.6575, 35.2, 20.1},
        {Export::Phe4, -2, 3, 7, 7},
        {Export::Pe, 230, 2, 0, 0},
        {Export::Pe, 229.7, 6.43, 0, 0},
        {Export::Cop, 6, 2, 0, 0},
        {Export::Cop, 5020.3, 1495.1, 0, 0},
        {Export::Cop, 1, -0.0, 0, 0},
        {Export::Cop, 0, 0, 0, 0},
        {Export::Cp, 0, 0, 0, 0},
        {Export::Cp, 26.85, 0, 0, 0},
        {Export::Cp, -17.3, 0, 0, 0},
        {Export::Rho, 0, 50, 20, 0},
        {Export::Rho, 0, 0.5, 15, 0},
        {Export::Rho, 1234.5, 0, -7.25, 0},
        {Export::Rho, 500, 60, 10, 0},
        {Export::Rho, 2750, 87.5, 31.4, 0},
        {Export::Rho, 0, nan, 15, 0},
        {Export::Rho, inf, 0, 15, 0},
    };
}

// Element i holds the result of calls[i]. Bit patterns let whole vectors be compared with ==: a
// NaN equals itself when its bits repeat, and -0.0 differs from 0.0, neither of which holds for
// doubles.
inline std::vector<std::uint64_t> ResultBits(const Api &api, const std::vector<Call> &calls)
{
    std::vector<std::uint64_t> bits;
    bits.reserve(calls.size());
    for (const auto &call : calls) bits.push_back(Bits(Invoke(api, call)));
    return bits;
}

} // namespace tovrane::test

#endif
