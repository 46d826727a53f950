#!/usr/bin/env bash
# Benchmarks, as a smoke test so that they never rot: the program runs every
# export and floor for a moment and prints its table; the callgrind script
# counts instructions per call. Nothing here judges speed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh
# libc6-dbg names glibc's exp/pow cores in the callgrind profile.
need_packages libbenchmark-dev valgrind libc6-dbg

build_bench() {
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target tovrane_bench tovrane_callcount tovrane_compare_modules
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

step "instructions per call (callgrind)" \
  python3 bench/callgrind_counts.py build/bench/bin/tovrane_callcount --count 2000
