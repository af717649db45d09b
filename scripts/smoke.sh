#!/usr/bin/env bash
# The smoke pass of a build (build-release/ unless $KQ_BUILD_DIR names
# another), as it is: scripts/run.sh pair on a fresh root, then each app's
# launch session through scripts/run.sh example. Stops at the first that fails.
#   KQ_BUILD_DIR=build-release scripts/smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-build-release} KQ_NO_BUILD=1
launches=(
  calculator/sessions/launch.json
  compass/sessions/launch.json
  weather/sessions/launch.json
  wallet/Ledgra/sessions/launch.json
  companion/sessions/welcome-start.json
  phone/sessions/launch.json
  health/sessions/tour.json
  fitness/sessions/launch.json
)
# One folder holds every root (each a fresh one), so all go at the end whatever
# fails: a root made inside $(...) would be known only to that subshell.
roots=$(mktemp -d "${TMPDIR:-/tmp}/kqsmoke.XXXXXX")
trap 'rm -rf "$roots"' EXIT
KQ_ROOT=$roots/pair scripts/run.sh pair
count=0
for session in "${launches[@]}"; do
  count=$((count + 1))
  KQ_ROOT=$roots/example-$count scripts/run.sh example "$session"
done
echo "smoke: pair and ${#launches[@]} launch sessions passed in $KQ_BUILD_DIR"
