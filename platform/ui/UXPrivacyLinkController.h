#pragma once

// The onboarding privacy link: a small controller for one bundle
// identifier whose view shows the data-privacy line (with an optional icon)
// and opens the privacy sheet when tapped. Its view is as tall as its text
// at a given width, so it fits under content or as a table footer.

#include <memory>
#include <string>

#include "platform/ui/UXViewController.h"

class UXPrivacyLinkController : public UXViewController {
    KQ_CLASS(UXPrivacyLinkController, UXViewController)

public:
    static constexpr const char* kLinkText = "Your data is private. See how it is managed\xE2\x80\xA6";
    static std::shared_ptr<UXPrivacyLinkController> linkWithBundleIdentifier(std::string bundleIdentifier);
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    bool presentedViewControllerShouldUseDarkMode() const { return dark_; }
    void setPresentedViewControllerShouldUseDarkMode(bool dark) { dark_ = dark; }
    bool displayIcon() const { return icon_; }
    void setDisplayIcon(bool icon);
    // The view's size at `width`: its text wrapped at that width, plus the icon's height when shown.
    GRSize fittingSizeForWidth(double width);
    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    UXPrivacyLinkController() = default;

private:
    std::string bundleIdentifier_;
    bool dark_ = false, icon_ = true;
};
