#!/bin/sh
# Several panes loaded into one pane-host process: their pages, in order,
# must equal the expected JSON.
#   one-process-check.sh <pane-host> <expected.json> <scratch prefix (each run its own folder)> <platform library bundle>[:<bundle>...] <pane bundle>...
set -u
host=$1 expected=$2 scratch=$3 libraries=$4
shift 4
scratch=$(mktemp -d "$scratch.XXXXXX") && trap 'rm -rf "$scratch"' EXIT && mkdir -p "$scratch/root/System/Share/PrivateLibraries" || exit 1
old_ifs=$IFS
IFS=:
for library in $libraries; do
  cp -R "$library" "$scratch/root/System/Share/PrivateLibraries/" || exit 1
done
IFS=$old_ifs
KQ_ROOT="$scratch/root" "$host" "$@" --watch-version 5.0 > "$scratch/panes.json" 2> "$scratch/stderr" ||
  { echo "one-process-check: pane-host failed: $(grep -v '<Default>' "$scratch/stderr")" >&2; exit 1; }
diff -u "$expected" "$scratch/panes.json" || { echo "one-process-check: differs" >&2; exit 1; }
echo "one-process-check: ok"
