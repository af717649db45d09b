#pragma once

// The library snapshot records of the current photos protocol: what the
// watch is to hold (assets once, collections as positions into them), the
// target map of the collections, and the sync request and response of
// message 8. Assets, collections and entries name UUIDs by their 16 bytes;
// asset dates are whole milliseconds since 2001-01-01 UTC.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/proto/WPFieldAccessors.h"

class PXAsset;
class PXFetchResult;
class ZIVASyncableCollection;
class ZIVALibraryChanges;

// Photo dates on the wire, in both protocols: milliseconds since the
// reference date, rounded half away from zero.
int64_t ZIVAMillisecondsFromDate(const KQDate& date);
KQDate ZIVADateFromMilliseconds(int64_t milliseconds);

// Message identifiers of the current protocol on the photos device-link service.
inline constexpr uint16_t ZIVASyncMessageID = 8;       // ZIVASyncRequest, answered by ZIVASyncResponse
inline constexpr uint16_t ZIVAAssetFileMessageID = 9;  // one exported asset file

// Where on the watch a collection goes.
enum class ZIVACollectionTarget : int32_t {
    SyncedAlbum = 1,
    Memories = 2,
    PhotosFaceMemories = 3,
};

class ZIVAAsset : public WPCodable {
    KQ_CLASS(ZIVAAsset, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVAAsset)
    const WPFieldTable& fieldTable() const override;

    WP_BYTES_FIELD(uuid, Uuid)
    WP_SCALAR_FIELD(int64_t, date, Date)

    // None unless the field holds exactly 16 bytes.
    std::optional<KQUUID> uuidAsUUID() const;
    // None clears the field.
    void setUuidAsUUID(const std::optional<KQUUID>& uuid);
    // None without the presence bit, whatever value is stored.
    std::optional<KQDate> dateAsDate() const;
    // Milliseconds rounded half away from zero; none clears only the presence bit.
    void setDateAsDate(const std::optional<KQDate>& date);
    // The asset's UUID and its modification date, else its creation date.
    static std::shared_ptr<ZIVAAsset> initWithAsset(const PXAsset& asset);
    // The photo library's local identifier of the UUID; empty without one.
    std::string localIdentifier() const;

protected:
    ZIVAAsset() = default;
};
using ZIVAAssetRef = std::shared_ptr<ZIVAAsset>;

class ZIVAAssetCollection : public WPCodable {
    KQ_CLASS(ZIVAAssetCollection, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVAAssetCollection)
    const WPFieldTable& fieldTable() const override;
    // "assetIndexes" is always present, an empty array included.
    KQDictionary dictionaryRepresentation() const override;

    WP_BYTES_FIELD(uuid, Uuid)
    WP_STRING_FIELD(title, Title)
    WP_STRING_FIELD(subtitle, Subtitle)
    WP_BYTES_FIELD(keyAssetUUID, KeyAssetUUID)

    const std::vector<int32_t>& assetIndexes() const { return _assetIndexes; }
    size_t assetIndexesCount() const { return _assetIndexes.size(); }
    // Raises KQRangeException "idx (%tu) is out of range (%tu)" at or past the count.
    int32_t assetIndexesAtIndex(size_t index) const;
    void clearAssetIndexes() { _assetIndexes.clear(); }
    void addAssetIndexes(int32_t index) { _assetIndexes.push_back(index); }
    void setAssetIndexesCount(const int32_t* indexes, size_t count) { _assetIndexes.assign(indexes, indexes + count); }

    std::optional<KQUUID> uuidAsUUID() const;
    void setUuidAsUUID(const std::optional<KQUUID>& uuid);
    std::optional<KQUUID> keyAssetUUIDAsUUID() const;
    void setKeyAssetUUIDAsUUID(const std::optional<KQUUID>& uuid);
    std::string localIdentifier() const;

protected:
    ZIVAAssetCollection() = default;

private:
    std::vector<int32_t> _assetIndexes;
};
using ZIVAAssetCollectionRef = std::shared_ptr<ZIVAAssetCollection>;

