#!/usr/bin/env bash
# Builds the plug-in and the host command, then loads the plug-in into the
# simulated host with the example installation (drive C: is the folder
# examples/installation), calls it from Lisp and sums the example quantity
# files into a report.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target vektoma vtdrx >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/sums/F1.e01 examples/sums/F2.e01 examples/sums/vyrobky.f01 "$work"

echo "== start-up with the example installation record, then the Lisp side asks:"
build/ci/bin/vektoma --registry examples/vektoma.reg --drive C=examples/installation --drive "W=$work" \
  -e '(GetVTModules)' \
  -e '(list GENV LG3 LG4 VEKTOMAVER)' \
  -e '(list GKOMPLET GKCE GPOP GVYR GTOOLS)' \
  -e 'TN-ALSCH' -e 'GFI' -e 'TN-ZABR' -e 'SEZ-FA' \
  -e '(loadVtMenu)' \
  -e "(mo_sumsort \"01\" '(\"F1\" \"F2\") 1 \"W:\\\\\")"

echo "== the report $work/01.tmp of the summation of F1.e01 and F2.e01"
echo "   (8-bit text with CR LF line ends, shown converted from cp1250):"
iconv -f cp1250 -t utf-8 "$work/01.tmp" | tr -d '\r'
