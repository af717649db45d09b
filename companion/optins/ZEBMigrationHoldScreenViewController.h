#pragma once

// The hold page of a watch waiting for a migration from another phone: it
// ends itself once the global alert coordinator reports the migration
// running; OK leaves setup without completing it.

#include <memory>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/shell/ZEBGlobalAlertPresentationCoordinator.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"

class ZEBMigrationHoldScreenViewController : public XKTSetupOptinViewController,
                                             public ZEBPathmateController,
                                             public ZEBGlobalAlertPresentationCoordinatorObserver {
    KQ_CLASS(ZEBMigrationHoldScreenViewController, XKTSetupOptinViewController)

public:
    static std::shared_ptr<ZEBMigrationHoldScreenViewController> init();

    void setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) override;
    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> okayButtonTitle() override;
    std::optional<std::string> imageResource() override;
    bool legacyButtonStyles() override { return true; }
    bool wantsLightenBlendedScreen() override { return true; }
    void okayButtonPressed() override;
    void learnMoreButtonPressed() override;
    void cleanupAndFinishPathmateController();

    bool respondsToPresentAlert() const override { return true; }
    // From any queue: handled on the main queue, the completion after.
    void globalAlertPresentationCoordinatorPresentAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator& coordinator,
                                                                      ZEBGlobalAlertType type,
                                                                      std::function<void()> completion) override;
    std::string alertObserverClassName() const override { return "ZEBMigrationHoldScreenViewController"; }

protected:
    ZEBMigrationHoldScreenViewController() = default;
};
