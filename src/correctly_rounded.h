/*
 * correctly_rounded.h - exp and pow rounded once to binary64, round to
 * nearest, ties to even: the same bits on every platform.
 *
 * Built into the module when TOVRANE_CORRECTLY_ROUNDED is on, in place of
 * the C library's exp and pow (air.cpp); the tests include it too, to
 * compare the functions themselves with MPFR.
 *
 * Everything is binary64 arithmetic, one rounding per operation in the
 * order written (the build turns off contraction and, on 32-bit x86, uses
 * SSE2; see strict_fp.h), and 32-bit integer arithmetic: no fused
 * multiply-add, no x87 code, no C library call. The functions read and
 * write no global state; the two tables below are read-only constants.
 *
 * Method (Ziv's): a quick path in binary64 (but for an exact head) gives
 * the result with a proven relative error bound of 2^-58 and rounds it
 * when every value within the bound rounds to the same double; where that
 * fails (about 3 arguments in 100), a path in double-double arithmetic
 * does the same with 2^-67, which fails for about one argument in 10^4
 * (those within the bound of a rounding boundary). The others go to
 * an exact slow path: exact results of pow are recognised and rounded in
 * integer arithmetic, and every other result is evaluated in fixed point
 * with 160, 288, 544 or 1056 fraction bits until its rounding is decided
 * (at most 2^-(F-19) relative error at F fraction bits: the published
 * worst case of exp needs 2^-111, decided at the first). exp(x) of a
 * double x != 0 is transcendental, and pow's other results are irrational,
 * so none lies on a boundary and some level decides it; the last returns
 * its nearest double even if undecided, but no argument that needs it is
 * known.
 */
#ifndef TOVRANE_CORRECTLY_ROUNDED_H
#define TOVRANE_CORRECTLY_ROUNDED_H

#include <stdint.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static inline uint64_t tovrane_cr_bits(double x)
{
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

static inline double tovrane_cr_double(uint64_t u)
{
    double x;
    memcpy(&x, &u, sizeof x);
    return x;
}

static inline double tovrane_cr_fabs(double x)
{
#if defined(__GNUC__)
    return __builtin_fabs(x); /* an and of the sign bit; never a library call */
#else
    return tovrane_cr_double(tovrane_cr_bits(x) & 0x7fffffffffffffffu);
#endif
}

/* x with the low 27 bits of its significand cleared: 26 significant bits,
 * so that the product of two such numbers, or of one with a 27-bit rest,
 * is exact. (SSE2: an and in the vector register, not a round trip through
 * an integer one; the same bits.) */
static inline double tovrane_cr_high26(double x)
{
#if defined(__SSE2__)
    const __m128d mask = _mm_castsi128_pd(_mm_set_epi32(0, 0, (int)0xffffffffu, (int)0xf8000000u));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), mask));
#else
    return tovrane_cr_double(tovrane_cr_bits(x) & 0xfffffffff8000000u);
#endif
}

/* 2^e for -1022 <= e <= 1023, exactly. */
static inline double tovrane_cr_pow2(int e)
{
    return tovrane_cr_double((uint64_t)(e + 1023) << 52);
}

/* --- Double-double arithmetic (exact in binary64, round to nearest) ------- */

/* s + e = a + b exactly, for |a| >= |b| or a == 0. */
static inline void tovrane_cr_fast_two_sum(double a, double b, double *s, double *e)
{
    const double sum = a + b;
    *e = b - (sum - a);
    *s = sum;
}

/* s + e = a + b exactly, any order of magnitude. */
static inline void tovrane_cr_two_sum(double a, double b, double *s, double *e)
{
    const double sum = a + b;
    const double bb = sum - a;
    *e = (a - (sum - bb)) + (b - bb);
    *s = sum;
}

/* p + e = a * b exactly (Dekker: Veltkamp's split into 26 + 27 bits), for
 * |a|, |b| < 2^995 and a product that neither overflows nor underflows. */
static inline void tovrane_cr_two_prod(double a, double b, double *p, double *e)
{
    const double splitter = 134217729.0; /* 2^27 + 1 */
    const double ca = splitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = splitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double product = a * b;
    *e = (((ah * bh - product) + ah * bl) + al * bh) + al * bl;
    *p = product;
}

/* --- Rounding an exact binary number ------------------------------------------ */

/*
 * tovrane_cr_round - (hi + t) * 2^e rounded to nearest, ties to even, where hi
 * has its top bit set and 0 <= t < 1 is known only as zero (sticky = 0) or
 * not (sticky = 1): the one rounding of binary64, subnormal results and
 * overflow to infinity included. Built from the bits, so it raises no flag.
 */
static inline double tovrane_cr_round(uint64_t hi, int sticky, int e)
{
    const int exponent = e + 63; /* the value lies in [2^exponent, 2^(exponent+1)) */
    if (exponent > 1023) return tovrane_cr_double(0x7ff0000000000000u);
    int precision = exponent >= -1022 ? 53 : exponent + 1075;
    if (precision < 0) return 0.0;
    if (precision == 0) {
        /* [2^-1075, 2^-1074): 2^-1075 itself is a tie, rounded to even 0. */
        return (hi != 0x8000000000000000u || sticky) ? tovrane_cr_double(1) : 0.0;
    }
    const int drop = 64 - precision; /* 11 to 63 */
    uint64_t mantissa = hi >> drop;
    const uint64_t rest = hi & ((UINT64_C(1) << drop) - 1);
    const uint64_t half = UINT64_C(1) << (drop - 1);
    if (rest > half || (rest == half && (sticky || (mantissa & 1)))) ++mantissa;
    if (precision < 53) return tovrane_cr_double(mantissa); /* subnormal, or 2^-1022 after rounding up */
    int biased = exponent + 1023;
    if (mantissa >> 53) {
        mantissa >>= 1;
        ++biased;
    }
    if (biased > 2046) return tovrane_cr_double(0x7ff0000000000000u);
    return tovrane_cr_double(((uint64_t)biased << 52) | (mantissa & 0x000fffffffffffffu));
}

/* Leading and trailing zeros of m != 0, from 32-bit halves (a 64-bit count
 * is a call into the compiler's runtime on 32-bit targets). */
static inline int tovrane_cr_clz64(uint64_t m)
{
    const uint32_t high = (uint32_t)(m >> 32);
    return high != 0 ? __builtin_clz(high) : 32 + __builtin_clz((uint32_t)m);
}

static inline int tovrane_cr_ctz64(uint64_t m)
{
    const uint32_t low = (uint32_t)m;
    return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz((uint32_t)(m >> 32));
}

/* M * 2^e exactly, M != 0, rounded once. */
static inline double tovrane_cr_round_integer(uint64_t m, int e)
{
    const int shift = tovrane_cr_clz64(m);
    return tovrane_cr_round(m << shift, 0, e - shift);
}

/* --- The quick and double-double paths ------------------------------------------ */

/*
 * The two tables: 2^(j/128) for exp, and 1/(1 + i/128) with its logarithm
 * for log. Read-only constants, as the named constants of the formulas
 * are; without them the fast paths would reduce their arguments only to
 * |r| < 0.35 and need polynomials of twice the degree in double-double
 * arithmetic, several times slower. tests/model/correctly_rounded_tables.py
 * writes them from mpmath and checks them (ctest correctly_rounded_tables).
 */
