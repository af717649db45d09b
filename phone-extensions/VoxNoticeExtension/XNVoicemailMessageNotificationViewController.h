#pragma once

// The principal of the voicemail notification extension: the message screen
// of the notified voicemail inside the expanded notification, played through
// the host's media button, marked read as it plays, and the call-back and
// delete actions.

#include <memory>

#include "phone/voicemail-views/VMMessageViewController.h"
#include "platform/core/KQObservable.h"
#include "platform/ui/UXNotificationExtensionHost.h"

inline constexpr const char XNVoicemailIdentifierKey[] = "VMVoicemailIdentifier";
inline constexpr const char XNDialRequestURLKey[] = "WXDialRequestURL";
inline constexpr const char XNCallPinwallActionIdentifier[] = "XNCallPinwallActionIdentifier";
inline constexpr const char XNVoicemailDeleteMessagePinwallActionIdentifier[] =
    "XNVoicemailDeleteMessagePinwallActionIdentifier";

class XNVoicemailMessageNotificationViewController : public VMMessageViewController,
                                                     public UXNotificationContentExtension {
    KQ_CLASS(XNVoicemailMessageNotificationViewController, VMMessageViewController)

public:
    // Without contacts authorisation: no contacts store (the header keeps the message's own name and label).
    static std::shared_ptr<XNVoicemailMessageNotificationViewController> init();

    void viewDidLoad() override;
    std::shared_ptr<VMPlayerControlsView> playerControlsView() override;
    void playerControllerDidChangeToCurrentTime(VMPlayerController& controller, float time) override;

    void didReceiveNotification(const UXNotification& notification) override;
    void didReceiveNotificationResponseCompletionHandler(const UXNotificationResponse& response,
                                                         std::function<void(uint64_t)> completion) override;
    UXNotificationContentExtensionMediaPlayPauseButtonType mediaPlayPauseButtonType() const override;
    GRRect mediaPlayPauseButtonFrame() const override;
    UXColorRef mediaPlayPauseButtonTintColor() const override;
    void mediaPlay() override;
    void mediaPause() override;

protected:
    XNVoicemailMessageNotificationViewController() = default;

private:
    void controlsStateChanged(VMPlayerControlsView& controls);
    void callBack(const UXNotificationResponse& response, std::function<void(uint64_t)> completion);

    KQObservationToken stateToken_;
};
