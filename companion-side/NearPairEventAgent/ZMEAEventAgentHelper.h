#pragma once
// The proximity event plug-in's helper: after the companion app was removed,
// an unlock that lands on the home screen starts one short discovery of
// nearby watches; the lock screen or another screen cancels it.

#include <memory>
#include <vector>

#include "platform/device/KQDisplayLayout.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationWorkspace.h"

inline constexpr const char* ZMEAQueueLabel = "com.orvane.NearPairEventAgent";
inline constexpr double ZMEADiscoverySeconds = 10;
inline constexpr double ZMEALowPowerDiscoverySeconds = 5;
inline constexpr int64_t ZMEASignalLimit = -55;

class ZMEAEventAgentHelper : public KQApplicationWorkspaceObserver,
                             public KQDisplayLayoutObserver,
                             public std::enable_shared_from_this<ZMEAEventAgentHelper> {
public:
    static std::shared_ptr<ZMEAEventAgentHelper> init();
    ~ZMEAEventAgentHelper() override;

    void applicationsDidInstall(const std::vector<KQApplicationRecord>& records) override;
    void applicationsDidUninstall(const std::vector<KQApplicationRecord>& records) override;
    void layoutMonitorDidUpdateDisplayLayoutWithContext(const std::shared_ptr<KQDisplayLayoutMonitor>& monitor,
                                                        const KQDisplayLayout& layout, const KQValue& context) override;

    const KQQueueRef& queue() const { return queue_; }
    // Read on the queue (tests).
    bool zizaziIsRemoved() const { return zizaziIsRemoved_; }
    bool wasUnlockedToHomeScreen() const { return wasUnlockedToHomeScreen_; }
    bool wasLocked() const { return wasLocked_; }

private:
    ZMEAEventAgentHelper() = default;
    void _beginObservingAppInstallChangesIfNeeded();
    void _stopObservingAppInstallChanges();
    void _beginObservingUnlockChangesIfNeeded();
    void _stopObservingUnlockChanges();
    void _layoutChanged(const KQDisplayLayout& layout);

    bool zizaziIsRemoved_ = false;
    bool wasUnlockedToHomeScreen_ = false;
    bool wasLocked_ = false;
    std::shared_ptr<KQApplicationWorkspace> workspace_;
    std::shared_ptr<KQDisplayLayoutMonitor> layoutMonitor_;
    KQQueueRef queue_;
};

// What the exported entry does: the helper on a phone with the
// "watch-companion" capability, else the error line and nothing.
void ZMEAInitProximityModule();
// The helper the entry holds (tests).
std::shared_ptr<ZMEAEventAgentHelper> ZMEACurrentHelper();
