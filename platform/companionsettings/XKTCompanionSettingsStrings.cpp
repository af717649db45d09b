/*
 * Resolves the bundle path under the state root afresh on each call, so nothing is cached between
 * lookups.
 */
#include "platform/companionsettings/XKTCompanionSettingsStrings.h"

#include "platform/fs/KQRoot.h"

std::shared_ptr<KQBundle> XKTCompanionSettingsBundle() {
    return KQBundle::bundleWithPath(KQRoot::resolve(XKTCompanionSettingsBundlePath));
}

std::string XKTCompanionSettingsLocalizedString(const std::string& key) {
    auto bundle = XKTCompanionSettingsBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}
