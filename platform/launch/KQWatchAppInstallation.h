#pragma once

// The watch-app installation service's connection, as far as the companion
// app's removal needs it: its uninstallation clean-up. The service itself
// is not here; each call is recorded (test face below) and logged.

class KQWatchAppInstallation {
public:
    static void performUninstallationCleanup();
};

namespace KQWatchAppInstallationTesting {
// Calls since the last reset.
int uninstallationCleanupCount();
void reset();
}  // namespace KQWatchAppInstallationTesting
