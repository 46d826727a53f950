#!/usr/bin/env python3
"""Reference oracle for the Tovrane conformance vectors.

Writes vectors.inc (beside this script), a C++ table read by
conformance_test.cpp. The table is generated once and committed; the build
never runs this script. Regenerate after changing the inputs chosen here:

    python3 tests/conformance/generate_vectors.py

The search uses a fixed seed, so with the same C library an unchanged script
reproduces vectors.inc byte for byte (the C library decides which inputs are
left out, see below; the committed table was made on glibc 2.36, x86-64).
Python 3.8 or later, standard library only; it takes about 20 seconds.

How the expected values are obtained
------------------------------------
Python floats are IEEE-754 binary64 with one rounding per operation, so the
library's formulas written out step by step in Python give the strict result
the library promises. Division is wrapped so that x/0 gives an IEEE infinity
or NaN instead of raising.

exp and pow come from the C library in the real build. Here they are
computed to 80 significant digits with the decimal module and then rounded
once to binary64 (correctly rounded), and every recorded value is checked
against math.exp / math.pow of the interpreter's own C library. Inputs where
the two disagree are left out (they would test the C library, not Tovrane)
and the generator reports how many there were.

Each row carries a tolerance in ulps for the C library: 0 where exp and pow
cannot matter (their arguments are +-0, +-inf or NaN, whose results C99
Annex F fixes exactly, or no exp/pow is involved at all), otherwise
LIBM_ULPS. The test applies it only on platforms whose exp/pow are not the
ones this oracle was checked against (see conformance_test.cpp).

Discriminating vectors
----------------------
Most vectors are chosen so that a build breaking the one-rounding-per-step
rule gets a different double. Exact rational arithmetic (fractions.Fraction)
emulates the ways a compiler or an implementation could go wrong:

  fma        a multiply and a following add/subtract fused into one rounding
             (-ffp-contract=fast with FMA hardware): in GetAirCp s*0.00005 +
             1.005; in GetAirRho, alone and in every combination,
             fma[th]      Th = 288.15 - 0.0065*altitude,
             fma[pd=p]    pd = exp(-x)*101325 - pv (fused on the p side),
             fma[pd=pv]   pd = p - (rh/100*E)*100 (fused on the pv side),
             fma[sum=dry] / fma[sum=vapour]  (pd*M) + (pv*Mv) with the dry
                          or the vapour product fused;
  x87        every intermediate in the 80-bit x87 format (64-bit
             significand, wide exponent range), rounded to binary64 only when
             stored; exp and pow take and return binary64; for GetAirRho
             also x87-spill, with TK and p (live across the calls) stored as
             binary64, as a compiler spilling them to the stack does;
  regroup    (a*b)*c evaluated as a*(b*c), and (a*b)*(c-d) as a*(b*(c-d));
  expand     (a*b)*(c-d) written as a*b*c - a*b*d, with and without fusion.

A seeded random search keeps inputs where the strict result differs from an
alternative; the "catches" column of each row names the alternatives it
tells apart. Products and quotients without an add (CalculatePhe, CalculatePe,
CalculateCOP) have nothing to fuse, so only x87, regrouping and expansion
apply to them.
"""

import decimal
import math
import os
import random
import struct
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "model"))
from tovrane_model import ieee_div  # noqa: E402

LIBM_ULPS = 4
SEED = 20261222
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vectors.inc")

INF = math.inf
NAN = math.nan
DBL_MAX = sys.float_info.max
DBL_MIN = sys.float_info.min
DBL_TRUE_MIN = 5e-324

# ---------------------------------------------------------------------------
# binary64 helpers


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def ordered(x):
    """Map a double to an integer so that adjacent doubles differ by 1."""
    b = bits(x)
    return -(b & 0x7FFFFFFFFFFFFFFF) if b >> 63 else b


def ulp_distance(x, y):
    return abs(ordered(x) - ordered(y))


def same_result(x, y):
    if math.isnan(x) or math.isnan(y):
        return math.isnan(x) and math.isnan(y)
    return bits(x) == bits(y)


# ---------------------------------------------------------------------------
# Correctly rounded exp and pow(10, y), and the C library's for comparison

DECIMAL = decimal.Context(prec=80, Emax=decimal.MAX_EMAX, Emin=decimal.MIN_EMIN,
                          traps=[decimal.InvalidOperation])


def exact_libm_argument(x):
    """Arguments whose exp/pow(10, .) result C99 Annex F fixes exactly."""
    return x == 0.0 or math.isinf(x) or math.isnan(x)


def cr_exp(x):
    if math.isnan(x):
        return NAN
    if x == INF:
        return INF
    if x == -INF:
        return 0.0
    if x == 0.0:
        return 1.0
    if x > 710.0:
        return INF
    if x < -746.0:
        return 0.0
    return float(DECIMAL.exp(decimal.Decimal(x)))


