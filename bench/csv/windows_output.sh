#!/usr/bin/env bash
# The Windows tools against the Linux tool on one generated log, written to
# a file, to a pipe and to a device (/dev/null, which Wine gives a Windows
# program as the character device NUL), in interleaved rounds; prints each
# Windows time as a ratio to the Linux tool's in the same round (median and
# range over the rounds).
#
# usage: bench/csv/windows_output.sh LINUX_BIN_DIR X86_BIN_DIR X64_BIN_DIR [ROWS [ROUNDS]]
#   e.g. build/bench/bin build/windows-x86/bin build/windows-x64/bin   (defaults 1000000 3)
# LINUX_BIN_DIR holds tovrane-rate and csv_bench; each Windows one tovrane-rate.exe
# and its Tovrane.dll. Runs the Windows programs through cmake/wine-run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=${1:?usage: windows_output.sh LINUX_BIN_DIR X86_BIN_DIR X64_BIN_DIR [ROWS [ROUNDS]]}
x86=${2:?}
x64=${3:?}
rows=${4:-1000000}
rounds=${5:-3}
wine_run=$here/../../cmake/wine-run.sh
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$linux/csv_bench" --generate "$rows" > "$out/log.csv"
"$wine_run" "$x86/tovrane-rate.exe" --version > /dev/null  # start the Wine session outside the timings

seconds() { # TOOL TARGET: the run's wall time, s
  local tool=$1 target=$2 start end
  local -a cmd
  case $tool in
    linux) cmd=("$linux/tovrane-rate") ;;
    x86) cmd=("$wine_run" "$x86/tovrane-rate.exe") ;;
    x64) cmd=("$wine_run" "$x64/tovrane-rate.exe") ;;
  esac
  start=$(date +%s.%N)
  case $target in
    file) "${cmd[@]}" --csv "$out/log.csv" > "$out/rated.csv" 2> /dev/null ;;
    pipe) "${cmd[@]}" --csv "$out/log.csv" 2> /dev/null | cat > /dev/null ;;
    device) "${cmd[@]}" --csv "$out/log.csv" > /dev/null 2> /dev/null ;;
  esac
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}

declare -A times
for ((r = 1; r <= rounds; r++)); do
  for target in file pipe device; do
    for tool in linux x86 x64; do
      times[$tool,$target]+="$(seconds "$tool" "$target") "
    done
  done
done
echo "log: $rows rows; $rounds interleaved rounds; Windows time / Linux time in the same round"
printf '%-8s %-8s %12s %22s %18s\n' target tool "Linux s" "ratio median" "ratio range"
for target in file pipe device; do
  for tool in x86 x64; do
    read -ra linux_seconds <<<"${times[linux,$target]}"
    read -ra windows_seconds <<<"${times[$tool,$target]}"
    ratios=$(python3 "$here/round_ratios.py" "${linux_seconds[@]}" -- "${windows_seconds[@]}")
    read -r _ linux_median ratio_median ratio_least ratio_greatest <<<"$ratios"
    printf '%-8s %-8s %12.3f %22.2f %8.2f-%.2f\n' "$target" "$tool" "$linux_median" "$ratio_median" \
      "$ratio_least" "$ratio_greatest"
  done
done
