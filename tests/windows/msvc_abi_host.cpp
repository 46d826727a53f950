/*
 * msvc_abi_host - a program of the platform's own C++ ABI: compiled by
 * Clang for an MSVC target and linked by lld-link with Tovrane.lib, as a
 * host built with the platform's compiler would be. It calls the
 * four-parameter CalculatePhe through tovrane.h, which only links if the
 * decorated name that compiler gives the overload is the DLL's export, and
 * only gives the results below if it reaches that function.
 *
 * No C runtime (none ships for these targets on Debian): the program has
 * its own entry point and writes through kernel32. It starts with the x87
 * state Windows gives a new process (53-bit precision on x86), as the
 * platform compiler's programs run, and also checks that GetAirRho leaves
 * the control word as it found it. Exit status 0 when all is as expected.
 */
#include "tovrane.h"

extern "C" {
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);
/* The MSVC ABI's marker that a program uses floating point, normally the C runtime's. */
int _fltused = 0;
}

namespace {

const unsigned long kStandardOutput = static_cast<unsigned long>(-11); /* STD_OUTPUT_HANDLE */

void Write(const char *text)
{
    unsigned long length = 0;
    while (text[length] != '\0') ++length;
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStandardOutput), text, length, &written, nullptr);
}

/* Freestanding, without the C library: not tests/binary64_bits.h's memcpy. */
unsigned long long Bits(double x)
{
    union {
        double d;
        unsigned long long u;
    } pun;
    pun.d = x;
    return pun.u;
}

unsigned short X87ControlWord()
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

int failures = 0;

void Check(const char *call, double got, unsigned long long want)
{
    const bool ok = Bits(got) == want;
    Write(ok ? "ok    " : "WRONG ");
    Write(call);
    Write("\n");
    if (!ok) ++failures;
}

} // namespace

extern "C" void __cdecl HostMain()
{
    /* Expected bits: worked out with Python floats (the arithmetic exports)
     * and the Linux x86-64 build (GetAirRho; the Windows DLL gives the
     * same bits at these points, checked by the x87 test host's grid). */
    Check("CalculatePhe(3, 4, 10, 5) = 60", CalculatePhe(3.0, 4.0, 10.0, 5.0), 0x404E000000000000ull);
    Check("CalculatePhe(3, 4, 5, 10) = -60", CalculatePhe(3.0, 4.0, 5.0, 10.0), 0xC04E000000000000ull);
    Check("CalculatePhe(0.3, 1004.6575, 35.2, 20.1)", CalculatePhe(0.3, 1004.6575, 35.2, 20.1), 0x40B1C71935A85879ull);
    Check("CalculatePhe(3, 4, 5) = 60", CalculatePhe(3.0, 4.0, 5.0), 0x404E000000000000ull);
    Check("CalculatePe(230, 2) = 460", CalculatePe(230.0, 2.0), 0x407CC00000000000ull);
    Check("CalculateCOP(6, 2) = 3", CalculateCOP(6.0, 2.0), 0x4008000000000000ull);
    Check("GetAirCp(26.85) = 1004.9999999999999", GetAirCp(26.85), 0x408F67FFFFFFFFFFull);

    const unsigned short before = X87ControlWord();
    Check("GetAirRho(0, 50, 20) = 1.1988325127459347", GetAirRho(0.0, 50.0, 20.0), 0x3FF32E6B003A0133ull);
    Check("GetAirRho(1000, 0, 15) = 1.0850517439532719", GetAirRho(1000.0, 0.0, 15.0), 0x3FF15C5F37ABF3FEull);
    Check("GetAirRho(2750, 87.5, 31.4) = 0.8013203671431028", GetAirRho(2750.0, 87.5, 31.4), 0x3FE9A46A9C4FF266ull);
    const unsigned short after = X87ControlWord();
    const bool kept = after == before;
    Write(kept ? "ok    " : "WRONG ");
    Write((before & 0x0300) == 0x0200 ? "x87 control word (53-bit precision, as Windows starts a program) kept\n"
                                      : "x87 control word kept\n");
    if (!kept) ++failures;
    ExitProcess(failures == 0 ? 0 : 1);
}
