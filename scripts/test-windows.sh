#!/usr/bin/env bash
# Cross-builds droptune.exe for 64-bit Windows, checks that it needs only the
# DLLs every Windows has, and runs the unit suite and the runs of the binary
# under Wine, in a scratch prefix inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/summary.sh
bash scripts/install-deps.sh test

build=build/windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

system_dlls_only() {
  local imports dll
  imports=$(x86_64-w64-mingw32-objdump -p "$build/src/droptune.exe" | sed -n 's/^\s*DLL Name: //p')
  echo "droptune.exe imports: $(echo $imports)"
  for dll in $imports; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
      *) echo "test-windows: droptune.exe needs $dll, which not every Windows has" >&2; return 1 ;;
    esac
  done
}
tally_check "droptune.exe needs only system DLLs" system_dlls_only

tally_ctest "$build" --output-on-failure -j"$(nproc)" --timeout 120
