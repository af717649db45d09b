/*
 * Asks the watch for one icon and turns the first outcome, a response, a failed send or the timer,
 * into a single call of the completion. The caller sets the fields and the completion, then sends;
 * handleResponse and abort both drop the timer and end in complete, which empties the completion
 * so that a later ending finds nothing to run. One lock covers the completion and the timer, and
 * it is released before the completion runs or the timer is invalidated. The dictionary only
 * stores requests by key on its own serial queue; it neither sends nor ends them.
 */
#include "daemons/iconferryd/ZUKResourceRequest.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/icons/VeskaIconFerry.h"

KQ_REGISTER_CLASS(ZUKResourceRequest)
KQ_REGISTER_CLASS(_ZUKResourceRequestDictionary)

double ZUKResourceRequest::timerIntervalForTimeout(double timeout) {
    // A request without a time-out still ends: at the latest when the link has given up on it.
    return 2 * (timeout > 0 ? timeout : QLXMaxMessageTimeout);
}

void ZUKResourceRequest::setCompletionBlock(Completion v) {
    KQUnfairLockGuard guard(lock_);
    completionBlock_ = std::move(v);
}

KQPersistentTimerRef ZUKResourceRequest::persistentTimer() const {
    KQUnfairLockGuard guard(lock_);
    return persistentTimer_;
}

// The completion must be set and no timer armed when this is called. The lock is held for those
// checks only, because a failed send calls complete, which takes the same lock.
std::optional<std::string> ZUKResourceRequest::sendWithTransportWithTimeout(ZUKResourceRequestProtocol* transport,
                                                                           double timeout) {
    {
        KQUnfairLockGuard guard(lock_);
        KQ_ASSERT_MSG(completionBlock_ != nullptr, "%@", "_completionBlock");
        KQ_ASSERT_MSG(transport != nullptr, "%@", "resourceTransport");
        KQ_ASSERT_MSG(persistentTimer_ == nullptr, "%@", "!_persistentTimer");
    }
    auto request = ZUKPBResourceRequest::init();
    request->setType(type_);
    request->setIconVariant(variant_);
    request->setBundleID(bundleID_);
    auto identifier = transport->sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
        *request, ZUKResourceMessageType, ZUKMessagePriority, true, nullptr,
        [](KQErrorRef error) {
            KQLogError(zuk_daemon_log(), "Resource request protobuf send error %{public}@",
                       error ? error->description() : std::string());
        },
        timeout);
    qlxIdentifier_ = identifier;
    if (!identifier) {
        complete(std::nullopt);
        return identifier;
    }
    const std::string serviceIdentifier = KQFormat("%@::%@::%@", "ZUKResourceRequest", bundleID_, *identifier);
    std::weak_ptr<ZUKResourceRequest> weak = std::static_pointer_cast<ZUKResourceRequest>(shared_from_this());
    // The timer holds the request weakly, so a pending one does not keep it alive. A time-out of
    // 30 fires after 60 seconds, leaving the link time to report its own failure first.
    auto timer = KQPersistentTimer::initWithTimeInterval(timerIntervalForTimeout(timeout), serviceIdentifier,
                                                         [weak](const KQPersistentTimerRef& fired) {
                                                             if (auto self = weak.lock()) self->timerAbort(fired);
                                                         });
    if (timer) {
        timer->setMinimumEarlyFireProportion(1.0);
        {
            KQUnfairLockGuard guard(lock_);
            persistentTimer_ = timer;
            timerUserInfo_ = serviceIdentifier;
        }
        timer->scheduleInQueue(KQQueue::main());
    }
    return identifier;
}

void ZUKResourceRequest::complete(const std::optional<KQData>& resource) {
    Completion completion;
    {
        // Moving the completion out under the lock lets just one of two racing endings have it. It
        // is called after the lock is released, so it may set a new completion on this request.
        // The explicit null is needed because a moved-from std::function has no specified content.
        KQUnfairLockGuard guard(lock_);
        completion = std::move(completionBlock_);
        completionBlock_ = nullptr;
    }
    if (completion) completion(resource);
}

void ZUKResourceRequest::handleResponse(const std::shared_ptr<ZUKPBResourceResponse>& response) {
    invalidateTimer();
    complete(response && response->hasResource() ? response->resource() : std::nullopt);
}

void ZUKResourceRequest::timerAbort(const KQPersistentTimerRef& timer) {
    std::string userInfo;
    {
        KQUnfairLockGuard guard(lock_);
        userInfo = timerUserInfo_;
    }
    KQLogDefault(zuk_daemon_log(), "%@ %@ timeout fired", timer ? "KQPersistentTimer" : "", userInfo);
    abort();
}

void ZUKResourceRequest::abort() {
    invalidateTimer();
    complete(std::nullopt);
}

void ZUKResourceRequest::invalidateTimer() {
    KQPersistentTimerRef timer;
    {
        KQUnfairLockGuard guard(lock_);
        // A second call finds null and does nothing. Clearing the field also meets the send's
        // condition that no timer is armed.
        timer = std::move(persistentTimer_);
        persistentTimer_ = nullptr;
    }
    if (timer) timer->invalidate();
}

std::string ZUKResourceRequest::description() const {
    return KQFormat("%@.%d.%d", bundleID_, int(type_), int(variant_));
}

std::shared_ptr<_ZUKResourceRequestDictionary> _ZUKResourceRequestDictionary::init() {
    auto made = std::shared_ptr<_ZUKResourceRequestDictionary>(new _ZUKResourceRequestDictionary());
    made->queue_ = KQQueue::serial("com.orvane.veskaiconferry.requests");
    return made;
}

std::shared_ptr<ZUKResourceRequest> _ZUKResourceRequestDictionary::objectForKey(const std::string& key) const {
    std::shared_ptr<ZUKResourceRequest> found;
    queue_->sync([&] {
        auto it = dictionary_.find(key);
        // The caller gets its own reference, so the request outlives a removal that happens
        // meanwhile. An unknown key gives null.
        if (it != dictionary_.end()) found = it->second;
    });
    return found;
}

void _ZUKResourceRequestDictionary::setObjectForKey(std::shared_ptr<ZUKResourceRequest> request,
                                                    const std::string& key) {
    // An entry already under this key is replaced, and its completion is not run here.
    queue_->sync([&] { dictionary_[key] = std::move(request); });
}

void _ZUKResourceRequestDictionary::removeObjectForKey(const std::string& key) {
    std::shared_ptr<ZUKResourceRequest> removed;  // released outside the queue
    queue_->sync([&] {
        auto it = dictionary_.find(key);
        // Removing an unknown key changes nothing, so a response and a time-out may both remove
        // the same request.
        if (it == dictionary_.end()) return;
        removed = std::move(it->second);
        dictionary_.erase(it);
    });
}

size_t _ZUKResourceRequestDictionary::count() const {
    size_t n = 0;
    queue_->sync([&] { n = dictionary_.size(); });
    return n;
}
