/*
 * Serves localized strings and images from the kit's bundle. The string functions differ in the
 * table they name and meet in lookUp, which asks for the bundle on each call instead of holding
 * it. Image requests are also noted in a process-wide list guarded by a mutex, which the testing
 * face copies out and a test reset empties.
 */
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/ui/UXGraphics.h"

namespace {
std::string lookUp(const std::string& key, const char* table) {
    auto bundle = XJHealthInterfaceBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}
}  // namespace

std::shared_ptr<KQBundle> XJHealthInterfaceBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(XJHealthInterfaceBundlePath)); }
std::string XJHealthInterfaceLocalizedString(const std::string& key) { return lookUp(key, XJHealthInterfaceStringsTable); }
std::string XJHealthInterfaceClinicalLocalizedString(const std::string& key) { return lookUp(key, XJHealthInterfaceClinicalStringsTable); }
std::string XJHealthFrameworkLocalizedString(const std::string& key) { return lookUp(key, XJHealthFrameworkStringsTable); }
std::string XJHealthInterfaceModelSpecificLocalizedString(const std::string& key) {
    // The key is converted before the lookup, so without a bundle the caller gets the converted
    // key back, not the one passed in.
    return XJHealthInterfaceLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey(key));
}

namespace {
struct ImageLookups {
    std::mutex mutex;
    std::vector<std::string> names;
};
ImageLookups& imageLookups() {
    // Created once and never deleted, so the pointer held by the reset hook stays valid for the
    // life of the process.
    static ImageLookups* lookups = [] {
        auto* made = new ImageLookups();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->names.clear();
        });
        return made;
    }();
    return *lookups;
}
}  // namespace

std::shared_ptr<const UXImage> XJHealthInterfaceImageNamed(const std::string& name) {
    {
        auto& lookups = imageLookups();
        std::lock_guard lock(lookups.mutex);
        // Recorded before the bundle is looked for, so names that yield no image are listed too,
        // and repeats are kept.
        lookups.names.push_back(name);
    }
    auto bundle = XJHealthInterfaceBundle();
    return bundle ? UXImage::imageNamedInBundleScale(name, bundle, 2) : nullptr;
}

std::vector<std::string> XJHealthInterfaceTesting::imageNamesLookedUp() {
    auto& lookups = imageLookups();
    std::lock_guard lock(lookups.mutex);
    return lookups.names;
}

std::string XJWheelchairUseDisplayName(int64_t wheelchairUse) {
    static const char* const keys[] = {"WHEELCHAIR_USE_NOT_SET", "WHEELCHAIR_USE_NO", "WHEELCHAIR_USE_YES"};
    // The check must precede the indexing: 2 reaches the last key, while -1 and 3 return an empty
    // string.
    if (wheelchairUse < 0 || wheelchairUse > 2) return {};
    return XJHealthFrameworkLocalizedString(keys[wheelchairUse]);
}
