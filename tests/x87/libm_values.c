/*
 * libm_values - exp(x) and 10^y from the C library this program is linked
 * with, in the same line format as correctly_rounded, so that the two can
 * be compared argument by argument (docs/accuracy.md):
 *
 *   libm_values [53|64] < requests > results
 *
 * On x86 the optional argument sets the x87 precision control first (the
 * x87 versions of 32-bit glibc and MinGW-w64 round every step to it).
 */
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../binary64_bits.h"

int main(int argc, char **argv)
{
#if defined(__i386__) || defined(__x86_64__)
    if (argc > 1) {
        unsigned short cw;
        __asm__ __volatile__("fnstcw %0" : "=m"(cw));
        cw = (unsigned short)((cw & ~0x0300u) | (strcmp(argv[1], "53") == 0 ? 0x0200u : 0x0300u));
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
    }
#else
    (void)argc;
    (void)argv;
#endif
    char function[16];
    uint64_t argument;
    while (scanf("%15s %" SCNx64, function, &argument) == 2) {
        const double x = FromBits(argument);
        volatile double y = strcmp(function, "exp") == 0 ? exp(x) : pow(10.0, x);
        if (printf("%016" PRIx64 "\n", Bits(y)) < 0) return 1;
    }
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
