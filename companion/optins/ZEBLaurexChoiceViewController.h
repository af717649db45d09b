#pragma once

// The partner edition app page: on a partner-edition watch it offers to
// install the partner's phone app, to update one older than the minimum
// version, or to continue when a current copy is installed. Its own
// full-screen layout; the state is decided afresh on every appearance.

#include <memory>
#include <optional>
#include <string>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/update-and-apps/ZEBAppInstallationController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

// Version strings compared with their digit runs as numbers ("5.10" after "5.1"): <0, 0 or >0.
int ZEBCompareVersionStrings(const std::string& a, const std::string& b);
// The background picture's resource (type "jpg") for a screen type 1 to 4; none for another.
std::optional<std::string> ZEBLaurexBackgroundResourceForScreenType(int64_t screenType);

class ZEBLaurexChoiceViewController : public UXViewController,
                                      public ZEBPathmateController,
                                      public ZEBAppInstallationDelegate {
    KQ_CLASS(ZEBLaurexChoiceViewController, UXViewController)

public:
    enum class State { Install, Update, Continue };

    static std::shared_ptr<ZEBLaurexChoiceViewController> init();
    ~ZEBLaurexChoiceViewController() override;
    static bool controllerNeedsToRun();

    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void updateControllerState();
    State state() const { return state_; }

    void selectedInstall();
    void selectedUpdate();
    void selectedInstallLater();
    void selectedSkipUpdate();
    void selectedContinue();
    void setButtonEnabled(bool enabled);

    void didInitiatePurchase() override;
    void didBeginInstallationWithSuccess(bool success) override;
    void didCompleteInstallationWithSuccess(bool success) override;
    void appIsAvailableStateDidChange(uint64_t state) override;

    const std::shared_ptr<UXImageView>& laurexLogoFloating() const { return laurexLogoFloating_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<UXImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<UXButton>& acceptButton() const { return acceptButton_; }
    const std::shared_ptr<UXButton>& skipButton() const { return skipButton_; }
    const std::shared_ptr<ZEBAppInstallationController>& installController() const { return installController_; }

protected:
    ZEBLaurexChoiceViewController() = default;

private:
    std::shared_ptr<UXImageView> laurexLogoFloating_;
    std::shared_ptr<UXLabel> titleLabel_, descriptionLabel_;
    std::shared_ptr<UXImageView> backgroundView_;
    std::shared_ptr<UXButton> acceptButton_, skipButton_;
    std::shared_ptr<ZEBAppInstallationController> installController_;
    State state_ = State::Install;
};
