#!/usr/bin/env bash
# The release is the same bytes from the same sources wherever they are:
# scripts/release.sh runs in two copies of the sources (the files git
# tracks or would track) in two folders of different names and depths, and
# the package, its SHA-256 and the modules and debug files of both
# flavours must be equal, and none may name its copy's folder. The first
# copy's package is left unpacked in WORK/package for the checks of what
# ships.
#   reproducible.sh SOURCES WORK
set -euo pipefail
src=$1
work=$2

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
rm -rf "$work/copies" "$work/package"
copies=("$work/copies/a/src" "$work/copies/second-copy/vektoma-native")
# Both builds at once, each in its own folder.
start=$(date +%s)
builds=()
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    tar -c --null --ignore-failed-read -T - 2>/dev/null) | tar -x -C "$copy"
  "$copy/scripts/release.sh" >"$copy.log" 2>&1 &
  builds+=($!)
done
for i in 0 1; do
  if ! wait "${builds[$i]}"; then
    tail -n 30 "${copies[$i]}.log" >&2
    echo "scripts/release.sh failed in ${copies[$i]}" >&2
    exit 1
  fi
done
echo "the release built in ${copies[*]} in $(($(date +%s) - start)) s"

one=${copies[0]}
two=${copies[1]}
package=$(cd "$one/dist" && ls vektoma-native-*-win32.zip)
files=("dist/$package" "dist/$package.sha256")
for flavour in host bin; do
  files+=("build/release/$flavour/vtdrx.dll" "build/release/$flavour/vtdrx.dll.debug")
done
files+=(build/release/bin/vt_simhost.dll build/release/bin/vektoma.exe)
faults=0
for file in "${files[@]}"; do
  for copy in "${copies[@]}"; do
    if grep -qF "$copy" "$copy/$file"; then
      echo "$file names the folder it was built in, $copy" >&2
      faults=1
    fi
  done
  if ! cmp -s "$one/$file" "$two/$file"; then
    echo "$file differs between $one and $two ($(cmp -l "$one/$file" "$two/$file" 2>/dev/null | wc -l) bytes)" >&2
    faults=1
  fi
done
[ "$faults" = 0 ] || exit 1
echo "the same bytes from both folders: ${files[*]}"

mkdir -p "$work/package"
(cd "$work/package" && unzip -q "$one/dist/$package")
rm -rf "$work/copies"
