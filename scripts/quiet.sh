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
  local - dir=$1 log=$1/logs/build.log status=0 tty=no columns=80
  set -o pipefail
  shift
  mkdir -p "$dir/logs"
  if [ "${KQ_VERBOSE:-0}" = 1 ]; then
    cmake --build "$dir" "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    return "$status"
  fi
  if [ -t 1 ]; then
    tty=yes
    columns=$(tput cols 2>/dev/null || echo 80)
  fi
  cmake --build "$dir" "$@" 2>&1 | tee "$log" | {
    local line said=no progress=no
    while IFS= read -r line; do
      case "$line" in
        "["[0-9]*/[0-9]*"] Re-checking globbed directories"* | "["[0-9]*/[0-9]*"] Re-running CMake"*) continue ;;
        "["[0-9]*/[0-9]*"] "*)
          if [ "$said" = no ]; then
            said=yes
            local total=${line%%]*}
            echo "building (${total#*/} steps; the output: $log)"
          fi
          if [ "$tty" = yes ]; then
            printf '\r\033[K%s' "${line:0:$((columns - 1))}"
            progress=yes
          fi ;;
      esac
    done
    if [ "$progress" = yes ]; then printf '\r\033[K'; fi
  } || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log" || true
    echo "the build failed (status $status; its whole output: $log)"
  fi
  return "$status"
}
