#pragma once

// The modal navigation in which a provider account is connected: the provider
// search as its root (after the internal consent page on internal installs),
// the provider's login page presented over it, and the end of the flow when
// the login completion notification arrives. Main thread.

#include <memory>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXInAppBrowserViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;

class QVClinicalOnboardingOAuthNavigationViewController : public UXNavigationController, public UXInterfaceOrientationSource {
    KQ_CLASS(QVClinicalOnboardingOAuthNavigationViewController, UXNavigationController)

public:
    static std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> clinicalOnboardingOauthViewControllerWithProfile(
        std::shared_ptr<QVProfile> profile);
    static std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVClinicalOnboardingOAuthNavigationViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    void setVantrelViewController(std::shared_ptr<UXInAppBrowserViewController> controller);
    // Registers the completion handler once; later appearances keep that one registration.
    void beginListeningToNotification();
    void completionNotificationHandler(const KQNotification& notification);
    void createRootViewController();
    void showClinicalAccountEducationViewControllerWithAccount(const XJClinicalAccountRef& account);
    void presentVantrelViewController();
    void _postOWDOnboardingMetric();
    // Ends the whole flow, also while something is presented over it.
    void _dismissFlow();

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::shared_ptr<UXInAppBrowserViewController>& vantrelViewController() const { return vantrelViewController_; }

protected:
    QVClinicalOnboardingOAuthNavigationViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXInAppBrowserViewController> vantrelViewController_;
    KQObserverToken completionObserver_;
};
