#!/usr/bin/env bash
# Builds the plug-in and the host command, then loads the plug-in into the
# simulated host with the example installation (drive C: is the folder
# examples/installation) and calls it from Lisp.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target vektoma vtdrx >/dev/null

echo "== start-up with the example installation record, then the Lisp side asks:"
build/ci/bin/vektoma --registry examples/vektoma.reg --drive C=examples/installation \
  -e '(GetVTModules)' \
  -e '(list GENV LG3 LG4 VEKTOMAVER)' \
  -e '(list GKOMPLET GKCE GPOP GVYR GTOOLS)' \
  -e 'TN-ALSCH' -e 'GFI' -e 'TN-ZABR' -e 'SEZ-FA' \
  -e '(loadVtMenu)'
