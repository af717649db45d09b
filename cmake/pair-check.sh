#!/bin/sh
# scripts/run.sh pair as a user runs it, its output (stdout and stderr) taken
# by a pipe (no terminal): short, its ids labelled, and its status that of the
# initial sync.
#   pair-check.sh <source tree> <build folder> <expected status> [<activity seconds>]
# Passing (expected 0), it runs twice on one root. First as on a fresh machine,
# where run.sh sets up a build folder of its own: apt and cmake are stand-ins
# that print as much as the real ones do there (every package, every build
# step) and the build folder shows the build under test; under 60 lines. Then
# again with nothing to build: under 40 lines, no build line, and a line that
# says the root's earlier pairing is cleared. With a client's time far too
# short for its sync, that client fails: exit 3, with the client named.
set -u
src=$1 build=$2 expected=$3 activity=${4:-10}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kqpair.XXXXXX") || exit 1
root=$scratch/root
fail() { echo "pair-check: $*" >&2; echo "its folder is kept: $scratch" >&2; exit 1; }

# Runs pair on the root; its output, both streams, goes to $scratch/<name>.out.
pair() {
  name=$1
  shift
  env KQ_ROOT="$root" KQ_PAIR_ACTIVITY_SECONDS="$activity" "$@" "$src/scripts/run.sh" pair > "$scratch/$name.out" 2>&1
  status=$?
  echo "--- $name run:"
  cat "$scratch/$name.out"
  lines=$(wc -l < "$scratch/$name.out")
  [ "$status" -eq "$expected" ] || fail "$name run: status $status, not $expected"
}

# What every run prints.
check_summary() {
  out=$scratch/$1.out
  grep -q '^pairing .*…$' "$out" || fail "$1 run: no line names the watch being paired"
  grep -q '^  active: pairing id [0-9A-F-]\{36\} ' "$out" || fail "$1 run: the active line does not label the pairing id"
  grep -q '^what the watch received (watch id [0-9A-F-]\{36\}):$' "$out" || fail "$1 run: what the watch received does not label the watch's id"
  grep -q '^initial sync: [0-9]* of [0-9]* clients completed$' "$out" || fail "$1 run: no count of the clients"
  if [ "$expected" -eq 3 ]; then
    grep -q '^  failed (.*): [^ ]' "$out" || fail "$1 run: the failed client is not named with its reason"
  else
    total=$(sed -n 's/^initial sync: [0-9]* of \([0-9]*\) clients completed$/\1/p' "$out")
    grep -q "^initial sync: $total of $total clients completed$" "$out" || fail "$1 run: not every client completed"
    grep -q "^  .*completed$" "$out" || fail "$1 run: no client's own line"
  fi
  grep -q 'launch configurations\|Vorlen\|KQ_ROOT=' "$out" && fail "$1 run: the recipes and lists belong to --check and example"
  # A line cut to fit ends in an ellipsis, never in the middle of a word.
  awk 'length($0) >= 120 && $0 !~ /…$/ { exit 1 }' "$out" || fail "$1 run: a long line is cut without an ellipsis"
  [ -s "$root/var/log/kqpair.log" ] || fail "$1 run: kqpair's steps were not kept in var/log/kqpair.log"
}

if [ "$expected" -ne 0 ]; then
  pair only KQ_BUILD_DIR="$build" KQ_NO_BUILD=1
  check_summary only
  [ "$lines" -lt 40 ] || fail "$lines lines, not under 40"
  rm -rf "$scratch"
  echo "pair-check: ok"
  exit 0
fi

# Stand-ins for a fresh machine: no package installed, apt and cmake as loud as
# the real ones, and a configured build folder that shows the build under test.
mkdir -p "$scratch/bin"
cat > "$scratch/bin/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat > "$scratch/bin/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
cat > "$scratch/bin/apt-get" <<'EOF'
#!/bin/sh
[ "$1" = update ] && { echo "Get:1 stand-in stable InRelease"; exit 0; }
i=0
while [ "$i" -lt 900 ]; do
  i=$((i + 1))
  echo "Selecting previously unselected package package$i."
  echo "Unpacking package$i (1.0) ..."
  echo "Setting up package$i (1.0) ..."
done
EOF
cat > "$scratch/bin/cmake" <<EOF
#!/bin/sh
if [ "\$1" = --build ]; then
  if [ -f "\$2/.built" ]; then
    echo "[0/2] Re-checking globbed directories..."
    echo "ninja: no work to do."
    exit 0
  fi
  i=0
  while [ "\$i" -lt 4304 ]; do i=\$((i + 1)); echo "[\$i/4304] Building CXX object step\$i.o"; done
  touch "\$2/.built"
  exit 0
fi
while [ \$# -gt 0 ]; do [ "\$1" = -B ] && folder=\$2; shift; done
i=0
while [ "\$i" -lt 80 ]; do i=\$((i + 1)); echo "-- Looking for package \$i - found"; done
mkdir -p "\$folder/logs"
for entry in "$build"/*; do
  [ "\$(basename "\$entry")" = logs ] || ln -s "\$entry" "\$folder/"
done
EOF
chmod +x "$scratch/bin/"*

pair first PATH="$scratch/bin:$PATH" KQ_BUILD_DIR="$scratch/build"
check_summary first
[ "$lines" -lt 60 ] || fail "first run: $lines lines, not under 60"
grep -q "^installing [0-9]* Debian packages (the output: $scratch/build/logs/packages.log)$" "$scratch/first.out" ||
  fail "first run: no line says how many packages it installs and where their output went"
grep -q "^building (4304 steps; the output: $scratch/build/logs/build.log)$" "$scratch/first.out" ||
  fail "first run: no line says how many steps it builds and where their output went"
[ "$(grep -c 'Building CXX object' "$scratch/build/logs/build.log")" -eq 4304 ] || fail "first run: the build log lacks steps"
grep -q 'Unpacking package900' "$scratch/build/logs/packages.log" || fail "first run: the package log lacks apt's output"

pair later PATH="$scratch/bin:$PATH" KQ_BUILD_DIR="$scratch/build"
check_summary later
[ "$lines" -lt 40 ] || fail "later run: $lines lines, not under 40"
grep -q '^building \|ninja\|Re-checking\|^configuring ' "$scratch/later.out" && fail "later run: build lines with nothing to build"
grep -q '^the root held a pairing (.*): it is cleared, pairing afresh$' "$scratch/later.out" ||
  fail "later run: nothing says the root's earlier pairing was cleared"
rm -rf "$scratch"
echo "pair-check: ok"