/* tables:begin (tests/model/correctly_rounded_tables.py writes this block) */
static const double tovrane_cr_exp2_table[256] = {
    0x1.0000000000000p+0, 0x0p+0, /* 2^(0/128) */
    0x1.0163da8000000p+0, 0x1.fb33356d84a67p-28, /* 2^(1/128) */
    0x1.02c9a38000000p+0, 0x1.9de0183b9bdf3p-26, /* 2^(2/128) */
    0x1.04315e8000000p+0, 0x1.b9fe12f5ce3e7p-30, /* 2^(3/128) */
    0x1.059b0d0000000p+0, 0x1.8ac2ba1d73e2ap-27, /* 2^(4/128) */
    0x1.0706b28000000p+0, 0x1.ddf6ddc6dc404p-28, /* 2^(5/128) */
    0x1.0874518000000p+0, 0x1.d66f20230d7c9p-30, /* 2^(6/128) */
    0x1.09e3ec8000000p+0, 0x1.6379c1a290f03p-27, /* 2^(7/128) */
    0x1.0b55868000000p+0, 0x1.3e6243d8a62e5p-26, /* 2^(8/128) */
    0x1.0cc9228000000p+0, 0x1.b923fba03db83p-27, /* 2^(9/128) */
    0x1.0e3ec30000000p+0, 0x1.69e8d10103a17p-27, /* 2^(10/128) */
    0x1.0fb66a8000000p+0, 0x1.ffb4c6bc8c824p-26, /* 2^(11/128) */
    0x1.11301d0000000p+0, 0x1.25b50a4ebbf1bp-32, /* 2^(12/128) */
    0x1.12abdc0000000p+0, 0x1.b0c72fee4aeb5p-30, /* 2^(13/128) */
    0x1.1429aa8000000p+0, 0x1.aa4b77ecd0406p-26, /* 2^(14/128) */
    0x1.15a98c8000000p+0, 0x1.4b1ca24901aaep-29, /* 2^(15/128) */
    0x1.172b838000000p+0, 0x1.1f545eb737df2p-26, /* 2^(16/128) */
    0x1.18af938000000p+0, 0x1.191bd3777ee17p-29, /* 2^(17/128) */
    0x1.1a35be8000000p+0, 0x1.b7e5ba9e5b4c8p-27, /* 2^(18/128) */
    0x1.1bbe080000000p+0, 0x1.011734e6ac79dp-26, /* 2^(19/128) */
    0x1.1d48730000000p+0, 0x1.68b9aa7805b80p-28, /* 2^(20/128) */
    0x1.1ed5020000000p+0, 0x1.7e6c8e5c40d00p-27, /* 2^(21/128) */
    0x1.2063b88000000p+0, 0x1.8a3358ee3bac1p-30, /* 2^(22/128) */
    0x1.21f4990000000p+0, 0x1.7ddc962552fd3p-28, /* 2^(23/128) */
    0x1.2387a68000000p+0, 0x1.9d588e19b07ebp-26, /* 2^(24/128) */
    0x1.251ce48000000p+0, 0x1.eca98fcd60aaep-26, /* 2^(25/128) */
    0x1.26b4560000000p+0, 0x1.789f37495e99dp-26, /* 2^(26/128) */
    0x1.284dfe0000000p+0, 0x1.f5638096cf15dp-28, /* 2^(27/128) */
    0x1.29e9df0000000p+0, 0x1.47f7b84b09745p-26, /* 2^(28/128) */
    0x1.2b87fd0000000p+0, 0x1.b5b31ffbbd48dp-29, /* 2^(29/128) */
    0x1.2d285a0000000p+0, 0x1.b900c2d002475p-26, /* 2^(30/128) */
    0x1.2ecafa8000000p+0, 0x1.3e2f5611ca0f4p-28, /* 2^(31/128) */
    0x1.306fe08000000p+0, 0x1.18db8a96f46adp-27, /* 2^(32/128) */
    0x1.32170f8000000p+0, 0x1.13360c4d4e73cp-26, /* 2^(33/128) */
    0x1.33c08b0000000p+0, 0x1.320b7fa64e431p-27, /* 2^(34/128) */
    0x1.356c558000000p+0, 0x1.e4a7fc325188dp-26, /* 2^(35/128) */
    0x1.371a730000000p+0, 0x1.ceaa72a9c5154p-26, /* 2^(36/128) */
    0x1.38cae68000000p+0, 0x1.417619616a72cp-26, /* 2^(37/128) */
    0x1.3a7db30000000p+0, 0x1.3967fdba86f25p-26, /* 2^(38/128) */
    0x1.3c32dc0000000p+0, 0x1.89d47242000f9p-27, /* 2^(39/128) */
    0x1.3dea648000000p+0, 0x1.048d088d6d049p-26, /* 2^(40/128) */
    0x1.3fa4500000000p+0, 0x1.2b2006e82fdc0p-26, /* 2^(41/128) */
    0x1.4160a20000000p+0, 0x1.f72e29f84325cp-28, /* 2^(42/128) */
    0x1.431f5d8000000p+0, 0x1.50a896dc70444p-28, /* 2^(43/128) */
    0x1.44e0860000000p+0, 0x1.8624b40c4dbd0p-30, /* 2^(44/128) */
    0x1.46a41e8000000p+0, 0x1.474015dc944bdp-26, /* 2^(45/128) */
    0x1.486a2b0000000p+0, 0x1.704f3404f068fp-26, /* 2^(46/128) */
    0x1.4a32af0000000p+0, 0x1.afa7bcce5b17ap-29, /* 2^(47/128) */
    0x1.4bfdad0000000p+0, 0x1.4d8a89c750e5fp-26, /* 2^(48/128) */
    0x1.4dcb298000000p+0, 0x1.fddd0d63b36efp-28, /* 2^(49/128) */
    0x1.4f9b270000000p+0, 0x1.a74b29ab4cf63p-26, /* 2^(50/128) */
    0x1.516daa0000000p+0, 0x1.67b320e0897a9p-27, /* 2^(51/128) */
    0x1.5342b50000000p+0, 0x1.a753e077c2a0fp-26, /* 2^(52/128) */
    0x1.551a4c8000000p+0, 0x1.2ec9076297631p-27, /* 2^(53/128) */
    0x1.56f4730000000p+0, 0x1.ad49f699bb2c0p-26, /* 2^(54/128) */
    0x1.58d12d0000000p+0, 0x1.25f1ff494af0bp-26, /* 2^(55/128) */
    0x1.5ab07d8000000p+0, 0x1.52150a56324c0p-26, /* 2^(56/128) */
    0x1.5c92688000000p+0, 0x1.2ca35b80e258ep-27, /* 2^(57/128) */
    0x1.5e76f10000000p+0, 0x1.6b48521ba6f93p-26, /* 2^(58/128) */
    0x1.605e1b8000000p+0, 0x1.76dc08b076f59p-28, /* 2^(59/128) */
    0x1.6247eb0000000p+0, 0x1.d2ac258f87d03p-31, /* 2^(60/128) */
    0x1.6434630000000p+0, 0x1.3330c7f1dbe1cp-26, /* 2^(61/128) */
    0x1.6623880000000p+0, 0x1.2a91124893ecfp-27, /* 2^(62/128) */
    0x1.68155d0000000p+0, 0x1.132a5cc20715dp-26, /* 2^(63/128) */
    0x1.6a09e60000000p+0, 0x1.9fcef32422cbfp-26, /* 2^(64/128) */
    0x1.6c01270000000p+0, 0x1.42f6afbb5daa6p-26, /* 2^(65/128) */
    0x1.6dfb238000000p+0, 0x1.19468bbc8838bp-26, /* 2^(66/128) */
    0x1.6ff7df8000000p+0, 0x1.519483cf87e1bp-28, /* 2^(67/128) */
    0x1.71f75e8000000p+0, 0x1.d8bee7ba46e1ep-29, /* 2^(68/128) */
    0x1.73f9a48000000p+0, 0x1.4b02e77ab934ap-29, /* 2^(69/128) */
    0x1.75feb50000000p+0, 0x1.9099f22fdba6bp-26, /* 2^(70/128) */
    0x1.7806948000000p+0, 0x1.f7974fd866b81p-26, /* 2^(71/128) */
    0x1.7a11470000000p+0, 0x1.f580c36bea881p-27, /* 2^(72/128) */
    0x1.7c1ed00000000p+0, 0x1.30c1327c49334p-28, /* 2^(73/128) */
    0x1.7e2f330000000p+0, 0x1.b3d398841740bp-26, /* 2^(74/128) */
    0x1.8042750000000p+0, 0x1.0f86846d8379ap-26, /* 2^(75/128) */
    0x1.8258998000000p+0, 0x1.4cce128acf88bp-28, /* 2^(76/128) */
    0x1.8471a40000000p+0, 0x1.88f1eb3394bdbp-26, /* 2^(77/128) */
    0x1.868d998000000p+0, 0x1.a2497640720edp-27, /* 2^(78/128) */
    0x1.88ac7d8000000p+0, 0x1.8a669966530bdp-28, /* 2^(79/128) */
    0x1.8ace540000000p+0, 0x1.15506dadd3e2bp-27, /* 2^(80/128) */
    0x1.8cf3210000000p+0, 0x1.ad5122fbcaa87p-26, /* 2^(81/128) */
    0x1.8f1ae98000000p+0, 0x1.1577362b98274p-28, /* 2^(82/128) */
    0x1.9145b08000000p+0, 0x1.c8ffe2c4530dap-27, /* 2^(83/128) */
    0x1.93737b0000000p+0, 0x1.9b8bc9e8a0388p-29, /* 2^(84/128) */
    0x1.95a44c8000000p+0, 0x1.e4290774da41bp-27, /* 2^(85/128) */
    0x1.97d8298000000p+0, 0x1.f79393e2e7a48p-26, /* 2^(86/128) */
    0x1.9a0f170000000p+0, 0x1.940f737462137p-29, /* 2^(87/128) */
    0x1.9c49180000000p+0, 0x1.51f8480e3e236p-27, /* 2^(88/128) */
    0x1.9e86318000000p+0, 0x1.e323231824ca8p-28, /* 2^(89/128) */
    0x1.a0c6678000000p+0, 0x1.aef2b2594d6d4p-27, /* 2^(90/128) */
    0x1.a309be8000000p+0, 0x1.128b4cd6305c8p-26, /* 2^(91/128) */
    0x1.a5503b0000000p+0, 0x1.1f12ae45a1225p-27, /* 2^(92/128) */
    0x1.a799e10000000p+0, 0x1.9859ac3796fd9p-27, /* 2^(93/128) */
    0x1.a9e6b50000000p+0, 0x1.5e7f6fd0fac91p-26, /* 2^(94/128) */
    0x1.ac36bb8000000p+0, 0x1.f4fcde7036e5ap-26, /* 2^(95/128) */
    0x1.ae89f98000000p+0, 0x1.5ad3ad5e8734dp-28, /* 2^(96/128) */
    0x1.b0e0728000000p+0, 0x1.8db66590842adp-28, /* 2^(97/128) */
    0x1.b33a2b8000000p+0, 0x1.3c57ebdaff43ap-30, /* 2^(98/128) */
    0x1.b597288000000p+0, 0x1.79564e638e204p-26, /* 2^(99/128) */
    0x1.b7f76f0000000p+0, 0x1.7daf237553d84p-27, /* 2^(100/128) */
    0x1.ba5b030000000p+0, 0x1.420c930819679p-29, /* 2^(101/128) */
    0x1.bcc1e90000000p+0, 0x1.2f074891ee83dp-30, /* 2^(102/128) */
    0x1.bf2c258000000p+0, 0x1.eb8f0442046b8p-27, /* 2^(103/128) */
    0x1.c199bd8000000p+0, 0x1.6154a7088832cp-26, /* 2^(104/128) */
    0x1.c40ab58000000p+0, 0x1.fff41e9b4537ep-26, /* 2^(105/128) */
    0x1.c67f128000000p+0, 0x1.95f452d2884e0p-26, /* 2^(106/128) */
    0x1.c8f6d90000000p+0, 0x1.01b9ed446b2f1p-26, /* 2^(107/128) */
    0x1.cb720d8000000p+0, 0x1.3be41a4540f2fp-26, /* 2^(108/128) */
    0x1.cdf0b50000000p+0, 0x1.5770fe7113e25p-26, /* 2^(109/128) */
    0x1.d072d48000000p+0, 0x1.03c4bdc687918p-27, /* 2^(110/128) */
    0x1.d2f8708000000p+0, 0x1.b13e315bc2473p-33, /* 2^(111/128) */
    0x1.d5818d8000000p+0, 0x1.3ee921c976817p-26, /* 2^(112/128) */
    0x1.d80e310000000p+0, 0x1.b260e5eee13e7p-26, /* 2^(113/128) */
    0x1.da9e600000000p+0, 0x1.ed9942b84600dp-27, /* 2^(114/128) */
    0x1.dd321f0000000p+0, 0x1.80da3025b4aefp-27, /* 2^(115/128) */
    0x1.dfc9730000000p+0, 0x1.bdcdaf5cb4656p-27, /* 2^(116/128) */
    0x1.e264610000000p+0, 0x1.3d684a2849d88p-26, /* 2^(117/128) */
    0x1.e502ee0000000p+0, 0x1.e2cffd89cf44cp-26, /* 2^(118/128) */
    0x1.e7a51f8000000p+0, 0x1.e3a641a5aa459p-27, /* 2^(119/128) */
    0x1.ea4afa0000000p+0, 0x1.52486cc2c7b9dp-27, /* 2^(120/128) */
    0x1.ecf4828000000p+0, 0x1.6399fc236c0c5p-26, /* 2^(121/128) */
    0x1.efa1be8000000p+0, 0x1.985689ddc7f48p-26, /* 2^(122/128) */
    0x1.f252b30000000p+0, 0x1.daeea5d3a1a5cp-26, /* 2^(123/128) */
    0x1.f507658000000p+0, 0x1.b722a033a7c26p-27, /* 2^(124/128) */
    0x1.f7bfda8000000p+0, 0x1.672f84e244ed3p-26, /* 2^(125/128) */
    0x1.fa7c180000000p+0, 0x1.9e90d82e90a7ep-28, /* 2^(126/128) */
    0x1.fd3c228000000p+0, 0x1.c7b8f884badd2p-27, /* 2^(127/128) */
};
static const double tovrane_cr_log_table[387] = {
    0x1.0000000000000p+0, 0x0p+0, 0x0p+0, /* i = 0: c, -log(c) */
    0x1.fc07f00000000p-1, 0x1.fe02b6b106791p-8, -0x1.e44b538c673f4p-67, /* i = 1: c, -log(c) */
    0x1.f81f820000000p-1, 0x1.fc0a890fc03e4p-7, 0x1.f3db4e851a025p-64, /* i = 2: c, -log(c) */
    0x1.f4465a0000000p-1, 0x1.7b91acfd5b11cp-6, 0x1.893fa9f13608bp-61, /* i = 3: c, -log(c) */
    0x1.f07c1f0000000p-1, 0x1.f829b1e783300p-6, 0x1.b3e3f05074478p-60, /* i = 4: c, -log(c) */
    0x1.ecc07b0000000p-1, 0x1.39e87ebfebd62p-5, 0x1.a015b48db63c3p-61, /* i = 5: c, -log(c) */
    0x1.e9131a8000000p-1, 0x1.774593832dd01p-5, -0x1.e32c3401eed68p-59, /* i = 6: c, -log(c) */
    0x1.e573ac8000000p-1, 0x1.b42dd821971bfp-5, 0x1.59a2992e6c2f1p-62, /* i = 7: c, -log(c) */
    0x1.e1e1e20000000p-1, 0x1.f0a30a01162a7p-5, 0x1.85f3259b11022p-59, /* i = 8: c, -log(c) */
    0x1.de5d6e0000000p-1, 0x1.1653710a37ae3p-4, 0x1.5312e25359440p-59, /* i = 9: c, -log(c) */
    0x1.dae6078000000p-1, 0x1.341d78b1bd1d1p-4, -0x1.8733e45d5aeccp-59, /* i = 10: c, -log(c) */
    0x1.d77b658000000p-1, 0x1.51b0722861841p-4, -0x1.70e36b7460d84p-65, /* i = 11: c, -log(c) */
    0x1.d41d420000000p-1, 0x1.6f0d272e56b4dp-4, -0x1.106d99604b992p-58, /* i = 12: c, -log(c) */
    0x1.d0cb590000000p-1, 0x1.8c345d1319b21p-4, 0x1.165a151e21805p-63, /* i = 13: c, -log(c) */
    0x1.cd85688000000p-1, 0x1.a926d434ad564p-4, -0x1.c9d0b751c3157p-58, /* i = 14: c, -log(c) */
    0x1.ca4b308000000p-1, 0x1.c5e5477dbc744p-4, 0x1.4fb0bef4db62fp-59, /* i = 15: c, -log(c) */
    0x1.c71c720000000p-1, 0x1.e27074e2af2e8p-4, -0x1.615782ac8ac09p-60, /* i = 16: c, -log(c) */
    0x1.c3f8f00000000p-1, 0x1.fec9141dbeabbp-4, 0x1.51728cfa743d2p-59, /* i = 17: c, -log(c) */
    0x1.c0e0700000000p-1, 0x1.0d77e8cd08e5ap-3, 0x1.9a5dc63e58601p-57, /* i = 18: c, -log(c) */
    0x1.bdd2b88000000p-1, 0x1.1b72adc6f67a0p-3, 0x1.765811ab86d64p-57, /* i = 19: c, -log(c) */
    0x1.bacf918000000p-1, 0x1.29552e91ff524p-3, 0x1.682ee2fb6fb7ep-58, /* i = 20: c, -log(c) */
    0x1.b7d6c40000000p-1, 0x1.371fc161e8f75p-3, -0x1.80c9a4ff5c905p-57, /* i = 21: c, -log(c) */
    0x1.b4e81b8000000p-1, 0x1.44d2b5e4b7d1fp-3, 0x1.d09eca08bd465p-58, /* i = 22: c, -log(c) */
    0x1.b203640000000p-1, 0x1.526e5e5a1b438p-3, -0x1.646ff8a44628fp-57, /* i = 23: c, -log(c) */
    0x1.af286c0000000p-1, 0x1.5ff3060a793d5p-3, -0x1.bc60f05a71a18p-58, /* i = 24: c, -log(c) */
    0x1.ac57018000000p-1, 0x1.6d60ff459d21dp-3, 0x1.e723b34352a64p-58, /* i = 25: c, -log(c) */
    0x1.a98ef60000000p-1, 0x1.7ab890410d909p-3, 0x1.fe36b2d74b0b3p-59, /* i = 26: c, -log(c) */
    0x1.a6d01a8000000p-1, 0x1.87fa05f60c911p-3, -0x1.3b3fdbfdfec45p-57, /* i = 27: c, -log(c) */
    0x1.a41a418000000p-1, 0x1.9525aa7f456b5p-3, -0x1.0becf83d89cbep-59, /* i = 28: c, -log(c) */
    0x1.a16d3f8000000p-1, 0x1.a23bc2722b563p-3, 0x1.371c46c9dad0ep-57, /* i = 29: c, -log(c) */
    0x1.9ec8e98000000p-1, 0x1.af3c94000bff4p-3, -0x1.53c67fdaa4218p-57, /* i = 30: c, -log(c) */
    0x1.9c2d150000000p-1, 0x1.bc2866ead8cd6p-3, 0x1.20e73a20c1255p-57, /* i = 31: c, -log(c) */
    0x1.9999998000000p-1, 0x1.c8ff7cf9a9a22p-3, -0x1.3da27de62559cp-59, /* i = 32: c, -log(c) */
    0x1.970e4f8000000p-1, 0x1.d5c216b8fbb91p-3, 0x1.6e843597e4e95p-57, /* i = 33: c, -log(c) */
    0x1.948b100000000p-1, 0x1.e27075e2af2e7p-3, -0x1.61578157356b5p-59, /* i = 34: c, -log(c) */
    0x1.920fb48000000p-1, 0x1.ef0add51c5937p-3, -0x1.615c869ea6c9ep-57, /* i = 35: c, -log(c) */
    0x1.8f9c190000000p-1, 0x1.fb9186b5e3e2bp-3, -0x1.baaae64f4c576p-57, /* i = 36: c, -log(c) */
    0x1.8d30190000000p-1, 0x1.040258d74d041p-2, 0x1.1009ef231643fp-56, /* i = 37: c, -log(c) */
    0x1.8acb910000000p-1, 0x1.0a324e0f390e3p-2, 0x1.8fcfde8019c03p-56, /* i = 38: c, -log(c) */
    0x1.886e5f0000000p-1, 0x1.1058bfb6e4ad5p-2, 0x1.ebfa0ab694872p-58, /* i = 39: c, -log(c) */
    0x1.8618618000000p-1, 0x1.1675cacaba60ep-2, 0x1.6731f55d970e1p-60, /* i = 40: c, -log(c) */
    0x1.83c9778000000p-1, 0x1.1c898c88999fbp-2, 0x1.853a39f32543cp-56, /* i = 41: c, -log(c) */
    0x1.8181818000000p-1, 0x1.22941fc0f7966p-2, -0x1.7675eb096235ap-56, /* i = 42: c, -log(c) */
    0x1.7f40600000000p-1, 0x1.2895a0bde86a4p-2, -0x1.0a5b682d74d38p-57, /* i = 43: c, -log(c) */
    0x1.7d05f40000000p-1, 0x1.2e8e2bee11d31p-2, -0x1.0f4cdb90968a4p-56, /* i = 44: c, -log(c) */
    0x1.7ad2208000000p-1, 0x1.347dd9cf87d55p-2, -0x1.e7298afcac144p-58, /* i = 45: c, -log(c) */
    0x1.78a4c80000000p-1, 0x1.3a64c596945eap-2, -0x1.8d0ca31369da2p-58, /* i = 46: c, -log(c) */
    0x1.767dce8000000p-1, 0x1.404307c26a7e5p-2, -0x1.aeafb6653d5c2p-56, /* i = 47: c, -log(c) */
    0x1.745d178000000p-1, 0x1.4618bb81c5ec3p-2, 0x1.142dec8b779c8p-56, /* i = 48: c, -log(c) */
    0x1.7242880000000p-1, 0x1.4be5f937778a1p-2, -0x1.cb366b633ad24p-58, /* i = 49: c, -log(c) */
    0x1.702e060000000p-1, 0x1.51aad7c2df82ep-2, -0x1.0db0aebabfed6p-60, /* i = 50: c, -log(c) */
    0x1.6e1f768000000p-1, 0x1.5767720655a6dp-2, -0x1.3752498789492p-60, /* i = 51: c, -log(c) */
    0x1.6c16c18000000p-1, 0x1.5d1bdbbd809cap-2, 0x1.a436383a35536p-56, /* i = 52: c, -log(c) */
    0x1.6a13cd0000000p-1, -0x1.63003077aac49p-2, -0x1.f6319c926bf33p-58, /* i = 53: c, -log(2c) */
    0x1.6816818000000p-1, -0x1.5d5bde3995f30p-2, 0x1.f5c1148655df8p-56, /* i = 54: c, -log(2c) */
    0x1.661ec68000000p-1, -0x1.57bf74d28d1fbp-2, 0x1.e3a468c7ff907p-56, /* i = 55: c, -log(2c) */
    0x1.642c858000000p-1, -0x1.522ae0438a3d8p-2, 0x1.0fbf4d9e934bdp-56, /* i = 56: c, -log(2c) */
    0x1.623fa78000000p-1, -0x1.4c9e0a0f72c3cp-2, 0x1.0d5b0ad4ade84p-57, /* i = 57: c, -log(2c) */
    0x1.6058160000000p-1, -0x1.4718dc171c41bp-2, -0x1.0fb4c14b01999p-60, /* i = 58: c, -log(2c) */
    0x1.5e75bb8000000p-1, -0x1.419b42175e8c7p-2, -0x1.66f6486bd7478p-58, /* i = 59: c, -log(2c) */
    0x1.5c98828000000p-1, -0x1.3c2526cb33183p-2, 0x1.39a4fd6241d8ep-57, /* i = 60: c, -log(2c) */
    0x1.5ac0568000000p-1, -0x1.36b676dde1116p-2, -0x1.3d4c3c23b0f47p-56, /* i = 61: c, -log(2c) */
    0x1.58ed230000000p-1, -0x1.314f1e0535ce4p-2, 0x1.4f69909ea43dcp-56, /* i = 62: c, -log(2c) */
    0x1.571ed40000000p-1, -0x1.2bef087dc9353p-2, 0x1.4adad78e9b5dep-56, /* i = 63: c, -log(2c) */
    0x1.5555558000000p-1, -0x1.269621934db92p-2, 0x1.f1051fb7a52afp-60, /* i = 64: c, -log(2c) */
    0x1.5390948000000p-1, -0x1.214456a2eb8d4p-2, -0x1.736e91aac475fp-57, /* i = 65: c, -log(2c) */
    0x1.51d07e8000000p-1, -0x1.1bf995a9a6b94p-2, -0x1.1228a3a707c43p-56, /* i = 66: c, -log(2c) */
    0x1.5015018000000p-1, -0x1.16b5cd4ccfb73p-2, 0x1.33242d356e621p-56, /* i = 67: c, -log(2c) */
    0x1.4e5e0a8000000p-1, -0x1.1178e84a7e47cp-2, 0x1.7263a5ed81be6p-57, /* i = 68: c, -log(2c) */
    0x1.4cab888000000p-1, -0x1.0c42d6a0162e3p-2, -0x1.cd63cedec4f72p-61, /* i = 69: c, -log(2c) */
    0x1.4afd6a0000000p-1, -0x1.071385f4d5862p-2, -0x1.c5b16ed4d3be3p-56, /* i = 70: c, -log(2c) */
    0x1.49539e0000000p-1, -0x1.01eae4aa6c690p-2, 0x1.141487e43eecap-58, /* i = 71: c, -log(2c) */
    0x1.47ae148000000p-1, -0x1.f991c6eb3b379p-3, -0x1.e665066fc2b4cp-57, /* i = 72: c, -log(2c) */
    0x1.460cbc8000000p-1, -0x1.ef5ade51cffe6p-3, 0x1.092b2ddc705f6p-58, /* i = 73: c, -log(2c) */
    0x1.446f868000000p-1, -0x1.e530f10671011p-3, -0x1.e7605959b03f5p-63, /* i = 74: c, -log(2c) */
    0x1.42d6628000000p-1, -0x1.db13dbe94893fp-3, -0x1.e0c8ea85f3fb1p-57, /* i = 75: c, -log(2c) */
    0x1.4141418000000p-1, -0x1.d10380b655e79p-3, 0x1.8e75b1e0ce42ep-59, /* i = 76: c, -log(2c) */
    0x1.3fb0140000000p-1, -0x1.c6ffbc8f00f71p-3, 0x1.9e58b2c54f9fap-57, /* i = 77: c, -log(2c) */
    0x1.3e22cc0000000p-1, -0x1.bd0874c3bd8abp-3, -0x1.fba6ac93f4d84p-57, /* i = 78: c, -log(2c) */
    0x1.3c995a8000000p-1, -0x1.b31d86e1bce3bp-3, 0x1.7993aa431cffap-57, /* i = 79: c, -log(2c) */
    0x1.3b13b10000000p-1, -0x1.a93ed248ad9e1p-3, -0x1.795f517d2e402p-58, /* i = 80: c, -log(2c) */
    0x1.3991c30000000p-1, -0x1.9f6c420889662p-3, 0x1.db97992514607p-57, /* i = 81: c, -log(2c) */
    0x1.3813810000000p-1, -0x1.95a5ac5f7017dp-3, -0x1.18589d09849c7p-59, /* i = 82: c, -log(2c) */
    0x1.3698df0000000p-1, -0x1.8beafd1b8fe8ap-3, 0x1.7e2abba4a62e3p-57, /* i = 83: c, -log(2c) */
    0x1.3521cf8000000p-1, -0x1.823c15051a3c0p-3, -0x1.39a619ca30fa4p-62, /* i = 84: c, -log(2c) */
    0x1.33ae458000000p-1, -0x1.7898d6f044c71p-3, -0x1.3b87b67902254p-57, /* i = 85: c, -log(2c) */
    0x1.323e348000000p-1, -0x1.6f0127cf56abbp-3, 0x1.adcb38c2c9784p-58, /* i = 86: c, -log(2c) */
    0x1.30d1900000000p-1, -0x1.6574eb68c133ap-3, 0x1.3a69e1f36ee28p-57, /* i = 87: c, -log(2c) */
    0x1.2f684c0000000p-1, -0x1.5bf407b543db1p-3, 0x1.1f5b3f6b8a29ap-61, /* i = 88: c, -log(2c) */
    0x1.2e025c0000000p-1, -0x1.527e5e2a1b58dp-3, 0x1.38d4b41320354p-60, /* i = 89: c, -log(2c) */
    0x1.2c9fb50000000p-1, -0x1.4913d9433b560p-3, 0x1.0aab01e32cdf0p-57, /* i = 90: c, -log(2c) */
    0x1.2b404b0000000p-1, -0x1.3fb45ba1928cap-3, 0x1.a5f9a60746c09p-59, /* i = 91: c, -log(2c) */
    0x1.29e4128000000p-1, -0x1.365fca3159016p-3, 0x1.e55f72fffb2ffp-57, /* i = 92: c, -log(2c) */
    0x1.288b010000000p-1, -0x1.2d160fb068139p-3, 0x1.6dcd20027f206p-57, /* i = 93: c, -log(2c) */
    0x1.27350b8000000p-1, -0x1.23d7126c9c202p-3, 0x1.9f38161136814p-57, /* i = 94: c, -log(2c) */
    0x1.25e2270000000p-1, -0x1.1aa2b7aa3f72ap-3, 0x1.45778ecf60d15p-58, /* i = 95: c, -log(2c) */
    0x1.2492490000000p-1, -0x1.1178e7227e47bp-3, 0x1.0e63a69ac713cp-58, /* i = 96: c, -log(2c) */
    0x1.2345678000000p-1, -0x1.08598b15e3a06p-3, -0x1.da4ff66e3aa23p-57, /* i = 97: c, -log(2c) */
    0x1.21fb780000000p-1, -0x1.fe89129dbd565p-4, -0x1.4d82f752c5c5dp-60, /* i = 98: c, -log(2c) */
    0x1.20b4710000000p-1, -0x1.ec739b60a111bp-4, 0x1.235fc9d8dc6a6p-58, /* i = 99: c, -log(2c) */
    0x1.1f70480000000p-1, -0x1.da727838446a0p-4, -0x1.401fa7c1ddac2p-58, /* i = 100: c, -log(2c) */
    0x1.1e2ef38000000p-1, -0x1.c8857d33c4b1fp-4, -0x1.7e19669bf5e03p-59, /* i = 101: c, -log(2c) */
    0x1.1cf06b0000000p-1, -0x1.b6ac8afad5b1ap-4, 0x1.882bf69c2fd7bp-58, /* i = 102: c, -log(2c) */
    0x1.1bb4a40000000p-1, -0x1.a4e763cb1bc38p-4, 0x1.7b5ca204397afp-58, /* i = 103: c, -log(2c) */
    0x1.1a7b960000000p-1, -0x1.9335e4d594988p-4, -0x1.70eaf4f4bbbe8p-59, /* i = 104: c, -log(2c) */
    0x1.1945380000000p-1, -0x1.8197e2740e3f0p-4, 0x1.1834803aef5a0p-62, /* i = 105: c, -log(2c) */
    0x1.1811810000000p-1, -0x1.700d2f4eac0e0p-4, -0x1.36a670c61e13ap-63, /* i = 106: c, -log(2c) */
    0x1.16e0688000000p-1, -0x1.5e95a3b1791cbp-4, 0x1.71f174b66bb41p-59, /* i = 107: c, -log(2c) */
    0x1.15b1e60000000p-1, -0x1.4d31165207eacp-4, -0x1.ed3e85945daedp-59, /* i = 108: c, -log(2c) */
    0x1.1485f10000000p-1, -0x1.3bdf5c4d1ee63p-4, 0x1.d4b448e34bb26p-58, /* i = 109: c, -log(2c) */
    0x1.135c810000000p-1, -0x1.2aa04924717a4p-4, 0x1.6574e3c568fddp-60, /* i = 110: c, -log(2c) */
    0x1.12358e8000000p-1, -0x1.1973bdac65567p-4, 0x1.6f2c1b38be3d0p-58, /* i = 111: c, -log(2c) */
    0x1.1111110000000p-1, -0x1.08598a59e3a06p-4, -0x1.147fb2d3f5bc3p-61, /* i = 112: c, -log(2c) */
    0x1.0fef010000000p-1, -0x1.eea31a206b87bp-5, 0x1.849f92bd46cd9p-60, /* i = 113: c, -log(2c) */
    0x1.0ecf568000000p-1, -0x1.ccb7357ddb2bep-5, 0x1.223ee2adb1500p-61, /* i = 114: c, -log(2c) */
    0x1.0db20a8000000p-1, -0x1.aaef2bffb10fcp-5, 0x1.7056226b5afe7p-60, /* i = 115: c, -log(2c) */
    0x1.0c97150000000p-1, -0x1.894aa1c9fb343p-5, -0x1.28be97675f792p-60, /* i = 116: c, -log(2c) */
    0x1.0b7e6f0000000p-1, -0x1.67c9568d4bb4bp-5, 0x1.5fec1154444bep-59, /* i = 117: c, -log(2c) */
    0x1.0a68108000000p-1, -0x1.466ae8a2de3e4p-5, -0x1.9c520bf7783a8p-60, /* i = 118: c, -log(2c) */
    0x1.0953f38000000p-1, -0x1.252f3108d183ep-5, 0x1.557f794cdfe6bp-59, /* i = 119: c, -log(2c) */
    0x1.0842108000000p-1, -0x1.0415d81e74444p-5, -0x1.805cf1d6a8b77p-59, /* i = 120: c, -log(2c) */
    0x1.0732608000000p-1, -0x1.c63d25e14aae8p-6, 0x1.30030e0c7b2e2p-60, /* i = 121: c, -log(2c) */
    0x1.0624dd0000000p-1, -0x1.8492470c8caaep-6, -0x1.cda4f65160658p-65, /* i = 122: c, -log(2c) */
    0x1.05197f8000000p-1, -0x1.432a92f980cc1p-6, 0x1.bedaf38fb0c3dp-60, /* i = 123: c, -log(2c) */
    0x1.0410410000000p-1, -0x1.0205648935847p-6, -0x1.4f91d08032393p-61, /* i = 124: c, -log(2c) */
    0x1.03091b8000000p-1, -0x1.8244a0f88a28ap-7, 0x1.c34e801e5cbf7p-62, /* i = 125: c, -log(2c) */
    0x1.0204080000000p-1, -0x1.01014f588de6dp-7, -0x1.46662bec2797ap-62, /* i = 126: c, -log(2c) */
    0x1.0101010000000p-1, -0x1.0080549588b35p-8, -0x1.d96638cf4e121p-62, /* i = 127: c, -log(2c) */
    0x1.0000000000000p-1, 0x0p+0, 0x0p+0, /* i = 128: c, -log(2c) */
};
/* tables:end */

