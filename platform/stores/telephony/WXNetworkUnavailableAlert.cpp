/*
 * Builds the alert for a call that lacks a network, fitting the message to the dial type and, if
 * known, the line; showing it is left to the caller.
 */
#include "platform/stores/telephony/WXNetworkUnavailableAlert.h"

std::shared_ptr<UXAlertController> WXNetworkUnavailableAlertController(const WXCallProviderRef& provider,
                                                                       WXDialType dialType,
                                                                       const WXSenderIdentityRef& senderIdentity) {
    if (!provider) return nullptr;
    std::string what = dialType == WXDialType::Voicemail ? "call voicemail"
                       : dialType == WXDialType::Emergency ? "make an emergency call"
                                                           : "make a call";
    // A missing identity or an empty name adds nothing. Voicemail on a line named "Work" ends the
    // message with "to call voicemail on Work."
    std::string line = senderIdentity && !senderIdentity->localizedName().empty()
                           ? " on " + senderIdentity->localizedName()
                           : std::string();
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::string("Cannot Make Call"),
        "Turn off airplane mode or connect to a Wi-Fi network to " + what + line + ".", UXAlertControllerStyle::Alert);
    // The button carries an empty handler, so no code of this function runs when it is tapped.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Cancel, {}));
    return alert;
}
