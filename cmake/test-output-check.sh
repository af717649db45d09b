#!/bin/sh
# What scripts/test.sh prints of a ctest run on a pipe (no terminal), with a
# stand-in ctest as loud as the real one over a large suite: every test's
# start and its result padded with dots, one of them failing with its
# failure lines among many others. The output is a few lines: the step's
# line naming the log, the failed test with what it reported, the summary
# that scripts/load-check.sh reads; the log holds every line; the status is
# ctest's. Passing, it says nothing but the step and the summary; with
# KQ_VERBOSE=1 every line comes through.
#   test-output-check.sh <source tree>
set -u
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kqtestout.XXXXXX") || exit 1
fail() { echo "test-output-check: $*" >&2; echo "its folder is kept: $scratch" >&2; exit 1; }
mkdir -p "$scratch/bin"
# The stand-in: N tests, the one named by KQ_FAIL failing (none when empty), ctest's own layout.
cat > "$scratch/bin/ctest" <<'CTEST'
#!/bin/sh
total=2000
echo "Test project /somewhere/build"
failed=0
i=1
while [ "$i" -le "$total" ]; do
  printf '      Start %4d: Suite.Case%d\n' "$i" "$i"
  dots=$(printf '%*s' 250 '' | tr ' ' '.')
  if [ "Suite.Case$i" = "${KQ_FAIL:-}" ]; then
    printf '%d/%d Test #%d: Suite.Case%d %s***Failed    0.20 sec\n' "$i" "$total" "$i" "$i" "$dots"
    echo "Running main() from gtest_main.cc"
    echo "[ RUN      ] Suite.Case$i"
    echo "/src/suite/CaseTests.cpp:42: Failure"
    echo "Expected equality of these values:"
    echo "  answer"
    echo "    Which is: 41"
    i2=0
    while [ "$i2" -lt 30 ]; do echo "noise line $i2"; i2=$((i2 + 1)); done
    echo "[  FAILED  ] Suite.Case$i (3 ms)"
    failed=1
  else
    printf '%d/%d Test #%d: Suite.Case%d %s   Passed    0.01 sec\n' "$i" "$total" "$i" "$i" "$dots"
  fi
  i=$((i + 1))
done
echo
if [ "$failed" = 1 ]; then
  echo "99% tests passed, 1 tests failed out of $total"
  echo
  echo "Total Test time (real) =  12.34 sec"
  echo
  echo "The following tests FAILED:"
  printf '\t%4d - %s (Failed)\n' 7 "$KQ_FAIL"
  echo "Errors while running CTest"
  exit 8
fi
echo "100% tests passed, 0 tests failed out of $total"
echo
echo "Total Test time (real) =  12.34 sec"
CTEST
chmod +x "$scratch/bin/ctest"

# Runs quiet_tests as scripts/test.sh does; its output in $scratch/<name>.out, its status in $status.
run() {
  name=$1
  shift
  env PATH="$scratch/bin:$PATH" "$@" bash -c '. "$1/scripts/quiet.sh"; quiet_tests "$2" --test-dir build' \
    check "$src" "$scratch/$name.log" > "$scratch/$name.out" 2>&1
  status=$?
}

run failing KQ_FAIL=Suite.Case7
[ "$status" -eq 8 ] || fail "a failing run answered $status, not ctest's 8"
out=$scratch/failing.out
lines=$(wc -l < "$out")
[ "$lines" -le 30 ] || fail "a failing run printed $lines lines (30 at most): $(head -n 40 "$out")"
[ "$(wc -l < "$scratch/failing.log")" -gt 4000 ] || fail "the log does not hold the whole output"
grep -q "^testing (2000 tests; the output: $scratch/failing.log)$" "$out" || fail "no step line naming the log: $(cat "$out")"
grep -q '^7/2000 Test #7: Suite.Case7 \*\*\*Failed' "$out" || fail "the failed test is not named without its padding: $(cat "$out")"
grep -q 'CaseTests.cpp:42: Failure' "$out" || fail "the failure line is missing"
grep -q 'Which is: 41' "$out" || fail "the lines after the failure are missing"
grep -q 'noise line 20' "$out" && fail "the failed test's other lines came through"
grep -q -E '^[0-9]+% tests passed' "$out" || fail "no summary (scripts/load-check.sh reads it)"
sed -n '/The following tests FAILED:/,$p' "$out" | grep -q -E '^\s+[0-9]+ - ' || fail "no list of failed tests"
grep -q 'Start' "$out" && fail "a test's start came through"

run passing
[ "$status" -eq 0 ] || fail "a passing run answered $status"
[ "$(wc -l < "$scratch/passing.out")" -le 6 ] || fail "a passing run printed: $(cat "$scratch/passing.out")"
grep -q '^100% tests passed' "$scratch/passing.out" || fail "a passing run has no summary"

run verbose KQ_VERBOSE=1 KQ_FAIL=Suite.Case3
[ "$status" -eq 8 ] || fail "a verbose failing run answered $status"
[ "$(wc -l < "$scratch/verbose.out")" -gt 4000 ] || fail "KQ_VERBOSE=1 did not print the whole output"
rm -rf "$scratch"
