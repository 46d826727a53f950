#!/usr/bin/env bash
# Time and peak resident memory of the steady-state finder on its two
# extremes: a log held at the set value (one interval, a handful of rows
# kept) and one held 0.15 K off it (no interval, every row kept to the end),
# each against the same log rated without the steady state.
#
# usage: bench/csv/steady_memory.sh BIN_DIR [ROWS]     (default rows: 1000000)
# BIN_DIR holds tovrane-rate (e.g. build/bench/bin). Linux, needs GNU time
# (/usr/bin/time, Debian package "time") and python3.
set -euo pipefail
bin=${1:?usage: steady_memory.sh BIN_DIR [ROWS]}
rows=${2:-1000000}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
steady=(--tolerance inlet=0.3 --set inlet=7 --tolerance-mean inlet=0.1 --steady-for 30min)
printf '%-11s %14s %14s %14s %14s\n' log "steady s" "steady KiB" "plain s" "plain KiB"
for level in 7 7.15; do
  # Rows a second apart, the inlet at level with a ripple of +-0.1 K.
  python3 -c "
import sys
rows, level = int(sys.argv[1]), float(sys.argv[2])
out = sys.stdout
out.write('time,inlet,outlet,airflow,voltage,current\n')
for i in range(rows):
    out.write(f'{i},{level + ((i % 7) - 3) / 30:.4f},35,1850,230,6.5\n')
" "$rows" "$level" > "$out/log.csv"
  read -r with_s with_kib < <(/usr/bin/time -f '%e %M' "$bin/tovrane-rate" --csv "$out/log.csv" \
                                 --output /dev/null "${steady[@]}" 2>&1 | tail -n 1)
  read -r plain_s plain_kib < <(/usr/bin/time -f '%e %M' "$bin/tovrane-rate" --csv "$out/log.csv" \
                                   --output /dev/null 2>&1 | tail -n 1)
  printf '%-11s %14s %14s %14s %14s\n' "inlet $level" "$with_s" "$with_kib" "$plain_s" "$plain_kib"
done
