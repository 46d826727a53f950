#!/bin/sh
# wine-pool.sh prefix | start DIR SLOTS | stop DIR - the Wine prefixes of the
# Windows builds' tests: the base prefix, and the pool of copies of it their
# programs run in (cmake/wine-run.sh --pool=DIR), set up before the tests
# and taken down after them (the ctest fixture of cmake/WinePool.cmake).
#
# prefix: the base prefix (build/wine-prefix, or TOVRANE_WINE_BASE_PREFIX),
# made once under its lock: wineboot, and no debugger for a program that
# crashes. Started on an unhandled exception, Wine's debugger prints its
# report and ends the program with a status that varies from run to run,
# 0 included; without it the status is the exception's code (its low byte:
# 5 for an access violation, 253 for a stack overflow).
#
# start: SLOTS prefixes DIR/prefix-N, each a hard-linked copy of the base
# prefix with registry files of its own (a prefix's wineserver rewrites
# them), each with a persistent wineserver and its session (services,
# explorer) started here, detached from every test's output and outside any
# trace. Then DIR/running holds SLOTS, and wine-run.sh uses the pool. Every
# program start through one wineserver is serialised by it: one server a
# prefix lets the programs of SLOTS tests start side by side.
#
# stop: the pool is no longer used, its servers and sessions end, and the
# retries wine-run.sh made of Wine's failed starts are printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
base=${TOVRANE_WINE_BASE_PREFIX:-$here/../build/wine-prefix}

usage() { echo "usage: wine-pool.sh prefix | start DIR SLOTS | stop DIR" >&2; exit 2; }
[ $# -ge 1 ] || usage
command=$1 pool=${2-}

# make_base : the base prefix, made where it is not (the caller holds its lock).
make_base() {
  [ ! -f "$base/.initialised" ] || return 0
  WINEPREFIX=$base wineboot --init </dev/null >/dev/null 2>&1 9>&-
  for view in 32 64; do  # the key of x86 and of x64 programs
    WINEPREFIX=$base wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d false /f /reg:$view </dev/null >/dev/null 2>&1 9>&-
  done
  WINEPREFIX=$base wineserver -w 9>&-  # its registry written out
  touch "$base/.initialised"
}

stop_servers() {
  for prefix in "$pool"/prefix-*; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 &
  done
  wait
}

case $command in
prefix)
  mkdir -p "$base"
  exec 9>"$base/.lock"
  flock 9
  make_base
  ;;
start)
  [ $# -eq 3 ] || usage
  slots=$3
  rm -f "$pool/running"
  stop_servers
  mkdir -p "$base" "$pool"
  (
    # Under the base prefix's lock: a program run in it meanwhile (by hand,
    # or by another build's fixture) must not see it half made or changing.
    exec 9>"$base/.lock"
    flock 9
    make_base
    n=0
    while [ "$n" -lt "$slots" ]; do
      prefix=$pool/prefix-$n
      rm -rf "$prefix"
      mkdir "$prefix"
      for entry in "$base"/* "$base"/.update-timestamp; do
        [ -e "$entry" ] || continue
        case ${entry##*/} in
        *.reg | .update-timestamp) cp -p "$entry" "$prefix/" ;;
        wineserver) ;;  # the base server's own
        *) cp -al "$entry" "$prefix/" ;;
        esac
      done
      n=$((n + 1))
    done
  )
  : >"$pool/retries.log"
  n=0
  while [ "$n" -lt "$slots" ]; do
    (
      export WINEPREFIX="$pool/prefix-$n"
      wineserver -p </dev/null >/dev/null 2>&1
      # The session's services, which the first program would start.
      wine cmd /c exit </dev/null >/dev/null 2>&1
    ) &
    n=$((n + 1))
  done
  wait
  echo "$slots" >"$pool/running"
  echo "wine-pool.sh: $slots prefixes in $pool, each with its wineserver and session"
  ;;
stop)
  rm -f "$pool/running"
  stop_servers
  retries=0
  if [ -f "$pool/retries.log" ]; then retries=$(wc -l <"$pool/retries.log"); fi
  echo "wine-pool.sh: $retries retries of a failed Wine start in $pool"
  if [ "$retries" -gt 0 ]; then cat "$pool/retries.log"; fi
  ;;
*) usage ;;
esac
