#!/bin/sh
# One shipped example played as a user plays it: scripts/run.sh example, on a
# fresh root of its own, with the build under test. A passed example's root
# goes; a failed one's is kept and named. With a pictures folder, the
# pictures the example wrote and the view tree beside each go there first
# (the folder emptied before), for the example's layout check
# (cmake/layout-check.sh).
#   example-check.sh <source tree> <build folder> <example, from the source tree> [<pictures folder>]
set -u
src=$1 build=$2 example=$3 pictures=${4:-}
root=$(mktemp -d "${TMPDIR:-/tmp}/kqex.XXXXXX") || exit 1
out=$root.out
if [ -n "$pictures" ]; then rm -rf "$pictures" && mkdir -p "$pictures" || exit 1; fi
KQ_ROOT=$root KQ_BUILD_DIR=$build KQ_NO_BUILD=1 "$src/scripts/run.sh" example "$example" > "$out"
status=$?
cat "$out"
if [ -n "$pictures" ]; then
  sed -n 's/^picture: //p' "$out" | while IFS= read -r picture; do
    cp "$picture" "$pictures/" 2>/dev/null
    tree=${picture%.png}.tree.txt
    [ -f "$tree" ] && cp "$tree" "$pictures/"
  done
fi
rm -f "$out"
if [ "$status" -eq 0 ]; then
  rm -rf "$root"
else
  echo "example-check: $example failed (status $status); its root is kept: $root" >&2
fi
exit "$status"
