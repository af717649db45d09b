#!/usr/bin/env bash
# usage: scripts/test.sh [--verbose] [<ctest arguments>...]
#   Runs the whole test suite with ctest (extra arguments go to ctest) and says so in a line, then
#   prints each failed test with what it reported and ctest's summary; the whole output goes to
#   build/Testing/test-output.txt. Builds first: the whole scripts/setup.sh when build/ is missing or
#   warnings are to be errors, else an incremental build, each said in a line (their output goes to
#   build/logs/).
#   --verbose     the whole output as it comes, the build's and every test's (ctest --verbose)
#   The tests make their folders in a temporary folder of this run's own, which goes at the end: a
#   folder a test left there (a writer that outlived its test) fails the run and is named.
#   KQ_JOBS=N     build and test with N jobs (default: every core)
#   KQ_WERROR=1   every compiler warning is an error (CI)
#   KQ_VERBOSE=1  the build's and ctest's whole output as it comes
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;; esac
# Also ctest's own flag, so every test's output is printed whole.
for argument in "$@"; do
  case "$argument" in --verbose|-V|-VV|--extra-verbose) export KQ_VERBOSE=1 ;; esac
done
. scripts/quiet.sh
jobs=${KQ_JOBS:-$(nproc)}
if [ -f build/build.ninja ] && [ "${KQ_WERROR:-0}" != 1 ]; then
  quiet_build build -j "$jobs"
else
  KQ_BUILD=test scripts/setup.sh
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A short name: a test's state root holds Unix sockets, whose paths have a small limit.
tests_tmp=$(mktemp -d "${TMPDIR:-/tmp}/kqt.XXXXXX")
export TMPDIR=$tests_tmp
# Each test's root and its name, so a root left behind names its test.
export KQ_TEST_ROOTS=$PWD/build/Testing/test-roots.txt
# Each test runs once: one that fails fails the run (scripts/load-check.sh runs them under load).
output=build/Testing/test-output.txt
mkdir -p build/Testing
: > "$KQ_TEST_ROOTS"
status=0
quiet_tests "$output" --test-dir build --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
if [ "$status" != 0 ]; then
  # What the failed tests kept for a look (the folders they name) stays.
  echo "the tests' folders are kept in $tests_tmp"
  exit "$status"
fi
left=$(find "$tests_tmp" -mindepth 1 -maxdepth 1 | sort)
if [ -n "$left" ]; then
  echo "scripts/test.sh: the tests passed but left these behind (something of a test still wrote after it ended):"
  echo "$left" | while IFS= read -r folder; do
    test=$(awk -v root="$folder" '$1 == root { print $2 }' "$KQ_TEST_ROOTS")
    echo "  $folder${test:+ ($test)}: $(find "$folder" -type f | sed "s|^$folder/||" | head -n 5 | tr '\n' ' ')"
  done
  echo "(kept in $tests_tmp)"
  exit 1
fi
rm -rf "$tests_tmp"
