#!/usr/bin/env bash
# The smoke pass of a build (build-release/ unless $KQ_BUILD_DIR names
# another), as it is: scripts/run.sh pair on a fresh root, then every shipped
# example through scripts/run.sh example, several at a time (each on a fresh
# root of its own). A failed example does not stop the others: the pass names
# each one that failed, with its run's output and the end of its program's
# log, and exits 1.
#   KQ_BUILD_DIR=build-release scripts/smoke.sh
#   KQ_SMOKE_JOBS=N   examples at a time (default: a third of the cores, as
#                     each stands up the launch host, its daemons, the
#                     simulated watch and the program)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/examples.sh
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-build-release} KQ_NO_BUILD=1
jobs=${KQ_SMOKE_JOBS:-$(( $(nproc) / 3 ))}
[ "$jobs" -ge 1 ] || jobs=1
# One folder holds every root (each a fresh one), so all go at the end whatever
# fails: a root made inside $(...) would be known only to that subshell.
roots=$(mktemp -d "${TMPDIR:-/tmp}/kqsmoke.XXXXXX")
trap 'rm -rf "$roots"' EXIT
started=$SECONDS
KQ_ROOT=$roots/pair scripts/run.sh pair
rm -rf "$roots/pair"

# One example on the root example-<n>, its output beside it; a passed one's root goes at once (the
# disk holds only the roots of the examples still playing), a failed one's name joins the list.
play() {
  local n=$1 example=$2
  if KQ_ROOT=$roots/example-$n scripts/run.sh example "$example" > "$roots/example-$n.txt" 2>&1; then
    rm -rf "$roots/example-$n" "$roots/example-$n.txt"
  else
    echo "$n $example" >> "$roots/failed"
  fi
}

mapfile -t examples < <(example_files)
running=0
for n in "${!examples[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  play "$n" "${examples[$n]}" &
  running=$((running + 1))
done
wait
seconds=$((SECONDS - started))

if [ -s "$roots/failed" ]; then
  while read -r n example; do
    echo "smoke: $example failed:"
    sed 's/^/  /' "$roots/example-$n.txt"
    log=$roots/example-$n/tmp/example/log.txt
    if [ -f "$log" ]; then
      echo "  the end of its log:"
      tail -n 20 "$log" | sed 's/^/    /'
    fi
  done < <(sort -n "$roots/failed")
  echo "smoke: $(wc -l < "$roots/failed") of ${#examples[@]} examples failed in $KQ_BUILD_DIR (${seconds} s)" >&2
  exit 1
fi
echo "smoke: pair and ${#examples[@]} examples passed in $KQ_BUILD_DIR (${seconds} s, $jobs at a time)"