/*
 * tovrane_cr_exp_approx, tovrane_cr_exp_core - exp(xh + xl), |xl| <=
 * 2^-52 |xh| (xl = 0 unless withLow), xh in [2^-54, 710], or below it down
 * to -745.2 (subnormal results; not when normalOnly, which |xh| < 708
 * allows), with inputError a bound on the absolute error of xh + xl (0 for
 * exp itself): the first gives (s + lo) 2^k, the second rounds it.
 *
 * Method: xh + xl = (128k + j) ln2/128 + r with 128k + j the nearest
 * integer n to xh*128/ln2 and |r| <= ln2/256 (1 + 2^-36). ln2/128 is
 * ln2NHigh + ln2NLow, ln2NHigh of 35 bits: n*ln2NHigh is exact, and so is
 * xh - n*ln2NHigh (both multiples of 2^-61 when n != 0, the difference
 * below 2^-8.5). exp(r) = 1 + r + q, q the Taylor terms r^2/2 .. r^6/720
 * (the rest below 2^-72), times T = 2^(j/128) = Th + Tl from the table,
 * Th of 26 bits and Tl the rest (to 2^-80 relative): Th*r is exact as Th
 * times r's 26-bit high part (in s + se) plus Th times its 27-bit rest;
 * the other terms, below 2^-17 T, are summed in binary64.
 *
 * Error of s + lo against T exp(r), relative: 2^-71.06 each from r^2, from
 * T rounded to binary64, from T r^2 and its product with the quadratic
 * part, from that part and from the two last sums; the truncation 2^-72,
 * Th re r left out 2^-70, the reduction 2^-78, the quartic part and the
 * small sums 2^-79 each: below 2^-67.7 in all. The test takes 2^-67, of
 * which the roundings of lo +- bound may take an eighth, plus inputError:
 * exp(t + d) = exp(t)(1 + d + ...).
 *
 * Rounding: every value within the bound must round to one double; at
 * k <= -1022 the result is subnormal (or just above 2^-1022) and rounds to
 * a multiple of 2^-1074, decided on (s + lo) 2^(k+1074) the same way.
 *
 * Returns 1 with the correctly rounded result in *result, 0 when the bound
 * leaves it open.
 */
