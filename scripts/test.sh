#!/usr/bin/env bash
# Builds droptune and runs every test: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a
# bounded time and the check of the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

echo "== normal build =="
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDROPTUNE_SANITIZE=ON -DDROPTUNE_BENCHMARKS=OFF

for extra in scripts/test-fuzz.sh scripts/test-package.sh; do
  echo "== $extra =="
  bash "$extra"
done
