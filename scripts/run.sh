#!/usr/bin/env bash
# Starts the launch host and the watch simulator on a fresh per-user state
# root and reports what they run. Stops both on Ctrl-C. Builds first (see below).
#   scripts/run.sh            run until interrupted
#   scripts/run.sh --check    start, report, stop (a smoke test)
#   scripts/run.sh pair       on a fresh root, pair the simulated watch with kqpair and
#                             run its initial sync, printing each step; then the
#                             registry's collection and what the watch received;
#                             exits 3 when a sync client failed, 1 when pairing did
#   scripts/run.sh unpair     on the root that pair left, unpair the watch again
#   scripts/run.sh pair --from-watch   the same, with the pairing the watch starts at the
#                             advertising phone
#   scripts/run.sh setup      on a fresh root with the two watches of setup-watch.plist, the
#                             companion app plays companion/sessions/pair-new-watch.json (with no
#                             camera, the camera page's manual list: it pairs the first watch by its
#                             passkey, sets it up as new and waits out its initial sync), then
#                             pair-second-watch.json (the second watch by its passkey, restored from
#                             the first), printing the setup pages each passes, its report and the
#                             registry's collection; exits as the first app that fails does
#   scripts/run.sh devices    on a fresh root with two simulated watches, kqpair pairs both (the second
#                             becomes active), then the companion app plays
#                             companion/sessions/switch-and-unpair.json: "zizazi:root=ActiveWatch" lists
#                             both, a tap switches to the first, the second is unpaired through its own
#                             page (the unpairing page shows meanwhile); prints what the app logged of it,
#                             the session's report and the registry's collection; exits as the app does
# The calculator, compass and weather apps run headless on the same root, playing a session:
#   KQ_ROOT=<root> <build>/calculator/interface/Calculator --session <script.json> --report <file> [--png <file>]
#   KQ_ROOT=<root> <build>/compass/Compass --session <script.json> --report <file> [--png <file>]
#   KQ_ROOT=<root> <build>/weather/Weather --session <script.json> --report <file>
#   KQ_ROOT=<root> <build>/fitness/Rorovuz --session <script.json> --report <file>
# (run.sh prints the line with this run's root and build).
# The root is $KQ_ROOT, else ~/.local/state/veska-root (or under $XDG_STATE_HOME).
# Every daemon folder's launch.plist is installed into the root, with
# @KQ_BUILD_DIR@ in it replaced by the build folder; the entitlements.plist
# beside it is installed for the executable the launch.plist names. The
# watch-support daemons (folders listed in watch_support below) go to
# System/Share/VeskaLaunchDaemons instead, which the registry's privileged
# daemon switches on and off as one group. A paired-sync client's
# registration, its folder's twinsync-client.plist, goes to the coordinator's
# client list (System/Share/TwinSync/Clients) under the daemon's label.
# Built bundles are copied to their host's folder by the kind they declare.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
mode=${1:-}
from=--watchsim
if [ "$mode" = pair ] && [ "${2:-}" = --from-watch ]; then from=--from-watch; set -- pair; fi
[ $# -le 1 ] || { echo "usage: scripts/run.sh [--check | pair [--from-watch] | unpair | setup | devices]" >&2; exit 2; }
case "$mode" in
  ""|--check|pair|unpair|setup|devices) ;;
  *) echo "usage: scripts/run.sh [--check | pair [--from-watch] | unpair | setup | devices]" >&2; exit 2 ;;
esac
# The modes that start from a fresh root and pair watches on it.
fresh=no
case "$mode" in pair|setup|devices) fresh=yes ;; esac

# The first build of $KQ_BUILD_DIR, build-release and build is used, brought
# up to date first; with none, scripts/setup.sh makes build/ (the build's
# output goes to stderr, so stdout stays this run's report).
build=""
for dir in "${KQ_BUILD_DIR:-}" build-release build; do
  [ -n "$dir" ] && [ -d "$dir" ] || continue
  if [ -f "$dir/build.ninja" ]; then
    cmake --build "$dir" -j "${KQ_JOBS:-$(nproc)}" >&2
  elif [ ! -x "$dir/platform/tools/kqhostd" ]; then
    continue
  fi
  build=$(cd "$dir" && pwd)
  break
done
if [ -z "$build" ]; then
  KQ_BUILD=test scripts/setup.sh >&2
  build=$src/build
fi
if [ ! -x "$build/platform/tools/kqhostd" ] || [ ! -x "$build/platform/tools/watchsim" ]; then
  echo "run.sh: $build has no kqhostd and watchsim" >&2
  exit 1
fi

