#!/usr/bin/env bash
# Install, package and consume Tovrane as its users do.
#
# Run from the repository root after the default preset is built
# (build/default). Installs to a temporary prefix, moves it (the tree must be
# relocatable), builds the consumer project with find_package, pkg-config
# and add_subdirectory, builds and runs the documentation's snippets against
# the installed tree, makes the .tar.gz and .deb with cpack and builds the
# consumer against the unpacked packages.
set -euo pipefail

build=build/default
step() { printf '\n== %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
checks=0
pass() { checks=$((checks + 1)); printf 'ok: %s\n' "$*"; }

[ -f "$build/CMakeCache.txt" ] || fail "$build is not configured; build the default preset first"

# --- Tools this step needs (Debian packages) ----------------------------------
need=()
command -v pkg-config >/dev/null || need+=(pkg-config)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v python3 >/dev/null || need+=(python3)
command -v mcs >/dev/null || need+=(mono-mcs)
command -v mono >/dev/null || need+=(mono-runtime)
if [ ${#need[@]} -gt 0 ]; then
  step "apt-get install ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compare() { # compare EXPECTED-FILE COMMAND... : output must equal the file
  local expected=$1; shift
  cmake -DEXPECTED="$expected" -P tests/docs/run_and_compare.cmake -- "$@" >/dev/null
}
configure() { cmake -G Ninja -Wno-dev "$@" >/dev/null; }

# --- cmake --install, then move the tree ---------------------------------------
step "cmake --install to a temporary prefix, moved afterwards"
cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
for f in include/tovrane.h lib/libTovrane.so.1.0.0 lib/cmake/Tovrane/TovraneConfig.cmake \
         lib/cmake/Tovrane/TovraneConfigVersion.cmake lib/cmake/Tovrane/TovraneTargets.cmake \
         lib/pkgconfig/tovrane.pc share/doc/tovrane/LICENSE; do
  [ -f "$prefix/$f" ] || fail "install lacks $f"
done
[ "$(readlink "$prefix/lib/libTovrane.so.1")" = libTovrane.so.1.0.0 ] || fail "libTovrane.so.1 is not the SONAME link"
[ "$(readlink "$prefix/lib/libTovrane.so")" = libTovrane.so.1 ] || fail "libTovrane.so is not the namelink"
soname=$(readelf -d "$prefix/lib/libTovrane.so.1.0.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libTovrane.so.1 ] || fail "SONAME is '$soname'"
needed=$(readelf -d "$prefix/lib/libTovrane.so.1.0.0" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
  case $lib in libm.so.6|libc.so.6) ;; *) fail "the library needs $lib (only libc and libm allowed)";; esac
done
# The reference host is installed when the build has the target (its
# install rule is then in the root install script).
if grep -q 'tovrane-rate' "$build/cmake_install.cmake"; then
  [ -x "$prefix/bin/tovrane-rate" ] || fail "tovrane-rate is not installed in bin/"
  readelf -d "$prefix/bin/tovrane-rate" | grep -q 'RUNPATH.*\$ORIGIN/\.\./lib' \
    || fail "tovrane-rate has no run path to ../lib"
fi
pass "layout: header, library $soname (needs: $needed), links, CMake package, tovrane.pc"

# No path of this machine's build, source or staging directory may remain.
if grep -rIl -e "$PWD" -e "$work/staged" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then
  fail "absolute build-machine paths in the files above"
fi
pass "relocatable: no absolute source, build or install path in the CMake and pkg-config files"

step "install components"
cmake --install "$build" --prefix "$work/runtime" --component runtime >/dev/null
cmake --install "$build" --prefix "$work/development" --component development >/dev/null
runtime_files=$(cd "$work/runtime" && find . \( -type f -o -type l \) | sort | tr '\n' ' ')
development_files=$(cd "$work/development" && find . \( -type f -o -type l \) | sort | tr '\n' ' ')
case " $runtime_files " in *include/*|*" ./lib/libTovrane.so "*|*cmake/*|*pkgconfig*) fail "runtime holds development files: $runtime_files";; esac
case " $runtime_files " in *" ./lib/libTovrane.so.1 "*) ;; *) fail "runtime lacks libTovrane.so.1: $runtime_files";; esac
case " $development_files " in *libTovrane.so.1*|*bin/*) fail "development holds runtime files: $development_files";; esac
case " $development_files " in *" ./include/tovrane.h "*" ./lib/libTovrane.so "*) ;; *) fail "development lacks header or namelink: $development_files";; esac
pass "runtime: $runtime_files"
pass "development: $development_files"

# --- The consumer project, three ways ------------------------------------------
step "consumer: find_package(Tovrane 1.0) from the moved prefix"
configure -S tests/consumer -B "$work/consumer-package" -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/consumer-package" >/dev/null
"$work/consumer-package/consumer"
pass "find_package consumer"
if cmake -G Ninja -S tests/consumer -B "$work/consumer-v2" -DCMAKE_PREFIX_PATH="$prefix" \
     -DTOVRANE_REQUESTED_VERSION=2.0 >/dev/null 2>&1; then
  fail "find_package(Tovrane 2.0) accepted version 1"
fi
pass "find_package(Tovrane 2.0) refuses 1.x"

step "consumer: pkg-config --cflags --libs tovrane"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion tovrane)" = 1.0.0 ] || fail "pkg-config version"
# shellcheck disable=SC2046 # the flags are meant to split
c++ -std=c++17 tests/consumer/consumer.cpp $(pkg-config --cflags --libs tovrane) -o "$work/consumer-pc"
LD_LIBRARY_PATH="$(pkg-config --variable=libdir tovrane)" "$work/consumer-pc"
pass "pkg-config consumer ($(pkg-config --cflags --libs tovrane))"

step "consumer: add_subdirectory of the source tree"
configure -S tests/consumer -B "$work/consumer-subdirectory" -DTOVRANE_SOURCE_DIR="$PWD"
cmake --build "$work/consumer-subdirectory" >/dev/null
"$work/consumer-subdirectory/consumer" >/dev/null
pass "add_subdirectory consumer (tests and examples stay off)"

# --- Documentation snippets against the installed tree --------------------------
step "documentation snippets against the installed tree"
snippets=docs/snippets
configure -S $snippets/cpp -B "$work/snippet-cmake" -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/snippet-cmake" >/dev/null
compare $snippets/expected-output.txt "$work/snippet-cmake/rating"
pass "C++ with the CMake package"
(cd "$work" && "$OLDPWD/$snippets/cpp/build-with-pkg-config.sh")
compare $snippets/expected-output.txt "$work/rating-cpp"
compare $snippets/expected-output-c.txt "$work/rating-c"
pass "C and C++ with pkg-config"
configure -S $snippets/fetchcontent -B "$work/snippet-fetchcontent" -DTOVRANE_SOURCE_DIR="$PWD"
cmake --build "$work/snippet-fetchcontent" >/dev/null
compare $snippets/expected-output.txt "$work/snippet-fetchcontent/rating"
pass "C++ with FetchContent"
compare $snippets/expected-output.txt python3 $snippets/python/tovrane_ctypes.py "$prefix/lib/libTovrane.so.1"
pass "Python ctypes"
mcs -nologo -warnaserror -out:"$work/rating.exe" $snippets/csharp/Tovrane.cs
LD_LIBRARY_PATH="$prefix/lib" compare $snippets/expected-output.txt mono "$work/rating.exe"
pass "C# P/Invoke (Mono)"
python3 docs/tools/check_docs.py --library "$prefix/lib/libTovrane.so.1"
pass "documentation blocks, worked values and entry points"

# --- cpack: .tar.gz and .deb ------------------------------------------------------
step "cpack"
(cd "$build" && cpack -B "$work/packages" >/dev/null)
tarball=$(ls "$work"/packages/tovrane-*.tar.gz)
deb=$(ls "$work"/packages/tovrane_*.deb)
for field in Package Version Maintainer Depends Architecture; do
  printf '  %s: %s\n' "$field" "$(dpkg-deb -f "$deb" "$field")"
done
[ "$(dpkg-deb -f "$deb" Package)" = tovrane ] || fail "package name"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ ^libc6(\ \([^\)]*\))?$ ]] || fail "Depends is '$depends', not the C library alone"
dpkg-deb -c "$deb" | awk '{print "  " $6 ($7 ? " " $7 " " $8 : "")}'
pass "$(basename "$deb"): name, version, maintainer, Depends: $depends"

step "consumers against the unpacked packages"
mkdir -p "$work/unpacked-tgz" "$work/unpacked-deb"
tar -xzf "$tarball" -C "$work/unpacked-tgz"
tgz_prefix=$(ls -d "$work"/unpacked-tgz/tovrane-*)
dpkg-deb -x "$deb" "$work/unpacked-deb"
for root in "$tgz_prefix" "$work/unpacked-deb/usr"; do
  configure -S tests/consumer -B "$work/consumer-$(basename "$root")" -DCMAKE_PREFIX_PATH="$root"
  cmake --build "$work/consumer-$(basename "$root")" >/dev/null
  "$work/consumer-$(basename "$root")/consumer" >/dev/null
  PKG_CONFIG_PATH="$root/lib/pkgconfig" pkg-config --exists tovrane || fail "tovrane.pc in $root"
done
pass "find_package consumer against the .tar.gz and the .deb contents"

# --- Run paths of every installed ELF file -------------------------------------
# Only $ORIGIN-based entries: an empty or relative one is read as the current
# directory by the dynamic loader.
step "run paths of the installed and packaged ELF files"
python3 tests/exports/check_run_paths.py "$prefix" "$tgz_prefix" "$work/unpacked-deb"
pass "installed, .tar.gz and .deb ELF files: run paths based on \$ORIGIN only"

if command -v lintian >/dev/null; then
  step "lintian (advisory)"
  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true
fi

printf "\npackaging: %d passed, 0 failed\n" "$checks"
