#!/bin/sh
# bundle-host prints a built bundle's class and fails cleanly on a broken one.
#   bundle-host-check.sh <bundle-host> <fixture bundle> <scratch prefix (each run its own folder)>
set -u
host=$1 bundle=$2 scratch=$3
fail() { echo "bundle-host-check: $*" >&2; exit 1; }

out=$("$host" "$bundle" ZEBFixturePrincipal) || fail "good bundle failed"
[ "$out" = "principal of A" ] || fail "unexpected output: $out"

scratch=$(mktemp -d "$scratch.XXXXXX") && trap 'rm -rf "$scratch"' EXIT && mkdir -p "$scratch/Broken.bundle" || fail "no scratch folder"
printf '<?xml version="1.0"?><plist version="1.0"><dict><key>KQBundleExecutable</key><string>../x.so</string></dict></plist>' \
  > "$scratch/Broken.bundle/Bundle.plist"
for args in "$scratch/Broken.bundle ZEBFixturePrincipal" "$scratch/Absent.bundle X" "$bundle NoSuchClass"; do
  # shellcheck disable=SC2086
  err=$("$host" $args 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$args: status $status"
  printf '%s\n' "$err" | grep -q '^bundle-host: Error Domain=com.kq.bundle ' ||
    fail "$args: unexpected error text: $err"
done
"$host" 2>/dev/null
[ $? -eq 2 ] || fail "bad command line not refused"
echo "bundle-host-check: ok"
