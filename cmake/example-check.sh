#!/bin/sh
# One shipped example played as a user plays it: scripts/run.sh example, on a
# fresh root of its own, with the build under test. A passed example's root
# goes; a failed one's is kept and named.
#   example-check.sh <source tree> <build folder> <example, from the source tree>
set -u
src=$1 build=$2 example=$3
root=$(mktemp -d "${TMPDIR:-/tmp}/kqex.XXXXXX") || exit 1
KQ_ROOT=$root KQ_BUILD_DIR=$build KQ_NO_BUILD=1 "$src/scripts/run.sh" example "$example"
status=$?
if [ "$status" -eq 0 ]; then
  rm -rf "$root"
else
  echo "example-check: $example failed (status $status); its root is kept: $root" >&2
fi
exit "$status"
