#!/usr/bin/env bash
# usage: scripts/run.sh [--check | pair [--from-watch] [--verbose] | unpair | setup | devices | example [<session>] | screens [--twice] [<session>...]]
#   Runs the system on a state root: the launch host (kqhostd), the watch simulator (watchsim) and what a
#   mode plays beside them. It builds what it runs first, saying so in a line (the build's output goes to
#   logs/ in the build folder).
#   (no mode)       starts the launch host and the simulator on the per-user root, until Ctrl-C stops both
#   --check         starts them, prints what is installed and what else runs with this run's paths, stops them
#   pair            on a fresh root (one that holds an earlier pairing is cleared first, and it says so),
#                   pairs the simulated watch with kqpair and runs its initial sync, printed short and live;
#                   exits 3 when a sync client failed, 1 when pairing did
#     --from-watch  the watch starts the pairing, at the advertising phone
#     --verbose     every pairing step as it comes and the build's whole output, then the registry's
#                   collection, what the watch holds and the watch's app registry
#   unpair          on the root that pair left, unpairs the watch again
#   setup           on a fresh root with the two watches of setup-watch.plist, the companion app sets up the
#                   first as new, then the second restored from the first
#   devices         on a fresh root, kqpair pairs two watches and the companion app's device list switches to
#                   the first and unpairs the second
#   example         lists every shipped example (the apps' and extensions' sessions), one line of what each does
#   example <session>
#                   on a fresh root, does what the session's set-up block asks, plays it and prints its
#                   report's path and the pictures written
#   screens [<session>...]
#                   plays every shipped example that takes pictures (or those named), each as `example` does,
#                   the panes' pane-host examples among them, and gathers the pictures in the build's screens/
#                   folder ($KQ_SCREENS_DIR when set) with an index.html showing each example's by its name and
#                   the layout check's faults under each picture
#     --twice       plays each example a second time and compares the two runs' view trees and layout
#                   faults picture by picture: it names each picture that differs and exits 1 when any does
#   -h, --help      this text
#   Ctrl-C or SIGTERM stops a mode and what it started: the plain run, which runs until it is stopped, exits 0;
#   any other mode 130 (Ctrl-C) or 143 (SIGTERM), as it did not finish.
#   The environment: KQ_ROOT the state root (default ~/.local/state/veska-root; an example's must be an
#   empty folder), KQ_BUILD_DIR the build to use, KQ_NO_BUILD=1 takes it as it is, KQ_JOBS build jobs,
#   KQ_PAIR_TIMEOUT and KQ_PAIR_ACTIVITY_SECONDS pairing's and each sync client's time, KQ_VERBOSE=1 the
#   build's whole output.
#
# A subcommand is one function, cmd_<name> below, and one line in the usage.
# The root is $KQ_ROOT, else ~/.local/state/veska-root (or under $XDG_STATE_HOME);
# an example gets a fresh one of its own ($KQ_ROOT there must be an empty folder).
# The build is $KQ_BUILD_DIR, else the first of build-release and build, brought
# up to date first unless KQ_NO_BUILD=1 (with none, scripts/setup.sh makes it,
# in build/ without KQ_BUILD_DIR).
# Every daemon folder's launch.plist is installed into the root, with
# @KQ_BUILD_DIR@ in it replaced by the build folder; the entitlements.plist
# beside it is installed for the executable the launch.plist names. The
# watch-support daemons (folders listed in watch_support below) go to
# System/Share/VeskaLaunchDaemons instead, which the registry's privileged
# daemon switches on and off as one group. A paired-sync client's
# registration, its folder's twinsync-client.plist, goes to the coordinator's
# client list (System/Share/TwinSync/Clients) under the daemon's label.
# Built bundles are copied to their host's folder by the kind they declare.
# The set-up block of a shipped session is described in docs/examples.md.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

# The synopsis, for a command line it does not understand; --help prints the header above.
usage() {
  sed -n 2p "$src/scripts/run.sh" | sed 's/^# //'
  echo "  (scripts/run.sh --help says what each does)"
}
help() { sed -n '2,/^#$/{/^#$/d;s/^# \{0,1\}//;p}' "$src/scripts/run.sh"; }

# --- Arguments ---------------------------------------------------------------
mode=run
case "${1:-}" in
  "") ;;
  -h|--help) help; exit 0 ;;
  --check) mode=check ;;
  pair|unpair|setup|devices|example|screens) mode=$1 ;;
  *) usage >&2; exit 2 ;;
esac
[ $# -eq 0 ] || shift
from=--watchsim
verbose=no
session=""
screens=()
twice=no
while [ $# -gt 0 ]; do
  case "$mode:$1" in
    pair:--from-watch) from=--from-watch ;;
    pair:--verbose) verbose=yes; export KQ_VERBOSE=1 ;;
    example:*) [ -z "$session" ] || { usage >&2; exit 2; }; session=$1 ;;
    screens:--twice) twice=yes ;;
    screens:-*) usage >&2; exit 2 ;;
    screens:*) screens+=("$1") ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
# The modes that start from a fresh root and pair watches on it.
fresh=no
case "$mode" in pair|setup|devices|example) fresh=yes ;; esac

# --- Shipped examples ----------------------------------------------------------
# example_files: every shipped example, one path a line.
. "$src/scripts/examples.sh"

# The set-up block of an example, as one line of JSON; nothing when it has none.
# A JSON session holds it under "setup"; a shell example on the comment lines
# after "# setup:", each begun with "# ".
setup_block() {
  case "$1" in
    *.json) jq -c 'if type == "object" then .setup // empty else empty end' "$1" ;;
    *.sh) awk '/^# setup:$/ { on = 1; next } on && /^#( |$)/ { sub(/^# ?/, ""); print; next } on { exit }' "$1" |
            jq -c -s 'if length == 1 then .[0] else empty end' ;;
  esac
}

