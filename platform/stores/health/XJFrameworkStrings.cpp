#include "platform/stores/health/XJFrameworkStrings.h"

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

std::string XJFrameworkBundleFolderPath() {
    const std::string path = KQRoot::resolve(XJFrameworkBundlePath);
    // The one bundle of that name one folder down in System/Share, wherever the older layout put it.
    return KQRoot::moveOlderLayoutOnce(
        path, {KQRoot::resolve("/System/Share"), 2, [](const std::string& name) { return name == "Wellcore.library"; }});
}

std::string XJFrameworkLocalizedString(const std::string& key) {
    auto bundle = KQBundle::bundleWithPath(XJFrameworkBundleFolderPath());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}
