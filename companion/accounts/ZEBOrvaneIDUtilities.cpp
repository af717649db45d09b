#include "companion/accounts/ZEBOrvaneIDUtilities.h"

#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"

#include "companion/accounts/ZEBOrvaneIDAuthController.h"
#include "companion/shell/ZEBLog.h"
#include "platform/kits/accountkit/OAAccountIdentity.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/stores/accounts/QAUISignInController.h"
#include "platform/stores/media/SVAccountIdentity.h"

KQ_REGISTER_CLASS(ZEBHarvelStoreAuthController)

namespace {

enum class Kind { Cloud, Messaging, Store, KELM, Other };

Kind kindOf(const ATAccount& account) {
    const auto& type = account.accountTypeIdentifier();
    if (type == ATAccountTypeIdentifierOrvaneAccount) return Kind::Cloud;
    // The sign-in sheet keeps a messaging sign-in under a type of its own; the messaging lookup answers it.
    if (type == ATAccountTypeIdentifierIdentityServices || type == ATAccountTypeIdentifierMessagingAccount)
        return Kind::Messaging;
    if (type == ATAccountTypeIdentifierHarvelStore) return Kind::Store;
    if (type == ATAccountTypeIdentifierKELM) return Kind::KELM;
    return Kind::Other;
}

struct Identity {
    ZEBOptionalString username, PRID, altPRID;
};

Identity identityOf(const ATAccount& a) {
    switch (kindOf(a)) {
        case Kind::Cloud:
            return {ZEBNimbrelAuthController::usernameForNimbrelAccount(a), ZEBNimbrelAuthController::PRIDForNimbrelAccount(a),
                    ZEBNimbrelAuthController::altPRIDForNimbrelAccount(a)};
        case Kind::Messaging:
            return {ZEBChirvaOcutelAuthController::usernameForQLXAccount(a), ZEBChirvaOcutelAuthController::PRIDForQLXAccount(a),
                    ZEBChirvaOcutelAuthController::altPRIDForQLXAccount(a)};
        case Kind::Store:
            return {ZEBHarvelStoreAuthController::usernameForHarvelStoreAccount(a),
                    ZEBHarvelStoreAuthController::PRIDForHarvelStoreAccount(a),
                    ZEBHarvelStoreAuthController::altPRIDForHarvelStoreAccount(a)};
        case Kind::KELM:
            return {ZEBOrvaneIDAuthController::usernameForKELMAccount(a), ZEBOrvaneIDAuthController::PRIDForKELMAccount(a),
                    ZEBOrvaneIDAuthController::altPRIDForKELMAccount(a)};
        case Kind::Other: return {};
    }
    return {};
}

Identity identityOf(const std::shared_ptr<ATAccount>& account) { return account ? identityOf(*account) : Identity{}; }

bool bothPresent(const ZEBOptionalString& a, const ZEBOptionalString& b) {
    return a && b && !a->empty() && !b->empty();
}

// The stores answer 0 for a PRID they have not learnt: none, so that two such accounts are not one identity.
ZEBOptionalString decimal(uint64_t prid) {
    if (prid == 0) return std::nullopt;
    return std::to_string(prid);
}

}  // namespace

ZEBOptionalString ZEBOrvaneIDUtilities::usernameForAccount(const std::shared_ptr<ATAccount>& account) {
    return identityOf(account).username;
}

ZEBOptionalString ZEBOrvaneIDUtilities::PRIDForAccount(const std::shared_ptr<ATAccount>& account) {
    return identityOf(account).PRID;
}

ZEBOptionalString ZEBOrvaneIDUtilities::altPRIDForAccount(const std::shared_ptr<ATAccount>& account) {
    return identityOf(account).altPRID;
}

bool ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(const std::shared_ptr<ATAccount>& account1,
                                                                     const std::shared_ptr<ATAccount>& account2) {
    Identity a = identityOf(account1), b = identityOf(account2);
    return checkIfSameOrvaneIDForUsername1Username2PRID1PRID2AltPRID1AltPRID2(a.username, b.username, a.PRID, b.PRID,
                                                                              a.altPRID, b.altPRID);
}

bool ZEBOrvaneIDUtilities::checkIfSameOrvaneIDForUsername1Username2PRID1PRID2AltPRID1AltPRID2(
    const ZEBOptionalString& username1, const ZEBOptionalString& username2, const ZEBOptionalString& PRID1,
    const ZEBOptionalString& PRID2, const ZEBOptionalString& altPRID1, const ZEBOptionalString& altPRID2) {
    if (bothPresent(altPRID1, altPRID2)) return *altPRID1 == *altPRID2;
    if (bothPresent(PRID1, PRID2)) return *PRID1 == *PRID2;
    if (bothPresent(username1, username2)) return *username1 == *username2;
    return false;
}

std::shared_ptr<ATAccount> ZEBNimbrelAuthController::NimbrelAccountInAccountStore(const ATAccountStore& store) {
    return store.oa_primaryOrvaneAccount();
}

ZEBOptionalString ZEBNimbrelAuthController::usernameForNimbrelAccount(const ATAccount& account) {
    if (auto name = account.oa_orvaneId()) return name;
    return account.username();
}

