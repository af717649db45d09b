#include "phone/incall/PHBottomBarButtonConfiguration.h"

#include "phone/incall/PHAudioDeviceController.h"
#include "phone/incall/WXRoute+UI.h"
#include "phone/shared/PHUIConfiguration.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXImageFlat.h"

KQ_REGISTER_CLASS(PHBottomBarButtonConfiguration)

namespace {
UXImageRef named(const std::string& name) { return UXImageCallwrightAdditions::phImageNamed(name); }
UXColorRef whiteAlpha(float alpha) { return UXColor::colorWithWhiteAlpha(1, alpha); }
bool largeAssets() { return PHUIConfiguration::inCallBottomBarAssetSize() == 3; }
}  // namespace

double PHBottomBarButtonConfiguration::defaultHeight() {
    const uint64_t spacing = PHUIConfiguration::inCallBottomBarSpacing();
    return spacing == 6 || spacing == 3 ? 82 : 72;
}

double PHBottomBarButtonConfiguration::smallHeight() { return PHUIConfiguration::inCallBottomBarSpacing() == 5 ? 55 : 47; }

UXColorRef PHBottomBarButtonConfiguration::voipTintColor() {
    return UXColor::colorWithRedGreenBlueAlpha(52 / 255.0, 120 / 255.0, 246 / 255.0, 1);
}

UXColorRef PHBottomBarButtonConfiguration::imageColorForState(UXControlState state) {
    if (state == UXControlState::Normal) return UXColor::whiteColor();
    if (state == UXControlState::Selected) return UXColor::blackColor();
    return nullptr;
}

UXImageRef PHBottomBarButtonConfiguration::imageForActionCallState(int64_t action, int64_t callState) {
    if (action == PHBottomBarActionEndCall && callState == PHBottomBarCallStateVoIP)
        return UXImageFlatImageWithColor(named("end_call_voip"), UXColor::whiteColor());
    if (action == PHBottomBarActionMute) return UXImageFlatImageWithColor(named("icon-mute-small"), UXColor::whiteColor());
    if (action == PHBottomBarActionAudioRoute) {
        auto picked = PHAudioDeviceController::sharedAudioDeviceController()->_pickedRoute();
        auto route = picked ? WXAudioRoute::initWithDictionary(*picked) : nullptr;
        return route ? WXRouteUI::audioRouteGlyph(*route) : nullptr;
    }
    return nullptr;
}

std::shared_ptr<PHBottomBarButtonConfiguration> PHBottomBarButtonConfiguration::_emptyConfiguration(int64_t action,
                                                                                                 double diameter,
                                                                                                 int64_t callState) {
    auto configuration = std::shared_ptr<PHBottomBarButtonConfiguration>(new PHBottomBarButtonConfiguration());
    configuration->action_ = action;
    configuration->diameter_ = diameter;
    configuration->callState_ = callState;
    return configuration;
}

std::shared_ptr<PHBottomBarButtonConfiguration> PHBottomBarButtonConfiguration::initWithAction(int64_t action) {
    return initWithActionDiameterCallState(action, defaultWidth(), PHBottomBarCallStateTelephony);
}

void PHBottomBarButtonConfiguration::setIcon(const std::string& name, UXColorRef paint) {
    iconName_ = name;
    iconColor_ = paint;
    icon_ = paint ? UXImageFlatImageWithColor(named(name), paint) : named(name);
}

