#pragma once

// The icon daemon's two paired-sync clients. ZUKSync (service
// "com.orvane.twinsync.veskaiconferry") runs a full icon sync for each sync
// session, and on its own when the active watch's system build differs from
// the one last synced for (kept in "trovikBuild.plist" in the pairing's icon
// folder). ZUKPrelaunchSync (its ".prelaunch" stage) marks the start of the
// watch home screen's prelaunch in "com.orvane.Loopra.Prelaunch" and holds
// the session until the watch reports the prelaunch's end.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char ZUKSyncServiceName[] = "com.orvane.twinsync.veskaiconferry";
inline constexpr const char ZUKPrelaunchSyncServiceName[] = "com.orvane.twinsync.veskaiconferry.prelaunch";
inline constexpr const char ZUKTrovikBuildFileName[] = "trovikBuild.plist";
inline constexpr const char ZUKPrelaunchDomain[] = "com.orvane.Loopra.Prelaunch";
inline constexpr const char ZUKPrelaunchProgressChangedNotification[] = "com.orvane.Loopra.Prelaunch.ProgressChanged";
inline constexpr const char ZUKPrelaunchEndDateChangedNotification[] = "com.orvane.Loopra.Prelaunch.EndDateChanged";
// How long start-up waits for the watch build check.
inline constexpr double ZUKStartupWaitSeconds = 0.5;

class ZUKSync : public KQObject, public XTYSyncCoordinatorDelegate, public VXDevicePropertyObserver {
    KQ_CLASS(ZUKSync, KQObject)

public:
    using Session = std::shared_ptr<XTYServiceSyncSession>;

    // Blocks the caller at most ZUKStartupWaitSeconds while the build check runs.
    static std::shared_ptr<ZUKSync> init();
    ~ZUKSync() override;

    void registerNotifyTrovikBuildChange();
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;
    void trovikBuildPath(const std::function<void(const std::optional<std::string>& directory)>& callback);
    void saveTrovikBuild();
    void loadTrovikBuild(const std::function<void(bool loaded)>& callback);
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const Session& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&, const Session&) override {}
    void syncIcons(const Session& session);
    void syncAllFirstPartyIconsCompletion(const Session& session, std::function<void(KQErrorRef)> completion);

    std::optional<std::string> trovikBuild() const;
    const std::shared_ptr<XTYSyncCoordinator>& twinSyncCoordinator() const { return twinSyncCoordinator_; }
    const KQQueueRef& syncQueue() const { return syncQueue_; }

protected:
    ZUKSync() = default;

private:
    // The build check itself, on syncQueue.
    void checkBuildOfDevice(const VXPairedDeviceRegistry::DeviceRef& device);
    // Starts the coordinator's session unless it was started already.
    void beginSessionOnce(const Session& session);

    KQQueueRef syncQueue_;
    KQSemaphoreRef startupSemaphore_;
    mutable KQUnfairLock lock_;  // the fields below
    std::optional<std::string> trovikBuild_;
    VXPairedDeviceRegistry::DeviceRef pairedDevice_;
    const XTYServiceSyncSession* begunSession_ = nullptr;
    std::shared_ptr<XTYSyncCoordinator> twinSyncCoordinator_;
    KQObserverToken activeObserver_;
};

class ZUKPrelaunchSync : public KQObject, public XTYSyncCoordinatorDelegate {
    KQ_CLASS(ZUKPrelaunchSync, KQObject)

public:
    using Session = std::shared_ptr<XTYServiceSyncSession>;

    static std::shared_ptr<ZUKPrelaunchSync> init();
    ~ZUKPrelaunchSync() override;

    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const Session& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&, const Session&) override {}
    void _progressChanged();
    void _prelaunchCompleted();

    bool holdsTransaction() const;
    const std::shared_ptr<XTYSyncCoordinator>& twinSyncCoordinator() const { return twinSyncCoordinator_; }

protected:
    ZUKPrelaunchSync() = default;

private:
    mutable KQUnfairLock lock_;  // syncTransaction_
    std::shared_ptr<KQOSTransaction> syncTransaction_;
    std::shared_ptr<XTYSyncCoordinator> twinSyncCoordinator_;
    int progressToken_ = -1;
    int endDateToken_ = -1;
};

// The session's watch: the registry's device of the session's pairing, else the active one.
VXPairedDeviceRegistry::DeviceRef ZUKDeviceOfSession(const std::shared_ptr<XTYServiceSyncSession>& session);
