#!/bin/sh
# The calendar pane through pane-host: no calendars group on a 2.x watch;
# on a 5.0 watch its rows, and a switch to custom mode ends with one push.
#   pane-host-check.sh <pane-host> <calendar pane bundle> <fixtures folder> <scratch prefix (each run its own folder)> <companion settings library bundle>
set -u
host=$1 pane=$2 fixtures=$3 scratch=$4 library=$5
fail() { echo "calendar-pane-host-check: $*" >&2; exit 1; }
scratch=$(mktemp -d "$scratch.XXXXXX") && trap 'rm -rf "$scratch"' EXIT && mkdir -p "$scratch" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
fresh_root() {
  rm -rf "$KQ_ROOT" && mkdir -p "$KQ_ROOT/System/Share/PrivateLibraries" && cp -R "$library" "$KQ_ROOT/System/Share/PrivateLibraries/" ||
    fail "no library bundle $library"
}
fresh_root

"$host" "$pane" --watch-version 2.2 > "$scratch/old.json" 2> "$scratch/stderr" || fail "dump failed: $(cat "$scratch/stderr")"
grep -q '"CALENDARS_MIRROR_RADIO_GROUP_ID"' "$scratch/old.json" && fail "a 2.x watch shows the calendars group"
grep -q '"id": "XKTMirrorGroup"' "$scratch/old.json" || fail "no mirror group"

fresh_root
"$host" "$pane" --watch-version 5.0 --script "$fixtures/custom-taps.json" > "$scratch/custom.json" 2> "$scratch/stderr" ||
  fail "script failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/custom-after-taps.json" "$scratch/custom.json" || fail "rows after the switch to custom differ"
echo "calendar-pane-host-check: ok"
