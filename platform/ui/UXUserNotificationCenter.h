#pragma once

// The user notification centre as an application sees it: the current
// centre, its delegate (held weakly), the requests the app adds, and the
// notifications the system hands the app (the test face delivers them, on a
// thread of the centre's own, as the system does).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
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

// How a notification that arrives while the app is in front is shown: bits.
using UXNotificationPresentationOptions = uint64_t;
inline constexpr UXNotificationPresentationOptions UXNotificationPresentationOptionNone = 0;
inline constexpr UXNotificationPresentationOptions UXNotificationPresentationOptionBadge = 1 << 0;
inline constexpr UXNotificationPresentationOptions UXNotificationPresentationOptionSound = 1 << 1;
inline constexpr UXNotificationPresentationOptions UXNotificationPresentationOptionAlert = 1 << 2;

// When a request is delivered: after an interval, once or repeating.
struct UXNotificationTrigger {
    double timeInterval = 0;
    bool repeats = false;
};

struct UXNotificationRequest {
    std::string identifier;
    UXNotificationContent content;
    std::optional<UXNotificationTrigger> trigger;  // none: delivered at once
};

// The user's answer to a notification (a tap is the default action).
inline constexpr const char UXNotificationDefaultActionIdentifier[] = "com.kq.notifications.default";
struct UXNotificationResponse {
    UXNotification notification;
    std::string actionIdentifier = UXNotificationDefaultActionIdentifier;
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
    // Optional, both: a delegate that takes the call answers true and calls
    // the handler once; false leaves the handler to the caller.
    // A notification arrives while the app is in front.
    virtual bool userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UXUserNotificationCenter& center, const UXNotification& notification,
        std::function<void(UXNotificationPresentationOptions options)> handler)
    {
        (void)center;
        (void)notification;
        (void)handler;
        return false;
    }
    // The user answered a notification.
    virtual bool userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(UXUserNotificationCenter& center,
                                                                                           const UXNotificationResponse& response,
                                                                                           std::function<void()> handler)
    {
        (void)center;
        (void)response;
        (void)handler;
        return false;
    }
};

class UXUserNotificationCenter : public std::enable_shared_from_this<UXUserNotificationCenter> {
public:
    static std::shared_ptr<UXUserNotificationCenter> currentNotificationCenter();
    std::shared_ptr<UXUserNotificationCenterDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<UXUserNotificationCenterDelegate>& delegate);

    // Schedules the request (one of the same identifier is replaced); the
    // completion runs once on a queue of the centre's, with no error on success.
    void addNotificationRequestWithCompletionHandler(const UXNotificationRequest& request,
                                                     std::function<void(KQErrorRef error)> completion);

    // ---- the system's calls into the delegate, on a queue of the centre's
    // The handler hears the options the delegate chose (none when it takes no part).
    void _openSettingsForNotification(const UXNotification* notification);
    void _presentNotification(const UXNotification& notification,
                              std::function<void(UXNotificationPresentationOptions options)> shown);
    void _receiveResponse(const UXNotificationResponse& response, std::function<void()> done);
    // Test face: the requests added, in order; the next add fails with `error`.
    std::vector<UXNotificationRequest> _pendingRequests() const;
    void _failNextAdd(KQErrorRef error);
    void _reset();

private:
    mutable std::mutex mutex_;
    std::weak_ptr<UXUserNotificationCenterDelegate> delegate_;
    std::vector<UXNotificationRequest> pending_;
    KQErrorRef nextAddError_;
};
