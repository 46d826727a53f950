#!/usr/bin/env bash
# exp and pow on other platforms: what docs/accuracy.md says of them stays
# true, and the module with its own correctly rounded ones gives the same
# bits everywhere.
#
# The default module (the C library's exp and pow): its bit-exact tests
# (the conformance vectors) run with glibc's other exp/pow path (SSE2
# instead of FMA, by GLIBC_TUNABLES), as an aarch64 build under qemu-user
# and against musl; GetAirRho's bits on 1.1 million points are compared
# pair by pair between those, 32-bit x86 and correctly rounded exp and pow,
# and the table must be docs/accuracy.md's.
#
# The module built with TOVRANE_CORRECTLY_ROUNDED (preset correctly-rounded,
# and the same option on the other platforms): its bit-exact tests, the
# correctly rounded exp and pow against MPFR, the exports against the
# Python model with mpmath, its export table (no libm), and 0 differing bits
# between every pair of x86-64 (both glibc paths), 32-bit x86, aarch64,
# musl, and x86-64 built by Clang and with -O3 -march=native.
#
# Only the module and those tests are built, several builds at a time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh

# Clang cross-compiles for aarch64 against Debian's arm64 cross libraries
# (g++-aarch64-linux-gnu would remove g++-multilib, which step 10 and the
# 32-bit build here need); qemu-user runs the result.
need_packages qemu-user clang binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross \
  libgcc-12-dev-arm64-cross musl-tools g++-multilib libmpfr-dev python3-mpmath

work=build/platform-maths
mkdir -p "$work"
tunable=glibc.cpu.hwcaps=-AVX2,-FMA
conformance=(Tovrane platform_bits tovrane_conformance_test tovrane_arithmetic_test)

