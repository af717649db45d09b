#!/bin/sh
# A program's command line: --help prints its usage on stdout and exits 0; an
# unknown argument prints the usage on stderr and exits 2. Both end at once,
# before the program starts any work (the time limit catches one that does).
#   usage-check.sh <program> <scratch folder>
set -u
program=$1 scratch=$2
fail() { echo "usage-check: $(basename "$program"): $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/root" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
unset KQ_TRANSPORT KQ_LAUNCH_LABEL
timeout 20 "$program" --help > "$scratch/help.out" 2> "$scratch/help.err"
status=$?
[ "$status" -eq 0 ] || fail "--help exits $status: $(cat "$scratch/help.err")"
grep -q "usage" "$scratch/help.out" || fail "--help prints no usage on stdout"
timeout 20 "$program" --no-such-argument > "$scratch/bad.out" 2> "$scratch/bad.err"
status=$?
[ "$status" -eq 2 ] || fail "an unknown argument exits $status"
grep -q "usage" "$scratch/bad.err" || fail "an unknown argument prints no usage on stderr"
echo "usage-check: ok"
