#!/bin/sh
# Every settings pane the root has installed, opened by pane-host as the
# companion app's settings tree would open it: each pane's rows (JSON) on
# stdout and a picture of its page beside the report.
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
  echo "pane $name:"
  KQ_ROOT=$root "$host" "$bundle" --png "$out/$name.png" || { echo "pane $name: pane-host failed" >&2; status=1; }
done
exit "$status"
