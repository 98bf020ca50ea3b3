#!/usr/bin/env bash
# Builds everything and runs every test suite:
#   scripts/test.sh          the layout and layer checks, the Linux suite, the
#                            sanitizer suite, bounded fuzzing, the Windows suite
#   scripts/test.sh --quick  the layout and layer checks and the Linux suite alone
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh

# Every C++ file of the repository laid out as .clang-format says.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
# Each folder includes only what its layer may (cmake/layers.txt).
cmake -P cmake/check_layers.cmake

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci
[ "$quick" = 1 ] && exit 0

# The sanitizer build (ASan, LSan, UBSan, no recovery) and its whole suite,
# then each fuzz target for a bounded time from its seed corpus.
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
scripts/fuzz.sh

# The 32-bit Windows build and its suite under Wine, in a throw-away prefix.
scripts/test-windows.sh
