#pragma once

// Calls in progress. The call centre holds the calls the service placed or
// that the test face scripts; the displayed call is the frontmost one still
// active (the newest, which is also the frontmost). Every status change
// posts WXCallCenterCallStatusChangedNotification on the default centre,
// object the call, and a video call's change also posts
// WXCallCenterVideoCallStatusChangedNotification. Touch tones and join
// requests are journalled.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/telephony/WXDialRequest.h"

inline constexpr const char WXCallCenterCallStatusChangedNotification[] = "WXCallCenterCallStatusChangedNotification";

inline constexpr const char WXCallCenterVideoCallStatusChangedNotification[] =
    "WXCallCenterVideoCallStatusChangedNotification";

// 0 is the idle status of a call not yet started; 6 (Idle here) is a call that has ended.
enum class WXCallStatus : int32_t { Active = 1, Held = 2, Sending = 3, Ringing = 4, Disconnecting = 5, Idle = 6,
                                    Disconnected = 6 };

class WXCall;
class WXCallCenter;

class WXCall : public KQObject {
    KQ_CLASS(WXCall, KQObject)

public:
    const std::string& uniqueProxyIdentifier() const { return identifier_; }
    virtual WXCallStatus status() const { return status_; }
    virtual bool isOutgoing() const { return outgoing_; }
    bool isVideo() const { return video_; }
    const WXHandleRef& handle() const { return handle_; }
    const std::string& providerIdentifier() const { return providerIdentifier_; }
    std::string description() const override;

    static std::shared_ptr<WXCall> makeCall(WXHandleRef handle, std::string provider, bool outgoing, bool video);
    void _setStatus(WXCallStatus status) { status_ = status; }

