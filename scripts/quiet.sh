# The set-up's steps as a reader wants them: one line that says what a step
# does and where its whole output went; that output only in a log under the
# build folder, unless KQ_VERBOSE=1 or the step failed. Sourced by setup.sh,
# test.sh and run.sh (which send these lines to stderr).

# Runs a command with its output in `log`: printed whole as it comes under
# KQ_VERBOSE=1, else only when the command fails.
#   quiet_run <log> <command>...
quiet_run() {
  local - log=$1 status=0
  set -o pipefail
  shift
  mkdir -p "$(dirname "$log")"
  if [ "${KQ_VERBOSE:-0}" = 1 ]; then
    "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    return "$status"
  fi
  "$@" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "failed (status $status): $* (its output above and in $log)"
  fi
  return "$status"
}

# Builds `dir` (further arguments go to cmake --build) with the output in
# <dir>/logs/build.log. Says "building (N steps)" once the build has work and
# nothing when it has none; on a terminal ninja's progress line follows it,
# updated in place. A failed build prints the log without its step lines.
#   quiet_build <dir> [cmake --build arguments]...
quiet_build() {
  local - dir=$1 log=$1/logs/build.log status=0
  set -o pipefail
  shift
  mkdir -p "$dir/logs"
  if [ "${KQ_VERBOSE:-0}" = 1 ]; then
    cmake --build "$dir" "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    return "$status"
  fi
  cmake --build "$dir" "$@" 2>&1 | tee "$log" | quiet_progress quiet_build_step || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log" || true
    echo "the build failed (status $status; its whole output: $log)"
  fi
  return "$status"
}

# A line of ninja's that is a build step: its progress text is the line, and the first says how many
# steps the build has. The re-checks and re-runs of CMake are no steps.
quiet_build_step() {
  case "$1" in
    "["[0-9]*/[0-9]*"] Re-checking globbed directories"* | "["[0-9]*/[0-9]*"] Re-running CMake"*) return 1 ;;
    "["[0-9]*/[0-9]*"] "*)
      local total=${1%%]*}
      quiet_first="building (${total#*/} steps; the output: $log)"
      quiet_text=$1 ;;
    *) return 1 ;;
  esac
}

# Shows a tool's progress as its output comes on stdin: `step` (a function) takes each line, and for
# a step of the tool sets quiet_text to what to show for it and quiet_first to the line said before
# the first step, and returns 0 (1 for any other line). That line is said once; on a terminal each
# step's text then replaces the last, updated in place, and is cleared at the end.
#   quiet_progress <step>
quiet_progress() {
  local step=$1 line said=no progress=no tty=no columns=80 quiet_text quiet_first
  if [ -t 1 ]; then
    tty=yes
    columns=$(tput cols 2>/dev/null || echo 80)
  fi
  while IFS= read -r line; do
    "$step" "$line" || continue
    if [ "$said" = no ]; then
      said=yes
      echo "$quiet_first"
    fi
    if [ "$tty" = yes ]; then
      printf '\r\033[K%s' "${quiet_text:0:$((columns - 1))}"
      progress=yes
    fi
  done
  if [ "$progress" = yes ]; then printf '\r\033[K'; fi
}

# Runs ctest (the arguments are its own) with its whole output in `log`. Says "testing (N tests; the
# output: <log>)" once the first test ends, with a progress line under it on a terminal; then each
# failed test with what it reported, then ctest's summary. KQ_VERBOSE=1 prints the whole output as
# it comes (and the failures after it). Answers ctest's status.
#   quiet_tests <log> [ctest arguments]...
quiet_tests() {
  local - log=$1 status=0
  set -o pipefail
  shift
  mkdir -p "$(dirname "$log")"
  if [ "${KQ_VERBOSE:-0}" = 1 ]; then
    ctest "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    quiet_test_failures "$log"
    return "$status"
  fi
  ctest "$@" 2>&1 | tee "$log" | quiet_progress quiet_test_step || status=${PIPESTATUS[0]}
  quiet_test_failures "$log"
  if grep -q -E '^[0-9]+% tests passed|^No tests were found' "$log"; then
    sed -n -E '/^[0-9]+% tests passed|^No tests were found/,$p' "$log"
  else
    # ctest ended before its summary: its last words.
    tail -n 20 "$log"
    [ "$status" -ne 0 ] || status=1
  fi
  return "$status"
}

# A line of ctest's that ends a test: its progress text is the line without its leading blanks and
# the dots that pad it, and the first says how many tests run.
quiet_test_step() {
  case "$1" in
    *[0-9]/[0-9]*" Test "*"#"[0-9]*": "*) ;;
    *) return 1 ;;
  esac
  local count=${1#*/} text=${1#"${1%%[! ]*}"} rest
  quiet_first="testing (${count%% *} tests; the output: $log)"
  if [[ $text == *" .."* ]]; then
    rest=${text#*" .."}
    text="${text%%" .."*} ${rest#"${rest%%[!.]*}"}"
  fi
  quiet_text=$text
}

# Each failed test of a ctest output, its result line without the padding and what it reported: its
# failure lines (each with the three after it), a session's failed step, a sanitizer's report and
# summary; else its last lines. At most 20 lines a test, 40 tests.
#   quiet_test_failures <log>
quiet_test_failures() {
  awk '
    function flush(   i, shown, keep) {
      if (name == "") return
      if (++tests <= 40) {
        if (tests == 1) print "What the failed tests reported (the whole output: " FILENAME "):"
        print name
        shown = 0; keep = 0
        for (i = 0; i < n && shown < 20; i++) {
          if (buf[i] ~ /: Failure$|^session: |ERROR: (Address|Leak)Sanitizer|^SUMMARY: |runtime error:|^kqpair: gave up/) {
            keep = (buf[i] ~ /: Failure$/) ? 4 : 1
          }
          if (keep > 0) { print "    " substr(buf[i], 1, 300); shown++; keep-- }
        }
        if (shown == 0) for (i = (n > 8 ? n - 8 : 0); i < n; i++) print "    " substr(buf[i], 1, 300)
      } else if (tests == 41) print "(more failed tests: see " FILENAME ")"
      name = ""; n = 0
    }
    /^ *Start +[0-9]+: / { flush(); next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      flush()
      if ($0 !~ / Passed +[0-9.]+ sec/ && $0 !~ /Not Run \(Disabled\)|\*\*\*Skipped/) {
        name = $0; sub(/ \.\.\.*/, " ", name); sub(/^ */, "", name)
      }
      next
    }
    /^[0-9]+% tests passed/ { flush(); done = 1 }
    name != "" && !done { buf[n++] = $0 }
    END { flush() }
  ' "$1"
}
