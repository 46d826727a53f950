/*
 * correctly_rounded - exp(x) and 10^y rounded once to binary64 (nearest,
 * ties to even), with MPFR: the reference the C libraries' values are
 * measured against.
 *
 * Reads lines "exp HEX" or "pow10 HEX" (HEX: the argument's binary64 bits)
 * from standard input and writes the result's bits, one line each.
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <mpfr.h>

#include "../binary64_bits.h"

int main(void)
{
    /* Binary64's range, with subnormals, so mpfr_get_d rounds just once. */
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t x, y, ten;
    mpfr_inits2(53, x, y, ten, (mpfr_ptr)0);
    mpfr_set_ui(ten, 10, MPFR_RNDN);
    char function[16];
    uint64_t argument;
    while (scanf("%15s %" SCNx64, function, &argument) == 2) {
        mpfr_set_d(x, FromBits(argument), MPFR_RNDN);
        int inexact;
        if (strcmp(function, "exp") == 0) {
            inexact = mpfr_exp(y, x, MPFR_RNDN);
        } else if (strcmp(function, "pow10") == 0) {
            inexact = mpfr_pow(y, ten, x, MPFR_RNDN);
        } else {
            fprintf(stderr, "correctly_rounded: unknown function %s\n", function);
            return 2;
        }
        mpfr_subnormalize(y, inexact, MPFR_RNDN);
        if (printf("%016" PRIx64 "\n", Bits(mpfr_get_d(y, MPFR_RNDN))) < 0) return 1;
    }
    mpfr_clears(x, y, ten, (mpfr_ptr)0);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
