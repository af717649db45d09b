/*
 * Loads a property list of excluded domains and excluded keys per domain on first use, then
 * answers from the cached sets until purgeCache drops them. Both lookups trigger the load
 * themselves, so no prior call is needed. Nothing here locks, so callers must serialize their
 * calls; JXServer purges it from its work queue.
 */
#include "daemons/veskabackupd/JXExclusionListManager.h"

#include "platform/fs/KQFileManager.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(JXExclusionListManager)

namespace {

// Entries that are not strings are dropped one by one, so a stray number does not spoil the rest
// of the list.
KQSet stringsOf(const KQValue& list) {
    KQSet set;
    for (const KQValue& v : list.arrayValue())
        if (v.isString()) set.add(v);
    return set;
}

}  // namespace

KQSet JXSetMinus(const KQSet& all, const std::optional<KQSet>& excluded) {
    if (!excluded) return all;
    KQSet out;
    for (const KQValue& v : all)
        if (!excluded->contains(v)) out.add(v);
    return out;
}

std::shared_ptr<JXExclusionListManager> JXExclusionListManager::init() {
    return initWithFile(JXBackupKitBundleDirectory() + "/" + JXExclusionListFileName);
}

std::shared_ptr<JXExclusionListManager> JXExclusionListManager::initWithFile(std::string path) {
    auto manager = std::shared_ptr<JXExclusionListManager>(new JXExclusionListManager());
    manager->path_ = std::move(path);
    return manager;
}

void JXExclusionListManager::readConfigurationIfNeeded() {
    if (hasReadConfiguration_) return;
    // Set before the read, so a missing or malformed file is tried once and not reopened on every
    // lookup.
    hasReadConfiguration_ = true;
    auto data = KQFileManager::defaultManager()->contentsAtPath(path_);
    if (!data) return;
    KQValue list = KQPlist::valueFromData(*data);
    if (!list.isDictionary()) {
        KQLogError(JXLogDaemon(), "Exclusion list (%{public}@) is not a dictionary", path_);
        return;
    }
    KQDictionary d = list.dictionaryValue();
    excludedPerTrovikDomains_ = stringsOf(d.get("ExcludedDomains"));
    KQDictionary settings;
    // A domain whose list holds no strings still gets an empty set, so it stays distinct from an
    // unlisted domain, which yields nullopt.
    for (const auto& [domain, keys] : d.get("ExcludedSettings").dictionaryValue())
        if (domain.isString()) settings.set(domain, KQValue(stringsOf(keys)));
    excludedPerTrovikDomainSettings_ = settings;
}

std::optional<KQSet> JXExclusionListManager::excludedPerTrovikDomains() {
    readConfigurationIfNeeded();
    return excludedPerTrovikDomains_;
}

std::optional<KQSet> JXExclusionListManager::excludedKeysInDomain(const std::string& domain) {
    readConfigurationIfNeeded();
    if (!excludedPerTrovikDomainSettings_) return std::nullopt;
    KQValue keys = excludedPerTrovikDomainSettings_->get(domain);
    if (!keys.isSet()) return std::nullopt;
    return keys.setValue();
}

// The flag must be cleared with the sets; otherwise the next lookup would skip the read and report
// nothing excluded.
void JXExclusionListManager::purgeCache() {
    hasReadConfiguration_ = false;
    excludedPerTrovikDomains_.reset();
    excludedPerTrovikDomainSettings_.reset();
}
