#!/usr/bin/env bash
# Makes the release package from the sources as they stand:
#   scripts/release.sh [--dist DIR]
# builds the release preset (32-bit Windows, no tests) in build/release and
# has CPack pack its install rules into DIR/vektoma-native-<version>-win32.zip
# (default DIR: dist), with the package's SHA-256 beside it (.sha256). Every
# time stamp in the modules and the archive is SOURCE_DATE_EPOCH, by default
# the time of the commit checked out, so that a commit always gives the same
# bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

dist=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist=${2:?--dist needs a folder}; shift 2 ;;
    *) echo "usage: $0 [--dist DIR]" >&2; exit 2 ;;
  esac
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "release.sh: no commit to take the time from; set SOURCE_DATE_EPOCH" >&2
    exit 2
  fi
  if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release.sh: the sources differ from the commit; the package is not that commit's" >&2
  fi
fi
export SOURCE_DATE_EPOCH

scripts/install-deps.sh --windows
cmake --preset release --fresh -DVT_SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" >/dev/null
cmake --build --preset release --parallel 8

# CPack stages and packs in a folder of its own; the package is moved into
# DIR under its final name only when it is whole.
stage=build/release/cpack
rm -rf "$stage"
cpack --config build/release/CPackConfig.cmake -B "$PWD/$stage" >/dev/null
mkdir -p "$dist"
for package in "$stage"/vektoma-native-*-win32.zip; do
  name=$(basename "$package")
  cp "$package.sha256" "$dist/.$name.sha256.part"
  cp "$package" "$dist/.$name.part"
  mv "$dist/.$name.sha256.part" "$dist/$name.sha256"
  mv "$dist/.$name.part" "$dist/$name"
  echo "$dist/$name: $(wc -c <"$dist/$name") bytes, sha256 $(cut -d' ' -f1 "$dist/$name.sha256")"
done
