#!/usr/bin/env bash
# Runs the whole test suite (extra arguments go to ctest). Builds first: the
# whole scripts/setup.sh when build/ is missing or warnings are to be errors,
# else an incremental build.
#   KQ_JOBS=N     build and test with N jobs (default: every core)
#   KQ_WERROR=1   every compiler warning is an error (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KQ_JOBS:-$(nproc)}
if [ -f build/build.ninja ] && [ "${KQ_WERROR:-0}" != 1 ]; then
  cmake --build build -j "$jobs"
else
  KQ_BUILD=test scripts/setup.sh
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each test runs once: one that fails fails the run (scripts/load-check.sh runs them under load).
output=build/Testing/test-output.txt
mkdir -p build/Testing
status=0
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 "$@" 2>&1 | tee "$output" || status=$?
if [ "$status" != 0 ]; then
  # The failures' own words last, where a reader of the run's end sees them.
  echo "What the failed tests reported (their whole output is above and in $output):"
  grep -E -A3 ': Failure$|^session: |ERROR: (Address|Leak)Sanitizer|^SUMMARY: |runtime error:|^kqpair: gave up' "$output" |
    cut -c1-300 | head -n 60
fi
exit "$status"
