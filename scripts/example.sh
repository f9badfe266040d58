#!/usr/bin/env bash
# Builds droptune and runs it on a copy of the bundled example node directory,
# then shows what changed in the drop file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build

cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DDROPTUNE_TESTS=OFF \
  -DDROPTUNE_BENCHMARKS=OFF >/dev/null
cmake --build build/example -j"$(nproc)" --target droptune

node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$node"/
cp "$node"/DOOR.SYS "$node"/DOOR.SYS.before

# On a terminal droptune shows its banner and progress row there; into a log
# or a pipe its banner would only be raw escape sequences, so it is dropped.
status=0
if [ -t 1 ]; then
  (cd "$node" && "$OLDPWD"/build/example/src/droptune) || status=$?
else
  (cd "$node" && "$OLDPWD"/build/example/src/droptune >/dev/null) || status=$?
fi
echo
echo "droptune exited with status $status. Changes to DOOR.SYS (line ends shown as ^M):"
diff -u --label DOOR.SYS.before --label DOOR.SYS \
  <(cat -v "$node"/DOOR.SYS.before) <(cat -v "$node"/DOOR.SYS) || true
exit "$status"
