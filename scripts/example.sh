#!/usr/bin/env bash
# Builds the plug-in and the host command, then loads the plug-in into the
# simulated host with the example installation and calls it from Lisp.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target vektoma vtdrx >/dev/null
build/ci/bin/vektoma -e '(quote (1 "a\"b" 2.5 nil))'
