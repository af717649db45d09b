#!/bin/sh
# scripts/run.sh pair as a user runs it, its output taken by a pipe (no
# terminal): short (under 40 lines, the sync summary and what the watch
# received included), and its status that of the initial sync.
#   pair-check.sh <source tree> <build folder> <expected status> [<activity seconds>]
# With a client's time far too short for its sync, that client fails: exit 3,
# with the client named.
set -u
src=$1 build=$2 expected=$3 activity=${4:-10}
root=$(mktemp -d "${TMPDIR:-/tmp}/kqpair.XXXXXX") || exit 1
fail() { echo "pair-check: $*" >&2; echo "its root is kept: $root" >&2; exit 1; }
KQ_ROOT=$root KQ_BUILD_DIR=$build KQ_NO_BUILD=1 KQ_PAIR_ACTIVITY_SECONDS=$activity "$src/scripts/run.sh" pair \
  > "$root.out" 2> "$root.err"
status=$?
cat "$root.out"
lines=$(wc -l < "$root.out")
[ "$status" -eq "$expected" ] || fail "status $status, not $expected: $(tail -n 5 "$root.err")"
[ "$lines" -lt 40 ] || fail "$lines lines, not under 40"
grep -q '^pairing .*…$' "$root.out" || fail "no line names the watch being paired"
grep -q '^initial sync: [0-9]* of [0-9]* clients completed$' "$root.out" || fail "no count of the clients"
grep -q '^what the watch received:$' "$root.out" || fail "nothing of what the watch received"
if [ "$expected" -eq 3 ]; then
  grep -q '^  failed: [^ ]* (' "$root.out" || fail "the failed client is not named with its reason"
else
  total=$(sed -n 's/^initial sync: [0-9]* of \([0-9]*\) clients completed$/\1/p' "$root.out")
  grep -q "^initial sync: $total of $total clients completed$" "$root.out" || fail "not every client completed"
  grep -q "^  .*completed$" "$root.out" || fail "no client's own line"
fi
grep -q 'launch configurations\|Vorlen\|KQ_ROOT=' "$root.out" && fail "the recipes and lists belong to --check and example"
[ -s "$root/var/log/kqpair.log" ] || fail "kqpair's steps were not kept in var/log/kqpair.log"
rm -rf "$root" "$root.out" "$root.err"
echo "pair-check: ok"
