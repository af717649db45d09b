#pragma once

// The payment card page and the holder of its registration: one pass
// framework registration view controller per setup run, kept apart from the
// page so the engine can prewarm it early; the page holds the flow on its
// preflight and shows the registration view controller when it succeeds.
// Without the pass framework's class neither registers anything.

#include <memory>
#include <optional>
#include <string>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/kits/passes/QKPaymentSetupAssistantRegistration.h"

inline constexpr int64_t ZEBPaymentRegistrationContext = 4;
inline constexpr const char ZEBPaymentHoldActivity[] = "OrvanePayHoldActivity";

class ZEBPaymentRegistrationController : public KQObject, public QKPaymentSetupViewControllerDelegate {
    KQ_CLASS(ZEBPaymentRegistrationController, KQObject)

public:
    static std::shared_ptr<ZEBPaymentRegistrationController> sharedController();

    void startRegistrationTransactionIfNeeded();
    void prewarmPaymentInfrastructure();
    void endRegistrationTransaction();
    void viewControllerDidTerminateSetupFlow(UXViewController& viewController) override;

    const std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController>& registrationController() const {
        return registrationController_;
    }
    std::shared_ptr<QKPaymentSetupViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    ZEBPaymentRegistrationController() = default;

private:
    std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController> registrationController_;
    std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate_;
};

class ZEBPaymentSetupController : public KQObject, public ZEBPathmateController, public QKPaymentSetupViewControllerDelegate {
    KQ_CLASS(ZEBPaymentSetupController, KQObject)

public:
    static std::shared_ptr<ZEBPaymentSetupController> init();
    // Given the engine: the three conditions, then the pass framework's answer.
    static bool controllerNeedsToRunForPathmateControllerDelegate(const std::shared_ptr<KQObject>& engine);

    // Starts the preflight and holds the flow until it answers.
    std::optional<bool> holdBeforeDisplaying() const override;
    std::string holdActivityIdentifier() const { return ZEBPaymentHoldActivity; }
    bool answersViewController() const override { return true; }
    std::shared_ptr<UXViewController> viewController() override { return registrationController_; }
    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    void viewControllerDidTerminateSetupFlow(UXViewController& viewController) override;

    const std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController>& registrationController() const {
        return registrationController_;
    }

protected:
    ZEBPaymentSetupController() = default;

private:
    std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController> registrationController_;
};
