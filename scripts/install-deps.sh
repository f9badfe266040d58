#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: install-deps.sh [build|test]   (build: just enough to build droptune)
set -euo pipefail

build_packages=(cmake g++ make libacl1-dev libattr1-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev nettle-dev tmux clang libclang-rt-14-dev
               clang-format clang-tidy
               groff-base man-db dpkg-dev file strace lintian mandoc bsdextrautils unzip
               g++-mingw-w64-x86-64-posix wine64)

wanted=("${build_packages[@]}")
if [ "${1:-test}" = test ]; then wanted+=("${test_packages[@]}"); fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
# --no-upgrade: only what is missing is installed; nothing else changes.
"${sudo[@]}" apt-get install -y -q --no-install-recommends --no-upgrade "${missing[@]}"
