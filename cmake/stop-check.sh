#!/bin/sh
# scripts/run.sh stopped by a signal: a pair stopped once it has begun did not
# pair, and says so in its status (130 for Ctrl-C's SIGINT, 143 for SIGTERM);
# the plain run, which runs until it is stopped, ends 0. Either way nothing it
# started is left running on its root.
#   stop-check.sh <source tree> <build folder>
set -u
src=$1 build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kqstop.XXXXXX") || exit 1
fail() { echo "stop-check: $*" >&2; echo "its folder is kept: $scratch" >&2; exit 1; }
patience=300

# Whether a process of ours still runs with the root in its environment.
runs_on() {
  for environ in /proc/[0-9]*/environ; do
    grep -qzxF "KQ_ROOT=$1" "$environ" 2>/dev/null && return 0
  done
  return 1
}

# stopped <name> <mode or ""> <signal> <the file that shows it began, in the folder> <its line> <status>
# The run's root is the folder's <name>; its output, both streams, <name>.out.
stopped() {
  name=$1 mode=$2 signal=$3 file=$4 line=$5 expected=$6
  root=$scratch/$name
  mkdir -p "$root"
  # A shell's background job ignores SIGINT; a user's Ctrl-C reaches run.sh as a foreground one.
  env --default-signal=INT KQ_ROOT="$root" KQ_BUILD_DIR="$build" KQ_NO_BUILD=1 \
    "$src/scripts/run.sh" $mode > "$scratch/$name.out" 2>&1 &
  pid=$!
  waited=0
  until grep -qF "$line" "$scratch/$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/$name.out"; fail "$name: run.sh ended before \"$line\""; }
    [ "$waited" -lt $((patience * 10)) ] || { kill -TERM "$pid"; fail "$name: no \"$line\" in $patience s"; }
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "-$signal" "$pid"
  wait "$pid"
  status=$?
  echo "--- $name: SIG$signal, status $status"
  cat "$scratch/$name.out"
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  waited=0
  while runs_on "$root"; do
    [ "$waited" -lt $((patience * 10)) ] || fail "$name: processes still run on its root $patience s after it ended"
    sleep 0.1
    waited=$((waited + 1))
  done
}

#       name     mode  signal  the file that shows it began  its line                 status
stopped pairTerm pair  TERM    pairTerm/var/log/kqpair.log   "pairing began"          143
stopped pairInt  pair  INT     pairInt/var/log/kqpair.log    "pairing began"          130
stopped run      ""    INT     run.out                       "running; Ctrl-C stops"  0
rm -rf "$scratch"
echo "stop-check: ok"
