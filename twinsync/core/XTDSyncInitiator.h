#pragma once

// Decides when a sync session over all registered sync clients begins and
// of which type (initial after pairing, reunion after a switch, migration
// after the watch moved phones), on the registry's okay-to-sync advice;
// resumes an interrupted session from the resume context; follows the
// scheduler's session events to persist what the next decision needs.
//
// The restriction notifier beside it publishes, as the state of
// XTYLastSyncSwitchIDNotification, the switch index for which the last sync
// completed, or all ones while a session runs.
//
// Every decision runs on the initiator's queue, which is created suspended:
// nothing runs before resume(). The delegate hears every setState on the
// main queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"
#include "twinsync/core/XTDActivityInfosInDirectory.h"
#include "twinsync/core/XTDScheduler.h"

class XTDResumeContext;

enum XTDSyncInitiatorState : uint64_t {
    XTDSyncInitiatorStateUnknown = 0,
    XTDSyncInitiatorStateSyncing = 1,
    XTDSyncInitiatorStateNoSyncNeeded = 2,
    XTDSyncInitiatorStateSyncComplete = 3,
};

// A watch supports migration sync when it has this capability.
inline constexpr const char XTDMigrationCapability[] = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";
inline constexpr const char XTDLegacyDomainName[] = "twinsyncd";
inline constexpr const char XTDLastSwitchIndexKey[] = "lastSwitchIndex";
inline constexpr const char XTDLastPairingIDKey[] = "lastPairingID";

class XTDSyncInitiatorDelegate {
public:
    virtual ~XTDSyncInitiatorDelegate() = default;
    virtual void syncInitiatorStateChangedTo(uint64_t state) = 0;
};

class XTDSyncInitiator : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSyncInitiator, KQObject)

public:
    static std::shared_ptr<XTDSyncInitiator> sharedSyncInitiator();
    static std::shared_ptr<XTDSyncInitiator> init();
    ~XTDSyncInitiator() override;

    // Waits for the queue: never on it, nor before resume.
    void setDelegate(std::weak_ptr<XTDSyncInitiatorDelegate> delegate);
    void setState(uint64_t state);
    uint64_t state() const { return state_.load(); }
    void resume();
    // The daemon's syncing state.
    void setShouldRelaunchHandler(std::function<void(bool)> handler);

    void startSyncIfNeeded();
    void _startSyncIfNeeded();
    bool isSyncAdvised();
    int registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name, KQQueueRef queue,
                                                      std::function<void()> block);
    static uint64_t readNotifyToken(int token);

    XTYSyncSessionRef defaultSyncSessionForType(XTYSyncSessionType type);
    XTYSyncSession::Activities syncSessionActivitiesForActivityInfos(const std::vector<XTDActivityInfoRef>& infos);
    std::vector<XTDActivityInfoRef> activityInfosScreenedBySyncSessionType(const std::vector<XTDActivityInfoRef>& infos,
                                                                           XTYSyncSessionType type);
    std::vector<XTDActivityInfoRef> sortedActivityInfos(const std::vector<XTDActivityInfoRef>& infos);
    bool _hasLastKnownDeviceChanged();
    bool _hasWatchMigrationCounterChanged();
    static bool supportsMigration(const std::shared_ptr<const VXDevice>& device);
    bool needsSync();
    bool canSync();

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;
    void _queue_saveResumeContextWithSyncSession(const XTYSyncSessionRef& session);

    // A client's request: no screening by type, no advice test.
    void startExternalSyncWithOptions(const std::shared_ptr<XTYSyncOptions>& options);

    const KQQueueRef& queue() const { return queue_; }
    // Queue only.
    const std::shared_ptr<XTDResumeContext>& resumeContext() const { return resumeContext_; }

protected:
    XTDSyncInitiator();

private:
    std::shared_ptr<XTDSyncInitiator> self() {
        return std::static_pointer_cast<XTDSyncInitiator>(shared_from_this());
    }
    void setShouldRelaunch(bool value);
    XTYSyncSessionRef sessionFor(const std::vector<XTDActivityInfoRef>& infos, XTYSyncSessionType type);

    KQQueueRef queue_;
    std::shared_ptr<XTDResumeContext> resumeContext_;
    int syncAdviceNotifyToken_ = -1;
    std::optional<KQUUID> syncCompletedPairingIdentifier_;  // queue only
    std::atomic<uint64_t> state_{XTDSyncInitiatorStateUnknown};
    std::mutex delegateMutex_;
    std::weak_ptr<XTDSyncInitiatorDelegate> delegate_;
    bool hasDelegate_ = false;
    std::function<void(bool)> shouldRelaunch_;
};

class XTDSyncRestrictionNotifier : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSyncRestrictionNotifier, KQObject)

public:
    static constexpr uint64_t kSyncingValue = ~uint64_t{0};

    static std::shared_ptr<XTDSyncRestrictionNotifier> init();
    static std::shared_ptr<XTDSyncRestrictionNotifier> initWithScheduler(const std::shared_ptr<XTDScheduler>& scheduler);
    ~XTDSyncRestrictionNotifier() override;

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;
    // Publishes the registry's current switch index.
    void setSyncComplete();
    static int notifyTokenWithName(const std::string& name);
    static void setNotifyTokenWithValueWithNotificationName(int token, uint64_t value, const std::string& name);

protected:
    XTDSyncRestrictionNotifier() = default;

private:
    void publish(uint64_t value);

    std::weak_ptr<XTDScheduler> scheduler_;
    std::mutex mutex_;
    int lastSyncSwitchIDNotifyToken_ = -1;
};
