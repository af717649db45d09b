#pragma once

// Signs the watch being set up into the phone's cloud, messaging,
// video-calling and media-store accounts without a password, and reports per
// account type whether the watch is signed in. Accounts of one identity ride
// on one sign-in.

#include <array>
#include <cstdint>
#include <memory>

#include "companion/accounts/ZEBOrvaneIDAuthController.h"

enum ZEBSilentSignInAccountType : uint64_t {
    ZEBSilentSignInAccountTypeNimbrel = 0,
    ZEBSilentSignInAccountTypeChirva = 1,
    ZEBSilentSignInAccountTypeOcutel = 2,
    ZEBSilentSignInAccountTypeHarvelStore = 3,
};

inline constexpr const char ZEBOcutelCapability[] = "DEBFF23F-9327-44FB-A219-0428BEBD5BA7";
inline constexpr const char ZEBHarvelStoreCapability[] = "1F1097A5-5A0B-4795-9FBE-B206DB49FA1D";

class ZEBOrvaneIDSilentSignInControllerDelegate {
public:
    virtual ~ZEBOrvaneIDSilentSignInControllerDelegate() = default;
    // A type may be reported more than once; the last report counts.
    virtual void orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(uint64_t accountType, bool success) = 0;
};

class ZEBOrvaneIDSilentSignInController : public ZEBOrvaneIDAuthControllerDelegate,
                                          public std::enable_shared_from_this<ZEBOrvaneIDSilentSignInController> {
public:
    // The phone's accounts are those of `store` (the phone's store when none).
    static std::shared_ptr<ZEBOrvaneIDSilentSignInController> initWithDelegateDevice(
        std::weak_ptr<ZEBOrvaneIDSilentSignInControllerDelegate> delegate, std::shared_ptr<VXDevice> device,
        std::shared_ptr<ATAccountStore> store = nullptr);
    void startSigninIn();
    // "SilentOrvaneIDSignInTimeout" of the app's defaults; 0: no timer.
    static double silentAuthTimeout();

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

private:
    ZEBOrvaneIDSilentSignInController() = default;
    void group();
    void report(uint64_t type, bool success);
    bool worthTrying(const std::shared_ptr<ATAccount>& account) const;
    void start(uint64_t type, const std::shared_ptr<ATAccount>& account);
    void finish(uint64_t type, bool success);
    // The media-store account tied to `type`'s sign-in: saved on success, else NO; then `type` is finished.
    void storeAfter(uint64_t type, bool success);

    std::weak_ptr<ZEBOrvaneIDSilentSignInControllerDelegate> delegate_;
    std::shared_ptr<VXDevice> device_;
    std::shared_ptr<ATAccountStore> accountStore_;
    std::shared_ptr<ATAccount> nimbrel_, chirva_, ocutel_, store_;
    bool signChirvaSeparately_ = false, chirvaWithNimbrel_ = false;
    bool signOcutelSeparately_ = false, ocutelWithNimbrel_ = false, ocutelWithChirva_ = false;
    bool signStoreSeparately_ = false, storeWithNimbrel_ = false, storeWithChirva_ = false, storeWithOcutel_ = false;
    std::array<std::shared_ptr<ZEBOrvaneIDAuthController>, 4> controllers_;
};
