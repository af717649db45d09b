#pragma once

// The unlock-with-the-phone pages: the placeholder opt-in page that waits for
// the watch to report unlock pairing set up (with an OK button when a
// restriction makes unlocking mandatory), and the confirmation page with a
// layout of its own that a flow-map entry may name. Each finishes once; the
// watch's report is handled on the main queue.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"
#include "companion/optins/ZEBPasscodePages.h"
#include "companion/shell/ZEBPhoneView.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

class ZEBUnlockPlaceholderViewController : public ZEBOptinViewController, public ZEBPasscodeOptinOutlets {
    KQ_CLASS(ZEBUnlockPlaceholderViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBUnlockPlaceholderViewController> init();
    ~ZEBUnlockPlaceholderViewController() override;
    static bool isMandatory();
    static bool controllerNeedsToRun();

    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    std::optional<std::string> titleString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> imageResource() override;
    // Only with the kit's OK option (32) in the style: a waiting page shows no button.
    std::optional<std::string> okayButtonTitle() override;
    void okayButtonPressed() override;
    // From any thread: handled on the main queue.
    void unlockPairingComplete(const KQNotification& notification);
    bool isObservingUnlockPairing() const { return observing_.has_value(); }

protected:
    ZEBUnlockPlaceholderViewController() = default;

private:
    void finishOnce(const KQClass* next);

    std::optional<KQObserverToken> observing_;
    bool finished_ = false;
};

class ZEBUnlockConfirmationViewController : public ZEBSetupPageViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBUnlockConfirmationViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<ZEBUnlockConfirmationViewController> init();
    ~ZEBUnlockConfirmationViewController() override;
    static bool isMandatory();
    // A back-styled bar button: the indicator and "BACK", one button over both.
    static std::shared_ptr<UXBarButtonItem> _fakeBackButtonItemForTargetWithAction(std::function<void()> action);

    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    bool answersRemoveFromNavHierarchy() const override { return true; }

    bool mandatory() const { return mandatory_; }
    void setMandatory(bool mandatory);
    bool completed() const { return completed_; }
    void setCompleted(bool completed) { completed_ = completed; }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void _updateLayout();
    void confirmed();
    // From any thread: handled on the main queue.
    void unlockPairingComplete(const KQNotification& notification);
    void back();

    const std::shared_ptr<ZEBPhoneView>& phoneView() const { return phoneView_; }
    const std::shared_ptr<ZEBWatchView>& watchView() const { return watchView_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXLabel>& subDetailLabel() const { return subDetailLabel_; }
    const std::shared_ptr<UXButton>& confirmButton() const { return confirmButton_; }

protected:
    ZEBUnlockConfirmationViewController() = default;

private:
    void stopObserving();

    std::shared_ptr<ZEBPhoneView> phoneView_;
    std::shared_ptr<ZEBWatchView> watchView_;
    std::shared_ptr<UXLabel> subtitleLabel_, detailLabel_, subDetailLabel_;
    std::shared_ptr<UXButton> confirmButton_;
    bool mandatory_ = false;
    bool completed_ = false;
    std::optional<KQObserverToken> observing_;
};
