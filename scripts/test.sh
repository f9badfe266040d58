#!/usr/bin/env bash
# Builds droptune and runs every test: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a
# bounded time, clang-format and clang-tidy over the sources, the check of
# the Debian package and the Windows build, whose tests run under Wine. Every
# step runs even when one before it failed; the last line sums up all of them
# (scripts/summary.sh), and the exit status is 1 when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/summary.sh
bash scripts/install-deps.sh test

jobs=$(nproc)
suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  tally_ctest "$dir" --output-on-failure -j"$jobs" --timeout 300
}

tally_step "normal build" suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Steps run in subshells, so these settings stay with the sanitizer step.
sanitized_suite() {
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDROPTUNE_SANITIZE=ON -DDROPTUNE_BENCHMARKS=OFF
}
tally_step "AddressSanitizer + UndefinedBehaviorSanitizer" sanitized_suite

tally_step "fuzzing" bash scripts/test-fuzz.sh
tally_step "clang-format and clang-tidy" bash scripts/test-lint.sh
tally_step "package" bash scripts/test-package.sh
tally_step "Windows build under Wine" bash scripts/test-windows.sh