static inline void tovrane_cr_exp_approx(double xh, double xl, int withLow, double *sOut, double *loOut, int *kOut)
{
    const double invLn2N = 0x1.71547652b82fep+7;   /* 128/ln2 */
    const double shifter = 0x1.8p52;               /* z + shifter holds round(z) in its low bits */
    const double ln2NHigh = 0x1.62e42fefc0000p-8;  /* ln2/128, 35 bits */
    const double ln2NLow = -0x1.c610ca86c3899p-44; /* ln2/128 - ln2NHigh; the rest is 2^-98 */
    const double sixth = 0x1.5555555555555p-3;     /* 1/6 */
    const double in24 = 0x1.5555555555555p-5;      /* 1/24 */
    const double in120 = 0x1.1111111111111p-7;     /* 1/120 */
    const double in720 = 0x1.6c16c16c16c17p-10;    /* 1/720 */

    const double shifted = xh * invLn2N + shifter;
    const int32_t n = (int32_t)(uint32_t)tovrane_cr_bits(shifted);
    const double nd = shifted - shifter;
    *kOut = n >> 7; /* floor(n/128): an arithmetic shift on every target */
    const double *entry = tovrane_cr_exp2_table + 2 * ((uint32_t)n & 127u);
    const double th = entry[0], tl = entry[1];
    const double rh = xh - nd * ln2NHigh;
    const double rl = withLow ? xl - nd * ln2NLow : nd * -ln2NLow;
    /* Exact when |rh| >= |rl|; else both are below 2^-26 and the sum's
     * error below 2^-78. */
    double r, re;
    tovrane_cr_fast_two_sum(rh, rl, &r, &re);

    /* Th*r = a + Th*rLow, both exact. */
    const double rHigh = tovrane_cr_high26(r);
    const double a = th * rHigh;
    double s, se;
    tovrane_cr_fast_two_sum(th, a, &s, &se);

    /* exp(r + re) = 1 + r + q + re: q = r^2 (1/2 + r/6 + r^2/24 + r^3/120 + r^4/720). */
    const double r2 = r * r;
    const double tr2 = (th + tl) * r2;
    const double quadratic = tr2 * (0.5 + r * sixth);                      /* T (r^2/2 + r^3/6) */
    const double quartic = (tr2 * r2) * ((in24 + r * in120) + r2 * in720); /* T (r^4/24 + ...) */
    const double early = se + (th * (r - rHigh) + (tl * (1.0 + r) + th * re));
    const double lo = early + (quadratic + quartic);
    *sOut = s;
    *loOut = lo;
}