root=${KQ_ROOT:-${XDG_STATE_HOME:-$HOME/.local/state}/veska-root}
mkdir -p "$root"
root=$(cd "$root" && pwd)
# The root is cleared below: never let that be a system folder.
if [ "$root" = / ] || [ "$root" = "$HOME" ] || [ ! -O "$root" ]; then
  echo "run.sh: refusing state root $root (use an empty folder of your own)" >&2
  exit 1
fi
# Pairing starts from nothing: no registry, pairing stores or synced data of an earlier watch.
if [ "$fresh" = yes ]; then
  rm -rf "$root/var" "$root/tmp" "$root/System/Share/TwinSync"
fi
# Fresh: no sockets, launch configurations or entitlements left from an earlier run.
rm -rf "$root/run" "$root/System/Share/LaunchDaemons" "$root/System/Share/VeskaLaunchDaemons" "$root/etc/entitlements"
mkdir -p "$root/System/Share/LaunchDaemons" "$root/System/Share/VeskaLaunchDaemons" "$root/etc/entitlements"
# The home-screen program's launch configuration marks this root as the phone
# (the calendar engine runs as the watch side without it); the launch host
# skips it, as it is no configuration of ours.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict/>\n</plist>\n' \
  > "$root/System/Share/LaunchDaemons/com.orvane.Plinthor.plist"

# This phone is a watch companion (the registry switches the watch-support
# daemons only then); a device file of the root's own is left as it is.
mkdir -p "$root/etc"
if [ ! -f "$root/etc/device.plist" ]; then
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>Capabilities</key>\n\t<array>\n\t\t<string>watch-companion</string>\n\t</array>\n</dict>\n</plist>\n' \
    > "$root/etc/device.plist"
fi

# The companion app counts as installed (the face daemon serves only then), and
# the mail app the mail bootstrap daemon keeps running.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<array>\n\t<string>com.orvane.Zizazi</string>\n\t<string>com.orvane.postwick</string>\n</array>\n</plist>\n' \
  > "$root/etc/installed-applications.plist"

# Daemons that serve only a paired watch.
watch_support=(twinsync)
chmod 0700 "$root"

