#!/bin/sh
# The picture gallery as a user makes it, for two shipped examples into a
# folder of its own: it ends with the path of its index.html and the count of
# pictures, which are the pictures the folder holds, and the page shows each
# example by its name; played twice (--twice), an example keeps its second
# run's trees beside the first and finds no difference.
#   screens-check.sh <source tree> <build folder>
set -u
src=$1 build=$2
gallery=$(mktemp -d "${TMPDIR:-/tmp}/kqscreens.XXXXXX") || exit 1
out=$gallery.out
fail() {
  echo "screens-check: $*; the gallery is kept: $gallery" >&2
  cat "$out" >&2
  exit 1
}
KQ_SCREENS_DIR=$gallery KQ_BUILD_DIR=$build KQ_NO_BUILD=1 \
  "$src/scripts/run.sh" screens calculator/sessions/launch.json compass/sessions/launch.json > "$out" 2>&1 ||
  fail "run.sh screens failed"
index=$(tail -n 2 "$out" | sed -n 's/^index: //p')
count=$(tail -n 1 "$out" | sed -n 's/^pictures: \([0-9][0-9]*\)$/\1/p')
[ "$index" = "$gallery/index.html" ] || fail "the next to last line is not the index's path"
[ -f "$index" ] || fail "no $index"
[ -n "$count" ] || fail "the last line is not the count of pictures"
found=$(find "$gallery" -name '*.png' | wc -l)
[ "$count" -ge 2 ] && [ "$count" -eq "$found" ] || fail "$count pictures counted, $found in the gallery"
for example in calculator/sessions/launch.json compass/sessions/launch.json; do
  grep -q "<h2>$example</h2>" "$index" || fail "the index does not show $example"
done
# Played twice, an example's pictures are the same in both runs, and the second run's are kept beside.
KQ_SCREENS_DIR=$gallery KQ_BUILD_DIR=$build KQ_NO_BUILD=1 \
  "$src/scripts/run.sh" screens --twice calculator/sessions/launch.json > "$out" 2>&1 ||
  fail "run.sh screens --twice failed"
ls "$gallery"/calculator-sessions-launch/second/*.tree.txt > /dev/null 2>&1 || fail "no second run's trees"
grep -q 'differ' "$out" && fail "the second run's pictures differ"
rm -rf "$gallery" "$out"
