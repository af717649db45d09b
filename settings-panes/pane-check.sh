#!/bin/sh
# A built pane through pane-host: every line "<name> [pane-host options]" of
# <fixtures>/cases.txt runs the bundle with those options (@FIXTURES@ is the
# fixtures folder) and its output must equal <fixtures>/<name>.json. The cases
# share one root, which starts with the files of <fixtures>/root if there are any.
#   pane-check.sh <pane-host> <pane bundle> <fixtures folder> <scratch prefix (each run its own folder)> [<platform library bundle>...]
set -u
host=$1 pane=$2 fixtures=$3 scratch=$4
shift 4
fail() { echo "pane-check: $*" >&2; exit 1; }
scratch=$(mktemp -d "$scratch.XXXXXX") && trap 'rm -rf "$scratch"' EXIT && mkdir -p "$scratch/root/System/Share/PrivateLibraries" || fail "no scratch folder"
for library in "$@"; do
  cp -R "$library" "$scratch/root/System/Share/PrivateLibraries/" || fail "no library bundle $library"
done
# What the fixtures keep under <fixtures>/root starts out under the root.
if [ -d "$fixtures/root" ]; then cp -R "$fixtures/root/." "$scratch/root/" || fail "no root files"; fi
export KQ_ROOT="$scratch/root"
[ -f "$fixtures/cases.txt" ] || fail "no cases in $fixtures"
while read -r name options; do
  [ -n "$name" ] || continue
  options=$(echo "$options" | sed "s|@FIXTURES@|$fixtures|g")
  # shellcheck disable=SC2086
  "$host" "$pane" $options > "$scratch/$name.json" 2> "$scratch/$name.stderr" ||
    fail "$name failed: $(grep -v '<Default>' "$scratch/$name.stderr")"
  diff -u "$fixtures/$name.json" "$scratch/$name.json" || fail "$name differs"
done < "$fixtures/cases.txt"
echo "pane-check: ok"
