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
# bench/csv/series_jobs.sh: GNU time for the peak memory, bc for the ratios.
need_packages time bc
# bench/python: the extension against Debian's Python 3, numpy and pybind11.
need_packages python3-dev python3-numpy python3-pybind11

build_bench() {
  configure bench
  build bench tovrane_bench tovrane_callcount tovrane_compare_modules csv_bench tovrane-rate _tovrane air_density_loop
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

# A small series with one job and two: the results checked the same bytes.
step "series_jobs smoke run" bash bench/csv/series_jobs.sh build/bench/bin 6 2000 1 2

# The Python package's array loop against a C++ loop over the export (docs/python.md).
python_bench() {
  local python
  python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' build/bench/CMakeCache.txt)
  PYTHONPATH=build/bench/python "$python" bench/python/bench.py build/bench/bin/air_density_loop \
    --elements 100000 --runs 2
}
step "bench/python smoke run" python_bench

# What a log's task costs on Dask beyond its rating (docs/python.md), on a few small logs.
need_packages python3-distributed
dask_bench() {
  local python
  python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' build/bench/CMakeCache.txt)
  PYTHONPATH=build/bench/python "$python" bench/python/dask_tasks.py build/bench/bin --logs 8 --rows 200 --rounds 1
}
step "bench/python dask smoke run" dask_bench

# A DataFrame against its log's path (docs/python.md), on a small log.
frame_bench() {
  local python
  python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' build/bench/CMakeCache.txt)
  PYTHONPATH=build/bench/python "$python" bench/python/frame_bench.py build/bench/bin --rows 5000 --rounds 1
}
step "bench/python frame smoke run" frame_bench

# The Release module against the RelWithDebInfo one of the quick start, and
# against the hostile-flags build's (each built here where it is not yet):
# GCC gives the same bits, NaN payloads included, whatever the optimisation
# flags. (Clang builds propagate other NaN payloads, which the library does
# not fix, so they are compared by the conformance vectors only.)
compare_modules() {
  local other
  for other in default hostile-flags; do
    build "$other" Tovrane
    echo "bench module against build/$other"
    build/bench/bin/tovrane_compare_modules "build/$other/bin/libTovrane.so.1" build/bench/bin/libTovrane.so.1 1
  done
}
step "tovrane_compare_modules smoke run" compare_modules

step "instructions per call (callgrind)" \
  python3 bench/callgrind_counts.py build/bench/bin/tovrane_callcount --count 2000
