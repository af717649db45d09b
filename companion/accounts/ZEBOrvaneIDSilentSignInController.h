#pragma once

// Signs the watch being set up into the phone's cloud, messaging,
// video-calling and media-store accounts without a password, and reports per
// account type whether the watch is signed in. Accounts of one identity ride
// on one sign-in.

#include <array>
#include <cstdint>
#include <memory>

#include "companion/accounts/ZEBOrvaneIDAuthController.h"
#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"

enum ZEBSilentSignInAccountType : uint64_t {
    ZEBSilentSignInAccountTypeNimbrel = 0,
    ZEBSilentSignInAccountTypeChirva = 1,
    ZEBSilentSignInAccountTypeOcutel = 2,
    ZEBSilentSignInAccountTypeHarvelStore = 3,
};

// Made by class name by the setup engine; its delegate answers
// ZEBOrvaneIDSilentSignInControllerDelegate.
class ZEBOrvaneIDSilentSignInController : public KQObject,
                                          public ZEBOrvaneIDSilentSignInStarting,
                                          public ZEBOrvaneIDAuthControllerDelegate {
    KQ_CLASS(ZEBOrvaneIDSilentSignInController, KQObject)

public:
    // The phone's accounts are those of `store` (a new store of the phone's accounts when none).
    static std::shared_ptr<ZEBOrvaneIDSilentSignInController> initWithDelegateDeviceStore(
        std::weak_ptr<KQObject> delegate, std::shared_ptr<const VXDevice> device, std::shared_ptr<ATAccountStore> store);
    void initWithDelegateDevice(std::weak_ptr<KQObject> delegate, const VXPairedDeviceRegistry::DeviceRef& device) override;
    void setDelegate(std::weak_ptr<KQObject> delegate) override { delegate_ = std::move(delegate); }
    void startSigninIn() override;
    // "SilentOrvaneIDSignInTimeout" of the app's defaults; 0: no timer.
    static double silentAuthTimeout();
    const std::shared_ptr<ATAccountStore>& accountStore() const { return accountStore_; }

    void orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller, bool success,
                                                         const KQErrorRef& error) override;

    bool shouldSignChirvaAccountSeparately() const { return signChirvaSeparately_; }
    bool ChirvaAccountIsForSameUserAsNimbrelAccount() const { return chirvaWithNimbrel_; }
    bool shouldSignOcutelAccountSeparately() const { return signOcutelSeparately_; }
    bool ocutelAccountIsForSameUserAsNimbrelAccount() const { return ocutelWithNimbrel_; }
    bool ocutelAccountIsForSameUserAsChirvaAccount() const { return ocutelWithChirva_; }
    bool shouldSignHarvelStoreAccountSeparately() const { return signStoreSeparately_; }
    bool HarvelStoreAccountIsForSameUserAsNimbrelAccount() const { return storeWithNimbrel_; }
    bool HarvelStoreAccountIsForSameUserAsChirvaAccount() const { return storeWithChirva_; }
    bool HarvelStoreAccountIsForSameUserAsOcutelAccount() const { return storeWithOcutel_; }

protected:
    ZEBOrvaneIDSilentSignInController() = default;

private:
    void setUp(std::weak_ptr<KQObject> delegate, std::shared_ptr<const VXDevice> device, std::shared_ptr<ATAccountStore> store);
    void group();
    void report(uint64_t type, bool success);
    bool worthTrying(const std::shared_ptr<ATAccount>& account) const;
    void start(uint64_t type, const std::shared_ptr<ATAccount>& account);
    void finish(uint64_t type, bool success);
    // The media-store account tied to `type`'s sign-in: saved on success, else NO; then `type` is finished.
    void storeAfter(uint64_t type, bool success);

    std::weak_ptr<KQObject> delegate_;
    std::shared_ptr<const VXDevice> device_;
    std::shared_ptr<ATAccountStore> accountStore_;
    std::shared_ptr<ATAccount> nimbrel_, chirva_, ocutel_, store_;
    bool signChirvaSeparately_ = false, chirvaWithNimbrel_ = false;
    bool signOcutelSeparately_ = false, ocutelWithNimbrel_ = false, ocutelWithChirva_ = false;
    bool signStoreSeparately_ = false, storeWithNimbrel_ = false, storeWithChirva_ = false, storeWithOcutel_ = false;
    std::array<std::shared_ptr<ZEBOrvaneIDAuthController>, 4> controllers_;
};
