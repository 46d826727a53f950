#!/usr/bin/env bash
# tovrane-rate against the same rating written with pandas (rate_pandas.py)
# and with awk (rate.awk, for each awk given), on one generated log, in
# interleaved rounds: each program's wall time as a ratio to the tool's in
# the same round (median and range), and its peak resident memory.
#
# usage: bench/csv/compare_tools.sh BIN_DIR [ROWS [ROUNDS [AWK...]]]
#   e.g. bench/csv/compare_tools.sh build/bench/bin 1000000 5 mawk gawk
# BIN_DIR holds tovrane-rate and csv_bench (the bench preset). Defaults:
# 1000000 rows, 5 rounds, mawk. Needs GNU time (/usr/bin/time), Debian's
# python3-pandas (run with /usr/bin/python3, or PYTHON) and the awks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:?usage: compare_tools.sh BIN_DIR [ROWS [ROUNDS [AWK...]]]}
rows=${2:-1000000}
rounds=${3:-5}
shift $(($# < 3 ? $# : 3))
(($#)) || set -- mawk
python=${PYTHON:-/usr/bin/python3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bin/csv_bench" --generate "$rows" > "$out/log.csv"

programs=(tool pandas "$@")
run() { # PROGRAM: "seconds peak-KiB" of one run
  local program=$1
  local -a cmd
  # shellcheck disable=SC2016 # the awk command's inner shell expands its own arguments
  case $program in
    tool) cmd=("$bin/tovrane-rate" --csv "$out/log.csv" --output "$out/rated.csv") ;;
    pandas) cmd=("$python" "$here/rate_pandas.py" "$out/log.csv" "$out/rated.csv") ;;
    *) cmd=(sh -c '"$0" -F, -f "$1" "$2" > "$3"' "$program" "$here/rate.awk" "$out/log.csv" "$out/rated.csv") ;;
  esac
  /usr/bin/time -f '%e %M' -o "$out/time" "${cmd[@]}" 2> /dev/null
  cat "$out/time"
}

declare -A seconds peak
for ((r = 1; r <= rounds; r++)); do
  for program in "${programs[@]}"; do
    read -r s m < <(run "$program")
    seconds[$program]+="$s "
    peak[$program]=$m
  done
done
echo "log: $rows rows, $(wc -c < "$out/log.csv") bytes; $rounds interleaved rounds; time / the tool's in the same round"
printf '%-8s %10s %14s %16s %14s\n' program "median s" "ratio median" "ratio range" "peak KiB"
for program in "${programs[@]}"; do
  read -ra tool_seconds <<<"${seconds[tool]}"
  read -ra own_seconds <<<"${seconds[$program]}"
  ratios=$(python3 "$here/round_ratios.py" "${tool_seconds[@]}" -- "${own_seconds[@]}")
  read -r own_median _ ratio_median ratio_least ratio_greatest <<<"$ratios"
  printf '%-8s %10.2f %14.2f %8.2f-%.2f %14d\n' "$program" "$own_median" "$ratio_median" "$ratio_least" \
    "$ratio_greatest" "${peak[$program]}"
done
