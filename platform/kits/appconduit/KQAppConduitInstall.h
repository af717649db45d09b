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

// A watch's progress report as the phone takes it: the app, the phase (1
// copying, 2 installing) and the percent done within it, kept within 0 to
// 100. None for bytes that are no report: no dictionary, no app, another
// phase, or a progress that is no finite number.
struct KQAppConduitInstallProgressReport {
    std::string bundleID;
    int64_t phase = 0;
    double progress = 0;
    bool operator==(const KQAppConduitInstallProgressReport&) const = default;
};
std::optional<KQAppConduitInstallProgressReport> KQAppConduitInstallProgressFromData(const KQData& bytes);
KQDictionary KQAppConduitInstallProgressMessage(const KQAppConduitInstallProgressReport& report);

// A watch's answer as the phone takes it: installed only when it says so, with
// the watch's reason otherwise (empty when it gave none). Bytes that are no
// dictionary are an answer that the app is not on the watch.
struct KQAppConduitInstallAnswer {
    std::string bundleID;
    bool installed = false;
    std::string error;
    bool operator==(const KQAppConduitInstallAnswer&) const = default;
};
KQAppConduitInstallAnswer KQAppConduitInstallAnswerFromData(const KQData& bytes);
KQDictionary KQAppConduitInstallAnswerMessage(const KQAppConduitInstallAnswer& answer);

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
