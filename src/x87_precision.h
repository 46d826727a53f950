/*
 * x87_precision.h - exp and pow at the x87 precision they are written for,
 * whatever precision the caller left set.
 *
 * On 32-bit x86 Linux (glibc's i386 libm) and in the Windows DLLs (MinGW-w64
 * links its own exp and pow into Tovrane.dll, on x86 and x64), exp and pow
 * are x87 code: every step rounds to the precision-control bits of the
 * calling thread's x87 control word. They are written for 64-bit extended
 * precision, which Linux and MinGW programs run at; programs of the
 * platform's own compiler and .NET hosts run at 53 bits and Direct3D 9 at
 * 24, where pow is wrongly rounded by up to tens of ulp.
 *
 * tovrane_x87_extended() sets the precision control, and only it (rounding
 * mode and exception masks stay the caller's), to 64 bits and returns the
 * caller's control word; tovrane_x87_restore() puts that word back. The
 * control word is written only when the precision differs. The arguments
 * the calls in between depend on pass through the first as operands, and
 * the result through the second, so those calls stay between them however
 * the compiler sees exp and pow. Nothing else of the x87 or SSE state is
 * touched; IEEE flags the functions raise stay raised, as with any
 * arithmetic.
 *
 * The word is read once, on entry, before the module's own x87 work: read
 * just after an x87 pow, fnstcw waits for it to finish and costs a third
 * of GetAirRho's time.
 *
 * Elsewhere (x86-64 Linux: SSE2 code that ignores the x87 unit) both are
 * no-ops.
 */
#ifndef TOVRANE_X87_PRECISION_H
#define TOVRANE_X87_PRECISION_H

#if defined(__GNUC__) && (defined(__i386__) || (defined(_WIN32) && defined(__x86_64__)))

#define TOVRANE_X87_LIBM 1

static const unsigned short tovrane_x87_precision_bits = 0x0300; /* PC field; 11 = 64 bits */

static inline unsigned short tovrane_x87_extended(double *argument1, double *argument2)
{
    unsigned short caller;
    __asm__ __volatile__("fnstcw %0" : "=m"(caller), "+x"(*argument1), "+x"(*argument2) : : "memory");
    if ((caller & tovrane_x87_precision_bits) != tovrane_x87_precision_bits) {
        const unsigned short extended = (unsigned short)(caller | tovrane_x87_precision_bits);
        __asm__ __volatile__("fldcw %2" : "+x"(*argument1), "+x"(*argument2) : "m"(extended) : "memory");
    }
    return caller;
}

static inline void tovrane_x87_restore(unsigned short caller, double *result)
{
    if ((caller & tovrane_x87_precision_bits) != tovrane_x87_precision_bits) {
        __asm__ __volatile__("fldcw %1" : "+x"(*result) : "m"(caller) : "memory");
    }
}

#else

static inline unsigned short tovrane_x87_extended(double *argument1, double *argument2)
{
    (void)argument1;
    (void)argument2;
    return 0;
}

static inline void tovrane_x87_restore(unsigned short caller, double *result)
{
    (void)caller;
    (void)result;
}

#endif

#endif
