#pragma once

// The watch passcode pages: the choice of a passcode kind, the long passcode
// offer, and the two pages that wait while the user types the passcode on the
// watch. The phone's device-management restrictions decide which run; the
// passcode itself never reaches the phone.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"

class UXAlertController;

// The watch's capability of handling unlock-with-the-phone itself.
inline constexpr const char ZEBCapabilityAutolock[] = "CFD76F6A-B79A-475D-BCD7-7EB10AC33956";

// The restriction tests, asked afresh each time.
bool ZEBUnlockWithPhoneIsMandatory();  // alphanumeric passcode required (answer 1)
bool ZEBLongPasscodeIsMandatory();     // minimum length above 4; absent counts as 0
// The app's zizazi controller sends the phone's passcode restrictions to the watch.
void ZEBSendPasscodeRestrictionsToWatch();
// Whether the active watch has the autolock capability.
bool ZEBActiveWatchHasAutolock();
// The start-over alert over `page`: reset setup (event 20) or stay. The
// three log lines: on offering, on resetting, on staying.
struct ZEBStartOverLogLines {
    const char* offered = "User Backed Out Past a Set Passcode: Present Option to Reset Pathmate";
    const char* reset = "User Reset Pathmate!";
    const char* stayed = "User Did Not Reset Pathmate.";
};
std::shared_ptr<UXAlertController> ZEBOfferToStartSetupOver(const std::shared_ptr<UXViewController>& page,
                                                            const ZEBStartOverLogLines& lines = {});

// Three outlets the choice and unlock pages declare; nothing of theirs uses them.
class ZEBPasscodeOptinOutlets {
public:
    const std::shared_ptr<UXButton>& acceptButton() const { return acceptButton_; }
    void setAcceptButton(std::shared_ptr<UXButton> button) { acceptButton_ = std::move(button); }
    const std::shared_ptr<UXButton>& declineButton() const { return declineButton_; }
    void setDeclineButton(std::shared_ptr<UXButton> button) { declineButton_ = std::move(button); }
    const std::shared_ptr<UXLabel>& footerLabel() const { return footerLabel_; }
    void setFooterLabel(std::shared_ptr<UXLabel> label) { footerLabel_ = std::move(label); }

private:
    std::shared_ptr<UXButton> acceptButton_, declineButton_;
    std::shared_ptr<UXLabel> footerLabel_;
};

class ZEBPasscodeChoiceViewController : public ZEBOptinViewController, public ZEBPasscodeOptinOutlets {
    KQ_CLASS(ZEBPasscodeChoiceViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBPasscodeChoiceViewController> init();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    bool legacyButtonStyles() override { return true; }
    void suggestedButtonPressed() override;
    void alternateButtonPressed() override;
    // No passcode: straight to the health choice.
    void learnMoreButtonPressed() override;

protected:
    ZEBPasscodeChoiceViewController() = default;
};

class ZEBPasscodeAdvancedViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBPasscodeAdvancedViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBPasscodeAdvancedViewController> init();
    static bool controllerNeedsToRun();
    static bool isMandatory() { return ZEBLongPasscodeIsMandatory(); }

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    bool legacyButtonStyles() override { return true; }
    void suggestedButtonPressed() override;
    // The engine takes the page off the stack once the next one shows.
    bool answersRemoveFromNavHierarchy() const override { return true; }

protected:
    ZEBPasscodeAdvancedViewController() = default;
};

// Waits for the watch's report that the passcode exists, while on screen.
class ZEBPasscodeCreateViewController : public ZEBSetupPageViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBPasscodeCreateViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<ZEBPasscodeCreateViewController> init();
    ~ZEBPasscodeCreateViewController() override;

    virtual bool isComplex() const { return false; }
    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    // The kit's title inset, by screen class.
    double verticalTitleInset() const override;

    const std::shared_ptr<UXLabel>& instructionLabel() const { return instructionLabel_; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void _updateLayout();
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // From any thread: the work moves to the main queue.
    void passcodeCreationComplete();
    void back();
    bool isObservingCompletion() const { return observing_.has_value(); }

protected:
    ZEBPasscodeCreateViewController() = default;
    void _initWaitingPage();

private:
    void stopObserving();
    // Once per page, on the main queue.
    void finishToward(const KQClass* next);

    std::shared_ptr<UXLabel> instructionLabel_;
    std::optional<KQObserverToken> observing_;
    bool finished_ = false;
};

class ZEBPasscodeCreateComplexViewController : public ZEBPasscodeCreateViewController {
    KQ_CLASS(ZEBPasscodeCreateComplexViewController, ZEBPasscodeCreateViewController)

public:
    static std::shared_ptr<ZEBPasscodeCreateComplexViewController> init();
    bool isComplex() const override { return true; }

protected:
    ZEBPasscodeCreateComplexViewController() = default;
};
