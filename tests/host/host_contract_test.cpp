/*
 * The module as a host sees it: loaded at run time by file name, all six
 * exports bound by their exported names, no state kept between calls or
 * loads, and the caller's floating-point environment left alone.
 *
 * This program never links against the module, so it can unload it.
 */
#include <cfenv>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "module_under_test.h"

#if defined(_WIN32)
#include <float.h>
#endif

namespace {

using tovrane::Module;
using tovrane::test::Call;
using tovrane::test::Export;

const std::string kModulePath = TOVRANE_MODULE_PATH;

Module LoadOrFail()
{
    Module module;
    std::string error;
    EXPECT_TRUE(module.Open(kModulePath, &error)) << error;
    return module;
}

/* True while the module file is mapped into this process. */
bool IsMapped()
{
#if defined(_WIN32)
    return GetModuleHandleA(kModulePath.c_str()) != nullptr;
#else
    void *h = dlopen(kModulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
#endif
}

/* Trap-enable bits: set bits mean that an exception traps. */
unsigned EnabledTraps()
{
#if defined(_WIN32)
    /* _MCW_EM bits are masks: a cleared bit enables the trap. */
    return ~_controlfp(0, 0) & _MCW_EM;
#elif defined(__GLIBC__)
    return static_cast<unsigned>(fegetexcept());
#else
    return 0;
#endif
}

TEST(HostContract, BindsAllSixByExportedName)
{
    Module module = LoadOrFail();
    ASSERT_TRUE(module.IsOpen());
    const auto &api = module.api();
    EXPECT_NE(api.CalculatePhe3, nullptr);
    EXPECT_NE(api.CalculatePhe4, nullptr);
    EXPECT_NE(api.CalculatePe, nullptr);
    EXPECT_NE(api.CalculateCOP, nullptr);
    EXPECT_NE(api.GetAirCp, nullptr);
    EXPECT_NE(api.GetAirRho, nullptr);
}

/* The undecorated name is the three-parameter form; the overload is found
 * only under its decorated symbol, and the argument order matters. */
TEST(HostContract, PlainAndDecoratedCalculatePhe)
{
    Module module = LoadOrFail();
    ASSERT_TRUE(module.IsOpen());
    const auto &api = module.api();
    EXPECT_EQ(api.CalculatePhe3(3, 4, 5), 60.0);
    EXPECT_EQ(api.CalculatePhe4(3, 4, 10, 5), 60.0);
    EXPECT_EQ(api.CalculatePhe4(3, 4, 5, 10), -60.0);
}

/* No export depends on an earlier call: for each export, a fresh load whose
 * very first call is that export gives the bits of a later call. */
TEST(HostContract, AnyExportMayBeCalledFirst)
{
    const auto calls = tovrane::test::StabilityCalls();
    std::vector<std::uint64_t> expected;
    {
        Module reference = LoadOrFail();
        ASSERT_TRUE(reference.IsOpen());
        tovrane::test::ResultBits(reference.api(), calls); /* warm */
        expected = tovrane::test::ResultBits(reference.api(), calls);
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_FALSE(IsMapped()) << "module still loaded; a fresh load is not fresh";
        Module module = LoadOrFail();
        ASSERT_TRUE(module.IsOpen());
        EXPECT_EQ(Bits(tovrane::test::Invoke(module.api(), calls[i])), expected[i]) << "call #" << i;
    }
}

TEST(HostContract, UnloadAndReloadGiveIdenticalResults)
{
    const auto calls = tovrane::test::StabilityCalls();
    std::vector<std::uint64_t> first;
    for (int cycle = 0; cycle < 25; ++cycle) {
        Module module = LoadOrFail();
        ASSERT_TRUE(module.IsOpen());
        const auto bits = tovrane::test::ResultBits(module.api(), calls);
        if (cycle == 0) first = bits;
        ASSERT_EQ(bits, first) << "cycle " << cycle;
        module.Close();
        ASSERT_FALSE(IsMapped()) << "cycle " << cycle << ": unloading left the module mapped";
    }
}

/* The library never changes the rounding mode or the trap masks, under any
 * mode the caller has chosen. */
TEST(HostContract, LeavesRoundingModeAndTrapMasksAlone)
{
    Module module = LoadOrFail();
    ASSERT_TRUE(module.IsOpen());
    const auto calls = tovrane::test::StabilityCalls();
    const unsigned trapsBefore = EnabledTraps();
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        tovrane::test::ResultBits(module.api(), calls);
        EXPECT_EQ(std::fegetround(), mode);
        EXPECT_EQ(EnabledTraps(), trapsBefore);
    }
    std::fesetround(FE_TONEAREST);
}

/* Status flags come from the arithmetic itself, as with any default
 * arithmetic: a zero divisor raises divide-by-zero, an exact product none. */
TEST(HostContract, RaisesIeeeFlagsLikeDefaultArithmetic)
{
    Module module = LoadOrFail();
    ASSERT_TRUE(module.IsOpen());
    const auto &api = module.api();

    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double cop = api.CalculateCOP(1.0, 0.0);
    EXPECT_TRUE(std::isinf(cop));
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);

    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double pe = api.CalculatePe(230.0, 2.0);
    EXPECT_EQ(pe, 460.0);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double phe = api.CalculatePhe3(1e308, 10.0, 0.1);
    EXPECT_TRUE(std::isinf(phe));
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(HostContract, MissingFileIsReportedNotFatal)
{
    Module module;
    std::string error;
    EXPECT_FALSE(module.Open(kModulePath + ".does-not-exist", &error));
    EXPECT_FALSE(module.IsOpen());
    EXPECT_NE(error.find("does-not-exist"), std::string::npos) << error;
}

} // namespace
