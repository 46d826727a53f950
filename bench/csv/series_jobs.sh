#!/usr/bin/env bash
# A series of logs rated with --jobs 1 and --jobs N in interleaved rounds:
# each N's wall time as a ratio to --jobs 1's in the same round (median and
# range), the results checked the same bytes, and the peak resident memory
# of each run against one log's alone.
#
# usage: bench/csv/series_jobs.sh BIN_DIR [LOGS [ROWS [ROUNDS [JOBS...]]]]
#   e.g. bench/csv/series_jobs.sh build/bench/bin 60 20000 5 6
# BIN_DIR holds tovrane-rate and csv_bench (the bench preset). Defaults: 60
# logs of 20000 rows, 5 rounds, --jobs 6. Needs GNU time (/usr/bin/time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:?usage: series_jobs.sh BIN_DIR [LOGS [ROWS [ROUNDS [JOBS...]]]]}
logs=${2:-60}
rows=${3:-20000}
rounds=${4:-5}
shift $(($# < 4 ? $# : 4))
(($#)) || set -- 6
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/logs" "$out/pages"
"$bin/csv_bench" --generate "$rows" > "$out/one.csv"
for ((i = 0; i < logs; i++)); do cp "$out/one.csv" "$out/logs/$(printf 'run%03d' "$i").csv"; done

# What a bench engineer asks of a series: the table, a page and each log's outputs.
run() { # JOBS: "seconds peak-KiB" of one run; its results kept as results-JOBS.csv
  local jobs=$1
  rm -f "$out/pages/"*
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$out/time" "$bin/tovrane-rate" --csv "$out/logs/"*.csv --jobs "$jobs" \
    --results "$out/results-$jobs.csv" --output-dir "$out/pages" --report "$out/series.html" 2> /dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000000)).$(printf '%06d' $(((end - start) / 1000 % 1000000))) $(cat "$out/time")"
}

declare -A seconds peak
for ((r = 1; r <= rounds; r++)); do
  for jobs in 1 "$@"; do
    read -r s m < <(run "$jobs")
    seconds[$jobs]+="$s "
    peak[$jobs]=$m
    cmp "$out/results-1.csv" "$out/results-$jobs.csv"
  done
done
/usr/bin/time -f '%M' -o "$out/time" "$bin/tovrane-rate" --csv "$out/one.csv" --output "$out/rated.csv" \
  --summary "$out/summary.json" --periods "$out/periods.csv" --report "$out/one.html" 2> /dev/null
one=$(cat "$out/time")

echo "$logs logs of $rows rows, $rounds rounds; peak memory of one log alone: $one KiB"
printf '%8s %12s %14s %12s %12s %12s %10s\n' jobs "median s" "speed-up" "least" "greatest" "peak KiB" "/ one log"
read -ra serial <<<"${seconds[1]}"
read -r _ ref _ _ _ < <(python3 "$here/round_ratios.py" "${serial[@]}" -- "${serial[@]}")
printf '%8s %12s %14s %12s %12s %12s %10.2f\n' 1 "$ref" 1 1 1 "${peak[1]}" "$(echo "${peak[1]} / $one" | bc -l)"
for jobs in "$@"; do
  # The speed-up of a round is jobs 1's time over this one's: the inverse of the ratio round_ratios gives.
  read -ra parallel <<<"${seconds[$jobs]}"
  read -r median _ ratio least greatest < <(python3 "$here/round_ratios.py" "${serial[@]}" -- "${parallel[@]}")
  printf '%8s %12s %14.2f %12.2f %12.2f %12s %10.2f\n' "$jobs" "$median" "$(echo "1 / $ratio" | bc -l)" \
    "$(echo "1 / $greatest" | bc -l)" "$(echo "1 / $least" | bc -l)" "${peak[$jobs]}" \
    "$(echo "${peak[$jobs]} / $one" | bc -l)"
done
