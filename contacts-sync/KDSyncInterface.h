#pragma once

// The contacts daemon's single core object: it owns the companion-sync
// service, the paired-sync coordinator client, the sync and unlock queues,
// the server state, the status service and the sync controller. It decides
// when a full or a delta sync is asked for, refuses deltas while an earlier
// sending session has not ended well ("failureCount" above 0), keeps the
// smoothed rate estimates, retries with back-off and pauses the sync queue
// while another process saves many contacts.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contacts-sync/JYWServerState.h"
#include "contacts-sync/ZNTProgressReporter.h"
#include "contacts-sync/ZNTStatusReporter.h"
#include "contacts-sync/ZNTSyncSession.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char KDSyncServiceName[] = "com.orvane.private.meltra.cardfilesync";
inline constexpr const char KDSyncCoordinatorClientName[] = "com.orvane.twinsync.cardfilesyncd";
inline constexpr const char KDSyncQueueLabel[] = "com.orvane.cardfile.sync.queue";
inline constexpr const char KDUnlockQueueLabel[] = "com.orvane.cardfile.sync.unlockqueue";
inline constexpr const char KDServerStateFileName[] = "ServerState.plist";
inline constexpr const char KDOldStateFileName[] = "KDSyncState.local";
inline constexpr const char KDFailureCountKey[] = "failureCount";
inline constexpr const char KDSessionEditionKey[] = "sessionEdition";
inline constexpr const char KDDeltaRateKey[] = "deltaRate";
inline constexpr const char KDFullRateKey[] = "fullRate";
inline constexpr const char KDProbabilityOfSyncFailureKey[] = "internal_probabilityOfSyncFailure";
inline constexpr double KDDefaultRate = 5.0;
inline constexpr double KDSyncTimerDelay = 2;
inline constexpr double KDSyncTimerLeeway = 0.1;
inline constexpr double KDMultiSaveSafetyResume = 300;
inline constexpr double KDMultiSaveResume = 2;
inline constexpr double KDFailedStartExitDelay = 5;
inline constexpr int64_t KDSessionTimedOutCode = 2007;

// Launch events of the matching stream.
inline constexpr const char KDDataBaseChangedEvent[] = "__KDDataBaseChangedByOtherProcessNotification";
inline constexpr const char KDFavoritesChangedEvent[] = "KDFavoritesListChangedExternallyNotification";
inline constexpr const char KDDeviceLinkLaunchStream[] = "com.kq.devicelink";
inline constexpr const char KDQLXLaunchEvent[] = "com.orvane.cardfilesync.qlxlaunchnotification";
inline constexpr const char KDSetupCompleteEvent[] = "com.orvane.cardfilesync.setupcomplete";
inline constexpr const char KDForceFullSyncEvent[] = "ForceFullSync";
// The data migrator's finished event, as the layer names it.
inline constexpr const char KDMigrationDidFinishEvent[] = "com.orvane.fellcrane.migrationDidFinish";

// Trace codes: class 0x2B, subclass 0xBF, events 2001 to 2003, function 0.
inline constexpr uint32_t KDTraceCode(uint32_t event) { return 0x2BBF0000u | (event << 2); }
inline constexpr uint32_t KDSessionAcceptedTrace = KDTraceCode(2001);
inline constexpr uint32_t KDSessionEndedTrace = KDTraceCode(2002);
inline constexpr uint32_t KDCoordinatorBeganTrace = KDTraceCode(2003);

