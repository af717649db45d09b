/*
 * Stores each icon as one file in a folder under the pairing's store path and reads it back on
 * request. Reads and writes go through the same path builder, which turns away a store path that
 * isn't absolute and a bundle ID that can't be a file name before the disk is touched. One mutex
 * covers the file work, so dropping a pairing's folder can't fall between the making of the folder
 * and the write into it.
 */
#include "platform/kits/icons/ZUKResourceCache.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(ZUKResourceCache)

namespace {

std::string iconsFolder(const std::string& storePath) {
    return KQRoot::resolve(storePath + "/" + ZUKPairingFolderName + "/Icons");
}

// For store "/s", app "com.x.app" and variant 47 the file is "com.x.app-47.icon" in that store's
// icon folder.
std::optional<std::string> iconPath(const std::string& storePath, const std::string& bundleID, int64_t variant) {
    if (storePath.empty() || storePath.front() != '/') return std::nullopt;
    if (!ZUKIsValidBundleID(bundleID)) {
        KQLogError(zuk_framework_log(), "invalid bundle ID %{public}@, icon skipped", bundleID);
        return std::nullopt;
    }
    return iconsFolder(storePath) + "/" + bundleID + "-" + std::to_string(variant) + ".icon";
}

}  // namespace

bool ZUKIsValidBundleID(const std::string& bundleID) {
    if (bundleID.empty() || bundleID.size() > 255) return false;
    // True while the current label has no character yet. In "com..x" the second dot finds it true
    // and the ID fails; "com.x." fails at the end, where the last label is still empty.
    bool labelEmpty = true;
    for (char c : bundleID) {
        if (c == '.') {
            if (labelEmpty) return false;
            labelEmpty = true;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_';
        if (!allowed) return false;
        labelEmpty = false;
    }
    return !labelEmpty;
}

std::shared_ptr<ZUKResourceCache> ZUKResourceCache::sharedInstance() {
    return KQShared<ZUKResourceCache>::get([] { return std::shared_ptr<ZUKResourceCache>(new ZUKResourceCache()); });
}

std::optional<KQData> ZUKResourceCache::iconForIconVariantInBundleIDWithPairedDeviceStorePath(
    int64_t variant, const std::string& bundleID, const std::string& storePath) {
    auto path = iconPath(storePath, bundleID, variant);
    if (!path) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto data = KQFileManager::defaultManager()->contentsAtPath(*path);
    // An empty file counts as no icon, matching the setter, which refuses empty data.
    if (!data || data->empty()) return std::nullopt;
    return data;
}

bool ZUKResourceCache::setIconForIconVariantInBundleIDWithPairedDeviceStorePath(const KQData& icon, int64_t variant,
                                                                                const std::string& bundleID,
                                                                                const std::string& storePath) {
    if (icon.empty()) return false;
    auto path = iconPath(storePath, bundleID, variant);
    if (!path) return false;
    std::lock_guard lock(mutex_);
    auto fm = KQFileManager::defaultManager();
    KQErrorRef error;
    // The folder is made before each write, since it doesn't exist for a new pairing or after an
    // invalidation.
    if (!fm->createDirectoryAtPath(iconsFolder(storePath), true, {}, &error) ||
        !fm->writeData(icon, *path, KQDataWritingAtomic, &error)) {
        KQLogError(zuk_framework_log(), "cannot cache icon %{public}@: %{public}@", *path,
                   error ? error->description() : std::string());
        return false;
    }
    return true;
}

void ZUKResourceCache::invalidatePairedDevice(const std::string& storePath) {
    if (storePath.empty() || storePath.front() != '/') return;
    std::lock_guard lock(mutex_);
    // Only the icon folder goes; the rest of the pairing's store is left alone.
    const std::string folder = iconsFolder(storePath);
    auto fm = KQFileManager::defaultManager();
    if (fm->fileExistsAtPath(folder)) fm->removeItemAtPath(folder);
}