# `scripts/run.sh example` with no session: the list, needing no build or root.
if [ "$mode" = example ] && [ -z "$session" ]; then
  missing=0
  count=0
  while IFS= read -r file; do
    block=$(setup_block "$file" 2>/dev/null || true)
    description=$(jq -r '.description // empty' <<< "${block:-null}" 2>/dev/null || true)
    if [ -z "$description" ]; then
      echo "run.sh: $file has no set-up block with a description" >&2
      missing=$((missing + 1))
      continue
    fi
    printf '%s\n    %s\n' "$file" "$description"
    count=$((count + 1))
  done < <(example_files)
  echo "$count examples; play one with: scripts/run.sh example <session>"
  [ "$missing" -eq 0 ] || exit 1
  exit 0
fi
if [ "$mode" = example ]; then
  # A path from anywhere in the tree or from where the caller stands.
  case "$session" in /*) ;; *) [ -f "$session" ] || session=${OLDPWD:-.}/$session ;; esac
  [ -f "$session" ] || { echo "run.sh: no session $session" >&2; exit 2; }
  session=$(cd "$(dirname "$session")" && pwd)/$(basename "$session")
  block=$(setup_block "$session" 2>/dev/null || true)
  if [ -z "$block" ] || ! jq -e '.description | strings' <<< "$block" > /dev/null; then
    echo "run.sh: $session has no set-up block (see docs/examples.md)" >&2
    exit 2
  fi
  # Only the keys the runner knows: a misspelt one would be a set-up silently left out.
  unknown=$(jq -r 'keys - ["description","play","clock","fixtures","preferences","device","host","watch","pair","before","beside","status"] | join(", ")' <<< "$block")
  [ -z "$unknown" ] || { echo "run.sh: $session: unknown set-up keys: $unknown" >&2; exit 2; }
fi
# The block's value at a jq path ("" when absent).
setup() { jq -r "$1 // empty" <<< "$block"; }

# --- The build -------------------------------------------------------------------
# The build's lines go to stderr, so stdout stays this run's report; they say what is
# built in a line (nothing when nothing is), its whole output goes to logs/build.log in it.
. "$src/scripts/quiet.sh"
if [ -n "${KQ_BUILD_DIR:-}" ]; then candidates=("$KQ_BUILD_DIR"); else candidates=(build-release build); fi
build=""
for dir in "${candidates[@]}"; do
  if [ -f "$dir/build.ninja" ] && [ "${KQ_NO_BUILD:-}" != 1 ]; then
    quiet_build "$dir" -j "${KQ_JOBS:-$(nproc)}" >&2
  elif [ ! -x "$dir/platform/tools/kqhostd" ]; then
    continue
  fi
  build=$(cd "$dir" && pwd)
  break
done
# No build yet: the set-up makes the test build (in $KQ_BUILD_DIR when it is set).
if [ -z "$build" ]; then
  dir=${KQ_BUILD_DIR:-build}
  if [ "${KQ_NO_BUILD:-}" = 1 ]; then
    [ -d "$dir" ] || { echo "run.sh: no build in $dir (KQ_NO_BUILD=1 builds nothing)" >&2; exit 1; }
  else
    KQ_BUILD=test scripts/setup.sh "$dir" >&2
  fi
  build=$(cd "$dir" && pwd)
fi

# --- The picture gallery ----------------------------------------------------------------
# Each shipped session with a picture step, played as `example` plays it (on a root of its own,
# with the build just brought up to date), its pictures copied to screens/<session>/ in the build.
if [ "$mode" = screens ]; then
  gallery=${KQ_SCREENS_DIR:-$build/screens}
  for file in "${screens[@]}"; do
    [ -f "$file" ] || { echo "run.sh: no example $file" >&2; exit 2; }
  done
  rm -rf "$gallery"
  mkdir -p "$gallery"
  html() { jq -rn --arg text "$1" '$text | @html'; }
  pictures=0
  layout_faults=0
  failed=()
  body=""
  unsteady=()
  # Plays one example into a folder of the gallery, its pictures and their view trees copied there, each
  # tree's layout faults beside it (<picture>.faults.txt); its root goes once they are kept.
  play_into() {
    local file=$1 into=$2
    mkdir -p "$into"
    env -u KQ_ROOT KQ_NO_BUILD=1 KQ_BUILD_DIR="$build" "$src/scripts/run.sh" example "$file" > "$into/run.txt" 2>&1 || return 1
  }
  keep_pictures() {
    local into=$1 picture tree example_root
    while IFS= read -r picture; do
      [ -f "$picture" ] || continue
      cp "$picture" "$into/"
      tree=${picture%.png}.tree.txt
      if [ -f "$tree" ]; then
        cp "$tree" "$into/"
        "$build/platform/tools/layout-check" --tables "$src" "$tree" | sed "s|^$picture: ||" > "$into/$(basename "${picture%.png}").faults.txt" || true
      fi
    done < <(sed -n 's/^picture: //p' "$into/run.txt")
    example_root=$(sed -n 's/^root: //p' "$into/run.txt" | head -n 1)
    case "$example_root" in "${TMPDIR:-/tmp}"/veska-ex.*) rm -rf "$example_root" ;; esac
  }
  while IFS= read -r file; do
    # A picture step, or a host asked for its picture on the play line (a pane's through pane-host); a
    # shell example that asks one for pictures.
    case "$file" in
      *.json)
        jq -e '([(if type == "array" then . else .steps end)[] | select(type == "object" and .step == "picture")] | length > 0)
               or (type == "object" and (.setup.play // "" | test("--png")))' "$file" > /dev/null 2>&1 || continue ;;
      *.sh) grep -q -e '--png' "$file" || continue ;;
      *) continue ;;
    esac
    name=${file%.json}
    name=${name//\//-}
    played=yes
    play_into "$file" "$gallery/$name" || played=no
    keep_pictures "$gallery/$name"
    shots=""
    count=0
    faults=0
    while IFS= read -r picture; do
      picture=$gallery/$name/$(basename "$picture")
      [ -f "$picture" ] || continue
      # The layout check of the picture's view tree, shown under it.
      found=$(cat "${picture%.png}.faults.txt" 2>/dev/null) || true
      notes=""
      if [ -n "$found" ]; then
        faults=$((faults + $(printf '%s\n' "$found" | wc -l)))
        notes="<ul class=\"faults\">$(printf '%s\n' "$found" | while IFS= read -r line; do printf '<li>%s</li>' "$(html "$line")"; done)</ul>"
      fi
      shots+="<figure><img src=\"$name/$(basename "$picture")\" alt=\"\"><figcaption>$(html "$(basename "$picture")")</figcaption>$notes</figure>"
      count=$((count + 1))
    done < <(sed -n 's/^picture: //p' "$gallery/$name/run.txt")
    pictures=$((pictures + count))
    layout_faults=$((layout_faults + faults))
    # The second run: each picture's tree and faults as the first run's, and no picture more or less.
    differ=""
    if [ "$twice" = yes ] && [ "$played" = yes ]; then
      second=$gallery/$name/second
      if ! play_into "$file" "$second"; then
        differ=" (the second run did not play to its end)"
        unsteady+=("$file: the second run did not play to its end")
      fi
      keep_pictures "$second"
      for kept in "$gallery/$name"/*.tree.txt "$gallery/$name"/*.faults.txt "$second"/*.tree.txt "$second"/*.faults.txt; do
        [ -f "$kept" ] || continue
        base=$(basename "$kept")
        [ -z "$differ" ] || case "$differ" in *" ${base%%.*}"*) continue ;; esac
        if ! cmp -s "$gallery/$name/$base" "$second/$base"; then
          differ+=" ${base%%.*}"
          unsteady+=("$file: ${base%%.*}")
        fi
      done
    fi
    note=""
    if [ "$played" = no ]; then
      failed+=("$file")
      note="<p class=\"failed\">did not play to its end: see <a href=\"$name/run.txt\">its run</a></p>"
    fi
    body+="<section><h2>$(html "$file")</h2><p>$(html "$(setup_block "$file" | jq -r '.description // empty')")</p>$note$shots</section>"
    echo "$file: $count pictures$([ "$faults" -eq 0 ] || echo ", $faults layout faults")$([ "$played" = yes ] || echo ", did not play to its end")$([ -z "$differ" ] || echo ", differ in the second run:$differ")"
  done < <(if [ ${#screens[@]} -gt 0 ]; then printf '%s\n' "${screens[@]}"; else example_files; fi)
  cat > "$gallery/index.html" <<HTML
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Screens of the shipped examples</title>
<style>body{font-family:sans-serif;margin:2em}section{margin-bottom:2em}figure{display:inline-block;margin:0 1em 1em 0;vertical-align:top}
img{border:1px solid #ccc;max-height:667px}figcaption{font-size:small;color:#555}.failed{color:#b00}
.faults{font-size:x-small;color:#b00;max-width:375px;padding-left:1em}</style></head>
<body><h1>Screens of the shipped examples</h1><p>$pictures pictures, each as its example's session took it; $layout_faults layout faults, each under its picture.</p>
$body
</body></html>
HTML
  echo "layout faults: $layout_faults (listed under their pictures)"
  echo "index: $gallery/index.html"
  echo "pictures: $pictures"
  if [ "$twice" = yes ] && [ "${#unsteady[@]}" -gt 0 ]; then
    echo "run.sh: these pictures differ between two runs (each run's tree and faults in the gallery and its second/):" >&2
    printf '  %s\n' "${unsteady[@]}" >&2
  fi
  [ "${#failed[@]}" -eq 0 ] || { echo "run.sh: these examples did not play to their end: ${failed[*]}" >&2; exit 1; }
  [ "$twice" = no ] || [ "${#unsteady[@]}" -eq 0 ] || exit 1
  exit 0
fi

# An example that runs its program alone needs neither (one that needs them says so when they do not start).
if [ "$mode" != example ] && { [ ! -x "$build/platform/tools/kqhostd" ] || [ ! -x "$build/platform/tools/watchsim" ]; }; then
  echo "run.sh: $build has no kqhostd and watchsim" >&2
  exit 1
fi

# --- The state root ------------------------------------------------------------------
if [ "$mode" = example ]; then
  if [ -n "${KQ_ROOT:-}" ]; then
    mkdir -p "$KQ_ROOT"
    [ -z "$(ls -A "$KQ_ROOT")" ] || { echo "run.sh: an example needs a fresh root; $KQ_ROOT is not empty" >&2; exit 1; }
    root=$KQ_ROOT
  else
    root=$(mktemp -d "${TMPDIR:-/tmp}/veska-ex.XXXXXX")
  fi
else
  root=${KQ_ROOT:-${XDG_STATE_HOME:-$HOME/.local/state}/veska-root}
  mkdir -p "$root"
fi
root=$(cd "$root" && pwd)
# The root is cleared below: never let that be a system folder.
if [ "$root" = / ] || [ "$root" = "$HOME" ] || [ ! -O "$root" ]; then
  echo "run.sh: refusing state root $root (use an empty folder of your own)" >&2
  exit 1
fi

# Daemons that serve only a paired watch.
watch_support=(twinsync)

# Loadable bundles (the build's bundles/ folder), by the host kind their
# Bundle.plist names: panes where the companion app's settings tree looks,
# the other kinds into folders of ours.
bundle_kinds=(pane usage accounts audio-server bulletin notification-extension diagnostics relevance data-migrator
              today-widget app-extension customization)
bundle_folder() {
  case "$1" in
    pane) echo /System/Share/VeskaPreferenceBundles/Applications ;;
    usage) echo /System/Share/UsageBundles ;;
    accounts) echo /System/Share/AccountNotificationPlugins ;;
    audio-server) echo /System/Share/AudioServerPlugIns ;;
    bulletin) echo /System/Share/BulletinDistributor/Subscribers ;;
    notification-extension) echo /System/Share/NotificationExtensions ;;
    diagnostics) echo /System/Share/DiagnosticBundles ;;
    relevance) echo /System/Share/RelevancePlugins ;;
    data-migrator) echo /System/Share/DataMigrators ;;
    today-widget) echo /System/Share/TodayWidgets ;;
    app-extension) echo /System/Share/Extensions ;;
    customization) echo /System/Share/VeskaPreferenceBundles/Customization ;;
    *) echo "" ;;
  esac
}

# Everything the system finds under its root: launch configurations,
# entitlements, paired-sync clients, library bundles, loadable bundles and the
# libraries opened by path.
install_root() {
  # Pairing starts from nothing: no registry, pairing stores or synced data of an earlier watch.
  if [ "$fresh" = yes ]; then
    local held
    held=$(ls "$root/var/owner/Library/DeviceRegistry" 2> /dev/null | paste -sd, | sed 's/,/, /g' || true)
    [ -z "$held" ] || echo "the root held a pairing ($held): it is cleared, pairing afresh"
    rm -rf "$root/var" "$root/tmp" "$root/System/Share/TwinSync"
  fi
  # Fresh: no sockets, launch configurations or entitlements left from an earlier run.
  rm -rf "$root/run" "$root/System/Share/LaunchDaemons" "$root/System/Share/VeskaLaunchDaemons" "$root/etc/entitlements"
  mkdir -p "$root/System/Share/LaunchDaemons" "$root/System/Share/VeskaLaunchDaemons" "$root/etc/entitlements"
  # The home-screen program's launch configuration marks this root as the phone
  # (the calendar engine runs as the watch side without it); the launch host
  # knows it and passes over it, as it is no configuration of ours.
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
  chmod 0700 "$root"

  local plist folder label target name program client stage
  while IFS= read -r plist; do
    folder=$(dirname "$plist")
    label=$(grep -A1 '<key>Label</key>' "$plist" | sed -n 's:.*<string>\(.*\)</string>.*:\1:p' | head -n1)
    [ -n "$label" ] || { echo "run.sh: skipped $plist (no Label)" >&2; continue; }
    target="$root/System/Share/LaunchDaemons"
    for name in "${watch_support[@]}"; do
      [ "$folder" = "$src/$name" ] && target="$root/System/Share/VeskaLaunchDaemons"
    done
    sed "s|@KQ_BUILD_DIR@|$build|g" "$plist" > "$target/$label.plist"
    # On a fresh root no watch is paired yet: the watch-support daemons start
    # switched off, and the privileged daemon switches them on when the watch
    # pairs. (The registry remembers that it did, and the launch host does
    # not, so on a root that keeps its watch they stay on.)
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
  # sync for the coordinator's five minutes: a fresh root gives each client at
  # most KQ_PAIR_ACTIVITY_SECONDS (10), after which it counts as timed out (a
  # failure). The app registry syncs first: the connectivity daemon's initial
  # sync reads the watch's apps from it.
  if [ "$fresh" = yes ]; then
    mkdir -p "$root/var/owner/Library/Preferences"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>activityTimeout</key>\n\t<real>%s</real>\n\t<key>preferredActivityOrdering</key>\n\t<array>\n\t\t<string>com.orvane.veskaappregistryd</string>\n\t</array>\n</dict>\n</plist>\n' \
      "${KQ_PAIR_ACTIVITY_SECONDS:-10}" > "$root/var/owner/Library/Preferences/com.orvane.twinsync.plist"
  fi

  # The pairing client's own rights (it is a tool, not a daemon), and those of
  # the watch-backup service's clients that are no daemons: the companion app
  # and the settings host.
  install -m 0644 "$src/registry/tools/kqpair/entitlements.plist" "$root/etc/entitlements/kqpair.plist"
  # The companion app reads the watch's app registry (its dock pane), pings the
  # watch and shows its face's snapshot; the registry's test client that pair
  # uses to show the app registry holds the same.
  install -m 0644 "$src/companion/entitlements.plist" "$root/etc/entitlements/Zizazi.plist"
  install -m 0644 "$src/companion/entitlements.plist" "$root/etc/entitlements/appregistry_test_client.plist"
  install -m 0644 "$src/platform/tools/pane-host/entitlements.plist" "$root/etc/entitlements/pane-host.plist"
  # The fitness app asks the watch app registry for its workouts' watch apps and
  # the icon daemon for their icons.
  install -m 0644 "$src/fitness/entitlements.plist" "$root/etc/entitlements/Rorovuz.plist"
  # The phone app reaches the voicemail daemon.
  install -m 0644 "$src/phone/entitlements.plist" "$root/etc/entitlements/Callwright.plist"
  # The face creation extension's program alone may add faces to the library.
  install -m 0644 "$src/face-extensions/DialForge/entitlements.plist" "$root/etc/entitlements/DialForge.plist"
  # The passcode screen attaches to the paired-unlock daemon as its screen and as a client.
  install -m 0644 "$src/twinunlock/passcodescreen/entitlements.plist" "$root/etc/entitlements/PasscodeScreen.plist"

  # The simulated watch that pair and unpair use, advertising on the radio
  # under its pairing name (its pairing payload: version 2); setup pairs by
  # passkey the two fresh watches whose setup side answers the app's setup
  # link; devices lists the pairing watch and a second one like it.
  case "$mode" in
    pair|unpair) install -m 0644 "$src/platform/tools/watchsim/scripts/pairing-watch.plist" "$root/etc/watchsim.plist" ;;
    setup) install -m 0644 "$src/platform/tools/watchsim/scripts/setup-watch.plist" "$root/etc/watchsim.plist" ;;
    devices) install -m 0644 "$src/platform/tools/watchsim/scripts/two-watches.plist" "$root/etc/watchsim.plist" ;;
  esac

  # Platform library bundles (their texts), from the source tree.
  # A bundle into System/Share/PrivateLibraries, or into the folder named second.
  install_library_bundle() {
    local folder=$root/System/Share/${2:-PrivateLibraries}/$(basename "$1")
    mkdir -p "$folder"
    cp -R "$src/$1/." "$folder/"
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
  install_library_bundle platform/kits/accountkit/OrvaneAccount.library                # the account kit's name and version
  install_library_bundle daemons/callmirrord/VeskaPhone.library                     # the call texts the watch shows
  install_library_bundle platform/settingskit/SettingsKit.library                   # the settings kit's usage-page texts
  install_library_bundle platform/companionsettings/CompanionSettings.library       # the notification panes' standard rows
  install_library_bundle platform/stores/health/Wellcore.library Libraries          # the health framework's texts

  local kind bundle
  for kind in "${bundle_kinds[@]}"; do rm -rf "$root$(bundle_folder "$kind")"; done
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
  mkdir -p "$root/var/log" "$root/tmp"
}

# --- The launch host and the watch simulator ---------------------------------------
pids=()
step=""  # the step that runs now (kqpair, the companion app), when run_step runs it
stop() {
  local pid
  for pid in $step "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in $step "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop EXIT
# Ctrl-C (SIGINT) or SIGTERM: the plain run is how it is meant to end (0); any other mode did not do
# what it was asked, and says so: 128 + the signal's number, 130 and 143.
interrupted() { if [ "$mode" = run ]; then exit 0; else exit $((128 + $1)); fi; }
trap 'interrupted 2' INT
trap 'interrupted 15' TERM

# Runs a step of a mode (its arguments, with the call's redirections) and answers its status. It runs
# in the background and is waited for, so a stop signal is taken at once rather than once the step
# ends (bash runs a trap only after the command in the foreground ended); stop ends it first.
run_step() {
  local status=0
  "$@" &
  step=$!
  wait "$step" || status=$?
  step=""
  return "$status"
}

# Starts a tool and waits (bounded) for its ready line, which it prints.
start() {
  local name=$1 fifo="$root/run-$1.out" line=""
  shift
  rm -f "$fifo"
  mkfifo "$fifo"
  "$build/platform/tools/$name" "$@" > "$fifo" 2>> "$root/var/log/$name.stderr.log" &
  pids+=($!)
  if ! read -r -t 30 line < "$fifo"; then
    echo "run.sh: $name did not start (see $root/var/log/)" >&2
    rm -f "$fifo"
    exit 1
  fi
  rm -f "$fifo"
  echo "$line"
}

start_host() {
  export KQ_ROOT="$root" KQ_TRANSPORT=sockets
  unset KQ_SCHEDULER
  # --verbose: the host's ready line lists every daemon's label.
  if [ "$verbose" = yes ]; then start kqhostd --verbose; else start kqhostd; fi
  start watchsim
}

kqpair="$build/platform/tools/kqpair"
indent() { sed 's/^kqpair: //; s/^/  /'; }

# --- Subcommands -------------------------------------------------------------------

# What is installed on the root and what else runs beside the two, each with this run's paths.
print_installed() {
  local kind folder
  echo "launch configurations:"
  ls "$root/System/Share/LaunchDaemons" | sed 's/^/  /'
  ls "$root/System/Share/VeskaLaunchDaemons" | sed 's/^/  (watch support) /'
  echo "bundles:"
  for kind in "${bundle_kinds[@]}"; do
    folder="$root$(bundle_folder "$kind")"
    if [ -d "$folder" ]; then ls "$folder" | sed "s/^/  ($kind) /"; fi
  done
  echo "logs: $root/var/log/"
  echo "small daemons: leashwatchd runs from the start; nearfindd, distressd and veskamailbootstrapd start on demand"
  echo "voicemail: vmaild starts when an entitled voicemail client connects; its storage usage: KQ_ROOT=$root $build/platform/tools/pane-host $root/System/Share/UsageBundles/VoxUsage.bundle --storage"
  if [ -x "$build/platform/tools/pane-host" ]; then
    echo "watch backups (veskabackupd starts on demand; $build/platform/tools/backup-seed <name>:<bytes>,... (test builds) files backups for it first, before its first start; a backup of the paired watch asks watchsim peer \"backup\"): KQ_ROOT=$root KQ_TRANSPORT=sockets $build/platform/tools/pane-host $root/System/Share/UsageBundles/VeskaBackupUsage.bundle --storage"
  fi
  if [ -x "$build/daemons/veskamedialinkagent/veskamedialinkagent" ]; then
    [ -f "$root/etc/media-remote.plist" ] || cp "$src/daemons/veskamedialinkagent/media-remote.example.plist" "$root/etc/media-remote.plist"
    echo "media link (veskamedialinkagent starts on the watch's first media request; now playing: $root/etc/media-remote.plist): watchsim peer \"media\", {op: request, type: 14 | 2 | 5}, and the audio controls {op: audio, request: {kind: getVolume | setVolume, volume | getRoutes | pickRoute, portType}}"
  fi
  if [ -x "$build/pass-agent/QAFCompanionAgent" ]; then
    echo "pass agent (QAFCompanionAgent starts on a pass or preference notification; ends on a locale change): its log $root/var/log/QAFCompanionAgent.log; watchsim peer \"passes\", {op: send, service: general | relevancy | remoteadmin, type, bytes}; its card reminders $root/var/db/backgroundtasks/com.orvane.passes.service.plist (a minute instead of five with ShortenReminders true in the com.orvane.cardvaned domain), its bulletins in $root/var/db/bulletins/journal"
  fi
  if [ -x "$build/daemons/callmirrord/callmirrord" ]; then
    echo "telephony replication (callmirrord runs from load, kept alive): its log $root/var/log/callmirrord.log; calls in progress from $root/var/owner/Library/CallHistory/seed.plist (\"currentCalls\"), replicated to watchsim peer \"phone\", {op: dial, destination} or {op: answer}"
  fi
  local audio_bundle="$root$(bundle_folder audio-server)/Vorlen.Dashlo.bundle"
  if [ -x "$build/platform/tools/audiohost" ] && [ -d "$audio_bundle" ]; then
    echo "car audio: $build/platform/tools/audiohost --bundle $audio_bundle --play <48 kHz stereo wav> [--record <wav>] [--car-output <wav>] [--car-input <wav>] [--files]"
    printf '  '
    "$build/platform/tools/audiohost" --bundle "$audio_bundle" --tone 0.2 --files \
      --car-output "$root/var/log/car-output.wav" 2>> "$root/var/log/audiohost.stderr.log"
  fi
  local diag_bundle="$root$(bundle_folder diagnostics)/VitalDiagExtension.bundle"
  if [ -x "$build/platform/tools/bundle-host" ] && [ -d "$diag_bundle" ]; then
    echo "health diagnostics (one capture, its attachments):"
    printf '  '
    "$build/platform/tools/bundle-host" --diagnostics "$diag_bundle" 2>> "$root/var/log/bundle-host.stderr.log" | head -c 200
    echo
  fi
  echo "apps, extensions and their sessions: scripts/run.sh example lists them, each one command"
}

cmd_run() {
  start_host
  echo "root: $root"
  echo "build: $build"
  echo "logs: $root/var/log/; what is installed: scripts/run.sh --check"
  echo "running; Ctrl-C stops both"
  wait
}

cmd_check() {
  start_host
  echo "root: $root"
  echo "build: $build"
  print_installed
}

# Reads kqpair's pairing lines (kept whole in $root/var/log/kqpair.log) and
# prints them short: the watch being paired, a progress line (in place on a
# terminal; elsewhere a line per client as it ends), then each client's
# result and the count. With --verbose every line as it comes.
pair_progress() {
  local line log="$root/var/log/kqpair.log" tty=no total=0 ended=0 percent=0 current="" results="" failures="" label outcome
  [ -t 1 ] && tty=yes
  : > "$log"
  while IFS= read -r line; do
    line=${line#kqpair: }
    printf '%s\n' "$line" >> "$log"
    if [ "$verbose" = yes ]; then printf '  %s\n' "$line"; continue; fi
    case "$line" in
      "discovered "*) label=${line#discovered }; echo "pairing ${label%% (*}…" ;;
      "the phone advertises as "*) echo "pairing at the watch's request: ${line#the phone }" ;;
      "paired over Bluetooth") echo "  $line" ;;
      "active: "*) echo "  active: pairing id ${line#active: }" | fit ;;
      "sync session started for "*" with clients: "*)
        label=${line##* with clients: }
        total=$(tr ',' '\n' <<< "$label" | grep -c .)
        echo "initial sync of $total clients:" ;;
      "client "*" session started") current=${line#client }; current=${current% session started} ;;
      "sync progress "*) percent=${line#sync progress } ;;
      "client "*" completed"|"client "*" finished with error "*)
        label=${line#client }; label=${label%% *}
        outcome=${line#client "$label" }
        ended=$((ended + 1))
        results+=$(printf '  %-44s %s' "$label" "$outcome")$'\n'
        [ "$tty" = yes ] || printf '  %-44s %s\n' "$label" "$outcome" ;;
      # Complete before kqpair looked: no session to count.
      "initial sync completed") [ "$total" -gt 0 ] || echo "$line" ;;
      "initial sync: "*)
        if [ "$tty" = yes ]; then printf '\r\033[K%s' "$results"; fi
        echo "$line" ;;
      # Every failed client with its reason (the error's own words when it has them).
      "client "*" failed: "*)
        label=${line#client }; label=${label%% failed: *}
        outcome=${line#* failed: }
        case "$outcome" in *"("*")") outcome=${outcome##*(}; outcome=${outcome%)} ;; esac
        failures+="$outcome"$'\t'"$label"$'\n' ;;
      "pairing failed"*|"gave up "*|"the registry refused"*|"the watch "*|"no passcode"*|"the sync session ended"*|"watchsim "*)
        [ "$tty" = yes ] && printf '\r\033[K'
        echo "  $line" ;;
    esac
    if [ "$tty" = yes ] && [ "$total" -gt 0 ] && [ "$ended" -lt "$total" ] && [ -n "$current" ]; then
      printf '\r\033[K  syncing %s (%d of %d clients ended), now %s' "$percent" "$ended" "$total" "$current"
    fi
  done
  # The failed clients by reason, a line for each reason.
  [ -z "$failures" ] || awk -F'\t' '!($1 in names) { order[++count] = $1 } { names[$1] = names[$1] (names[$1] ? ", " : "") $2 }
    END { for (i = 1; i <= count; i++) print "  failed (" order[i] "): " names[order[i]] }' <<< "${failures%$'\n'}" | fit
  return 0
}

# Lines cut to the terminal's width (140 elsewhere), a cut one ending in "…".
fit() {
  local width=140
  [ -t 1 ] && width=$(tput cols 2> /dev/null || echo 140)
  python3 -c '
import sys
width = int(sys.argv[1])
for line in sys.stdin:
    line = line.rstrip("\n")
    print(line if len(line) <= width else line[:width - 1] + "\u2026", flush=True)' "$width"
}

# What the watch received, short: its radio and the messages counted on one
# line, then a line for each watch-side peer that holds something. A peer's
# record kept under the watch's id shows without it: the heading names the id.
watch_summary() {
  local status id
  status=$("$kqpair" watch || true)
  id=$(grep -o '^  [^ ]*: [0-9A-F-]\{36\}={' <<< "$status" | head -n 1 | grep -o '[0-9A-F-]\{36\}' || true)
  echo "what the watch received${id:+ (watch id $id)}:"
  awk -v id="$id" '
    /^  radio / { sub(/^  /, ""); radio = radio (radio ? ", " : "") $0; next }
    /^  received on / { messages += $(NF - 1); services++; next }
    /^  synced domain / { domains++; next }
    /^  [^ ]+: *$/ { next }
    id != "" && index($0, ": " id "={") && substr($0, length($0)) == "}" {
      at = index($0, ": " id "={")
      $0 = substr($0, 1, at + 1) substr($0, at + length(id) + 4, length($0) - at - length(id) - 4)
    }
    { peers[++count] = $0 }
    END {
      print "  " (radio ? radio "; " : "") messages + 0 " messages on " services + 0 " device-link services, " domains + 0 " synced preference domains"
      for (i = 1; i <= count; i++) print peers[i]
    }' <<< "$status"
}

cmd_pair() {
  # The two ready lines (with every daemon's label) are the verbose output's.
  if [ "$verbose" = yes ]; then start_host; else start_host > "$root/var/log/ready.txt"; fi
  echo "root: $root"
  echo "build: $build"
  local timings="" paired=0
  [ -z "${KQ_PAIR_TIMINGS:-}" ] || { timings=--timings; verbose=yes; }
  [ "$verbose" = no ] || echo "pairing the simulated watch (every daemon starts on demand):"
  # 3: paired, but a sync client failed (kqpair listed it); what the watch holds is still shown.
  # (Caught here: under set -e a failing step would end the script before its message.)
  # In the background as run_step runs a step, its lines read here through a pipe in the root.
  local lines="$root/run-kqpair.out"
  rm -f "$lines"
  mkfifo "$lines"
  "$kqpair" pair "$from" --timeout "${KQ_PAIR_TIMEOUT:-120}" $timings > "$lines" &
  step=$!
  pair_progress < "$lines" || true
  wait "$step" || paired=$?
  step=""
  rm -f "$lines"
  [ "$paired" -eq 0 ] || [ "$paired" -eq 3 ] || { echo "run.sh: pairing failed (see $root/var/log/kqpair.log and $root/var/log/)" >&2; exit 1; }
  if [ "$verbose" = yes ]; then
    echo "the registry's collection:"
    "$kqpair" list | indent
    echo "what the watch received:"
    "$kqpair" watch | indent
    if [ -x "$build/daemons/veskaappregistryd/appregistry_test_client" ]; then
      echo "the watch's app registry on the phone:"
      "$build/daemons/veskaappregistryd/appregistry_test_client" --hidden | sed 's/^/  /' || true
    fi
  else
    watch_summary | fit
    echo "every step: $root/var/log/kqpair.log (or scripts/run.sh pair --verbose)"
  fi
  [ "$paired" -eq 0 ] || echo "run.sh: the initial sync ended with failed clients (see above and $root/var/log/)" >&2
  exit "$paired"
}

cmd_unpair() {
  start_host
  echo "unpairing the watch:"
  local unpaired=0
  "$kqpair" unpair --timeout "${KQ_PAIR_TIMEOUT:-120}" | indent || unpaired=$?
  [ "$unpaired" -eq 0 ] || { echo "run.sh: unpairing failed (see $root/var/log/)" >&2; exit 1; }
  echo "the registry's collection:"
  "$kqpair" list | indent
}

cmd_setup() {
  start_host
  local walk report played=0
  # The first watch set up as new, then the second beside it, restored from the first.
  for walk in pair-new-watch pair-second-watch; do
    echo "setting up a watch in the companion app (companion/sessions/$walk.json):"
    report="$root/tmp/$walk-report.txt"
    run_step "$build/companion/Zizazi" --session "$src/companion/sessions/$walk.json" \
      --report "$report" --real-time 2> "$root/tmp/$walk-log.txt" || played=$?
    echo "the setup pages it passed:"
    grep -o 'Controller Done: .*\|Pushing: .*\|Holding: .*' "$root/tmp/$walk-log.txt" | sed 's/^/  /' || true
    grep -o 'Error: no setup page of class .*' "$root/tmp/$walk-log.txt" | sed 's/^/  /' || true
    echo "the report: $report"
    [ "$played" -eq 0 ] || { echo "run.sh: the session stopped early (see $root/tmp/$walk-log.txt)" >&2; exit "$played"; }
  done
  echo "the registry's collection:"
  "$kqpair" list | indent
}

cmd_devices() {
  start_host
  local peer paired played=0 report="$root/tmp/devices-report.txt"
  echo "pairing two simulated watches with kqpair:"
  for peer in 5A1D0E2C-0000-4000-8000-00000000A11C 5A1D0E2C-0000-4000-8000-00000000B22D; do
    paired=0
    run_step "$kqpair" pair --watchsim --peer "$peer" --timeout "${KQ_PAIR_TIMEOUT:-120}" > "$root/var/log/kqpair-$peer.log" || paired=$?
    grep 'initial sync: \|pairing failed' "$root/var/log/kqpair-$peer.log" | indent || true
    [ "$paired" -eq 0 ] || [ "$paired" -eq 3 ] || { echo "run.sh: pairing $peer failed (see $root/var/log/)" >&2; exit 1; }
  done
  echo "the device list in the companion app (companion/sessions/switch-and-unpair.json):"
  run_step "$build/companion/Zizazi" --session "$src/companion/sessions/switch-and-unpair.json" \
    --report "$report" --real-time 2> "$root/tmp/devices-log.txt" || played=$?
  grep -o 'Registry watches: .*\|Paired device list: .*\|Select Device -> .*\|Switched to Device -> .*\|Unpair succeeded!\|Failed to Switch Devices! .*\|Unpair failed with error: .*' \
    "$root/tmp/devices-log.txt" | sed 's/^/  /' || true
  echo "the report: $report"
  echo "the registry's collection:"
  "$kqpair" list | indent
  [ "$played" -eq 0 ] || echo "run.sh: the session stopped early (see $root/tmp/devices-log.txt)" >&2
  exit "$played"
}

# Runs one of the block's shell lines in the source folder, beside the root and the build.
# Further arguments are the line's "$@".
run_line() {
  local line=$1
  shift
  KQ_ROOT="$root" KQ_BUILD_DIR="$build" bash -c "$line" run.sh "$@"
}

# Plays one shipped example on its fresh root, as its set-up block asks (docs/examples.md).
cmd_example() {
  local relative=${session#"$src"/} out="$root/tmp/example" report line value status=0 expected pid
  mkdir -p "$out"
  report="$out/report.txt"
  echo "example: $relative"
  echo "  $(setup .description)"
  echo "root: $root"
  echo "build: $build"
  # A pinned calendar date for every process of the example (KQDate::now), so dates in its pictures are the same in
  # every run.
  if [ -n "$(setup '.clock')" ]; then
    value=$(date -u -d "$(setup .clock)" +%s 2> /dev/null) || { echo "run.sh: $relative: clock $(setup .clock) is no date" >&2; exit 2; }
    export KQ_WALL_CLOCK="$value"
  fi
  # Before anything starts: the device's capabilities, the fixtures and preferences.
  if [ -n "$(setup '.device')" ]; then
    jq -r '.device[]' <<< "$block" | awk 'BEGIN { print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>Capabilities</key>\n\t<array>\n\t\t<string>watch-companion</string>" }
      { print "\t\t<string>" $0 "</string>" } END { print "\t</array>\n</dict>\n</plist>" }' > "$root/etc/device.plist"
  fi
  while IFS=$'\t' read -r line value; do
    [ -n "$line" ] || continue
    case "$line" in /*|*..*) echo "run.sh: fixture $line leaves the root" >&2; exit 2 ;; esac
    mkdir -p "$root/$(dirname "$line")"
    cp -R "$src/$value" "$root/$line"
  done < <(jq -r '(.fixtures // {}) | to_entries[] | "\(.key)\t\(.value)"' <<< "$block")
  if [ -n "$(setup '.preferences')" ]; then
    jq -c '.preferences' <<< "$block" | python3 -c '
import json, os, plistlib, sys
folder = os.path.join(sys.argv[1], "var/owner/Library/Preferences")
os.makedirs(folder, exist_ok=True)
for domain, values in json.load(sys.stdin).items():
    if "/" in domain or domain.startswith("."):
        sys.exit("run.sh: preference domain %s is no domain name" % domain)
    path = os.path.join(folder, domain + ".plist")
    current = {}
    if os.path.exists(path):
        with open(path, "rb") as f:
            current = plistlib.load(f)
    current.update(values)
    with open(path, "wb") as f:
        plistlib.dump(current, f)
' "$root"
  fi
  # The launch host and the watch simulator, with the block's watch script; then the pairing.
  if [ "$(setup .host)" = true ] || [ -n "$(setup .watch)" ] || [ -n "$(setup .pair)" ]; then
    install -m 0644 "$src/$(setup '.watch // "platform/tools/watchsim/scripts/pairing-watch.plist"')" "$root/etc/watchsim.plist"
    start_host
  else
    export KQ_ROOT="$root"
    unset KQ_TRANSPORT KQ_SCHEDULER
  fi
  if [ -n "$(setup .pair)" ]; then
    local peers
    peers=$(jq -r 'if .pair == true then "" elif (.pair | type) == "array" then .pair[] else error("pair: true or a list of radio peers") end' <<< "$block")
    for line in ${peers:-default}; do
      local peer=() paired=0
      [ "$line" = default ] || peer=(--peer "$line")
      "$kqpair" pair --watchsim "${peer[@]}" --timeout "${KQ_PAIR_TIMEOUT:-120}" >> "$root/var/log/kqpair-pair.log" || paired=$?
      grep 'initial sync: \|pairing failed' "$root/var/log/kqpair-pair.log" | tail -n 1 | sed 's/^kqpair: /  paired: /' || true
      [ "$paired" -eq 0 ] || [ "$paired" -eq 3 ] || { echo "run.sh: pairing failed (see $root/var/log/kqpair-pair.log)" >&2; exit 1; }
    done
  fi
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    run_line "$line" >> "$out/before.log" 2>&1 || { echo "run.sh: the set-up step failed: $line (see $out/before.log)" >&2; exit 1; }
  done < <(jq -r '(.before // [])[]' <<< "$block")
  # Each in a process group of its own, so one still running after the play goes whole.
  local beside=()
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    KQ_ROOT="$root" KQ_BUILD_DIR="$build" setsid bash -c "$line" >> "$out/beside.log" 2>&1 &
    beside+=($!)
  done < <(jq -r '(.beside // [])[]' <<< "$block")
  # The play: a session is handed to its program; a shell example runs as it is, its output the report.
  line=$(setup .play)
  [ -n "$line" ] || { echo "run.sh: $relative: the set-up block says nothing to play" >&2; exit 2; }
  case "$session" in
    *.json) run_line "$line \"\$@\"" --session "$session" --report "$report" 2> "$out/log.txt" || status=$? ;;
    *) run_line "$line" > "$report" 2> "$out/log.txt" || status=$? ;;
  esac
  # The processes beside it get a minute more to end.
  local besides_failed=0 waited=0
  for pid in "${beside[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM -- "-$pid" 2>/dev/null || true
      echo "run.sh: a process beside the session did not end: stopped" >> "$out/beside.log"
      besides_failed=1
    fi
    wait "$pid" || besides_failed=1
  done
  expected=$(setup '.status // 0')
  if [ "$status" -ne "$expected" ]; then
    echo "run.sh: $relative ended with status $status, not $expected (its log: $out/log.txt)" >&2
    tail -n 5 "$out/log.txt" >&2 || true
    exit 1
  fi
  [ "$besides_failed" -eq 0 ] || { echo "run.sh: a process beside the session failed (see $out/beside.log)" >&2; exit 1; }
  [ -s "$report" ] || { echo "run.sh: $relative wrote no report" >&2; exit 1; }
  # What a person sees is words: a report (its own, or one its set-up wrote) that shows a key fails.
  local reports=("$report")
  while IFS= read -r line; do reports+=("$line"); done < <(find "$root/tmp" -maxdepth 1 -name '*report*.txt' | sort)
  python3 "$src/scripts/report-keys.py" "$src" "${reports[@]}" >&2 ||
    { echo "run.sh: $relative shows keys where words belong (above)" >&2; exit 1; }
  echo "played: status $status"
  echo "report: $report"
  find "$out" -name '*.png' | sort | sed 's/^/picture: /'
  echo "log: $out/log.txt"
}

install_root
"cmd_$mode"