while IFS= read -r plist; do
  folder=$(dirname "$plist")
  label=$(grep -A1 '<key>Label</key>' "$plist" | sed -n 's:.*<string>\(.*\)</string>.*:\1:p' | head -n1)
  [ -n "$label" ] || { echo "run.sh: skipped $plist (no Label)" >&2; continue; }
  target="$root/System/Share/LaunchDaemons"
  for name in "${watch_support[@]}"; do
    [ "$folder" = "$src/$name" ] && target="$root/System/Share/VeskaLaunchDaemons"
  done
  sed "s|@KQ_BUILD_DIR@|$build|g" "$plist" > "$target/$label.plist"
  # On the fresh root of pair no watch is paired yet: the watch-support
  # daemons start switched off, and the privileged daemon switches them on
  # when the watch pairs. (The registry remembers that it did, and the launch
  # host does not, so on a root that keeps its watch they stay on.)
  if [ "$fresh" = yes ] && [ "$target" = "$root/System/Share/VeskaLaunchDaemons" ] &&
     ! grep -q '<key>Disabled</key>' "$target/$label.plist"; then
    sed -i '0,/<dict>/s||<dict>\n\t<key>Disabled</key>\n\t<true/>|' "$target/$label.plist"
  fi
  program=$(grep -A1 '<key>Program</key>' "$target/$label.plist" |
            sed -n 's:.*<string>\(.*\)</string>.*:\1:p' | head -n1)
  if [ -f "$folder/entitlements.plist" ] && [ -n "$program" ]; then
    install -m 0644 "$folder/entitlements.plist" "$root/etc/entitlements/$(basename "$program").plist"
  fi
  # A daemon with more than one paired-sync service has one file each
  # (twinsync-client-<stage>.plist), listed under "<label>.<stage>".
  for client in "$folder"/twinsync-client*.plist; do
    [ -f "$client" ] || continue
    mkdir -p "$root/System/Share/TwinSync/Clients"
    stage=$(basename "$client" .plist)
    stage=${stage#twinsync-client}
    install -m 0644 "$client" "$root/System/Share/TwinSync/Clients/$label${stage/#-/.}.plist"
  done
done < <(find "$src" -name launch.plist -not -path '*/build*' -not -path '*/tests/*' | sort)

# A paired-sync client that never ends its session would hold the initial
# sync for the coordinator's five minutes: pair gives each client at most
# KQ_PAIR_ACTIVITY_SECONDS (10), after which it counts as timed out (a failure).
# The app registry syncs first: the connectivity daemon's initial sync reads
# the watch's apps from it.
if [ "$fresh" = yes ]; then
  mkdir -p "$root/var/owner/Library/Preferences"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>activityTimeout</key>\n\t<real>%s</real>\n\t<key>preferredActivityOrdering</key>\n\t<array>\n\t\t<string>com.orvane.veskaappregistryd</string>\n\t</array>\n</dict>\n</plist>\n' \
    "${KQ_PAIR_ACTIVITY_SECONDS:-10}" > "$root/var/owner/Library/Preferences/com.orvane.twinsync.plist"
fi

# The pairing client's own rights (it is a tool, not a daemon), and those of
# the watch-backup service's clients that are no daemons: the companion app
# and the settings host.
install -m 0644 "$src/platform/tools/kqpair/entitlements.plist" "$root/etc/entitlements/kqpair.plist"
# The companion app reads the watch's app registry (its dock pane); so does
# the registry's test client that pair uses to show it.
install -m 0644 "$src/companion/entitlements.plist" "$root/etc/entitlements/Zizazi.plist"
install -m 0644 "$src/companion/entitlements.plist" "$root/etc/entitlements/appregistry_test_client.plist"
install -m 0644 "$src/platform/tools/pane-host/entitlements.plist" "$root/etc/entitlements/pane-host.plist"
# The face creation extension's program alone may add faces to the library.
install -m 0644 "$src/face-extensions/DialForge/entitlements.plist" "$root/etc/entitlements/DialForge.plist"

# The simulated watch that pair and unpair use, advertising on the radio
# under its pairing name (its pairing payload: version 2).
if [ "$mode" = pair ] || [ "$mode" = unpair ]; then
  install -m 0644 "$src/platform/tools/watchsim/scripts/pairing-watch.plist" "$root/etc/watchsim.plist"
fi
# Setup pairs by passkey: the two fresh watches whose setup side answers the app's setup link.
if [ "$mode" = setup ]; then
  install -m 0644 "$src/platform/tools/watchsim/scripts/setup-watch.plist" "$root/etc/watchsim.plist"
fi
# The device list: the pairing watch and a second one like it ("Second Watch", advertising as WatchCAB).
if [ "$mode" = devices ]; then
  python3 - "$src/platform/tools/watchsim/scripts/pairing-watch.plist" "$root/etc/watchsim.plist" <<'PY'
import copy, plistlib, sys
with open(sys.argv[1], "rb") as f:
    script = plistlib.load(f)
second = copy.deepcopy(script["Watches"][0])
second.update({"Device": "5A1D0E2C-0000-4000-8000-00000000B22D", "Name": "Second Watch", "Default": False})
second["Radio"]["name"] = "WatchCAB"
script["Watches"].append(second)
with open(sys.argv[2], "wb") as f:
    plistlib.dump(script, f)
PY
fi

# Platform library bundles (their texts), from the source tree.
install_library_bundle() {
  mkdir -p "$root/System/Share/PrivateLibraries/$(basename "$1")"
  cp -R "$src/$1/." "$root/System/Share/PrivateLibraries/$(basename "$1")/"
}
install_library_bundle platform/kits/registry/VeskaRegistry.library                # alert texts
install_library_bundle platform/notify/PairingProximity.library                   # nearby-watch bulletin texts
install_library_bundle platform/kits/softwareupdate/SoftwareUpdateClient.library  # the relay's alert texts
install_library_bundle platform/kits/fitnessinterface/RorovuzUI.library          # the fitness framework's texts
install_library_bundle platform/kits/healthinterface/HealthInterface.library      # the health interface's texts
install_library_bundle platform/kits/messages/Chat.library                       # the messages framework's texts
install_library_bundle platform/kits/backup/VeskaBackup.library                   # the watch-backup exclusion list
install_library_bundle platform/kits/proximity/Seekwell.library                   # the finder's ping and findme helper
install_library_bundle platform/kits/sharing/Kinloop.library                      # the activity-sharing texts
install_library_bundle platform/kits/weather/VeskaWeather.library                 # the weather kit's texts
install_library_bundle daemons/callmirrord/VeskaPhone.library                     # the call texts the watch shows
mkdir -p "$root/System/Share/Frameworks/Wellcore.library"                          # the health framework's texts
cp -R "$src/platform/stores/health/Wellcore.library/." "$root/System/Share/Frameworks/Wellcore.library/"

# Loadable bundles (the build's bundles/ folder), by the host kind their
# Bundle.plist names: panes where the companion app's settings tree looks,
# the other kinds into folders of ours.
bundle_folder() {
  case "$1" in
    pane) echo /System/Share/VeskaPreferenceBundles/Applications ;;
    usage) echo /System/Share/UsageBundles ;;
    accounts) echo /System/Share/AccountNotificationPlugins ;;
    audio-server) echo /System/Share/AudioServerPlugIns ;;
    bulletin) echo /System/Share/BulletinDistributor/Subscribers ;;
    notification-extension) echo /System/Share/NotificationExtensions ;;
    diagnostics) echo /System/Share/DiagnosticExtensions ;;
    relevance) echo /System/Share/RelevancePlugins ;;
    data-migrator) echo /System/Share/DataMigrators ;;
    today-widget) echo /System/Share/TodayWidgets ;;
    app-extension) echo /System/Share/Extensions ;;
    customization) echo /System/Share/VeskaPreferenceBundles/Customization ;;
    *) echo "" ;;
  esac
}
for kind in pane usage accounts audio-server bulletin notification-extension diagnostics relevance data-migrator today-widget app-extension customization; do rm -rf "$root$(bundle_folder "$kind")"; done
for bundle in "$build"/bundles/*.bundle; do
  [ -f "$bundle/Bundle.plist" ] || continue
  kind=$(grep -A1 '<key>KQBundleKind</key>' "$bundle/Bundle.plist" | sed -n 's:.*<string>\(.*\)</string>.*:\1:p' | head -n1)
  target=$(bundle_folder "$kind")
  [ -n "$target" ] || { echo "run.sh: skipped $bundle (kind \"$kind\")" >&2; continue; }
  mkdir -p "$root$target"
  cp -R "$bundle" "$root$target/"
done

# Libraries the system opens by path: linked into the root from the build.
link_library() {
  [ -e "$1" ] || return 0
  mkdir -p "$root$(dirname "$2")"
  ln -sfn "$1" "$root$2"
}
link_library "$build/platform/libs/qrvcompiler/libqrvcompiler.so" \
  /System/Share/PrivateLibraries/QRVCompilerCore.library/QRVCompilerCore
link_library "$build/platform/libs/sumbrix/libsumbrix.so" \
  /System/Share/PrivateLibraries/Sumbrix.library/Sumbrix
link_library "$build/platform/libs/orientationtracking/liborientationtracking.so" \
  /System/Share/Libraries/OrientationTracking.library/OrientationTracking
link_library "$build/platform/libs/maps/libkqmaps.so" \
  /System/Share/Libraries/Maps.library/Maps
link_library "$build/platform/libs/usageprediction/libusageprediction.so" \
  /System/Share/PrivateLibraries/UsagePrediction.library/UsagePrediction

export KQ_ROOT="$root" KQ_TRANSPORT=sockets
unset KQ_SCHEDULER

pids=()
stop() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop EXIT
trap 'exit 0' INT TERM

# Starts a tool and waits (bounded) for its ready line, which it prints.
start() {
  local name=$1 fifo="$root/run-$1.out"
  rm -f "$fifo"
  mkfifo "$fifo"
  "$build/platform/tools/$name" > "$fifo" 2>> "$root/var/log/$name.stderr" &
  pids+=($!)
  local line=""
  if ! read -r -t 30 line < "$fifo"; then
    echo "run.sh: $name did not start (see $root/var/log/)" >&2
    rm -f "$fifo"
    exit 1
  fi
  rm -f "$fifo"
  echo "$line"
}

mkdir -p "$root/var/log"
start kqhostd
start watchsim
echo "root: $root"
echo "launch configurations:"
ls "$root/System/Share/LaunchDaemons" | sed 's/^/  /'
ls "$root/System/Share/VeskaLaunchDaemons" | sed 's/^/  (watch support) /'
echo "bundles:"
for kind in pane usage accounts audio-server bulletin notification-extension diagnostics relevance data-migrator today-widget app-extension customization; do
  folder="$root$(bundle_folder "$kind")"
  if [ -d "$folder" ]; then ls "$folder" | sed "s/^/  ($kind) /"; fi
done
[ -n "$(ls "$root/System/Share/LaunchDaemons")" ] || echo "  (none yet: a daemon joins by adding its launch.plist)"
echo "logs: $root/var/log/"
echo "small daemons: leashwatchd runs from the start; nearfindd, distressd and veskamailbootstrapd start on demand"
echo "voicemail: vmaild starts when an entitled voicemail client connects; its storage usage: KQ_ROOT=$root $build/platform/tools/pane-host $root/System/Share/UsageBundles/VoxUsage.bundle --storage"
echo "voicemail notification: KQ_ROOT=$root $build/platform/tools/notification-host $root/System/Share/NotificationExtensions/VoxNoticeExtension.bundle --session $src/phone-extensions/VoxNoticeExtension/examples/notification.json --report <file>"
if [ -x "$build/calculator/interface/Calculator" ]; then
  echo "calculator: KQ_ROOT=$root $build/calculator/interface/Calculator --session <script.json> --report <file> [--png <file>]"
fi
if [ -x "$build/weather/Weather" ]; then
  echo "weather: KQ_ROOT=$root $build/weather/Weather --session <script.json> --report <file>"
fi
if [ -x "$build/health/Rivora" ]; then
  echo "health app: KQ_ROOT=$root $build/health/Rivora --session $src/health/sessions/tour.json --report <file> (seed $root/fixtures/health.json from $src/health/sessions/fixtures/health.json; sessions/category-page.json opens the activity category page; sessions/data-tab.json searches the Data tab, opens a result and the workouts page, and restores the heart page; sessions/add-sample.json adds a weight through its form and finds it in its list; sessions/display-type-page.json picks a unit on a type's page and opens the steps sources page; on a fresh root with telephony and $root/fixtures/organ-donation.json from sessions/fixtures/organ-donation.json: sessions/first-run.json; with -QVViewDemo: sessions/view-demo.json; the health-records page: sessions/records.json; with $root/fixtures/health-records.json seeded from $src/health/sessions/fixtures/health-records.json, sessions/records-timeline.json opens the all-records timeline and an account's timeline from that page; with $root/fixtures/health-records.json seeded from $src/health/sessions/fixtures/connect-provider.json, sessions/connect-provider.json adds an account from that page: search, provider details, the browser login's redirect, the education and opt-in pages, then replays the redirect, which is refused; the sleep room at week and day with pictures beside the report: sessions/sleep-room.json with sessions/fixtures/sleep-room.json as the health fixture; the activity chart at week and day with pictures beside the report: sessions/activity-chart.json over sessions/fixtures/activity-chart.json as the fixture; the heart room: sessions/heart-room.json with $src/health/sessions/fixtures/heart-room.json as the root's fixture; the chart experiments screen and each experiment chart, with pictures: sessions/chart-experiments.json with sessions/fixtures/chart-experiments.json as the fixture)"
fi
if [ -x "$build/fitness/Rorovuz" ]; then
  echo "fitness: KQ_ROOT=$root $build/fitness/Rorovuz --session $src/fitness/sessions/launch.json --report <file> (seed $root/fixtures/health.json from $src/fitness/sessions/health.json; history.json plays the history tab); the sharing tab: --session $src/fitness/sessions/sharing.json with $src/fitness/sessions/sharing-fixture.json also as $root/var/owner/Library/Kinloop/fixture.json"
fi
if [ -x "$build/wallet/Ledgra/Ledgra" ]; then
  echo "wallet: KQ_ROOT=$root $build/wallet/Ledgra/Ledgra --session <script.json> --report <file>"
fi
if [ -x "$build/companion/Zizazi" ]; then
  echo "companion app (settings root with the installed panes): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/settings-root.json --report <file>"
  echo "companion app on a phone without a watch (the welcome page in My Watch; start presents setup): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/welcome-start.json --report <file>"
  echo "companion app's camera pairing (a fresh root with the pairing watch as $root/etc/watchsim.plist; the code KQ_ROOT=$root $build/platform/tools/watchsim --code <radio peer> prints, drawn by $build/companion/camerapairing/pattern-frames --text <code> --out $root/etc/watch; $root/etc/camera.plist {folder: watch, interval: 0.2, loop: true}): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/camera-pairing.json --report <file> --real-time"
  echo "companion app following the registry (start it, then pair and unpair with kqpair): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/pair-and-unpair.json --report <file> --real-time"
  echo "companion app saving its settings position for the next launch within 480 s: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/saved-position.json --report <file>"
  echo "companion app My Watch list (after kqpair pair): its rows, a pane opened by its row, a settings search result: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/settings-list-search.json --report <file> --real-time"
  echo "companion app watch panes (after kqpair pair): text size, do not disturb and wake screen pushed to the simulated watch: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/watch-panes.json --report <file> --real-time"
  echo "companion app watch-fed panes (after kqpair pair): About, rename, a legal document, the region and a sync reset: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/watch-system-settings.json --report <file> --real-time"
  echo "companion app watch apps (after kqpair pair; seed the app-conduit records and the phone app as companion/shell/tests/ZizaziPairingIntegrationTests.cpp does): install an available app from its row, open its page, change a setting, then the store tabs: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/watch-apps.json --report <file> --real-time"
  echo "companion app setting up a new watch through the camera page's manual list to the end of its initial sync (on a fresh root: scripts/run.sh setup): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/pair-new-watch.json --report <file> --real-time"
  echo "companion app setting up a second watch beside the first, restored from the first watch through the backup daemon (after pair-new-watch.json on the same root; scripts/run.sh setup plays both): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/pair-second-watch.json --report <file> --real-time"
  echo "companion app bug reporter (beside a watchsim whose watch has a Radio report entry; send it radioEvent requestPairing): KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/bug-report.json --report <file> --real-time"
  echo "companion app account pane (after kqpair pair, with a phone account seeded at \$KQ_ROOT/var/owner/Library/Accounts/PhoneAccounts.plist): sign the watch in: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/account-sign-in.json --report <file> --real-time"
  echo "companion app settings tour (watchsim on $src/companion/sessions/settings-tour-watch.plist, after kqpair pair, with a phone account seeded as for the account pane): the watch's settings pages, an account sign-in, then Software Update answered by the simulated watch through swrelayd: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/settings-tour.json --report <file> --real-time"
  echo "companion app software-update install (the settings tour's watch script with TermsAccepted true in its SoftwareUpdate Update, after kqpair pair): the install button downloads the update on the simulated watch: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/software-update-install.json --report <file> --real-time"
  echo "companion app setup opt-in pages, from device locating to the summary and on through the passcode and unlock pages: KQ_ROOT=$root $build/companion/Zizazi --session $src/companion/sessions/optins.json --report <file>"
  echo "companion app documenting its setup pages for the internal automation: KQ_ROOT=$root KQ_AUTOMATION_DOCUMENTATION=<file.plist> $build/companion/Zizazi --session $src/companion/sessions/settings-root.json --report <file>"
fi
if [ -x "$build/phone/Callwright" ]; then
  echo "phone app with a car screen attached (menu, a favourite and the green button dial, disconnect): KQ_ROOT=$root $build/phone/Callwright --session $src/phone/sessions/carscreen.json --report <file>"
  echo "phone app's car keypad (the car's keys dial, the in-call keypad ends the call): KQ_ROOT=$root $build/phone/Callwright --session $src/phone/sessions/carkeypad.json --report <file>"
  echo "phone app's car voicemail player (a \"vmshow:7\" link plays message 7 of vmaild's store into <root>/tmp/car-voicemail.wav; the mailbox is subscribed by a SIM line in $root/var/owner/Library/CallHistory/seed.plist (\"subscriptions\") whose account parameters say it is provisioned): KQ_ROOT=$root $build/phone/Callwright --session $src/phone/sessions/carvoicemail.json --report <file> --real-time"
  echo "phone app's Voicemail tab end to end (same seeding: message 7 in the inbox with its badge, a tap plays it into <root>/tmp/voicemail.wav and the daemon marks it read, its trash button moves it to the Deleted list; then a Keypad call reaches Recents): KQ_ROOT=$root $build/phone/Callwright --session $src/phone/sessions/voicemail.json --report <file> --real-time"
fi
if [ -x "$build/platform/tools/pane-host" ]; then
  echo "watch backups (veskabackupd starts on demand): KQ_ROOT=$root KQ_TRANSPORT=sockets $build/platform/tools/pane-host $root/System/Share/UsageBundles/VeskaBackupUsage.bundle --storage"
fi
if [ -x "$build/daemons/veskamedialinkagent/veskamedialinkagent" ]; then
  [ -f "$root/etc/media-remote.plist" ] || { mkdir -p "$root/etc" && cp "$src/daemons/veskamedialinkagent/media-remote.example.plist" "$root/etc/media-remote.plist"; }
  echo "media link (veskamedialinkagent starts on the watch's first media request; now playing: $root/etc/media-remote.plist): watchsim peer \"media\", {op: request, type: 14 | 2 | 5}"
fi
if [ -x "$build/pass-agent/QAFCompanionAgent" ]; then
  echo "pass agent (QAFCompanionAgent starts on a pass or preference notification; ends on a locale change): its log $root/var/log/QAFCompanionAgent.log; watchsim peer \"passes\", {op: send, service: general | relevancy | remoteadmin, type, bytes}; its card reminders $root/var/db/backgroundtasks/com.orvane.passes.service.plist (a minute instead of five with ShortenReminders true in the com.orvane.cardvaned domain), its bulletins in $root/var/db/bulletins/journal"
fi
if [ -x "$build/daemons/callmirrord/callmirrord" ]; then
  echo "telephony replication (callmirrord runs from load, kept alive): its log $root/var/log/callmirrord.log; calls in progress from $root/var/owner/Library/CallHistory/seed.plist (\"currentCalls\")"
fi
if [ -x "$build/compass/Compass" ]; then
  echo "compass: KQ_ROOT=$root $build/compass/Compass --session <script.json> --report <file> [--png <file>]"
fi

audio_bundle="$root$(bundle_folder audio-server)/Vorlen.Dashlo.bundle"
if [ -x "$build/platform/tools/audiohost" ] && [ -d "$audio_bundle" ]; then
  echo "car audio: $build/platform/tools/audiohost --bundle $audio_bundle --play <48 kHz stereo wav> [--record <wav>] [--car-output <wav>] [--car-input <wav>] [--files]"
  if [ "$mode" = "--check" ]; then
    printf '  '
    "$build/platform/tools/audiohost" --bundle "$audio_bundle" --tone 0.2 --files \
      --car-output "$root/var/log/car-output.wav" 2>> "$root/var/log/audiohost.stderr"
  fi
fi

diag_bundle="$root$(bundle_folder diagnostics)/VitalDiagExtension.bundle"
if [ -x "$build/platform/tools/bundle-host" ] && [ -d "$diag_bundle" ]; then
  echo "health diagnostics: $src/health-extensions/VitalDiagExtension/examples/capture.sh $build/platform/tools/bundle-host $diag_bundle $root"
  if [ "$mode" = "--check" ]; then
    printf '  '
    KQ_ROOT=$root "$build/platform/tools/bundle-host" --diagnostics "$diag_bundle" 2>> "$root/var/log/bundle-host.stderr" | head -c 200
    echo
  fi
fi

if [ -x "$build/health-extensions/CareAccessService/CareAccessService" ]; then
  echo "health authorization service: KQ_ROOT=$root $build/health-extensions/CareAccessService/CareAccessService --session $src/health-extensions/CareAccessService/sessions/health-data.json --report <file> (also sessions/documents.json)"
fi

alarm_bundle="$root$(bundle_folder relevance)/VeskaAlarmDataSource.bundle"
if [ -x "$build/platform/tools/relevance-host" ] && [ -d "$alarm_bundle" ]; then
  echo "alarm relevance (today's alarms from $root/var/owner/Library/Alarms/Alarms.plist): $src/face-extensions/VeskaAlarmDataSource/examples/session.sh $build/platform/tools/relevance-host $alarm_bundle $root"
fi

if [ -x "$build/platform/tools/migration-host" ] && [ -d "$root$(bundle_folder data-migrator)" ]; then
  echo "data migration after an update (the migrators of $root$(bundle_folder data-migrator)): $src/fitness-extensions/RingMigrator/examples/session.sh $build/platform/tools/migration-host $root"
fi

widget_bundle="$root$(bundle_folder today-widget)/ringwidget.bundle"
if [ -x "$build/platform/tools/widget-host" ] && [ -d "$widget_bundle" ]; then
  echo "activity today widget (today's summary from $root/fixtures/health.json, e.g. $src/fitness-extensions/ringwidget/examples/health.json): KQ_ROOT=$root $build/platform/tools/widget-host $widget_bundle --session $src/fitness-extensions/ringwidget/examples/today.json --report <file>"
fi

starred_bundle="$root$(bundle_folder today-widget)/StarredWidget.bundle"
if [ -x "$build/platform/tools/widget-host" ] && [ -d "$starred_bundle" ]; then
  echo "favourites today widget (the favourites of $root/var/owner/Library/Contacts/Favorites.plist): KQ_ROOT=$root $build/platform/tools/widget-host $starred_bundle --session $src/phone-extensions/StarredWidget/examples/favorites.json --report <file>"
fi

if [ -x "$build/face-extensions/DialForge/DialForge" ] && [ -d "$root$(bundle_folder app-extension)/DialForge.bundle" ]; then
  echo "face creation extension (after pair; adds a photos face of the JPEG to the active watch): KQ_ROOT=$root $build/face-extensions/DialForge/DialForge --item-file $src/face-extensions/DialForge/examples/Sunset.jpg --session $src/face-extensions/DialForge/examples/add-photos-face.json --report <file> --real-time"
fi

if [ -x "$build/health-extensions/CareShareExtension/CareShareExtension" ] && [ -d "$root$(bundle_folder app-extension)/CareShareExtension.bundle" ]; then
  echo "document import share extension (imports the zip's two clinical documents into the health store): KQ_ROOT=$root $build/health-extensions/CareShareExtension/CareShareExtension --item-file $src/health-extensions/CareShareExtension/examples/records.zip --session $src/health-extensions/CareShareExtension/examples/import-records.json --report <file>"
fi

kqpair="$build/platform/tools/kqpair"
if [ "$mode" = pair ]; then
  echo "pairing the simulated watch (every daemon starts on demand):"
  timings=""
  [ -z "${KQ_PAIR_TIMINGS:-}" ] || timings=--timings
  # 3: paired, but a sync client failed (kqpair listed it); what the watch holds is still shown.
  # (Caught here: under set -e a failing pipeline would end the script before its message.)
  paired=0
  "$kqpair" pair "$from" --timeout "${KQ_PAIR_TIMEOUT:-120}" $timings | sed 's/^kqpair: /  /' || paired=$?
  [ "$paired" -eq 0 ] || [ "$paired" -eq 3 ] || { echo "run.sh: pairing failed (see $root/var/log/)" >&2; exit 1; }
  echo "the registry's collection:"
  "$kqpair" list | sed 's/^kqpair: /  /'
  echo "what the watch received:"
  "$kqpair" watch | sed 's/^kqpair: /  /'
  if [ -x "$build/daemons/veskaappregistryd/appregistry_test_client" ]; then
    echo "the watch's app registry on the phone:"
    "$build/daemons/veskaappregistryd/appregistry_test_client" --hidden | sed 's/^/  /' || true
  fi
  [ "$paired" -eq 0 ] || echo "run.sh: the initial sync ended with failed clients (see above and $root/var/log/)" >&2
  exit "$paired"
fi
if [ "$mode" = unpair ]; then
  echo "unpairing the watch:"
  unpaired=0
  "$kqpair" unpair --timeout "${KQ_PAIR_TIMEOUT:-120}" | sed 's/^kqpair: /  /' || unpaired=$?
  [ "$unpaired" -eq 0 ] || { echo "run.sh: unpairing failed (see $root/var/log/)" >&2; exit 1; }
  echo "the registry's collection:"
  "$kqpair" list | sed 's/^kqpair: /  /'
  exit 0
fi

if [ "$mode" = setup ]; then
  mkdir -p "$root/tmp"
  played=0
  # The first watch set up as new, then the second beside it, restored from the first.
  for walk in pair-new-watch pair-second-watch; do
    echo "setting up a watch in the companion app (companion/sessions/$walk.json):"
    report="$root/tmp/$walk-report.txt"
    KQ_ROOT="$root" "$build/companion/Zizazi" --session "$src/companion/sessions/$walk.json" \
      --report "$report" --real-time 2> "$root/tmp/$walk-log.txt" || played=$?
    echo "the setup pages it passed:"
    grep -o 'Controller Done: .*\|Pushing: .*\|Holding: .*' "$root/tmp/$walk-log.txt" | sed 's/^/  /' || true
    grep -o 'Error: no setup page of class .*' "$root/tmp/$walk-log.txt" | sed 's/^/  /' || true
    echo "the report:"
    sed 's/^/  /' "$report" 2>/dev/null || true
    [ "$played" -eq 0 ] || { echo "run.sh: the session stopped early (see $root/tmp/$walk-log.txt)" >&2; exit "$played"; }
  done
  echo "the registry's collection:"
  "$kqpair" list | sed 's/^kqpair: /  /'
  exit 0
fi

if [ "$mode" = devices ]; then
  echo "pairing two simulated watches with kqpair:"
  for peer in 5A1D0E2C-0000-4000-8000-00000000A11C 5A1D0E2C-0000-4000-8000-00000000B22D; do
    paired=0
    "$kqpair" pair --watchsim --peer "$peer" --timeout "${KQ_PAIR_TIMEOUT:-120}" | sed 's/^kqpair: /  /' || paired=$?
    [ "$paired" -eq 0 ] || [ "$paired" -eq 3 ] || { echo "run.sh: pairing $peer failed (see $root/var/log/)" >&2; exit 1; }
  done
  echo "the device list in the companion app (companion/sessions/switch-and-unpair.json):"
  report="$root/tmp/devices-report.txt"
  mkdir -p "$root/tmp"
  played=0
  KQ_ROOT="$root" "$build/companion/Zizazi" --session "$src/companion/sessions/switch-and-unpair.json" \
    --report "$report" --real-time 2> "$root/tmp/devices-log.txt" || played=$?
  grep -o 'Registry watches: .*\|Paired device list: .*\|Select Device -> .*\|Switched to Device -> .*\|Unpair succeeded!\|Failed to Switch Devices! .*\|Unpair failed with error: .*' \
    "$root/tmp/devices-log.txt" | sed 's/^/  /' || true
  echo "the report:"
  sed 's/^/  /' "$report" 2>/dev/null || true
  echo "the registry's collection:"
  "$kqpair" list | sed 's/^kqpair: /  /'
  [ "$played" -eq 0 ] || echo "run.sh: the session stopped early (see $root/tmp/devices-log.txt)" >&2
  exit "$played"
fi

if [ "$mode" = "--check" ]; then
  exit 0
fi
echo "running; Ctrl-C stops both"
wait
