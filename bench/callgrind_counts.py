#!/usr/bin/env python3
"""Instructions per call of GetAirRho, its floors and the other exports,
counted by valgrind's callgrind: a figure that, unlike a timing, is the
same on every run.

For each name of tovrane_callcount, runs it COUNT times under callgrind and
reads from the profile the instructions per call of the function itself
(inclusive), of the exp and pow it calls (the C library's entry points,
inclusive of the core they dispatch to) and the rest, its own instructions.

Also says which exp and pow cores the C library picked, natively (through
gdb, if it is installed) and under valgrind (from the profile's function
names); glibc picks an FMA, FMA4, AVX or SSE2 core when it loads, and that
changes the floor. Names need the C library's debugging symbols (Debian:
libc6-dbg).

usage: callgrind_counts.py TOVRANE_CALLCOUNT [--valgrind PATH] [--gdb PATH]
                           [--count N] [--module PATH] [NAME...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

DEFAULT_NAMES = [
    "GetAirRho-moist",
    "floor-moist-throughput",
    "floor-moist-latency",
    "GetAirRho-dry",
    "floor-dry-throughput",
    "floor-dry-latency",
    "GetAirCp",
    "CalculatePhe3",
    "CalculatePhe4",
    "CalculatePe",
    "CalculateCOP",
]
# The C library entry points the exports and floors call.
MATH_ENTRY = re.compile(r"^(exp|pow)(@|$)")
# The cores behind them, e.g. __ieee754_exp_fma.
MATH_CORE = re.compile(r"^__ieee754_(exp|pow)_(\w+)$")
# The function each name calls COUNT times from main.
FUNCTION_OF = {
    "GetAirRho-moist": "GetAirRho",
    "GetAirRho-dry": "GetAirRho",
    "floor-moist-throughput": "RhoMoistThroughputFloor",
    "floor-moist-latency": "RhoMoistLatencyFloor",
    "floor-dry-throughput": "RhoDryThroughputFloor",
    "floor-dry-latency": "RhoDryLatencyFloor",
    "CalculatePhe3": "CalculatePhe",
    "CalculatePhe4": "CalculatePhe(double, double, double, double)",  # demangled
}


def parse_profile(path):
    """{function: [self Ir, {callee: [calls, inclusive Ir]}]} from a callgrind
    profile written with --compress-strings=no --compress-pos=no."""
    functions = {}
    current = None
    callee = None
    pending_call = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                current = functions.setdefault(line[3:], [0, {}])
            elif line.startswith("cfn="):
                callee = line[4:]
            elif line.startswith("calls="):
                pending_call = int(line[6:].split()[0])
            elif line and (line[0].isdigit() or line[0] in "+-*") and current is not None:
                fields = line.split()
                cost = int(fields[1]) if len(fields) > 1 else 0
                if pending_call is not None:
                    entry = current[1].setdefault(callee, [0, 0])
                    entry[0] += pending_call
                    entry[1] += cost
                    pending_call = None
                else:
                    current[0] += cost
    return functions


def count(callcount, valgrind, name, calls, module, workdir):
    out = os.path.join(workdir, f"{name}.callgrind")
    cmd = [valgrind, "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
           f"--callgrind-out-file={out}", callcount]
    if module:
        cmd.append(f"--module={module}")
    cmd += [name, str(calls)]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    profile = parse_profile(out)
    function = FUNCTION_OF.get(name, name)
    if function not in profile:
        sys.exit(f"callgrind_counts: {function} not in the profile of {name}")
    own, callees = profile[function]
    made = sum(n for caller in profile.values() for c, (n, _) in caller[1].items() if c == function)
    if made != calls:
        sys.exit(f"callgrind_counts: expected {calls} calls of {function}, the profile has {made}")
    math = sum(ir for c, (_, ir) in callees.items() if MATH_ENTRY.match(c))
    other = sum(ir for c, (_, ir) in callees.items() if not MATH_ENTRY.match(c))
    cores = sorted({m.group(0) for fn in profile for m in [MATH_CORE.match(fn)] if m})
    return {
        "total": (own + math + other) / calls,
        "math": math / calls,
        "own": (own + other) / calls,
        "cores": cores,
    }


def native_cores(callcount, gdb, module):
    """Names of the exp and pow cores that a native run of one moist call
    enters, by breaking on every candidate core; None without gdb."""
    if not gdb:
        return None
    candidates = [f"__ieee754_{f}_{v}" for f in ("exp", "pow") for v in ("fma", "fma4", "avx", "sse2")]
    script = ["set pagination off", "set breakpoint pending on", "set confirm off"]
    script += [f"break {c}" for c in candidates]
    script += ["run"] + ["bt 1", "continue"] * 2
    with tempfile.NamedTemporaryFile("w", suffix=".gdb", delete=False) as f:
        f.write("\n".join(script) + "\n")
        script_path = f.name
    args = [callcount] + ([f"--module={module}"] if module else []) + ["GetAirRho-moist", "1"]
    try:
        out = subprocess.run([gdb, "-batch", "-nx", "-x", script_path, "--args"] + args,
                             capture_output=True, text=True, timeout=120).stdout
    finally:
        os.unlink(script_path)
    hit = re.findall(r"^#0\s+(?:0x[0-9a-f]+ in )?(__ieee754_\w+)", out, re.MULTILINE)
    return sorted(set(hit)) or ["not found (no debugging symbols for libm?)"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("callcount", help="path of the tovrane_callcount program")
    ap.add_argument("names", nargs="*", default=DEFAULT_NAMES)
    ap.add_argument("--valgrind", default=shutil.which("valgrind") or "valgrind")
    ap.add_argument("--gdb", default=shutil.which("gdb"))
    ap.add_argument("--count", type=int, default=10000, help="calls per name (default 10000)")
    ap.add_argument("--module", help="module file to count instead of the built one")
    args = ap.parse_intermixed_args()

    rows = []
    cores = set()
    with tempfile.TemporaryDirectory(prefix="tovrane-callgrind-") as workdir:
        for name in args.names:
            r = count(args.callcount, args.valgrind, name, args.count, args.module, workdir)
            cores.update(r["cores"])
            rows.append((name, r))

    print(f"Instructions per call (callgrind, {args.count} calls each):\n")
    print(f"{'name':24} {'total':>8} {'exp+pow':>8} {'own':>8}")
    for name, r in rows:
        print(f"{name:24} {r['total']:8.1f} {r['math']:8.1f} {r['own']:8.1f}")
    print()
    print("libm cores under valgrind: " + (", ".join(sorted(cores)) or "no names (install libm debugging symbols)"))
    native = native_cores(args.callcount, args.gdb, args.module)
    print("libm cores natively:       " + (", ".join(native) if native else "unknown (gdb not installed)"))


if __name__ == "__main__":
    main()
