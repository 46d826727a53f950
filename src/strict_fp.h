/*
 * strict_fp.h - refuse builds whose floating point is not one binary64
 * rounding per operation. Every library source includes this first.
 *
 * The build adds -ffp-contract=off (and -msse2 -mfpmath=sse on 32-bit x86),
 * see cmake/StrictMath.cmake; these checks catch flags that would still
 * change the results.
 */
#ifndef TOVRANE_STRICT_FP_H
#define TOVRANE_STRICT_FP_H

#include <float.h>

#if defined(__FAST_MATH__)
#error "Tovrane: -ffast-math (or -Ofast) is not allowed: it reorders, contracts and approximates floating-point operations, so the library would no longer give its documented bit-exact results. Remove it from the compiler flags."
#endif

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "Tovrane: FLT_EVAL_METHOD must be 0 (every intermediate rounded to its own type). Excess precision, as with x87 arithmetic on 32-bit x86, changes results: build with -msse2 -mfpmath=sse."
#endif

#endif
