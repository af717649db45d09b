#!/usr/bin/env bash
# Replays every libFuzzer target of the fuzz build (KQ_BUILD=fuzz scripts/setup.sh)
# over its seed corpus, written by the target itself: a target that crashes,
# or trips a sanitizer or a KQ_FUZZ_CHECK on any seed, fails the run. No
# fuzzing campaign: each input runs once.
#   scripts/fuzz-replay.sh [build folder]   (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  count=$((count + 1))
  if ! KQ_FUZZ_WRITE_SEEDS="$corpus" "$target" > "$work/$name.log" 2>&1 ||
     ! "$target" "$corpus"/* >> "$work/$name.log" 2>&1; then
    echo "fuzz-replay: $name failed" >&2
    tail -n 40 "$work/$name.log" >&2
    failed=1
    continue
  fi
  echo "fuzz-replay: $name ok ($(find "$corpus" -type f | wc -l) inputs)"
done
[ "$count" -gt 0 ] || { echo "fuzz-replay: no fuzz targets in $dir/fuzz" >&2; exit 1; }
exit "$failed"