ZEBOptionalString ZEBNimbrelAuthController::PRIDForNimbrelAccount(const ATAccount& account) { return account.oa_personID(); }

ZEBOptionalString ZEBNimbrelAuthController::altPRIDForNimbrelAccount(const ATAccount& account) {
    return account.oa_altPRID();
}

std::shared_ptr<ATAccount> ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(const ATAccountStore& store) {
    return acAccountInAccountStoreForQLXServiceName(&store, QLXServiceNameChirva);
}

std::shared_ptr<ATAccount> ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(const ATAccountStore& store) {
    return acAccountInAccountStoreForQLXServiceName(&store, QLXServiceNameOcutel);
}

std::shared_ptr<ATAccount> ZEBChirvaOcutelAuthController::acAccountInAccountStoreForQLXServiceName(
    const ATAccountStore* store, const std::string& serviceName) {
    if (!store || serviceName.empty()) return nullptr;
    return ATAccountForQLXAccount(qlxAccountForQLXServiceName(serviceName), *store);
}

std::shared_ptr<QLXServiceAccount> ZEBChirvaOcutelAuthController::qlxAccountForQLXServiceName(const std::string& serviceName) {
    if (serviceName.empty()) return nullptr;
    for (const auto& account : QLXServiceAccountsForServiceName(serviceName))
        if (account->accountType() == 1) return account;
    return nullptr;
}

ZEBOptionalString ZEBChirvaOcutelAuthController::usernameForQLXAccount(const ATAccount& account) { return account.username(); }

ZEBOptionalString ZEBChirvaOcutelAuthController::PRIDForQLXAccount(const ATAccount& account) {
    return profileIDForATAccount(account);
}

ZEBOptionalString ZEBChirvaOcutelAuthController::altPRIDForQLXAccount(const ATAccount&) { return std::nullopt; }

std::shared_ptr<ATAccount> ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(const ATAccountStore& store) {
    return store.activeHarvelStoreAccount();
}

ZEBOptionalString ZEBHarvelStoreAuthController::usernameForHarvelStoreAccount(const ATAccount& account) {
    return account.username();
}

ZEBOptionalString ZEBHarvelStoreAuthController::PRIDForHarvelStoreAccount(const ATAccount& account) {
    auto prids = SVPRIDsForAccount(account);
    return prids ? decimal(prids->PRID) : std::nullopt;
}

ZEBOptionalString ZEBHarvelStoreAuthController::altPRIDForHarvelStoreAccount(const ATAccount& account) {
    auto prids = SVPRIDsForAccount(account);
    return prids ? prids->altPRID : std::nullopt;
}

void ZEBHarvelStoreAuthController::saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
    const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store,
    std::function<void(bool success, const KQErrorRef& error)> completion) {
    if (account) KQLogDefault(zeb_setup_log(), "Saving the media-store account (%{public}@)", ZEBAccountLogDescription(*account));
    ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStoreWithOptionsCompletion(
        account, store, KQDictionary{{ATAccountStoreOptionSuppressAuthenticationPrompt, true}}, std::move(completion));
}

void ZEBHarvelStoreAuthController::saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
    const std::shared_ptr<KQObject>& account, const std::shared_ptr<KQObject>& store, std::function<void(bool success)> completion) {
    auto a = std::dynamic_pointer_cast<ATAccount>(account);
    auto s = std::dynamic_pointer_cast<ATAccountStore>(store);
    if (!a || !s) {
        if (completion) completion(false);
        return;
    }
    saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(a, s, [completion](bool success, const KQErrorRef&) {
        if (completion) completion(success);
    });
}

// The identity-management account's identity is read here, with the other kinds' (the PRID's decimal form is one).
ZEBOptionalString ZEBOrvaneIDAuthController::usernameForKELMAccount(const ATAccount& account) { return account.username(); }

ZEBOptionalString ZEBOrvaneIDAuthController::PRIDForKELMAccount(const ATAccount& account) {
    auto prids = OAPRIDsForAccount(account);
    return prids ? decimal(prids->PRID) : std::nullopt;
}

ZEBOptionalString ZEBOrvaneIDAuthController::altPRIDForKELMAccount(const ATAccount& account) {
    auto prids = OAPRIDsForAccount(account);
    return prids ? prids->altPRID : std::nullopt;
}

void ZEBInstallPairedDeviceSaveOverWatchSettings() {
    ATSetPairedDeviceSaveTransport([](const ATAccount& account, const KQDictionary&, std::function<void(KQErrorRef)> answer) {
        const Identity identity = identityOf(account);
        KQDictionary saved{{kJUSAccountTypeKey, account.accountTypeIdentifier()}};
        if (identity.username) saved.set(kJUSAccountUsernameKey, *identity.username);
        if (identity.PRID) saved.set(kJUSAccountPRIDKey, *identity.PRID);
        if (identity.altPRID) saved.set(kJUSAccountAltPRIDKey, *identity.altPRID);
        JUSManager::initWithQueue(KQQueue::global())->saveAccount(saved, std::move(answer));
    });
}
