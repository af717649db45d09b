#!/bin/sh
# pane-host dumps a fixture pane's rows as stable JSON, replays a tap script,
# draws the page's picture, runs the storage operations of a usage bundle and
# reports bad steps.
#   pane-host-check.sh <pane-host> <pane bundle> <usage bundle> <fixtures folder> <scratch prefix (each run its own folder)>
set -u
host=$1 pane=$2 usage=$3 fixtures=$4 scratch=$5
fail() { echo "pane-host-check: $*" >&2; exit 1; }
scratch=$(mktemp -d "$scratch.XXXXXX") && trap 'rm -rf "$scratch"' EXIT && mkdir -p "$scratch" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
mkdir -p "$KQ_ROOT"

"$host" "$pane" > "$scratch/dump.json" 2> "$scratch/stderr" || fail "dump failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-dump.json" "$scratch/dump.json" || fail "dump differs"

# With --png the same page, and its picture shows it: the title bar, rows and footer leave ink.
"$host" "$pane" --png "$scratch/pane.png" > "$scratch/png.json" 2> "$scratch/stderr" || fail "--png failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-dump.json" "$scratch/png.json" || fail "the dump with --png differs"
measured=$(python3 "$(dirname "$0")/png-ink.py" "$scratch/pane.png") || fail "the picture cannot be read"
set -- $measured
[ "${1:-0}" -gt 0 ] && [ "${2:-0}" -gt 0 ] && [ "${3:-0}" -gt 200 ] || fail "the picture ($*: width, height, ink) shows no page"
# The pane names no title of its own: its bar shows the bundle's name, as when opened from its row.
scale=$(( $1 / 375 ))
measured=$(python3 "$(dirname "$0")/png-ink.py" "$scratch/pane.png" $(( 20 * scale )) $(( 60 * scale ))) || fail "the picture cannot be read"
set -- $measured
[ "${3:-0}" -gt 20 ] || fail "the bar shows no title (ink $3)"

"$host" "$pane" --script "$fixtures/pane-taps.json" > "$scratch/taps.json" 2> "$scratch/stderr" ||
  fail "script failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/pane-after-taps.json" "$scratch/taps.json" || fail "replayed dump differs"

"$host" "$usage" --storage > "$scratch/storage.json" 2> "$scratch/stderr" || fail "storage failed: $(cat "$scratch/stderr")"
diff -u "$fixtures/usage-storage.json" "$scratch/storage.json" || fail "storage answers differ"

printf '[{"step": "tap", "id": "absent"}]' > "$scratch/bad.json"
"$host" "$pane" --script "$scratch/bad.json" > /dev/null 2> "$scratch/stderr"
[ $? -eq 3 ] || fail "a bad step did not exit 3"
grep -q '^step 1 (tap): no row absent$' "$scratch/stderr" || fail "unexpected step error: $(cat "$scratch/stderr")"
"$host" > /dev/null 2>&1
[ $? -eq 2 ] || fail "bad command line not refused"
echo "pane-host-check: ok"
