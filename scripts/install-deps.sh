#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing the
# core. Safe to run again: packages already present are left alone.
#   scripts/install-deps.sh            the Linux build and its tests
#   scripts/install-deps.sh --windows  also the 32-bit Windows toolchain and Wine,
#                                      and clang's linker and tools for the
#                                      stand-ins of the real host (lld, llvm)
#   scripts/install-deps.sh --bench    also the peers the benchmark times with
#                                      --peers (never needed by the build or CI)
set -euo pipefail

# clang and its runtime build the fuzz targets; binutils' nm reads the
# plug-in's exports; clang-format checks the layout.
packages=(cmake ninja-build g++ libgtest-dev clang libclang-rt-14-dev binutils clang-format git)
windows=0
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    --bench) packages+=(datamash sqlite3) ;;
    *) echo "usage: $0 [--windows] [--bench]" >&2; exit 2 ;;
  esac
done
if [ "$windows" = 1 ]; then
  # The win32 thread model of the cross compiler; its objdump reads the
  # import tables.
  packages+=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 googletest lld-14 llvm-14 unzip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ "$windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
