#!/usr/bin/env python3
"""A module built with its own exp and pow (TOVRANE_CORRECTLY_ROUNDED): the six
exports, called through ctypes, against the Python model of their steps with
correctly rounded exp and pow (mpmath, Ziv's strategy), bit for bit.

    exports_test.py MODULE

GetAirRho on the realistic operating points (the bench's range), on wider ones
and on the documented edge values; the other five on random arguments. NaN
matches NaN; everything else, signed zeros included, must have the model's
bits. Exit status 0 when all match, 1 otherwise, 77 without mpmath.
"""
import ctypes
import importlib.util
import math
import pathlib
import random
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "model"))
import tovrane_model as model  # noqa: E402

if importlib.util.find_spec("mpmath") is None:  # the model's correctly rounded exp and pow need it
    print("skipped: mpmath is not installed (Debian: python3-mpmath)")
    sys.exit(77)


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def same(got, want):
    return (math.isnan(got) and math.isnan(want)) or bits(got) == bits(want)


def exp_cr(x):
    return model.correctly_rounded_exp(x)


def pow10_cr(y):
    return model.correctly_rounded_pow10(y)


def density_points(rng):
    points = []
    for _ in range(6000):  # the bench's range: 0..3000 m, 0..100 %, -30..50 degC
        points.append((rng.uniform(0, 3000), rng.uniform(0, 100), rng.uniform(-30, 50)))
    for _ in range(2000):  # wider: below sea level to 11 km, supersaturated, -60..100 degC
        points.append((rng.uniform(-500, 11000), rng.uniform(0, 150), rng.uniform(-60, 100)))
    # The documented worked values and edges (docs/reference.md).
    points += [(0, 0, 15), (0, 0.5, 15), (0, 1.0, 15), (0, -5, 20), (0, 50, 20), (0, 100, 30),
               (0, 150, 20), (500, 60, 10), (1000, 0, 15), (2000, 50, 20), (0, math.nan, 20),
               (288.15 / 0.0065, 0, 15), (44331, 0, 15), (0, 0, -273.15), (0, 50, -273.15),
               (0, 0.9999999999999999, 40), (-0.0, 1.0, -0.0), (math.inf, 50, 20), (0, 50, math.nan)]
    return points


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    lib = ctypes.CDLL(sys.argv[1])
    d = ctypes.c_double
    exports = {}
    for name, count in (("GetAirRho", 3), ("GetAirCp", 1), ("CalculatePhe", 3), ("CalculatePe", 2),
                        ("CalculateCOP", 2), ("_Z12CalculatePhedddd", 4)):
        function = getattr(lib, name)
        function.restype = d
        function.argtypes = [d] * count
        exports[name] = function

    rng = random.Random(20270104)
    failures = []
    checked = 0

    for point in density_points(rng):
        want = model.air_rho(*point, exp=exp_cr, pow10=pow10_cr)
        got = exports["GetAirRho"](*point)
        checked += 1
        if not same(got, want):
            failures.append("GetAirRho%r = %s, model %s" % (point, got.hex(), want.hex()))

    def arguments(n):
        return [rng.choice([rng.uniform(-1e3, 1e3), rng.uniform(-1, 1) * 10 ** rng.randint(-300, 300), 0.0, -0.0])
                for _ in range(n)]

    others = [("GetAirCp", model.air_cp, 1), ("CalculatePhe", model.phe3, 3), ("CalculatePe", model.pe, 2),
              ("CalculateCOP", model.cop, 2), ("_Z12CalculatePhedddd", model.phe4, 4)]
    for name, function, count in others:
        for _ in range(1000):
            args = arguments(count)
            want, got = function(*args), exports[name](*args)
            checked += 1
            if not same(got, want):
                failures.append("%s%r = %s, model %s" % (name, tuple(args), got.hex(), want.hex()))

    for failure in failures[:20]:
        print("FAIL", failure)
    print("%d passed, %d failed" % (checked - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
