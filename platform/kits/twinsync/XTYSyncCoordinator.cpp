#include "platform/kits/twinsync/XTYSyncCoordinator.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(XTYServiceSyncSession)
KQ_REGISTER_CLASS(XTYSyncCoordinator)

XTYSyncRestriction XTYSyncRestrictionForLastSyncSwitchIDState(uint64_t state) {
    return state == XTYLastSyncSwitchIDSyncing ? XTYSyncRestriction::LimitPush : XTYSyncRestriction::None;
}

// ---- session

std::shared_ptr<XTYServiceSyncSession> XTYServiceSyncSession::_init(std::weak_ptr<XTYSyncCoordinator> coordinator,
                                                                    std::shared_ptr<XTYSyncOptions> options) {
    auto session = std::shared_ptr<XTYServiceSyncSession>(new XTYServiceSyncSession());
    session->coordinator_ = std::move(coordinator);
    session->options_ = options ? std::move(options) : XTYSyncOptions::init();
    return session;
}

namespace {

template <class F>
void onCoordinatorQueue(const std::weak_ptr<XTYSyncCoordinator>& weak, std::shared_ptr<XTYServiceSyncSession> session,
                        F f) {
    auto coordinator = weak.lock();
    if (!coordinator) return;
    coordinator->queue()->async([coordinator, session = std::move(session), f = std::move(f)] { f(*coordinator, session.get()); });
}

}  // namespace

void XTYServiceSyncSession::reportProgress(double progress) {
    onCoordinatorQueue(coordinator_, std::static_pointer_cast<XTYServiceSyncSession>(shared_from_this()),
                       [progress](XTYSyncCoordinator& c, const XTYServiceSyncSession* s) { c._queue_progress(s, progress); });
}

void XTYServiceSyncSession::syncDidCompleteSending() {
    onCoordinatorQueue(coordinator_, std::static_pointer_cast<XTYServiceSyncSession>(shared_from_this()),
                       [](XTYSyncCoordinator& c, const XTYServiceSyncSession* s) { c._queue_completeSending(s); });
}

void XTYServiceSyncSession::syncDidComplete() {
    onCoordinatorQueue(coordinator_, std::static_pointer_cast<XTYServiceSyncSession>(shared_from_this()),
                       [](XTYSyncCoordinator& c, const XTYServiceSyncSession* s) { c._queue_finish(s, true, nullptr); });
}

void XTYServiceSyncSession::syncDidFailWithError(KQErrorRef error) {
    onCoordinatorQueue(coordinator_, std::static_pointer_cast<XTYServiceSyncSession>(shared_from_this()),
                       [error](XTYSyncCoordinator& c, const XTYServiceSyncSession* s) { c._queue_finish(s, false, error); });
}

std::string XTYServiceSyncSession::description() const {
    return KQFormat("<%@ %p; type=%@>", className(), static_cast<const void*>(this),
                            KQStringfromXTYSyncSessionType(syncSessionType()));
}

// ---- coordinator

namespace {

// Exported on each of the coordinator's connections; holds the coordinator weakly.
class ActivityServer : public XTYActivity {
public:
    ActivityServer(std::weak_ptr<XTYSyncCoordinator> owner, std::weak_ptr<KQQIPCConnection> connection)
        : owner_(std::move(owner)), connection_(std::move(connection)) {}

    void beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions> options,
                                        std::function<void(bool, KQErrorRef)> completion) override {
        auto owner = owner_.lock();
        auto connection = connection_.lock();
        if (!owner || !connection) return completion(false, KQError::make(KQBaseErrorDomain, KQQIPCConnectionInvalid));
        owner->queue()->async([owner, connection, options = std::move(options), completion = std::move(completion)] {
            owner->_queue_begin(connection, options, completion);
        });
    }

    void abortSyncWithCompletion(std::function<void(bool, KQErrorRef)> completion) override {
        auto owner = owner_.lock();
        if (!owner) return completion(true, nullptr);
        owner->queue()->async([owner, completion = std::move(completion)] { owner->_queue_abort(completion); });
    }

private:
    std::weak_ptr<XTYSyncCoordinator> owner_;
    std::weak_ptr<KQQIPCConnection> connection_;
};

}  // namespace

