#!/usr/bin/env bash
# Cross-builds droptune.exe for 64-bit Windows, checks that it needs only the
# DLLs every Windows has, runs the unit suite and the runs of the binary under
# Wine, in a scratch prefix inside the build folder, and builds the zip a
# sysop unpacks, whose droptune.exe must rewrite the example node as expected.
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

# The manifest in the resources: long paths, Windows 7 to 11, no elevation.
manifest_is_embedded() {
  local exe=$build/src/droptune.exe entry
  for entry in longPathAware 'level="asInvoker"' 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
    8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q -F "$entry" "$exe" || { echo "test-windows: no $entry in $exe's manifest" >&2; return 1; }
  done
}
tally_check "droptune.exe carries its manifest" manifest_is_embedded

tally_ctest "$build" --output-on-failure -j"$(nproc)" --timeout 120

rm -f "$build"/droptune-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/droptune-*-win64.zip)
echo "package: $zip"
wine=$(sed -n 's/^DROPTUNE_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
prefix=$(sed -n 's/^DROPTUNE_WINEPREFIX:PATH=//p' "$build/CMakeCache.txt")

package_holds_its_files() {
  local names
  names=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | grep -v '^$' | sort | tr '\n' ' ')
  local want="DOORSYS.CFG DROPDOOR.BAT README.TXT droptune-check.exe droptune-door.exe droptune.exe "
  [ "$names" = "$want" ] || {
    echo "test-windows: the zip holds: $names" >&2
    return 1
  }
}
tally_check "the zip holds the three programs, README.TXT, DROPDOOR.BAT and DOORSYS.CFG" \
  package_holds_its_files

# The guide and the batch file as Windows reads them: every line ends in
# CR LF, plain ASCII text.
zipped_text_is_plain_cr_lf() {
  local name lines crlf
  for name in README.TXT DROPDOOR.BAT; do
    lines=$(unzip -p "$zip" "*/$name" | wc -l)
    crlf=$(unzip -p "$zip" "*/$name" | grep -c $'\r$' || true)
    if [ "$lines" -eq 0 ] || [ "$lines" != "$crlf" ] ||
      unzip -p "$zip" "*/$name" | LC_ALL=C grep -q -P '[^\x09\x0d\x20-\x7e]'; then
      echo "test-windows: $name: $crlf of $lines lines end in CR LF, or a byte is not ASCII" >&2
      return 1
    fi
  done
}
tally_check "README.TXT and DROPDOOR.BAT are plain text with CR LF" zipped_text_is_plain_cr_lf

zipped_program_rewrites_the_example() {
  local scratch status
  scratch=$(mktemp -d)
  unzip -q -j "$zip" -d "$scratch/unpacked"
  mkdir "$scratch/node"
  cp examples/node/DOOR.SYS "$scratch/node/"
  cp "$scratch/unpacked/DOORSYS.CFG" "$scratch/node/"
  local attempt
  for attempt in 1 2; do
    status=0
    (cd "$scratch/node" &&
      env WINEPREFIX="$prefix" WINEDEBUG=-all "$wine" "$scratch/unpacked/droptune.exe" \
        </dev/null >/dev/null 2>"$scratch/err") || status=$?
    # Right after the tests' many runs in the same prefix, Wine now and then
    # answers 1 and says nothing, a status droptune never gives: once more,
    # from the drop file as it was.
    [ "$status" -eq 1 ] && [ ! -s "$scratch/err" ] || break
    cp examples/node/DOOR.SYS "$scratch/node/"
    sleep 1
  done
  cmp -s "$scratch/node/DOOR.SYS" examples/node/DOOR.SYS.expected && [ "$status" -eq 0 ] || {
    echo "test-windows: the zipped droptune.exe gave status $status: $(cat "$scratch/err")" >&2
    rm -rf "$scratch"
    return 1
  }
  rm -rf "$scratch"
}
tally_check "the zipped droptune.exe rewrites the example node" zipped_program_rewrites_the_example

