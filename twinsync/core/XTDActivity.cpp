#include "twinsync/core/XTDActivity.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQApplicationLauncher.h"

KQ_REGISTER_CLASS(XTDActivity)
KQ_REGISTER_CLASS(XTDServiceProgressDelegate)
KQ_REGISTER_SECURE_CODING(XTDProgress)

namespace {
const KQLogHandle& log() { return XTYDaemonLogFacility(); }
}  // namespace

// ---- XTDServiceProgressDelegate

std::shared_ptr<XTDServiceProgressDelegate> XTDServiceProgressDelegate::init() {
    return std::shared_ptr<XTDServiceProgressDelegate>(new XTDServiceProgressDelegate());
}

void XTDServiceProgressDelegate::activityDidCompleteSending() {
    if (auto s = service()) s->progressDelegateDidCompleteSending();
}

void XTDServiceProgressDelegate::activityDidUpdateProgress(float progress) {
    if (auto s = service()) s->progressDelegateDidUpdateProgress(progress);
}

// ---- XTDProgress

std::shared_ptr<XTDProgress> XTDProgress::init() { return std::shared_ptr<XTDProgress>(new XTDProgress()); }

std::shared_ptr<XTDProgress> XTDProgress::initWithCoder(KQCoder& coder) {
    auto p = init();
    p->activityProgress_ = coder.decodeFloatForKey("activityProgress");
    p->total_ = coder.decodeUInt64ForKey("totalActivityCount");
    p->completed_ = coder.decodeUInt64ForKey("completedActivityCount");
    return p;
}

void XTDProgress::encodeWithCoder(KQCoder& coder) const {
    coder.encodeFloatForKey(activityProgress_, "activityProgress");
    coder.encodeUInt64ForKey(total_, "totalActivityCount");
    coder.encodeUInt64ForKey(completed_, "completedActivityCount");
}

std::shared_ptr<KQObject> XTDProgress::copy() const {
    auto p = init();
    p->activityProgress_ = activityProgress_;
    p->total_ = total_;
    p->completed_ = completed_;
    return p;
}

// ---- XTDActivity

std::shared_ptr<XTDActivity> XTDActivity::initWithActivityInfoQueue(std::shared_ptr<XTYActivityInfo> activityInfo,
                                                                    KQQueueRef queue) {
    auto activity = std::shared_ptr<XTDActivity>(new XTDActivity());
    activity->activityInfo_ = std::move(activityInfo);
    activity->queue_ = std::move(queue);
    activity->progressDelegate_ = XTDServiceProgressDelegate::init();
    activity->progressDelegate_->setService(activity);
    return activity;
}

XTDActivity::~XTDActivity() {
    if (connection_) connection_->invalidate();
}

void XTDActivity::_startConnectionIfNeeded() {
    // A connection already invalidated, whose handler has not run yet, counts as none:
    // a restart must not send on it.
    if (connection_ && !connection_->isInvalidated()) return;
    auto connection =
        KQQIPCConnection::initWithServiceNameOptions(activityInfo_->connServiceName(), KQQIPCConnectionOptions::Privileged);
    connection->setRemoteObjectInterface(XTYActivityQIPCInterface());
    connection->setExportedInterface(XTYActivityProgressQIPCInterface());
    connection->setExportedObject(progressDelegate_);
    auto weak = weakSelf();
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    connection->setInvalidationHandler([weak, weakConnection] {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([weak, weakConnection] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(log(), "Connection was invalidated for %{public}@.", self->label());
            // A later request may already have opened a connection of its own.
            auto gone = weakConnection.lock();
            if (gone && self->connection_ == gone) self->connection_.reset();
        });
    });
    KQLogDefault(log(), "XTDActivity - Creating new connection: %{public}@", connection->description());
    connection_ = connection;
    connection->resume();
}

void XTDActivity::_handleInterruptionWithErrorInterruptionHandler(KQErrorRef error, const InterruptionHandler& handler) {
    if (handler) handler(std::move(error));
}

std::shared_ptr<XTYActivity> XTDActivity::_remoteServiceWithErrorHandler(std::function<void(KQErrorRef)> handler) {
    return connection_ ? connection_->remoteObjectProxyWithErrorHandler<XTYActivity>(std::move(handler)) : nullptr;
}

namespace {
// Replies, error handlers and launch results arrive on the libraries' queues.
template <class... A, class F>
std::function<void(A...)> onQueue(const KQQueueRef& queue, F f) {
    return [queue, f = std::move(f)](A... args) { queue->async([f, args...] { f(args...); }); };
}
}  // namespace

