#include "platform/stores/accounts/ATAccount.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"

KQ_REGISTER_CLASS(ATAccount)
KQ_REGISTER_CLASS(ATAccountStore)

std::shared_ptr<ATAccount> ATAccount::initWithTypeIdentifier(std::string accountTypeIdentifier, std::string username) {
    auto account = std::shared_ptr<ATAccount>(new ATAccount());
    account->identifier_ = KQUUID::random().UUIDString();
    account->accountTypeIdentifier_ = std::move(accountTypeIdentifier);
    account->username_ = std::move(username);
    return account;
}

std::string ATAccount::description() const {
    return KQFormat("<ATAccount %@ of type %@>", identifier_, accountTypeIdentifier_);
}

std::optional<std::string> ATAccount::accountIdentifier() const {
    std::lock_guard lock(mutex_);
    return accountIdentifier_;
}

void ATAccount::setAccountIdentifier(std::optional<std::string> accountIdentifier) {
    std::lock_guard lock(mutex_);
    accountIdentifier_ = std::move(accountIdentifier);
}

bool ATAccount::isProvisionedForDataclass(const std::string& dataclass) const {
    std::lock_guard lock(mutex_);
    return std::find(provisionedDataclasses_.begin(), provisionedDataclasses_.end(), dataclass) !=
           provisionedDataclasses_.end();
}

void ATAccount::setProvisionedForDataclass(const std::string& dataclass, bool provisioned) {
    std::lock_guard lock(mutex_);
    std::erase(provisionedDataclasses_, dataclass);
    if (provisioned) provisionedDataclasses_.push_back(dataclass);
}

#define KQ_LOCKED_FIELD(Type, getter, setter, field)          \
    Type ATAccount::getter() const {                         \
        std::lock_guard lock(mutex_);                        \
        return field;                                        \
    }                                                        \
    void ATAccount::setter(Type value) {                     \
        std::lock_guard lock(mutex_);                        \
        field = std::move(value);                            \
    }
KQ_LOCKED_FIELD(std::optional<std::string>, oa_orvaneId, setOa_orvaneId, orvaneId_)
KQ_LOCKED_FIELD(std::optional<std::string>, oa_personID, setOa_personID, personID_)
KQ_LOCKED_FIELD(std::optional<std::string>, oa_altPRID, setOa_altPRID, altPRID_)
KQ_LOCKED_FIELD(bool, isAuthenticated, setAuthenticated, authenticated_)
KQ_LOCKED_FIELD(std::optional<ATAccountCredential>, credential, setCredential, credential_)
#undef KQ_LOCKED_FIELD

void ATAccount::_oa_setRawPassword(std::string password) {
    std::lock_guard lock(mutex_);
    credential_ = ATAccountCredential{std::move(password), {}};
}

std::shared_ptr<ATAccount> ATAccount::initWithIdentifier(std::string identifier, std::string accountTypeIdentifier,
                                                         std::string username) {
    auto account = initWithTypeIdentifier(std::move(accountTypeIdentifier), std::move(username));
    account->identifier_ = std::move(identifier);
    return account;
}

