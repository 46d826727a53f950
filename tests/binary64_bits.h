/* binary64_bits.h - a double and its bits: the one Bits() and FromBits() of
 * the C and C++ tests, which compare results as bit patterns. */
#ifndef TOVRANE_TESTS_BINARY64_BITS_H
#define TOVRANE_TESTS_BINARY64_BITS_H

#include <stdint.h>
#include <string.h>

static inline double FromBits(uint64_t u)
{
    double x;
    memcpy(&x, &u, sizeof x);
    return x;
}

static inline uint64_t Bits(double x)
{
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

#endif