struct XTYSyncCoordinator::Active {
    std::shared_ptr<XTYServiceSyncSession> session;
    std::shared_ptr<KQQIPCConnection> connection;
    KQOnceCallback<bool, KQErrorRef> reply;
    bool sentCompleteSending = false;
};

std::shared_ptr<XTYSyncCoordinator> XTYSyncCoordinator::syncCoordinatorWithServiceName(std::string serviceName) {
    auto coordinator = std::shared_ptr<XTYSyncCoordinator>(new XTYSyncCoordinator());
    coordinator->serviceName_ = std::move(serviceName);
    coordinator->queue_ = KQQueue::serial("com.orvane.twinsync.coordinator." + coordinator->serviceName_);
    std::weak_ptr<XTYSyncCoordinator> weak = coordinator;
    coordinator->restrictionToken_ =
        KQKelpra::registerDispatch(XTYLastSyncSwitchIDNotification, coordinator->queue_, [weak](int) {
            if (auto self = weak.lock()) self->_queue_readRestriction(true);
        });
    coordinator->_queue_readRestriction(false);
    coordinator->listener_ = KQQIPCListener::initWithServiceName(coordinator->serviceName_);
    coordinator->listener_->setDelegate(weak);
    coordinator->listener_->setTargetQueue(coordinator->queue_);
    coordinator->listener_->resume();
    KQLogInfo(XTYLogFacility(), "Serving sync activity %{public}@", coordinator->serviceName_);
    return coordinator;
}

XTYSyncCoordinator::~XTYSyncCoordinator() {
    if (restrictionToken_ != -1) KQKelpra::cancel(restrictionToken_);
    if (listener_) listener_->invalidate();
    if (active_ && active_->connection) active_->connection->invalidate();
}

void XTYSyncCoordinator::invalidate() {
    auto self = std::static_pointer_cast<XTYSyncCoordinator>(shared_from_this());
    queue_->async([self] {
        if (self->invalidated_) return;
        self->invalidated_ = true;
        if (self->restrictionToken_ != -1) KQKelpra::cancel(self->restrictionToken_);
        self->restrictionToken_ = -1;
        if (self->listener_) self->listener_->invalidate();
        auto connection = self->active_ ? self->active_->connection : nullptr;
        self->_queue_end(false, XTYErrorForCode(XTYErrorSessionAborted));
        if (connection) connection->invalidate();
    });
}

XTYSyncRestriction XTYSyncCoordinator::syncRestriction() const {
    std::lock_guard lock(mutex_);
    return restriction_;
}

std::shared_ptr<XTYServiceSyncSession> XTYSyncCoordinator::activeSyncSession() const {
    std::lock_guard lock(mutex_);
    return session_;
}

void XTYSyncCoordinator::_queue_readRestriction(bool tell) {
    uint64_t state = 0;
    if (restrictionToken_ == -1 || KQKelpra::getState(restrictionToken_, &state) != KQKelpraStatus::OK) state = 0;
    auto restriction = XTYSyncRestrictionForLastSyncSwitchIDState(state);
    {
        std::lock_guard lock(mutex_);
        if (restriction == restriction_) return;
        restriction_ = restriction;
    }
    if (!tell || invalidated_) return;
    if (auto d = delegate()) d->syncCoordinatorDidChangeSyncRestriction(std::static_pointer_cast<XTYSyncCoordinator>(shared_from_this()));
}

bool XTYSyncCoordinator::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                           const std::shared_ptr<KQQIPCConnection>& connection) {
    const KQValue entitled = connection->valueForEntitlement(XTYCoordinatorEntitlement);
    if (!entitled.isNumber() || !entitled.boolValue()) {
        KQCallerLogError(XTYLogFacility(), "Refusing %{public}@ on %{public}@: missing entitlement %{public}@",
                         connection->description(), serviceName_, std::string(XTYCoordinatorEntitlement));
        connection->invalidate();
        return false;
    }
    std::weak_ptr<XTYSyncCoordinator> weak = std::static_pointer_cast<XTYSyncCoordinator>(shared_from_this());
    connection->setExportedInterface(XTYActivityQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYActivity>(std::make_shared<ActivityServer>(weak, connection)));
    connection->setRemoteObjectInterface(XTYActivityProgressQIPCInterface());
    const KQQIPCConnection* raw = connection.get();
    auto ended = [weak, raw] {
        if (auto self = weak.lock()) self->queue()->async([self, raw] { self->_queue_connectionEnded(raw); });
    };
    connection->setInterruptionHandler(ended);
    connection->setInvalidationHandler(ended);
    connection->resume();
    return true;
}

