#pragma once

// The health choice page: offers the activity set-up on a watch with the
// health capability whose user has no move goal yet. The lookup waits at most
// five seconds; an error or no answer in time skips the page.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"

inline constexpr const char ZEBCapabilityRivora[] = "DB36394D-9CED-4841-BA1D-84B029EA25BB";

class ZEBHealthChoiceViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBHealthChoiceViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBHealthChoiceViewController> init();
    static bool controllerNeedsToRun();
    static constexpr double kMoveGoalLookupTimeout = 5;

    std::optional<std::string> titleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override { return std::string(); }
    // Skips the set-up.
    std::optional<std::string> learnMoreButtonTitle() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> detailString() override;
    bool legacyButtonStyles() override { return true; }
    bool wantsLightenBlendedScreen() override { return true; }
    void suggestedButtonPressed() override;
    void learnMoreButtonPressed() override;

protected:
    ZEBHealthChoiceViewController() = default;
};