static inline int tovrane_cr_exp_core(double xh, double xl, double inputError, int withLow, int normalOnly,
                                      double *result)
{
    const double fastBound = 0x1p-67; /* relative error bound of s + lo, with margin */
    if (inputError > 0x1p-20) return 0;
    double s, lo;
    int k;
    tovrane_cr_exp_approx(xh, xl, withLow, &s, &lo, &k);
    const double bound = fastBound + inputError * (1.0 + 0x1p-10);

    if (normalOnly || k > -1022) {
        /* Decided when both ends of the bound round alike; then s + lo,
         * between them, rounds so too (and is ready sooner). */
        const double err = s * bound;
        if (s + (lo + err) != s + (lo - err)) return 0;
        const double sum = s + lo;
        *result = normalOnly || k <= 1023 ? sum * tovrane_cr_pow2(k) : (sum * 0x1p1023) * 2.0;
        return 1;
    }

    /* Below 2^-1021: the nearest multiple of 2^-1074, N, of
     * S = (s + lo) 2^m, m = k + 1074 in [-2, 52]. */
    double sn, ln;
    tovrane_cr_fast_two_sum(s, lo, &sn, &ln);
    const double scale = tovrane_cr_pow2(k + 1022) * 0x1p52; /* 2^m, exact */
    const double big = sn * scale;
    const double small = ln * scale;
    const double nearest = big >= 0x1p52 ? big : (big + 0x1p52) - 0x1p52; /* round(big) */
    double g, ge;
    tovrane_cr_two_sum(big - nearest, small, &g, &ge); /* S - round(big), |.| <= 1/2 + 2^-52 */
    const double err = big * bound;
    const double above = (g - 0.5) + ge; /* exact first step for g >= 1/4 */
    const double below = (g + 0.5) + ge;
    double count;
    if (above > err) {
        count = nearest + 1.0;
    } else if (above < -err && below > err) {
        count = nearest;
    } else if (below < -err) {
        count = nearest - 1.0;
    } else {
        return 0;
    }
    *result = count * 0x1p-1074; /* exact: a multiple of 2^-1074 below 2^-1021 */
    return 1;
}

/*
 * tovrane_cr_exp_quick_approx, tovrane_cr_exp_quick - exp(xh + xl) as
 * tovrane_cr_exp_core, for |xh| in [2^-54, 708) (normal results), in
 * binary64 but for T's exact head: (Th + lo) 2^k, then rounded. A first
 * try that decides about 97 arguments in 100 at half the cost.
 *
 * Method: the same reduction and table; exp(r) = 1 + r + q with q the
 * Taylor terms r^2/2 .. r^5/120; T exp(r) = Th + lo, lo = Tl + T r + T q
 * with T = Th + Tl rounded to binary64.
 *
 * Error of Th + lo, relative: 2^-61.5 each from r rounded, T rounded, T r,
 * Tl + T r and the last sum, and the truncation 2^-60.66: below 2^-58.74.
 * The test takes 2^-58, the roundings of lo +- bound taking up to 2^-61.5.
 */
static inline void tovrane_cr_exp_quick_approx(double xh, double xl, int withLow, double *thOut, double *loOut, int *kOut)
{
    const double invLn2N = 0x1.71547652b82fep+7;   /* 128/ln2 */
    const double shifter = 0x1.8p52;               /* z + shifter holds round(z) in its low bits */
    const double ln2NHigh = 0x1.62e42fefc0000p-8;  /* ln2/128, 35 bits */
    const double ln2NLow = -0x1.c610ca86c3899p-44; /* ln2/128 - ln2NHigh */
    const double sixth = 0x1.5555555555555p-3;     /* 1/6 */
    const double in24 = 0x1.5555555555555p-5;      /* 1/24 */
    const double in120 = 0x1.1111111111111p-7;     /* 1/120 */

    const double shifted = xh * invLn2N + shifter;
    const int32_t n = (int32_t)(uint32_t)tovrane_cr_bits(shifted);
    const double nd = shifted - shifter;
    const double *entry = tovrane_cr_exp2_table + 2 * ((uint32_t)n & 127u);
    const double th = entry[0], tl = entry[1];
    const double r = (xh - nd * ln2NHigh) + (withLow ? xl - nd * ln2NLow : nd * -ln2NLow);
    const double t = th + tl;
    const double r2 = r * r;
    *loOut = (tl + t * r) + (t * r2) * ((0.5 + r * sixth) + r2 * (in24 + r * in120));
    *thOut = th;
    *kOut = n >> 7;
}

static inline int tovrane_cr_exp_quick(double xh, double xl, double inputError, int withLow, double *result)
{
    const double quickBound = 0x1p-58; /* relative error bound of Th + lo, with margin */
    double th, lo;
    int k;
    tovrane_cr_exp_quick_approx(xh, xl, withLow, &th, &lo, &k);
    const double err = th * (quickBound + inputError * (1.0 + 0x1p-10));
    if (th + (lo + err) != th + (lo - err)) return 0;
    *result = (th + lo) * tovrane_cr_pow2(k);
    return 1;
}

/* The whole range of tovrane_cr_exp_core, for callers that reach its ends. */
static inline int tovrane_cr_exp_fast(double xh, double xl, double inputError, double *result)
{
    return tovrane_cr_exp_core(xh, xl, inputError, 1, 0, result);
}

/*
 * tovrane_cr_log_fast - log(x) as lh + ll for finite x > 0, with *error a
 * bound on the absolute error of lh + ll. Not normalised: |ll| <= 2^-9 |lh|
 * (ll holds -z^2/2 when the table's term is 0), so that the caller can
 * start on lh while ll is still being summed.
 *
 * Method: x = 2^e (1 + f), i the nearest integer to 128 f (0..128), c ~
 * 1/(1 + i/128) of 26 bits from the table, z = (1 + f) c - 1 exactly as
 * the sum of mh*c - 1 and ml*c (mh + ml = 1 + f, mh of 26 bits: both
 * products exact, the first within Sterbenz's range), |z| <= 2^-8 (1 +
 * 2^-17). log(x) = e' ln2 - log(c') + log1p(z) with c' = c, e' = e below
 * i = 53 and c' = 2c, e' = e + 1 from it, so that around 1 (i = 0 and
 * i = 128) the table's term is exactly 0 and nothing cancels.
 * log1p(z) = z - z^2/2 + z^3 (1/3 - z/4 + ... + z^6/9) (the rest below
 * |z|^10/10); z and the table's and e' ln2's high parts summed exactly, the
 * rest in binary64.
 *
 * Error: 2^-52 z^2 from z^2 and the sums of the small terms, and below
 * 2^-94 |log x| from ln2's and the table's low parts and the sums of the
 * terms below 2^-44 |log x|. *error is 2^-50 z^2: that bound with room
 * for the caller's rounding of y*ll.
 */
