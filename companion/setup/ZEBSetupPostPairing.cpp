// The engine's work once the new watch is ready: the demo-watch flow, the
// post-pairing tasks, the silent sign-in of the four account services with
// each report, and the save of a combined store account.

#include <utility>

#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {

// A controller of another component, by its class name; logged while absent.
template <class Contract>
std::shared_ptr<KQObject> makeNamed(const char* className, Contract*& contract) {
    const KQClass* cls = KQClass::named(className);
    auto object = cls ? cls->create() : nullptr;
    contract = dynamic_cast<Contract*>(object.get());
    if (!contract) {
        KQLogError(zeb_setup_log(), "%{public}s is not available", className);
        return nullptr;
    }
    return object;
}

// The payment holder is found by name, like the end of its registration.
void prewarmPayments() {
    const KQClass* holder = KQClass::named(ZEBPaymentRegistrationControllerClassName);
    if (!holder || !KQClassHooks::classRespondsToSelector(holder, "prewarmPaymentInfrastructure")) {
        KQLogError(zeb_setup_log(), "%{public}s is not available", ZEBPaymentRegistrationControllerClassName);
        return;
    }
    KQClassHooks::performClassSelector(holder, "prewarmPaymentInfrastructure");
}

}  // namespace

void ZEBSetupController::setHasSignedInToNimbrel(bool signedIn) {
    hasSignedInToNimbrel_ = signedIn;
    if (signedIn) prewarmPayments();
}

void ZEBSetupController::trovikReadyForSetup(const KQNotification& notification) {
    if (notification.userInfo.get(QDRZizaziWatchReadyDeviceKey).stringValue() == QDRZizaziDemoDeviceMarker) {
        auto app = host();
        if (auto zizazi = app ? app->zizaziController() : nullptr) zizazi->sendDemoWatchWirelessCredentials();
        isMoRAVAFlow_ = true;
    }
    if (isMoRAVAFlow_) {
        KQLogDefault(zeb_setup_log(), "Demo watch: no post-pairing tasks");
        return;
    }
    startPostPairingBackgroundTasks();
}

void ZEBSetupController::startPostPairingBackgroundTasks() {
    KQLogDefault(zeb_setup_log(), "%s %@", __func__, std::string(alreadyStartedPostPairingBackgroundTasks_ ? "YES" : "NO"));
    if (alreadyStartedPostPairingBackgroundTasks_) {
        KQLogError(zeb_setup_log(), "Nothing to do here, because we already did it.");
        return;
    }
    alreadyStartedPostPairingBackgroundTasks_ = true;
    startSilentOrvaneIDSignIn();
    auto app = host();
    if (!VXDeviceSupportsCapability(app ? app->activeWatch() : nullptr, ZEBCapabilityCellularPlans)) return;
    auto plans = KQCellularPlanManager::sharedManager();
    plans->startRemoteProvisioning();
    plans->updateCellularPlansWithFetch(true);
}

void ZEBSetupController::startSilentOrvaneIDSignIn() {
    KQLogDefault(zeb_setup_log(), "%s", __func__);
    if (hasStartedSilentOrvaneIDSignIn_) return;
    hasStartedSilentOrvaneIDSignIn_ = true;
    const KQClass* cls = KQClass::named(ZEBOrvaneIDSilentSignInControllerClassName);
    auto controller = cls ? cls->create() : nullptr;
    auto* signIn = dynamic_cast<ZEBOrvaneIDSilentSignInStarting*>(controller.get());
    if (!signIn) {
        KQLogError(zeb_setup_log(), "No silent sign-in: %{public}s is absent", ZEBOrvaneIDSilentSignInControllerClassName);
        return;
    }
    auto app = host();
    signIn->initWithDelegateDevice(weak_from_this(), app ? app->activeWatch() : nullptr);
    silentSignInController_ = controller;
    signIn->startSigninIn();
}

void ZEBSetupController::orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(int64_t accountType, bool success) {
    // The pages that observe the change touch their views: the main queue, whatever thread reports.
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    KQQueue::main()->async([weak, accountType, success] {
        auto self = weak.lock();
        if (!self) return;
        switch (accountType) {
        case 0:
            self->setHasSignedInToNimbrel(success);
            self->silentNimbrelSignInWasSuccessful_ = success;
            self->waitingForSilentNimbrelSignInToComplete_ = false;
            break;
        case 1:
            self->hasSignedInToChirva_ = self->silentChirvaSignInWasSuccessful_ = success;
            self->waitingForSilentChirvaSignInToComplete_ = false;
            break;
        case 2:
            self->hasSignedInToOcutel_ = self->silentOcutelSignInWasSuccessful_ = success;
            self->waitingForSilentOcutelSignInToComplete_ = false;
            break;
        case 3:
            self->hasSignedInToHarvelStore_ = self->silentHarvelStoreSignInWasSuccessful_ = success;
            self->waitingForSilentHarvelStoreSignInToComplete_ = false;
            break;
        default:
            break;
        }
        if (!self->waitingForSilentNimbrelSignInToComplete_ && !self->waitingForSilentChirvaSignInToComplete_ &&
            !self->waitingForSilentOcutelSignInToComplete_ && !self->waitingForSilentHarvelStoreSignInToComplete_)
            self->_releaseSilentSignInController();
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBPathmateOrvaneIDSilentSignInChangeNotification);
    });
}

void ZEBSetupController::_releaseSilentSignInController() {
    if (auto* signIn = dynamic_cast<ZEBOrvaneIDSilentSignInStarting*>(silentSignInController_.get())) signIn->setDelegate({});
    silentSignInController_.reset();
}

void ZEBSetupController::saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(
    const std::shared_ptr<KQObject>& account, const std::shared_ptr<KQObject>& store, std::function<void()> completion) {
    KQLogDefault(zeb_setup_log(),
                 "Saving HarvelStore account (%@) after successful password-based sign in for combined account with "
                 "completion: (%p)",
                 account ? account->description() : std::string("(null)"), completion ? (const void*)&completion : nullptr);
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto saved = [weak, account, completion = std::move(completion)](bool success) {
        KQLogDefault(zeb_setup_log(), "Saved combined HarvelStore account (%p) with success: (%d)", (const void*)account.get(),
                     success ? 1 : 0);
        if (auto self = weak.lock()) self->setHasSignedInToHarvelStore(success);
        if (completion) completion();
    };
    ZEBHarvelStoreAuthSaving* saver = nullptr;
    auto keep = makeNamed(ZEBHarvelStoreAuthControllerClassName, saver);
    if (!saver) return saved(false);
    saver->saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
        account, store, [keep, saved = std::move(saved)](bool success) {
            KQQueue::main()->async([saved, success] { saved(success); });
        });
}
