/*
 * import_lib_host - a C++ program compiled against tovrane.h and linked
 * with the MinGW import library libTovrane.dll.a, as a MinGW-built host
 * would use the module. Both CalculatePhe overloads are called through the
 * header: the four-parameter one only resolves if the import library maps
 * GCC's symbol for it onto the DLL's decorated export, and only gives the
 * results below if it reaches that function rather than its namesake.
 *
 * Exit status 0 when every result has the expected bits.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tovrane.h"

namespace {

/* Its own Bits(), not tests/binary64_bits.h: package_consumers.sh builds this
 * file alone, as a user's program, with the package's README line. */
std::uint64_t Bits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

struct Case {
    const char *call;
    double got;
    std::uint64_t want; /* binary64 bits, worked out with Python floats */
};

} // namespace

int main()
{
    const Case cases[] = {
        {"CalculatePhe(3, 4, 5)", CalculatePhe(3.0, 4.0, 5.0), 0x404E000000000000},                  /* 60 */
        {"CalculatePhe(3, 4, 10, 5)", CalculatePhe(3.0, 4.0, 10.0, 5.0), 0x404E000000000000},         /* 60 */
        {"CalculatePhe(3, 4, 5, 10)", CalculatePhe(3.0, 4.0, 5.0, 10.0), 0xC04E000000000000},         /* -60 */
        {"CalculatePhe(0.3, 1004.6575, 35.2, 20.1)", CalculatePhe(0.3, 1004.6575, 35.2, 20.1), 0x40B1C71935A85879},
        {"CalculatePhe(0.1, 0.7, 1.3)", CalculatePhe(0.1, 0.7, 1.3), 0x3FB74BC6A7EF9DB2},
        {"CalculatePe(230, 2)", CalculatePe(230.0, 2.0), 0x407CC00000000000},                         /* 460 */
        {"CalculateCOP(6, 2)", CalculateCOP(6.0, 2.0), 0x4008000000000000},                           /* 3 */
        {"GetAirCp(26.85)", GetAirCp(26.85), 0x408F67FFFFFFFFFF},                                     /* 1004.9999999999999 */
    };
    int failures = 0;
    for (const Case &c : cases) {
        if (Bits(c.got) != c.want) {
            std::printf("FAIL %s: got %.17g (0x%016llx), want 0x%016llx\n", c.call, c.got,
                        static_cast<unsigned long long>(Bits(c.got)), static_cast<unsigned long long>(c.want));
            ++failures;
        }
    }
    /* exp and pow are MinGW-w64's own, linked into the DLL: within a few ulp of glibc's value. */
    const double rho = GetAirRho(0.0, 50.0, 20.0);
    if (!(std::fabs(rho - 1.1988) < 5e-5)) {
        std::printf("FAIL GetAirRho(0, 50, 20): got %.17g, want about 1.1988\n", rho);
        ++failures;
    }
    if (failures == 0) std::puts("import library host: both CalculatePhe overloads and the other exports OK");
    return failures == 0 ? 0 : 1;
}
