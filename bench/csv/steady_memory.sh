#!/usr/bin/env bash
# Time and peak resident memory of the steady-state finder on the logs that
# cost it most, each against the same log rated without the steady state, in
# alternating runs: the ratio of the best times, and the peak memory of each.
#
#   held       at the set value: one interval, the whole log
#   held-off   0.15 K off it: no interval, every start tried
#   drift      a warm-up at 10 Hz (864,000 rows: a day), 0.6 K an hour, --steady-for 2h
#   ramps      two mean tolerances, their means about the set values now and then
#   plateaus   hour-long plateaus: an interval in each
#
# usage: bench/csv/steady_memory.sh BIN_DIR [ROWS] [REPEATS]   (default: 1000000 rows, 3 repeats;
#        the drift log has 0.864 ROWS: a day at 10 Hz)
# BIN_DIR holds tovrane-rate (e.g. build/bench/bin). Linux, needs GNU time
# (/usr/bin/time, Debian package "time") and python3.
set -euo pipefail
bin=${1:?usage: steady_memory.sh BIN_DIR [ROWS] [REPEATS]}
rows=${2:-1000000}
drift_rows=$((rows * 864 / 1000))
repeats=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

set_at_7=(--tolerance inlet=0.3 --set inlet=7 --tolerance-mean inlet=0.1 --steady-for 30min)
cases=(
  "held|$rows|${set_at_7[*]}"
  "held-off|$rows|${set_at_7[*]}"
  "drift|$drift_rows|--tolerance inlet=0.3 --steady-for 2h"
  "ramps|$rows|--tolerance-mean inlet=0.1 --set inlet=7 --tolerance-mean outlet=0.1 --set outlet=35 --steady-for 30min"
  "plateaus|$rows|--tolerance inlet=0.3 --tolerance outlet=0.3 --steady-for 30min"
)

# One run: "SECONDS KIB".
measure() {
  /usr/bin/time -f '%e %M' "$bin/tovrane-rate" --csv "$out/log.csv" --output /dev/null "$@" 2>&1 >/dev/null |
    tail -n 1
}

printf '%-9s %9s %10s %10s %7s %11s %11s %10s\n' log rows "steady s" "plain s" ratio "steady KiB" "plain KiB" intervals
for case in "${cases[@]}"; do
  IFS='|' read -r kind n options <<<"$case"
  python3 "$here/steady_logs.py" "$kind" "$n" >"$out/log.csv"
  read -ra steady <<<"$options"
  steady_s='' plain_s='' steady_kib=0 plain_kib=0
  for ((r = 0; r < repeats; ++r)); do
    read -r s k < <(measure "${steady[@]}")
    steady_s+="$s,"
    if ((k > steady_kib)); then steady_kib=$k; fi
    read -r s k < <(measure)
    plain_s+="$s,"
    if ((k > plain_kib)); then plain_kib=$k; fi
  done
  intervals=$("$bin/tovrane-rate" --csv "$out/log.csv" --output /dev/null --summary - "${steady[@]}" |
              python3 -c 'import json, sys; print(json.load(sys.stdin)["steady"]["interval_count"])')
  read -r best_steady best_plain ratio < <(python3 -c "
s, p = min([$steady_s]), min([$plain_s])
print(f'{s:.2f} {p:.2f} {s / max(p, 0.01):.2f}')")
  printf '%-9s %9s %10s %10s %7s %11s %11s %10s\n' "$kind" "$n" "$best_steady" "$best_plain" "$ratio" \
    "$steady_kib" "$plain_kib" "$intervals"
done