static inline void tovrane_cr_log_fast(double x, double *lh, double *ll, double *error)
{
    const double ln2High = 0x1.62e42fefa3800p-1; /* 42 bits: e' * ln2High is exact */
    const double ln2Low = 0x1.ef35793c76730p-45; /* ln2 - ln2High; the rest is 2^-102 */

    uint64_t u = tovrane_cr_bits(x);
    int e = (int)(u >> 52) - 1023;
    if (e == -1023) { /* subnormal */
        u = tovrane_cr_bits(x * 0x1p52);
        e = (int)(u >> 52) - 1023 - 52;
    }
    const uint64_t f = u & 0x000fffffffffffffu;
    const int i = (int)((f + (UINT64_C(1) << 44)) >> 45);
    const double m = tovrane_cr_double(f | 0x3ff0000000000000u); /* 1 + f */
    const double *entry = tovrane_cr_log_table + 3 * i;
    const double c = entry[0], tableHigh = entry[1], tableLow = entry[2];
    const double edouble = (double)(e + (i >= 53));

    const double mHigh = tovrane_cr_high26(m);
    double z, zl;
    tovrane_cr_two_sum(mHigh * c - 1.0, (m - mHigh) * c, &z, &zl);

    const double z2 = z * z;
    const double poly = ((0x1.5555555555555p-2 + z * -0x1p-2) + z2 * (0x1.999999999999ap-3 + z * -0x1.5555555555555p-3)) +
                        (z2 * z2) * ((0x1.2492492492492p-3 + z * -0x1p-3) + z2 * 0x1.c71c71c71c71cp-4);
    const double small = ((zl - zl * z) + (z2 * z) * poly) - 0.5 * z2; /* log1p(z + zl) - z */

    double s1, s1e, s2, s2e;
    tovrane_cr_two_sum(edouble * ln2High, tableHigh, &s1, &s1e);
    tovrane_cr_fast_two_sum(s1, z, &s2, &s2e); /* |s1| >= |z| unless s1 = 0 */
    *lh = s2;
    *ll = (small + (edouble * ln2Low + tableLow)) + (s1e + s2e);
    *error = 0x1p-50 * z2; /* with the caller's rounding of y*ll */
}

/* --- The slow path: fixed point in 32-bit limbs --------------------------------- */

/*
 * An unsigned fixed-point number of n limbs, least significant first: the
 * value is V 2^(-32(n-1)), the top limb its integer part. Every operation
 * truncates, an error below one unit of the last limb's last bit (an ulp).
 */
#define TOVRANE_CR_LIMBS 42

typedef struct {
    uint32_t w[TOVRANE_CR_LIMBS];
} tovrane_cr_big;

static inline void tovrane_cr_big_set(tovrane_cr_big *r, uint32_t integer, int n)
{
    memset(r->w, 0, sizeof r->w);
    r->w[n - 1] = integer;
}

static inline int tovrane_cr_big_is_zero(const tovrane_cr_big *a, int n)
{
    for (int i = 0; i < n; ++i)
        if (a->w[i] != 0) return 0;
    return 1;
}

static inline int tovrane_cr_big_cmp(const tovrane_cr_big *a, const tovrane_cr_big *b, int n)
{
    for (int i = n - 1; i >= 0; --i)
        if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
    return 0;
}

static inline void tovrane_cr_big_add(tovrane_cr_big *r, const tovrane_cr_big *a, const tovrane_cr_big *b, int n)
{
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        carry += (uint64_t)a->w[i] + b->w[i];
        r->w[i] = (uint32_t)carry;
        carry >>= 32;
    }
}

/* r = a - b, a >= b. */
static inline void tovrane_cr_big_sub(tovrane_cr_big *r, const tovrane_cr_big *a, const tovrane_cr_big *b, int n)
{
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t d = (uint64_t)a->w[i] - b->w[i] - borrow;
        r->w[i] = (uint32_t)d;
        borrow = (d >> 32) & 1;
    }
}

/* r = a * b (r may be a or b); the integer part of the product must fit in
 * one limb. */
static inline void tovrane_cr_big_mul(tovrane_cr_big *r, const tovrane_cr_big *a, const tovrane_cr_big *b, int n)
{
    uint32_t full[2 * TOVRANE_CR_LIMBS];
    memset(full, 0, sizeof full);
    for (int i = 0; i < n; ++i) {
        uint64_t carry = 0;
        if (a->w[i] == 0) continue;
        for (int j = 0; j < n; ++j) {
            carry += (uint64_t)a->w[i] * b->w[j] + full[i + j];
            full[i + j] = (uint32_t)carry;
            carry >>= 32;
        }
        full[i + n] = (uint32_t)carry;
    }
    memcpy(r->w, full + (n - 1), (size_t)n * sizeof r->w[0]);
}

static inline void tovrane_cr_big_mul_small(tovrane_cr_big *r, const tovrane_cr_big *a, uint32_t m, int n)
{
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        carry += (uint64_t)a->w[i] * m;
        r->w[i] = (uint32_t)carry;
        carry >>= 32;
    }
}

/* r = a / d for 0 < d < 2^16. On 32-bit targets sixteen bits a step, with
 * 32-bit divisions only: a 64-bit one is a call into the compiler's
 * runtime there (which MinGW would take from libgcc's DLL). */
static inline void tovrane_cr_big_div_small(tovrane_cr_big *r, const tovrane_cr_big *a, uint32_t d, int n)
{
#if UINTPTR_MAX > 0xffffffffu
    uint64_t rest = 0;
    for (int i = n - 1; i >= 0; --i) {
        rest = (rest << 32) | a->w[i];
        r->w[i] = (uint32_t)(rest / d);
        rest %= d;
    }
#else
    uint32_t rest = 0;
    for (int i = n - 1; i >= 0; --i) {
        const uint32_t high = (rest << 16) | (a->w[i] >> 16);
        const uint32_t low = ((high % d) << 16) | (a->w[i] & 0xffffu);
        r->w[i] = ((high / d) << 16) | (low / d);
        rest = low % d;
    }
#endif
}

/* r = a 2^-s, 0 <= s. */
static inline void tovrane_cr_big_shift_right(tovrane_cr_big *r, const tovrane_cr_big *a, int s, int n)
{
    const int limbs = s / 32, bits = s % 32;
    for (int i = 0; i < n; ++i) {
        const int from = i + limbs;
        uint64_t v = from < n ? a->w[from] : 0;
        if (bits != 0 && from + 1 < n) v |= (uint64_t)a->w[from + 1] << 32;
        r->w[i] = (uint32_t)(v >> bits);
    }
}

/* r = 2^(bit - 32(n-1)), the one bit. */
static inline void tovrane_cr_big_power_of_two(tovrane_cr_big *r, int bit, int n)
{
    memset(r->w, 0, sizeof r->w);
    r->w[bit / 32] = UINT32_C(1) << (bit % 32);
    (void)n;
}

/* |d| for |d| < 2^32, truncated to the format (exact for the doubles the
 * slow path converts). */
static inline void tovrane_cr_big_from_double(tovrane_cr_big *r, double d, int n)
{
    memset(r->w, 0, sizeof r->w);
    const uint64_t u = tovrane_cr_bits(d) & 0x7fffffffffffffffu;
    if (u == 0) return;
    const int biased = (int)(u >> 52);
    const uint64_t mantissa = (u & 0x000fffffffffffffu) | (biased != 0 ? UINT64_C(1) << 52 : 0);
    /* value = mantissa 2^(e), e = max(biased, 1) - 1075; bit b of the
     * fixed point has weight 2^(b - 32(n-1)). */
    const int lowest = (biased != 0 ? biased : 1) - 1075 + 32 * (n - 1);
    for (int b = 0; b < 53; ++b) {
        const int at = lowest + b;
        if (((mantissa >> b) & 1) && at >= 0 && at < 32 * n) r->w[at / 32] |= UINT32_C(1) << (at % 32);
    }
}

/* The value roughly, from its top two limbs (enough to choose k). */
static inline double tovrane_cr_big_approx(const tovrane_cr_big *a, int n)
{
    return (double)a->w[n - 1] + (double)a->w[n - 2] * 0x1p-32;
}

/* Position of the top set bit (a != 0). */
static inline int tovrane_cr_big_top_bit(const tovrane_cr_big *a, int n)
{
    for (int i = n - 1; i >= 0; --i)
        if (a->w[i] != 0) return 32 * i + 31 - __builtin_clz(a->w[i]);
    return -1;
}

/* a 2^(e - 32(n-1)) rounded once to binary64 (a != 0). */
static inline double tovrane_cr_big_round(const tovrane_cr_big *a, int e, int n)
{
    const int top = tovrane_cr_big_top_bit(a, n);
    uint64_t hi = 0;
    int sticky = 0;
    for (int b = 0; b <= top; ++b) {
        const int bit = (int)((a->w[b / 32] >> (b % 32)) & 1);
        if (b > top - 64) {
            hi |= (uint64_t)bit << (b - (top - 63));
        } else if (bit) {
            sticky = 1;
        }
    }
    return tovrane_cr_round(hi, sticky, top - 63 + e - 32 * (n - 1));
}

/* ln2 to within 2 ulps: 2 atanh(1/3) = sum 2 / ((2i+1) 3^(2i+1)), summed
 * with one limb more and truncated. */
static inline void tovrane_cr_big_ln2(tovrane_cr_big *r, int n)
{
    const int m = n + 1;
    tovrane_cr_big power, term, sum;
    tovrane_cr_big_set(&power, 2, m);
    tovrane_cr_big_div_small(&power, &power, 3, m); /* 2/3 */
    sum = power;
    for (uint32_t odd = 3;; odd += 2) {
        tovrane_cr_big_div_small(&power, &power, 9, m);
        if (tovrane_cr_big_is_zero(&power, m)) break;
        tovrane_cr_big_div_small(&term, &power, odd, m);
        tovrane_cr_big_add(&sum, &sum, &term, m);
    }
    tovrane_cr_big_shift_right(r, &sum, 32, m);
    r->w[n] = 0;
}

/*
 * tovrane_cr_exp_big - exp(t), t = (-1)^negative T, T in n limbs with
 * |t| < 746 and an absolute error below 2^-(32(n-1) - 10), rounded when a
 * relative error of 2^-(32(n-1) - 19) decides it. Returns 1 with the
 * correctly rounded result in *result, or 0 with the nearest double of the
 * approximation there when it is not decided.
 *
 * Method: t = k ln2 + r, 0 <= r < ln2; exp(r) = (sum of (r/256)^i / i!)^256,
 * the Taylor series until its terms vanish in the format, then eight
 * squarings.
 *
 * Error, in ulps of 2^-32(n-1): ln2 2, so k ln2 2^12; the series 2 a term
 * (fewer than 140 terms), grown 256-fold by the squarings: below 2^16.1
 * relative in all, against the 2^19 of the test (the rest is the input's).
 */
