#pragma once

// The pass interface framework's card registration for setup assistants, as
// apps find it by class name: whether its setup step needs to run (and which
// requirements are unmet), its web service, and the registration view
// controller whose preflight says whether it can be shown and which tells its
// delegate when its payment set-up flow ends. The test face answers the
// preflight at once, late, never, or with a failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UXViewController.h"

inline constexpr const char QKPaymentSetupAssistantRegistrationViewControllerClassName[] =
    "QKPaymentSetupAssistantRegistrationViewController";

class QKPaymentSetupViewControllerDelegate {
public:
    virtual ~QKPaymentSetupViewControllerDelegate() = default;
    virtual void viewControllerDidTerminateSetupFlow(UXViewController& viewController) = 0;
};

class QKPaymentWebService : public KQObject {
    KQ_CLASS(QKPaymentWebService, KQObject)

public:
    static std::shared_ptr<QKPaymentWebService> init();
    int64_t context() const { return context_; }

protected:
    QKPaymentWebService() = default;

private:
    friend class QKPaymentSetupAssistantRegistrationViewController;
    int64_t context_ = 0;
};

class QKPaymentSetupAssistantRegistrationViewController : public UXViewController {
    KQ_CLASS(QKPaymentSetupAssistantRegistrationViewController, UXViewController)

public:
    static std::shared_ptr<QKPaymentWebService> defaultWebServiceForContext(int64_t context);
    // Whether the setup step runs; `requirements` gets the unmet ones (0: none).
    static bool zizaziSetupAssistantNeedsToRunReturningRequirements(uint64_t* requirements);
    static std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController> initWithPaymentWebServiceContextDelegate(
        std::shared_ptr<QKPaymentWebService> webService, int64_t context,
        std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate);
    static std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController> init();

    const std::shared_ptr<QKPaymentWebService>& webService() const { return webService_; }
    int64_t context() const { return context_; }
    // The completion runs once, on another queue (late or never, as scripted).
    void preflightWithCompletion(std::function<void(bool success)> completion);
    void setDelegate(std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QKPaymentSetupViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // Test face: the user ends the payment set-up flow.
    void _terminateSetupFlowForTesting();

protected:
    QKPaymentSetupAssistantRegistrationViewController() = default;

private:
    std::shared_ptr<QKPaymentWebService> webService_;
    int64_t context_ = 0;
    std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate_;
};

namespace QKPaymentSetupTesting {
enum class Preflight { Succeeds, Fails, Held };
// Succeeds, needs to run with no requirement, until set (reset between tests).
void setPreflight(Preflight preflight);
void setNeedsToRun(bool needsToRun, uint64_t requirements);
// Answers the held preflights, each once, on another queue; how many there were.
int answerHeldPreflights(bool success);
int preflights();
int registrationControllersMade();
}  // namespace QKPaymentSetupTesting
