#!/bin/sh
# The stocks pane through pane-host: its rows, and a complication choice ends with one push.
#   pane-host-check.sh <pane-host> <stocks pane bundle> <fixtures folder> <scratch folder>
set -u
host=$1 pane=$2 fixtures=$3 scratch=$4
fail() { echo "stocks-pane-host-check: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
mkdir -p "$KQ_ROOT"
"$host" "$pane" --watch 5.0 --script "$fixtures/stocks-taps.json" > "$scratch/dump.json" 2> "$scratch/stderr" ||
  fail "script failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/stocks-after-taps.json" "$scratch/dump.json" || fail "rows differ"
echo "stocks-pane-host-check: ok"
