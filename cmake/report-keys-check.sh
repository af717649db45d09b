#!/bin/sh
# The report scan names each key its fixture report shows, and only those.
#   report-keys-check.sh <source tree>
set -u
src=$1
fixture=$src/scripts/fixtures/report-with-keys.txt
found=$(python3 "$src/scripts/report-keys.py" "$src" "$fixture")
status=$?
[ "$status" -eq 1 ] || { echo "report-keys-check: the scan exits $status on a report with keys" >&2; exit 1; }
printf '%s\n' "$found" | sed "s|^$fixture:||" | diff - "$src/scripts/fixtures/report-with-keys.expected" ||
  { echo "report-keys-check: the scan names other keys than the fixture's" >&2; exit 1; }
# Its first lines show only words.
clean=$(mktemp) || exit 1
head -n 4 "$fixture" > "$clean"
python3 "$src/scripts/report-keys.py" "$src" "$clean"
status=$?
rm -f "$clean"
[ "$status" -eq 0 ] || { echo "report-keys-check: the scan exits $status on a report of words" >&2; exit 1; }
echo "report-keys-check: ok"
