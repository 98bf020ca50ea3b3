#!/usr/bin/env bash
# The 32-bit Windows build and its test suite under Wine, in a Wine prefix
# of its own that is removed afterwards. Then, under Wine as a user runs it:
# the host command with the example installation, and a summation whose
# report must be the same bytes as the Linux build writes from the same
# files. Last, the host flavour of the plug-in in the stand-ins of the real
# host and runtime (build/mingw/host/bricscad.exe, built for Microsoft's C++
# ABI), which must answer as the host command does, and again with the
# plug-in taken out of the release package (its other checks are ctest's).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows
cmake --preset mingw >/dev/null
cmake --build --preset mingw

WINEPREFIX=$(mktemp -d)
work=$(mktemp -d)
# No Mono or Gecko for the fresh prefix: nothing here needs them.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
# One Wine server for the whole run: a server that ends between two test
# programs can drop the next one's connection, and starting it costs time.
wineserver -p
wineboot --init >/dev/null 2>&1  # the prefix; the slow part of a first run

ctest --preset mingw

# The record's C:\Vektoma\ is a copy of the example installation, with a
# support module for the runtime's linker to find, linked into the prefix's
# drive C:.
cp -r examples/installation/Vektoma "$work/Vektoma"
: >"$work/Vektoma/Prgs/modos8.dll"
ln -s "$work/Vektoma" "$WINEPREFIX/drive_c/Vektoma"
out=$(wine build/mingw/bin/vektoma.exe --registry examples/vektoma.reg -e "(GetVTModules)")
echoes=""
for p in Vt_main K_Koty K_koty_otv K_otvory K_schody K_steny K_izolace P_mistnosti T_vykres \
  T_tools V_materialy V_vyrobky; do
  echoes+=$'\t'"$p.lsp...RTNORM"
done
if [ "$out" != "$echoes"$'\n(1 0 0 0 0)' ]; then
  printf 'vektoma.exe with the example installation printed:\n%s\n' "$out" >&2
  exit 1
fi
echo "vektoma.exe --registry examples/vektoma.reg: twelve programs loaded, (1 0 0 0 0)"

# One summation, the same files for both builds.
cmake --preset ci >/dev/null
cmake --build --preset ci --target vektoma vtdrx >/dev/null
cp -r tests/support/sums "$work/linux"
cp -r tests/support/sums "$work/windows"
sum='(mo_sumsort "01" (quote ("F1" "F2" "F3")) 1 "%s")'
# shellcheck disable=SC2059
build/ci/bin/vektoma -e "$(printf "$sum" "$work/linux")" >/dev/null
windir=$(winepath -w "$work/windows")
# shellcheck disable=SC2059
wine build/mingw/bin/vektoma.exe -e "$(printf "$sum" "${windir//\\/\\\\}")" >/dev/null
if [ ! -s "$work/linux/01.tmp" ] || ! cmp "$work/linux/01.tmp" "$work/windows/01.tmp"; then
  echo "the summation reports of the Linux and the Windows build differ" >&2
  exit 1
fi
echo "summation: the Windows report is byte for byte the Linux report ($(wc -c <"$work/linux/01.tmp") bytes)"

# The host flavour in the stand-ins: bricscad.exe drives every slot of the
# module object and fails on any check; then the load request, each Lisp
# function, and the summation again, whose report must be the Linux one.
cp -r tests/support/sums "$work/host"
hostdir=$(winepath -w "$work/host")
calls=("(GetVTModules)" "(sw)" "(loadVtMenu)" "(GetVTModules 1)")
sim=$(wine build/mingw/bin/vektoma.exe --registry examples/vektoma.reg -e "${calls[0]}" -e "${calls[1]}" \
  -e "${calls[2]}" -e "${calls[3]}")
registry=$(winepath -w "$PWD/examples/vektoma.reg")
# shellcheck disable=SC2059
host=$(cd build/mingw/host && wine bricscad.exe "$registry" "${calls[@]}" \
  "$(printf "$sum" "${hostdir//\\/\\\\}")")
if [ "${host#"$echoes"$'\n(1 0 0 0 0)'}" = "$host" ] || [ "$host" != "$sim" ]; then
  printf 'bricscad.exe printed:\n%s\nvektoma.exe printed:\n%s\n' "$host" "$sim" >&2
  exit 1
fi
if ! cmp "$work/linux/01.tmp" "$work/host/01.tmp"; then
  echo "the summation report in the host stand-in differs from the Linux one" >&2
  exit 1
fi
echo "bricscad.exe with the host flavour of vtdrx.dll: twelve programs loaded, (1 0 0 0 0)," \
  "the output of vektoma.exe, the Linux summation report"

# The same in the stand-ins with the plug-in as it ships: the DLL taken out
# of the release package that ctest built (tests/release/).
package=(build/mingw/tests/release/package/vektoma-native-*-win32)
cp -r build/mingw/host "$work/packaged"
cp "${package[0]}/vtdrx.dll" "${package[0]}/vtdrx.dll.debug" "$work/packaged/"
cp -r tests/support/sums "$work/shipped"
shippeddir=$(winepath -w "$work/shipped")
# shellcheck disable=SC2059
shipped=$(cd "$work/packaged" && wine bricscad.exe "$registry" "${calls[@]}" \
  "$(printf "$sum" "${shippeddir//\\/\\\\}")")
if [ "$shipped" != "$host" ] || ! cmp "$work/linux/01.tmp" "$work/shipped/01.tmp"; then
  printf 'bricscad.exe with the packaged vtdrx.dll printed:\n%s\n' "$shipped" >&2
  exit 1
fi
echo "bricscad.exe with the packaged vtdrx.dll ($(basename "${package[0]}")): the same output and report"