class ZIVALibrary : public WPCodable {
    KQ_CLASS(ZIVALibrary, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALibrary)
    const WPFieldTable& fieldTable() const override;

    WP_LIST_FIELD(ZIVAAssetRef, assets, Assets, assets, Assets)
    WP_LIST_MESSAGE_TYPE(ZIVAAsset, assets)
    WP_LIST_FIELD(ZIVAAssetCollectionRef, assetCollections, AssetCollections, assetCollections, AssetCollections)
    WP_LIST_MESSAGE_TYPE(ZIVAAssetCollection, assetCollections)

    // Building and look-ups (ZIVALibraryBuilding.cpp).
    // Each asset once, at its first appearance; each collection once (the first wins).
    static std::shared_ptr<ZIVALibrary> initWithSyncableCollections(
        const std::vector<std::shared_ptr<ZIVASyncableCollection>>& collections);
    // One asset record per fetched asset, in fetch order, no collections.
    static std::shared_ptr<ZIVALibrary> initWithFetchResult(const PXFetchResult& fetchResult);
    void _addAssetsFromFetchResult(const PXFetchResult& fetchResult);
    std::shared_ptr<ZIVALibraryChanges> changesFromLibrary(const std::shared_ptr<ZIVALibrary>& client);
    std::set<std::string> assetIdentifiersForCollectionIdentifier(const std::string& identifier) const;
    ZIVAAssetCollectionRef assetCollectionForCollectionIdentifier(const std::string& identifier) const;

protected:
    ZIVALibrary() = default;
};

class ZIVACollectionTargetMapEntry : public WPCodable {
    KQ_CLASS(ZIVACollectionTargetMapEntry, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVACollectionTargetMapEntry)
    const WPFieldTable& fieldTable() const override;

    WP_BYTES_FIELD(uuid, Uuid)
    WP_SCALAR_FIELD(int32_t, collectionTarget, CollectionTarget)

    std::optional<KQUUID> uuidAsUUID() const;
    void setUuidAsUUID(const std::optional<KQUUID>& uuid);
    std::string localIdentifier() const;

protected:
    ZIVACollectionTargetMapEntry() = default;
};
using ZIVACollectionTargetMapEntryRef = std::shared_ptr<ZIVACollectionTargetMapEntry>;

class ZIVACollectionTargetMap : public WPCodable {
    KQ_CLASS(ZIVACollectionTargetMap, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVACollectionTargetMap)
    const WPFieldTable& fieldTable() const override;

    WP_LIST_FIELD(ZIVACollectionTargetMapEntryRef, collectionTargetMapEntries, CollectionTargetMapEntries,
                  collectionTargetMapEntries, CollectionTargetMapEntries)
    WP_LIST_MESSAGE_TYPE(ZIVACollectionTargetMapEntry, collectionTargetMapEntries)

    // One entry per collection with a collection and a fetch result, repeats included.
    static std::shared_ptr<ZIVACollectionTargetMap> initWithSyncableCollections(
        const std::vector<std::shared_ptr<ZIVASyncableCollection>>& collections);

protected:
    ZIVACollectionTargetMap() = default;
};

class ZIVASyncRequest : public WPRequest {
    KQ_CLASS(ZIVASyncRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZIVASyncRequest)
    const WPFieldTable& fieldTable() const override;

    WP_MESSAGE_FIELD(ZIVALibrary, library, Library)
    WP_MESSAGE_FIELD(ZIVACollectionTargetMap, collectionTargetMap, CollectionTargetMap)

protected:
    ZIVASyncRequest() = default;
};

class ZIVASyncResponse : public WPCodable {
    KQ_CLASS(ZIVASyncResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVASyncResponse)
    const WPFieldTable& fieldTable() const override;

    WP_MESSAGE_FIELD(ZIVALibrary, library, Library)

protected:
    ZIVASyncResponse() = default;
};
