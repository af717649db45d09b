/*
 * Answers ID status queries from a table that QLXIDQueryTesting fills, on the caller's queue or
 * the main queue when none is given. Controller and test face share one instance, and its mutex
 * guards the table and the silent flag.
 */
#include "platform/devicelink/QLXIDQueryController.h"

#include "platform/core/KQShared.h"

std::shared_ptr<QLXIDQueryController> QLXIDQueryController::sharedInstance() {
    static std::shared_ptr<QLXIDQueryController> shared = [] {
        auto made = std::shared_ptr<QLXIDQueryController>(new QLXIDQueryController());
        // The hook asks for the shared instance itself, so it must not run before this initialiser
        // has returned.
        kq::detail::addTestResetHook([] { QLXIDQueryTesting::reset(); });
        return made;
    }();
    return shared;
}

void QLXIDQueryController::currentIDStatusForDestinationServiceListenerIDQueueCompletion(
    const std::string& destination, const std::string& service, const std::string&, KQQueueRef queue,
    std::function<void(int64_t)> completion) {
    if (!completion) return;
    int64_t status = 0;
    {
        std::lock_guard lock(mutex_);
        // The completion is dropped without a call.
        if (silent_) return;
        // A pair that was never set keeps status 0. The listener ID plays no part.
        auto it = statuses_.find({destination, service});
        if (it != statuses_.end()) status = it->second;
    }
    (queue ? queue : KQQueue::main())->async([completion = std::move(completion), status] { completion(status); });
}

void QLXIDQueryTesting::setStatus(const std::string& destination, const std::string& service, int64_t status) {
    auto shared = QLXIDQueryController::sharedInstance();
    std::lock_guard lock(shared->mutex_);
    shared->statuses_[{destination, service}] = status;
}

void QLXIDQueryTesting::setSilent(bool silent) {
    auto shared = QLXIDQueryController::sharedInstance();
    std::lock_guard lock(shared->mutex_);
    shared->silent_ = silent;
}

void QLXIDQueryTesting::reset() {
    auto shared = QLXIDQueryController::sharedInstance();
    std::lock_guard lock(shared->mutex_);
    shared->statuses_.clear();
    shared->silent_ = false;
}

std::string WXCopyQLXCanonicalAddressForDestinationID(const std::string& destinationID) {
    // An address that already has the prefix comes back unchanged, so applying this twice does no
    // harm.
    return destinationID.rfind("tel:", 0) == 0 ? destinationID : "tel:" + destinationID;
}
