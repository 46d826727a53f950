#!/usr/bin/env python3
"""Compare GetAirRho results on the realistic grid between builds, and with
the values the module's formulas give with correctly rounded exp and pow.

    compare_results.py --correctly-rounded TOOL [--max-ulp N]
                       [--requests OUT] [--libm NAME=VALUES]... NAME=FILE...

Each FILE is what `x87_precision_host --write` records on one platform. For
each, the number of results that differ from the correctly rounded
composition (dry-air points use exp only, moist ones exp and pow) and the
largest distance in ulp; then, for each later FILE, the same against the
first. With --max-ulp, exits 1 when any distance exceeds N.

The functions themselves: --requests writes the grid's exp and 10^y
arguments in the order GetAirRho calls them, for `libm_values` to evaluate
on each platform (`libm_values [53|64] < OUT > VALUES`); each --libm VALUES
is then compared with the correctly rounded values, function by function.
"""
import argparse
import pathlib
import struct
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "model"))
import tovrane_model as model  # noqa: E402


def from_bits(text):
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def to_bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def ordered(x):
    """Integers in the order of the doubles, one apart for adjacent doubles."""
    u = to_bits(x)
    return -(u & 0x7FFFFFFFFFFFFFFF) if u >> 63 else u


def read_results(path):
    points, results = [], []
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        fields = line.split()
        points.append(tuple(from_bits(f) for f in fields[:3]))
        results.append(from_bits(fields[3]))
    return points, results


def function_requests(points):
    """[(kind, argument)] of every exp and 10^y call the grid makes, in order."""
    requests = []

    def record(kind):
        def function(x):
            requests.append((kind, x))
            return 1.0
        return function

    for p in points:
        model.air_rho(*p, exp=record("exp"), pow10=record("pow10"))
    return requests


def requests_text(requests):
    return "".join(f"{kind} {to_bits(x):016x}\n" for kind, x in requests)


def evaluate(tool, requests):
    out = subprocess.run([tool], input=requests_text(requests), capture_output=True, text=True,
                         check=True).stdout.split()
    return [from_bits(bits) for bits in out]


def correctly_rounded(tool, points):
    """The model's GetAirRho with exp and 10^y rounded once (MPFR)."""
    requests = function_requests(points)
    values = dict(zip(requests, evaluate(tool, requests)))
    return [model.air_rho(*p, exp=lambda x: values[("exp", x)], pow10=lambda y: values[("pow10", y)])
            for p in points]


def distances(points, got, want):
    """(differing dry, differing moist, largest ulp distance)."""
    dry = moist = worst = 0
    for p, a, b in zip(points, got, want):
        if to_bits(a) == to_bits(b):
            continue
        if p[1] < model.DRY_BELOW:
            dry += 1
        else:
            moist += 1
        worst = max(worst, abs(ordered(a) - ordered(b)))
    return dry, moist, worst


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--correctly-rounded", required=True, metavar="TOOL")
    parser.add_argument("--max-ulp", type=int)
    parser.add_argument("--requests", metavar="OUT")
    parser.add_argument("--libm", action="append", default=[], metavar="NAME=VALUES")
    parser.add_argument("results", nargs="+", metavar="NAME=FILE")
    args = parser.parse_args()

    named = []
    for item in args.results:
        name, _, path = item.partition("=")
        named.append((name, *read_results(path)))
    points = named[0][1]
    for name, p, _ in named:
        if p != points:
            sys.exit(f"{name}: not the same grid as {named[0][0]}")
    reference = correctly_rounded(args.correctly_rounded, points)
    dry_points = sum(1 for p in points if p[1] < model.DRY_BELOW)
    print(f"{len(points)} points ({dry_points} dry, {len(points) - dry_points} moist)")

    rows = [(name, "correctly rounded exp, pow", results, reference) for name, _, results in named]
    rows += [(name, named[0][0], results, named[0][2]) for name, _, results in named[1:]]
    print(f"{'results':<16} {'against':<28} {'differ':>7} {'dry':>5} {'moist':>6} {'max ulp':>8}")
    worst_of_all = 0
    for name, against, results, want in rows:
        dry, moist, worst = distances(points, results, want)
        worst_of_all = max(worst_of_all, worst)
        print(f"{name:<16} {against:<28} {dry + moist:>7} {dry:>5} {moist:>6} {worst:>8}")

    requests = function_requests(points)
    if args.requests:
        pathlib.Path(args.requests).write_text(requests_text(requests))
    if args.libm:
        exact = evaluate(args.correctly_rounded, requests)
        print(f"\n{'C library':<16} {'function':<8} {'calls':>7} {'wrongly rounded':>16} {'max ulp':>8}")
    for item in args.libm:
        name, _, path = item.partition("=")
        values = [from_bits(line) for line in pathlib.Path(path).read_text().split()]
        if len(values) != len(requests):
            sys.exit(f"{name}: {len(values)} values for {len(requests)} requests")
        for kind in ("exp", "pow10"):
            pairs = [(v, e) for (k, _), v, e in zip(requests, values, exact) if k == kind]
            wrong = [abs(ordered(v) - ordered(e)) for v, e in pairs if to_bits(v) != to_bits(e)]
            print(f"{name:<16} {kind:<8} {len(pairs):>7} {len(wrong):>16} {max(wrong, default=0):>8}")
    if args.max_ulp is not None and worst_of_all > args.max_ulp:
        print(f"FAIL: a distance of {worst_of_all} ulp exceeds {args.max_ulp}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
