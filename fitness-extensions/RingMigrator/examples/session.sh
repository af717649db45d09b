#!/bin/sh
# A data-migration session after an update: seeds the breathe domain with a
# reminder frequency no longer offered, runs the migrators of the root's
# folder and shows the fixed value; with a paired simulated watch running
# (scripts/run.sh pair), the fixed key is pushed to it too.
#   session.sh <migration-host> <root>
# setup:
# {"description": "The data migrators after an update fix a breathe reminder frequency no longer offered, and push the fixed key to the paired watch.",
#  "play": "sh fitness-extensions/RingMigrator/examples/session.sh \"$KQ_BUILD_DIR/platform/tools/migration-host\" \"$KQ_ROOT\"",
#  "pair": true}
set -eu
host=$1 root=$2
domain="$root/var/owner/Library/Preferences/com.orvane.CalmBreath.settings.plist"
mkdir -p "$(dirname "$domain")"
cat > "$domain" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ReminderFrequency</key><integer>1234</integer></dict></plist>
PLIST
KQ_ROOT=$root KQ_TRANSPORT=sockets "$host"
python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb")))' "$domain"
