// Calls the library through its installed header and link information: both
// CalculatePhe forms (plain and overloaded symbol) and GetAirRho. Exits
// non-zero when a result is wrong, so a broken link or header shows.
#include <tovrane.h>

#include <cmath>
#include <cstdio>

namespace {

int failures = 0;

void check(const char* call, double got, double want, double tolerance)
{
    const bool ok = std::fabs(got - want) <= tolerance;
    std::printf("%-32s = %.6f  %s\n", call, got, ok ? "ok" : "WRONG");
    if (!ok) {
        ++failures;
    }
}

} // namespace

int main()
{
    check("CalculatePhe(3, 4, 5)", CalculatePhe(3.0, 4.0, 5.0), 60.0, 0.0);
    check("CalculatePhe(3, 4, 10, 5)", CalculatePhe(3.0, 4.0, 10.0, 5.0), 60.0, 0.0);
    check("CalculatePhe(3, 4, 5, 10)", CalculatePhe(3.0, 4.0, 5.0, 10.0), -60.0, 0.0);
    check("GetAirRho(0, 50, 20)", GetAirRho(0.0, 50.0, 20.0), 1.1988, 0.00005);
    check("GetAirRho(1000, 0, 15)", GetAirRho(1000.0, 0.0, 15.0), 1.0851, 0.00005);
    return failures == 0 ? 0 : 1;
}