void XTDActivity::afterPrelaunch(std::function<void(XTDActivity&)> request, InterruptionHandler handler) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!_shouldPrelaunchWithCoralith()) return request(*this);
    auto weak = weakSelf();
    _preloadAppWithBundleIDInCoralithWithCompletion(
        *_prelaunchBundleIdentifier(), onQueue<KQErrorRef>(queue_, [weak, request, handler](KQErrorRef error) {
            auto self = weak.lock();
            if (!self) return;
            if (error) return self->_handleInterruptionWithErrorInterruptionHandler(error, handler);
            request(*self);
        }));
}

void XTDActivity::beginSyncWithOptionsCompletionInterruptionHandler(std::shared_ptr<XTYSyncOptions> options,
                                                                    Completion completion, InterruptionHandler handler) {
    afterPrelaunch(
        [options, completion, handler](XTDActivity& self) {
            self._beginSyncJustDoItWithOptionsCompletionInterruptionHandler(options, completion, handler);
        },
        handler);
}

void XTDActivity::abortSyncWithCompletionInterruptionHandler(Completion completion, InterruptionHandler handler) {
    afterPrelaunch(
        [completion, handler](XTDActivity& self) {
            self._abortSyncJustDoItWithCompletionInterruptionHandler(completion, handler);
        },
        handler);
}

void XTDActivity::sendRequest(const std::function<void(XTYActivity&, Completion)>& send, Completion completion,
                              InterruptionHandler handler) {
    _startConnectionIfNeeded();
    auto weak = weakSelf();
    std::shared_ptr<KQQIPCConnection> used = connection_;
    auto remote = _remoteServiceWithErrorHandler(onQueue<KQErrorRef>(queue_, [weak, handler](KQErrorRef error) {
        if (auto self = weak.lock()) self->_handleInterruptionWithErrorInterruptionHandler(error, handler);
    }));
    send(*remote, onQueue<bool, KQErrorRef>(queue_, [weak, completion, used](bool success, KQErrorRef error) {
        if (completion) completion(success, error);
        if (auto self = weak.lock())
            KQLogDefault(log(), "%{public}@ - invalidating the connection as part of our completion block.",
                         self->label());
        used->invalidate();
    }));
}

void XTDActivity::_beginSyncJustDoItWithOptionsCompletionInterruptionHandler(std::shared_ptr<XTYSyncOptions> options,
                                                                             Completion completion,
                                                                             InterruptionHandler handler) {
    sendRequest([options](XTYActivity& remote, Completion reply) { remote.beginSyncWithOptionsCompletion(options, reply); },
                std::move(completion), std::move(handler));
}

void XTDActivity::_abortSyncJustDoItWithCompletionInterruptionHandler(Completion completion,
                                                                     InterruptionHandler handler) {
    sendRequest([](XTYActivity& remote, Completion reply) { remote.abortSyncWithCompletion(reply); },
                std::move(completion), std::move(handler));
}

void XTDActivity::progressDelegateDidCompleteSending() {
    if (auto d = delegate()) d->activityDidCompleteSending(std::static_pointer_cast<XTDActivity>(shared_from_this()));
}

void XTDActivity::progressDelegateDidUpdateProgress(float progress) {
    if (std::isnan(progress)) {
        KQLogError(log(), "%{public}@ sent NaN progress", label());
        return;
    }
    if (auto d = delegate()) d->activityDidUpdateProgress(std::static_pointer_cast<XTDActivity>(shared_from_this()), progress);
}

std::string XTDActivity::description() const {
    return KQFormat("<%@ %p; label=%@>", className(), this, label());
}

bool XTDActivity::_shouldPrelaunchWithCoralith() const { return _prelaunchBundleIdentifier().has_value(); }

std::optional<std::string> XTDActivity::_prelaunchBundleIdentifier() const {
    return activityInfo_->coralithPrelaunchBundleIdentifier();
}

void XTDActivity::_preloadAppWithBundleIDInCoralithWithCompletion(const std::string& bundleIdentifier,
                                                                   std::function<void(KQErrorRef)> completion) {
    KQLogDefault(log(), "XTDActivity Preloading application with coralith - %{public}@", bundleIdentifier);
    KQApplicationLauncher::openApplication(bundleIdentifier, {{KQOpenApplicationOptionActivateSuspended, true}},
                                           std::move(completion));
}
