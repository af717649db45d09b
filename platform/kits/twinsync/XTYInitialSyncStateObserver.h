#pragma once

// A client's view of the coordinator's recorded sync state, over the
// initial-sync-state service.
//
// Queries answer (complete, error): a connection failure answers NO with
// the connection's error; an answer without an entry for the identifier
// answers NO without error. The three queries read the coordinator's entry:
// requestSyncState... its hasCompletedSync, the two initial ones its
// hasCompletedInitialSync (the coordinator records no separate
// non-migration state).
//
// Delegate signals: a completion the coordinator records reaches
// syncDidComplete and then initialSyncDidComplete; a reset reaches
// syncDidReset; when the coordinator's connection broke or the coordinator
// (re)launched, clientCanRetryFailedRequests. Every completion and delegate
// call runs on the observer's own serial queue; the delegate is held weakly.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"

class XTYInitialSyncStateObserver;

class XTYInitialSyncStateObserverDelegate {
public:
    virtual ~XTYInitialSyncStateObserverDelegate() = default;
    virtual void initialSyncStateObserverClientCanRetryFailedRequests(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer) {
        (void)observer;
    }
    virtual void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) {
        (void)observer, (void)pairingIdentifier;
    }
    virtual void initialSyncStateObserverSyncDidResetForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) {
        (void)observer, (void)pairingIdentifier;
    }
    virtual void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) {
        (void)observer, (void)pairingIdentifier;
    }
};

class XTYInitialSyncStateObserver : public KQObject {
    KQ_CLASS(XTYInitialSyncStateObserver, KQObject)

public:
    using Completion = std::function<void(bool complete, KQErrorRef error)>;

    // Connects at once and registers for the coordinator's signals.
    static std::shared_ptr<XTYInitialSyncStateObserver> initWithDelegate(
        std::weak_ptr<XTYInitialSyncStateObserverDelegate> delegate);
    ~XTYInitialSyncStateObserver() override;

    std::shared_ptr<XTYInitialSyncStateObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XTYInitialSyncStateObserverDelegate> delegate) { delegate_.set(std::move(delegate)); }

    void requestSyncStateForPairingIdentifierCompletion(const KQUUID& pairingIdentifier, Completion completion);
    void requestInitialSyncStateForPairingIdentifierCompletion(const KQUUID& pairingIdentifier, Completion completion);
    void requestInitialNonMigrationSyncStateForPairingIdentifierCompletion(const KQUUID& pairingIdentifier,
                                                                          Completion completion);

    // Ends the connection and the signals for good.
    void invalidate();

    const KQQueueRef& queue() const { return queue_; }

    // ---- internal (the exported object forwards here, on the queue)
    void _didUpdateSync(const KQUUID& pairingID);
    void _didResetSync(const KQUUID& pairingID);

protected:
    XTYInitialSyncStateObserver();

private:
    enum class Query { Sync, InitialSync };
    void request(const KQUUID& pairingIdentifier, Query query, Completion completion);
    // On the queue.
    std::shared_ptr<KQQIPCConnection> _queue_connection();
    void _queue_connectionBroke(const std::shared_ptr<KQQIPCConnection>& connection, bool invalidated);
    void _queue_tellCanRetry();
    template <class F>
    void tellDelegate(F&& f);

    KQQueueRef queue_;
    KQGuardedWeak<XTYInitialSyncStateObserverDelegate> delegate_;
    std::shared_ptr<KQQIPCConnection> connection_;  // queue only
    bool invalidated_ = false;                      // queue only
    int launchToken_ = -1;
};
