#!/bin/sh
# package_consumers.sh PRESET PACKAGE_DIR WORK_DIR - use an unpacked Windows
# ZIP as its users do, each program run under Wine (cmake/wine-run.sh):
#
#   1. tests/consumer, a CMake project, with find_package(Tovrane) from the
#      package's lib/cmake, linked -static (libstdc++ and all but the DLL):
#      one program linking Tovrane::Tovrane, one loading the DLL through
#      Tovrane::loader;
#   2. import_lib_host.cpp by hand: g++ -static ... -L lib -lTovrane, which
#      must take MinGW's libTovrane.dll.a (both CalculatePhe overloads);
#   3. msvc_abi_host.sh: Clang for the MSVC target with lib/msvc/Tovrane.lib;
#   4. the package's own bin/tovrane-rate.exe, finding bin/Tovrane.dll.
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

echo "-- find_package(Tovrane) from the package, -static"
# Tovrane_DIR: the cross toolchain confines package searches to its sysroot.
cmake -S "$root/tests/consumer" -B "$work/cmake-consumer" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$preset.cmake" \
  -DTovrane_DIR="$package/lib/cmake/Tovrane" -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
cp "$package/bin/Tovrane.dll" "$work/cmake-consumer/"
"$run" "$work/cmake-consumer/consumer.exe"
"$run" "$work/cmake-consumer/loader_consumer.exe"

echo "-- g++ -static -lTovrane against the package"
mkdir -p "$work/by-hand"
"$triplet-g++-posix" -std=c++17 -O2 -static -I "$package/include" "$root/tests/windows/import_lib_host.cpp" \
  -L "$package/lib" -lTovrane -o "$work/by-hand/import_lib_host.exe"
cp "$package/bin/Tovrane.dll" "$work/by-hand/"
"$run" "$work/by-hand/import_lib_host.exe"

echo "-- Clang for $msvc_triple with lib/msvc/Tovrane.lib"
sh "$root/tests/windows/msvc_abi_host.sh" "$msvc_triple" "$package/include" "$package/lib/msvc/Tovrane.lib" \
  "$package/bin/Tovrane.dll" "$work/msvc-abi" "$run"

echo "-- the package's tovrane-rate.exe"
"$run" "$package/bin/tovrane-rate.exe" --altitude 420 --humidity 35 | grep -q "^Air density          1.1414 kg/m"
echo "package consumers OK"
