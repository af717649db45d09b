#pragma once

// A client's view of the paired-sync coordinator's running sessions, over
// its progress service (the client needs the progress-observer entitlement).
//
// startObservingSyncSessionsWithCompletion checks in and answers the session
// running now (nullptr when none, the service refused or cannot be reached).
// From then on the delegate hears of each session the coordinator starts, each
// update (as an update from the session last heard of) and each end. A
// restarted or newly launched coordinator is checked in with again. The completion and every
// delegate call run on the main queue; the delegate is held weakly.

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYSyncSession.h"

class XTYSyncSessionObserver;

class XTYSyncSessionObserverDelegate {
public:
    virtual ~XTYSyncSessionObserverDelegate() = default;
    virtual void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                                        const XTYSyncSessionRef& session) {
        (void)observer, (void)session;
    }
    virtual void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                                     const std::shared_ptr<XTYSyncSessionUpdate>& update) {
        (void)observer, (void)update;
    }
    virtual void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                                             const XTYSyncSessionRef& session) {
        (void)observer, (void)session;
    }
};

class XTYSyncSessionObserver : public KQObject {
    KQ_CLASS(XTYSyncSessionObserver, KQObject)

public:
    static std::shared_ptr<XTYSyncSessionObserver> init();
    ~XTYSyncSessionObserver() override;

    std::shared_ptr<XTYSyncSessionObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XTYSyncSessionObserverDelegate> delegate) { delegate_.set(std::move(delegate)); }

    void startObservingSyncSessionsWithCompletion(std::function<void(XTYSyncSessionRef)> completion);
    // Ends the connection and the delegate calls for good.
    void invalidate();

    // ---- internal (the exported object forwards here, on the main queue)
    void _heard(int kind, XTYSyncSessionRef session);

protected:
    XTYSyncSessionObserver() = default;

private:
    KQGuardedWeak<XTYSyncSessionObserverDelegate> delegate_;
    std::shared_ptr<KQQIPCConnection> connection_;
    XTYSyncSessionRef last_;
    bool invalidated_ = false;
    int launchToken_ = -1;
};
