#!/usr/bin/env bash
# Install, package and consume Tovrane as its users do.
#
# Uses the default preset's build (the quick-start line's, built here where
# it is not yet) and the package preset's. Installs to a temporary prefix, moves it (the tree must
# be relocatable) and runs the installed tovrane-rate; builds the consumer
# projects (linking the library, and loading it through the installed
# loader header) with find_package, pkg-config, add_subdirectory and
# FetchContent from a local git repository; builds and runs the
# documentation's snippets against the installed tree, C# also against a
# runtime-only install; imports the installed Python package, and one
# installed by pip into a virtual environment; makes the .tar.gz and the
# four .deb packages from the `package` preset (prefix /usr), checks them
# with lintian, installs them with dpkg, builds and runs consumers (and
# Python) against them, and removes them.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh

need_test_packages
need_packages pkg-config dpkg-dev file python3 git lintian man-db mono-mcs mono-runtime
# The Python package: python3-tovrane's dependencies, and a virtual environment for pip.
need_packages python3-numpy python3-pandas python3-venv

build=build/default
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
checks=0
pass() { checks=$((checks + 1)); printf 'ok: %s\n' "$*"; }
banner() { printf '\n== %s\n' "$*"; }

build default
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

work=$(mktemp -d)
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
debs_installed=()
cleanup() {
  # Never leave this step's packages on the machine, whatever failed.
  if ((${#debs_installed[@]})); then
    "${as_root[@]}" dpkg -P "${debs_installed[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
compare() { # compare EXPECTED-FILE COMMAND... : output must equal the file
  local expected=$1; shift
  cmake -DEXPECTED="$expected" -P tests/docs/run_and_compare.cmake -- "$@" >/dev/null
}
configure() { cmake -G Ninja -Wno-dev "$@" >/dev/null; }
# consumers NAME CMAKE-ARGS... : build tests/consumer and run both programs
consumers() {
  local dir=$work/consumer-$1; shift
  configure -S tests/consumer -B "$dir" "$@"
  cmake --build "$dir" >/dev/null
  "$dir/consumer" >/dev/null
  (cd "$dir" && ctest --output-on-failure >/dev/null)
}

# --- cmake --install, then move the tree ---------------------------------------
banner "cmake --install to a temporary prefix, moved afterwards"
cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
for f in include/tovrane.h include/tovrane_module.h lib/libTovrane.so.1.0.0 \
         lib/cmake/Tovrane/TovraneConfig.cmake lib/cmake/Tovrane/TovraneConfigVersion.cmake \
         lib/cmake/Tovrane/TovraneTargets.cmake lib/pkgconfig/tovrane.pc share/doc/tovrane/LICENSE \
         bin/tovrane-rate; do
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
pass "layout: headers, library $soname (needs: $needed), links, CMake package, tovrane.pc, tovrane-rate"

# No path of this machine's build, source or staging directory may remain.
if grep -rIl -e "$PWD" -e "$work/staged" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then
  fail "absolute build-machine paths in the files above"
fi
pass "relocatable: no absolute source, build or install path in the CMake and pkg-config files"

banner "the installed tovrane-rate, run from the moved prefix"
# --version's last line: the system's zone database, and its version as its tzdata.zi gives it.
zones_version=$(sed -n '1s/^# version //p' /usr/share/zoneinfo/tzdata.zi 2>/dev/null || true)
zones_line="time zones: /usr/share/zoneinfo (version ${zones_version:-not known})"
rate=$prefix/bin/tovrane-rate
env -u LD_LIBRARY_PATH TZDIR= "$rate" --version >"$work/version.txt"
printf 'tovrane-rate %s\nmodule: %s\n%s\n' "$version" "$prefix/lib/libTovrane.so.1" "$zones_line" \
  | diff - "$work/version.txt" || fail "tovrane-rate --version from the installed tree"
point=(--altitude 420 --humidity 35 --inlet 7 --outlet 29.5 --airflow 1850 --voltage 400 --current 9.5)
env -u LD_LIBRARY_PATH "$rate" "${point[@]}" >"$work/point.txt"
[[ $(head -1 "$work/point.txt") == "Tovrane rating (module $prefix/"*"libTovrane.so.1)" ]] || fail "rated with another module: $(head -1 "$work/point.txt")"
# The same rating as the build's own tool gives, but for the line naming the module.
"$build/bin/tovrane-rate" "${point[@]}" >"$work/point-build.txt"
diff <(tail -n +2 "$work/point-build.txt") <(tail -n +2 "$work/point.txt") \
  || fail "the installed tovrane-rate rates the point otherwise than the build's"
grep -q '^Heat power  *13898' "$work/point.txt" || fail "installed tovrane-rate: $(cat "$work/point.txt")"
# rate_log TOOL OUT : the example log rated by TOOL, as by the build's own
# (OUT.csv, and OUT.json the summary without the line naming the module file)
rate_log() {
  (cd examples/logs && env -u LD_LIBRARY_PATH "$1" --csv bench-run.csv --altitude 420 \
     --summary "$2.summary.json" >"$2.csv")
  grep -v '^ *"module":' "$2.summary.json" >"$2.json"
}
rate_log "$PWD/$build/bin/tovrane-rate" "$work/rated-build"
rate_log "$rate" "$work/rated-installed"
if ! cmp "$work/rated-build.csv" "$work/rated-installed.csv" || ! cmp "$work/rated-build.json" "$work/rated-installed.json"; then
  fail "the installed tovrane-rate rates the example log otherwise than the build's"
fi
pass "installed tovrane-rate: --version names $prefix/lib/libTovrane.so.1; a point and the example log rated as by the build"

banner "the installed Python package, from the moved prefix"
python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
pythondir=$(sed -n 's/^TOVRANE_INSTALL_PYTHONDIR:STRING=//p' "$build/CMakeCache.txt")
if [ -z "$python" ] || [ -z "$pythondir" ]; then
  fail "$build has no Python package (TOVRANE_BUILD_PYTHON: $(grep TOVRANE_BUILD_PYTHON: "$build/CMakeCache.txt"))"
fi
[ -f "$prefix/$pythondir/tovrane/__init__.py" ] || fail "install lacks $pythondir/tovrane"
# python_rates PYTHON MODULE [VAR=VALUE...] : the package PYTHON imports uses MODULE and
# rates the example log as the build's tovrane-rate does (the summary but for the module line)
python_rates() {
  local interpreter=$1 module=$2; shift 2
  (cd examples/logs && env -u LD_LIBRARY_PATH -u PYTHONPATH "$@" "$interpreter" -c '
import json, sys
import tovrane
assert tovrane.module_path() == sys.argv[1], tovrane.module_path()
assert tovrane.air_cp(20.0) == 1004.6575
summary = tovrane.rate_log("bench-run.csv", altitude=420).summary
del summary["module"]
print(json.dumps(summary))' "$module") >"$work/python-summary.json"
  "$python" -c 'import json, sys
expected = json.load(open(sys.argv[1]))
del expected["module"]
assert json.load(open(sys.argv[2])) == expected, "the summaries differ"' \
    "$work/rated-build.summary.json" "$work/python-summary.json" || fail "$interpreter: tovrane.rate_log differs from tovrane-rate"
}
python_rates "$python" "$prefix/lib/libTovrane.so.1" PYTHONPATH="$prefix/$pythondir"
pass "installed tovrane: loads $prefix/lib/libTovrane.so.1 and rates the example log as tovrane-rate does"

banner "pip install of the Python package, offline, into a virtual environment"
"$python" -m venv --system-site-packages "$work/venv"
# From a copy of the sources (setup.py builds the whole project): pip builds
# in the folder it is given, and the checkout is not this step's to change.
mkdir "$work/source"
tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$work/source"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/source/python" >"$work/pip.log" 2>&1 \
  || { cat "$work/pip.log"; fail "pip install --no-build-isolation --no-index ./python"; }
venv_package=$("$work/venv/bin/python" -c 'import os, tovrane; print(os.path.dirname(tovrane.__file__))')
[[ $venv_package == "$work/venv/"* ]] || fail "the virtual environment imports tovrane from $venv_package"
python_rates "$work/venv/bin/python" "$venv_package/libTovrane.so.1"
pass "pip install ./python: the package with its module beside it rates the example log as tovrane-rate does"

banner "install components"
for component in runtime development tools python; do
  cmake --install "$build" --prefix "$work/$component" --component "$component" >/dev/null
done
files() { (cd "$1" && find . \( -type f -o -type l \) | sort | tr '\n' ' '); }
runtime_files=$(files "$work/runtime")
development_files=$(files "$work/development")
tools_files=$(files "$work/tools")
python_files=$(files "$work/python")
case " $runtime_files " in *include/*|*" ./lib/libTovrane.so "*|*cmake/*|*pkgconfig*|*bin/*) fail "runtime holds more than the library: $runtime_files";; esac
case " $runtime_files " in *" ./lib/libTovrane.so.1 "*) ;; *) fail "runtime lacks libTovrane.so.1: $runtime_files";; esac
case " $development_files " in *libTovrane.so.1*|*bin/*) fail "development holds runtime files: $development_files";; esac
for f in ./include/tovrane.h ./include/tovrane_module.h ./lib/libTovrane.so; do
  case " $development_files " in *" $f "*) ;; *) fail "development lacks $f: $development_files";; esac
done
[ "$tools_files" = "./bin/tovrane-rate ./share/doc/tovrane/csv.md ./share/doc/tovrane/uncertainty.md ./share/man/man1/tovrane-rate.1.gz " ] \
  || fail "tools is not tovrane-rate, the pages its help names and its manual page alone: $tools_files"
pass "runtime: $runtime_files"
pass "development: $development_files"
for f in $python_files; do
  [[ $f == "./$pythondir/tovrane/"* ]] || fail "python holds more than the package: $python_files"
done
case " $python_files " in *" ./$pythondir/tovrane/_tovrane.cpython-"*) ;; *) fail "python lacks the extension: $python_files";; esac
pass "tools: $tools_files"
pass "python: $python_files"

# --- The consumer project, four ways ---------------------------------------------
banner "consumer: find_package(Tovrane 1.0) from the moved prefix"
consumers package -DCMAKE_PREFIX_PATH="$prefix"
pass "find_package consumers (Tovrane::Tovrane linked, Tovrane::loader loading at run time)"
if cmake -G Ninja -S tests/consumer -B "$work/consumer-v2" -DCMAKE_PREFIX_PATH="$prefix" \
     -DTOVRANE_REQUESTED_VERSION=2.0 >/dev/null 2>&1; then
  fail "find_package(Tovrane 2.0) accepted version 1"
fi
pass "find_package(Tovrane 2.0) refuses 1.x"

banner "consumer: pkg-config --cflags --libs tovrane"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion tovrane)" = "$version" ] || fail "pkg-config version"
# shellcheck disable=SC2046 # the flags are meant to split
c++ -std=c++17 tests/consumer/consumer.cpp $(pkg-config --cflags --libs tovrane) -o "$work/consumer-pc"
# -L alone records no run path: without LD_LIBRARY_PATH (or an rpath) the
# program does not start, as docs/integration.md says.
if env -u LD_LIBRARY_PATH "$work/consumer-pc" >/dev/null 2>&1; then
  fail "a program linked with -L alone found the library without LD_LIBRARY_PATH"
fi
LD_LIBRARY_PATH="$(pkg-config --variable=libdir tovrane)" "$work/consumer-pc" >/dev/null
pass "pkg-config consumer ($(pkg-config --cflags --libs tovrane)), run with LD_LIBRARY_PATH"
unset PKG_CONFIG_PATH

banner "consumer: add_subdirectory of the source tree"
consumers subdirectory -DTOVRANE_SOURCE_DIR="$PWD"
pass "add_subdirectory consumers (tests and tool stay off)"

banner "FetchContent snippet, from a local git repository without tags: as written, at a commit, at the release tag"
# The repository as published: the branch main at this commit, no tags.
git clone -q --bare . "$work/tovrane.git"
commit=$(git rev-parse HEAD)
git -C "$work/tovrane.git" update-ref refs/heads/main "$commit"
git -C "$work/tovrane.git" tag -l | while read -r tag; do git -C "$work/tovrane.git" tag -d "$tag" >/dev/null; done
[ -z "$(git -C "$work/tovrane.git" tag -l)" ] || fail "the clone still holds tags"
# fetched NAME [CMAKE-ARGS...] : configure, build and run the snippet
fetched() {
  local dir=$work/snippet-fetchcontent-$1; shift
  configure -S docs/snippets/fetchcontent -B "$dir" -DTOVRANE_GIT_REPOSITORY="file://$work/tovrane.git" "$@"
  cmake --build "$dir" >/dev/null
  compare docs/snippets/expected-output.txt "$dir/rating"
}
fetched default
pass "C++ with FetchContent as written (default TOVRANE_GIT_TAG, a repository without tags)"
fetched commit -DTOVRANE_GIT_TAG="$commit"
pass "C++ with FetchContent (TOVRANE_GIT_TAG=$commit)"
git -C "$work/tovrane.git" tag "v$version" "$commit"
fetched release -DTOVRANE_GIT_TAG="v$version"
pass "C++ with FetchContent (TOVRANE_GIT_TAG=v$version, once the clone is tagged)"

# --- Documentation snippets against the installed tree --------------------------
banner "documentation snippets against the installed tree"
snippets=docs/snippets
configure -S $snippets/cpp -B "$work/snippet-cmake" -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/snippet-cmake" >/dev/null
compare $snippets/expected-output.txt "$work/snippet-cmake/rating"
pass "C++ with the CMake package"
(cd "$work" && PKG_CONFIG_PATH="$prefix/lib/pkgconfig" "$OLDPWD/$snippets/cpp/build-with-pkg-config.sh")
compare $snippets/expected-output.txt "$work/rating-cpp"
compare $snippets/expected-output-c.txt "$work/rating-c"
pass "C and C++ with pkg-config (and an rpath)"
compare $snippets/expected-output.txt python3 $snippets/python/tovrane_ctypes.py "$prefix/lib/libTovrane.so.1"
pass "Python ctypes"
mcs -nologo -warnaserror -out:"$work/rating.exe" $snippets/csharp/Tovrane.cs
LD_LIBRARY_PATH="$prefix/lib" compare $snippets/expected-output.txt mono "$work/rating.exe"
pass "C# P/Invoke (Mono), full install"
# A runtime-only install has no libTovrane.so: Mono finds the library
# through the snippet's dllmap to the SONAME.
if LD_LIBRARY_PATH="$work/runtime/lib" mono "$work/rating.exe" >/dev/null 2>&1; then
  fail "C# found the library on a runtime-only install without its .config"
fi
cp $snippets/csharp/rating.exe.config "$work/rating.exe.config"
LD_LIBRARY_PATH="$work/runtime/lib" compare $snippets/expected-output.txt mono "$work/rating.exe"
pass "C# P/Invoke (Mono), runtime-only install with rating.exe.config"
python3 docs/tools/check_docs.py --library "$prefix/lib/libTovrane.so.1"
pass "documentation blocks, worked values and entry points"

# --- cpack: .tar.gz and the .deb packages, from the /usr build -------------------
banner "the package preset: configure for /usr, build, package"
# What is packaged only: the tests ran on the same sources in the quick start.
cmake --preset package -DTOVRANE_WARNINGS_AS_ERRORS=ON -DTOVRANE_BUILD_TESTS=OFF >/dev/null
cmake --build --preset package >/dev/null
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir_cache=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/package/CMakeCache.txt)
[ "$libdir_cache" = "lib/$multiarch" ] || fail "the /usr build's libdir is '$libdir_cache', not lib/$multiarch"
(cd build/package && cpack -B "$work/packages" >/dev/null)
tarball=$(ls "$work"/packages/tovrane-*.tar.gz)
arch=$(dpkg --print-architecture)
deb_library=$work/packages/libtovrane1_${version}-1_$arch.deb
deb_dev=$work/packages/libtovrane-dev_${version}-1_$arch.deb
deb_tool=$work/packages/tovrane-rate_${version}-1_$arch.deb
deb_python=$work/packages/python3-tovrane_${version}-1_$arch.deb
for deb in "$deb_library" "$deb_dev" "$deb_tool" "$deb_python"; do
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/packages")"
  printf '%s\n' "$(basename "$deb")"
  for field in Package Version Section Depends Architecture; do
    printf '  %s: %s\n' "$field" "$(dpkg-deb -f "$deb" "$field")"
  done
  dpkg-deb -c "$deb" | awk '{print "    " $6 ($7 ? " " $7 " " $8 : "")}'
done
depends=$(dpkg-deb -f "$deb_library" Depends)
[[ $depends =~ ^libc6(\ \([^\)]*\))?$ ]] || fail "libtovrane1 Depends is '$depends', not the C library alone"
[ "$(dpkg-deb -f "$deb_dev" Depends)" = "libtovrane1 (= ${version}-1)" ] || fail "libtovrane-dev Depends: $(dpkg-deb -f "$deb_dev" Depends)"
[[ $(dpkg-deb -f "$deb_tool" Depends) =~ ^libtovrane1\ \(=\ ${version}-1\),\ libc6 ]] || fail "tovrane-rate Depends: $(dpkg-deb -f "$deb_tool" Depends)"
python_version=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
python_next=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1] + 1}")')
[[ $(dpkg-deb -f "$deb_python" Depends) == "libtovrane1 (= ${version}-1), python3 (>= $python_version~), python3 (<< $python_next), python3-numpy, libc6"* ]] \
  || fail "python3-tovrane Depends: $(dpkg-deb -f "$deb_python" Depends)"
[ "$(dpkg-deb -f "$deb_python" Recommends)" = python3-pandas ] || fail "python3-tovrane Recommends: $(dpkg-deb -f "$deb_python" Recommends)"
# The ldconfig trigger alone updates the linker cache: no maintainer scripts.
control_files=$(dpkg-deb --ctrl-tarfile "$deb_library" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control_files" = "control md5sums shlibs triggers " ] || fail "libtovrane1's control files: $control_files"
shlibs=$(dpkg-deb --ctrl-tarfile "$deb_library" | tar -xO ./shlibs)
[ "$shlibs" = "libTovrane 1 libtovrane1 (>= $version)" ] || fail "libtovrane1's shlibs: '$shlibs'"
# (Listings in variables: grep -q on a pipe could stop its writer, and
# pipefail would then read a match as a miss.)
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
has() { grep -qx -- "$2" <<<"$1"; }
library_files=$(contents "$deb_library"); dev_files=$(contents "$deb_dev"); tool_files=$(contents "$deb_tool")
python_deb_files=$(contents "$deb_python")
for f in __init__.py dask.py _module_places.py _tovrane.pyi py.typed; do
  has "$python_deb_files" "/usr/lib/python3/dist-packages/tovrane/$f" || fail "python3-tovrane lacks tovrane/$f"
done
if grep -v -e '^/usr/lib/python3/dist-packages/tovrane/' -e '^/usr/share/doc/python3-tovrane/' <<<"$python_deb_files" \
   | grep -qv '/$'; then
  fail "python3-tovrane holds more than the package: $python_deb_files"
fi
has "$library_files" "/usr/lib/$multiarch/libTovrane.so.1.0.0" || fail "libtovrane1 lacks the multiarch library"
if grep -q -e '^/usr/include' -e 'libTovrane\.so$' -e '^/usr/bin' <<<"$library_files"; then
  fail "libtovrane1 holds development files or the tool"
fi
for f in /usr/include/tovrane.h /usr/include/tovrane_module.h "/usr/lib/$multiarch/libTovrane.so" \
         "/usr/lib/$multiarch/cmake/Tovrane/TovraneConfig.cmake" "/usr/lib/$multiarch/pkgconfig/tovrane.pc"; do
  has "$dev_files" "$f" || fail "libtovrane-dev lacks $f"
done
has "$tool_files" /usr/bin/tovrane-rate || fail "tovrane-rate lacks /usr/bin/tovrane-rate"
has "$tool_files" /usr/share/man/man1/tovrane-rate.1.gz || fail "tovrane-rate lacks its manual page"
for f in csv.md uncertainty.md; do
  has "$tool_files" "/usr/share/doc/tovrane/$f" || fail "tovrane-rate lacks /usr/share/doc/tovrane/$f, which its help names"
done
for package in libtovrane1:library libtovrane-dev:dev tovrane-rate:tool python3-tovrane:python_deb; do
  listing=${package#*:}_files
  has "${!listing}" "/usr/share/doc/${package%%:*}/copyright" || fail "${package%%:*} has no copyright file"
done
mkdir -p "$work/unpacked"
for deb in "$deb_library" "$deb_tool"; do dpkg-deb -x "$deb" "$work/unpacked"; done
for binary in "$work/unpacked/usr/lib/$multiarch/libTovrane.so.1.0.0" "$work/unpacked/usr/bin/tovrane-rate"; do
  sections=$(readelf -S "$binary")
  if grep -qE '\.(debug_info|symtab)' <<<"$sections"; then fail "$binary is not stripped"; fi
done
pass "four packages: names, Depends, multiarch paths, shlibs, copyright, stripped binaries"

banner "lintian"
lintian --fail-on error --tag-display-limit 0 "$deb_library" "$deb_dev" "$deb_tool" "$deb_python" 2>&1 \
  | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb_library" "$deb_dev" "$deb_tool" "$deb_python" >/dev/null 2>&1 || fail "lintian reports errors"
# Warnings too, but for the one that does not apply: these packages are not
# uploaded to Debian's archive, so their first changelog entry closes no
# "intent to package" bug.
lintian_tags=$(lintian --tag-display-limit 0 --suppress-tags initial-upload-closes-no-bugs \
  "$deb_library" "$deb_dev" "$deb_tool" "$deb_python" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_tags" ] || fail "lintian: $lintian_tags"
pass "lintian: no errors, no warnings that apply (the library's ldconfig trigger alone, no maintainer scripts)"
# The manual page is made from the option table at build time: it must
# render without a warning and satisfy lintian's manual-page checks.
page_tags=$(lintian --tag-display-limit 0 "$deb_tool" 2>&1 | grep -E 'manual-page|manpage|groff' || true)
[ -z "$page_tags" ] || fail "lintian on tovrane-rate's manual page: $page_tags"
page_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/unpacked/usr/share/man/man1/tovrane-rate.1.gz" 2>&1 >/dev/null)
[ -z "$page_warnings" ] || fail "man --warnings on tovrane-rate.1: $page_warnings"
pass "tovrane-rate(1): no lintian tag and no groff warning"

banner "consumers against the unpacked .tar.gz"
mkdir -p "$work/unpacked-tgz"
tar -xzf "$tarball" -C "$work/unpacked-tgz"
tgz_prefix=$(ls -d "$work"/unpacked-tgz/tovrane-*)
consumers tgz -DCMAKE_PREFIX_PATH="$tgz_prefix"
PKG_CONFIG_PATH="$tgz_prefix/lib/$multiarch/pkgconfig" pkg-config --exists tovrane || fail "tovrane.pc in the .tar.gz"
pass "find_package consumers against the .tar.gz"

# --- Run paths of every installed ELF file -------------------------------------
# Only $ORIGIN-based entries: an empty or relative one is read as the current
# directory by the dynamic loader.
banner "run paths of the installed and packaged ELF files"
python3 tests/exports/check_run_paths.py "$prefix" "$tgz_prefix" "$work/unpacked"
pass "installed, .tar.gz and .deb ELF files: run paths based on \$ORIGIN only"

# --- dpkg -i, use, remove ---------------------------------------------------------
banner "dpkg: install, use and remove the packages"
# The packages are on the machine from here to their removal: no other
# step's apt-get or dpkg meanwhile (the lock of .ci/lib/common.sh).
exec 8>"$TOVRANE_PACKAGES_LOCK"
flock 8
# known PACKAGE : dpkg holds it in any state but not-installed
known() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ -n $status && $status != *not-installed ]]
}
for package in libtovrane1 libtovrane-dev tovrane-rate python3-tovrane; do
  if known "$package"; then fail "$package is already on this machine; remove it first"; fi
done
if "${as_root[@]}" dpkg -i "$deb_dev" >/dev/null 2>&1; then
  debs_installed=(libtovrane-dev)
  fail "libtovrane-dev installed without libtovrane1"
fi
"${as_root[@]}" dpkg -r libtovrane-dev >/dev/null 2>&1 || true
debs_installed=(python3-tovrane tovrane-rate libtovrane-dev libtovrane1)
"${as_root[@]}" dpkg -i "$deb_library" >/dev/null
[ ! -e "/usr/lib/$multiarch/libTovrane.so" ] || fail "libtovrane1 alone installed libTovrane.so"
compare $snippets/expected-output.txt python3 $snippets/python/tovrane_ctypes.py
env -u LD_LIBRARY_PATH mono "$work/rating.exe" >"$work/csharp.txt"   # rating.exe.config beside it
diff $snippets/expected-output.txt "$work/csharp.txt" || fail "C# against libtovrane1 alone"
pass "libtovrane1 alone: Python and C# find libTovrane.so.1 on the system search path"
"${as_root[@]}" dpkg -i "$deb_dev" "$deb_tool" >/dev/null
printf 'tovrane-rate %s\nmodule: %s\n%s\n' "$version" "/usr/lib/$multiarch/libTovrane.so.1" "$zones_line" \
  | diff - <(env -u LD_LIBRARY_PATH TZDIR= tovrane-rate --version) || fail "installed /usr/bin/tovrane-rate --version"
rate_log /usr/bin/tovrane-rate "$work/rated-deb"
if ! cmp "$work/rated-build.csv" "$work/rated-deb.csv" || ! cmp "$work/rated-build.json" "$work/rated-deb.json"; then
  fail "/usr/bin/tovrane-rate rates the example log otherwise than the build's"
fi
pass "/usr/bin/tovrane-rate: --version, the example log rated as by the build"
"${as_root[@]}" dpkg -i "$deb_python" >/dev/null
python_rates /usr/bin/python3 "/usr/lib/$multiarch/libTovrane.so.1"
pass "python3-tovrane: /usr/bin/python3 imports tovrane, which loads libtovrane1's library and rates as tovrane-rate"
# A stranger's libTovrane.so.1 (every export 42) in the current directory,
# and an LD_LIBRARY_PATH whose empty entry the dynamic loader reads as that
# directory: the tool, which never asks the loader to search by name, still
# loads the installed library.
mkdir -p "$work/planted"
cp "$build/bin/planted_module.so" "$work/planted/libTovrane.so.1"
(cd "$work/planted" && LD_LIBRARY_PATH=/opt/none: tovrane-rate --version) >"$work/planted-version.txt"
grep -qx "module: /usr/lib/$multiarch/libTovrane.so.1" "$work/planted-version.txt" \
  || fail "with LD_LIBRARY_PATH=/opt/none: in a folder holding a planted module: $(cat "$work/planted-version.txt")"
(cd "$work/planted" && LD_LIBRARY_PATH=/opt/none: tovrane-rate "${point[@]}") >"$work/planted-point.txt"
diff <(tail -n +2 "$work/point-build.txt") <(tail -n +2 "$work/planted-point.txt") \
  || fail "rated with the planted module: $(cat "$work/planted-point.txt")"
pass "/usr/bin/tovrane-rate ignores a planted ./libTovrane.so.1 under LD_LIBRARY_PATH=/opt/none:"
consumers system
found=$(env -u LD_LIBRARY_PATH "$work/consumer-system/loader_consumer")
[ "${found%%$'\n'*}" = "module /usr/lib/$multiarch/libTovrane.so.1" ] \
  || fail "loader_consumer did not find the system library by itself: $found"
# shellcheck disable=SC2046
c++ -std=c++17 tests/consumer/consumer.cpp $(pkg-config --cflags --libs tovrane) -o "$work/consumer-system-pc"
env -u LD_LIBRARY_PATH "$work/consumer-system-pc" >/dev/null
pass "consumers built against the installed packages (find_package, pkg-config) and run from the system paths"
"${as_root[@]}" dpkg -r python3-tovrane tovrane-rate libtovrane-dev libtovrane1 >/dev/null
for f in /usr/bin/tovrane-rate /usr/include/tovrane.h /usr/include/tovrane_module.h /usr/lib/python3/dist-packages/tovrane \
         "/usr/lib/$multiarch/libTovrane.so.1" "/usr/lib/$multiarch/cmake/Tovrane"; do
  [ ! -e "$f" ] || fail "$f is left after dpkg -r"
done
cache=$(ldconfig -p)
if grep -q libTovrane <<<"$cache"; then fail "ldconfig still lists libTovrane after dpkg -r"; fi
"${as_root[@]}" dpkg -P python3-tovrane tovrane-rate libtovrane-dev libtovrane1 >/dev/null
debs_installed=()
for package in libtovrane1 libtovrane-dev tovrane-rate python3-tovrane; do
  if known "$package"; then fail "$package is still known to dpkg after dpkg -P"; fi
done
exec 8>&-
pass "dpkg -r removes every file and the ldconfig entry; dpkg -P leaves nothing"

printf "\npackaging: %d passed, 0 failed\n" "$checks"
