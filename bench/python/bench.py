"""tovrane.air_density over 10^7 elements against a C++ loop calling the
module's GetAirRho over the same arrays, and the cost of one scalar call.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/bench.py \
        build/default/bin/air_density_loop [--elements N] [--runs R]

Prints each figure and the ratio (Python / C++). Timings are noisy: compare
the ratio within one run, not absolute times between machines.
"""
import argparse
import os
import subprocess
import tempfile
import timeit

import numpy as np

import tovrane

parser = argparse.ArgumentParser()
parser.add_argument("loop", help="the built air_density_loop program")
parser.add_argument("--elements", type=int, default=10_000_000)
parser.add_argument("--runs", type=int, default=7)
args = parser.parse_args()

rng = np.random.default_rng(1)
n = args.elements
altitude = rng.uniform(-400.0, 5000.0, n)
humidity = rng.uniform(0.0, 100.0, n)
temperature = rng.uniform(-40.0, 60.0, n)

with tempfile.TemporaryDirectory() as work:
    arrays = os.path.join(work, "arrays.f64")
    np.concatenate([altitude, humidity, temperature]).tofile(arrays)
    done = subprocess.run([args.loop, tovrane.module_path(), arrays, str(args.runs)],
                          capture_output=True, text=True, check=True)
c_ns, c_check = (float(word) for word in done.stdout.split())

best = min(timeit.repeat(lambda: tovrane.air_density(altitude, humidity, temperature), number=1,
                         repeat=args.runs))
python_ns = best * 1e9 / n
result = tovrane.air_density(altitude, humidity, temperature)
# The same elements: the C++ program's left-to-right sum of them, as cumsum adds.
assert float(np.cumsum(result)[-1]) == c_check, "the C++ loop and tovrane.air_density differ"

calls = 200_000
scalar = min(timeit.repeat(lambda: tovrane.air_density(420.0, 35.0, 7.0), number=calls, repeat=args.runs))
scalar_ns = scalar * 1e9 / calls
print(f"module:                      {tovrane.module_path()}")
print(f"elements:                    {n}")
print(f"C++ loop over the export:    {c_ns:.2f} ns/element")
print(f"tovrane.air_density(arrays): {python_ns:.2f} ns/element")
print(f"ratio Python / C++:          {python_ns / c_ns:.3f}")
print(f"tovrane.air_density(floats): {scalar_ns:.0f} ns/call, {scalar_ns - c_ns:.0f} ns above the export")
