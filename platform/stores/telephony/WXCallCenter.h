#pragma once

// Calls in progress. The call centre holds the calls the service placed or
// that the test face scripts; the displayed call is the frontmost one still
// active (the newest, which is also the frontmost). Every status change
// posts WXCallCenterCallStatusChangedNotification on the default centre,
// object the call, and a video call's change also posts
// WXCallCenterVideoCallStatusChangedNotification. Touch tones and join
// requests are journalled.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/telephony/WXDialRequest.h"

inline constexpr const char WXCallCenterCallStatusChangedNotification[] = "WXCallCenterCallStatusChangedNotification";

inline constexpr const char WXCallCenterVideoCallStatusChangedNotification[] =
    "WXCallCenterVideoCallStatusChangedNotification";

enum class WXCallStatus : int32_t { Active = 1, Held = 2, Sending = 3, Ringing = 4, Disconnecting = 5, Idle = 6 };

class WXCall : public KQObject {
    KQ_CLASS(WXCall, KQObject)

public:
    const std::string& uniqueProxyIdentifier() const { return identifier_; }
    WXCallStatus status() const { return status_; }
    bool isOutgoing() const { return outgoing_; }
    bool isVideo() const { return video_; }
    const WXHandleRef& handle() const { return handle_; }
    const std::string& providerIdentifier() const { return providerIdentifier_; }
    std::string description() const override;

    static std::shared_ptr<WXCall> makeCall(WXHandleRef handle, std::string provider, bool outgoing, bool video);
    void _setStatus(WXCallStatus status) { status_ = status; }

protected:
    WXCall() = default;

private:
    std::string identifier_ = KQUUID::random().UUIDString();
    WXCallStatus status_ = WXCallStatus::Sending;
    bool outgoing_ = true, video_ = false;
    WXHandleRef handle_;
    std::string providerIdentifier_;
};
using WXCallRef = std::shared_ptr<WXCall>;

class WXCallCenter : public KQObject {
    KQ_CLASS(WXCallCenter, KQObject)

public:
    static std::shared_ptr<WXCallCenter> sharedInstance();

    std::vector<WXCallRef> currentCalls() const;
    size_t currentCallCount() const;
    size_t currentAudioAndVideoCallCount() const { return currentCallCount(); }
    // The current calls that are video calls.
    size_t currentVideoCallCount() const;
    // The call shown on screen: the frontmost one that is not idle; none without calls.
    WXCallRef frontmostCall() const;
    WXCallRef displayedCall() const { return frontmostCall(); }
    bool hasCurrentCalls() const { return currentCallCount() > 0; }

    // Plays a touch tone on the displayed call (journalled as the character).
    void playDTMFToneForKey(char key);
    void launchAppForJoinRequest(const WXJoinConversationRequestRef& request);
    // Places a call as the dial request says: a new call, an outgoing history entry.
    void launchAppForDialRequest(const WXDialRequestRef& request);

protected:
    WXCallCenter() = default;
};
