#include "companion/optins/ZEBPaymentPages.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "companion/setup/ZEBSetupController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/stores/accounts/ATAccountServices.h"

KQ_REGISTER_CLASS(ZEBPaymentRegistrationController)
KQ_REGISTER_CLASS(ZEBPaymentSetupController)

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

// The pass framework's class; none (logged) when it is missing, and then nothing registers.
bool registrationClassPresent() {
    return ZEBOptinFrameworkClass(QKPaymentSetupAssistantRegistrationViewControllerClassName) != nullptr;
}

const bool registeredPayment =
    ZEBRegisterOptinPage<ZEBPaymentSetupController>(
        "ZEBPaymentSetupController",
        {ZEBOptinAutomationShape::SingleButton, "", QDRZizaziPlaceholderButton}, "Payment controller", nullptr) &&
    [] {
        KQClassHooks::addClassMethod(ZEBPaymentSetupController::kqClass(), ZEBPathmateControllerNeedsToRunForDelegateSelector,
                                     [](const KQArray& arguments) {
                                         std::shared_ptr<KQObject> engine;
                                         if (arguments.count() > 0) engine = arguments[0].objectValue();
                                         return KQValue(
                                             ZEBPaymentSetupController::controllerNeedsToRunForPathmateControllerDelegate(engine));
                                     });
        // The setup engine reaches the holder by these names.
        const KQClass* holder = ZEBPaymentRegistrationController::kqClass();
        KQClassHooks::addClassMethod(holder, "prewarmPaymentInfrastructure", [](const KQArray&) {
            ZEBPaymentRegistrationController::sharedController()->prewarmPaymentInfrastructure();
            return KQValue();
        });
        KQClassHooks::addClassMethod(holder, "endRegistrationTransaction", [](const KQArray&) {
            ZEBPaymentRegistrationController::sharedController()->endRegistrationTransaction();
            return KQValue();
        });
        return true;
    }();

}  // namespace

// ---- holder

std::shared_ptr<ZEBPaymentRegistrationController> ZEBPaymentRegistrationController::sharedController() {
    return KQShared<ZEBPaymentRegistrationController>::get(
        [] { return std::shared_ptr<ZEBPaymentRegistrationController>(new ZEBPaymentRegistrationController()); });
}

void ZEBPaymentRegistrationController::startRegistrationTransactionIfNeeded() {
    if (registrationController_ || !registrationClassPresent()) return;
    using Registration = QKPaymentSetupAssistantRegistrationViewController;
    auto service = Registration::defaultWebServiceForContext(ZEBPaymentRegistrationContext);
    registrationController_ = Registration::initWithPaymentWebServiceContextDelegate(
        service, ZEBPaymentRegistrationContext,
        std::static_pointer_cast<ZEBPaymentRegistrationController>(shared_from_this()));
    KQLogDefault(zeb_optin_log(), "Created Registration Controller");
}

void ZEBPaymentRegistrationController::prewarmPaymentInfrastructure() {
    startRegistrationTransactionIfNeeded();
    if (!registrationController_) return;
    KQLogDefault(zeb_optin_log(), "ZEBPaymentRegistrationController: Began preflight");
    registrationController_->preflightWithCompletion([](bool success) {
        KQLogDefault(zeb_optin_log(), "ZEBPaymentRegistrationController: didCompletePreflight %{public}@", yesNo(success));
        uint64_t requirements = 0;
        const bool needsToRun =
            QKPaymentSetupAssistantRegistrationViewController::zizaziSetupAssistantNeedsToRunReturningRequirements(&requirements);
        KQLogDefault(zeb_optin_log(),
                     "ZEBPaymentRegistrationController: Orvane Pay elligibility: (NeedsToRun: %{public}@) (requirements: %llu)",
                     yesNo(needsToRun), requirements);
    });
}

void ZEBPaymentRegistrationController::endRegistrationTransaction() {
    KQLogDefault(zeb_optin_log(), "Destroyed Registration Controller");
    if (registrationController_) registrationController_->setDelegate({});
    registrationController_.reset();
    delegate_.reset();
}

