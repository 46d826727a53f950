#!/usr/bin/env bash
# Benchmarks, as a smoke test so that they never rot: the program runs every
# export and floor for a moment and prints its table; csv_bench rates a
# small generated log against its floor; tovrane_compare_modules compares
# this Release module with the other builds' bit for bit; the callgrind
# script counts instructions per call. Nothing here judges speed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh
# libc6-dbg names glibc's exp/pow cores in the callgrind profile.
need_packages libbenchmark-dev valgrind libc6-dbg

build_bench() {
  cmake --preset bench -DTOVRANE_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset bench --target tovrane_bench tovrane_callcount tovrane_compare_modules csv_bench
}
step "build the benchmarks (Release)" build_bench

smoke() {
  local log=build/bench/smoke.log
  build/bench/bin/tovrane_bench --benchmark_min_time=0.001 --benchmark_color=false | tee "$log"
  local rows
  rows=$(sed -n '/^Ratio of each export to its floor/,$p' "$log" | grep -cE ' (throughput|latency) ')
  if [[ $rows -ne 14 ]]; then
    echo "FAIL: expected 14 rows in the ratio table, got $rows"; return 1
  fi
}
step "benchmark smoke run" smoke

step "csv_bench smoke run" build/bench/bin/csv_bench --rows 2000 --repeats 1

# The Python package's array loop against a C++ loop over the export (docs/python.md).
python_bench() {
  local python
  python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' build/bench/CMakeCache.txt)
  cmake --build --preset bench --target _tovrane air_density_loop
  PYTHONPATH=build/bench/python "$python" bench/python/bench.py build/bench/bin/air_density_loop \
    --elements 100000 --runs 2
}
step "bench/python smoke run" python_bench

# The Release module against the RelWithDebInfo one of the quick start, and
# against the hostile-flags build of step 10 where it exists: GCC gives the
# same bits, NaN payloads included, whatever the optimisation flags. (Clang
# builds propagate other NaN payloads, which the library does not fix, so
# they are compared by the conformance vectors only.)
compare_modules() {
  local other compared=0
  for other in build/default build/hostile-flags; do
    [[ -f $other/bin/libTovrane.so.1 ]] || continue
    echo "bench module against $other"
    build/bench/bin/tovrane_compare_modules "$other/bin/libTovrane.so.1" build/bench/bin/libTovrane.so.1 1
    compared=$((compared + 1))
  done
  if ((compared == 0)); then
    echo "FAIL: no other build of the module to compare with (run the quick start first)"; return 1
  fi
}
step "tovrane_compare_modules smoke run" compare_modules

step "instructions per call (callgrind)" \
  python3 bench/callgrind_counts.py build/bench/bin/tovrane_callcount --count 2000
