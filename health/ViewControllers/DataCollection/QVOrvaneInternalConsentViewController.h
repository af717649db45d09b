#pragma once

// The internal study consent: the first page of health-records onboarding on
// the maker's internal installations, until accepted once (or hidden by the
// "HealthRecordsHideConsent" default). Accepting records it and opens the
// records onboarding's provider search. Main thread.

#include <memory>

#include "platform/kits/healthinterface/XJTitledPathmateViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;

inline constexpr const char QVInternalHealthRecordsConsentScreenShownKey[] = "QVInternalHealthRecordsConsentScreenShownKey";
inline constexpr const char QVHealthRecordsHideConsentKey[] = "HealthRecordsHideConsent";

class QVOrvaneInternalConsentViewController : public XJTitledPathmateViewController, public UXInterfaceOrientationSource {
    KQ_CLASS(QVOrvaneInternalConsentViewController, XJTitledPathmateViewController)

public:
    static std::shared_ptr<QVOrvaneInternalConsentViewController> initWithProfilePresentingViewController(
        std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> presentingViewController);
    // On an internal installation, until accepted or hidden.
    static bool shouldShowConsent();

    std::string titleString() const override;
    std::optional<std::string> bodyString() const override;
    UXTextAlignment bodyTextAlignment() const override { return UXTextAlignment::Natural; }
    void updateBodyTextAttributesWithMutableString(UXMutableAttributedString& body) const override;
    std::vector<std::string> bottomAnchoredButtons() const override;
    void buttonAtIndexTapped(int64_t index) override;
    bool shouldCustomizeNavigationBar() const override { return false; }
    void viewDidLoad() override;
    // Tints the bar white while the consent shows.
    void viewWillAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }

    void acceptButtonTapped();
    void declineButtonTapped();
    void cancelButtonTapped();
    // Held weakly: it is often the navigation controller that holds this page.
    std::shared_ptr<UXViewController> actionViewController() const { return actionViewController_.lock(); }
    void setActionViewController(const std::shared_ptr<UXViewController>& controller) { actionViewController_ = controller; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<UXBarButtonItem>& navigationCancelButton() const { return navigationCancelButton_; }
    // The phrases set in bold, each at its first occurrence.
    static const std::vector<std::string>& boldPhrases();

protected:
    QVOrvaneInternalConsentViewController() = default;

private:
    std::shared_ptr<UXBarButtonItem> navigationCancelButton_;
    std::weak_ptr<UXViewController> actionViewController_;
    std::shared_ptr<QVProfile> profile_;
};
