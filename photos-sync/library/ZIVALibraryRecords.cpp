#include "photos-sync/library/ZIVALibraryRecords.h"

#include <cmath>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "platform/stores/photos/PXObject.h"

KQ_REGISTER_CLASS(ZIVAAsset)
KQ_REGISTER_CLASS(ZIVAAssetCollection)
KQ_REGISTER_CLASS(ZIVALibrary)
KQ_REGISTER_CLASS(ZIVACollectionTargetMapEntry)
KQ_REGISTER_CLASS(ZIVACollectionTargetMap)
KQ_REGISTER_CLASS(ZIVASyncRequest)
KQ_REGISTER_CLASS(ZIVASyncResponse)

namespace {
using K = WPFieldKind;

std::optional<KQUUID> uuidOf(const std::optional<KQData>& field) {
    return field ? KQUUIDUuidWithData(*field) : std::nullopt;
}
std::optional<KQData> dataOf(const std::optional<KQUUID>& uuid) {
    return uuid ? std::optional<KQData>(KQUUIDUuidData(*uuid)) : std::nullopt;
}
// Collections and entries take the same asset-class operation, as the photo library answers.
std::string localIdentifierOf(const std::optional<KQUUID>& uuid) {
    return uuid ? PXAsset::localIdentifierWithUUID(uuid->UUIDString()) : std::string();
}
}  // namespace

int64_t ZIVAMillisecondsFromDate(const KQDate& date) {
    return static_cast<int64_t>(std::round(date.timeIntervalSinceReferenceDate() * 1000.0));  // halves away from zero
}

KQDate ZIVADateFromMilliseconds(int64_t milliseconds) { return KQDate(static_cast<double>(milliseconds) / 1000.0); }

const WPFieldTable& ZIVAAsset::fieldTable() const {
    static const WPFieldTable table{
        wpField<K::Bytes, &ZIVAAsset::_uuid>(1, "uuid"),
        wpField<K::SFixed64, &ZIVAAsset::_date>(2, "date"),
    };
    return table;
}

std::optional<KQUUID> ZIVAAsset::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVAAsset::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }

std::optional<KQDate> ZIVAAsset::dateAsDate() const {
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
    const auto& date = asset.modificationDate() ? asset.modificationDate() : asset.creationDate();
    if (date) record->setDateAsDate(*date);
    return record;
}

std::string ZIVAAsset::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

const WPFieldTable& ZIVAAssetCollection::fieldTable() const {
    using R = ZIVAAssetCollection;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_uuid>(1, "uuid"),
        wpField<K::Int32, &R::_assetIndexes>(2, "assetIndexes"),
        wpField<K::String, &R::_title>(3, "title"),
        wpField<K::String, &R::_subtitle>(4, "subtitle"),
        wpField<K::Bytes, &R::_keyAssetUUID>(5, "keyAssetUUID"),
    };
    return table;
}

KQDictionary ZIVAAssetCollection::dictionaryRepresentation() const {
    KQDictionary dictionary = WPCodable::dictionaryRepresentation();
    if (!dictionary.contains(KQValue("assetIndexes"))) dictionary.set(KQValue("assetIndexes"), KQValue(KQArray()));
    return dictionary;
}

int32_t ZIVAAssetCollection::assetIndexesAtIndex(size_t index) const {
    if (index >= _assetIndexes.size())
        KQ_RAISE(KQRangeException, "idx (%tu) is out of range (%tu)", index, _assetIndexes.size());
    return _assetIndexes[index];
}

std::optional<KQUUID> ZIVAAssetCollection::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVAAssetCollection::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }
std::optional<KQUUID> ZIVAAssetCollection::keyAssetUUIDAsUUID() const { return uuidOf(keyAssetUUID()); }
void ZIVAAssetCollection::setKeyAssetUUIDAsUUID(const std::optional<KQUUID>& u) { setKeyAssetUUID(dataOf(u)); }
std::string ZIVAAssetCollection::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

const WPFieldTable& ZIVALibrary::fieldTable() const {
    static const WPFieldTable table{
        wpField<K::Message, &ZIVALibrary::_assets>(1, "assets"),
        wpField<K::Message, &ZIVALibrary::_assetCollections>(2, "assetCollections"),
    };
    return table;
}

const WPFieldTable& ZIVACollectionTargetMapEntry::fieldTable() const {
    using R = ZIVACollectionTargetMapEntry;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_uuid>(1, "uuid"),
        wpField<K::Int32, &R::_collectionTarget>(2, "collectionTarget"),
    };
    return table;
}

std::optional<KQUUID> ZIVACollectionTargetMapEntry::uuidAsUUID() const { return uuidOf(uuid()); }
void ZIVACollectionTargetMapEntry::setUuidAsUUID(const std::optional<KQUUID>& u) { setUuid(dataOf(u)); }
std::string ZIVACollectionTargetMapEntry::localIdentifier() const { return localIdentifierOf(uuidAsUUID()); }

const WPFieldTable& ZIVACollectionTargetMap::fieldTable() const {
    static const WPFieldTable table{
        wpField<K::Message, &ZIVACollectionTargetMap::_collectionTargetMapEntries>(1, "collectionTargetMapEntries"),
    };
    return table;
}

const WPFieldTable& ZIVASyncRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<K::Message, &ZIVASyncRequest::_library>(1, "library"),
        wpField<K::Message, &ZIVASyncRequest::_collectionTargetMap>(2, "collectionTargetMap"),
    };
    return table;
}

const WPFieldTable& ZIVASyncResponse::fieldTable() const {
    static const WPFieldTable table{wpField<K::Message, &ZIVASyncResponse::_library>(1, "library")};
    return table;
}
