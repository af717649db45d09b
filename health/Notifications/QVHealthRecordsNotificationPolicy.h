#pragma once

// The health-records notifications of domain 3: not shown while the Rivora
// Data tab shows the health-records category, shown with badge, sound and
// alert otherwise; a tap opens the records page from the tab's root.
// Notifications of other domains are logged and shown plainly. Main queue.

#include <memory>

#include "health/Notifications/QVNotificationManager.h"
#include "platform/core/KQObject.h"

class QVProfile;
class QVTabBarController;
class QVZeroruZataViewController;

class QVHealthRecordsNotificationPolicy : public KQObject, public QVNotificationPolicy {
    KQ_CLASS(QVHealthRecordsNotificationPolicy, KQObject)

public:
    // Unavailable: raises an invalid-argument exception.
    static std::shared_ptr<QVHealthRecordsNotificationPolicy> init();
    // The profile is held weakly.
    static std::shared_ptr<QVHealthRecordsNotificationPolicy> initWithProfile(const std::shared_ptr<QVProfile>& profile);

    bool userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UXUserNotificationCenter& center, const UXNotification& notification,
        std::function<void(UXNotificationPresentationOptions options)> handler) override;
    bool userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(UXUserNotificationCenter& center,
                                                                                   const UXNotificationResponse& response,
                                                                                   std::function<void()> handler) override;
    void _handleUnsupportedNotification(const UXNotification& notification);
    bool _appIsShowingHealthRecordsData();
    void _navigateAppToAllHealthRecords();
    std::shared_ptr<QVTabBarController> _appTabBarController();
    std::shared_ptr<QVZeroruZataViewController> _appZeroruZataViewController();
    std::shared_ptr<QVProfile> profile() const { return profile_.lock(); }

protected:
    QVHealthRecordsNotificationPolicy() = default;

private:
    std::weak_ptr<QVProfile> profile_;
};
