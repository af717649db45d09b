#!/usr/bin/env bash
# Runs the tests while the machine is loaded, then prints what failed. It
# starts busy processes of its own (none of them a test), runs scripts/test.sh
# with the arguments given (a label, a name, a repeat), stops the busy
# processes and lists every failure of every run.
#   scripts/load-check.sh -L integration
#   scripts/load-check.sh -R ZizaziBugReport --repeat until-fail:20
#   KQ_LOAD=N   busy processes (default: twice the cores)
#   KQ_RUNS=N   runs in a row (default: 1)
#   KQ_JOBS=N   build and test jobs, as for scripts/test.sh
set -uo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
load=${KQ_LOAD:-$((2 * cores))}
runs=${KQ_RUNS:-1}
case "$load$runs" in *[!0-9]*) echo "KQ_LOAD and KQ_RUNS take whole numbers" >&2; exit 2 ;; esac
if [ "${1:-}" = --help ]; then sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0; fi

# Built before the load starts, so the load falls on the tests only.
cmake --build build -j "${KQ_JOBS:-$cores}" >/dev/null || { echo "the build failed" >&2; exit 1; }

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$load"); do
  ( trap 'exit 0' TERM; while :; do :; done ) &
  busy+=("$!")
done

logs=$(mktemp -d)
failed=0
for run in $(seq "$runs"); do
  echo "load check: run $run of $runs, $load busy processes on $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  if scripts/test.sh "$@" >"$logs/run$run.txt" 2>&1; then
    echo "run $run: $(grep -E '^[0-9]+% tests passed' "$logs/run$run.txt" || echo passed)"
  else
    failed=1
    echo "run $run: $(grep -E '^[0-9]+% tests passed' "$logs/run$run.txt" || echo 'did not finish')"
    sed -n '/The following tests FAILED:/,$p' "$logs/run$run.txt" | grep -E '^\s+[0-9]+ - ' || tail -n 20 "$logs/run$run.txt"
  fi
done
stop_busy
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg); the runs' output is in $logs"
exit "$failed"
