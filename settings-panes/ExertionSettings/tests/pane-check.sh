#!/bin/sh
# The built workout pane through pane-host: its rows with the fakes'
# defaults (no watch), then, with a watch that can start workout music, a
# pick of the single-metric view that ends with exactly one push.
#   pane-check.sh <pane-host> <pane bundle> <fitness framework bundle> <fixtures folder> <scratch folder>
set -u
host=$1 pane=$2 fitness=$3 fixtures=$4 scratch=$5
fail() { echo "exertion-pane-check: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/root/System/Share/PrivateLibraries" || fail "no scratch folder"
cp -R "$fitness" "$scratch/root/System/Share/PrivateLibraries/" || fail "no fitness framework bundle"
export KQ_ROOT="$scratch/root"

"$host" "$pane" > "$scratch/dump.json" 2> "$scratch/stderr" || fail "dump failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-dump.json" "$scratch/dump.json" || fail "dump differs"

"$host" "$pane" --watch 66DE554B-3959-40C7-88B1-81E8481E3B84 --script "$fixtures/pane-taps.json" \
  > "$scratch/taps.json" 2> "$scratch/stderr" || fail "script failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-after-taps.json" "$scratch/taps.json" || fail "replayed run differs"
echo "exertion-pane-check: ok"
