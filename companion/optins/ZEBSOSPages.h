#pragma once

// The emergency SOS pages: the current page, which also shows and stores
// whether a detected fall triggers emergency SOS (asking the framework about
// eligibility when the trigger was never set), and the legacy page for older
// watches with an arrow beside the watch picture. The emergency-SOS and
// onboarding frameworks are found by class name; without them no page runs.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

inline constexpr const char ZEBCapabilityCurrentSOSPage[] = "96B0DD78-1F0E-4F92-875F-DD6374FCCB10";
inline constexpr const char ZEBCapabilityLegacySOSPage[] = "1171F09A-B15F-4C2C-A315-1A7A125CA54F";
inline constexpr const char ZEBCapabilitySOSMedicalContacts[] = "CCBCAB2C-F590-4386-BC88-BFBEE2C2F7F4";
// The onboarding privacy splash both pages' learn-more shows.
inline constexpr const char ZEBSOSPrivacySplashIdentifier[] = "com.orvane.onboarding.emergencysos";

class ZEBSOSController : public ZEBOptinViewController {
    KQ_CLASS(ZEBSOSController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBSOSController> init();
    static bool controllerNeedsToRun();
    // How long the page waits for the eligibility answer before it shows the trigger off.
    static constexpr double kEligibilityTimeout = 5;

    std::optional<std::string> okayButtonTitle() override;
    double okayButtonTopPadding() const override;
    bool wantsLightenBlendedScreen() override { return true; }
    bool legacyButtonStyles() override { return true; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void okayButtonPressed() override;
    void learnMoreButtonPressed() override;

    const std::shared_ptr<QEJDomainAccessor>& trovikGlobalDomain() const { return trovikGlobalDomain_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UXImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<UXImageView>& tessanLogoImageView() const { return tessanLogoImageView_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<UXLabel>& sosLabel() const { return sosLabel_; }
    const std::shared_ptr<UXLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<UXButton>& sosLearnMoreButton() const { return learnMoreButton_; }

protected:
    ZEBSOSController() = default;

private:
    // Once: with the trigger known, the eligibility answer, or the time-out.
    void showFallDetection(bool enabled, bool store);

    std::shared_ptr<QEJDomainAccessor> trovikGlobalDomain_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXImageView> logoImageView_, tessanLogoImageView_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<UXLabel> sosLabel_, bodyLabel_;
    std::shared_ptr<UXButton> learnMoreButton_;
    std::string bodyText_;
    bool decided_ = false;
};

class ZEBLegacySOSController : public ZEBOptinViewController {
    KQ_CLASS(ZEBLegacySOSController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBLegacySOSController> init();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    double alternateButtonDetailTextPaddingWithImage() const override { return 0; }
    bool wantsLightenBlendedScreen() override { return true; }
    bool legacyButtonStyles() override { return true; }
    void suggestedButtonPressed() override;
    void alternateButtonPressed() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The watch's preferred languages (first is current); empty without the list.
    KQArray watchLanguages();
    bool watchTextLayoutIsRightToLeft();

    const std::shared_ptr<QEJDomainAccessor>& trovikGlobalDomain() const { return trovikGlobalDomain_; }
    const std::shared_ptr<UXImageView>& arrowImageView() const { return arrowImageView_; }

protected:
    ZEBLegacySOSController() = default;

private:
    std::shared_ptr<QEJDomainAccessor> trovikGlobalDomain_;
    std::shared_ptr<UXImageView> arrowImageView_;
};
