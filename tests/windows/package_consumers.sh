#!/bin/sh
# package_consumers.sh PRESET PACKAGE_DIR WORK_DIR - use an unpacked Windows
# ZIP as its users do, each program run under Wine (cmake/wine-run.sh):
#
#   1. tests/consumer, a CMake project, with find_package(Tovrane) from the
#      package's lib/cmake, linked with the flags of the README's CMake
#      recipe: one program linking Tovrane::Tovrane, one loading the DLL
#      through Tovrane::loader;
#   2. import_lib_host.cpp by the README's g++ line as written (-static
#      -lTovrane, which takes libTovrane.a, the import library: both
#      CalculatePhe overloads);
#   3. msvc_abi_host.sh: Clang for the MSVC target with lib/msvc/Tovrane.lib;
#   4. the package's own bin/tovrane-rate.exe, finding bin/Tovrane.dll.
#
# Each program runs from a folder holding only itself and Tovrane.dll, as
# on a machine without the compiler: a run-time DLL of the compiler it needs
# (libgcc_s_*, libstdc++-6, libwinpthread-1) is not found there, and Wine
# refuses to start it (status 53).
#
# PRESET is windows-x86 or windows-x64 (its toolchain file is used).
set -eu
preset=$1 package=$(cd "$2" && pwd) work=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/cmake/wine-run.sh
case $preset in
  windows-x86) triplet=i686-w64-mingw32 msvc_triple=i686-pc-windows-msvc ;;
  windows-x64) triplet=x86_64-w64-mingw32 msvc_triple=x86_64-pc-windows-msvc ;;
  *) echo "package_consumers.sh: unknown preset $preset" >&2; exit 2 ;;
esac
rm -rf "$work" && mkdir -p "$work"

# The flags the README's CMake recipe links with (target_link_options).
cmake_flags=$(sed -n 's/^ *target_link_options(app PRIVATE \([^)]*\)).*/\1/p' "$package/README.md")
[ -n "$cmake_flags" ] || { echo "package_consumers.sh: no target_link_options line in README.md" >&2; exit 1; }

echo "-- find_package(Tovrane) from the package, linked with $cmake_flags"
# Tovrane_DIR: the cross toolchain confines package searches to its sysroot.
cmake -S "$root/tests/consumer" -B "$work/cmake-consumer" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$preset.cmake" \
  -DTovrane_DIR="$package/lib/cmake/Tovrane" -DCMAKE_EXE_LINKER_FLAGS="$cmake_flags" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
cp "$package/bin/Tovrane.dll" "$work/cmake-consumer/"
"$run" "$work/cmake-consumer/consumer.exe"
"$run" "$work/cmake-consumer/loader_consumer.exe"

echo "-- the README's g++ line, as written"
# shellcheck disable=SC2016 # the backquotes are the README's code span, matched as they are
recipe=$(sed -n 's/^ *`\(g++ app\.cpp [^`]*\)`$/\1/p' "$package/README.md")
[ -n "$recipe" ] || { echo "package_consumers.sh: no g++ line in README.md" >&2; exit 1; }
recipe=$(printf '%s\n' "$recipe" | sed "s|<this folder>|$package|g")
# app.cpp: import_lib_host.cpp, where it is (its includes are relative to it)
recipe=$(printf '%s\n' "$recipe" | sed "s|^g++ app\.cpp |g++ $root/tests/windows/import_lib_host.cpp |")
mkdir -p "$work/recipe"
cp "$package/bin/Tovrane.dll" "$work/recipe/"
# shellcheck disable=SC2086 # the recipe's words are meant to split
(cd "$work/recipe" && "$triplet-g++-posix" ${recipe#g++ } -o app.exe) ||
  { echo "package_consumers.sh: the README's line failed: $recipe" >&2; exit 1; }
"$run" "$work/recipe/app.exe"

echo "-- Clang for $msvc_triple with lib/msvc/Tovrane.lib"
sh "$root/tests/windows/msvc_abi_host.sh" "$msvc_triple" "$package/include" "$package/lib/msvc/Tovrane.lib" \
  "$package/bin/Tovrane.dll" "$work/msvc-abi" "$run"

echo "-- the package's tovrane-rate.exe"
"$run" "$package/bin/tovrane-rate.exe" --altitude 420 --humidity 35 | grep -q "^Air density          1.1414 kg/m"
echo "package consumers OK"
