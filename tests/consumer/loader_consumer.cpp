// A host that loads the module at run time through the installed loader
// header (Tovrane::loader), without linking the library: it opens the file
// named on the command line, or else searches as tovrane-rate does, binds
// the six exports and checks one result of each. Exits non-zero when the
// module cannot be loaded or a result is wrong.
//   loader_consumer [module file]
#include <tovrane_module.h>

#include <cmath>
#include <cstdio>
#include <string>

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

int main(int argc, char** argv)
{
    tovrane::Module module;
    std::string error;
    const bool loaded = argc > 1 ? module.Open(argv[1], &error)
                                 : module.OpenFirst(tovrane::DefaultModuleCandidates(), &error);
    if (!loaded) {
        std::fprintf(stderr, "loader_consumer: %s\n", error.c_str());
        return 1;
    }
    std::printf("module %s\n", module.FilePath().c_str());
    const tovrane::Api& api = module.api();
    check("CalculatePhe(3, 4, 5)", api.CalculatePhe3(3.0, 4.0, 5.0), 60.0, 0.0);
    check("CalculatePhe(3, 4, 5, 10)", api.CalculatePhe4(3.0, 4.0, 5.0, 10.0), -60.0, 0.0);
    check("CalculatePe(230, 2)", api.CalculatePe(230.0, 2.0), 460.0, 0.0);
    check("CalculateCOP(6, 2)", api.CalculateCOP(6.0, 2.0), 3.0, 0.0);
    check("GetAirCp(20)", api.GetAirCp(20.0), 1004.6575, 0.00005);
    check("GetAirRho(0, 50, 20)", api.GetAirRho(0.0, 50.0, 20.0), 1.1988, 0.00005);
    return failures == 0 ? 0 : 1;
}
