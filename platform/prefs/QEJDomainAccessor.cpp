#include "platform/prefs/QEJDomainAccessor.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJTesting.h"

KQ_REGISTER_CLASS(QEJDomainAccessor)

namespace {

struct ResolverSlot {
    std::mutex mutex;
    QEJDomainAccessor::ActivePairingResolver resolver;
};

ResolverSlot& resolverSlot() {
    static ResolverSlot* slot = new ResolverSlot();
    return *slot;
}

}  // namespace

void QEJDomainAccessor::setActivePairingResolver(ActivePairingResolver resolver) {
    std::lock_guard lock(resolverSlot().mutex);
    resolverSlot().resolver = std::move(resolver);
}

std::string QEJDomainAccessor::syncedPreferencesFolder(const std::string& pairingDataStore) {
    return pairingDataStore + "/SyncedPreferences";
}

std::optional<QEJDomainAccessor::Pairing> QEJDomainAccessor::activePairing() {
    ActivePairingResolver resolver;
    {
        std::lock_guard lock(resolverSlot().mutex);
        resolver = resolverSlot().resolver;
    }
    if (!resolver) return std::nullopt;
    return resolver();
}

std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor::initWithDomain(const std::string& domain) {
    auto pairing = activePairing();
    if (!pairing) return nullptr;
    return initWithDomainPairingIDPairingDataStore(domain, pairing->pairingID, pairing->pairingDataStore);
}

std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor::initWithDomainOrNoWatch(const std::string& domain) {
    if (!KQPreferences::isValidDomainName(domain)) return nullptr;
    if (auto bound = initWithDomain(domain)) return bound;
    auto unbound = std::shared_ptr<QEJDomainAccessor>(new QEJDomainAccessor());
    unbound->domain_ = domain;
    return unbound;
}

std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(
    const std::string& domain, const KQUUID& pairingID, const std::string& pairingDataStore) {
    if (!KQPreferences::isValidDomainName(domain) || pairingDataStore.empty() || pairingDataStore.front() != '/')
        return nullptr;
    auto accessor = std::shared_ptr<QEJDomainAccessor>(new QEJDomainAccessor());
    accessor->domain_ = domain;
    accessor->pairingID_ = pairingID;
    accessor->pairingDataStore_ = pairingDataStore;
    accessor->store_ = KQPreferences::initWithDirectory(syncedPreferencesFolder(pairingDataStore));
    return accessor;
}

KQValue QEJDomainAccessor::objectForKey(const std::string& key) const {
    return store_ ? store_->valueForKey(domain_, key) : KQValue();
}

bool QEJDomainAccessor::boolForKey(const std::string& key) const { return boolForKeyKeyExistsAndHasValidFormat(key, nullptr); }

bool QEJDomainAccessor::boolForKeyKeyExistsAndHasValidFormat(const std::string& key, bool* valid) const {
    KQValue v = objectForKey(key);
    if (valid) *valid = v.isNumber();
    return v.isNumber() && v.boolValue();
}

int64_t QEJDomainAccessor::integerForKey(const std::string& key, bool* valid) const {
    KQValue v = objectForKey(key);
    if (valid) *valid = v.isNumber();
    return v.isNumber() ? v.integerValue() : 0;
}

double QEJDomainAccessor::doubleForKey(const std::string& key, bool* valid) const {
    KQValue v = objectForKey(key);
    if (valid) *valid = v.isNumber();
    return v.isNumber() ? v.doubleValue() : 0.0;
}

std::optional<std::string> QEJDomainAccessor::stringForKey(const std::string& key) const {
    KQValue v = objectForKey(key);
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

KQDictionary QEJDomainAccessor::dictionaryForKey(const std::string& key) const { return objectForKey(key).dictionaryValue(); }

KQArray QEJDomainAccessor::arrayForKey(const std::string& key) const { return objectForKey(key).arrayValue(); }

KQArray QEJDomainAccessor::copyKeyList() const { return store_ ? store_->copyKeyList(domain_) : KQArray(); }

bool QEJDomainAccessor::setObjectForKey(const KQValue& value, const std::string& key) {
    return store_ && store_->setValueForKey(domain_, key, value);
}

bool QEJDomainAccessor::synchronize() { return !synchronizeWithError(); }

KQErrorRef QEJDomainAccessor::synchronizeWithError() {
    if (auto injected = kq::detail::takeInjectedSynchronizeFailure(false, domain_)) return injected;
    if (store_ && store_->synchronize(domain_)) return nullptr;
    return KQError::errorWithDomain(QEJErrorDomain, QEJErrorSynchronizeFailed,
                                    {{KQLocalizedDescriptionKey, KQFormat("Could not synchronize %@", description())}});
}

KQSet QEJDomainAccessor::copyDomainListForPairingIDPairingDataStore(const KQUUID&, const std::string& pairingDataStore) {
    KQSet domains;
    if (pairingDataStore.empty() || pairingDataStore.front() != '/') return domains;
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(syncedPreferencesFolder(pairingDataStore));
    if (!names) return domains;
    constexpr std::string_view suffix = ".plist";
    for (const auto& name : *names) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string domain = name.substr(0, name.size() - suffix.size());
        if (KQPreferences::isValidDomainName(domain)) domains.add(domain);
    }
    return domains;
}

std::string QEJDomainAccessor::description() const {
    if (!store_) return KQFormat("<QEJDomainAccessor %@ of no watch>", domain_);
    return KQFormat("<QEJDomainAccessor %@ of %@>", domain_, pairingID_.UUIDString());
}