class KDSyncInterface : public KQObject,
                        public ZNTSyncingState,
                        public ZWServiceDelegate,
                        public XTYSyncCoordinatorDelegate {
    KQ_CLASS(KDSyncInterface, KQObject)

public:
    // The process's core, made once.
    static std::shared_ptr<KDSyncInterface> sharedInstance();
    // A new core that becomes the shared instance at its start (tests make several).
    static std::shared_ptr<KDSyncInterface> init();
    ~KDSyncInterface() override;

    // Runs the main run loop until it has nothing left to run.
    void runInMode(uint32_t mode);
    // SIGTERM and SIGQUIT exit 0, SIGUSR1 only logs.
    static void installSignalHandlers();
    // The process's start: signals, the watch link (socket transport), the core.
    static void startServing();

    void requestFullSync(const std::string& reason);
    ZNTSyncControllerRef syncController();
    bool isCurrentlySyncing() override { return isCurrentlySyncing_; }
    bool oldDatabaseExists() const;
    void watchUpdated();
    void startSyncTimer();
    void startUnlockTimer(double seconds);
    // One event of the matching stream, on the sync queue.
    void handleLaunchEventNamed(const std::string& name);
    void multiSaveBegan();
    void multiSaveFinished();

    bool serviceStartSessionError(const ZWServiceRef& service, const ZWSessionRef& session, KQErrorRef* error) override;
    ZWSessionRef serviceWillPreferSessionOverSession(const ZWServiceRef& service, const ZWSessionRef& preferred,
                                                     const ZWSessionRef& other) override;
    void serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                  const KQErrorRef& error) override;
    void serviceDidPairDevice(const ZWServiceRef& service) override;
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}

    void _scheduleRetrySync();
    double _nextDelay(int64_t failures) const;
    bool _shouldFakeFailure() const;
    void _checkServerStateOnStartup();

    // Server state, under the state lock (the retry handler reads from its own thread).
    int64_t failureCount() const;
    int64_t sessionEdition() const;
    double deltaRateEstimate() const;
    double fullRateEstimate() const;

    const ZWServiceRef& syncService() const { return syncService_; }
    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& unlockQueue() const { return unlockQueue_; }
    const std::shared_ptr<XTYSyncCoordinator>& xtySyncCoordinator() const { return xtySyncCoordinator_; }
    const std::shared_ptr<ZNTStatusReporter>& statusReporter() const { return statusReporter_; }
    ZNTPendrowSessionRef syncSession() const { return syncSession_; }
    std::string watchBuildVersion() const { return watchBuildVersion_; }

    // Tests: the sessions' shadow and store access instead of the process-wide ones.
    void setSessionSetUp(std::function<void(const ZNTPendrowSessionRef&)> setUp) { sessionSetUp_ = std::move(setUp); }

protected:
    KDSyncInterface() = default;

private:
    // Makes the three log facilities ("phone", "tl", "performance") before anything logs.
    static void _setupLogging();
    std::shared_ptr<KDSyncInterface> selfRef() { return std::static_pointer_cast<KDSyncInterface>(shared_from_this()); }
    void setUp();
    void _blockUntilUnlock();
    void _initSyncStore();
    void registerForCardfileKelpraNotifications();
    void setStateInteger(const std::string& key, int64_t value);
    void storeRates();

    std::atomic<bool> isCurrentlySyncing_{false};
    bool externalChangesGoingOn_ = false;  // unlock queue only
    ZWServiceRef syncService_;
    std::mutex controllerLock_;
    ZNTSyncControllerRef syncController_;
    KQQueueRef queue_;
    KQTimerSourceRef syncTimer_;    // sync queue only
    KQTimerSourceRef unlockTimer_;  // unlock queue only
    KQQueueRef unlockQueue_;
    mutable std::mutex stateLock_;  // the server state and the two estimates
    std::shared_ptr<JYWServerState> serverState_;
    ZNTPendrowSessionRef syncSession_;
    double deltaRateEstimate_ = KDDefaultRate;
    double fullRateEstimate_ = KDDefaultRate;
    std::string watchBuildVersion_;
    std::shared_ptr<XTYSyncCoordinator> xtySyncCoordinator_;
    std::shared_ptr<XTYServiceSyncSession> xtySyncSession_;  // sync queue only, but set from the coordinator's
    std::mutex coordinatorSessionLock_;
    std::shared_ptr<ZNTProgressReporter> preemptedSessionProgressReporter_;
    std::shared_ptr<ZNTStatusReporter> statusReporter_;
    std::vector<KQObserverToken> observerTokens_;
    std::vector<int> kelpraTokens_;
    std::function<void(const ZNTPendrowSessionRef&)> sessionSetUp_;
};
using KDSyncInterfaceRef = std::shared_ptr<KDSyncInterface>;

namespace kq::detail {
// Tests: forget the process's core so the next sharedInstance makes a new one.
void resetSharedSyncInterface();
}  // namespace kq::detail
