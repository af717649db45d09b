#pragma once

// Which of the phone's accounts is the cloud, messaging, video-calling or
// media-store account; who an account belongs to; and whether two accounts
// of different kinds belong to one identity.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "platform/stores/accounts/ATAccount.h"

class QLXServiceAccount;

using ZEBOptionalString = std::optional<std::string>;

class ZEBOrvaneIDUtilities {
public:
    // By the account's kind; none for another kind or no account.
    static ZEBOptionalString usernameForAccount(const std::shared_ptr<ATAccount>& account);
    static ZEBOptionalString PRIDForAccount(const std::shared_ptr<ATAccount>& account);
    static ZEBOptionalString altPRIDForAccount(const std::shared_ptr<ATAccount>& account);

    static bool checkIfAccountIsForSameOrvaneIDAsAccount(const std::shared_ptr<ATAccount>& account1,
                                                         const std::shared_ptr<ATAccount>& account2);
    // Alternate PRIDs, then PRIDs, then user names: the first pair present and
    // non-empty on both sides decides, by exact equality.
    static bool checkIfSameOrvaneIDForUsername1Username2PRID1PRID2AltPRID1AltPRID2(
        const ZEBOptionalString& username1, const ZEBOptionalString& username2, const ZEBOptionalString& PRID1,
        const ZEBOptionalString& PRID2, const ZEBOptionalString& altPRID1, const ZEBOptionalString& altPRID2);
};

class ZEBNimbrelAuthController {
public:
    // The store's primary cloud account, or none.
    static std::shared_ptr<ATAccount> NimbrelAccountInAccountStore(const ATAccountStore& store);
    static ZEBOptionalString usernameForNimbrelAccount(const ATAccount& account);
    static ZEBOptionalString PRIDForNimbrelAccount(const ATAccount& account);
    static ZEBOptionalString altPRIDForNimbrelAccount(const ATAccount& account);
};

class ZEBChirvaOcutelAuthController {
public:
    // The store's account of the messaging service, or none.
    static std::shared_ptr<ATAccount> ChirvaAccountInAccountStore(const ATAccountStore& store);
    static std::shared_ptr<ATAccount> ocutelAccountInAccountStore(const ATAccountStore& store);
    // None without a store or a name, or when the service has no signed-in account.
    static std::shared_ptr<ATAccount> acAccountInAccountStoreForQLXServiceName(const ATAccountStore* store,
                                                                                 const std::string& serviceName);
    // The service's first account of type 1.
    static std::shared_ptr<QLXServiceAccount> qlxAccountForQLXServiceName(const std::string& serviceName);
    static ZEBOptionalString usernameForQLXAccount(const ATAccount& account);
    static ZEBOptionalString PRIDForQLXAccount(const ATAccount& account);
    static ZEBOptionalString altPRIDForQLXAccount(const ATAccount& account);
};

// Made by class name by the setup engine for the store save.
class ZEBHarvelStoreAuthController : public KQObject, public ZEBHarvelStoreAuthSaving {
    KQ_CLASS(ZEBHarvelStoreAuthController, KQObject)

public:
    // The save of an account object of `store`; NO for anything else.
    void saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(const std::shared_ptr<KQObject>& account,
                                                                       const std::shared_ptr<KQObject>& store,
                                                                       std::function<void(bool success)> completion) override;

    // The store's active media-store account.
    static std::shared_ptr<ATAccount> HarvelStoreAccountInAccountStore(const ATAccountStore& store);
    static ZEBOptionalString usernameForHarvelStoreAccount(const ATAccount& account);
    static ZEBOptionalString PRIDForHarvelStoreAccount(const ATAccount& account);
    static ZEBOptionalString altPRIDForHarvelStoreAccount(const ATAccount& account);
    // Saves it to the watch without an authentication prompt; the completion on the main queue.
    static void saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
        const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store,
        std::function<void(bool success, const KQErrorRef& error)> completion);
};

// Accounts saved to the paired watch go to it over the watch-settings link
// (its type and identity, never a password).
void ZEBInstallPairedDeviceSaveOverWatchSettings();
