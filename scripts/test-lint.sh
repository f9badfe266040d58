#!/usr/bin/env bash
# Runs the tools the project configures: clang-format must leave every file
# of src/, tests/, bench/ and fuzz/ as it is (.clang-format; hand-laid tables
# are fenced with "clang-format off"), and clang-tidy must find nothing in
# src/ (.clang-tidy). A finding fails the script.
#
# Environment: LINT_BUILD the build directory whose compile commands
# clang-tidy reads (default build/lint).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LINT_BUILD:-build/lint}
mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)

clang-format --dry-run -Werror "${files[@]}"
echo "clang-format: ${#files[@]} files as formatted"

# The sources of this host's build; the Windows layer is built, and so
# checked, only by its own cross build.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DDROPTUNE_TESTS=OFF -DDROPTUNE_BENCHMARKS=OFF >/dev/null
mapfile -t sources < <(sed -n 's|^ *"file": "'"$PWD"'/\(src/[^"]*\.cpp\)".*|\1|p' \
  "$build/compile_commands.json" | sort -u)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\n' "${sources[@]}" | xargs -P"$(nproc)" -n4 clang-tidy -p "$build" --quiet >"$log" 2>&1 ||
  status=$?
grep -v 'warnings\? generated\.$' "$log" || true  # counts of the checks left out
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: ${#sources[@]} sources without findings"
