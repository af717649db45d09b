/*
 * Builds the legacy record for one photo asset from its watch-sized JPEG, its identifier and its
 * dates. The image fetch comes first and the rest is filled in inside its callback, so the handler
 * gets either a complete record or a null one. The date helper supplies the modification date and
 * needs no fetch.
 */
#include "photos-sync/export/PXAsset+Export.h"
#include "photos-sync/legacy/PXAsset+JilbrookSerialization.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/support/ZIVALogging.h"

KQDate PXAssetModificationOrCreationDate(const PXAsset& asset) {
    // A modification date counts only for an adjusted photo: one created at 10:00 and touched at
    // 12:00 without adjustments yields 10:00.
    std::optional<KQDate> date = asset.hasAdjustments() && asset.modificationDate() ? asset.modificationDate() : asset.creationDate();
    if (date) return *date;
    KQLogDefault(veskaphotos_log_sync(), "No modification or creation date found in asset: %@", asset);
    // 1970 precedes the protocol's 2001 epoch, so this travels as -978307200000 milliseconds.
    return KQDate::dateWithTimeIntervalSince1970(0);
}

void PXAssetSerializeAssetWithCompletionHandler(const PXAssetRef& asset,
                                                std::function<void(const ZIVALegacyAssetRef& record, const KQErrorRef& error)> handler) {
    PXAssetFetchJPEGForWatchWithCompletion(asset, [asset, handler = std::move(handler)](const std::optional<KQData>& data,
                                                                                       const KQErrorRef& error) {
        // Data can be missing without an error, so callers must detect failure by the null record.
        if (error || !data) {
            KQLogError(veskaphotos_log_sync(), "Asset %{public}@ could not find full size image: %@", asset->localIdentifier(), error);
            if (handler) handler(nullptr, error);
            return;
        }
        auto representation = ZIVALegacyAssetRepresentation::init();
        representation->setImage(*data);
        auto record = ZIVALegacyAsset::init();
        // An identifier that doesn't parse leaves the UUID unset, and the record is still
        // delivered.
        if (auto uuid = KQUUID::initWithUUIDString(PXObject::uuidFromLocalIdentifier(asset->localIdentifier())))
            record->setUuid(KQUUIDUuidData(*uuid));
        record->setCreationDateAsDate(asset->creationDate());
        record->setModificationDateAsDate(PXAssetModificationOrCreationDate(*asset));
        record->setRepresentation(representation);
        if (asset->isLivePhoto()) {
            // Missing live-photo properties count as state 0.
            const int64_t state = asset->livePhotoProperties() ? asset->livePhotoProperties()->videoComplementVisibilityState : 0;
            const bool hidden = !PXVideoComplementVisibilityStateIsPlayable(state);
            record->setGlimraVideoExists(true);
            record->setGlimraVideoHidden(hidden);
            KQLogDefault(veskaphotos_log_sync(), "Asset %{public}@ is Glimra, hidden: %d",
                         PXObject::uuidFromLocalIdentifier(asset->localIdentifier()), hidden ? 1 : 0);
        }
        if (handler) handler(record, nullptr);
    });
}
