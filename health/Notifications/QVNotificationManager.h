#pragma once

// The app's one meeting point with the health daemon's badges and with the
// system's user notifications: relays the daemon's badge changes as an
// in-process notification, sets badges through the store, posts local
// notifications, and routes each delivered or answered notification to the
// policy registered for its domain. Made once by the profile.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXUserNotificationCenter.h"

inline constexpr int64_t QVEmergencySOSNotificationDomain = 0;
inline constexpr int64_t QVHealthRecordsNotificationDomain = 3;
// Posted on the default centre, without object or user info, when the daemon's badges changed.
inline constexpr const char QVNotificationManagerBadgesDidUpdateNotificationName[] =
    "QVNotificationManagerBadgesDidUpdateNotificationName";

// Answers the centre's will-present and did-receive calls for one domain's notifications.
class QVNotificationPolicy : public UXUserNotificationCenterDelegate {};

class QVNotificationManager : public KQObject, public UXUserNotificationCenterDelegate {
    KQ_CLASS(QVNotificationManager, KQObject)

public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;

    // Zero badges; a failure is only logged.
    void resetEmergencySOSBadge();
    void resetHealthRecordsDataBadge();

    // Becomes the current centre's delegate.
    static std::shared_ptr<QVNotificationManager> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    // The completion runs where the store answers.
    void setBadgeForDomainCompletion(XJBadgeRef badge, int64_t domain, Completion completion);
    // The completion, when given, runs on the main queue with (no error, error).
    void postNotificationWithIdentifierContentTriggerCompletion(const std::string& identifier, const UXNotificationContent& content,
                                                                std::optional<UXNotificationTrigger> trigger, Completion completion);
    // A later policy for the domain replaces the earlier one. Never on the resource queue.
    void setPolicyForDomain(std::shared_ptr<QVNotificationPolicy> policy, int64_t domain);

    Completion _completionOnMainQueue(Completion completion) const;
    std::shared_ptr<QVNotificationPolicy> _resourceQueue_policyForNotification(const UXNotification& notification) const;

    // Policies run on the main thread; without one the notification shows
    // with badge, sound and alert, and an answer to it only completes.
    bool userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UXUserNotificationCenter& center, const UXNotification& notification,
        std::function<void(UXNotificationPresentationOptions options)> handler) override;
    bool userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(UXUserNotificationCenter& center,
                                                                                   const UXNotificationResponse& response,
                                                                                   std::function<void()> handler) override;

    // While on, the daemon's badge changes are not relayed. Main thread.
    static bool suppressBadgeNotifications();
    static void setSuppressBadgeNotifications(bool suppress);
    // Registers for the daemon's badge notification once per process.
    static void initialize();
    // The registration's token; -1 when it failed.
    static int _badgesDidUpdateToken();

    const std::shared_ptr<UXUserNotificationCenter>& notificationCenter() const { return notificationCenter_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const KQQueueRef& resourceQueue() const { return resourceQueue_; }

protected:
    QVNotificationManager() = default;

private:
    std::shared_ptr<UXUserNotificationCenter> notificationCenter_;
    std::shared_ptr<XJHealthStore> healthStore_;
    // Resource queue only.
    std::map<KQValue, std::shared_ptr<QVNotificationPolicy>, KQValueLess> domainsToPolicies_;
    KQQueueRef resourceQueue_;
};
