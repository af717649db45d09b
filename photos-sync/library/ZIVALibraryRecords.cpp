/*
 * Adds typed access to the raw fields of the library records: UUIDs stored as 16 bytes, and dates
 * stored as whole milliseconds from the reference date. Getters turn a missing or malformed UUID
 * into no value, and the setters do the reverse conversion. Local identifiers are not stored but
 * derived from the UUID on request.
 */
#include "photos-sync/library/ZIVALibraryRecords.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "platform/stores/photos/PXObject.h"

namespace {

// A field of the wrong length reads the same as an absent one.
std::optional<KQUUID> uuidOf(const std::optional<KQData>& field) {
    return field ? KQUUIDUuidWithData(*field) : std::nullopt;
}
std::optional<KQData> dataOf(const std::optional<KQUUID>& uuid) {
    return uuid ? std::optional<KQData>(KQUUIDUuidData(*uuid)) : std::nullopt;
}
// Collections and entries take the same asset-class operation, as the photo library answers.
std::string localIdentifierOf(const std::optional<KQUUID>& uuid) {
    // Without a UUID the identifier is empty, so callers can compare or insert it without a check.
    return uuid ? PXAsset::localIdentifierWithUUID(uuid->UUIDString()) : std::string();
}
}  // namespace

int64_t ZIVAMillisecondsFromDate(const KQDate& date) {
    // A plain cast would cut off the fraction: 1.0006 s is 1000.6 ms and rounds to 1001, where
    // truncation gives 1000.
    return static_cast<int64_t>(std::round(date.timeIntervalSinceReferenceDate() * 1000.0));  // halves away from zero
}

// Dividing as double keeps the fraction, so 1500 gives 1.5 s. Anything finer than a millisecond
// was already lost on the way in.
KQDate ZIVADateFromMilliseconds(int64_t milliseconds) { return KQDate(static_cast<double>(milliseconds) / 1000.0); }

std::optional<KQUUID> ZIVAAsset::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVAAsset::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }

std::optional<KQDate> ZIVAAsset::dateAsDate() const {
    // The presence flag is what separates a missing date from 0, which is a valid date: the
    // reference date itself.
    if (!hasDate()) return std::nullopt;
    return ZIVADateFromMilliseconds(date());
}

void ZIVAAsset::setDateAsDate(const std::optional<KQDate>& d) {
    if (!d) {
        setHasDate(false);
        return;
    }
    setDate(ZIVAMillisecondsFromDate(*d));
}

std::shared_ptr<ZIVAAsset> ZIVAAsset::initWithAsset(const PXAsset& asset) {
    auto record = init();
    record->setUuidAsUUID(KQUUID::initWithUUIDString(PXObject::uuidFromLocalIdentifier(asset.localIdentifier())));
    // The modification date wins and the creation date is the fallback. With neither, the date
    // stays unset, and the library comparison will then not see the asset as older or newer.
    const auto& date = asset.modificationDate() ? asset.modificationDate() : asset.creationDate();
    if (date) record->setDateAsDate(*date);
    return record;
}

std::string ZIVAAsset::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

KQDictionary ZIVAAssetCollection::dictionaryRepresentation() const {
    KQDictionary dictionary = WPCodable::dictionaryRepresentation();
    // Makes the key present even for a collection without assets, so readers of the dictionary
    // find an empty array.
    if (!dictionary.contains(KQValue("assetIndexes"))) dictionary.set(KQValue("assetIndexes"), KQValue(KQArray()));
    return dictionary;
}

std::optional<KQUUID> ZIVAAssetCollection::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVAAssetCollection::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }
std::optional<KQUUID> ZIVAAssetCollection::keyAssetUUIDAsUUID() const { return uuidOf(keyAssetUUID()); }
void ZIVAAssetCollection::setKeyAssetUUIDAsUUID(const std::optional<KQUUID>& u) { setKeyAssetUUID(dataOf(u)); }
std::string ZIVAAssetCollection::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

std::optional<KQUUID> ZIVACollectionTargetMapEntry::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVACollectionTargetMapEntry::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }
std::string ZIVACollectionTargetMapEntry::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

