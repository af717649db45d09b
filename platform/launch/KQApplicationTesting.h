#pragma once

// Test face of the application launcher: installed applications, scripted
// states and the journal of requests.

#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/launch/KQApplicationLauncher.h"

enum class KQApplicationRequestKind { OpenApplication, OpenURL, SetBadge, SetRemovability, Terminate };

struct KQApplicationRequest {
    KQApplicationRequestKind kind;
    std::string bundleIdentifier;  // the handler's for URLs; empty when none claimed it
    std::string url;
    KQDictionary options;
    KQValue badge;
    bool succeeded;
    uint32_t removability = 0;  // SetRemovability only
    // Terminate only: the reason code, the report flag and the description.
    int64_t reason = 0;
    bool reportCrash = false;
    std::string description = {};
};

class KQApplicationTesting {
public:
    // Installed, Terminated; `urlSchemes` are the schemes it opens.
    static void installApplication(const std::string& bundleIdentifier, const std::vector<std::string>& urlSchemes = {});
    // Known to the launcher, but not installed: opening it fails.
    static void installPlaceholder(const std::string& bundleIdentifier);
    static void uninstallApplication(const std::string& bundleIdentifier);
    // What the installed application's bundle says of itself (usage descriptions…).
    static void setInfoDictionary(const std::string& bundleIdentifier, KQDictionary infoDictionary);
    // As if the application changed state by itself (observers are told).
    static void setApplicationState(const std::string& bundleIdentifier, KQApplicationState state);
    // The next open fails with KQApplicationLauncherError::Failed.
    static void failNextOpen();
    // The next open's completion comes that many seconds late.
    static void delayNextOpenCompletion(double seconds);

    static std::vector<KQApplicationRequest> requests();

    static void reset();
};
