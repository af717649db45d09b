/*
 * Relays the daemon's badge signal inside the app, hands badge changes to the health store and
 * routes user notifications to the policy of their domain. The registration and the suppress
 * switch are shared by the whole class, while each manager has its own policy map, touched only on
 * its serial resource queue. An incoming notification hops to that queue for the policy lookup and
 * then to the main queue, where the policy or the default answers. Posting also goes through the
 * resource queue, and its completion comes back on the main queue.
 */
#include "health/Notifications/QVNotificationManager.h"

#include <atomic>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVNotificationManager)

namespace {

constexpr UXNotificationPresentationOptions kShowEverything =
    UXNotificationPresentationOptionBadge | UXNotificationPresentationOptionSound | UXNotificationPresentationOptionAlert;

// Class-wide state. A test stands for a new process, so its reset forgets
// the registration (the hub forgets its tokens too) and the switch.
struct ClassState {
    // Guards registered and token; suppress is atomic and is read and set without the lock.
    std::mutex mutex;
    bool registered = false;
    int token = KQKelpra::kInvalidToken;
    std::atomic<bool> suppress{false};
};

ClassState& classState() {
    // Never deleted, so late callbacks can still reach it while the process exits.
    static auto* state = new ClassState();
    static std::once_flag once;
    std::call_once(once, [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(state->mutex);
            state->registered = false;
            state->token = KQKelpra::kInvalidToken;
            state->suppress = false;
        });
    });
    return *state;
}

}  // namespace

void QVNotificationManager::initialize() {
    ClassState& state = classState();
    std::lock_guard lock(state.mutex);
    if (state.registered) return;
    // Set before the attempt, so a failed registration is not tried again by later calls.
    state.registered = true;
    state.token = KQKelpra::registerDispatch(kXJHealthAppBadgesDidUpdateNotification, KQQueue::main(), [](int) {
        // Read on delivery: a change that arrives while the switch is on is dropped, not posted
        // later. The call takes the mutex through initialize(), so this block must not run inside
        // the registration, which holds it.
        if (suppressBadgeNotifications()) return;
        KQNotificationCenter::defaultCenter().postNotificationName(QVNotificationManagerBadgesDidUpdateNotificationName);
    });
    if (state.token == KQKelpra::kInvalidToken) {
        state.token = -1;
        KQLogError(XJLogQuillmere(), "Failed to register for BadgesDidUpdate notification");
    }
}

int QVNotificationManager::_badgesDidUpdateToken() {
    // Has to come before the lock below, because initialize() takes the same non-recursive mutex.
    initialize();
    ClassState& state = classState();
    std::lock_guard lock(state.mutex);
    return state.token;
}

bool QVNotificationManager::suppressBadgeNotifications() {
    initialize();
    return classState().suppress;
}

void QVNotificationManager::setSuppressBadgeNotifications(bool suppress) {
    initialize();
    classState().suppress = suppress;
}

std::shared_ptr<QVNotificationManager> QVNotificationManager::initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    initialize();
    auto manager = std::shared_ptr<QVNotificationManager>(new QVNotificationManager());
    manager->healthStore_ = std::move(healthStore);
    manager->notificationCenter_ = UXUserNotificationCenter::currentNotificationCenter();
    manager->notificationCenter_->setDelegate(manager);
    manager->resourceQueue_ = XJCreateSerialDispatchQueue(manager.get(), "resource");
    return manager;
}

void QVNotificationManager::resetEmergencySOSBadge() {
    setBadgeForDomainCompletion(XJBadge::zeroBadge(), QVEmergencySOSNotificationDomain, [](bool success, KQErrorRef error) {
        if (!success) KQLogDefault(XJLogMedicalID(), "Failed to reset Emergency SOS badge with error: %@", error);
    });
}

void QVNotificationManager::resetHealthRecordsDataBadge() {
    setBadgeForDomainCompletion(XJBadge::zeroBadge(), QVHealthRecordsNotificationDomain, [](bool success, KQErrorRef error) {
        if (!success) KQLogError(XJLogHealthRecords(), "Failed to reset Rivora Records badge with error: %@", error);
    });
}

void QVNotificationManager::setBadgeForDomainCompletion(XJBadgeRef badge, int64_t domain, Completion completion) {
    healthStore_->setBadgeForDomainCompletion(std::move(badge), domain, std::move(completion));
}