def cr_pow10(y):
    if math.isnan(y):
        return NAN
    if y == 0.0:
        return 1.0
    if y == INF:
        return INF
    if y == -INF:
        return 0.0
    if y > 309.0:
        return INF
    if y < -324.0:
        return 0.0
    return float(DECIMAL.power(decimal.Decimal(10), decimal.Decimal(y)))


def libm_exp(x):
    try:
        return math.exp(x)
    except OverflowError:
        return INF


def libm_pow10(y):
    try:
        return math.pow(10.0, y)
    except OverflowError:
        return INF


def next_up(x):
    return math.nextafter(x, INF)


def next_down(x):
    return math.nextafter(x, -INF)


# ---------------------------------------------------------------------------
# The library's formulas, one binary64 rounding per step: tests/model

from tovrane_model import (  # noqa: E402
    CELSIUS_TO_KELVIN, DRY_BELOW, E0, G_TIMES_M, HUNDRED, LAPSE, M_DRY, M_VAPOUR, MAGNUS_A,
    MAGNUS_B, P0, R_GAS, T0, air_cp, cop, pe, phe3, phe4)
import tovrane_model  # noqa: E402


class AirRhoTrace:
    """GetAirRho step by step (the model's), recording the exp and pow arguments."""

    def __init__(self, altitude, humidity, temperature, exp=cr_exp, pow10=cr_pow10):
        self.exp_argument = None
        self.pow_argument = None

        def recorded_exp(x):
            self.exp_argument = x
            return exp(x)

        def recorded_pow10(y):
            self.pow_argument = y
            return pow10(y)

        self.result = tovrane_model.air_rho(altitude, humidity, temperature, recorded_exp, recorded_pow10)

    def libm_matters(self):
        if not exact_libm_argument(self.exp_argument):
            return True
        return self.pow_argument is not None and not exact_libm_argument(self.pow_argument)


def air_rho(altitude, humidity, temperature, exp=cr_exp, pow10=cr_pow10):
    return AirRhoTrace(altitude, humidity, temperature, exp, pow10).result


# ---------------------------------------------------------------------------
# Exact arithmetic for the alternative evaluations (finite values only)

Q = Fraction


def to_double(q):
    """Round an exact rational once to binary64 (ties to even)."""
    if q == 0:
        return 0.0
    try:
        return q.numerator / q.denominator
    except OverflowError:
        return INF if q > 0 else -INF


