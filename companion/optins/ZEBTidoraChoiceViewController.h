#pragma once

// The cellular plan page: shows what the cellular-plan manager knows about
// the watch's plans and offers the one action that fits (wait, pre-install,
// consent, continue, set up, set up one of two lines, trial, or the errors).
// Each state's set-up event is counted once per counting period; taps every
// time; the period ends when a page navigates on.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companion/optins/ZEBOptinViewController.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/kits/softwareupdate/QWZManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

inline constexpr const char ZEBCapabilityTidora[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";
// The two phone product types whose screens take the page's own image variant.
inline constexpr const char* ZEBTidoraVariantProductTypes[] = {"PH-C1", "PH-C2"};
inline constexpr const char ZEBTidoraVariantResource[] = "Screen-Tidora-Compact";
// The page's image name for a phone of that product type.
std::string ZEBTidoraImageResourceName(const std::string& productType);

class ZEBTidoraChoiceViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBTidoraChoiceViewController, ZEBOptinViewController)

public:
    enum class State { Waiting, Preinstall, Consent, Continue, Errors, SetUp, DualSIM, Trial };

    static std::shared_ptr<ZEBTidoraChoiceViewController> init();
    ~ZEBTidoraChoiceViewController() override;
    static bool controllerNeedsToRun();

    static const std::set<int64_t>& loggedEvents();
    static void setLoggedEvents(std::optional<std::set<int64_t>> events);
    static void _logEventOncePerSession(int64_t event);

    std::optional<std::string> titleString() override;
    std::optional<std::string> imageResource() override;
    bool legacyButtonStyles() override { return true; }
    bool wantsLightenBlendedScreen() override { return true; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Layout measures by screen class (zoomed display: 16 side padding).
    double sidePadding() const override;
    double verticalTitleInset() const override;

    bool isDyadixSetup();
    // From any queue: handled on the main queue.
    void cellularPlanInfoDidChange(const KQNotification& notification);
    void updateUIFromCellularPlanItems();
    // At most one watch update scan per page; not awaited.
    void checkForSoftwareUpdate();
    const std::shared_ptr<QWZManager>& subManager() const { return subManager_; }
    std::string trialOfferMessage();

    void userTappedNext();
    void userTappedContinue();
    void userTappedConsent();
    void userTappedSkip();
    void userTappedSetUp();
    void userTappedSetUpCarrier(UXControl& sender);
    void setUpNow();
    void navigateToNextView();

    State state() const { return state_; }
    bool haveReceivedProxyPlanItems() const { return haveReceivedProxyPlanItems_; }
    const std::vector<KQErrorRef>& userVisibleErrors() const { return userVisibleErrors_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<UXLabel>& spinnerExplanation() const { return spinnerExplanation_; }
    const std::shared_ptr<UXBarButtonItem>& nextNavBarButtonItem() const { return nextNavBarButtonItem_; }
    const std::shared_ptr<UXButton>& upperButton() const { return upperButton_; }
    const std::optional<std::string>& upperButtonTitle() const { return upperButtonTitle_; }
    const std::shared_ptr<UXButton>& lowerButton() const { return lowerButton_; }
    const std::optional<std::string>& lowerButtonTitle() const { return lowerButtonTitle_; }
    const std::shared_ptr<UXButton>& lowerSkipButton() const { return lowerSkipButton_; }
    const std::shared_ptr<UXLabel>& messageTextLabel() const { return messageTextLabel_; }
    // The subscription a lower or upper pill sets up (dual-SIM state).
    std::shared_ptr<KQCellularSubscriptionContext> subscriptionForButton(const UXControl& button) const;

protected:
    ZEBTidoraChoiceViewController() = default;

private:
    struct Look {
        State state;
        int64_t event;
        const char* operation;
        std::optional<std::string> spinnerText;  // none: spinner stopped, text hidden
        std::optional<std::string> message;
        std::optional<std::string> upper, lower;
        bool skip;
    };
    void show(const Look& look);
    void retarget(const std::shared_ptr<UXButton>& button, void (ZEBTidoraChoiceViewController::*action)());

    State state_ = State::Waiting;
    bool haveReceivedProxyPlanItems_ = false;
    std::vector<KQErrorRef> userVisibleErrors_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<UXLabel> spinnerExplanation_, messageTextLabel_;
    std::shared_ptr<UXBarButtonItem> nextNavBarButtonItem_;
    std::shared_ptr<UXButton> upperButton_, lowerButton_, lowerSkipButton_;
    std::optional<std::string> upperButtonTitle_, lowerButtonTitle_;
    std::shared_ptr<KQCellularSubscriptionContext> upperContext_, lowerContext_;
    std::optional<KQObserverToken> observing_;
    std::shared_ptr<QWZManager> subManager_;
};
