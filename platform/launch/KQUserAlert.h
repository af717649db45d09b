#pragma once

// Alerts shown to the user (header, message, default and alternate
// buttons). The layer has no screen: an alert is logged and waits until a
// responder answers it (the test face scripts one, or answers waiting
// alerts). Two faces: `KQUserAlert` answers once on the main queue;
// `KQUserNotification` is made from a dictionary and its response is waited
// for (blocking, through the dispatch layer).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQValue.h"

struct KQUserAlertRequest {
    std::string header{};
    std::string message{};
    std::string defaultButtonTitle{};
    std::string alternateButtonTitle{};  // empty: none
    // Notification alerts only.
    bool topMost = false;
    bool keepOnUnlock = false;  // stays up when the phone is unlocked
    int32_t level = 0;
    double timeout = 0;  // 0: none
    std::string otherButtonTitle{};  // notification alerts only; empty: none
};

enum class KQUserAlertResponse : uint32_t { Default = 0, Alternate = 1, Other = 2, Cancel = 3 };

class KQUserAlert {
public:
    using Response = std::function<void(KQUserAlertResponse)>;
    static void displayAlert(KQUserAlertRequest request, Response response);
};

// Keys of a notification alert's dictionary (strings, booleans).
inline constexpr const char* KQUserNotificationAlertHeaderKey = "AlertHeader";
inline constexpr const char* KQUserNotificationAlertMessageKey = "AlertMessage";
inline constexpr const char* KQUserNotificationDefaultButtonTitleKey = "DefaultButtonTitle";
inline constexpr const char* KQUserNotificationAlternateButtonTitleKey = "AlternateButtonTitle";
inline constexpr const char* KQUserNotificationOtherButtonTitleKey = "OtherButtonTitle";
inline constexpr const char* KQUserNotificationAlertTopMostKey = "AlertTopMost";
inline constexpr const char* KQUserNotificationKeepOnUnlockKey = "KeepAlertOnUnlock";
// The response flags' two low bits are the button (a KQUserAlertResponse).
inline constexpr uint32_t KQUserNotificationButtonMask = 3;
inline constexpr int32_t KQUserNotificationWaitTimedOut = 1;
// Alert levels of `create`.
inline constexpr int32_t KQUserNotificationPlainAlertLevel = 0;
inline constexpr int32_t KQUserNotificationCautionAlertLevel = 2;

class KQUserNotification {
public:
    // Shows the alert; nullptr and a non-zero `error` when it cannot be made.
    static std::shared_ptr<KQUserNotification> create(double timeout, int32_t level, const KQDictionary& dictionary,
                                                      int32_t* error);
    ~KQUserNotification();
    KQUserNotification(const KQUserNotification&) = delete;
    KQUserNotification& operator=(const KQUserNotification&) = delete;

    // Waits until the alert is answered (timeout 0: for ever); 0 with the
    // response flags, else an error code. Answered once; later waits fail.
    int32_t receiveResponse(double timeout, uint32_t* responseFlags);
    // Instead of a wait: the response flags come to `handler` on the main
    // queue, once (at once if the alert was already answered).
    void setResponseHandler(std::function<void(uint32_t responseFlags)> handler);
    // Takes the alert down unanswered; no response follows.
    void cancel();

    struct Waiter;

private:
    explicit KQUserNotification(std::shared_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
    std::shared_ptr<Waiter> waiter_;
};
