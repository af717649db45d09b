/*
 * Declares the objects that link the sync service, its sessions and the paired-sync coordinator to
 * the application store. One controller is the delegate of all three, so their callbacks meet in a
 * single object. A session object ties one ZWSession to one store transaction and one progress,
 * and reports progress to its delegate. The controller holds the current session object and keeps
 * separate mutexes for session and timer. Both classes have protected constructors, so other code
 * gets them from their factories, already owned by a shared_ptr.
 */
#pragma once

// The receiving side of the app registry's sync service and the daemon's
// client of the paired-sync coordinator. Each accepted session of the watch
// gets a QIJSyncSession that queues its changes in one store transaction and
// commits it (or rolls it back) at the session's end. A watchdog reports a
// paired-sync failure when no session starts within 60 s of a paired-sync
// request.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "platform/core/KQProgress.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"

// The watch's side has to open its session under exactly this name; the integration test does so
// through this constant.
inline constexpr const char QIJSyncServiceName[] = "com.orvane.private.meltra.appregistrysync";
inline constexpr const char QIJTwinSyncServiceName[] = "com.orvane.twinsync.veskaappregistry";
inline constexpr const char QIWSyncErrorDomain[] = "QIWSyncErrorDomain";
inline constexpr const char QIJAssistantSyncDataChangedNotification[] = "com.orvane.assistant.sync_data_changed";
// The codes are distinct and none of them is 0. The watchdog's is the negative one, the other
// three count up from 1.
inline constexpr int64_t QIWSyncErrorWatchdog = -1;
inline constexpr int64_t QIWSyncErrorMetadataMatches = 1;
inline constexpr int64_t QIWSyncErrorRestricted = 2;
inline constexpr int64_t QIWSyncErrorAlreadyInSession = 3;
inline constexpr double QIJTwinSyncWatchdogSeconds = 60;

class QIJSyncSession;

class QIJSyncSessionDelegate {
public:
    virtual ~QIJSyncSessionDelegate() = default;
    // The session comes by reference and without ownership, so an implementer that needs it after
    // the call has to hold a shared_ptr of its own.
    virtual void syncSessionDidUpdateProgress(QIJSyncSession& session) = 0;
};

class QIJSyncSession : public KQObject, public ZWSessionDelegate {
    KQ_CLASS(QIJSyncSession, KQObject)

public:
    static std::shared_ptr<QIJSyncSession> initWithSessionTransaction(
        ZWSessionRef session, std::shared_ptr<QIJApplicationStoreTransaction> transaction);

    bool isComplete() const;
    // This accessor and the two for progress and transaction return references to members without
    // taking mutex_. The pointers must therefore not be reassigned while another thread may be
    // reading them.
    const ZWSessionRef& session() const { return session_; }
    const std::shared_ptr<KQProgress>& progress() const { return progress_; }
    const std::shared_ptr<QIJApplicationStoreTransaction>& transaction() const { return transaction_; }
    // Only a weak reference is kept, so the delegate may be gone by the time there is progress to
    // report. It has to be locked and tested before each use.
    void setDelegate(std::weak_ptr<QIJSyncSessionDelegate> delegate);

    // The phone never sends: nothing is offered.
    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                           KQErrorRef* error) override;
    void syncSessionApplyChangesCompletion(const ZWSessionRef& session, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override;
    bool syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error) override;
    bool syncSessionRollbackChangesWithError(const ZWSessionRef& session, KQErrorRef* error) override;
    void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) override;

    std::string description() const override;

protected:
    QIJSyncSession() = default;

private:
    // Declared mutable so that const members such as isComplete() can lock it.
    mutable std::mutex mutex_;
    bool complete_ = false;
    ZWSessionRef session_;
    // Weak because the controller, itself a possible delegate, owns the session through
    // syncSession_. A shared_ptr here would close a cycle, and neither object would be freed.
    std::weak_ptr<QIJSyncSessionDelegate> delegate_;
    std::shared_ptr<KQProgress> progress_;
    std::shared_ptr<QIJApplicationStoreTransaction> transaction_;
};

class QIJSyncController : public KQObject,
                          public ZWServiceDelegate,
                          public QIJSyncSessionDelegate,
                          public XTYSyncCoordinatorDelegate {
    KQ_CLASS(QIJSyncController, KQObject)

public:
    static std::shared_ptr<QIJSyncController> initWithApplicationStore(std::shared_ptr<QIJApplicationStore> store);
    ~QIJSyncController() override;

    bool serviceStartSessionError(const ZWServiceRef& service, const ZWSessionRef& session, KQErrorRef* error) override;
    void serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                  const KQErrorRef& error) override;
    void syncSessionDidUpdateProgress(QIJSyncSession& session) override;
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    // Invalidation of a paired-sync session is ignored: this call neither cancels the watchdog nor
    // touches syncSession_.
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}

    // Static, so the answer can depend on the device passed in but not on the state of a
    // particular controller.
    static bool canCoordinateTwinSyncSessionForDevice(const VXPairedDeviceRegistry::DeviceRef& device);
    bool shouldStartSyncSessionError(const ZWSessionRef& session, KQErrorRef* error);
    bool shouldStartSyncSessionForReunionSyncError(const ZWSessionRef& session, KQErrorRef* error);
    void completeSessionWorkWithTwinSyncSuccessErrorNotifyAssistant(bool success, const KQErrorRef& error,
                                                                    bool notifyAssistant);

    void scheduleWatchdogTimer();
    void cancelWatchdogTimer();
    bool isWatchdogArmed() const;

    const std::shared_ptr<QIJApplicationStore>& applicationStore() const { return applicationStore_; }
    // Returned by value, unlike the accessors around it. The caller's copy keeps the session alive
    // even if the controller replaces or drops syncSession_ right afterwards.
    std::shared_ptr<QIJSyncSession> syncSession() const;
    const ZWServiceRef& service() const { return service_; }
    const std::shared_ptr<XTYSyncCoordinator>& twinSyncCoordinator() const { return twinSyncCoordinator_; }

protected:
    QIJSyncController() = default;

private:
    void setUp(std::shared_ptr<QIJApplicationStore> store);
    void lock_cancelWatchdogTimer();
    void twinSyncWatchdogTimerFired();
    void performBlockWithWatchdogTimerLock(const std::function<void()>& block);

    std::shared_ptr<QIJApplicationStore> applicationStore_;
    mutable std::mutex sessionMutex_;
    std::shared_ptr<QIJSyncSession> syncSession_;
    ZWServiceRef service_;
    KQQueueRef serviceQueue_;
    std::shared_ptr<XTYSyncCoordinator> twinSyncCoordinator_;
    // A std::mutex is not recursive, so code that runs while holding it, such as a block handed to
    // performBlockWithWatchdogTimerLock, must not call anything that takes it again on the same
    // thread.
    mutable std::mutex timerLock_;
    KQQueueRef twinSyncWatchdogQueue_;
    KQTimerSourceRef twinSyncWatchdogTimer_;
};

KQErrorRef QIJSyncError(int64_t code, const std::string& text);