static inline int tovrane_cr_exp_big(int negative, const tovrane_cr_big *t, int n, double *result)
{
    tovrane_cr_big ln2, kln2, r, term, sum;
    tovrane_cr_big_ln2(&ln2, n);
    const double approx = tovrane_cr_big_approx(t, n) * 0x1.71547652b82fep0; /* |t| / ln2 */
    int k = (int)approx;
    if (negative) {
        /* r = |k| ln2 - T with |k| = ceil(T / ln2). */
        ++k;
        for (;;) {
            tovrane_cr_big_mul_small(&kln2, &ln2, (uint32_t)k, n);
            if (tovrane_cr_big_cmp(&kln2, t, n) >= 0) break;
            ++k;
        }
        tovrane_cr_big_sub(&r, &kln2, t, n);
        while (tovrane_cr_big_cmp(&r, &ln2, n) >= 0) {
            tovrane_cr_big_sub(&r, &r, &ln2, n);
            --k;
        }
        k = -k;
    } else {
        for (;;) {
            tovrane_cr_big_mul_small(&kln2, &ln2, (uint32_t)k, n);
            if (tovrane_cr_big_cmp(&kln2, t, n) <= 0 || k == 0) break;
            --k;
        }
        tovrane_cr_big_sub(&r, t, &kln2, n);
        while (tovrane_cr_big_cmp(&r, &ln2, n) >= 0) {
            tovrane_cr_big_sub(&r, &r, &ln2, n);
            ++k;
        }
    }
    tovrane_cr_big_shift_right(&r, &r, 8, n);
    tovrane_cr_big_set(&sum, 1, n);
    tovrane_cr_big_set(&term, 1, n);
    for (uint32_t i = 1;; ++i) {
        tovrane_cr_big_mul(&term, &term, &r, n);
        tovrane_cr_big_div_small(&term, &term, i, n);
        if (tovrane_cr_big_is_zero(&term, n)) break;
        tovrane_cr_big_add(&sum, &sum, &term, n);
    }
    for (int i = 0; i < 8; ++i) tovrane_cr_big_mul(&sum, &sum, &sum, n);

    /* Every value within 2^19 ulps (relative, the value being below 2). */
    tovrane_cr_big bound, low, high;
    tovrane_cr_big_power_of_two(&bound, 20, n);
    tovrane_cr_big_sub(&low, &sum, &bound, n);
    tovrane_cr_big_add(&high, &sum, &bound, n);
    const double down = tovrane_cr_big_round(&low, k, n);
    const double up = tovrane_cr_big_round(&high, k, n);
    *result = tovrane_cr_big_round(&sum, k, n);
    return tovrane_cr_bits(down) == tovrane_cr_bits(up);
}

/*
 * tovrane_cr_log_big - |log x| in n limbs for finite x > 0, its sign in
 * *negative, to within 2^13 ulps.
 *
 * Method: x = 2^e m, m in [sqrt(2)/2, sqrt(2)); log m = 2 atanh(s), s =
 * (m - 1)/(m + 1), |s| <= 0.172, with 1/(m + 1) by Newton's iteration from
 * the double quotient; the series until its terms vanish in the format.
 *
 * Error, in ulps: s 5, the series 2 a term (fewer than 250), doubled:
 * 2^10; e ln2 2 |e| <= 2^11.1.
 */
static inline void tovrane_cr_log_big(double x, tovrane_cr_big *r, int *negative, int n)
{
    const uint64_t u = tovrane_cr_bits(x);
    int biased = (int)(u >> 52);
    uint64_t mantissa = u & 0x000fffffffffffffu;
    int e;
    if (biased == 0) {
        const int shift = tovrane_cr_clz64(mantissa) - 11;
        mantissa <<= shift;
        e = -1022 - shift;
    } else {
        mantissa |= UINT64_C(1) << 52;
        e = biased - 1023;
    }
    /* x = mantissa 2^(e - 52); m = mantissa 2^-52, or 2^-53 above sqrt(2). */
    int fraction = 52;
    if (mantissa > UINT64_C(0x16a09e667f3bcd)) {
        fraction = 53;
        ++e;
    }
    tovrane_cr_big m, one, num, den, y, t, two, s, s2, term, sum;
    memset(m.w, 0, sizeof m.w);
    for (int b = 0; b < 53; ++b) {
        const int at = 32 * (n - 1) - fraction + b;
        if ((mantissa >> b) & 1) m.w[at / 32] |= UINT32_C(1) << (at % 32);
    }
    tovrane_cr_big_set(&one, 1, n);
    tovrane_cr_big_add(&den, &m, &one, n);
    const int below = tovrane_cr_big_cmp(&m, &one, n) < 0;
    if (below) {
        tovrane_cr_big_sub(&num, &one, &m, n);
    } else {
        tovrane_cr_big_sub(&num, &m, &one, n);
    }
    /* y = 1/den: from 32 correct bits, each step doubles them. */
    tovrane_cr_big_from_double(&y, 1.0 / tovrane_cr_big_approx(&den, n), n);
    tovrane_cr_big_set(&two, 2, n);
    for (int bits = 30; bits < 32 * n + 8; bits = 2 * bits - 4) {
        tovrane_cr_big_mul(&t, &den, &y, n);
        tovrane_cr_big_sub(&t, &two, &t, n);
        tovrane_cr_big_mul(&y, &y, &t, n);
    }
    tovrane_cr_big_mul(&s, &num, &y, n);
    tovrane_cr_big_mul(&s2, &s, &s, n);
    term = s;
    sum = s;
    for (uint32_t odd = 3;; odd += 2) {
        tovrane_cr_big_mul(&term, &term, &s2, n);
        if (tovrane_cr_big_is_zero(&term, n)) break;
        tovrane_cr_big_div_small(&t, &term, odd, n);
        tovrane_cr_big_add(&sum, &sum, &t, n);
    }
    tovrane_cr_big_add(&sum, &sum, &sum, n); /* |log m| */

    /* e ln2 + log m, signs apart. */
    tovrane_cr_big ln2, eln2;
    tovrane_cr_big_ln2(&ln2, n);
    tovrane_cr_big_mul_small(&eln2, &ln2, (uint32_t)(e < 0 ? -e : e), n);
    if (e == 0 || (e < 0) == below) {
        tovrane_cr_big_add(r, &eln2, &sum, n);
        *negative = e == 0 ? below : e < 0;
    } else if (tovrane_cr_big_cmp(&eln2, &sum, n) >= 0) {
        tovrane_cr_big_sub(r, &eln2, &sum, n);
        *negative = e < 0;
    } else {
        tovrane_cr_big_sub(r, &sum, &eln2, n);
        *negative = below;
    }
}

