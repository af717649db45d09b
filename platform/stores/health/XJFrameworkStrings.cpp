#include "platform/stores/health/XJFrameworkStrings.h"

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

std::string XJFrameworkLocalizedString(const std::string& key) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(XJFrameworkBundlePath));
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}
