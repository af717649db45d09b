#!/bin/sh
# An example capture: bundle-host, standing in for the diagnostics
# collector, loads the health diagnostic extension on a state root, and this
# prints the attachment list and then each text attachment.
#   capture.sh <bundle-host> <VitalDiagExtension.bundle> [<state root>]
# Without a root a fresh one is made (its health folder empty: the reports
# then say which files are missing). The capture folder stays under
# <root>/tmp/SalvexDiagnostics.XXXXXX, as the collector would find it.
# setup:
# {"description": "One health diagnostic capture: its attachment list, then each text attachment.",
#  "play": "sh health-extensions/VitalDiagExtension/examples/capture.sh \"$KQ_BUILD_DIR/platform/tools/bundle-host\" \"$KQ_ROOT\"/System/Share/*/VitalDiagExtension.bundle \"$KQ_ROOT\""}
set -eu
host=$1 bundle=$2
root=${3:-$(mktemp -d "${TMPDIR:-/tmp}/vitaldiag-root.XXXXXX")}
json=$(KQ_ROOT=$root "$host" --diagnostics "$bundle" 2>/dev/null)
printf '%s\n' "$json"
printf '%s\n' "$json" | tr ',' '\n' | sed -n 's/.*"path":"\([^"]*\.\(txt\|log\)\)".*/\1/p' | while read -r file; do
  printf '\n===== %s\n' "$(basename "$file")"
  cat "$file"
done
