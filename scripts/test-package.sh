#!/usr/bin/env bash
# Builds the Debian package from a Release build, unpacks it into a scratch
# root and checks what a sysop gets: lintian finds nothing to say, the
# commands work on an example node, and each manual page is where `man` looks
# and reads the same through groff and mandoc.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/summary.sh
bash scripts/install-deps.sh test

commands=(droptune droptune-door droptune-check)

build=build/package
# One check: counted, and on failure its description goes to standard error.
# The run goes on, so one report lists every check that fails.
check() {
  local what=$1; shift
  if "$@"; then tally_add 1 0; else echo "test-package: FAILED: $what" >&2; tally_add 0 1; fi
}
# What the package cannot do without: the run stops here.
fail() { echo "test-package: $*" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDROPTUNE_TESTS=OFF \
  -DDROPTUNE_BENCHMARKS=OFF -DDROPTUNE_FUZZ=OFF -DDROPTUNE_STATIC=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/droptune_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/droptune_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $deb"

scratch=$(mktemp -d)
tally_at_exit 'rm -rf "$scratch"'
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Control fields a fresh machine's dpkg relies on.
field() { dpkg-deb -f "$deb" "$1"; }
check "package name is droptune" test "$(field Package)" = droptune
check "section is utils" test "$(field Section)" = utils
check "a maintainer is named" test -n "$(field Maintainer)"
# A fully static binary needs no library; a dynamic one the C library.
if file -b "$build/src/droptune" | grep -q 'statically linked'; then
  check "a static binary depends on nothing: '$(field Depends)'" test -z "$(field Depends)"
else
  check "Depends names libc6: '$(field Depends)'" grep -q libc6 <<<"$(field Depends)"
fi
# dpkg would find every dependency on this Debian machine (a simulation only).
check "apt resolves the package's dependencies here" \
  grep -Eq '^Inst droptune |droptune is already the newest' <<<"$(apt-get -s install "./$deb" 2>&1)"

# The README's install line names every package the build needs, as a new
# user types it on a fresh machine.
readme_installs_build_packages() {
  local line package
  line=$(grep -m1 '^apt-get install -y --no-upgrade ' README.md)
  for package in $(sed -n 's/^build_packages=(\(.*\))$/\1/p' scripts/install-deps.sh) dpkg-dev file; do
    grep -qw -- "$package" <<<"$line" || { echo "README's install line lacks $package" >&2; return 1; }
  done
}
check "the README's install line has the build's packages" readme_installs_build_packages

# What a distribution checks first: no errors and no warnings.
lintian_clean() {
  local report
  report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges')
  [ -z "$report" ] || { echo "$report" >&2; return 1; }
}
check "lintian reports nothing" lintian_clean
# Nor any note, but those the package explains in its overrides.
lintian_quiet() {
  local report
  report=$(lintian --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
  [ -z "$report" ] || { echo "$report" >&2; return 1; }
}
check "lintian has no note left unexplained" lintian_quiet

# The files, and nothing the package should not carry.
doc=usr/share/doc/droptune
wanted=("$doc/README.md" "$doc/copyright" "$doc/changelog.gz" usr/share/lintian/overrides/droptune)
completions=usr/share/bash-completion/completions
for command in "${commands[@]}"; do
  wanted+=("usr/bin/$command" "usr/share/man/man1/$command.1.gz" "$completions/$command")
  check "usr/bin/$command is executable" test -x "$root/usr/bin/$command"
done
mapfile -t examples < <(cd examples && find . -type f | sed "s|^\./|$doc/examples/|" | sort)
wanted+=("${examples[@]}")
for file in "${wanted[@]}"; do check "the package holds $file" test -f "$root/$file"; done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${wanted[@]}") || true)
check "no unexpected files in the package: $unexpected" test -z "$unexpected"
copyright_from_license() {
  zcat -f "$root/$doc/copyright" | grep -q '^License: Expat$' &&
    diff <(sed -n '/^Permission is hereby granted/,$p' LICENSE) \
      <(sed -n '/^ Permission is hereby granted/,$p' "$root/$doc/copyright" | sed 's/^ //; s/^\.$//')
}
check "the copyright file carries the licence of LICENSE" copyright_from_license
# The packaged README sends a sysop to the examples the package holds.
check "the packaged README names $doc/examples" grep -q "/$doc/examples/\`" "$root/$doc/README.md"
check "the packaged README names no examples/ of a source tree" \
  test -z "$(grep -n '[^/]examples/' "$root/$doc/README.md" | grep -v "$doc/examples" || true)"
check "the shipped example node is the source's" \
  cmp -s "$root/$doc/examples/node/DOOR.SYS" examples/node/DOOR.SYS
check "the changelog is for this version" \
  grep -q "^droptune ($(field Version))" <(zcat "$root/$doc/changelog.gz")

# `cmake --install` lays out the same files under any prefix.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for command in "${commands[@]}"; do
  check "cmake --install gives bin/$command" test -x "$scratch/prefix/bin/$command"
  check "cmake --install gives the manual page of $command" \
    test -f "$scratch/prefix/share/man/man1/$command.1.gz"
done

# The unpacked binaries on a copy of the example node.
node=$scratch/node
mkdir "$node"
cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$node"/
status=0
(cd "$node" && "$root/usr/bin/droptune" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
check "droptune exits with 0 on the example (status $status: $(cat "$scratch/err"))" \
  test "$status" -eq 0
check "droptune writes nothing to standard error: $(cat "$scratch/err")" test ! -s "$scratch/err"
check "the example is rewritten as expected" cmp -s "$node"/DOOR.SYS examples/node/DOOR.SYS.expected

cp examples/node/DOOR.SYS "$node"/DOOR.SYS
status=0
(cd "$scratch" && "$root/usr/bin/droptune-door" --rules node/DOORSYS.CFG --log door.log node -- \
  sh -c 'cp node/DOOR.SYS door-saw; exit 5' </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
check "droptune-door passes the door's status through (status $status: $(cat "$scratch/err"))" \
  test "$status" -eq 5
check "the door found the example rewritten" cmp -s "$scratch/door-saw" examples/node/DOOR.SYS.expected
check "droptune-door logs one line" test "$(wc -l <"$scratch/door.log")" -eq 1

# droptune-check from the package predicts what droptune did above.
cp examples/node/DOOR.SYS "$node"/DOOR.SYS
status=0
(cd "$node" && "$root/usr/bin/droptune-check" >"$scratch/out" 2>"$scratch/err") || status=$?
check "droptune-check exits with droptune's 0 (status $status: $(cat "$scratch/err"))" \
  test "$status" -eq 0
check "droptune-check writes nothing" cmp -s "$node"/DOOR.SYS examples/node/DOOR.SYS
check "droptune-check names the example's changed lines" \
  grep -q '^  line 41: "7" -> "15" (rule 3)$' "$scratch/out"

# The manual pages: found by man in the unpacked tree, quiet under groff's
# and mandoc's checks, and the same words through both (mandoc, as BSD and
# macOS man use it, drops what it cannot read).
words() { tr -s ' \t\n' '\n\n\n'; }
for command in "${commands[@]}"; do
  page=$root/usr/share/man/man1/$command.1.gz
  check "man finds the packaged page of $command" \
    test "$(man --manpath="$root/usr/share/man" -w "$command")" = "$page"
  formatted=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man-err") || true
  check "man -l formats $command.1 quietly: $(cat "$scratch/man-err")" test ! -s "$scratch/man-err"
  check "$command.1 has its EXIT STATUS section" grep -q 'EXIT STATUS' <<<"$formatted"
  zcat "$page" | groff -t -man -ww -z 2>"$scratch/lint" || true
  check "groff formats $command.1 without warnings: $(cat "$scratch/lint")" test ! -s "$scratch/lint"
  mandoc -T lint -W warning "$page" >"$scratch/lint" 2>&1 || true
  check "mandoc finds nothing in $command.1: $(cat "$scratch/lint")" test ! -s "$scratch/lint"
  zcat "$page" | groff -t -man -Tutf8 -rHY=0 -rcR=1 -P-cbu 2>/dev/null | words >"$scratch/groff"
  mandoc -T utf8 "$page" | col -b | words >"$scratch/mandoc"
  check "groff and mandoc give $command.1 the same words: $(diff "$scratch/groff" "$scratch/mandoc" | head -5)" \
    cmp -s "$scratch/groff" "$scratch/mandoc"
done
