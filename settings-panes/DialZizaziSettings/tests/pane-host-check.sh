#!/bin/sh
# The phone pane through pane-host: its rows on a watch without telephony.
#   pane-host-check.sh <pane-host> <phone pane bundle> <fixtures folder> <scratch folder>
set -u
host=$1 pane=$2 fixtures=$3 scratch=$4
fail() { echo "phone-pane-host-check: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
mkdir -p "$KQ_ROOT"
"$host" "$pane" --watch 5.0 > "$scratch/dump.json" 2> "$scratch/stderr" || fail "dump failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/phone-dump.json" "$scratch/dump.json" || fail "rows differ"
echo "phone-pane-host-check: ok"
