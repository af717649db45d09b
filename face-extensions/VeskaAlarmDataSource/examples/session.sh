#!/bin/sh
# An engine session with the alarm plug-in: seeds the example alarm store
# under the root, prints today's live elements, then adds an alarm a minute
# from now while the host watches and prints the new set.
#   session.sh <relevance-host> <VeskaAlarmDataSource.bundle> <root>
# setup:
# {"description": "The alarm relevance plug-in: today's alarms from the example store, then one added a minute from now while the host watches.",
#  "play": "sh face-extensions/VeskaAlarmDataSource/examples/session.sh \"$KQ_BUILD_DIR/platform/tools/relevance-host\" \"$KQ_ROOT/System/Share/RelevancePlugins/VeskaAlarmDataSource.bundle\" \"$KQ_ROOT\""}
set -eu
host=$1 bundle=$2 root=$3
store="$root/var/owner/Library/Alarms/Alarms.plist"
mkdir -p "$(dirname "$store")"
cp "$(dirname "$0")/Alarms.plist" "$store"
out=$(mktemp "$root/alarm-elements.XXXXXX")
KQ_ROOT=$root "$host" "$bundle" --watch 60 --answers 2 > "$out" &
pid=$!
# The change comes after the first answer (a minute at most).
tries=0
until [ -s "$out" ] || [ $tries -ge 600 ]; do tries=$((tries + 1)); sleep 0.1; done
hour=$(date -d '+1 minute' +%-H) minute=$(date -d '+1 minute' +%-M)
sed "s|<array>|<array><dict><key>alarmID</key><string>soon</string><key>hour</key><integer>$hour</integer><key>minute</key><integer>$minute</integer></dict>|" \
  "$(dirname "$0")/Alarms.plist" > "$store.new"
mv "$store.new" "$store"
wait $pid
cat "$out"
rm -f "$out"
