#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time, starting
# from its seed corpus fuzz/corpus/<target>/.
#   scripts/fuzz.sh                     every target, 20 seconds each
#   scripts/fuzz.sh -t 3600 sumsort     one target for an hour
# Inputs that reach new code are kept in build/fuzz/corpus/<target>/, so a
# later run goes on from there. A crash, a leak or a broken invariant stops
# its target, leaves the input in build/fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
if [ "${1:-}" = "-t" ]; then
  seconds=$2
  shift 2
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(records number_format arguments catalogue sumsort lisp regfile)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

out=build/fuzz
mkdir -p "$out/artifacts"
passed=0
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  log="$out/fuzz_$t.log"
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    "$out/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz_$t: $(grep -E '^Done [0-9]+ runs' "$log" | tail -1)"
    passed=$((passed + 1))
  else
    echo "fuzz_$t FAILED (log: $log):"
    tail -40 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
