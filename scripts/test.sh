#!/usr/bin/env bash
# Builds everything and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Every C++ file of the repository laid out as .clang-format says.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
# Each folder includes only what its layer may (cmake/layers.txt).
cmake -P cmake/check_layers.cmake

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci

# The sanitizer build (ASan, LSan, UBSan, no recovery) and its whole suite,
# then each fuzz target for a bounded time from its seed corpus.
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
scripts/fuzz.sh

# The 32-bit Windows build and its suite under Wine, in a throw-away prefix.
scripts/test-windows.sh
