#!/usr/bin/env bash
# The summation's benchmark in the two builds, one after the other on the
# same files: the Linux build (ci preset) and the 32-bit Windows build (mingw
# preset) under Wine, each against its parsing floor built the same way.
# The files are in /dev/shm, a memory file system, so that the disk is not
# timed (elsewhere in the temporary folder, with a note). Arguments go to
# both runs (bench/README.md); --peers times the peers in the Linux run.
#
#   scripts/bench.sh [--sizes 0.0625,0.25,1,4,16] [--no-many-keys] [--peers] [--cpu N] ...
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset ci >/dev/null
cmake --build --preset ci --target vt_sumsort_bench >/dev/null
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target vt_sumsort_bench >/dev/null

base=/dev/shm
if [ ! -d "$base" ] || [ ! -w "$base" ]; then
  base=${TMPDIR:-/tmp}
  echo "note: no memory file system at /dev/shm; the files are in $base, on disk"
fi
dir=$(mktemp -d "$base/vt-sumsort-bench.XXXXXX")
fresh_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d)
  fresh_prefix=$WINEPREFIX
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  rm -rf "$dir"
  if [ -n "$fresh_prefix" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$fresh_prefix"
  fi
}
trap cleanup EXIT
if [ -n "$fresh_prefix" ]; then wineboot --init >/dev/null 2>&1; fi

echo "== Linux build (build/ci)"
build/ci/bin/vt_sumsort_bench --dir "$dir" --keep "$@"
echo
echo "== 32-bit Windows build under Wine (build/mingw)"
wine build/mingw/bin/vt_sumsort_bench.exe --dir "$(winepath -w "$dir")" --keep "$@"
