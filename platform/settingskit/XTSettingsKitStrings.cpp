/*
 * Looks the kit's bundle up again on each call, keeping no copy here, and reads texts from it.
 */
#include "platform/settingskit/XTSettingsKitStrings.h"

#include "platform/fs/KQRoot.h"

std::shared_ptr<KQBundle> XTSettingsKitBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(XTSettingsKitBundlePath)); }

std::string XTSettingsKitLocalizedString(const std::string& key) {
    auto bundle = XTSettingsKitBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}
