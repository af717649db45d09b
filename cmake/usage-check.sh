#!/bin/sh
# A program's command line: --help prints its usage on stdout and exits 0; the
# usage names the program ("usage: <program> ..."), says in a sentence what it
# is, and names every option the program's command line takes; an unknown
# argument prints the usage on stderr and exits 2. Both end at once, before
# the program starts any work (the time limit catches one that does).
#   usage-check.sh <program> <scratch folder> [<source tree> <program's sources>...]
# The options are the quoted "-x..." and "--x..." texts of the program's
# sources, of the headers they include from their own folder, and of the
# shared command lines they hand over to.
set -u
program=$1 scratch=$2
name=$(basename "$program")
fail() { echo "usage-check: $name: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/root" || fail "no scratch folder"
export KQ_ROOT="$scratch/root"
unset KQ_TRANSPORT KQ_LAUNCH_LABEL
timeout 20 "$program" --help > "$scratch/help.out" 2> "$scratch/help.err"
status=$?
[ "$status" -eq 0 ] || fail "--help exits $status: $(cat "$scratch/help.err")"
grep -q "^usage: $name\( \|$\)" "$scratch/help.out" || fail "--help prints no \"usage: $name\" on stdout"
# What it is: the first line after the synopsis, indented, a few words at least.
awk 'NR == 1 || (synopsis && /^       /) { synopsis = 1; next }
     { if ($0 ~ /^  [^ ].* .* .*/) found = 1; exit }
     END { exit !found }' "$scratch/help.out" || fail "--help says nothing of what $name is after its synopsis"
# A list of session steps gives every step a line that says what it does.
awk '/^session steps/ { on = 1; next } on && /^  [^ ]/ && NF < 3 { print; bad = 1 } END { exit bad }' \
  "$scratch/help.out" > "$scratch/steps.bad" || fail "session steps without a word of what they do: $(tr '\n' ' ' < "$scratch/steps.bad")"
timeout 20 "$program" --no-such-argument > "$scratch/bad.out" 2> "$scratch/bad.err"
status=$?
[ "$status" -eq 2 ] || fail "an unknown argument exits $status"
grep -q "usage" "$scratch/bad.err" || fail "an unknown argument prints no usage on stderr"

if [ $# -gt 2 ]; then
  src=$3
  shift 3
  : > "$scratch/sources"
  for source in "$@"; do
    [ -f "$source" ] || continue
    echo "$source" >> "$scratch/sources"
    folder=$(dirname "$source")
    # The program's own headers.
    for header in $(sed -n 's/^#include "\(.*\)"/\1/p' "$source"); do
      case "$src/$header" in "$folder"/*) ;; *) continue ;; esac
      [ -f "$src/$header" ] && echo "$src/$header" >> "$scratch/sources"
    done
    # The shared command lines a main hands over to.
    grep -q 'UXApplicationMain(' "$source" && echo "$src/platform/ui/UXApplication.cpp" >> "$scratch/sources"
    grep -q 'KQExtensionMain(' "$source" && echo "$src/platform/ui/UXExtensionMain.cpp" >> "$scratch/sources"
    grep -q 'parseSessionHostOptions(' "$source" && echo "$src/platform/tools/session-host/KQSessionHost.cpp" >> "$scratch/sources"
    grep -q 'kqpair::parseArguments(' "$source" && echo "$src/platform/tools/kqpair/KQPairTool.cpp" >> "$scratch/sources"
  done
  sort -u "$scratch/sources" | xargs grep -ohE '"--?[A-Za-z][A-Za-z0-9-]*' | tr -d '"' | sort -u |
    grep -vx -e '-h' -e '--help' -e '--no-such-argument' > "$scratch/options"
  missing=""
  while IFS= read -r option; do
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" "$scratch/help.out" || missing="$missing $option"
  done < "$scratch/options"
  [ -z "$missing" ] || fail "--help does not name the options$missing"
fi
echo "usage-check: ok"
