#pragma once

// Carries synced-preference requests (QEJManager) to the active watch over
// the device-link service QEJSyncedPreferencesServiceName. A process that
// pushes synced domains installs it once, after its device link.

class QLXSyncedPreferences {
public:
    static void install();
};