QVNotificationManager::Completion QVNotificationManager::_completionOnMainQueue(Completion completion) const {
    // An empty completion becomes a no-op, since calling an empty std::function would throw.
    if (!completion) return [](bool, KQErrorRef) {};
    return [completion = std::move(completion)](bool success, KQErrorRef error) {
        // Queued even when the caller is already on the main queue, so the completion does not run
        // inside the call that reports the result.
        KQQueue::main()->async([completion, success, error] { completion(success, error); });
    };
}

void QVNotificationManager::postNotificationWithIdentifierContentTriggerCompletion(const std::string& identifier,
                                                                                   const UXNotificationContent& content,
                                                                                   std::optional<UXNotificationTrigger> trigger,
                                                                                   Completion completion) {
    auto onMain = _completionOnMainQueue(std::move(completion));
    // Captures the centre and a finished request rather than the manager, so the post does not
    // depend on the manager staying alive.
    resourceQueue_->async([center = notificationCenter_, request = UXNotificationRequest{identifier, content, trigger}, onMain] {
        // Success is derived from the error: null gives (true, null), anything else (false,
        // error).
        center->addNotificationRequestWithCompletionHandler(request, [onMain](KQErrorRef error) { onMain(error == nullptr, error); });
    });
}

void QVNotificationManager::setPolicyForDomain(std::shared_ptr<QVNotificationPolicy> policy, int64_t domain) {
    // A sync onto the serial queue from one of its own blocks would wait for itself forever.
    KQ_ASSERT(!resourceQueue_->isCurrent());
    // Being synchronous, it lets the block capture by reference, and lookups queued after the
    // return see the change. A null policy removes the domain's entry.
    resourceQueue_->sync([&] {
        if (policy) domainsToPolicies_[KQValue(domain)] = policy;
        else domainsToPolicies_.erase(KQValue(domain));
    });
}

std::shared_ptr<QVNotificationPolicy> QVNotificationManager::_resourceQueue_policyForNotification(
    const UXNotification& notification) const {
    KQ_ASSERT_ON_QUEUE(resourceQueue_);
    // The raw value: a notification without one matches no domain, not domain 0.
    const KQValue domain = notification.content.userInfo.get(kXJNotificationsDomainKey);
    if (domain.isNil()) return nullptr;
    auto found = domainsToPolicies_.find(domain);
    return found == domainsToPolicies_.end() ? nullptr : found->second;
}

bool QVNotificationManager::userNotificationCenterWillPresentNotificationWithCompletionHandler(
    UXUserNotificationCenter& center, const UXNotification& notification,
    std::function<void(UXNotificationPresentationOptions)> handler) {
    // Holds the manager, as centerRef holds the centre, until the queued lookup has run.
    auto self = std::static_pointer_cast<QVNotificationManager>(shared_from_this());
    resourceQueue_->async([self, centerRef = center.shared_from_this(), notification, handler = std::move(handler)] {
        auto policy = self->_resourceQueue_policyForNotification(notification);
        KQQueue::main()->async([policy, centerRef, notification, handler] {
            // A policy that returns true has taken charge of the handler; false or no policy falls
            // through to the default. A policy must therefore not call the handler and then return
            // false.
            if (policy && policy->userNotificationCenterWillPresentNotificationWithCompletionHandler(*centerRef, notification, handler))
                return;
            handler(kShowEverything);
        });
    });
    // Returned before any policy has been asked; the real answer reaches the handler later, on the
    // main queue.
    return true;
}

bool QVNotificationManager::userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
    UXUserNotificationCenter& center, const UXNotificationResponse& response, std::function<void()> handler) {
    auto self = std::static_pointer_cast<QVNotificationManager>(shared_from_this());
    resourceQueue_->async([self, centerRef = center.shared_from_this(), response, handler = std::move(handler)] {
        auto policy = self->_resourceQueue_policyForNotification(response.notification);
        KQQueue::main()->async([policy, centerRef, response, handler] {
            // The same contract as for presenting: only a policy that returns true keeps the
            // handler from being called below.
            if (policy && policy->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(*centerRef, response, handler))
                return;
            handler();
        });
    });
    return true;
}
