#!/bin/sh
# A pane bundle through pane-host on a 5.0 watch: its rows, after the steps
# of "pane-script.json" when the pane's fixtures folder has one, equal that
# folder's "pane-dump.json" (pushes to the watch included).
#   pane-dump-check.sh <pane-host> <pane bundle> <fixtures folder> <scratch folder>
set -u
host=$1 pane=$2 fixtures=$3 scratch=$4
fail() { echo "pane-dump-check: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
mkdir -p "$KQ_ROOT"
set -- "$host" "$pane" --watch 5.0
[ -f "$fixtures/pane-script.json" ] && set -- "$@" --script "$fixtures/pane-script.json"
"$@" > "$scratch/dump.json" 2> "$scratch/stderr" || fail "pane-host failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-dump.json" "$scratch/dump.json" || fail "rows differ"
echo "pane-dump-check: ok"
