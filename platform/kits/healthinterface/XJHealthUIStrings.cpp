/*
 * Reads localized strings from the kit's bundle: the string functions hand a key and a table name
 * to lookUp, which asks for the bundle on each call and returns the key when there is none.
 */
#include "platform/kits/healthinterface/XJHealthUIStrings.h"

#include "platform/fs/KQRoot.h"

namespace {
std::string lookUp(const std::string& key, const char* table) {
    auto bundle = XJHealthUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}
}  // namespace

std::shared_ptr<KQBundle> XJHealthUIBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(XJHealthUIBundlePath)); }
std::string XJHealthUILocalizedString(const std::string& key) { return lookUp(key, XJHealthUIStringsTable); }
std::string XJHealthUIClinicalLocalizedString(const std::string& key) { return lookUp(key, XJHealthUIClinicalStringsTable); }
std::string XJHealthFrameworkLocalizedString(const std::string& key) { return lookUp(key, XJHealthFrameworkStringsTable); }
std::string XJHealthUIModelSpecificLocalizedString(const std::string& key) {
    // Without a bundle, the converted key comes back instead of the original.
    return XJHealthUILocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey(key));
}
