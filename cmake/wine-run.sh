#!/bin/sh
# wine-run.sh [--pool=DIR] PROGRAM.exe [ARG]... - run a Windows program of
# the cross builds under Wine, as ctest and the test drivers do (the
# toolchains' test emulator, which names the build's pool). Quiet
# (WINEDEBUG=-all), no display, no Mono/Gecko installers.
#
# Where the program runs:
#  - With a running pool (DIR/running, written by `wine-pool.sh start`, the
#    ctest fixture of the Windows builds): in a free prefix of the pool,
#    one program per prefix at a time, each prefix with its own wineserver
#    and session already started. Nothing started here: a traced run
#    (strace -ff) traces its own program only, never a server that every
#    later program then goes through.
#  - Otherwise (test discovery before the fixture, a program run by hand):
#    in the build's base prefix (build/wine-prefix, or WINEPREFIX), one
#    program at a time under its lock, the prefix made and its session
#    started on first use, detached from this program's output (a caller
#    reading a pipe would otherwise wait until the session ends).
#
# The loader is chosen by the program's PE machine: x64 programs run by
# wine64 itself. Debian's `wine` starts the 32-bit loader, which hands an
# x64 program over to wine64; that costs a second start, and the hand-off
# loses the program's status (a stack overflow ended as status 0).
#
# One retry, of Wine's own failed start only: a start that fails at once
# ends with status 1, no output, in a few milliseconds, far below the
# shortest start of a real program (about 100 ms). A run with status 1 in
# under 30 ms, whose standard input is not a pipe or socket (or a file it
# read from) and whose standard output and error, where they are files,
# did not grow, is run once more. Each retry is a line of DIR/retries.log
# (the base prefix's own without a pool), which CI prints; nothing is said
# on the program's own streams. Any other result stands as it is.
set -e
pool=
case ${1-} in
--pool=*) pool=${1#--pool=}; shift ;;
esac
# A host program (CMake prepends the emulator to imported executables such
# as Python too) runs natively, so its exit status is its own.
if [ -f "$1" ] && [ "$(head -c 2 "$1")" != "MZ" ]; then
  exec "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

# The loader of the program's machine (the PE header's, at the offset at 0x3c).
loader=
if [ -f "$1" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  if [ -n "$pe" ] && [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')" = 8664 ]; then
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
      if [ -x "$candidate" ]; then loader=$candidate; break; fi
    done
  fi
fi
if [ -z "$loader" ]; then
  for candidate in /usr/lib/wine/wine "$(command -v wine || true)"; do
    if [ -x "$candidate" ]; then loader=$candidate; break; fi
  done
fi
[ -n "$loader" ] || { echo "wine-run.sh: no Wine loader found (Debian: wine wine32:i386 wine64)" >&2; exit 127; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
size_of() { if [ -f "$1" ]; then stat -Lc %s "$1"; fi; }
input_position() { if [ -f /dev/stdin ]; then sed -n 's/^pos:[[:space:]]*//p' /proc/$$/fdinfo/0; fi; }

# run_counted LOG : runs the program (fd 9, the prefix's lock, not passed
# on), once more after a failed start; exits with its status.
run_counted() {
  retries=$1; shift
  out0=$(size_of /dev/stdout); err0=$(size_of /dev/stderr); in0=$(input_position)
  start=$(now_ms)
  status=0
  "$loader" "$@" 9>&- || status=$?
  took=$(($(now_ms) - start))
  if [ "$status" -eq 1 ] && [ "$took" -lt 30 ] && [ ! -p /dev/stdin ] && [ ! -S /dev/stdin ] &&
     [ "$(input_position)" = "$in0" ] && [ "$(size_of /dev/stdout)" = "$out0" ] &&
     [ "$(size_of /dev/stderr)" = "$err0" ]; then
    printf '%s\tstatus 1 in %s ms\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$took" "$WINEPREFIX" "$*" >>"$retries"
    status=0
    "$loader" "$@" 9>&- || status=$?
  fi
  exit "$status"
}

if [ -n "$pool" ] && [ -f "$pool/running" ]; then
  slots=$(cat "$pool/running")
  first=$(($$ % slots))
  slot=
  i=0
  while [ "$i" -lt "$slots" ]; do
    candidate=$(((first + i) % slots))
    exec 9>"$pool/$candidate.lock"
    if flock -n 9; then slot=$candidate; break; fi
    i=$((i + 1))
  done
  if [ -z "$slot" ]; then # every prefix busy: wait for one
    slot=$first
    exec 9>"$pool/$slot.lock"
    flock 9
  fi
  WINEPREFIX=$pool/prefix-$slot
  export WINEPREFIX
  run_counted "$pool/retries.log" "$@"
fi

: "${WINEPREFIX:=$here/../build/wine-prefix}"
export WINEPREFIX
if [ ! -f "$WINEPREFIX/.initialised" ]; then
  TOVRANE_WINE_BASE_PREFIX=$WINEPREFIX sh "$here/wine-pool.sh" prefix
fi
exec 9>"$WINEPREFIX/.lock"
flock 9
# `wineserver` returns 0 only when it started one; the session's services
# start with the first program.
if wineserver </dev/null >/dev/null 2>&1 9>&-; then
  "$loader" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
run_counted "$WINEPREFIX/retries.log" "$@"