/* floor(sqrt(a)), a bit at a time (no division). */
static inline uint64_t tovrane_cr_isqrt(uint64_t a)
{
    uint64_t root = 0, bit = UINT64_C(1) << 62;
    while (bit > a) bit >>= 2;
    while (bit != 0) {
        if (a >= root + bit) {
            a -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

/* b^p exactly, when it is below 2^64. */
static inline int tovrane_cr_integer_power(uint64_t b, uint64_t p, uint64_t *result)
{
    uint64_t r = 1;
    for (uint64_t i = 0; i < p; ++i) {
        if (b != 1 && __builtin_mul_overflow(r, b, &r)) return 0;
    }
    *result = r;
    return 1;
}

/*
 * tovrane_cr_pow_exact - a^y = M 2^S exactly with M < 2^64, for finite a > 0,
 * a != 1, and finite y != 0: returns 1 and M, S, or 0 when a^y is no such
 * number (then it is irrational, or an odd integer times a power of two
 * with more than 64 significant bits: not a rounding boundary either way).
 *
 * With a = mx 2^ex and |y| = my 2^ey, mx and my odd: for an integer y,
 * a^y = mx^y 2^(ex y), dyadic for y < 0 only if mx = 1. For y = my/2^q,
 * a^y is rational only if mx is a 2^q-th power s^(2^q) and 2^q divides ex
 * (then a^y = s^my 2^(ex my/2^q)); mx < 2^53 allows q <= 5 for s > 1, and
 * |ex| <= 1126 allows q <= 10.
 */
static inline int tovrane_cr_pow_exact(double a, double y, uint64_t *m, int *s)
{
    const uint64_t fraction = 0x000fffffffffffffu;
    const uint64_t ua = tovrane_cr_bits(a);
    const int ba = (int)(ua >> 52);
    uint64_t mx = (ua & fraction) | (ba != 0 ? UINT64_C(1) << 52 : 0);
    int ex = (ba != 0 ? ba : 1) - 1075;
    int tz = tovrane_cr_ctz64(mx);
    mx >>= tz;
    ex += tz;
    const uint64_t uy = tovrane_cr_bits(y) & 0x7fffffffffffffffu;
    const int by = (int)(uy >> 52);
    uint64_t my = (uy & fraction) | (by != 0 ? UINT64_C(1) << 52 : 0);
    int ey = (by != 0 ? by : 1) - 1075;
    tz = tovrane_cr_ctz64(my);
    my >>= tz;
    ey += tz;
    const int negative = y < 0;

    uint64_t base = mx, power;
    int scale;
    if (ey >= 0) {
        if (ey > 12 || my > 4096) return 0; /* |y| > 4096: the result over- or underflows */
        power = my << ey;
        if (power > 4096) return 0;
        scale = ex * (int)power;
    } else {
        const int q = -ey;
        if (q > 10 || ex % (1 << q) != 0) return 0;
        for (int i = 0; i < q; ++i) {
            const uint64_t root = tovrane_cr_isqrt(base);
            if (root * root != base) return 0;
            base = root;
        }
        if (my > 4096) return 0;
        power = my;
        scale = (ex / (1 << q)) * (int)my;
    }
    if (negative) {
        if (base != 1) return 0;
        scale = -scale;
    }
    if (!tovrane_cr_integer_power(base, power, m)) return 0;
    *s = scale;
    return 1;
}

/* The fixed-point levels, in limbs after the point: 5, 9, 17 and 33, so
 * 160, 288, 544 and 1056 fraction bits for exp and its argument (the
 * logarithm of pow's takes 96 more). */
#define TOVRANE_CR_FIRST_LEVEL 5
#define TOVRANE_CR_LAST_LEVEL 33

/*
 * tovrane_cr_exp_slow - exp(x) for x in [-745.2, 710], |x| >= 2^-54:
 * x exactly in fixed point, tovrane_cr_exp_big at each level until one
 * decides.
 */
#if defined(__GNUC__)
#define TOVRANE_CR_COLD __attribute__((noinline, cold))
#else
#define TOVRANE_CR_COLD
#endif

static TOVRANE_CR_COLD double tovrane_cr_exp_slow(double x)
{
    tovrane_cr_big t;
    double result = 0.0;
    for (int level = TOVRANE_CR_FIRST_LEVEL; level <= TOVRANE_CR_LAST_LEVEL; level = 2 * level - 1) {
        tovrane_cr_big_from_double(&t, x, level + 1);
        if (tovrane_cr_exp_big(x < 0, &t, level + 1, &result)) break;
    }
    return result;
}

/*
 * tovrane_cr_pow_slow - a^y for finite a > 0, a != 1, finite y with
 * y log(a) in [-745.3, 710.1]: an exact result rounded as it is, else
 * exp(y log a) at each level until one decides. log a is taken with 96
 * fraction bits more than t = y log a needs (|y| < 2^63 here), and t
 * to within an ulp of its level.
 */
static TOVRANE_CR_COLD double tovrane_cr_pow_slow(double a, double y)
{
    uint64_t exact;
    int scale;
    if (tovrane_cr_pow_exact(a, y, &exact, &scale)) return tovrane_cr_round_integer(exact, scale);

    const uint64_t uy = tovrane_cr_bits(y) & 0x7fffffffffffffffu;
    const int by = (int)(uy >> 52);
    const uint64_t my = (uy & 0x000fffffffffffffu) | (by != 0 ? UINT64_C(1) << 52 : 0);
    const int ey = (by != 0 ? by : 1) - 1075; /* |y| = my 2^ey, ey <= 10 */
    double result = 0.0;
    for (int level = TOVRANE_CR_FIRST_LEVEL; level <= TOVRANE_CR_LAST_LEVEL; level = 2 * level - 1) {
        const int n = level + 1, nl = level + 4;
        tovrane_cr_big logarithm, product, part, t;
        int negative;
        tovrane_cr_log_big(a, &logarithm, &negative, nl);
        logarithm.w[nl] = logarithm.w[nl + 1] = 0;
        /* product = |log a| my in nl + 2 limbs, the same fraction bits. */
        tovrane_cr_big_mul_small(&product, &logarithm, (uint32_t)my, nl + 2);
        tovrane_cr_big_mul_small(&part, &logarithm, (uint32_t)(my >> 32), nl + 2);
        for (int i = nl + 1; i > 0; --i) part.w[i] = part.w[i - 1]; /* times 2^32 */
        part.w[0] = 0;
        tovrane_cr_big_add(&product, &product, &part, nl + 2);
        /* t = product 2^ey, from 32(nl - 1) to 32(n - 1) fraction bits. */
        const int shift = 32 * (nl - n) - ey;
        if (shift >= 32 * (nl + 2)) {
            tovrane_cr_big_set(&t, 0, n);
        } else {
            tovrane_cr_big_shift_right(&t, &product, shift, nl + 2);
        }
        for (int i = n; i < TOVRANE_CR_LIMBS; ++i) t.w[i] = 0;
        if (tovrane_cr_exp_big(negative != (y < 0), &t, n, &result)) break;
    }
    return result;
}

/* 0 for a y that is not an integer, 1 for an odd and 2 for an even one. */
static inline int tovrane_cr_integer_kind(uint64_t uy)
{
    const int exponent = (int)((uy >> 52) & 0x7ff) - 1075;
    if (exponent >= 1) return 2;
    if (exponent < -52) return 0;
    const uint64_t mantissa = (uy & 0x000fffffffffffffu) | (UINT64_C(1) << 52);
    const int shift = -exponent;
    if (mantissa & ((UINT64_C(1) << shift) - 1)) return 0;
    return ((mantissa >> shift) & 1) ? 1 : 2;
}

/* exp(x) for 2^-54 <= |x| < 512 where the quick path cannot decide. */
static TOVRANE_CR_COLD double tovrane_cr_exp_accurate(double x)
{
    double result;
    if (tovrane_cr_exp_core(x, 0.0, 0.0, 0, 1, &result)) return result;
    return tovrane_cr_exp_slow(x);
}

static TOVRANE_CR_COLD double tovrane_cr_exp_special(double x)
{
    const uint64_t ax = tovrane_cr_bits(x) & 0x7fffffffffffffffu;
    if (ax < 0x3c90000000000000u) return 1.0 + x; /* |x| < 2^-54 */
    if (ax >= 0x7ff0000000000000u) {
        if (ax > 0x7ff0000000000000u) return x + x;
        return x > 0 ? x : 0.0;
    }
    if (x > 0x1.62e42fefa39efp9) return 0x1p1023 * 0x1p1023;
    if (x < -745.2) return 0x1p-1022 * 0x1p-1022;
    double result;
    if (tovrane_cr_exp_fast(x, 0.0, 0.0, &result)) return result;
    return tovrane_cr_exp_slow(x);
}

/*
 * tovrane_cr_exp - exp(x) correctly rounded (to nearest, ties to even).
 *
 * Special cases (tovrane_cr_exp_special, which takes every |x| outside
 * [2^-54, 512)): exp(NaN) = NaN, exp(+inf) = +inf, exp(-inf) = +0, exact;
 * |x| < 2^-54 gives 1 (inexact); above 0x1.62e42fefa39efp9 the result
 * overflows to +inf, below -745.2 it underflows to +0 (both raising the
 * flags, as C's exp does). Otherwise the quick path, where it cannot
 * decide the double-double one, and where that cannot the slow one.
 */
static inline double tovrane_cr_exp(double x)
{
    /* 2^-54 <= |x| < 512 straight on, the rest apart. */
    const uint64_t ax = tovrane_cr_bits(x) & 0x7fffffffffffffffu;
    if (ax - 0x3c90000000000000u >= 0x4080000000000000u - 0x3c90000000000000u) return tovrane_cr_exp_special(x);
    double result;
    if (tovrane_cr_exp_quick(x, 0.0, 0.0, 0, &result)) return result;
    return tovrane_cr_exp_accurate(x);
}

/* a^y = exp(t + tl) for 2^-54 <= |t| < 708 where the quick path cannot decide. */
static TOVRANE_CR_COLD double tovrane_cr_pow_accurate(double a, double y, double t, double tl, double inputError)
{
    double result;
    if (tovrane_cr_exp_core(t, tl, inputError, 1, 1, &result)) return result;
    return tovrane_cr_pow_slow(a, y);
}

/*
 * tovrane_cr_pow_positive - a^y for finite a > 0, a != 1, and finite y with
 * 0 < |y| < 2^64: exp(y log a), log a and the product in double-double,
 * then exp's quick and double-double paths with the product's error bound
 * added, and the slow path where those cannot decide.
 *
 * Error of t + tl against y log a: |y| 2^-50 z^2 from the logarithm's
 * z^2 terms (2^-51 z^2) and the rounding of y*ll (2^-53 |y ll|, |ll| <=
 * z^2/2 (1 + 2^-7) + 2^-42 |lh|), and 2^-89 |t| from its other terms,
 * Dekker's product (exact but for the product of the two 27-bit parts,
 * 2^-106 |t|) and the sums.
 */
/* t + tl = y log a, normalised, with *error the bound on its absolute
 * error stated for tovrane_cr_pow_positive. */
static inline void tovrane_cr_pow_product(double a, double y, double *t, double *tl, double *error)
{
    double lh, ll, logError;
    tovrane_cr_log_fast(a, &lh, &ll, &logError);
    /* th + tl0 = y*lh (mask splits: 26 + 27 bits), then + y*ll. */
    const double yHigh = tovrane_cr_high26(y), yLow = y - yHigh;
    const double lhHigh = tovrane_cr_high26(lh), lhLow = lh - lhHigh;
    const double th = y * lh;
    const double tl0 = (((yHigh * lhHigh - th) + yHigh * lhLow) + yLow * lhHigh) + yLow * lhLow;
    tovrane_cr_fast_two_sum(th, tl0 + y * ll, t, tl);
    *error = (tovrane_cr_fabs(y) * logError) + 0x1p-89 * tovrane_cr_fabs(*t);
}

static inline double tovrane_cr_pow_positive(double a, double y)
{
    double t, tl, inputError;
    tovrane_cr_pow_product(a, y, &t, &tl, &inputError);
    const double at = tovrane_cr_fabs(t);
    double result;
    if (at - 0x1p-54 < 708.0 - 0x1p-54) { /* 2^-54 <= |t| < 708: normal results */
        if (tovrane_cr_exp_quick(t, tl, inputError, 1, &result)) return result;
        return tovrane_cr_pow_accurate(a, y, t, tl, inputError);
    }
    if (t > 710.0) return 0x1p1023 * 0x1p1023;
    if (t < -745.2) return 0x1p-1022 * 0x1p-1022;
    if (at < 0x1p-54) return 1.0 + t;
    if (tovrane_cr_exp_fast(t, tl, inputError, &result)) return result;
    return tovrane_cr_pow_slow(a, y);
}

/*
 * tovrane_cr_pow_special - pow for the arguments that tovrane_cr_pow does
 * not take straight to tovrane_cr_pow_positive: zeros, infinities, NaN, 1,
 * negative and subnormal x, and y zero, subnormal or of magnitude 2^64 or
 * more. As C's pow: pow(x, +-0) = 1 and pow(1, y) = 1 for any x and y, NaN
 * included; otherwise a NaN argument gives NaN. pow(-1, +-inf) = 1; for
 * |x| < 1, pow(x, -inf) = +inf and pow(x, +inf) = +0, for |x| > 1 the other
 * way round. pow(+-0, y) is +-inf (division by zero) for an odd integer
 * y < 0, +inf for other y < 0, +-0 for an odd integer y > 0, +0 for other
 * y > 0; pow(-inf, y) is -0 for an odd integer y < 0, +0 for other y < 0,
 * -inf for an odd integer y > 0, +inf for other y > 0; pow(+inf, y) is +0
 * for y < 0, +inf for y > 0. A finite x < 0 with a finite non-integer y
 * gives NaN (invalid); with an integer y, (-1)^y |x|^y. |y| >= 2^64 with
 * |x| != 1 over- or underflows.
 */
static TOVRANE_CR_COLD double tovrane_cr_pow_special(double x, double y)
{
    const uint64_t ux = tovrane_cr_bits(x), uy = tovrane_cr_bits(y);
    const uint64_t ax = ux & 0x7fffffffffffffffu, ay = uy & 0x7fffffffffffffffu;
    const uint64_t one = 0x3ff0000000000000u, infinity = 0x7ff0000000000000u;
    if (ay == 0 || ux == one) return 1.0;
    if (ax > infinity || ay > infinity) return x + y;
    if (ay == infinity) {
        if (ax == one) return 1.0;
        return (ax < one) == (y > 0) ? 0.0 : tovrane_cr_fabs(y);
    }
    int negate = 0;
    if (ux >> 63) {
        const int kind = tovrane_cr_integer_kind(uy);
        if (kind == 0 && ax != 0 && ax != infinity) return (x - x) / (x - x);
        negate = kind == 1;
    }
    const double sign = negate ? -1.0 : 1.0;
    if (ax == 0) return y < 0 ? sign / tovrane_cr_fabs(x) : sign * 0.0;
    if (ax == infinity) return y < 0 ? sign * 0.0 : sign * tovrane_cr_double(infinity);
    if (ax == one) return sign;
    const double a = tovrane_cr_fabs(x);
    if (ay >= 0x43f0000000000000u) { /* |y| >= 2^64 */
        return ((a > 1.0) == (y > 0)) ? (sign * 0x1p1023) * 0x1p1023 : (sign * 0x1p-1022) * 0x1p-1022;
    }
    return sign * tovrane_cr_pow_positive(a, y);
}

/*
 * tovrane_cr_pow - x^y correctly rounded (to nearest, ties to even), with
 * C's special cases (tovrane_cr_pow_special). A positive normal x other
 * than 1 with a normal |y| below 2^64 goes straight to the computation.
 */
static inline double tovrane_cr_pow(double x, double y)
{
    const uint64_t ux = tovrane_cr_bits(x), ay = tovrane_cr_bits(y) & 0x7fffffffffffffffu;
    if (ux - 0x0010000000000000u < 0x7fe0000000000000u - 0x0010000000000000u && ux != 0x3ff0000000000000u &&
        ay - 0x0010000000000000u < 0x43f0000000000000u - 0x0010000000000000u)
        return tovrane_cr_pow_positive(x, y);
    return tovrane_cr_pow_special(x, y);
}

#endif