# The console screen under Wine, read back from a tmux pane cell by cell by
# the native build's terminal tests, with droptune.exe in the binary's place.
# The banner's own picture is left out: Wine's console passes its escape
# sequences on without keeping them, so only its bytes are checked (above).
console_cases='TerminalRunTest.NormalRun*:TerminalRunTest.MissingDropFileMessages'
console_cases+=':TerminalRunTest.ControlBytesInAPathShowAsGlyphs:TerminalRunTest.RunErrorReport*'
console_cases+=':TerminalRunTest.MarksPastRow25ScrollTheDisplayWithTheBannerElsewhere'
wrapper=$PWD/$build/droptune-under-wine
printf '#!/bin/sh\nexec env WINEPREFIX="%s" WINEDEBUG=-all "%s" "%s" "$@"\n' \
  "$prefix" "$wine" "$PWD/$build/src/droptune.exe" >"$wrapper"
chmod +x "$wrapper"
console_screen_under_wine() {
  local native=build/release
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$native" -j"$(nproc)" --target droptune_tests >/dev/null
  DROPTUNE_BINARY=$wrapper "$native/tests/droptune_tests" --gtest_filter="$console_cases" \
    --gtest_brief=1 | tee "$build/console-cases.log"
  grep -q "^\[  PASSED  \] 5 tests" "$build/console-cases.log"  # every case named ran
}
tally_check "the console screen under Wine in a tmux pane" console_screen_under_wine

# Ctrl+C typed at the console while the rules are applied: the run ends with
# STATUS_CONTROL_C_EXIT (the shell sees its low byte, 58), the drop file as
# it was, nothing left beside it, the cursor shown. The shell in the pane
# catches SIGINT so that only the program ends.
ctrl_c_at_the_console() {
  local node socket status=none
  node=$(mktemp -d)
  socket=droptune-wine-$$
  cp examples/node/DOOR.SYS "$node/"
  awk 'BEGIN { for (i = 0; i < 20000; i++) printf "\r\n\r\n\r\n" }' >"$node/DOORSYS.CFG"
  tmux -L "$socket" new-session -d -x 80 -y 25 -s run \
    "cd '$node' && sh -c 'trap : INT; (sleep 2; tmux send-keys C-c) & \"$wrapper\" >/dev/null; echo \$? >status'; sleep 60"
  for _ in $(seq 200); do
    [ -s "$node/status" ] && break
    sleep 0.1
  done
  [ -s "$node/status" ] && status=$(cat "$node/status")
  local cursor
  cursor=$(tmux -L "$socket" display -p -t run '#{cursor_flag}')
  tmux -L "$socket" kill-server
  local left
  left=$(ls -A "$node" | tr '\n' ' ')
  local same=yes
  cmp -s "$node/DOOR.SYS" examples/node/DOOR.SYS || same=no
  rm -rf "$node"
  [ "$status" = 58 ] && [ "$same" = yes ] && [ "$cursor" = 1 ] &&
    [ "$left" = "DOOR.SYS DOORSYS.CFG status " ] || {
    echo "test-windows: after Ctrl+C: status $status, drop file unchanged: $same," \
      "cursor shown: $cursor, files: $left" >&2
    return 1
  }
}
tally_check "Ctrl+C at the console under Wine" ctrl_c_at_the_console

# Ctrl+C while droptune-door.exe waits for the door: the door gets it from
# the console and ends with 42, its own answer to it; droptune-door.exe
# waits for it and gives that status, so it is not ended by the key itself.
ctrl_c_reaches_the_door() {
  local node socket status=none
  node=$(mktemp -d)
  socket=droptune-wine-door-$$
  cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$node/"
  local door_exe=$PWD/$build/src/droptune-door.exe test_door=$PWD/$build/tests/droptune_test_door.exe
  printf '#!/bin/sh\nexec env WINEPREFIX="%s" WINEDEBUG=-all "%s" "%s" "$@"\n' \
    "$prefix" "$wine" "$door_exe" >"$node/door-under-wine"
  chmod +x "$node/door-under-wine"
  tmux -L "$socket" new-session -d -x 80 -y 25 -s run \
    "cd '$node' && sh -c 'trap : INT; (sleep 3; tmux send-keys C-c) & ./door-under-wine DOOR.SYS -- \"\$(winepath -w \"$test_door\" 2>/dev/null || echo \"$test_door\")\" wait >/dev/null 2>err; echo \$? >status'; sleep 60"
  for _ in $(seq 300); do
    [ -s "$node/status" ] && break
    sleep 0.1
  done
  [ -s "$node/status" ] && status=$(cat "$node/status")
  tmux -L "$socket" kill-server
  local rewritten=no err
  cmp -s "$node/DOOR.SYS" examples/node/DOOR.SYS.expected && rewritten=yes
  err=$(cat "$node/err" 2>/dev/null)
  rm -rf "$node"
  [ "$status" = 42 ] && [ "$rewritten" = yes ] || {
    echo "test-windows: Ctrl+C under droptune-door.exe: status $status, rewritten: $rewritten," \
      "stderr: $err" >&2
    return 1
  }
}
tally_check "Ctrl+C reaches the door under droptune-door.exe under Wine" ctrl_c_reaches_the_door

