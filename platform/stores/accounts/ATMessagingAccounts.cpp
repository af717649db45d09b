#include "platform/stores/accounts/ATMessagingAccounts.h"

#include <map>
#include <mutex>

namespace {
struct Profiles {
    std::mutex mutex;
    std::map<std::string, std::string> byAccount;  // account identifier -> profile identifier
};
Profiles& profiles() {
    static Profiles made;
    return made;
}
}  // namespace

void QLXAddSignedInServiceAccount(const std::string& serviceName, const ATAccount& account) {
    QLXAddServiceAccount(serviceName, QLXServiceAccount::init(1, account.identifier()));
}

std::shared_ptr<ATAccount> ATAccountForQLXAccount(const std::shared_ptr<QLXServiceAccount>& account,
                                                  const ATAccountStore& store) {
    if (!account) return nullptr;
    return store.accountWithIdentifier(account->storeAccountIdentifier());
}

std::optional<std::string> profileIDForATAccount(const ATAccount& account) {
    std::lock_guard lock(profiles().mutex);
    auto it = profiles().byAccount.find(account.identifier());
    if (it == profiles().byAccount.end()) return std::nullopt;
    return it->second;
}

void setProfileIDForATAccount(const ATAccount& account, std::optional<std::string> profileID) {
    std::lock_guard lock(profiles().mutex);
    if (profileID)
        profiles().byAccount[account.identifier()] = *profileID;
    else
        profiles().byAccount.erase(account.identifier());
}
