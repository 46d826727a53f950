#!/bin/sh
# wine-run.sh PROGRAM.exe [ARG]... - run a Windows program of the cross
# builds under Wine, as ctest and the test drivers do (the toolchains' test
# emulator). Quiet (WINEDEBUG=-all), no display, no Mono/Gecko installers,
# and by default a prefix of its own under build/, created on first use.
# Debian's wine runs both 32- and 64-bit programs in the one prefix.
set -e
# A host program (CMake prepends the emulator to imported executables such
# as Python too) runs natively, so its exit status is its own.
if [ -f "$1" ] && [ "$(head -c 2 "$1")" != "MZ" ]; then
  exec "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$here/../build/wine-prefix}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

# One program of the prefix at a time, under a lock for the prefix: ctest
# runs several tests at once (the Windows presets: 4), and each of them
# programs under Wine, one after another. Wine programs sharing one
# wineserver that way failed now and then: about one ctest run of the x64
# preset in seven had a run of tovrane-rate.exe end with status 1 and
# nothing on standard error or output, within a fraction of a second, the
# wineserver running before and after it (the same programs run alone, or
# 1200 times by eight loops at once outside ctest, never did). Under the
# lock the programs cannot interfere, whatever in the shared session does;
# the tests' own work (Python, comparisons) still runs in parallel.
#
# Also under the lock: the prefix is created on first use, and each Wine
# session (wineserver and Wine's own background services) is started
# detached from this program's standard output and error. Otherwise they
# inherit them, and a caller reading them through a pipe (ctest, the Python
# drivers) waits until the session ends, seconds after the program itself.
# `wineserver` returns 0 only when it started one. --close: neither the
# server nor the program holds the lock, flock itself does, until the
# program has ended.
#
# A fault in the program itself ends as a Windows exception: Wine prints
# its report and the status is the exception code's low byte (5 for an
# access violation). Only Wine's own Linux side dies by SIGSEGV (status
# 139): seen once on a fresh CI machine, after the program had finished and
# reported success. Such a run says nothing about the program, so it runs
# once more, saying so, unless its standard input was a pipe that the
# first run has used up; a second crash is reported as it stands.
mkdir -p "$WINEPREFIX"
# shellcheck disable=SC2016 # the inner shell expands $WINEPREFIX (exported above) and its arguments
exec flock --close "$WINEPREFIX/.lock" sh -c '
  if [ ! -f "$WINEPREFIX/.initialised" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 && touch "$WINEPREFIX/.initialised"
  fi
  if wineserver </dev/null >/dev/null 2>&1; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
  status=0
  wine "$@" || status=$?
  if [ "$status" -eq 139 ] && [ ! -p /dev/stdin ]; then
    echo "wine-run.sh: wine itself died of SIGSEGV running $1; running it once more" >&2
    status=0
    wine "$@" || status=$?
  fi
  exit "$status"' wine-run.sh "$@"
