#pragma once

// The watch apps choice: install the watch versions of the phone's apps on
// a newly set-up watch now or later; the more-options link turns automatic
// installation off altogether.

#include <memory>

#include "companion/optins/ZEBOptinViewController.h"

class ZEBTocksetAppsChoiceViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBTocksetAppsChoiceViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBTocksetAppsChoiceViewController> init();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> moreOptionsButtonString() override;
    bool legacyButtonStyles() override { return true; }
    bool wantsLightenBlendedScreen() override { return true; }
    void suggestedButtonPressed() override;
    void alternateButtonPressed() override;
    void selectedOptinChoice(bool choice) override;
    void selectedMoreOptions() override;
    void selectedAboutDetail() override {}

protected:
    ZEBTocksetAppsChoiceViewController() = default;
};
