#pragma once

// The setup page that signs the watch into one account service with the
// typed password (subclasses give the account, the texts and the rules),
// and the alerts every account sign-in shares: the no-connection alert that
// stops a sign-in before it starts, and the alert for a failed sign-in.

#include <functional>
#include <memory>

#include "companion/accounts/ZEBOrvaneIDAuthController.h"
#include "platform/core/KQError.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/notify/KQNotificationCenter.h"
#include "companion/setup/ZEBPathmateController.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTextFieldReturn.h"

class ZEBOrvaneIDLoginViewController : public ZEBSetupPageViewController,
                                       public ZEBPathmateController,
                                       public ZEBOrvaneIDAuthControllerDelegate,
                                       public UXTextFieldDelegate,
                                       public UXTextFieldReturnDelegate {
    KQ_CLASS(ZEBOrvaneIDLoginViewController, ZEBSetupPageViewController)

public:
    using DoneBlock = std::function<void()>;
    ~ZEBOrvaneIDLoginViewController() override;

    // Hooks for the service pages.
    virtual std::shared_ptr<ATAccount> account() { return nullptr; }
    virtual std::string username() { return username_; }
    void setUsername(std::string username) { username_ = std::move(username); }
    virtual std::string detailText() { return {}; }
    virtual bool allowSkipping() { return true; }
    // The timed sign-in activity and the aggregate timing its duration is pushed under.
    virtual std::string performanceMonitorActivityName() const { return {}; }
    virtual uint64_t performanceMonitorAggTiming() const { return 0; }
    // The timed hold activity of the service pages.
    virtual std::string holdActivityIdentifier() const { return {}; }
    virtual void finishedUpdatingOrvaneAccountProperties() {}
    virtual void loggedInSuccessfullyWithPathmateControllerDoneBlock(DoneBlock done) { if (done) done(); }
    virtual void signInFailedWithError(const KQErrorRef& error) { (void)error; }
    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    virtual void tappedSkipButton();

    void loadView() override;
    void viewDidLayoutSubviews() override;
    bool contentViewIsInAdjustedScrollView() const override { return true; }
    void viewDidAppear(bool animated) override;
    void keyboardWasShown(const KQNotification& notification);
    void keyboardWillBeHidden(const KQNotification& notification);
    // Refreshes the account's properties; then hasUpdatedOrvaneAccountProperties and the hook.
    void updateOrvaneAccountProperties();
    void updatedOrvaneAccountPropertiesWithAuthenticatedError(bool authenticated, const KQErrorRef& error);
    bool hasUpdatedOrvaneAccountProperties() const { return hasUpdatedOrvaneAccountProperties_; }
    void passwordTextFieldDidChange();
    bool textFieldShouldReturn(UXTextField& field) override;
    void tappedNext();
    void tappedForgotButton();
    void startNetworkRequest();
    void stopNetworkRequest();
    void allowUserInteractions(bool allow);
    // Saves the media-store account to the watch when the watch has the store and it is of the page's identity;
    // the completion runs once in every case.
    void saveHarvelStoreAccountToPairedDeviceIfForSameOrvaneIDWithCompletion(std::function<void()> completion);

    void orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller, bool success,
                                                         const KQErrorRef& error) override;
    std::optional<std::shared_ptr<UXViewController>> orvaneIDAuthControllerRequestsPresentingViewController(
        ZEBOrvaneIDAuthController&) override;

    const std::shared_ptr<const VXDevice>& device() const { return device_; }
    const std::shared_ptr<ATAccountStore>& accountStore() const { return accountStore_; }
    const std::shared_ptr<UXTextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UXBarButtonItem>& nextNavBarButtonItem() const { return next_; }
    const std::shared_ptr<UXButton>& skipButton() const { return skipButton_; }
    const std::shared_ptr<UXButton>& forgotPasswordButton() const { return forgotButton_; }
    const std::shared_ptr<UXLabel>& verifyingLabel() const { return verifyingLabel_; }
    const std::shared_ptr<UXLabel>& usernameLabel() const { return usernameLabel_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<UXScrollView>& scroller() const { return scroller_; }
    const std::shared_ptr<UXLabel>& detailTitleLabel() const { return detailTitleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ZEBOrvaneIDAuthController>& authController() const { return authController_; }
    bool recoveringCredentials() const { return recoveringCredentials_; }


    // YES when it presented the airplane-mode alert (airplane mode on and Wi-Fi off); the caller then stops.
    static bool showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
        const std::shared_ptr<UXViewController>& presenter);
    // Nothing for a cancelled sign-in; otherwise the alert for the error.
    static void showAlertForLoginFailureWithErrorPresentingViewController(const KQErrorRef& error,
                                                                          const std::shared_ptr<UXViewController>& presenter);

    // The setup automation's description of the page (internal builds).
    static KQDictionary viewsAndActions();
    static KQArray subViews();
    static std::string documentationDescription() { return "OrvaneID Login View controller."; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

    // The fades of the busy state.
    static constexpr double kBusyFadeDuration = 0.25;
    static constexpr uint32_t kSignInBeganTracePoint = 0x2BBA00D8, kSignInEndedTracePoint = 0x2BBA00DC;

protected:
    ZEBOrvaneIDLoginViewController() = default;
    void _initLoginPage();

private:
    void showBusy(bool busy);
    void fitScrollerAboveKeyboard();
    void signInToAccount();
    void startAuthentication(bool recovery, const std::string& password);
    std::shared_ptr<UXButton> linkButton(const std::string& key, void (ZEBOrvaneIDLoginViewController::*action)(UXControl&));
    void forgotTapped(UXControl&) { tappedForgotButton(); }
    void skipTapped(UXControl&) { tappedSkipButton(); }

    std::shared_ptr<const VXDevice> device_;
    std::shared_ptr<ATAccountStore> accountStore_;
    std::string username_;
    std::shared_ptr<UXLabel> usernameLabel_, detailTitleLabel_, detailLabel_, verifyingLabel_;
    std::shared_ptr<UXTextField> passwordTextField_;
    std::shared_ptr<UXButton> forgotButton_, skipButton_;
    std::shared_ptr<UXBarButtonItem> next_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ZEBOrvaneIDAuthController> authController_;
    std::shared_ptr<UXScrollView> scroller_;
    KQObserverToken fieldObserver_, keyboardShownObserver_, keyboardHiddenObserver_;
    bool recoveringCredentials_ = false;
    bool hasUpdatedOrvaneAccountProperties_ = false;
    double keyboardHeight_ = 0;  // of the keyboard on screen; 0 when none
};
