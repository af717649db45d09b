#pragma once

// The calendar daemon's sync controller: owns the companion-sync service on
// "com.orvane.private.meltra.datebooksync" (the phone is the master store),
// decides for each session the service wants whether there is anything to
// send and of which kind (reset, nightly, delta), prepares it (change
// supplier, time-out from the statistics, synthetic progress, metadata,
// serializer), and when it ends updates the statistics and the retry state
// kept in the tiny store, scheduling a retry with back-off on failure.
// Incoming objects reach the calendar store through it; it also makes the
// mutation endpoint and the status service.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncSession.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/notify/KQNotificationCenter.h"

class ZAVEnvironment;
class ZAVProgressLiar;
class ZAVRPCEndpoint;
class ZAVStatTracker;
class ZAVStatusReporter;
class XTYServiceSyncSession;

inline constexpr const char ZAVSyncServiceName[] = "com.orvane.private.meltra.datebooksync";
inline constexpr const char ZAVRetryActivityIdentifier[] = "com.orvane.datebooksync.retry";
inline constexpr const char ZAVRetryMustBeResetKey[] = "RetryMustBeReset";
inline constexpr double ZAVMaximumSessionTimeout = 14400;
inline constexpr double ZAVLongSessionTimeout = 144000;
inline constexpr int64_t ZAVDefaultMaxDeltaRetries = 10;
inline constexpr uint32_t ZAVSessionStartTrace = 0x2BBF0014;
inline constexpr uint32_t ZAVSessionEndTrace = 0x2BBF0018;

class ZAVSyncController : public KQObject,
                          public ZAVSyncControlling,
                          public ZWServiceDelegate,
                          public ZAVChangeObserverDelegate {
    KQ_CLASS(ZAVSyncController, KQObject)

public:
    static std::shared_ptr<ZAVSyncController> initWithEnvironment(const std::shared_ptr<ZAVEnvironment>& environment);
    ~ZAVSyncController() override;

    // Opens and resumes the service; once. Paired sync's full and reunion
    // requests made before are remembered and issued then.
    void start();
    void setNeedsFullSync();
    void setNeedsReunionSync();
    static int64_t maxDeltaRetries();
    void scheduleRetry();
    void clearRetryState();
    void bumpFaultsAndScheduleRetry();

    // What the sessions need of the controller.
    std::shared_ptr<ZAVEventStore> eventStore() override { return eventStore_; }
    void createOrUpdateZWObjectStoreSession(const std::vector<ZWChangeRef>& objects,
                                            const std::shared_ptr<KQCalendarStore>& store,
                                            const ZWSessionRef& session) override;
    void deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>& store) override;
    void removeAllItems() override;

    // The service's delegate, on `queue`.
    bool serviceStartSessionError(const ZWServiceRef& service, const ZWSessionRef& session, KQErrorRef* error) override;
    ZWSessionRef serviceWillPreferSessionOverSession(const ZWServiceRef& service, const ZWSessionRef& preferred,
                                                     const ZWSessionRef& other) override;
    void serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                  const KQErrorRef& error) override;
    void serviceDidPairDevice(const ZWServiceRef& service) override;

    // The change observer's delegate.
    void changeObserverDidObserveChanges(ZAVChangeObserver& observer) override;
    void changeObserverDidObserveNightlySync(ZAVChangeObserver& observer) override;
    void changeObserverDidObserveResetSync(ZAVChangeObserver& observer) override;
    void changeObserverDidObserveMigration(ZAVChangeObserver& observer) override;

    bool _clearToDeltaSync();
    static bool _shouldFakeFailure();
    // Seconds before retry number `faults`, with ±20 % jitter.
    static double _nextDelay(int64_t faults);
    void _retrySync();
    void _retrySession(const ZWSessionRef& session);
    void _deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>& store);

    // Nil until started.
    ZWServiceRef syncService() const;
    const std::shared_ptr<ZAVChangeObserver>& observer() const { return observer_; }
    const std::shared_ptr<ZAVRPCEndpoint>& rpcEndpoint() const { return rpcEndpoint_; }
    const std::shared_ptr<ZAVStatusReporter>& statusReporter() const { return statusReporter_; }
    const std::shared_ptr<ZAVStatTracker>& resetTimeoutTracker() const { return resetTimeoutTracker_; }
    const std::shared_ptr<ZAVStatTracker>& deltaTimeoutTracker() const { return deltaTimeoutTracker_; }
    const std::shared_ptr<ZAVStatTracker>& nightlyTimeoutTracker() const { return nightlyTimeoutTracker_; }
    const KQQueueRef& queue() const { return queue_; }
    bool isNightlySync() const { return isNightlySync_.load(); }
    bool isStarted() const { return syncService() != nullptr; }

protected:
    ZAVSyncController() = default;

private:
    std::shared_ptr<ZAVSyncController> selfRef() { return std::static_pointer_cast<ZAVSyncController>(shared_from_this()); }
    void _setClipping(ZAVStatTracker& tracker);
    void _registerForNotifications();
    void _unregisterForNotifications();
    int64_t faultCount();
    int64_t retryMustBeReset();
    void setRetryMustBeReset(int64_t value);
    // Tells paired sync that calendar has nothing to do now.
    void declineSession();
    std::shared_ptr<XTYServiceSyncSession> twinSyncSession();

    mutable std::mutex serviceMutex_;
    ZWServiceRef syncService_;  // under serviceMutex_; set once by start
    std::shared_ptr<ZAVEventStore> eventStore_;
    std::shared_ptr<ZAVChangeObserver> observer_;
    std::shared_ptr<ZAVSyncSession> syncSession_;  // queue only
    std::function<void()> completion_;            // queue only
    std::atomic<bool> isNightlySync_{false};
    KQQueueRef queue_;
    std::shared_ptr<ZAVStatTracker> resetTimeoutTracker_;
    std::shared_ptr<ZAVStatTracker> deltaTimeoutTracker_;
    std::shared_ptr<ZAVStatTracker> nightlyTimeoutTracker_;
    std::shared_ptr<ZAVRPCEndpoint> rpcEndpoint_;
    std::shared_ptr<ZAVProgressLiar> preemptedSessionProgressLiar_;  // queue only
    std::shared_ptr<ZAVStatusReporter> statusReporter_;
    std::weak_ptr<ZAVEnvironment> environment_;
    KQObserverToken retryObservation_;
    std::once_flag startOnce_;
    std::atomic<bool> pendingFullSync_{false};
    std::atomic<bool> pendingReunionSync_{false};
};
