/*
 * fp_state.h - the caller's floating-point state as the test hosts set and
 * read it: the x87 control and status words and SSE's MXCSR. GCC-style
 * inline assembly, which GCC, MinGW-w64 and Clang (any x86 target) accept.
 */
#ifndef TOVRANE_TESTS_FP_STATE_H
#define TOVRANE_TESTS_FP_STATE_H

#include <cstdint>

namespace tovrane::test {

/* Precision-control field of the x87 control word (bits 8-9). */
enum class X87Precision : std::uint16_t { Single24 = 0x0000, Double53 = 0x0200, Extended64 = 0x0300 };
inline constexpr std::uint16_t kX87PrecisionMask = 0x0300;
inline constexpr std::uint16_t kX87ExceptionFlags = 0x003F; /* status word IE..PE */
inline constexpr std::uint32_t kMxcsrExceptionFlags = 0x003F;

inline std::uint16_t X87ControlWord()
{
    std::uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

inline void SetX87ControlWord(std::uint16_t cw)
{
    __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
}

inline std::uint16_t X87StatusWord()
{
    std::uint16_t sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw) : : "memory");
    return sw;
}

inline void ClearX87Flags() { __asm__ __volatile__("fnclex" : : : "memory"); }

inline std::uint32_t Mxcsr()
{
    std::uint32_t csr;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr) : : "memory");
    return csr;
}

inline void SetMxcsr(std::uint32_t csr)
{
    __asm__ __volatile__("ldmxcsr %0" : : "m"(csr) : "memory");
}

inline std::uint16_t WithPrecision(std::uint16_t cw, X87Precision pc)
{
    return static_cast<std::uint16_t>((cw & ~kX87PrecisionMask) | static_cast<std::uint16_t>(pc));
}

} // namespace tovrane::test

#endif
