/*
 * Moves single settings to and from a watch's preference domain, where the two row functions only
 * take domain and key from the row's properties and leave the work to the plain pair.
 */
#include "companion/settings/ZEBWatchSettings.h"

#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

void ZEBWriteWatchSetting(const std::string& domain, const std::string& key, const KQValue& value) {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
    // An accessor that is not bound has no watch to write to, so the value is dropped without a
    // report to the caller.
    if (!accessor || !accessor->isBound()) return;
    accessor->setObjectForKey(value, key);
    accessor->synchronize();
    QEJManager::init()->synchronizeVeskaDomainKeys(domain, KQSet{key});
}

KQValue ZEBReadWatchSetting(const std::string& domain, const std::string& key) {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
    if (!accessor) return {};
    accessor->synchronize();
    return accessor->objectForKey(key);
}

void ZEBWriteWatchSettingForSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    if (!specifier) return;
    const std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue(), key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    if (domain.empty() || key.empty()) return;
    ZEBWriteWatchSetting(domain, key, value);
}

KQValue ZEBReadWatchSettingForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return {};
    const std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue(), key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    // A row that lacks its domain or key still shows its default.
    if (domain.empty() || key.empty()) return specifier->propertyForKey(XTDefaultValueKey);
    const KQValue stored = ZEBReadWatchSetting(domain, key);
    // Only a nil value counts as absent: a stored false or 0 wins over the row's default.
    return stored.isNil() ? specifier->propertyForKey(XTDefaultValueKey) : stored;
}