namespace {

std::optional<std::string> seedString(const KQDictionary& entry, const char* key) {
    KQValue v = entry.get(key);
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

void seed(ATAccountStore& store) {
    const std::string path = KQRoot::resolve(ATAccountStoreSeedPath);
    if (!std::filesystem::exists(path)) return;
    KQErrorRef error;
    KQValue list = KQPlist::read(path, &error);
    if (!list.isArray()) {
        KQLogError(KQLogDefaultHandle(), "Phone accounts unreadable: %{public}@", path);
        return;
    }
    for (const auto& item : list.arrayValue()) {
        if (!item.isDictionary()) continue;
        const KQDictionary entry = item.dictionaryValue();
        auto identifier = seedString(entry, "identifier"), type = seedString(entry, "type");
        if (!identifier || identifier->empty() || !type || type->empty()) continue;
        auto account = ATAccount::initWithIdentifier(*identifier, *type, seedString(entry, "username").value_or(""));
        account->setOa_orvaneId(seedString(entry, "orvaneId"));
        account->setOa_personID(seedString(entry, "personID"));
        account->setOa_altPRID(seedString(entry, "altPRID"));
        if (auto profile = seedString(entry, "profileID")) setProfileIDForATAccount(*account, profile);
        for (const auto& service : entry.get("services").arrayValue()) {
            if (!service.isString()) continue;
            bool listed = false;
            for (const auto& a : QLXServiceAccountsForServiceName(service.stringValue()))
                listed = listed || a->storeAccountIdentifier() == *identifier;
            if (!listed) QLXAddSignedInServiceAccount(service.stringValue(), *account);
        }
        store.addAccount(account);
    }
}

}  // namespace

std::shared_ptr<ATAccountStore> ATAccountStore::init() {
    auto store = std::shared_ptr<ATAccountStore>(new ATAccountStore());
    seed(*store);
    return store;
}

std::shared_ptr<ATAccountStore> ATAccountStore::defaultStore() {
    // A shared instance, so each test's store is seeded from its own root.
    return KQShared<ATAccountStore>::get([] { return init(); });
}

std::vector<std::shared_ptr<ATAccount>> ATAccountStore::accounts() const {
    std::lock_guard lock(mutex_);
    return accounts_;
}

std::vector<std::shared_ptr<ATAccount>> ATAccountStore::accountsWithAccountType(const std::string& accountTypeIdentifier) const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ATAccount>> found;
    for (const auto& account : accounts_)
        if (account->accountTypeIdentifier() == accountTypeIdentifier) found.push_back(account);
    return found;
}

std::shared_ptr<ATAccount> ATAccountStore::accountWithIdentifier(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& a : accounts_)
        if (a->identifier() == identifier) return a;
    return nullptr;
}

void ATAccountStore::addAccount(const std::shared_ptr<ATAccount>& account) {
    if (!account) return;
    std::lock_guard lock(mutex_);
    for (const auto& a : accounts_)
        if (a->identifier() == account->identifier()) return;
    accounts_.push_back(account);
    bool hasPrimary = std::any_of(primary_.begin(), primary_.end(),
                                  [&](const auto& p) { return p.first == account->accountTypeIdentifier(); });
    if (!hasPrimary) primary_.emplace_back(account->accountTypeIdentifier(), account->identifier());
}

bool ATAccountStore::replaceAccount(const std::shared_ptr<ATAccount>& account) {
    if (!account) return false;
    std::lock_guard lock(mutex_);
    for (auto& a : accounts_)
        if (a->identifier() == account->identifier()) {
            a = account;
            return true;
        }
    return false;
}

void ATAccountStore::removeAccount(const std::shared_ptr<ATAccount>& account) {
    if (!account) return;
    std::lock_guard lock(mutex_);
    std::erase_if(accounts_, [&](const auto& a) { return a->identifier() == account->identifier(); });
    std::erase_if(primary_, [&](const auto& p) { return p.second == account->identifier(); });
}

void ATAccountStore::setPrimaryAccount(const std::shared_ptr<ATAccount>& account) {
    if (!account) return;
    std::lock_guard lock(mutex_);
    std::erase_if(primary_, [&](const auto& p) { return p.first == account->accountTypeIdentifier(); });
    primary_.emplace_back(account->accountTypeIdentifier(), account->identifier());
}

bool ATAccountStore::isPrimaryAccount(const ATAccount& account) const {
    std::lock_guard lock(mutex_);
    bool typeHasPrimary = false;
    for (const auto& p : primary_) {
        if (p.first != account.accountTypeIdentifier()) continue;
        if (p.second == account.identifier()) return true;
        typeHasPrimary = true;
    }
    // An account about to be added becomes the primary one of a type that has none.
    bool inStore = std::any_of(accounts_.begin(), accounts_.end(),
                               [&](const auto& a) { return a->identifier() == account.identifier(); });
    return !inStore && !typeHasPrimary;
}

std::shared_ptr<ATAccount> ATAccountStore::primaryAccountOfType(const std::string& accountTypeIdentifier) const {
    std::string identifier;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : primary_)
            if (p.first == accountTypeIdentifier) identifier = p.second;
    }
    return identifier.empty() ? nullptr : accountWithIdentifier(identifier);
}
