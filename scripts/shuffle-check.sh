#!/usr/bin/env bash
# Runs every test binary of build/ as one process, its tests in a shuffled
# order, once per seed, from a folder of its own (so no test leans on the
# working folder), and prints each binary and seed that failed with its
# failed tests.
#   scripts/shuffle-check.sh [seed ...]    seeds 1 2 3 unless given
#   KQ_TESTS=regex   only the binaries whose file name matches
#   KQ_SKIP=regex    not the binaries whose file name matches (KQ_SKIP=integration: unit tests only)
#   KQ_JOBS=N        binaries at a time (default: every core)
set -uo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --help ]; then sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0; fi
for seed in "$@"; do
  case "$seed" in ''|*[!0-9]*) echo "a seed is a whole number: $seed" >&2; exit 2 ;; esac
done
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
[ -f build/build.ninja ] || { echo "no build: run scripts/setup.sh first" >&2; exit 1; }
jobs=${KQ_JOBS:-$(nproc)}
cmake --build build -j "$jobs" >/dev/null || { echo "the build failed" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

out=$(mktemp -d)
binaries=()
while IFS= read -r binary; do
  name=$(basename "$binary")
  [[ $name =~ ${KQ_TESTS:-.} ]] || continue
  [ -n "${KQ_SKIP:-}" ] && [[ $name =~ $KQ_SKIP ]] && continue
  binaries+=("$binary")
done < <(find "$PWD/build" -type f -name '*_tests' -perm -u+x | sort)
run_one() {  # binary seed out
  local name log status
  name=$(basename "$1")
  log="$3/$name.$2.txt"
  mkdir -p "$3/cwd.$name.$2"
  # An order that deadlocks is a failure too, not a check that never ends.
  (cd "$3/cwd.$name.$2" && timeout -k 10 1800 "$1" --gtest_shuffle --gtest_random_seed="$2" >"$log" 2>&1)
  status=$?
  if [ "$status" = 0 ]; then
    rm -rf "$3/cwd.$name.$2" "$log"
  else
    echo "FAILED $name seed $2 ($log)"
    [ "$status" = 124 ] && echo "    did not end within 30 minutes"
    grep -E '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u | sed 's/^/    /'
    grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" | head -n 3 | sed 's/^/    /'
  fi
}
export -f run_one
echo "${#binaries[@]} test binaries, seeds ${seeds[*]}, $jobs at a time; logs of failures in $out"
for seed in "${seeds[@]}"; do
  printf '%s\n' "${binaries[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$seed" "$out"
done | tee "$out/failures.txt"
[ ! -s "$out/failures.txt" ]
