#include "platform/kits/accountkit/OAAccountIdentity.h"

#include <map>
#include <mutex>

namespace {
std::mutex identityMutex;
std::map<std::string, OAAccountPRIDs>& identities() {
    static std::map<std::string, OAAccountPRIDs> m;
    return m;
}
}  // namespace

std::optional<OAAccountPRIDs> OAPRIDsForAccount(const ATAccount& account) {
    std::lock_guard lock(identityMutex);
    auto it = identities().find(account.identifier());
    if (it == identities().end()) return std::nullopt;
    return it->second;
}

void OASetPRIDsForAccount(const ATAccount& account, std::optional<OAAccountPRIDs> prids) {
    std::lock_guard lock(identityMutex);
    if (prids)
        identities()[account.identifier()] = *prids;
    else
        identities().erase(account.identifier());
}