void ZEBPaymentRegistrationController::viewControllerDidTerminateSetupFlow(UXViewController& viewController) {
    auto page = delegate_.lock();
    if (!page) {
        KQLogDefault(zeb_optin_log(), "ZEBPaymentRegistrationController: Unexpected viewControllerDidTerminateSetupFlow:, "
                                      "did you forget to set a delegate?");
        return;
    }
    page->viewControllerDidTerminateSetupFlow(viewController);
}

// ---- page

std::shared_ptr<ZEBPaymentSetupController> ZEBPaymentSetupController::init() {
    auto page = std::shared_ptr<ZEBPaymentSetupController>(new ZEBPaymentSetupController());
    auto holder = ZEBPaymentRegistrationController::sharedController();
    holder->startRegistrationTransactionIfNeeded();
    holder->setDelegate(page);
    page->registrationController_ = holder->registrationController();
    return page;
}

bool ZEBPaymentSetupController::controllerNeedsToRunForPathmateControllerDelegate(const std::shared_ptr<KQObject>& engine) {
    auto setup = std::dynamic_pointer_cast<ZEBSetupController>(engine);
    const bool cloud = ATAccountStorePrimaryAccountUsesCloudService(*ATAccountStore::defaultStore());
    const bool watchCloud = setup && setup->hasSignedInToNimbrel();
    const bool passcode = setup && setup->hasAddedPasscode();
    if (!cloud || !watchCloud || !passcode) {
        KQLogDefault(zeb_optin_log(),
                     "Skipping Orvane Pay (Telvar Nimbrel enabled %{public}@, Watch Nimbrel enabled %{public}@, Passcode Set: "
                     "%{public}@)",
                     yesNo(cloud), yesNo(watchCloud), yesNo(passcode));
        return false;
    }
    if (!registrationClassPresent()) return false;
    uint64_t requirements = 0;
    const bool needsToRun =
        QKPaymentSetupAssistantRegistrationViewController::zizaziSetupAssistantNeedsToRunReturningRequirements(&requirements);
    const bool show = needsToRun && requirements == 0;
    KQLogDefault(zeb_optin_log(),
                 "Orvane Pay elligibility: (NeedsToRun: %{public}@) (requirements: %llu) (willShowController: %{public}@) -- "
                 "(Telvar Nimbrel enabled YES, Watch Nimbrel enabled YES, Passcode Set: YES)",
                 yesNo(needsToRun), requirements, yesNo(show));
    return show;
}

std::optional<bool> ZEBPaymentSetupController::holdBeforeDisplaying() const {
    auto self = std::const_pointer_cast<ZEBPaymentSetupController>(
        std::static_pointer_cast<const ZEBPaymentSetupController>(shared_from_this()));
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics()) QDRZizaziPerformanceMonitor::beginActivity(ZEBPaymentHoldActivity);
    std::weak_ptr<ZEBPaymentSetupController> weak = self;
    if (!registrationController_) {
        // No registration to show: the hold ends with a skip.
        KQQueue::main()->async([weak] {
            if (auto page = weak.lock())
                if (auto engine = page->delegate()) engine->pathmateControllerReleaseHoldAndSkip(page);
        });
        return true;
    }
    registrationController_->preflightWithCompletion([weak](bool success) {
        KQQueue::main()->async([weak, success] {
            KQLogDefault(zeb_optin_log(), "Orvane Pay preflightWithCompletion: %{public}@", yesNo(success));
            if (QDRZizaziPerformanceMonitor::isRecordingMetrics())
                if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(ZEBPaymentHoldActivity))
                    QDRZizaziAggregateReporter::pushTimingNamedWithValue(ZEBPaymentHoldActivity, *seconds);
            auto page = weak.lock();
            auto engine = page ? page->delegate() : nullptr;
            if (!engine) return;
            if (success)
                engine->pathmateControllerReleaseHold(page);
            else
                engine->pathmateControllerReleaseHoldAndSkip(page);
        });
    });
    return true;
}

void ZEBPaymentSetupController::viewControllerDidTerminateSetupFlow(UXViewController&) {
    ZEBPathmateFinish(*this, shared_from_this());
}
