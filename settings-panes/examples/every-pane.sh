#!/bin/sh
# Every settings pane the root has installed, opened by pane-host as the
# companion app's settings tree would open it: each pane's title and its
# rows' names as the page shows them, and a picture of the page beside the
# report.
#   every-pane.sh <pane-host> <root>
# setup:
# {"description": "Every installed settings pane as it opens, with a picture of each.",
#  "play": "sh settings-panes/examples/every-pane.sh \"$KQ_BUILD_DIR/platform/tools/pane-host\" \"$KQ_ROOT\""}
set -eu
host=$1 root=$2
out=$root/tmp/example
mkdir -p "$out"
status=0
for bundle in "$root"/System/Share/VeskaPreferenceBundles/Applications/*.bundle; do
  [ -d "$bundle" ] || continue
  name=$(basename "$bundle" .bundle)
  if KQ_ROOT=$root "$host" "$bundle" --png "$out/$name.png" > "$out/$name.json"; then
    jq -r --arg pane "$name" '"pane \($pane): \(.title // "")", (.rows[] | "  \(.name // "")")' "$out/$name.json"
  else
    echo "pane $name: pane-host failed" >&2
    status=1
  fi
done
exit "$status"
