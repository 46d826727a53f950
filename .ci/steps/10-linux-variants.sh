#!/usr/bin/env bash
# Other compilers and flags on Linux: the recorded vectors must match bit for
# bit in every build, and -ffast-math must be refused by the library itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh
need_test_packages
need_packages clang g++-multilib

# The page in a real browser is the quick start's: the same page, not run again.
variant() { workflow "$1" --label-exclude browser; }

step "clang" variant clang
step "-O3 -march=native -ffp-contract=fast" variant hostile-flags

fast_math() {
  cmake --preset fast-math >/dev/null
  local log=build/fast-math/build.log
  if cmake --build --preset fast-math --target Tovrane >"$log" 2>&1; then
    echo "FAIL: the library built with -ffast-math"; return 1
  fi
  if ! grep -q "Tovrane: -ffast-math (or -Ofast) is not allowed" "$log"; then
    echo "FAIL: the -ffast-math build failed without the library's message:"; cat "$log"; return 1
  fi
  echo "-ffast-math refused with the library's own message"
}
step "-ffast-math must fail" fast_math

step "AddressSanitizer + UndefinedBehaviorSanitizer" variant asan
step "ThreadSanitizer (concurrency)" variant tsan
step "32-bit x86 (-m32, SSE2)" variant linux-x86
