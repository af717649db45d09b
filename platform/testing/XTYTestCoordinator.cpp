/*
 * Calls a sync client's activity service and turns what comes back into event strings. A begin or
 * abort uses the current connection or opens one, and the answer closes that connection before the
 * event is logged. Progress calls arrive at an object exported on the same connection and end in
 * the same recorder. Separately, the switch-ID state is published through a notification.
 * Callbacks hold the coordinator weakly, and one mutex guards the connection, the events, the
 * handler and the notification token.
 */
#include "platform/testing/XTYTestCoordinator.h"

#include "platform/core/KQFormat.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(XTYTestCoordinator)

namespace {

class ProgressRecorder : public XTYActivityProgress {
public:
    explicit ProgressRecorder(std::weak_ptr<XTYTestCoordinator> owner) : owner_(std::move(owner)) {}
    void activityDidCompleteSending() override {
        if (auto o = owner_.lock()) o->_record("sending complete");
    }
    void activityDidUpdateProgress(float progress) override {
        // The text is rounded while the pointer passes the exact value: 0.333 is logged as
        // "progress 0.33" and kept as 0.333 in the progress list.
        if (auto o = owner_.lock()) o->_record(KQFormat("progress %.2f", progress), &progress);
    }

private:
    std::weak_ptr<XTYTestCoordinator> owner_;
};

// Success wins over any error that comes with it. A failure with domain "D" and code 5 gives
// "begin NO D 5", and one without an error gives "begin NO".
std::string answerText(const char* what, bool success, const KQErrorRef& error) {
    if (success) return std::string(what) + " YES";
    if (!error) return std::string(what) + " NO";
    return KQFormat("%s NO %@ %lld", what, error->domain(), static_cast<long long>(error->code()));
}

}  // namespace

std::shared_ptr<XTYTestCoordinator> XTYTestCoordinator::initWithServiceName(std::string serviceName) {
    auto coordinator = std::shared_ptr<XTYTestCoordinator>(new XTYTestCoordinator());
    coordinator->serviceName_ = std::move(serviceName);
    return coordinator;
}

XTYTestCoordinator::~XTYTestCoordinator() {
    if (connection_) connection_->invalidate();
    // -1 means setSwitchIDState() never registered a token, so there is nothing to cancel.
    if (switchIDToken_ != -1) KQKelpra::cancel(switchIDToken_);
}

// Returns the open connection or builds a new one. The lock covers the whole setup, so two callers
// at once cannot each open their own.
std::shared_ptr<KQQIPCConnection> XTYTestCoordinator::connection() {
    std::lock_guard lock(mutex_);
    if (connection_) return connection_;
    // In process it shows the daemon's entitlement; across processes the test
    // binary's own entitlements file must grant it.
    KQPeerIdentity daemon = KQQIPCTesting::currentProcessIdentity();
    daemon.entitlements.set(XTYCoordinatorEntitlement, true);
    auto connection = KQQIPCTesting::connectAs(serviceName_, std::move(daemon));
    connection->setRemoteObjectInterface(XTYActivityQIPCInterface());
    connection->setExportedInterface(XTYActivityProgressQIPCInterface());
    std::weak_ptr<XTYTestCoordinator> weak = std::static_pointer_cast<XTYTestCoordinator>(shared_from_this());
    connection->setExportedObject(std::shared_ptr<XTYActivityProgress>(std::make_shared<ProgressRecorder>(weak)));
    // Weak, because the handler is stored on the connection itself and a strong capture would keep
    // it alive.
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    connection->setInvalidationHandler([weak, weakConnection] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        // The comparison keeps a late invalidation of an old connection from clearing a newer one.
        if (self->connection_ == weakConnection.lock()) self->connection_.reset();
    });
    connection->resume();
    connection_ = connection;
    return connection;
}

