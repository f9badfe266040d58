#!/usr/bin/env bash
# Builds the Debian package from a Release build, unpacks it into a scratch
# root and checks what a sysop gets: the binary rewrites an example node as
# expected, and the manual page is where `man droptune` looks and lints clean.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/summary.sh
bash scripts/install-deps.sh test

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
  -DDROPTUNE_BENCHMARKS=OFF -DDROPTUNE_FUZZ=OFF >/dev/null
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

# The files, and nothing the package should not carry.
binary=$root/usr/bin/droptune
page=$root/usr/share/man/man1/droptune.1.gz
check "usr/bin/droptune is executable" test -x "$binary"
check "usr/share/man/man1/droptune.1.gz is there" test -f "$page"
unexpected=$(cd "$root" && find . -type f ! -path ./usr/bin/droptune \
  ! -path ./usr/share/man/man1/droptune.1.gz ! -path ./usr/share/doc/droptune/README.md)
check "no unexpected files in the package: $unexpected" test -z "$unexpected"

# `cmake --install` lays out the same files under any prefix.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "cmake --install gives bin/droptune" test -x "$scratch/prefix/bin/droptune"
check "cmake --install gives the manual page" test -f "$scratch/prefix/share/man/man1/droptune.1.gz"

# The unpacked binary on a copy of the example node.
node=$scratch/node
mkdir "$node"
cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$node"/
status=0
(cd "$node" && "$binary" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
check "droptune exits with 0 on the example (status $status: $(cat "$scratch/err"))" \
  test "$status" -eq 0
check "droptune writes nothing to standard error: $(cat "$scratch/err")" test ! -s "$scratch/err"
check "the example is rewritten as expected" cmp -s "$node"/DOOR.SYS examples/node/DOOR.SYS.expected

# The manual page: found by man in the unpacked tree, formats, lints clean.
check "man finds the packaged page" \
  test "$(man --manpath="$root/usr/share/man" -w droptune)" = "$page"
formatted=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man-err") || true
check "man -l formats the page quietly: $(cat "$scratch/man-err")" test ! -s "$scratch/man-err"
check "the formatted page has its EXIT STATUS section" grep -q 'EXIT STATUS' <<<"$formatted"
zcat "$page" | groff -t -man -ww -z 2>"$scratch/lint" || true
check "groff formats the page without warnings: $(cat "$scratch/lint")" test ! -s "$scratch/lint"
