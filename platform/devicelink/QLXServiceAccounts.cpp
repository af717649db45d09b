/*
 * Keeps one process-wide table from service name to an ordered account list, with writers and the
 * reader taking the same mutex.
 */
#include "platform/devicelink/QLXServiceAccounts.h"

#include <map>
#include <mutex>

KQ_REGISTER_CLASS(QLXServiceAccount)

namespace {
struct Services {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<QLXServiceAccount>>> accounts;
};
// Built on first call, so static initializers elsewhere can already use the table.
Services& services() {
    static Services made;
    return made;
}
}  // namespace

std::shared_ptr<QLXServiceAccount> QLXServiceAccount::init(int64_t accountType, std::string storeAccountIdentifier) {
    // make_shared can't reach the protected constructor.
    auto a = std::shared_ptr<QLXServiceAccount>(new QLXServiceAccount());
    a->accountType_ = accountType;
    a->storeAccountIdentifier_ = std::move(storeAccountIdentifier);
    return a;
}

std::vector<std::shared_ptr<QLXServiceAccount>> QLXServiceAccountsForServiceName(const std::string& serviceName) {
    std::lock_guard lock(services().mutex);
    auto it = services().accounts.find(serviceName);
    // Copies the list under the lock, so later changes don't alter it, though the account objects
    // stay shared. An unknown name adds no entry.
    return it == services().accounts.end() ? std::vector<std::shared_ptr<QLXServiceAccount>>{} : it->second;
}

void QLXSetServiceAccountsForServiceName(const std::string& serviceName,
                                         std::vector<std::shared_ptr<QLXServiceAccount>> accounts) {
    std::lock_guard lock(services().mutex);
    services().accounts[serviceName] = std::move(accounts);
}

void QLXAddServiceAccount(const std::string& serviceName, std::shared_ptr<QLXServiceAccount> account) {
    if (!account) return;
    std::lock_guard lock(services().mutex);
    // Creates the list for a new name; duplicates are kept.
    services().accounts[serviceName].push_back(std::move(account));
}