def to_x87(q):
    """Round an exact rational to the x87 extended format: 64-bit
    significand, ties to even, exponent range wide enough for every value
    met here."""
    if q == 0:
        return Q(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Q(2) ** e > a:
        e -= 1
    scaled = a / Q(2) ** (e - 63)  # in [2**63, 2**64)
    n = math.floor(scaled)
    rest = scaled - n
    if rest > Q(1, 2) or (rest == Q(1, 2) and n % 2 == 1):
        n += 1
    return sign * n * Q(2) ** (e - 63)


def fma(a, b, c):
    return to_double(Q(a) * Q(b) + Q(c))


def ext_mul(a, b):
    return to_x87(Q(a) * Q(b))


def ext_div(a, b):
    return to_x87(Q(a) / Q(b))


def ext_add(a, b):
    return to_x87(Q(a) + Q(b))


def ext_sub(a, b):
    return to_x87(Q(a) - Q(b))


def finite(*values):
    return all(math.isfinite(v) for v in values)


# Alternatives: name -> callable giving the double that evaluation returns.
# A callable may raise (OverflowError, ValueError, ZeroDivisionError) where
# the exact emulation meets an infinity, NaN or zero divisor; that
# alternative is then not counted for the input.

def alternatives_phe3(a, b, c):
    return {
        "regroup": lambda: a * (b * c),
        "x87": lambda: to_double(ext_mul(ext_mul(a, b), c)),
    }


def alternatives_phe4(a, b, c, d):
    product = a * b
    return {
        "regroup": lambda: a * (b * (c - d)),
        "expand": lambda: (product * c) - (product * d),
        "expand-fma": lambda: fma(product, c, -(product * d)),
        "x87": lambda: to_double(ext_mul(ext_mul(a, b), ext_sub(c, d))),
    }


def alternatives_pe(a, b):
    return {"x87": lambda: to_double(ext_mul(a, b))}


def alternatives_cop(a, b):
    return {"x87": lambda: to_double(ext_div(a, b))}


def alternatives_cp(t):
    def x87_cp():
        ext = ext_sub(ext_add(t, 273.15), 300.0)
        ext = ext_add(ext_mul(ext, 0.00005), 1.005)
        return to_double(ext_mul(ext, 1000.0))

    return {
        "fma": lambda: fma((t + 273.15) - 300.0, 0.00005, 1.005) * 1000.0,
        "x87": x87_cp,
    }


def air_rho_fused(altitude, humidity, temperature, fuse_th, fuse_pd, fuse_sum):
    """GetAirRho with the chosen multiply-adds fused.

    fuse_th:  Th = fma(-L, h, T0)
    fuse_pd:  None; "p" for pd = fma(exp(-x), p0, -pv);
              "pv" for pd = fma(-(rh/100*E), 100, p)
    fuse_sum: None; "dry" for fma(pd, M, pv*Mv); "vapour" for fma(pv, Mv, pd*M)
    """
    tk = temperature + CELSIUS_TO_KELVIN
    th = fma(-LAPSE, altitude, T0) if fuse_th else T0 - (LAPSE * altitude)
    x = ieee_div(G_TIMES_M * altitude, R_GAS * th)
    ex = libm_exp(-x)
    p = ex * P0
    if humidity < DRY_BELOW:
        return ieee_div(p * M_DRY, R_GAS * tk)
    y = ieee_div(MAGNUS_A * temperature, MAGNUS_B + temperature)
    e = libm_pow10(y) * E0
    scaled = (humidity / HUNDRED) * e
    pv = scaled * HUNDRED
    if fuse_pd == "p":
        pd = fma(ex, P0, -pv)
    elif fuse_pd == "pv":
        pd = fma(-scaled, HUNDRED, p)
    else:
        pd = p - pv
    if fuse_sum == "dry":
        numerator = fma(pd, M_DRY, pv * M_VAPOUR)
    elif fuse_sum == "vapour":
        numerator = fma(pv, M_VAPOUR, pd * M_DRY)
    else:
        numerator = (pd * M_DRY) + (pv * M_VAPOUR)
    return ieee_div(numerator, R_GAS * tk)


def air_rho_x87(altitude, humidity, temperature, spill):
    """GetAirRho with x87 intermediates. Arguments of exp and pow are passed
    as binary64; their results are taken as binary64. With spill, the values
    that live across a call (TK, and p across pow) are stored as binary64, as
    a compiler spilling them to the stack does."""
    tk = ext_add(temperature, CELSIUS_TO_KELVIN)
    if spill:
        tk = Q(to_double(tk))
    th = ext_sub(T0, ext_mul(LAPSE, altitude))
    if th == 0:
        return None
    x = to_double(ext_div(ext_mul(G_TIMES_M, altitude), ext_mul(R_GAS, th)))
    ex = libm_exp(-x)
    if not math.isfinite(ex):
        return None
    p = ext_mul(ex, P0)
    if humidity < DRY_BELOW:
        return to_double(ext_div(ext_mul(p, M_DRY), ext_mul(R_GAS, tk)))
    if spill:
        p = Q(to_double(p))
    y = to_double(ext_div(ext_mul(MAGNUS_A, temperature), ext_add(MAGNUS_B, temperature)))
    ey = libm_pow10(y)
    if not math.isfinite(ey):
        return None
    e = ext_mul(ey, E0)
    pv = ext_mul(ext_mul(ext_div(humidity, HUNDRED), e), HUNDRED)
    pd = ext_sub(p, pv)
    numerator = ext_add(ext_mul(pd, M_DRY), ext_mul(pv, M_VAPOUR))
    return to_double(ext_div(numerator, ext_mul(R_GAS, tk)))


RHO_FUSIONS = []
for _th in (False, True):
    for _pd in (None, "p", "pv"):
        for _sum in (None, "dry", "vapour"):
            if _th or _pd or _sum:
                _name = "fma[" + "+".join(
                    n for n in (("th" if _th else ""), ("pd=" + _pd if _pd else ""),
                                ("sum=" + _sum if _sum else "")) if n) + "]"
                RHO_FUSIONS.append((_name, _th, _pd, _sum))


def alternatives_rho(altitude, humidity, temperature):
    # In the dry branch pd and the sum do not occur, so a build fusing them
    # and Th fails a dry row exactly where a build fusing Th alone does.
    result = {}
    for name, th, pd, sm in RHO_FUSIONS:
        result[name] = (lambda th=th, pd=pd, sm=sm:
                        air_rho_fused(altitude, humidity, temperature, th, pd, sm))
    for spill in (False, True):
        result["x87" + ("-spill" if spill else "")] = (
            lambda spill=spill: air_rho_x87(altitude, humidity, temperature, spill))
    return result


# ---------------------------------------------------------------------------
# Vectors


class Vector:
    def __init__(self, export, inputs, expected, ulps, catches, note=""):
        self.export = export
        self.inputs = inputs
        self.expected = expected
        self.ulps = ulps
        self.catches = catches
        self.note = note


EXPORTS = {
    "CalculatePhe3": (phe3, 3, alternatives_phe3),
    "CalculatePhe4": (phe4, 4, alternatives_phe4),
    "CalculatePe": (pe, 2, alternatives_pe),
    "CalculateCOP": (cop, 2, alternatives_cop),
    "GetAirCp": (air_cp, 1, alternatives_cp),
    "GetAirRho": (air_rho, 3, alternatives_rho),
}

libm_disagreements = []
libm_checks = [0]


def libm_check(inputs):
    """Compare the correctly rounded exp/pow with the C library's on the
    path this GetAirRho call takes. Returns True when they agree."""
    trace = AirRhoTrace(*inputs)
    libm_checks[0] += 1
    if not math.isnan(trace.exp_argument):
        if not same_result(cr_exp(trace.exp_argument), libm_exp(trace.exp_argument)):
            libm_disagreements.append(("exp", trace.exp_argument))
            return False
    if trace.pow_argument is not None and not math.isnan(trace.pow_argument):
        if not same_result(cr_pow10(trace.pow_argument), libm_pow10(trace.pow_argument)):
            libm_disagreements.append(("pow", trace.pow_argument))
            return False
    return True


def libm_spread(inputs):
    """Largest ulp change of the result when exp and pow are off by one ulp."""
    base = air_rho(*inputs)
    spread = 0
    for de in (next_down, None, next_up):
        for dp in (next_down, None, next_up):
            def exp(x, de=de):
                v = cr_exp(x)
                return de(v) if de and math.isfinite(v) and v != 0.0 else v

            def pow10(y, dp=dp):
                v = cr_pow10(y)
                return dp(v) if dp and math.isfinite(v) and v != 0.0 else v

            value = air_rho(*inputs, exp=exp, pow10=pow10)
            if not (math.isfinite(value) and math.isfinite(base)):
                if not same_result(value, base):
                    return math.inf
                continue
            spread = max(spread, ulp_distance(value, base))
    return spread


def libm_ulps(export, inputs, expected):
    if export != "GetAirRho" or not math.isfinite(expected):
        return 0  # infinities and NaN must match on every platform
    return LIBM_ULPS if AirRhoTrace(*inputs).libm_matters() else 0


def discriminated(export, inputs, expected):
    """Names of the alternatives that give a different double, with the
    ulp distance of each."""
    func, _, alternatives = EXPORTS[export]
    if not finite(*inputs):
        return {}
    found = {}
    for name, evaluate in alternatives(*inputs).items():
        try:
            value = evaluate()
        except (OverflowError, ValueError, ZeroDivisionError):
            continue
        if value is None:
            continue
        if value == 0.0 and expected == 0.0:
            continue  # the emulation does not track the sign of zero
        if not same_result(value, expected):
            found[name] = ulp_distance(value, expected) if finite(value, expected) else math.inf
    return found


def make_vector(export, inputs, catches=None, note=""):
    func = EXPORTS[export][0]
    inputs = tuple(float(v) for v in inputs)
    expected = func(*inputs)
    if export == "GetAirRho" and not libm_check(inputs):
        return None
    if catches is None:
        catches = ",".join(sorted(discriminated(export, inputs, expected))) or "-"
    return Vector(export, inputs, expected, libm_ulps(export, inputs, expected), catches, note)


def fixed(export, inputs, catches, note=""):
    vector = make_vector(export, inputs, None, note)
    if vector is None:
        raise SystemExit("C library exp/pow disagree with the correctly rounded value "
                         "for a fixed vector %s%r" % (export, inputs))
    found = vector.catches
    vector.catches = catches if found == "-" else catches + ";" + found
    return vector


# --- fixed vectors: ordinary values, worked examples and special values ----

def fixed_vectors():
    v = []
    add = v.append
    h0 = 288.15 / 0.0065  # altitude where Th rounds to exactly 0

    # CalculatePhe, three factors
    for args in [(3, 4, 5), (0.85, 4186.0, 7.5), (1.2, 1005.0, -12.25),
                 (2.5, 3.5, 0.1), (-3, 4, 5)]:
        add(fixed("CalculatePhe3", args, "ordinary"))
    for args, note in [((0.0, 0.0, 0.0), "+0"), ((-0.0, 3.0, 5.0), "-0 factor"),
                       ((-0.0, -0.0, -0.0), "three -0"), ((3.0, -0.0, -5.0), "-0 * -5"),
                       ((INF, 2.0, 3.0), "inf"), ((INF, -2.0, 3.0), "-inf"),
                       ((INF, 0.0, 1.0), "inf*0"), ((0.0, 1.0, INF), "0*inf"),
                       ((NAN, 1.0, 1.0), "NaN"), ((1.0, NAN, 1.0), "NaN"),
                       ((1.0, 1.0, NAN), "NaN"), ((NAN, 0.0, INF), "NaN with inf*0"),
                       ((DBL_MAX, 1.0, 1.0), "largest"), ((DBL_TRUE_MIN, 3.0, 0.5), "subnormal tie"),
                       ((DBL_TRUE_MIN, 0.5, 1.0), "underflow to 0"),
                       ((DBL_MIN, 0.25, 3.0), "subnormal product")]:
        add(fixed("CalculatePhe3", args, "special", note))
    for args, note in [((1e308, 10.0, 0.1), "first product overflows"),
                       ((-1e308, 10.0, 0.1), "first product overflows"),
                       ((1e200, 1e200, 1e-200), "first product overflows"),
                       ((1e-200, 1e-200, 1e200), "first product underflows"),
                       ((1e-300, 1e-30, 1e30), "first product subnormal")]:
        add(fixed("CalculatePhe3", args, "range", note))

    # CalculatePhe, two factors and a difference
    for args in [(3, 4, 10, 5), (3, 4, 5, 10), (0.85, 4186.0, 45.5, 38.25),
                 (0.3, 1005.0, 21.1, -4.7)]:
        add(fixed("CalculatePhe4", args, "ordinary"))
    for args, note in [((2.0, 3.0, 7.25, 7.25), "equal -> +0"),
                       ((-2.0, 3.0, 7.25, 7.25), "equal, negative product -> -0"),
                       ((2.0, 3.0, 0.0, 0.0), "+0 - +0"), ((2.0, 3.0, -0.0, 0.0), "-0 - +0 = -0"),
                       ((2.0, 3.0, 0.0, -0.0), "+0 - -0 = +0"), ((-2.0, 3.0, -0.0, 0.0), "-6 * -0"),
                       ((2.0, 3.0, INF, INF), "inf - inf"), ((2.0, 3.0, -INF, -INF), "-inf - -inf"),
                       ((2.0, 3.0, INF, -INF), "inf"), ((2.0, 3.0, -INF, INF), "-inf"),
                       ((0.0, 5.0, INF, 1.0), "0*inf"), ((INF, 0.0, 2.0, 1.0), "inf*0"),
                       ((NAN, 1.0, 2.0, 1.0), "NaN"), ((1.0, NAN, 2.0, 1.0), "NaN"),
                       ((1.0, 1.0, NAN, 1.0), "NaN"), ((1.0, 1.0, 2.0, NAN), "NaN"),
                       ((DBL_TRUE_MIN, 1.0, 1.5, 0.5), "subnormal")]:
        add(fixed("CalculatePhe4", args, "special", note))
    for args, note in [((1e308, 10.0, 1.0, 0.0), "product overflows"),
                       ((0.5, 1.0, 1e308, -1e308), "difference overflows"),
                       ((1e-200, 1e-200, 1e200, 0.0), "product underflows"),
                       ((1e200, 1e200, 1e-200, 0.0), "product overflows")]:
        add(fixed("CalculatePhe4", args, "range", note))

    # CalculatePe
    for args in [(230, 2), (400.0, 6.5), (230.0, 0.1), (-12.0, 0.75)]:
        add(fixed("CalculatePe", args, "ordinary"))
    for args, note in [((-0.0, 5.0), "-0"), ((0.0, -5.0), "-0"), ((-0.0, -0.0), "+0"),
                       ((INF, 0.0), "inf*0"), ((INF, -1.0), "-inf"), ((NAN, 0.0), "NaN"),
                       ((2.0, NAN), "NaN"), ((1e200, 1e200), "overflow"),
                       ((DBL_MAX, 1.0 + 2 ** -52), "overflow by rounding"),
                       ((1e-200, 1e-200), "underflow"), ((DBL_MIN, 0.5), "subnormal exact"),
                       ((DBL_TRUE_MIN, 0.5), "tie to 0"), ((3 * DBL_TRUE_MIN, 0.5), "tie to even")]:
        add(fixed("CalculatePe", args, "special", note))

    # CalculateCOP
    for args in [(6, 2), (3500.0, 1000.0), (1.0, 3.0), (12.6, 2.9)]:
        add(fixed("CalculateCOP", args, "ordinary"))
    for args, note in [((1.0, 0.0), "+inf"), ((-1.0, 0.0), "-inf"), ((1.0, -0.0), "-inf"),
                       ((-1.0, -0.0), "+inf"), ((0.0, 0.0), "0/0"), ((-0.0, 0.0), "0/0"),
                       ((0.0, 5.0), "+0"), ((-0.0, 5.0), "-0"), ((0.0, -5.0), "-0"),
                       ((INF, INF), "inf/inf"), ((1.0, INF), "+0"), ((-1.0, INF), "-0"),
                       ((INF, 2.0), "inf"), ((NAN, 1.0), "NaN"), ((1.0, NAN), "NaN"),
                       ((NAN, 0.0), "NaN"), ((1e308, 1e-308), "overflow"),
                       ((1e-308, 1e308), "underflow"), ((DBL_MIN, 4.0), "subnormal exact"),
                       ((DBL_TRUE_MIN, 2.0), "tie to 0"), ((3 * DBL_TRUE_MIN, 2.0), "tie to even"),
                       ((DBL_TRUE_MIN, 1.0 - 2 ** -53), "rounds up to smallest")]:
        add(fixed("CalculateCOP", args, "special", note))

    # GetAirCp
    for args in [(0.0,), (20.0,), (-20.0,), (100.0,), (26.85,), (15.0,), (-40.0,), (55.3,)]:
        add(fixed("GetAirCp", args, "ordinary"))
    for args, note in [((-0.0,), "-0"), ((-273.15,), "absolute zero"), ((INF,), "inf"),
                       ((-INF,), "-inf"), ((NAN,), "NaN"), ((1e300,), "huge"),
                       ((-DBL_MAX,), "most negative"), ((DBL_TRUE_MIN,), "subnormal")]:
        add(fixed("GetAirCp", args, "special", note))

    # GetAirRho: the worked densities and ordinary values
    for args in [(0, 0, 15), (0, 0.5, 15), (0, 1.0, 15), (0, 50, 20), (0, 100, 30),
                 (500, 60, 10), (1000, 0, 15), (0, 0, 20), (0, 40, 0), (0, 100, 0),
                 (350.0, 45.0, 22.5), (1600.0, 80.0, -5.0), (-400.0, 30.0, 35.0),
                 (8848.0, 5.0, -40.0)]:
        add(fixed("GetAirRho", args, "ordinary"))
    for args, note in [
            ((0.0, 0.0, -273.15), "TK = 0: +inf"), ((0.0, 50.0, -273.15), "TK = 0, moist: -inf"),
            ((-0.0, 0.0, 15.0), "-0 altitude"), ((0.0, -0.0, 15.0), "-0 humidity is dry"),
            ((0.0, -20.0, 15.0), "negative humidity is dry"),
            ((0.0, next_down(1.0), 15.0), "just below 1 %: dry"),
            ((0.0, 1.0, 0.0), "1 % at 0 degC"), ((0.0, 250.0, 0.0), "supersaturated"),
            ((h0, 0.0, 15.0), "Th = 0: p = 0"), ((h0, 50.0, 15.0), "Th = 0, moist: pd = -pv"),
            ((h0, 0.0, -273.15), "p = 0 and TK = 0: 0/0"),
            ((next_up(h0), 0.0, 15.0), "Th < 0: p overflows"),
            ((50000.0, 0.0, 15.0), "Th < 0: p > p0"),
            ((NAN, 0.0, 15.0), "NaN"), ((0.0, NAN, 15.0), "NaN humidity is moist"),
            ((0.0, 0.0, NAN), "NaN"), ((0.0, 50.0, NAN), "NaN"),
            ((INF, 0.0, 15.0), "inf/-inf"), ((-INF, 0.0, 15.0), "-inf/inf"),
            ((0.0, INF, 15.0), "-inf + inf"), ((0.0, -INF, 15.0), "dry"),
            ((0.0, 0.0, INF), "dry, TK = inf"), ((0.0, 0.0, -INF), "dry, TK = -inf"),
            ((0.0, 50.0, INF), "inf/inf in the exponent"),
            ((0.0, 50.0, -237.3), "Magnus pole: pow(10, -inf) = 0"),
            ((0.0, 0.0, -237.3), "dry at the Magnus pole")]:
        add(fixed("GetAirRho", args, "special", note))
    return v


# --- random search for discriminating vectors ------------------------------

def random_double(rng, low_exp, high_exp):
    mantissa = rng.getrandbits(52) | (1 << 52)
    value = math.ldexp(mantissa, rng.randint(low_exp, high_exp) - 52)
    return -value if rng.random() < 0.5 else value


def engineering(rng, low, high, digits):
    return round(rng.uniform(low, high), digits)


def candidate_inputs(export, rng):
    pick = rng.random()
    if export == "CalculatePhe3":
        if pick < 0.4:
            return (engineering(rng, 0.01, 5, 3), engineering(rng, 900, 4300, 1),
                    engineering(rng, -60, 60, 2))
        return tuple(random_double(rng, -30, 30) for _ in range(3))
    if export == "CalculatePhe4":
        if pick < 0.4:
            return (engineering(rng, 0.01, 5, 3), engineering(rng, 900, 4300, 1),
                    engineering(rng, -30, 90, 2), engineering(rng, -30, 90, 2))
        c = random_double(rng, -10, 10)
        return (random_double(rng, -30, 30), random_double(rng, -30, 30), c,
                c * rng.uniform(-2, 2) if pick < 0.8 else random_double(rng, -10, 10))
    if export in ("CalculatePe", "CalculateCOP"):
        if pick < 0.2:
            return (engineering(rng, 1, 5000, 2), engineering(rng, 0.5, 400, 2))
        if pick < 0.4:
            # results in the subnormal range, where x87 rounds twice
            return (random_double(rng, -540, -500), random_double(rng, -540, -500)) \
                if export == "CalculatePe" else \
                (random_double(rng, -1040, -1000), random_double(rng, 20, 60))
        return (random_double(rng, -60, 60), random_double(rng, -60, 60))
    if export == "GetAirCp":
        if pick < 0.5:
            return (engineering(rng, -60, 150, rng.randint(1, 4)),)
        if pick < 0.8:
            return (rng.uniform(-273.15, 1000),)
        return (random_double(rng, -10, 40),)
    if export == "GetAirRho":
        if pick < 0.15:
            # sea level, dry: exp(-0) = 1 and no pow, so exact everywhere
            return (0.0, 0.0, engineering(rng, -50, 60, rng.randint(1, 3)))
        if pick < 0.3:
            # sea level at 0 degC: exp(-0) = 1 and pow(10, 0) = 1
            return (0.0, engineering(rng, 1, 100, rng.randint(1, 3)), 0.0)
        if pick < 0.45:
            return (engineering(rng, -400, 44000, 1), rng.choice([0.0, 0.5]),
                    engineering(rng, -50, 60, 1))
        if pick < 0.55:
            # high and cold: Th is small, so a fused Th moves the density by
            # many ulps, far more than a one-ulp difference in exp does
            return (engineering(rng, 15000, 44000, 1), engineering(rng, 1, 100, 1),
                    engineering(rng, -60, 0, 1))
        if pick < 0.9:
            return (engineering(rng, -400, 9000, rng.randint(0, 2)),
                    engineering(rng, 1, 100, rng.randint(0, 2)),
                    engineering(rng, -50, 60, rng.randint(0, 2)))
        return (rng.uniform(-400, 12000), rng.uniform(1, 100), rng.uniform(-50, 60))
    raise KeyError(export)


def plausible(export, inputs):
    """Inputs a host could pass for real equipment (preferred among rows
    that tell the same alternatives apart)."""
    if export == "GetAirCp":
        return -100.0 <= inputs[0] <= 200.0
    if export == "GetAirRho":
        altitude, humidity, temperature = inputs
        return -500.0 <= altitude <= 12000.0 and humidity <= 100.0 and -60.0 <= temperature <= 60.0
    return all(v == 0.0 or 1e-3 <= abs(v) <= 1e6 for v in inputs)


SEARCH = {
    # export: (candidates to draw, rows wanted per alternative, extra rows)
    "CalculatePhe3": (4000, 12, 4),
    "CalculatePhe4": (4000, 8, 4),
    "CalculatePe": (120000, 16, 4),
    "CalculateCOP": (120000, 16, 4),
    "GetAirCp": (20000, 20, 4),
    "GetAirRho": (6000, 8, 6),
}


def search(export, rng, stats):
    draws, per_alternative, extra = SEARCH[export]
    pool = []
    seen = set()
    for _ in range(draws):
        inputs = tuple(float(v) for v in candidate_inputs(export, rng))
        if inputs in seen:
            continue
        seen.add(inputs)
        func = EXPORTS[export][0]
        expected = func(*inputs)
        if not math.isfinite(expected) or expected == 0.0:
            continue
        found = discriminated(export, inputs, expected)
        if not found:
            continue
        if export == "GetAirRho":
            if AirRhoTrace(*inputs).libm_matters():
                # keep results a one-ulp difference in exp/pow moves by little
                if libm_spread(inputs) > LIBM_ULPS // 2:
                    stats["ill-conditioned"] = stats.get("ill-conditioned", 0) + 1
                    continue
            if not libm_check(inputs):
                continue
        pool.append((inputs, found))

    # Greedy cover: every alternative met at least per_alternative times,
    # preferring inputs that tell many alternatives apart and by more ulps
    # than the C library tolerance. GetAirRho first takes inputs whose result
    # does not depend on exp/pow, which stay exact on every platform.
    def score(item, need):
        inputs, found = item
        useful = [d for n, d in found.items() if need.get(n, 0) > 0]
        if not useful:
            return 0
        if export == "GetAirRho":
            total = sum(2 if d > LIBM_ULPS else 1 for d in useful)
        else:
            total = len(useful)
        return total + (0.5 if plausible(export, inputs) else 0)

    def cover(candidates, wanted, chosen):
        need = {n: wanted for n in sorted({n for _, f in candidates for n in f})}
        remaining = [item for item in candidates if item not in chosen]
        while remaining and any(need.values()):
            best = max(remaining, key=lambda item: score(item, need))
            if score(best, need) == 0:
                break
            chosen.append(best)
            remaining.remove(best)
            for n in best[1]:
                if need.get(n, 0) > 0:
                    need[n] -= 1
        return {n: k for n, k in need.items() if k}

    chosen = []
    if export == "GetAirRho":
        exact = [item for item in pool if not AirRhoTrace(*item[0]).libm_matters()]
        cover(exact, per_alternative // 2, chosen)
        # rows that still fail where the C library tolerance applies
        strong = [(inputs, {n: d for n, d in found.items() if d > LIBM_ULPS}) for inputs, found in pool]
        picked = []
        cover([item for item in strong if item[1]], per_alternative // 2, picked)
        picked_inputs = {inputs for inputs, _ in picked}
        chosen.extend(item for item in pool if item[0] in picked_inputs and item not in chosen)
    stats["short"] = cover(pool, per_alternative, chosen)
    remaining = sorted((item for item in pool if item not in chosen), key=lambda item: -len(item[1]))
    chosen.extend(remaining[:extra])
    stats["pool"] = len(pool)
    vectors = [make_vector(export, inputs, None, "") for inputs, _ in chosen]
    for vector in vectors:
        if vector is not None:
            vector.catches = "search;" + vector.catches
    return vectors


# ---------------------------------------------------------------------------
# Output

CPP_NAMES = {
    "CalculatePhe3": "Export::CalculatePhe3",
    "CalculatePhe4": "Export::CalculatePhe4",
    "CalculatePe": "Export::CalculatePe",
    "CalculateCOP": "Export::CalculateCOP",
    "GetAirCp": "Export::GetAirCp",
    "GetAirRho": "Export::GetAirRho",
}


def hex_bits(x):
    if math.isnan(x):
        return "0x7ff8000000000000"
    return "0x%016x" % bits(x)


def row(vector):
    inputs = list(vector.inputs) + [0.0] * (4 - len(vector.inputs))
    comment = "%s(%s) = %r" % (vector.export, ", ".join(repr(x) for x in vector.inputs),
                               vector.expected)
    if vector.note:
        comment += "  [" + vector.note + "]"
    return ("    {%s, {%s}, %s, %d, \"%s\"}, // %s" % (
        CPP_NAMES[vector.export], ", ".join(hex_bits(x) for x in inputs),
        hex_bits(vector.expected), vector.ulps, vector.catches, comment))


def main():
    rng = random.Random(SEED)
    vectors = fixed_vectors()
    report = []
    for export in EXPORTS:
        stats = {}
        found = [v for v in search(export, rng, stats) if v is not None]
        vectors.extend(found)
        report.append((export, len(found), stats))

    vectors.sort(key=lambda v: list(EXPORTS).index(v.export))
    lines = [
        "// Conformance vectors for Tovrane. Generated by generate_vectors.py; do not",
        "// edit by hand. Regenerate with: python3 tests/conformance/generate_vectors.py",
        "//",
        "// Row: {export, {inputs as binary64 bit patterns, unused ones 0}, expected",
        "//       result bits (any NaN matches 0x7ff8000000000000), C library ulp",
        "//       tolerance (0: exact everywhere), what the row catches}.",
        "// \"catches\" names the evaluations that give another double for this row",
        "// (fma..., x87..., regroup, expand...; see the generator) after the kind of",
        "// row (ordinary, special, range, search).",
        "// Seed %d, C library tolerance %d ulps." % (SEED, LIBM_ULPS),
    ]
    lines += [row(v) for v in vectors]
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")

    total = {}
    for v in vectors:
        total[v.export] = total.get(v.export, 0) + 1
    print("wrote %s: %d vectors" % (OUTPUT, len(vectors)))
    for export, count, stats in report:
        per_alt = {}
        for v in vectors:
            if v.export == export:
                for name in v.catches.replace(";", ",").split(","):
                    per_alt[name] = per_alt.get(name, 0) + 1
        print("  %-14s %3d rows (%d searched in); rows per alternative: %s%s" % (
            export, total[export], count,
            ", ".join("%s %d" % kv for kv in sorted(per_alt.items())),
            ("; short: %r" % stats["short"]) if stats.get("short") else ""))
        if stats.get("ill-conditioned"):
            print("    skipped %d ill-conditioned GetAirRho inputs" % stats["ill-conditioned"])
    print("GetAirRho inputs checked against the C library: %d; exp/pow not correctly "
          "rounded (inputs left out): %d %s" % (libm_checks[0], len(libm_disagreements),
                                               libm_disagreements[:10]))


if __name__ == "__main__":
    main()
