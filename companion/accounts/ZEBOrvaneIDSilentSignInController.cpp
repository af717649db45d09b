#include "companion/accounts/ZEBOrvaneIDSilentSignInController.h"

#include <cmath>

#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/shell/ZEBLog.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/prefs/KQUserDefaults.h"

KQ_REGISTER_CLASS(ZEBOrvaneIDSilentSignInController)

namespace {
bool same(const std::shared_ptr<ATAccount>& a, const std::shared_ptr<ATAccount>& b) {
    return a && b && ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(a, b);
}
}  // namespace

std::shared_ptr<ZEBOrvaneIDSilentSignInController> ZEBOrvaneIDSilentSignInController::initWithDelegateDeviceStore(
    std::weak_ptr<KQObject> delegate, std::shared_ptr<const VXDevice> device, std::shared_ptr<ATAccountStore> store) {
    auto c = std::shared_ptr<ZEBOrvaneIDSilentSignInController>(new ZEBOrvaneIDSilentSignInController());
    c->setUp(std::move(delegate), std::move(device), std::move(store));
    return c;
}

void ZEBOrvaneIDSilentSignInController::initWithDelegateDevice(std::weak_ptr<KQObject> delegate,
                                                               const VXPairedDeviceRegistry::DeviceRef& device) {
    setUp(std::move(delegate), device, nullptr);
}

void ZEBOrvaneIDSilentSignInController::setUp(std::weak_ptr<KQObject> delegate, std::shared_ptr<const VXDevice> device,
                                              std::shared_ptr<ATAccountStore> store) {
    delegate_ = std::move(delegate);
    device_ = std::move(device);
    // A store of its own: the sign-in clears the credentials of the accounts it saves, and those must not be the
    // objects the rest of the app reads.
    accountStore_ = store ? std::move(store) : ATAccountStore::init();
    const ATAccountStore& s = *accountStore_;
    nimbrel_ = ZEBNimbrelAuthController::NimbrelAccountInAccountStore(s);
    chirva_ = ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(s);
    ocutel_ = store_ = nullptr;
    if (device_ && device_->supportsCapability(ZEBOcutelCapability))
        ocutel_ = ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(s);
    if (device_ && device_->supportsCapability(ZEBHarvelStoreCapability))
        store_ = ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(s);
    group();
}

void ZEBOrvaneIDSilentSignInController::group() {
    if (chirva_) (same(chirva_, nimbrel_) ? chirvaWithNimbrel_ : signChirvaSeparately_) = true;
    if (ocutel_) {
        if (same(ocutel_, nimbrel_))
            ocutelWithNimbrel_ = true;
        else if (same(ocutel_, chirva_))
            ocutelWithChirva_ = true;
        else
            signOcutelSeparately_ = true;
    }
    if (store_) {
        if (same(store_, nimbrel_))
            storeWithNimbrel_ = true;
        else if (same(store_, chirva_))
            storeWithChirva_ = true;
        else if (same(store_, ocutel_))
            storeWithOcutel_ = true;
        else
            signStoreSeparately_ = true;
    }
}

double ZEBOrvaneIDSilentSignInController::silentAuthTimeout() {
    const double t = KQUserDefaults::standardUserDefaults()->doubleForKey("SilentOrvaneIDSignInTimeout");
    return std::isfinite(t) && t > 0 ? t : 0;
}

void ZEBOrvaneIDSilentSignInController::report(uint64_t type, bool success) {
    KQLogDefault(zeb_setup_log(), "Silent sign-in of account type %llu: %d", static_cast<unsigned long long>(type), success);
    auto owner = delegate_.lock();
    if (auto* delegate = dynamic_cast<ZEBOrvaneIDSilentSignInControllerDelegate*>(owner.get()))
        delegate->orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(static_cast<int64_t>(type), success);
}

bool ZEBOrvaneIDSilentSignInController::worthTrying(const std::shared_ptr<ATAccount>& account) const {
    return ZEBOrvaneIDAuthController::shouldAttemptPasswordLessSignInForAccountInAccountStore(account, accountStore_);
}

void ZEBOrvaneIDSilentSignInController::start(uint64_t type, const std::shared_ptr<ATAccount>& account) {
    auto controller = ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(accountStore_, account,
                                                                                          silentAuthTimeout(), device_);
    controllers_[type] = controller;
    auto self = std::static_pointer_cast<ZEBOrvaneIDSilentSignInController>(shared_from_this());
    controller->setDelegate(std::static_pointer_cast<ZEBOrvaneIDAuthControllerDelegate>(self));
    controller->startSigningInWithoutPassword();
}

