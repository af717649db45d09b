#pragma once

// Connects a provider account asked for from outside the app's own search (a
// gateway named in an activity): shows the account when one of that gateway
// exists, else fetches the gateway and starts its browser login, keeping at
// most one login browser view in flight until it is closed or the login
// completes. Main thread.

#include <memory>

#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXInAppBrowserViewController.h"
#include "platform/ui/UXTabBarController.h"

class QVProfile;

class QVClinicalOnboardingManager : public KQObject, public UXInAppBrowserViewControllerDelegate {
    KQ_CLASS(QVClinicalOnboardingManager, KQObject)

public:
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVClinicalOnboardingManager> init();
    static std::shared_ptr<QVClinicalOnboardingManager> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVClinicalOnboardingManager() override;

    void onboardWithActivity(const KQDictionary& activity);
    void onboardAsNewGatewayInBatch(const std::string& gatewayID, const std::string& batchID);
    void startOauthLogonSessionForGateway(const XJClinicalGatewayRef& gateway);
    void _startOrReplaceLoginWithLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller);
    void _startLoginWithLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller);
    void _dismissInFlightLoginViewControllerIfExists();
    void _didDismissLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller);
    std::shared_ptr<UXTabBarController> _appTabBarController() const;
    void _startObservingLoginCompletionNotification();
    void _stopObservingLoginCompletionNotification();
    void _loginDidCompleteWithNotification(const KQNotification& notification);
    void inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController& controller) override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::shared_ptr<UXInAppBrowserViewController>& inFlightLoginViewController() const { return inFlight_; }
    void setInFlightLoginViewController(std::shared_ptr<UXInAppBrowserViewController> controller) { inFlight_ = std::move(controller); }
    bool isObservingLoginCompletion() const { return observer_ != nullptr; }

protected:
    QVClinicalOnboardingManager() = default;

private:
    std::weak_ptr<QVClinicalOnboardingManager> weakManager();
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXInAppBrowserViewController> inFlight_;
    KQObserverToken observer_;
};
