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
 * mode and exception masks stay the caller's), to 64 bits, keeping the
 * caller's control word; tovrane_x87_restore() puts that word back. The
 * control word is written only when the precision differs. The arguments
 * the calls in between depend on pass through the first as operands, and
 * the result through the second, so those calls stay between them however
 * the compiler sees exp and pow. Nothing else of the x87 or SSE state is
 * touched; IEEE flags the functions raise stay raised, as with any
 * arithmetic.
 *
 * A caller that breaks the calling convention by leaving values on the x87
 * stack (its top is not at register 0) would leave exp and pow too few
 * registers, and they would return NaN: then the whole unit is saved and
 * emptied first and restored afterwards, the caller's values included.
 *
 * Both words are read once, on entry, before the module's own x87 work:
 * read just after an x87 pow, fnstcw waits for it to finish and costs a
 * third of GetAirRho's time.
 *
 * Elsewhere (x86-64 Linux: SSE2 code that ignores the x87 unit) both are
 * no-ops.
 */
#ifndef TOVRANE_X87_PRECISION_H
#define TOVRANE_X87_PRECISION_H

#if defined(__GNUC__) && (defined(__i386__) || (defined(_WIN32) && defined(__x86_64__)))

#define TOVRANE_X87_LIBM 1

static const unsigned short tovrane_x87_precision_bits = 0x0300; /* PC field; 11 = 64 bits */
static const unsigned short tovrane_x87_stack_top = 0x3800;      /* status word TOP field */

typedef struct {
    unsigned short control;   /* the caller's control word */
    int registersSaved;       /* the caller left registers in use: all saved by fnsave */
    unsigned char state[108]; /* fnsave image (the same layout in 32- and 64-bit code) */
} tovrane_x87_caller;

static inline void tovrane_x87_extended(tovrane_x87_caller *caller, double *argument1, double *argument2)
{
    unsigned short status;
    __asm__ __volatile__("fnstcw %0\n\t"
                         "fnstsw %1"
                         : "=m"(caller->control), "=m"(status), "+x"(*argument1), "+x"(*argument2)
                         :
                         : "memory");
    caller->registersSaved = (status & tovrane_x87_stack_top) != 0;
    if (caller->registersSaved) {
        /* Saves the whole unit and empties it (fninit): exp and pow need
         * about six of the eight registers. */
        __asm__ __volatile__("fnsave %0" : "=m"(caller->state), "+x"(*argument1), "+x"(*argument2) : : "memory");
    }
    if (caller->registersSaved || (caller->control & tovrane_x87_precision_bits) != tovrane_x87_precision_bits) {
        const unsigned short extended = (unsigned short)(caller->control | tovrane_x87_precision_bits);
        __asm__ __volatile__("fldcw %2" : "+x"(*argument1), "+x"(*argument2) : "m"(extended) : "memory");
    }
}

static inline void tovrane_x87_restore(const tovrane_x87_caller *caller, double *result)
{
    if (caller->registersSaved) {
        /* The caller's registers, control and status words as they were:
         * flags the functions raised are dropped with the rest. */
        __asm__ __volatile__("frstor %1" : "+x"(*result) : "m"(caller->state) : "memory");
    } else if ((caller->control & tovrane_x87_precision_bits) != tovrane_x87_precision_bits) {
        __asm__ __volatile__("fldcw %1" : "+x"(*result) : "m"(caller->control) : "memory");
    }
}

#else

typedef struct {
    int unused;
} tovrane_x87_caller;

static inline void tovrane_x87_extended(tovrane_x87_caller *caller, double *argument1, double *argument2)
{
    (void)caller;
    (void)argument1;
    (void)argument2;
}

static inline void tovrane_x87_restore(const tovrane_x87_caller *caller, double *result)
{
    (void)caller;
    (void)result;
}

#endif

#endif