std::shared_ptr<PHBottomBarButtonConfiguration> PHBottomBarButtonConfiguration::initWithActionDiameterCallState(
    int64_t action, double diameter, int64_t callState) {
    const UXColorRef normal = imageColorForState(UXControlState::Normal);
    auto c = _emptyConfiguration(action, diameter, callState);
    auto title = [&](const char* key) {
        c->titleKey_ = key;
        c->title_ = KQBundle::mainBundle()->localizedStringForKey(key, {}, "BottomBar");
    };
    const bool voip = callState == PHBottomBarCallStateVoIP;
    const bool voipIncoming = voip || callState == PHBottomBarCallStateTelephonyThenVoIP;
    const bool telephonyIncoming = callState == PHBottomBarCallStateTelephony || callState == PHBottomBarCallStateVoIPThenTelephony;
    switch (action) {
        case PHBottomBarActionAccept:
            title("ACCEPT");
            c->setIcon(voip ? "phone_dial_voip" : "phone_dial", UXColor::whiteColor());
            c->backgroundColor_ = voip ? voipTintColor() : systemTintColor();
            break;
        case PHBottomBarActionEndAccept: {
            title("END_+_ACCEPT");
            const char* names[] = {nullptr, "end_voip_accept_voip", largeAssets() ? "end_accept_large" : "end_accept",
                                   "end_accept_voip", "end_voip_accept"};
            if (callState >= 1 && callState <= 4) c->setIcon(names[callState], nullptr);
            c->backgroundColor_ = UXColor::clearColor();
            break;
        }
        case PHBottomBarActionEndHoldAccept:
            title("ENDHOLD_+_ACCEPT");
            if (voipIncoming) c->setIcon("end_hold_accept_voip", nullptr);
            if (telephonyIncoming) c->setIcon("end_hold_accept", nullptr);
            c->backgroundColor_ = UXColor::clearColor();
            break;
        case PHBottomBarActionHoldAccept:
            title("HOLD_+_ACCEPT");
            if (voipIncoming) c->setIcon("hold_accept_voip", nullptr);
            if (telephonyIncoming) c->setIcon(largeAssets() ? "hold_accept_large" : "hold_accept", nullptr);
            c->backgroundColor_ = UXColor::clearColor();
            break;
        case PHBottomBarActionDecline:
            title("DECLINE");
            c->setIcon(voipIncoming ? "end_call_voip" : "phone_end", UXColor::whiteColor());
            c->backgroundColor_ = UXColor::systemRedColor();
            break;
        case PHBottomBarActionEndCall:
            c->setIcon(voip ? "end_call_voip" : "phone_end", UXColor::whiteColor());
            c->backgroundColor_ = UXColor::systemRedColor();
            break;
        case PHBottomBarActionCallBack:
            title("CALL_BACK");
            c->setIcon("phone_dial", UXColor::whiteColor());
            c->backgroundColor_ = UXColor::systemGreenColor();
            break;
        case PHBottomBarActionCancel:
            title("CANCEL");
            c->setIcon("cancel", normal);
            c->backgroundColor_ = whiteAlpha(0.4f);
            break;
        case PHBottomBarActionFlipCamera:
            c->setIcon("in-call-camera-flip", normal);
            c->backgroundColor_ = whiteAlpha(0.4f);
            break;
        case PHBottomBarActionMute: {
            auto image = imageForActionCallState(action, callState);
            c->iconName_ = "icon-mute-small";
            c->iconColor_ = normal;
            c->icon_ = UXImageFlatImageWithColor(image, normal);
            c->selectedIcon_ = UXImageFlatImageWithColor(image, imageColorForState(UXControlState::Selected));
            c->backgroundColor_ = whiteAlpha(0.4f);
            c->highlightedColor_ = whiteAlpha(0.7f);
            c->selectedColor_ = UXColor::whiteColor();
            break;
        }
        case PHBottomBarActionAudioRoute:
            c->iconColor_ = normal;
            c->icon_ = UXImageFlatImageWithColor(imageForActionCallState(action, callState), normal);
            c->backgroundColor_ = whiteAlpha(0.4f);
            break;
        case PHBottomBarActionSendToVoicemail:
            title("SEND_TO_VOICEMAL");
            c->setIcon("send_to_voicemail", UXColor::systemRedColor());
            c->backgroundColor_ = UXColor::whiteColor();
            break;
        case PHBottomBarActionDial:
            c->setIcon("phone_dial", UXColor::whiteColor());
            c->backgroundColor_ = UXColor::systemGreenColor();
            break;
        case PHBottomBarActionLeaveMessage:
            title("LEAVE_A_MESSAGE");
            c->setIcon("leave-a-message", UXColor::whiteColor());
            c->backgroundColor_ = UXColor::systemGreenColor();
            break;
        case PHBottomBarActionBlank:
            c->backgroundColor_ = UXColor::whiteColor();
            break;
        case PHBottomBarActionEffects:
            c->setIcon("in-call-button-effects", nullptr);
            c->backgroundColor_ = whiteAlpha(0.4f);
            break;
        default:
            if (action >= 1 && action <= 24) return nullptr;
            break;
    }
    return c;
}
