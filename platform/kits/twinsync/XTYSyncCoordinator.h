#pragma once

// The client side of paired sync: a sync daemon serves its activity service
// under the name of its registration file and the coordinator begins and
// aborts the daemon's part of each session through it.
//
// One begin opens one session. The begin's reply is held until the session
// completes or fails, because the coordinator closes the connection as soon
// as that reply arrives and progress travels on the same connection. A
// session ends when its completion was sent, when the coordinator aborts it
// or a new begin replaces it, or when the coordinator's connection goes
// away; at its end the delegate hears didInvalidateSyncSession once and
// activeSyncSession becomes nil. Reports after the end go nowhere.
//
// The sync restriction follows the state of XTYLastSyncSwitchIDNotification:
// all ones (a session is starting or running) is LimitPush, anything else
// (the switch index of the last completed sync) is None.
//
// Every delegate call runs on the coordinator's own serial queue; the
// delegate is held weakly.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"

enum class XTYSyncRestriction : uint64_t { None = 0, LimitPush = 1 };

// What the coordinator publishes while a session starts or runs.
inline constexpr uint64_t XTYLastSyncSwitchIDSyncing = ~uint64_t(0);
XTYSyncRestriction XTYSyncRestrictionForLastSyncSwitchIDState(uint64_t state);

// The begin's failure when the coordinator aborted the session or began another.
inline constexpr int64_t XTYErrorSessionAborted = 5;

class XTYSyncCoordinator;

class XTYServiceSyncSession : public KQObject {
    KQ_CLASS(XTYServiceSyncSession, KQObject)

public:
    XTYSyncSessionType syncSessionType() const { return options_->syncSessionType(); }
    const std::shared_ptr<XTYSyncOptions>& options() const { return options_; }

    // Any thread; each goes to the coordinator in call order.
    void reportProgress(double progress);
    void syncDidCompleteSending();
    void syncDidComplete();
    void syncDidFailWithError(KQErrorRef error);

    std::string description() const override;

    // ---- internal (the coordinator's queue)
    static std::shared_ptr<XTYServiceSyncSession> _init(std::weak_ptr<XTYSyncCoordinator> coordinator,
                                                         std::shared_ptr<XTYSyncOptions> options);

protected:
    XTYServiceSyncSession() = default;

private:
    std::weak_ptr<XTYSyncCoordinator> coordinator_;
    std::shared_ptr<XTYSyncOptions> options_;
};

class XTYSyncCoordinatorDelegate {
public:
    virtual ~XTYSyncCoordinatorDelegate() = default;
    virtual void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) = 0;
    virtual void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                         const std::shared_ptr<XTYServiceSyncSession>& session) = 0;
    virtual void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
        (void)coordinator;
    }
};

class XTYSyncCoordinator : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(XTYSyncCoordinator, KQObject)

public:
    // Serves `serviceName` at once and follows the restriction.
    static std::shared_ptr<XTYSyncCoordinator> syncCoordinatorWithServiceName(std::string serviceName);
    ~XTYSyncCoordinator() override;

    const std::string& serviceName() const { return serviceName_; }
    std::shared_ptr<XTYSyncCoordinatorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XTYSyncCoordinatorDelegate> delegate) { delegate_.set(std::move(delegate)); }

    XTYSyncRestriction syncRestriction() const;
    std::shared_ptr<XTYServiceSyncSession> activeSyncSession() const;

    // Stops serving; an active session ends.
    void invalidate();

    const KQQueueRef& queue() const { return queue_; }

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // ---- internal (on the queue)
    void _queue_begin(const std::shared_ptr<KQQIPCConnection>& connection, std::shared_ptr<XTYSyncOptions> options,
                      std::function<void(bool, KQErrorRef)> reply);
    void _queue_abort(std::function<void(bool, KQErrorRef)> reply);
    void _queue_connectionEnded(const KQQIPCConnection* connection);
    void _queue_progress(const XTYServiceSyncSession* session, double progress);
    void _queue_completeSending(const XTYServiceSyncSession* session);
    void _queue_finish(const XTYServiceSyncSession* session, bool success, KQErrorRef error);

protected:
    XTYSyncCoordinator() = default;

private:
    struct Active;
    void _queue_readRestriction(bool tell);
    // Ends the active session; the begin's reply gets (success, error) unless already sent.
    void _queue_end(bool success, KQErrorRef error);

    std::string serviceName_;
    KQQueueRef queue_;
    KQGuardedWeak<XTYSyncCoordinatorDelegate> delegate_;
    std::shared_ptr<KQQIPCListener> listener_;
    int restrictionToken_ = -1;
    mutable std::mutex mutex_;  // the two fields below, read from any thread
    XTYSyncRestriction restriction_ = XTYSyncRestriction::None;
    std::shared_ptr<XTYServiceSyncSession> session_;
    std::unique_ptr<Active> active_;  // queue only
    bool invalidated_ = false;        // queue only
};