void XTYTestCoordinator::answered(const std::shared_ptr<KQQIPCConnection>& connection) {
    // As the daemon does: the answer closes the connection.
    {
        std::lock_guard lock(mutex_);
        if (connection_ == connection) connection_.reset();
    }
    // Called after the lock is released, since the invalidation handler takes the same mutex and
    // would deadlock if it ran inside this call.
    connection->invalidate();
}

void XTYTestCoordinator::beginSyncSessionOfType(XTYSyncSessionType type, std::shared_ptr<XTYSyncOptions> options) {
    if (!options) options = XTYSyncOptions::init();
    // Written into the caller's own options object, replacing any session type already set there.
    options->setSyncSessionType(type);
    auto c = connection();
    std::weak_ptr<XTYTestCoordinator> weak = std::static_pointer_cast<XTYTestCoordinator>(shared_from_this());
    auto proxy = c->remoteObjectProxyWithErrorHandler<XTYActivity>([weak](KQErrorRef error) {
        if (auto self = weak.lock()) self->_record(KQFormat("begin error %lld", static_cast<long long>(error ? error->code() : 0)));
    });
    // Captures the connection itself, so the answer closes the one it came on and not whichever is
    // current by then.
    proxy->beginSyncWithOptionsCompletion(options, [weak, c](bool success, KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        // Closed before it is recorded, so a test woken by the answer opens a new one.
        self->answered(c);
        self->_record(answerText("begin", success, error));
    });
}

void XTYTestCoordinator::abortSyncSession() {
    // While a begin is still unanswered this returns the same connection, and whichever answer
    // comes first closes it for both.
    auto c = connection();
    std::weak_ptr<XTYTestCoordinator> weak = std::static_pointer_cast<XTYTestCoordinator>(shared_from_this());
    auto proxy = c->remoteObjectProxyWithErrorHandler<XTYActivity>([weak](KQErrorRef error) {
        if (auto self = weak.lock()) self->_record(KQFormat("abort error %lld", static_cast<long long>(error ? error->code() : 0)));
    });
    proxy->abortSyncWithCompletion([weak, c](bool success, KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        self->answered(c);
        self->_record(answerText("abort", success, error));
    });
}

void XTYTestCoordinator::dropConnection() {
    std::shared_ptr<KQQIPCConnection> c;
    {
        std::lock_guard lock(mutex_);
        // Leaves connection_ empty, so the next begin or abort opens a new connection. Nothing is
        // recorded here.
        c = std::move(connection_);
    }
    if (c) c->invalidate();
}

void XTYTestCoordinator::setSwitchIDState(uint64_t state) {
    {
        std::lock_guard lock(mutex_);
        // Registered on first use, then kept, so later states go through the same token.
        if (switchIDToken_ == -1) switchIDToken_ = KQKelpra::registerCheck(XTYLastSyncSwitchIDNotification);
        KQKelpra::setState(switchIDToken_, state);
    }
    // Posted after the state is set, so an observer woken by it reads the new value.
    KQKelpra::post(XTYLastSyncSwitchIDNotification);
}

void XTYTestCoordinator::publishRestriction() { setSwitchIDState(XTYLastSyncSwitchIDSyncing); }

// The 32-bit index is widened, leaving the upper half of the 64-bit state zero.
void XTYTestCoordinator::liftRestrictionWithSwitchIndex(uint32_t switchIndex) { setSwitchIDState(switchIndex); }

void XTYTestCoordinator::_record(std::string event, const float* progress) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        if (progress) progress_.push_back(*progress);
        // Copied under the lock and called outside it, so the handler may call events(),
        // clearEvents() or setEventHandler(). The event is already in the list by then.
        handler = handler_;
    }
    if (handler) handler(event);
}

std::vector<std::string> XTYTestCoordinator::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<float> XTYTestCoordinator::progressReports() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void XTYTestCoordinator::clearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
    progress_.clear();
}

void XTYTestCoordinator::setEventHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}
