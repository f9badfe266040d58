#!/usr/bin/env bash
# Builds the Debian package from a Release build, unpacks it into a scratch
# root and checks what a sysop gets: the binary rewrites an example node as
# expected, and the manual page is where `man droptune` looks and lints clean.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

build=build/package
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
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Control fields a fresh machine's dpkg relies on.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = droptune ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: '$(field Depends)'"
# dpkg would find every dependency on this Debian machine (a simulation only).
apt-get -s install "./$deb" 2>&1 | grep -Eq '^Inst droptune |droptune is already the newest' \
  || fail "apt cannot resolve the package's dependencies here"

# The files, and nothing the package should not carry.
binary=$root/usr/bin/droptune
page=$root/usr/share/man/man1/droptune.1.gz
[ -x "$binary" ] || fail "no executable usr/bin/droptune"
[ -f "$page" ] || fail "no usr/share/man/man1/droptune.1.gz"
unexpected=$(cd "$root" && find . -type f ! -path ./usr/bin/droptune \
  ! -path ./usr/share/man/man1/droptune.1.gz ! -path ./usr/share/doc/droptune/README.md)
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

# `cmake --install` lays out the same two files under any prefix.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/droptune" ] || fail "cmake --install gave no bin/droptune"
[ -f "$scratch/prefix/share/man/man1/droptune.1.gz" ] || fail "cmake --install gave no manual page"

# The unpacked binary on a copy of the example node.
node=$scratch/node
mkdir "$node"
cp examples/node/DOOR.SYS examples/node/DOORSYS.CFG "$node"/
status=0
(cd "$node" && "$binary" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
[ "$status" -eq 0 ] || fail "droptune exited with $status: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "droptune wrote to standard error: $(cat "$scratch/err")"
cmp -s "$node"/DOOR.SYS examples/node/DOOR.SYS.expected || fail "example result differs"
echo "example: rewritten as expected"

# The manual page: found by man in the unpacked tree, formats, lints clean.
found=$(man --manpath="$root/usr/share/man" -w droptune)
[ "$found" = "$page" ] || fail "man finds '$found' instead of the packaged page"
formatted=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man-err") || fail "man -l failed"
[ ! -s "$scratch/man-err" ] || fail "man -l complained: $(cat "$scratch/man-err")"
grep -q 'EXIT STATUS' <<<"$formatted" || fail "formatted page lacks its EXIT STATUS section"
zcat "$page" | groff -t -man -ww -z 2>"$scratch/lint" || fail "groff failed"
if [ -s "$scratch/lint" ]; then
  cat "$scratch/lint" >&2
  fail "the manual page has lint warnings"
fi
echo "manual page: found, formats and lints clean"
