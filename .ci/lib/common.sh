# shellcheck shell=bash
# Shared by the CI steps: package installation, the one configure/build/test
# of a preset, and timing. Sourced, not run.
#
# Every step stands alone: it installs the packages and builds the presets
# it uses, so that it can run by itself (`bash .ci/steps/NAME.sh`) or beside
# the others (.ci/run runs them at once). Two steps that use one build
# folder take turns at it (a lock per folder); apt and dpkg run one at a
# time (one lock for the machine's packages).

# One apt-get update per CI run (.ci/run sets TOVRANE_CI_RUN for all its
# steps; a step run alone has its own), and again whenever the package lists
# changed after it: a marker left by an earlier run on a reused machine must
# not stand in for lists that have gone stale or been removed since.
TOVRANE_CI_RUN=${TOVRANE_CI_RUN:-$$}
# The machine's packages are one for every checkout and CI run on it; a
# build folder is its checkout's.
TOVRANE_PACKAGES_LOCK=${TMPDIR:-/tmp}/tovrane-ci-packages.lock
apt_marker() { echo "${TMPDIR:-/tmp}/.tovrane-apt-updated-$TOVRANE_CI_RUN"; }
apt_lists_current() {
  local marker
  marker=$(apt_marker)
  [[ -f $marker && $marker -nt /var/lib/apt/lists ]]
}
as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# with_packages_lock COMMAND... : COMMAND (a program) while no other step
# changes the machine's packages (apt-get, dpkg -i, dpkg -r).
with_packages_lock() {
  flock "$TOVRANE_PACKAGES_LOCK" "$@"
}

# need_packages PKG... : install the Debian packages that are missing.
need_packages() {
  (
    flock 8
    local missing=() pkg
    for pkg in "$@"; do
      dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    ((${#missing[@]})) || exit 0
    echo "ci: installing ${missing[*]}"
    if ! apt_lists_current; then
      as_root apt-get update -qq
      sleep 1  # the marker must be strictly newer than the lists just written
      touch "$(apt_marker)"
    fi
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  ) 8>"$TOVRANE_PACKAGES_LOCK"
}

# need_test_packages : what the test suite needs so that none of its tests
# is skipped (but the browser's, which .ci/run adds for the quick start).
need_test_packages() {
  need_packages build-essential cmake ninja-build python3 googletest libgtest-dev
  # strace: the tool's tests check that outputs are synced to disk before they are renamed.
  need_packages strace
  # libmpfr-dev: the correctly rounded exp and pow that the x87 tests compare with.
  need_packages libmpfr-dev
  # python3-mpmath: the 40-digit reference the uncertainty coefficients are measured against.
  need_packages python3-mpmath
  # The Python package: built against Debian's Python 3, numpy and pybind11, tested with pytest.
  need_packages python3-numpy python3-pandas python3-pybind11 python3-pytest python3-dev python3-setuptools
  # python3-distributed: tovrane.dask, tested on a local cluster of two worker processes.
  need_packages python3-distributed
}

# need_i386 : enable the i386 architecture for multilib/wine32 packages.
need_i386() {
  (
    flock 8
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      as_root dpkg --add-architecture i386
      rm -f "$(apt_marker)"
    fi
  ) 8>"$TOVRANE_PACKAGES_LOCK"
}

# --- One configure, build and test of a preset ------------------------------
# Warnings are errors in every CI build. Each takes the preset's build
# folder for itself while it works (another step may use the same one).

with_build_lock() { # with_build_lock PRESET COMMAND...
  local preset=$1; shift
  mkdir -p build/.locks
  flock "build/.locks/$preset" "$@"
}
# configure PRESET [CMAKE-ARGS...]
configure() {
  local preset=$1; shift
  with_build_lock "$preset" cmake --preset "$preset" -DTOVRANE_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
}
# build PRESET [TARGET...] : configured first where it is not yet
build() {
  local preset=$1; shift
  [[ -f build/$preset/CMakeCache.txt ]] || configure "$preset"
  local targets=()
  (($#)) && targets=(--target "$@")
  with_build_lock "$preset" cmake --build --preset "$preset" "${targets[@]}"
}
# run_tests PRESET [CTEST-ARGS...] : the preset's tests (their times land in
# build/PRESET/tests.junit.xml, which .ci/run reads for its slowest tests)
run_tests() {
  local preset=$1; shift
  ctest --preset "$preset" "$@"
}
# workflow PRESET [CTEST-ARGS...] : configure, build and test
workflow() {
  local preset=$1; shift
  configure "$preset"
  build "$preset"
  run_tests "$preset" "$@"
}

# --- Timing -------------------------------------------------------------------
# step NAME COMMAND... : run a command with a banner and its duration. Under
# .ci/run every step's time is also kept (TOVRANE_CI_TIMES) for the table
# at the end (step_times), a step inside a step indented under it.
step() {
  local name=$1; shift
  local start=$SECONDS started depth=${TOVRANE_CI_DEPTH:-0}
  started=$(date +%s%N)
  local group=${TOVRANE_CI_GROUP:-$started}
  echo "::: $name"
  # Not "$@" || ...: a function run as a condition ignores set -e, and a
  # failing build inside it would go on to the tests.
  TOVRANE_CI_DEPTH=$((depth + 1)) TOVRANE_CI_GROUP=$group "$@"
  local took=$((SECONDS - start))
  echo "::: $name done in $took s"
  if [[ -n ${TOVRANE_CI_TIMES:-} ]]; then
    printf '%s\t%s\t%s\t%s\t%s\n' "$group" "$started" "$depth" "$took" "$name" >>"$TOVRANE_CI_TIMES"
  fi
}

# step_times : the kept steps' times by their place (TOVRANE_CI_GROUP, which
# .ci/run gives each step it runs, its own time kept as started at 0), each
# followed by the steps it ran, in the order they started.
step_times() {
  sort -t $'\t' -k1,1n -k2,2n "$TOVRANE_CI_TIMES" | while IFS=$'\t' read -r _ _ depth took name; do
    printf '%6d s  %*s%s\n' "$took" $((2 * depth)) "" "$name"
  done
}