    // What the watch-phone call model reads of a call (the test face sets the rest).
    struct Facts {
        std::string displayName, localizedLabel;
        int32_t service = 1;  // 0 unknown, 1 telephony, 2 video calling audio, 3 video calling video
        int32_t disconnectedReason = 0;
        double startTime = 0, callDuration = 0;
        bool conferenced = false, emergency = false, sos = false, connecting = false, declined = false;
        // Placed by a voicemail dial request: it calls the line's mailbox, and has no handle of its own.
        bool voicemail = false;
        bool hostedOnCurrentDevice = true, endpointOnCurrentDevice = true, wantsHoldMusic = false;
        bool needsManualInCallSounds = false, uplinkMuted = false, onDefaultPairedDevice = false;
        int32_t relaySupport = 0;  // the highest call support level the call has
        WXDialRequestRef dialRequestForRedial;
        // In-call screens: a conversation (a group call of the video-calling service), the audio
        // category and mode the call plays under (none before it has audio), and the bundle of a
        // third-party provider.
        bool conversation = false;
        std::optional<std::string> audioCategory, audioMode;
        std::string providerBundleIdentifier;
        std::optional<std::string> providerBundleURL;
    };
    virtual std::string displayName() const;
    virtual std::string destinationID() const { return handle_ ? handle_->value() : std::string(); }
    virtual int32_t service() const { return facts_.service; }
    virtual double startTime() const { return facts_.startTime; }
    virtual int32_t disconnectedReason() const { return facts_.disconnectedReason; }
    virtual bool isSOS() const { return facts_.sos; }
    virtual WXDialRequestRef dialRequestForRedial() const;
    // Carries the provider's bundle identifier and URL from the call's facts.
    WXCallProviderRef provider() const;
    const std::string& localizedLabel() const { return facts_.localizedLabel; }
    bool isConferenced() const { return facts_.conferenced; }
    bool isEmergency() const { return facts_.emergency; }
    bool isVoicemail() const { return facts_.voicemail; }
    bool isConnected() const { return status() == WXCallStatus::Active || status() == WXCallStatus::Held; }
    bool isConnecting() const { return facts_.connecting; }
    bool isIncoming() const { return !isOutgoing(); }
    bool isConversation() const { return facts_.conversation; }
    const std::optional<std::string>& audioCategory() const { return facts_.audioCategory; }
    const std::optional<std::string>& audioMode() const { return facts_.audioMode; }
    bool isDeclined() const { return facts_.declined; }
    bool isHostedOnCurrentDevice() const { return facts_.hostedOnCurrentDevice; }
    bool isEndpointOnCurrentDevice() const { return facts_.endpointOnCurrentDevice; }
    bool wantsHoldMusic() const { return facts_.wantsHoldMusic; }
    bool needsManualInCallSounds() const { return facts_.needsManualInCallSounds; }
    bool hasRelaySupport(int32_t support) const { return facts_.relaySupport >= support; }
    double callDuration() const { return facts_.callDuration; }
    // "m:ss" of the duration; empty when the call has not been connected.
    std::string callDurationString() const;
    bool isUplinkMuted() const;
    // Posts WXCallIsUplinkMutedChangedNotification when the value changes.
    void setUplinkMuted(bool muted);
    bool isOnDefaultPairedDevice() const { return facts_.onDefaultPairedDevice; }
    // The centre that placed or received the call (the shared one unless made with its own queue).
    std::shared_ptr<WXCallCenter> callCenter() const;
    Facts& _facts() { return facts_; }
    void _setCallCenter(std::weak_ptr<WXCallCenter> center) { callCenter_ = std::move(center); }

protected:
    WXCall() = default;

private:
    std::string identifier_ = KQUUID::random().UUIDString();
    WXCallStatus status_ = WXCallStatus::Sending;
    bool outgoing_ = true, video_ = false;
    WXHandleRef handle_;
    std::string providerIdentifier_;
    Facts facts_;
    std::weak_ptr<WXCallCenter> callCenter_;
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
    // Whether a current call is a voice call.
    bool hasCurrentAudioCalls() const { return currentCallCount() > currentVideoCallCount(); }
    // The call shown on screen: the frontmost one that is not idle; none without calls.
    WXCallRef frontmostCall() const;
    WXCallRef displayedCall() const { return frontmostCall(); }
    // The newest current video call; none without one.
    WXCallRef currentVideoCall() const;
    // Audio and video calls are one list here, so the frontmost call.
    WXCallRef frontmostAudioOrVideoCall() const { return frontmostCall(); }
    bool hasCurrentCalls() const { return currentCallCount() > 0; }

    // Plays a touch tone on the displayed call (journalled as the character).
    void playDTMFToneForKey(char key);
    void launchAppForJoinRequest(const WXJoinConversationRequestRef& request);
    // Places a call as the dial request says: a new call, an outgoing history entry.
    void launchAppForDialRequest(const WXDialRequestRef& request);

    // A centre over the same calls whose registration completes on `queue`.
    static std::shared_ptr<WXCallCenter> initWithQueue(KQQueueRef queue);
    const KQQueueRef& queue() const { return queue_; }
    // The completion runs on the centre's queue once it knows the calls.
    void registerWithCompletionHandler(std::function<void()> completion);
    // The phone's own calls, and those running on the default paired watch.
    std::vector<WXCallRef> currentAudioAndVideoCalls() const;
    std::vector<WXCallRef> callsOnDefaultPairedDevice() const;
    // Answers a ringing call half a second later (journalled; other statuses are left alone).
    void answerCall(const WXCallRef& call);
    // The new outgoing call, or none for an invalid request or a refused dial.
    WXCallRef dialWithRequest(const WXDialRequestRef& request);
    void holdCall(const WXCallRef& call);
    void unholdCall(const WXCallRef& call);
    void disconnectCall(const WXCallRef& call, int32_t reason);
    // Ends the current call (the active one, else the frontmost) and makes a held call active.
    void disconnectCurrentCallAndActivateHeld();
    std::shared_ptr<WXCallProviderManager> providerManager() const;
    // The camera of video calls (one per process).
    std::shared_ptr<class WXVideoDeviceController> videoDeviceController() const;

protected:
    WXCallCenter() = default;

private:
    KQQueueRef queue_;
};