void XTYSyncCoordinator::_queue_begin(const std::shared_ptr<KQQIPCConnection>& connection,
                                      std::shared_ptr<XTYSyncOptions> options,
                                      std::function<void(bool, KQErrorRef)> reply) {
    if (invalidated_) return reply(false, XTYErrorForCode(XTYErrorSessionAborted));
    // The coordinator lost track of the old session; its view wins.
    if (active_) _queue_end(false, XTYErrorForCode(XTYErrorSessionAborted));
    auto self = std::static_pointer_cast<XTYSyncCoordinator>(shared_from_this());
    active_ = std::make_unique<Active>();
    active_->session = XTYServiceSyncSession::_init(self, std::move(options));
    active_->connection = connection;
    active_->reply = KQOnceCallback<bool, KQErrorRef>(std::move(reply), "beginSyncWithOptions:completion:");
    {
        std::lock_guard lock(mutex_);
        session_ = active_->session;
    }
    KQLogDefault(XTYLogFacility(), "Beginning %{public}@ sync session for %{public}@",
                 KQStringfromXTYSyncSessionType(active_->session->syncSessionType()), serviceName_);
    if (auto d = delegate()) d->syncCoordinatorBeginSyncSession(self, active_->session);
}

void XTYSyncCoordinator::_queue_abort(std::function<void(bool, KQErrorRef)> reply) {
    if (active_) {
        KQLogDefault(XTYLogFacility(), "Coordinator aborted the sync session of %{public}@", serviceName_);
        _queue_end(false, XTYErrorForCode(XTYErrorSessionAborted));
    }
    reply(true, nullptr);
}

void XTYSyncCoordinator::_queue_connectionEnded(const KQQIPCConnection* connection) {
    if (!active_ || active_->connection.get() != connection) return;
    KQLogDefault(XTYLogFacility(), "Coordinator connection of %{public}@ went away during a session", serviceName_);
    _queue_end(false, KQError::make(KQBaseErrorDomain, KQQIPCConnectionInterrupted));
}

void XTYSyncCoordinator::_queue_progress(const XTYServiceSyncSession* session, double progress) {
    if (!active_ || active_->session.get() != session) return;
    if (auto proxy = active_->connection->remoteObjectProxy<XTYActivityProgress>())
        proxy->activityDidUpdateProgress(static_cast<float>(progress));
}

void XTYSyncCoordinator::_queue_completeSending(const XTYServiceSyncSession* session) {
    if (!active_ || active_->session.get() != session || active_->sentCompleteSending) return;
    active_->sentCompleteSending = true;
    if (auto proxy = active_->connection->remoteObjectProxy<XTYActivityProgress>()) proxy->activityDidCompleteSending();
}

void XTYSyncCoordinator::_queue_finish(const XTYServiceSyncSession* session, bool success, KQErrorRef error) {
    if (!active_ || active_->session.get() != session) {
        KQLogDefault(XTYLogFacility(), "Ignoring the completion of a sync session that already ended");
        return;
    }
    _queue_end(success, std::move(error));
}

void XTYSyncCoordinator::_queue_end(bool success, KQErrorRef error) {
    if (!active_) return;
    auto active = std::move(active_);
    {
        std::lock_guard lock(mutex_);
        session_.reset();
    }
    active->reply(success, std::move(error));
    if (auto d = delegate())
        d->syncCoordinatorDidInvalidateSyncSession(std::static_pointer_cast<XTYSyncCoordinator>(shared_from_this()),
                                                   active->session);
}
