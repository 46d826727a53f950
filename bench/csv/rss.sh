#!/usr/bin/env bash
# Peak resident memory of tovrane-rate --csv for logs of growing length:
# flat figures show that the log is streamed, not held.
#
# usage: bench/csv/rss.sh BIN_DIR [ROWS...]     (default rows: 1000000 10000000)
# BIN_DIR holds tovrane-rate and csv_bench (e.g. build/bench/bin). Linux,
# needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
bin=${1:?usage: rss.sh BIN_DIR [ROWS...]}
shift
(($#)) || set -- 1000000 10000000
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%12s %18s %16s %22s\n' rows "stdin->stdout KiB" "file->file KiB" "everything on KiB"
for rows in "$@"; do
  "$bin/csv_bench" --generate "$rows" > "$out/log.csv"
  piped=$("$bin/csv_bench" --generate "$rows" |
          /usr/bin/time -f '%M' "$bin/tovrane-rate" --csv - 2>&1 >/dev/null | tail -n 1)
  filed=$(/usr/bin/time -f '%M' "$bin/tovrane-rate" --csv "$out/log.csv" --output "$out/rated.csv" \
            --summary "$out/summary.json" 2>&1 | tail -n 1)
  # A window, the gap rule, skipped bad rows, the spread and the periods.
  everything=$(/usr/bin/time -f '%M' "$bin/tovrane-rate" --csv "$out/log.csv" --output "$out/rated.csv" \
                 --summary "$out/summary.json" --periods "$out/periods.csv" --period 60 --from 0 \
                 --max-gap 600 --skip-bad-rows 2>&1 | tail -n 1)
  printf '%12s %18s %16s %22s\n' "$rows" "$piped" "$filed" "$everything"
  rm -f "$out/log.csv" "$out/rated.csv" "$out/periods.csv"
done