# configure_and_build NAME PRESET [CMAKE ARGS...] -- TARGET... : one build
# directory, $work/NAME, quietly; its log kept there.
configure_and_build() {
  local name=$1 preset=$2 dir=$work/$1
  shift 2
  local args=()
  while [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  {
    cmake --preset "$preset" -B "$dir" -DTOVRANE_WARNINGS_AS_ERRORS=ON -DTOVRANE_BUILD_PYTHON=OFF "${args[@]}"
    cmake --build "$dir" --target "$@"
  } >"$dir.log" 2>&1 || { echo "FAIL: build $name"; tail -40 "$dir.log"; return 1; }
  echo "built $name"
}

builds() {
  local pids=() failed=0
  configure_and_build x86_64 default -- "${conformance[@]}" & pids+=($!)
  configure_and_build aarch64 linux-aarch64 -- "${conformance[@]}" & pids+=($!)
  configure_and_build musl linux-musl -- Tovrane platform_bits & pids+=($!)
  configure_and_build x86 linux-x86 -- Tovrane platform_bits & pids+=($!)
  configure_and_build x86_64-cr correctly-rounded -DTOVRANE_MPFR_TEST_COUNT=1000000 -- "${conformance[@]}" \
    correctly_rounded_mpfr_test & pids+=($!)
  configure_and_build x86-cr linux-x86 -DTOVRANE_CORRECTLY_ROUNDED=ON -- Tovrane platform_bits & pids+=($!)
  configure_and_build aarch64-cr linux-aarch64 -DTOVRANE_CORRECTLY_ROUNDED=ON -- "${conformance[@]}" & pids+=($!)
  configure_and_build musl-cr linux-musl -DTOVRANE_CORRECTLY_ROUNDED=ON -- Tovrane platform_bits & pids+=($!)
  # Other compilers and flags, the same bits: Clang, and GCC with -O3 -march=native -ffp-contract=fast.
  configure_and_build clang-cr clang -DTOVRANE_CORRECTLY_ROUNDED=ON -- Tovrane platform_bits & pids+=($!)
  configure_and_build hostile-cr hostile-flags -DTOVRANE_CORRECTLY_ROUNDED=ON -- Tovrane platform_bits & pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}
step "build the module and its bit-exact tests, ten ways" builds

# tests WHAT NAME CTEST-ARGS... : ctest in $work/NAME, its summary line, or
# everything when a test fails.
tests() {
  local what=$1 name=$2 log
  shift 2
  log=$work/$name.ctest.log
  if ctest --test-dir "$work/$name" --output-on-failure -j 8 "$@" >"$log" 2>&1; then
    printf '%-58s %s\n' "$what:" "$(grep -E 'tests passed' "$log")"
  else
    cat "$log"; echo "FAIL: $what"; return 1
  fi
}

bit_exact() {
  # The conformance label: the gtest vectors and edge cases, and
  # platform_bits --vectors (the one test a musl build can run).
  GLIBC_TUNABLES=$tunable tests "glibc x86-64, SSE2 path" x86_64 -L conformance
  tests "glibc aarch64 (qemu-user)" aarch64 -L conformance
  tests "musl x86-64" musl -R '^platform_vectors$'
  tests "own exp and pow, x86-64" x86_64-cr -L conformance
  GLIBC_TUNABLES=$tunable tests "own exp and pow, x86-64, glibc's SSE2 path" x86_64-cr -L conformance
  tests "own exp and pow, aarch64 (qemu-user)" aarch64-cr -L conformance
  tests "own exp and pow, 32-bit x86" x86-cr -R '^platform_vectors$'
  tests "own exp and pow, musl" musl-cr -R '^platform_vectors$'
  # The module's own exp and pow against MPFR (10^6 arguments here, 10^7 in
  # the quick start), the exports against mpmath's model, no libm needed.
  tests "own exp and pow: MPFR, mpmath, the export table" x86_64-cr -R '^(correctly_rounded_.*|elf_export_table)$'
}
step "bit-exact tests: glibc's SSE2 path, aarch64, musl; and with the module's own exp and pow" bit_exact

# write_bits BUILD FILE [VAR=VALUE] : platform_bits --write of that build,
# under qemu-user for aarch64.
write_bits() {
  local run=()
  [[ $1 == aarch64* ]] && run=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
  env "${@:3}" "${run[@]}" "$work/$1/bin/platform_bits" --write "$work/$2"
}

compare() {
  local name pids=() failed=0
  for name in x86_64 aarch64 musl x86 x86_64-cr x86-cr aarch64-cr musl-cr clang-cr hostile-cr; do
    write_bits "$name" "$name.bits" & pids+=($!)
  done
  write_bits x86_64 x86_64-sse2.bits "GLIBC_TUNABLES=$tunable" & pids+=($!)
  write_bits x86_64-cr x86_64-sse2-cr.bits "GLIBC_TUNABLES=$tunable" & pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  ((failed == 0)) || { echo "FAIL: platform_bits --write"; return 1; }
  echo "--- the C library's exp and pow"
  local doc=(--doc docs/accuracy.md)
  if ! grep -qw fma /proc/cpuinfo || ! grep -qw avx2 /proc/cpuinfo; then
    # glibc then runs its SSE2 path either way: nothing to tell apart.
    echo "this CPU has no FMA or AVX2: glibc's FMA path cannot run, docs/accuracy.md's table is not checked"
    doc=()
  fi
  # The correctly rounded build stands for correctly rounded exp and pow.
  python3 tests/platform/compare_platforms.py "${doc[@]}" "glibc-x86-64-FMA=$work/x86_64.bits" \
    "glibc-x86-64-SSE2=$work/x86_64-sse2.bits" "glibc-aarch64=$work/aarch64.bits" "glibc-x86=$work/x86.bits" \
    "musl-x86-64=$work/musl.bits" "correctly-rounded=$work/x86_64-cr.bits"
  echo "--- TOVRANE_CORRECTLY_ROUNDED"
  python3 tests/platform/compare_platforms.py --identical "x86-64=$work/x86_64-cr.bits" \
    "x86-64-SSE2=$work/x86_64-sse2-cr.bits" "x86=$work/x86-cr.bits" "aarch64=$work/aarch64-cr.bits" \
    "musl=$work/musl-cr.bits" "x86-64-Clang=$work/clang-cr.bits" "x86-64-O3-native=$work/hostile-cr.bits"
}
step "GetAirRho, exp and pow across platforms" compare
