/*
 * Stands in for the system's notification centre: it holds the requests an app adds and passes
 * notifications and responses to the app's delegate. Completions, presentations and responses are
 * posted to one serial queue, so they run one after another in the order posted. The mutex guards
 * the members only and is released before app code runs, so a delegate can call back into the
 * centre.
 */
#include "platform/ui/UXUserNotificationCenter.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {
// The system calls the app from threads of its own, never the main one.
KQQueueRef centerQueue()
{
    static auto* queue = new KQQueueRef(KQQueue::serial("com.kq.usernotifications.center"));
    return *queue;
}
}  // namespace

std::shared_ptr<UXUserNotificationCenter> UXUserNotificationCenter::currentNotificationCenter()
{
    // Allocated and not deleted, so the centre outlives static destruction and blocks still queued
    // at exit can use it.
    static auto* center = new std::shared_ptr<UXUserNotificationCenter>(std::make_shared<UXUserNotificationCenter>());
    static std::once_flag once;
    std::call_once(once, [] { kq::detail::addTestResetHook([] { (*center)->_reset(); }); });
    return *center;
}

std::shared_ptr<UXUserNotificationCenterDelegate> UXUserNotificationCenter::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void UXUserNotificationCenter::setDelegate(const std::shared_ptr<UXUserNotificationCenterDelegate>& delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

void UXUserNotificationCenter::addNotificationRequestWithCompletionHandler(const UXNotificationRequest& request,
                                                                           std::function<void(KQErrorRef)> completion)
{
    KQErrorRef error;
    {
        std::lock_guard lock(mutex_);
        // Taking the error clears it, so one prepared failure affects one add. That add leaves a
        // pending request of the same identifier untouched.
        error = std::exchange(nextAddError_, nullptr);
        if (!error) {
            // A replacement goes to the end: adding A, B, then A again leaves B, A.
            std::erase_if(pending_, [&](const auto& held) { return held.identifier == request.identifier; });
            pending_.push_back(request);
        }
    }
    if (completion) centerQueue()->async([completion = std::move(completion), error] { completion(error); });
}

void UXUserNotificationCenter::_openSettingsForNotification(const UXNotification* notification)
{
    // The strong reference from delegate() keeps the delegate alive during the call.
    if (auto d = delegate()) d->userNotificationCenterOpenSettingsForNotification(*this, notification);
}

void UXUserNotificationCenter::_presentNotification(const UXNotification& notification,
                                                    std::function<void(UXNotificationPresentationOptions)> shown)
{
    // The block owns the centre and a copy of the notification, as it runs after this call has
    // returned.
    centerQueue()->async([self = shared_from_this(), notification, shown = std::move(shown)] {
        auto handler = [shown](UXNotificationPresentationOptions options) {
            if (shown) shown(options);
        };
        // The delegate is looked up when the block runs, so one set or released in between counts.
        auto d = self->delegate();
        if (!d || !d->userNotificationCenterWillPresentNotificationWithCompletionHandler(*self, notification, handler))
            handler(UXNotificationPresentationOptionNone);
    });
}

void UXUserNotificationCenter::_receiveResponse(const UXNotificationResponse& response, std::function<void()> done)
{
    centerQueue()->async([self = shared_from_this(), response, done = std::move(done)] {
        auto handler = [done] {
            if (done) done();
        };
        auto d = self->delegate();
        // Without a delegate, or with one that declines, the handler is called here so that the
        // sender still hears back.
        if (!d || !d->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(*self, response, handler))
            handler();
    });
}

std::vector<UXNotificationRequest> UXUserNotificationCenter::_pendingRequests() const
{
    std::lock_guard lock(mutex_);
    return pending_;
}

void UXUserNotificationCenter::_failNextAdd(KQErrorRef error)
{
    std::lock_guard lock(mutex_);
    nextAddError_ = std::move(error);
}

void UXUserNotificationCenter::_reset()
{
    std::lock_guard lock(mutex_);
    delegate_.reset();
    pending_.clear();
    nextAddError_ = nullptr;
}
