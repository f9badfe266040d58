#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer that halt at the first error, replays every kept
# regression input, then fuzzes each target for a bounded time from its seed
# corpus. An input that breaks a target is kept in fuzz/regressions/<target>/
# (add it to the repository) and replayed on every later run; the script
# then fails.
#
# Environment: FUZZ_SECONDS per target (default 30, at most 60), FUZZ_BUILD
# the build directory (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/summary.sh

seconds=${FUZZ_SECONDS:-30}
if ((seconds > 60)); then seconds=60; fi
build=${FUZZ_BUILD:-build/fuzz}
targets=(fuzz_line_reader fuzz_numeric_value fuzz_conversion fuzz_rule_file)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPTUNE_FUZZ=ON -DDROPTUNE_TESTS=OFF \
  -DDROPTUNE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

work=$(mktemp -d)
tally_at_exit 'rm -rf "$work"'

replay() {
  local target=$1 kept=fuzz/regressions/$1
  [ -d "$kept" ] || return 0
  local inputs=("$kept"/*)
  [ -e "${inputs[0]}" ] || return 0
  echo "-- $target: replaying ${#inputs[@]} kept input(s)"
  if "$build/fuzz/$target" "${inputs[@]}" >"$work/$target.replay.log" 2>&1; then
    tally_add 1 0
    return 0
  fi
  tail -n 40 "$work/$target.replay.log"
  tally_add 0 1
  return 1
}

# New inputs go to a scratch corpus, so the seeds in the repository stay as
# they are. The part of a target's name after "fuzz_" names its seeds.
fuzz() {
  local target=$1
  mkdir -p "$work/$target/corpus" "$work/$target/found"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target/found/" \
    "$work/$target/corpus" "fuzz/corpus/${target#fuzz_}" >"$work/$target.log" 2>&1
}

for target in "${targets[@]}"; do
  replay "$target" || echo "FAILED: a kept input of $target breaks it again"
done

pids=()
for target in "${targets[@]}"; do
  fuzz "$target" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    tally_add 1 0
    echo "-- $target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$target.log" ||
      echo 'done') in ${seconds}s"
    continue
  fi
  tally_add 0 1
  tail -n 40 "$work/$target.log"
  mkdir -p "fuzz/regressions/$target"
  for found in "$work/$target/found"/*; do
    [ -e "$found" ] || continue
    cp "$found" "fuzz/regressions/$target/"
    echo "FAILED: $target broke; input kept as fuzz/regressions/$target/$(basename "$found")"
  done
done
