#pragma once

// The look of one round call-action button: an action number, a diameter
// and a call state turned into a title, icons and colours by one fixed
// table. Immutable once made.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

enum PHBottomBarAction : int64_t {
    PHBottomBarActionAccept = 1,
    PHBottomBarActionEndAccept = 2,
    PHBottomBarActionEndHoldAccept = 3,
    PHBottomBarActionHoldAccept = 4,
    PHBottomBarActionDecline = 5,
    PHBottomBarActionEndCall = 9,
    PHBottomBarActionCallBack = 12,
    PHBottomBarActionCancel = 13,
    PHBottomBarActionFlipCamera = 14,
    PHBottomBarActionMute = 15,
    PHBottomBarActionAudioRoute = 16,
    PHBottomBarActionSendToVoicemail = 18,
    PHBottomBarActionDial = 19,
    PHBottomBarActionLeaveMessage = 20,
    PHBottomBarActionBlank = 21,
    PHBottomBarActionEffects = 24,
};

enum PHBottomBarCallState : int64_t {
    PHBottomBarCallStateVoIP = 1,
    PHBottomBarCallStateTelephony = 2,
    PHBottomBarCallStateTelephonyThenVoIP = 3,
    PHBottomBarCallStateVoIPThenTelephony = 4,
};

class PHBottomBarButtonConfiguration : public KQObject {
    KQ_CLASS(PHBottomBarButtonConfiguration, KQObject)

public:
    // None for the actions inside 1-24 that have no row (6, 7, 8, 10, 11, 17, 22, 23).
    static std::shared_ptr<PHBottomBarButtonConfiguration> initWithActionDiameterCallState(int64_t action, double diameter,
                                                                                         int64_t callState);
    // Diameter defaultWidth, call state 2.
    static std::shared_ptr<PHBottomBarButtonConfiguration> initWithAction(int64_t action);
    // A configuration with no title, icons or colours: what a refused action shows.
    static std::shared_ptr<PHBottomBarButtonConfiguration> _emptyConfiguration(int64_t action, double diameter,
                                                                             int64_t callState);

    int64_t action() const { return action_; }
    int64_t callState() const { return callState_; }
    double diameter() const { return diameter_; }
    const std::optional<std::string>& title() const { return title_; }
    const UXImageRef& icon() const { return icon_; }
    const UXImageRef& selectedIcon() const { return selectedIcon_; }
    const UXColorRef& backgroundColor() const { return backgroundColor_; }
    const UXColorRef& highlightedColor() const { return highlightedColor_; }
    const UXColorRef& selectedColor() const { return selectedColor_; }
    // The asset behind the icon and the colour it was painted in (none: as drawn), for those who check the table.
    const std::optional<std::string>& iconName() const { return iconName_; }
    const UXColorRef& iconColor() const { return iconColor_; }
    const std::optional<std::string>& titleKey() const { return titleKey_; }

    // 82 when the bottom-bar spacing class is 6 or 3, else 72.
    static double defaultHeight();
    static double defaultWidth() { return defaultHeight(); }
    // 55 when the bottom-bar spacing class is 5, else 47.
    static double smallHeight();
    static double smallWidth() { return smallHeight(); }
    static UXColorRef systemTintColor() { return UXColor::systemGreenColor(); }
    static UXColorRef voipTintColor();
    // White for the normal state, black for the selected one, none for others.
    static UXColorRef imageColorForState(UXControlState state);
    static UXImageRef imageForActionCallState(int64_t action, int64_t callState);

protected:
    PHBottomBarButtonConfiguration() = default;

private:
    void setIcon(const std::string& name, UXColorRef paint);
    int64_t action_ = 0, callState_ = 0;
    double diameter_ = 0;
    std::optional<std::string> title_, titleKey_, iconName_;
    UXImageRef icon_, selectedIcon_;
    UXColorRef backgroundColor_, highlightedColor_, selectedColor_, iconColor_;
};
