#pragma once

// The diagnostics page asks whether diagnostic and usage data may be shared
// (stored on the phone, sent to the watch); the device-locating page asks a
// user who just signed in to the cloud account to turn device locating on.

#include <memory>

#include "companion/optins/ZEBOptinViewController.h"

class ZEBDiagnosticsOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBDiagnosticsOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBDiagnosticsOptinViewController> init();
    static bool wantsUnifiedFYI();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    bool wantsLightenBlendedScreen() override { return true; }
    void suggestedButtonPressed() override { showOptinConfirmationAlertOptinChoice("DIAGS", true); }
    void alternateButtonPressed() override { applyConfirmedOptin(false); }
    void applyConfirmedOptin(bool choice) override;
    void learnMoreButtonPressed() override;

protected:
    ZEBDiagnosticsOptinViewController() = default;
};

class ZEBLOCTOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBLOCTOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBLOCTOptinViewController> init();
    static bool controllerNeedsToRun();

    // The watch itself can be found by the locating service: selects the text variant.
    bool supportsSeekwellWatch() const;

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override { return std::nullopt; }
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    void suggestedButtonPressed() override;
    void alternateButtonPressed() override { applyConfirmedOptin(false); }
    void applyConfirmedOptin(bool choice) override;
    void learnMoreButtonPressed() override;

protected:
    ZEBLOCTOptinViewController() = default;

private:
    std::string variantKey(const std::string& base) const;
};
