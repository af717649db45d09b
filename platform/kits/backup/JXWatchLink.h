#pragma once

// What a watch itself holds for a backup, asked over the device link on the
// service JXWatchBackupServiceName (binary property lists on data messages):
//   phone -> watch  {"kind": "capture"}
//   watch -> phone  {"kind": "state", "domains": {domain: {key: value}},
//                    "facePicture": PNG data (optional)}
// A domain whose name the preferences refuse, a value that is no dictionary
// and a picture that is no PNG are left out of the answer.

#include <map>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

inline constexpr const char JXWatchBackupServiceName[] = "com.orvane.private.meltra.veskabackup";

struct JXWatchState {
    std::map<std::string, KQDictionary> domains;
    std::optional<KQData> facePicture;
    bool operator==(const JXWatchState&) const = default;
};

// Asks the watch of that device-link identifier and waits at most `timeoutSeconds`
// for its answer; nullopt when none came or the link to that watch is down
// (then at once). One question at a time per process.
std::optional<JXWatchState> JXFetchWatchState(const KQUUID& linkDevice, double timeoutSeconds);

// The watch's answer as the phone keeps it (exposed for tests); nullopt for a message that is no state.
std::optional<JXWatchState> JXWatchStateFromMessage(const KQValue& message);
// The watch's answer holding `state`, as the watch writes it.
KQDictionary JXWatchStateMessage(const JXWatchState& state);