# A read-only drop file refused by Windows itself: root under Wine may write
# any file, so the run goes as "nobody", in a prefix of its own. (As root
# the program's own check gives the same 75; the unit suite covers that.)
read_only_as_an_ordinary_user() {
  local scratch status=0 exe
  scratch=$(mktemp -d)
  chmod 755 "$scratch"
  mkdir "$scratch/node" "$scratch/prefix"
  # A copy, since the checkout may lie where nobody may enter.
  exe=$scratch/droptune.exe
  cp "$build/src/droptune.exe" "$exe"
  chmod 755 "$exe"
  cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$scratch/node/"
  chmod 444 "$scratch/node/DOOR.SYS"
  chmod 777 "$scratch/node"
  chown nobody "$scratch/prefix"
  local as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$scratch/prefix"
                   WINEPREFIX="$scratch/prefix" WINEDEBUG=-all)
  "${as_nobody[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
  (cd "$scratch/node" && "${as_nobody[@]}" "$wine" "$exe" \
    </dev/null >/dev/null 2>"$scratch/err") || status=$?
  "${as_nobody[@]}" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  local same=yes
  cmp -s "$scratch/node/DOOR.SYS" examples/node/DOOR.SYS || same=no
  local err
  err=$(head -1 "$scratch/err")
  rm -rf "$scratch"
  # Refused by the open for writing (place 40), not by the program's own check.
  [ "$status" = 75 ] && [ "$same" = yes ] && [ "${err#Error 75 at pgm-ctr: 40}" != "$err" ] || {
    echo "test-windows: read-only as nobody: status $status ($err), unchanged: $same" >&2
    return 1
  }
}
if [ "$(id -u)" -eq 0 ]; then
  tally_check "a read-only drop file refused by Wine for an ordinary user" read_only_as_an_ordinary_user
fi

# Files whose names differ only in case, which a Linux folder under Wine
# holds side by side: the run replaces the one it names and keeps the
# other. And a 0600 drop file gives nobody else access afterwards (the list
# was once given unprotected, and came back 0775). Wine shows 0600 and 0770
# as the same access list, so the group's bits are Wine's to choose.
case_and_permissions_under_wine() {
  local node status=0 mode exe=$PWD/$build/src/droptune.exe
  node=$(mktemp -d)
  cp examples/node/DOOR.SYS "$node/DOOR.SYS"
  cp examples/node/DOOR.SYS "$node/door.sys"
  cp examples/node/DOORSYS.CFG "$node/"
  chmod 600 "$node/DOOR.SYS"
  (cd "$node" && env WINEPREFIX="$prefix" WINEDEBUG=-all "$wine" "$exe" </dev/null >/dev/null \
    2>"$node/err") || status=$?
  mode=$(stat -c %a "$node/DOOR.SYS")
  local replaced=no kept=no
  cmp -s "$node/DOOR.SYS" examples/node/DOOR.SYS.expected && replaced=yes
  cmp -s "$node/door.sys" examples/node/DOOR.SYS && kept=yes
  local err
  err=$(cat "$node/err")
  rm -rf "$node"
  [ "$status" = 0 ] && [ "$replaced" = yes ] && [ "$kept" = yes ] && [[ "$mode" =~ ^[67][0-7]0$ ]] || {
    echo "test-windows: status $status ($err), DOOR.SYS rewritten: $replaced," \
      "door.sys kept: $kept, DOOR.SYS mode $mode" >&2
    return 1
  }
}
tally_check "names differing in case and a 0600 drop file under Wine" case_and_permissions_under_wine
