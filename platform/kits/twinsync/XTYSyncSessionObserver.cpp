/*
 * Keeps a client informed of sync sessions through one connection to the coordinator's progress
 * service. A start call checks in, asks for the running session and remembers it in last_; later
 * calls from the service arrive at Forwarder, which hops to the main queue and hands them to
 * _heard, which updates last_ and tells the delegate. An interruption or a launch notification
 * runs the start call again without a completion. The fields carry no lock and the handlers touch
 * them on the main queue, so start and invalidate belong there too.
 */
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"

#include <utility>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(XTYSyncSessionObserver)

namespace {

enum Kind { kStarted, kUpdated, kInvalidated };

// What the connection exports: the service's calls, moved to the main queue.
class Forwarder : public XTYSyncSessionObserverInterface {
public:
    // Weak, because the observer owns the connection that is given this object; a strong pointer
    // back could keep the observer alive through its own connection.
    explicit Forwarder(std::weak_ptr<XTYSyncSessionObserver> target) : target_(std::move(target)) {}
    void syncSessionWillStart(XTYSyncSessionRef session) override { post(kStarted, std::move(session)); }
    void updateSyncSession(XTYSyncSessionRef session) override { post(kUpdated, std::move(session)); }
    void invalidateSyncSession(XTYSyncSessionRef session) override { post(kInvalidated, std::move(session)); }

private:
    void post(int kind, XTYSyncSessionRef session) {
        // Copies the weak pointer rather than capturing this, so a queued call needs neither
        // Forwarder nor the observer to be alive when it runs.
        KQQueue::main()->async([target = target_, kind, session = std::move(session)] {
            if (auto observer = target.lock()) observer->_heard(kind, session);
        });
    }
    std::weak_ptr<XTYSyncSessionObserver> target_;
};

}  // namespace

std::shared_ptr<XTYSyncSessionObserver> XTYSyncSessionObserver::init() {
    return std::shared_ptr<XTYSyncSessionObserver>(new XTYSyncSessionObserver());
}

XTYSyncSessionObserver::~XTYSyncSessionObserver() {
    // -1 means no registration is held.
    if (launchToken_ != -1) KQKelpra::cancel(launchToken_);
    if (connection_) connection_->invalidate();
}

void XTYSyncSessionObserver::startObservingSyncSessionsWithCompletion(std::function<void(XTYSyncSessionRef)> completion) {
    // Each answer goes through done, which queues it, so the completion does not run inside the
    // start call even when the observer is already invalidated. The restarts pass nullptr, hence
    // the check.
    auto done = [completion = std::move(completion)](XTYSyncSessionRef session) {
        KQQueue::main()->async([completion, session] {
            if (completion) completion(session);
        });
    };
    if (invalidated_) return done(nullptr);
    std::weak_ptr<XTYSyncSessionObserver> weak = std::static_pointer_cast<XTYSyncSessionObserver>(shared_from_this());
    // Registered once: a restart finds the token set and skips this.
    if (launchToken_ == -1)
        // The coordinator is off until a watch pairs: check in again each time it launches.
        launchToken_ = KQKelpra::registerDispatch(XTYDaemonDidLaunchKelpraNotification, KQQueue::main(), [weak](int) {
            auto self = weak.lock();
            if (!self || self->invalidated_) return;
            if (self->connection_) self->connection_->invalidate();
            // The start call builds a connection only when this is empty, so without the reset it
            // would reuse the invalidated one.
            self->connection_.reset();
            self->startObservingSyncSessionsWithCompletion(nullptr);
        });
    if (!connection_) {
        connection_ = KQQIPCConnection::initWithServiceName(XTYProgressConnServiceName);
        connection_->setRemoteObjectInterface(XTYSyncSessionProviderQIPCInterface());
        connection_->setExportedInterface(XTYSyncSessionObserverQIPCInterface());
        connection_->setExportedObject(std::shared_ptr<XTYSyncSessionObserverInterface>(std::make_shared<Forwarder>(weak)));
        // A restarted coordinator knows no observers: check in again.
        connection_->setInterruptionHandler([weak] {
            KQQueue::main()->async([weak] {
                if (auto self = weak.lock(); self && !self->invalidated_) self->startObservingSyncSessionsWithCompletion(nullptr);
            });
        });
        connection_->resume();
    }
    // Two calls go through the proxy and share this error handler; the flag lets only the first
    // error answer nullptr.
    auto failed = std::make_shared<bool>(false);
    auto provider = connection_->remoteObjectProxyWithErrorHandler<XTYSyncSessionProviderInterface>(
        [done, failed, weak](KQErrorRef) {
            if (*failed) return;
            *failed = true;
            done(nullptr);
        });
    // The request is sent only after the service accepts the check-in. Capturing provider keeps
    // the proxy for that second call.
    provider->checkin([provider, done, weak](bool entitled) {
        if (!entitled) return done(nullptr);
        provider->requestActiveSyncSessionWithCompletion(
            [done, weak](XTYSyncSessionRef session, std::optional<KQSet>, KQErrorRef) {
                // Queued ahead of done, so last_ is already set when the completion runs, and a
                // later update is measured from this session.
                KQQueue::main()->async([weak, session] {
                    if (auto self = weak.lock()) self->last_ = session;
                });
                done(session);
            });
    });
}

void XTYSyncSessionObserver::invalidate() {
    invalidated_ = true;
    // The token is cleared as it is cancelled, so the destructor does not cancel it again.
    if (launchToken_ != -1) KQKelpra::cancel(std::exchange(launchToken_, -1));
    if (connection_) connection_->invalidate();
    connection_.reset();
}

void XTYSyncSessionObserver::_heard(int kind, XTYSyncSessionRef session) {
    // A call may already be queued on the main queue when invalidate runs; it is dropped here.
    if (invalidated_) return;
    auto delegate = delegate_.lock();
    auto self = std::static_pointer_cast<XTYSyncSessionObserver>(shared_from_this());
    switch (kind) {
    case kStarted:
        // last_ is updated with or without a delegate, so one set later still gets updates with
        // the right original session.
        last_ = session;
        if (delegate) delegate->syncSessionObserverReceivedSyncSession(self, session);
        break;
    case kUpdated: {
        // Must be built before last_ is overwritten. After a start with A and updates B and C, the
        // delegate gets A to B, then B to C.
        auto update = XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(last_, session);
        last_ = session;
        if (delegate) delegate->syncSessionObserverDidReceiveUpdate(self, update);
        break;
    }
    default:
        // With last_ empty, the next session's updates cannot be measured from the ended one.
        last_.reset();
        if (delegate) delegate->syncSessionObserverDidInvalidateSyncSession(self, session);
    }
}
