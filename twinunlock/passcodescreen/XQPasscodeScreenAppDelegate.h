#pragma once

// The passcode screen's shell: one window whose root is the paired-unlock
// settings page (the button that turns only remote unlock on or off, whichever
// changes it, and the last answer), over
// which every passcode entry is presented; the screen attaches to the
// daemon at launch.

#include <memory>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "twinunlock/passcodescreen/XQPasscodeScreen.h"

class XQUnlockSettingsViewController : public UXViewController {
    KQ_CLASS(XQUnlockSettingsViewController, UXViewController)

public:
    static std::shared_ptr<XQUnlockSettingsViewController> initWithScreen(std::shared_ptr<XQPasscodeScreen> screen);
    void loadView() override;
    // The one button: it turns only remote unlock on while it is off, and off while it is on.
    const std::shared_ptr<UXButton>& button() const { return button_; }
    const std::shared_ptr<UXLabel>& statusLabel() const { return status_; }

protected:
    XQUnlockSettingsViewController() = default;

private:
    void pressed(UXControl&);
    void refresh();
    std::shared_ptr<XQPasscodeScreen> screen_;
    std::shared_ptr<UXLabel> status_;
    std::shared_ptr<UXButton> button_;
};

class XQPasscodeScreenAppDelegate : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(XQPasscodeScreenAppDelegate, UXResponder)

public:
    static std::shared_ptr<XQPasscodeScreenAppDelegate> init();
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    const std::shared_ptr<XQPasscodeScreen>& screen() const { return screen_; }
    const std::shared_ptr<XQUnlockSettingsViewController>& settings() const { return settings_; }

protected:
    XQPasscodeScreenAppDelegate() = default;

private:
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXNavigationController> navigation_;
    std::shared_ptr<XQUnlockSettingsViewController> settings_;
    std::shared_ptr<XQPasscodeScreen> screen_;
};
