#!/usr/bin/env bash
# Runs the whole test suite of the build made by scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build --output-on-failure -j "${KQ_JOBS:-$(nproc)}" --timeout 300 "$@"
