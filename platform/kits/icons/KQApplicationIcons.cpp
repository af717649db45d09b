/*
 * Finds the application that names another as its companion, and makes an application's icon as an
 * image. The icon is drawn in this process as bitmap file data, then decoded again. Failure at a
 * step gives an empty result, not an error.
 */
#include "platform/kits/icons/KQApplicationIcons.h"

#include "platform/fs/KQBitmapFile.h"
#include "platform/kits/icons/VeskaIconFerry.h"

std::optional<KQApplicationRecord> KQApplicationProxyForCompanionIdentifier(const std::string& companionIdentifier) {
    std::optional<KQApplicationRecord> found;
    auto workspace = KQApplicationWorkspace::defaultWorkspace();
    for (auto type : {KQApplicationEnumerationType::User, KQApplicationEnumerationType::System}) {
        workspace->enumerateApplicationsOfType(type, [&](const KQApplicationRecord& record) {
            const KQValue companion = record.objectForInfoDictionaryKey(KQCompanionAppIdentifierKey);
            if (companion.isString() && companion.stringValue() == companionIdentifier) found = record;
            // False once a match is held asks the enumeration to stop, so a later match does not
            // replace the first.
            return !found;
        });
        if (found) break;
    }
    return found;
}

UXImageRef _applicationIconImageForBundleIdentifierFormatScale(const std::string& bundleIdentifier, int64_t format, double scale) {
    (void)format;
    if (bundleIdentifier.empty()) return nullptr;
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleIdentifier);
    // The drawing refuses a missing record or one with another identifier, so an unlisted
    // application gets a minimal record carrying its own.
    if (!record) {
        record = KQApplicationRecord{};
        record->applicationIdentifier = bundleIdentifier;
        record->applicationType = "System";
    }
    auto data = VeskaIconFerry::iconDataForBundleIDVariantProxy(bundleIdentifier, scale > 2 ? 48 : 47, record);
    if (!data) return nullptr;
    auto bitmap = KQBitmapFromFileData(data->data(), data->size());
    return bitmap ? UXImage::imageWithBitmap(bitmap) : nullptr;
}
