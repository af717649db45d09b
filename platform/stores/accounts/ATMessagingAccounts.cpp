#include "platform/stores/accounts/ATMessagingAccounts.h"

#include <map>
#include <mutex>

KQ_REGISTER_CLASS(QLXServiceAccount)

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<QLXServiceAccount>>> services;
    std::map<std::string, std::string> profiles;  // account identifier -> profile identifier
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

std::shared_ptr<QLXServiceAccount> QLXServiceAccount::init(int64_t accountType, std::string storeAccountIdentifier) {
    auto a = std::shared_ptr<QLXServiceAccount>(new QLXServiceAccount());
    a->accountType_ = accountType;
    a->storeAccountIdentifier_ = std::move(storeAccountIdentifier);
    return a;
}

std::vector<std::shared_ptr<QLXServiceAccount>> QLXServiceAccountsForServiceName(const std::string& serviceName) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().services.find(serviceName);
    return it == registry().services.end() ? std::vector<std::shared_ptr<QLXServiceAccount>>{} : it->second;
}

void QLXSetServiceAccountsForServiceName(const std::string& serviceName,
                                         std::vector<std::shared_ptr<QLXServiceAccount>> accounts) {
    std::lock_guard lock(registry().mutex);
    registry().services[serviceName] = std::move(accounts);
}

void QLXAddSignedInServiceAccount(const std::string& serviceName, const ATAccount& account) {
    auto entry = QLXServiceAccount::init(1, account.identifier());
    std::lock_guard lock(registry().mutex);
    registry().services[serviceName].push_back(std::move(entry));
}

std::shared_ptr<ATAccount> ATAccountForQLXAccount(const std::shared_ptr<QLXServiceAccount>& account,
                                                  const ATAccountStore& store) {
    if (!account) return nullptr;
    return store.accountWithIdentifier(account->storeAccountIdentifier());
}

std::optional<std::string> profileIDForATAccount(const ATAccount& account) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().profiles.find(account.identifier());
    if (it == registry().profiles.end()) return std::nullopt;
    return it->second;
}

void setProfileIDForATAccount(const ATAccount& account, std::optional<std::string> profileID) {
    std::lock_guard lock(registry().mutex);
    if (profileID)
        registry().profiles[account.identifier()] = *profileID;
    else
        registry().profiles.erase(account.identifier());
}
