#pragma once

// Two small setup pages around the first contact with a newly paired watch:
// the reset notice, which asks the user to reset the watch before pairing
// again and continues on its own once a watch advertises nearby; and the
// initial property exchange page, never shown, which holds setup until the
// registry reaches the configure state and the watch has prepared its
// language and locale, then releases the hold and skips itself.

#include <memory>
#include <optional>
#include <string>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXViewController.h"

class ZEBResetWatchNoticeViewController : public XKTSetupOptinViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBResetWatchNoticeViewController, XKTSetupOptinViewController)

public:
    static constexpr double kDiscoveryDelay = 1;
    static std::shared_ptr<ZEBResetWatchNoticeViewController> init();
    ~ZEBResetWatchNoticeViewController() override;

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    std::optional<std::string> imageResource() override;
    bool legacyButtonStyles() override { return true; }
    void learnMoreButtonPressed() override { finish(); }

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void beginDiscoveryTimer();
    void cancelDiscoveryTimer();
    void discoveredAdvertisingWatch();
    const KQTimerSourceRef& discoveryTimer() const { return discoveryTimer_; }

protected:
    ZEBResetWatchNoticeViewController() = default;

private:
    void startDiscovery();
    void stopObserving();
    // The page reports itself done once: a tap and a discovered watch may both come before it goes.
    void finish();

    KQTimerSourceRef discoveryTimer_;
    KQObserverToken discoveryObserver_;
    bool discovering_ = false;
    bool reportedDone_ = false;
};

class ZEBInitialProperyExchangeViewController : public UXViewController,
                                                public ZEBPathmateController,
                                                public ZEBWaitScreenPathmateController {
    KQ_CLASS(ZEBInitialProperyExchangeViewController, UXViewController)

public:
    static constexpr uint16_t kConfigureState = 3;
    static std::shared_ptr<ZEBInitialProperyExchangeViewController> init();
    ~ZEBInitialProperyExchangeViewController() override;

    static bool controllerNeedsToRun();
    // Whether the active watch prepares its language and locale in setup.
    static bool activeWatchNeedsLanguageAndLocale();

    void setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) override;
    std::optional<bool> holdBeforeDisplaying() const override;
    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    bool holdWithWaitScreen() const override { return true; }
    double waitScreenPushGracePeriod() const override { return 5; }
    std::string localizedDescription() const override;
    std::string holdActivityIdentifier() const;

    void enteredCompatibilityState(const KQNotification& notification);
    void completedInitialProperyExchangePhase();
    void tellWatchToDoLanguageAndLocalePrep();
    void watchDidSelectLanguageAndLocale(uint16_t result);
    void completedHoldTasks();
    void endPerformancePhases();
    bool isObservingCompatibility() const { return compatibilityObserver_ != nullptr; }

protected:
    ZEBInitialProperyExchangeViewController() = default;

private:
    void stopObserving();

    KQObserverToken compatibilityObserver_;
};
