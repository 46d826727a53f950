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
# clang and lld: the host of the platform's own C++ ABI; libmpfr-dev: the
# correctly rounded values the platforms' GetAirRho is compared with.
need_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 llvm \
  clang lld libmpfr-dev

# The prefix cmake/wine-run.sh (the presets' test emulator) uses by default.
export WINEPREFIX="$PWD/build/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
make_prefix() {
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$WINEPREFIX"
  wineboot --init
  touch "$WINEPREFIX/.initialised"
  wine cmd /c ver
}
step "Wine prefix" make_prefix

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
        "LICENSE", "README.md"}
if names != want:
    sys.exit("%s: missing %s, extra %s" % (sys.argv[1], sorted(want - names), sorted(names - want)))
print(sys.argv[1], "holds", ", ".join(sorted(names)))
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
}

windows() {
  local preset=$1 machine=$2 triplet=$3
  # Warnings are errors here too: MinGW-w64's GCC sees the Windows branches.
  cmake --preset "$preset" -DTOVRANE_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  # The reference host rates its defaults, finding Tovrane.dll beside itself.
  cmake/wine-run.sh "build/$preset/bin/tovrane-rate.exe"
  (cd "build/$preset" && cpack >/dev/null)
  check_package "$preset" "$machine" "$triplet"
}

step "Windows x86 (i686-w64-mingw32, SSE2)" windows windows-x86 x86 i686-w64-mingw32
step "Windows x64 (x86_64-w64-mingw32)" windows windows-x64 x64 x86_64-w64-mingw32

# GetAirRho on the realistic grid: every platform against correctly rounded
# exp and pow, and against the Linux x86-64 build (the figures recorded in
# docs/accuracy.md). The Linux builds are those of the earlier steps.
compare_platforms() {
  local work=build/x87-comparison
  mkdir -p "$work"
  # Built by the quick start (.ci/run installs MPFR first) and step 10; here
  # only when this step runs alone.
  if [[ ! -x build/default/bin/correctly_rounded ]]; then
    cmake --preset default >/dev/null  # finds MPFR, installed above
    cmake --build --preset default --target correctly_rounded x87_precision_host
  fi
  if [[ ! -x build/linux-x86/bin/x87_precision_host ]]; then
    cmake --preset linux-x86 >/dev/null
    cmake --build --preset linux-x86 --target Tovrane x87_precision_host
  fi
  build/default/bin/x87_precision_host --write "$work/linux-x64.txt" >/dev/null
  build/linux-x86/bin/x87_precision_host --write "$work/linux-x86.txt" >/dev/null
  cmake/wine-run.sh build/windows-x86/bin/x87_precision_host.exe --write "$work/windows-x86.txt" >/dev/null
  cmake/wine-run.sh build/windows-x64/bin/x87_precision_host.exe --write "$work/windows-x64.txt" >/dev/null
  python3 tests/x87/compare_results.py --correctly-rounded build/default/bin/correctly_rounded --max-ulp 3 \
    linux-x64="$work/linux-x64.txt" linux-x86="$work/linux-x86.txt" \
    windows-x86="$work/windows-x86.txt" windows-x64="$work/windows-x64.txt"
}
step "GetAirRho across platforms" compare_platforms

# Our prefix's wineserver and the programs it keeps (services, explorer).
wineserver -k || true
