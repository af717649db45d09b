#pragma once

// A watch app's install on the watch itself: the phone asks the default
// paired watch on a device-link service of the kit, the watch reports its
// progress as it copies and installs, then answers whether the app is on it.
// Every message is a binary property list:
//   phone -> watch  request  KQAppConduitInstallMessageInstall {bundleID}, expects an answer
//   watch -> phone  request  KQAppConduitInstallMessageProgress {bundleID, phase, progress}
//   watch -> phone  response KQAppConduitInstallMessageInstall {bundleID, installed, error (when not)}
// The watch side is built here too, so the simulated watch and the kit's
// tests answer alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

inline constexpr const char KQAppConduitInstallServiceName[] = "com.orvane.private.appconduit.install";

enum KQAppConduitInstallMessage : uint16_t {
    KQAppConduitInstallMessageInstall = 1,
    KQAppConduitInstallMessageProgress = 2,
};

inline constexpr const char KQAppConduitInstallBundleIDKey[] = "bundleID";
inline constexpr const char KQAppConduitInstallPhaseKey[] = "phase";
inline constexpr const char KQAppConduitInstallProgressKey[] = "progress";
inline constexpr const char KQAppConduitInstallInstalledKey[] = "installed";
inline constexpr const char KQAppConduitInstallErrorKey[] = "error";

// Installs of this process go to the watch over the device link from now on
// (a process whose link reaches a watch calls this once); without it they
// complete in-process.
void KQAppConduitInstallOnWatchOverDeviceLink();

// What the watch does with one install request, from its script entry
// "AppInstall": {"Steps": [percent] (each phase reports these; default 0, 50,
// 100), "Failures": {bundleID: {"Phase" (default 1), "Progress" (the last
// step reported, default 0), "Error" (text)}}}. A failing app reports its
// steps up to that point and is answered as not installed.
struct KQAppConduitWatchInstall {
    std::vector<KQDictionary> progress;
    KQDictionary answer;
};
KQAppConduitWatchInstall KQAppConduitWatchInstallFor(const KQDictionary& request, const KQDictionary& script);
