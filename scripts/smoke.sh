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
roots=()
trap 'rm -rf "${roots[@]}"' EXIT
fresh() { roots+=("$(mktemp -d "${TMPDIR:-/tmp}/kqsmoke.XXXXXX")"); echo "${roots[-1]}"; }
KQ_ROOT=$(fresh) scripts/run.sh pair
for session in "${launches[@]}"; do
  KQ_ROOT=$(fresh) scripts/run.sh example "$session"
done
echo "smoke: pair and ${#launches[@]} launch sessions passed in $KQ_BUILD_DIR"
