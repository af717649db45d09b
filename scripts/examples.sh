# The shipped examples, for the scripts that play them (scripts/run.sh, scripts/smoke.sh), which
# source this from the source tree's root: every session and example script the tree ships, a JSON
# file under a sessions/ or examples/ folder that holds a list of steps (or an object with "steps"),
# and the shell scripts of examples/. Fixture folders hold no sessions.
example_files() {
  find . -path './build*' -prune -o -path '*/tests/*' -prune -o -path '*/fixtures/*' -prune -o \
    \( -path '*/sessions/*.json' -o -path '*/examples/*.json' -o -path '*/examples/*.sh' \) -print |
    sed 's|^\./||' | sort |
    while IFS= read -r file; do
      case "$file" in
        *.json) jq -e 'type == "array" or (type == "object" and has("steps"))' "$file" > /dev/null 2>&1 || continue ;;
      esac
      echo "$file"
    done
}
