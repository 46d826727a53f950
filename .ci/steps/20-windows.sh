#!/usr/bin/env bash
# Windows: Tovrane.dll for x86 (the host application's platform) and x64,
# cross-built with MinGW-w64; the tests, tovrane-rate and the packaged DLL
# run under Wine, quietly and without a display.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh

need_i386
# The posix-thread compilers only (the toolchains use them): the plain
# g++-mingw-w64-* packages would add the win32 ones, about 90 MB more.
# clang and lld: the host of the platform's own C++ ABI; libmpfr-dev and
# g++-multilib: the correctly rounded values the platforms' GetAirRho is
# compared with, and the 32-bit Linux build among those platforms.
need_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 llvm \
  clang lld libmpfr-dev g++-multilib
# tzdata: the compiled zones the Windows tool ships beside itself (tools/tovrane-rate/CMakeLists.txt).
need_packages tzdata

# The base prefix the presets' pools of prefixes are copied from
# (cmake/wine-pool.sh; each preset's tests start and stop their pool), with
# a wineserver and session of its own for the programs this step runs
# outside the tests (cmake/wine-run.sh runs them there): persistent, so that
# no program connects to a server that is shutting down for want of clients
# ("wine client error: recvmsg: Connection reset by peer"), stopped at the end.
export WINEPREFIX=$PWD/build/wine-prefix
base_session() {
  sh cmake/wine-pool.sh prefix
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
trap 'wineserver -k 2>/dev/null || true' EXIT
step "Wine prefix" base_session

# The ZIP holds exactly what a Windows host, developer and bench engineer
# need; its stripped DLL still has the six exports and the version
# resource, and its README names those exports; MinGW (CMake package, the
# README's own g++ line) and MSVC-ABI programs build and run against the
# unpacked tree, and so does its tovrane-rate.exe.
check_package() {
  local preset=$1 machine=$2 triplet=$3 zip
  zip=$(ls build/"$preset"/Tovrane-*-win*.zip)
  python3 - "$zip" <<'EOF'
import sys, zipfile
names = {n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")}
want = {"bin/Tovrane.dll", "bin/tovrane-rate.exe", "include/tovrane.h", "include/tovrane_module.h",
        "lib/libTovrane.dll.a", "lib/libTovrane.a", "lib/msvc/Tovrane.lib", "lib/Tovrane.def",
        "lib/cmake/Tovrane/TovraneConfig.cmake", "lib/cmake/Tovrane/TovraneConfigVersion.cmake",
        "lib/cmake/Tovrane/TovraneTargets.cmake", "lib/cmake/Tovrane/TovraneTargets-relwithdebinfo.cmake",
        "LICENSE", "README.md", "doc/csv.md", "doc/uncertainty.md"}
# The zones --time-zone reads, beside the tool: the database's files without right/ and posix/.
zones = {n for n in names if n.startswith("bin/zoneinfo/")}
for needed in ("bin/zoneinfo/tzdata.zi", "bin/zoneinfo/Europe/Berlin", "bin/zoneinfo/Australia/Lord_Howe"):
    if needed not in zones:
        sys.exit("%s: no %s" % (sys.argv[1], needed))
odd = sorted(n for n in zones if n.startswith(("bin/zoneinfo/right/", "bin/zoneinfo/posix/"))
             or n == "bin/zoneinfo/localtime")
if odd:
    sys.exit("%s: zones it should not ship: %s" % (sys.argv[1], odd[:5]))
names -= zones
if names != want:
    sys.exit("%s: missing %s, extra %s" % (sys.argv[1], sorted(want - names), sorted(names - want)))
print(sys.argv[1], "holds", ", ".join(sorted(names)), "and", len(zones), "files of zoneinfo")
EOF
  local unpacked=build/$preset/package-check
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  python3 -m zipfile -e "$zip" "$unpacked"
  local top=("$unpacked"/Tovrane-*)
  python3 tests/exports/check_pe_module.py "${top[0]}/bin/Tovrane.dll" --machine "$machine" \
    --version "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")" \
    --objdump "$triplet-objdump" --nm "$triplet-nm" --windres "$triplet-windres" \
    --msvc-import-library "${top[0]}/lib/msvc/Tovrane.lib" --readme "${top[0]}/README.md"
  sh tests/windows/package_consumers.sh "$preset" "${top[0]}" "build/$preset/package-consumers"
  # The unpacked tool finds its zones beside itself: a log across a change of
  # clocks rates to the Linux tool's bytes.
  build default tovrane-rate
  local log=tests/fixtures/logs/dst-end.csv kind
  for kind in linux windows; do
    local tool=(build/default/bin/tovrane-rate)
    [[ $kind == windows ]] && tool=(cmake/wine-run.sh "${top[0]}/bin/tovrane-rate.exe")
    env -u TZDIR "${tool[@]}" --csv "$log" --time-zone Europe/Berlin --period 1800 --output "$unpacked/$kind.rated.csv" \
      --periods "$unpacked/$kind.periods.csv" 2>/dev/null
  done
  cmp "$unpacked/linux.rated.csv" "$unpacked/windows.rated.csv"
  cmp "$unpacked/linux.periods.csv" "$unpacked/windows.periods.csv"
  echo "the unpacked $preset tool rates $log in Europe/Berlin to the Linux tool's bytes"
}

build_windows() {
  configure "$1"  # MinGW-w64's GCC sees the Windows branches: its warnings too
  build "$1"
}
step "build Windows x86 (i686-w64-mingw32, SSE2)" build_windows windows-x86
step "build Windows x64 (x86_64-w64-mingw32)" build_windows windows-x64

# Both presets' tests at once, each in its own pool of prefixes; their
# output whole, one after the other.
test_both() {
  local logs status=0
  logs=$(mktemp -d)
  run_tests windows-x86 >"$logs/x86" 2>&1 &
  local x86=$!
  run_tests windows-x64 >"$logs/x64" 2>&1 &
  local x64=$!
  wait "$x86" || status=1
  wait "$x64" || status=1
  cat "$logs/x86" "$logs/x64"
  rm -rf "$logs"
  return "$status"
}
step "tests of both under Wine" test_both

package_windows() {
  local preset=$1 machine=$2 triplet=$3
  # The reference host rates its defaults, finding Tovrane.dll beside itself.
  cmake/wine-run.sh "build/$preset/bin/tovrane-rate.exe"
  (cd "build/$preset" && cpack >/dev/null)
  check_package "$preset" "$machine" "$triplet"
}
step "package Windows x86" package_windows windows-x86 x86 i686-w64-mingw32
step "package Windows x64" package_windows windows-x64 x64 x86_64-w64-mingw32

# GetAirRho on the realistic grid: every platform against correctly rounded
# exp and pow, and against the Linux x86-64 build (the figures recorded in
# docs/accuracy.md). The Linux builds are those of the quick start and the
# 32-bit step, built here where they are not yet.
compare_platforms() {
  local work=build/x87-comparison
  mkdir -p "$work"
  build default correctly_rounded x87_precision_host  # finds MPFR, installed above
  build linux-x86 Tovrane x87_precision_host
  build/default/bin/x87_precision_host --write "$work/linux-x64.txt" >/dev/null
  build/linux-x86/bin/x87_precision_host --write "$work/linux-x86.txt" >/dev/null
  cmake/wine-run.sh build/windows-x86/bin/x87_precision_host.exe --write "$work/windows-x86.txt" >/dev/null
  cmake/wine-run.sh build/windows-x64/bin/x87_precision_host.exe --write "$work/windows-x64.txt" >/dev/null
  python3 tests/x87/compare_results.py --correctly-rounded build/default/bin/correctly_rounded --max-ulp 3 \
    linux-x64="$work/linux-x64.txt" linux-x86="$work/linux-x86.txt" \
    windows-x86="$work/windows-x86.txt" windows-x64="$work/windows-x64.txt"
}
step "GetAirRho across platforms" compare_platforms



# The module with its own correctly rounded exp and pow (TOVRANE_CORRECTLY_ROUNDED)
# gives both DLLs, under Wine, the bits of the Linux x86-64 build on every
# point and random argument platform_bits records. Only the module and that
# program are built, in folders of this step's own.
correctly_rounded_dlls() {
  local work=build/windows-correctly-rounded name preset pids=() failed=0
  mkdir -p "$work"
  for preset in default windows-x86 windows-x64; do
    {
      cmake --preset "$preset" -B "$work/$preset" -DTOVRANE_CORRECTLY_ROUNDED=ON -DTOVRANE_WARNINGS_AS_ERRORS=ON \
        -DTOVRANE_BUILD_PYTHON=OFF
      cmake --build "$work/$preset" --target Tovrane platform_bits
    } >"$work/$preset.log" 2>&1 || { tail -40 "$work/$preset.log"; echo "FAIL: build $preset"; return 1; } &
    pids+=($!)
  done
  for name in "${pids[@]}"; do wait "$name" || failed=1; done
  ((failed == 0)) || return 1
  "$work/default/bin/platform_bits" --write "$work/linux-x86-64.bits"
  cmake/wine-run.sh "$work/windows-x86/bin/platform_bits.exe" --write "$work/windows-x86.bits"
  cmake/wine-run.sh "$work/windows-x64/bin/platform_bits.exe" --write "$work/windows-x64.bits"
  python3 tests/platform/compare_platforms.py --identical "linux-x86-64=$work/linux-x86-64.bits" \
    "windows-x86=$work/windows-x86.bits" "windows-x64=$work/windows-x64.bits"
}
step "the correctly rounded module: both DLLs give Linux's bits" correctly_rounded_dlls
