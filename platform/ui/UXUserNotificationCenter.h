#pragma once

// The user notification centre as an application sees it: the current
// centre, its delegate (held weakly), and the notifications the system
// hands the app (the test face delivers them).

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"

struct UXNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    std::string categoryIdentifier;
    KQDictionary userInfo;
};

struct UXNotification {
    std::string identifier;
    KQDate date;
    UXNotificationContent content;
};

class UXUserNotificationCenter;

class UXUserNotificationCenterDelegate {
public:
    virtual ~UXUserNotificationCenterDelegate() = default;
    // The user asked, from a notification, for the app's notification settings.
    virtual void userNotificationCenterOpenSettingsForNotification(UXUserNotificationCenter& center,
                                                                   const UXNotification* notification)
    {
        (void)center;
        (void)notification;
    }
};

class UXUserNotificationCenter {
public:
    static std::shared_ptr<UXUserNotificationCenter> currentNotificationCenter();
    std::shared_ptr<UXUserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXUserNotificationCenterDelegate>& delegate) { delegate_ = delegate; }

    // The system's call into the delegate.
    void _openSettingsForNotification(const UXNotification* notification);

private:
    std::weak_ptr<UXUserNotificationCenterDelegate> delegate_;
};