void ZEBOrvaneIDSilentSignInController::startSigninIn() {
    // Cloud.
    if (nimbrel_ && worthTrying(nimbrel_)) {
        start(ZEBSilentSignInAccountTypeNimbrel, nimbrel_);
    } else {
        report(ZEBSilentSignInAccountTypeNimbrel, false);
        if (chirva_ && chirvaWithNimbrel_ && !signChirvaSeparately_) report(ZEBSilentSignInAccountTypeChirva, false);
        if (ocutel_ && ocutelWithNimbrel_ && !signOcutelSeparately_) report(ZEBSilentSignInAccountTypeOcutel, false);
        if (store_ && storeWithNimbrel_ && !signStoreSeparately_) report(ZEBSilentSignInAccountTypeHarvelStore, false);
    }
    // Messaging.
    if (chirva_ && signChirvaSeparately_ && worthTrying(chirva_)) {
        start(ZEBSilentSignInAccountTypeChirva, chirva_);
    } else {
        report(ZEBSilentSignInAccountTypeChirva, false);
        if (ocutel_ && ocutelWithChirva_ && !signOcutelSeparately_) report(ZEBSilentSignInAccountTypeOcutel, false);
        if (store_ && storeWithChirva_ && !signStoreSeparately_) report(ZEBSilentSignInAccountTypeHarvelStore, false);
    }
    // Video calling.
    if (ocutel_ && signOcutelSeparately_ && worthTrying(ocutel_)) {
        start(ZEBSilentSignInAccountTypeOcutel, ocutel_);
    } else {
        report(ZEBSilentSignInAccountTypeOcutel, false);
        if (!store_) {
            report(ZEBSilentSignInAccountTypeHarvelStore, false);
            return;
        }
        if (storeWithOcutel_ && !signStoreSeparately_) report(ZEBSilentSignInAccountTypeHarvelStore, false);
    }
    // Media store.
    if (!store_) {
        report(ZEBSilentSignInAccountTypeHarvelStore, false);
        return;
    }
    if (!signStoreSeparately_) return;
    if (worthTrying(store_))
        start(ZEBSilentSignInAccountTypeHarvelStore, store_);
    else
        report(ZEBSilentSignInAccountTypeHarvelStore, false);
}

void ZEBOrvaneIDSilentSignInController::finish(uint64_t type, bool success) {
    report(type, success);
    if (controllers_[type]) controllers_[type]->setDelegate({});
    controllers_[type].reset();
}

void ZEBOrvaneIDSilentSignInController::storeAfter(uint64_t type, bool success) {
    if (!success) {
        report(ZEBSilentSignInAccountTypeHarvelStore, false);
        finish(type, false);
        return;
    }
    std::weak_ptr<ZEBOrvaneIDSilentSignInController> weak =
        std::static_pointer_cast<ZEBOrvaneIDSilentSignInController>(shared_from_this());
    ZEBHarvelStoreAuthController::saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
        store_, accountStore_, [weak, type](bool saved, const KQErrorRef&) {
            auto self = weak.lock();
            if (!self) return;
            self->report(ZEBSilentSignInAccountTypeHarvelStore, saved);
            self->finish(type, true);
        });
}

void ZEBOrvaneIDSilentSignInController::orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller,
                                                                                        bool success, const KQErrorRef& error) {
    int slot = -1;
    for (int i = 0; i < 4; ++i)
        if (controllers_[i].get() == &controller) slot = i;
    if (slot < 0) return;
    const bool tiedStore = store_ && !signStoreSeparately_;
    switch (slot) {
        case ZEBSilentSignInAccountTypeNimbrel: {
            // The combined failure (-6) leaves the cloud signed in without the services tied to it; any other
            // failure is the cloud's own, and the tied services count as signed in.
            bool s = success;
            bool tied = true;
            if (!success && error && error->domain() == OAErrorDomain && error->code() == OAErrorCombinedSignInFailed) {
                s = true;
                tied = false;
            }
            if (chirva_ && !signChirvaSeparately_) report(ZEBSilentSignInAccountTypeChirva, tied);
            if (ocutel_ && !signOcutelSeparately_ && ocutelWithNimbrel_) report(ZEBSilentSignInAccountTypeOcutel, tied);
            if (tiedStore && storeWithNimbrel_)
                storeAfter(slot, s);
            else
                finish(slot, s);
            break;
        }
        case ZEBSilentSignInAccountTypeChirva:
            if (ocutel_ && !signOcutelSeparately_ && ocutelWithChirva_) report(ZEBSilentSignInAccountTypeOcutel, success);
            if (tiedStore && storeWithChirva_)
                storeAfter(slot, success);
            else
                finish(slot, success);
            break;
        case ZEBSilentSignInAccountTypeOcutel:
            if (tiedStore && storeWithOcutel_)
                storeAfter(slot, success);
            else
                finish(slot, success);
            break;
        default: finish(ZEBSilentSignInAccountTypeHarvelStore, success); break;
    }
}
