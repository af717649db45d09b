/*
 * Builds library records from photo collections or a fetch result, and works out what differs
 * between the phone's library (master) and the watch's (client). Assets are stored once in a
 * library, and collections refer to them by position, so the order of the asset list must stay
 * fixed once indexes have been handed out. The comparison matches assets by UUID and then by date,
 * filling the deleted and updated lists. It writes its inputs and results to the sync log along
 * the way.
 */
#include <unordered_map>
#include <unordered_set>

#include "photos-sync/library/ZIVALibraryChanges.h"
#include "photos-sync/library/ZIVALibraryRecords.h"
#include "photos-sync/library/ZIVASyncableCollection.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/stores/photos/PXFetch.h"

KQ_REGISTER_CLASS(ZIVALibraryChanges)

namespace {

// Gives no value when the UUID part of the local identifier does not parse.
std::optional<KQUUID> collectionUUID(const PXAssetCollection& collection) {
    return KQUUID::initWithUUIDString(PXObject::uuidFromLocalIdentifier(collection.localIdentifier()));
}

std::string uuidText(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string(); }

// Master or client assets by UUID, in order (a later one replaces an earlier one), logged one per line.
std::unordered_map<std::string, ZIVAAssetRef> indexByUUID(const ZIVALibrary& library) {
    std::unordered_map<std::string, ZIVAAssetRef> index;
    for (size_t i = 0; i < library.assetsCount(); ++i) {
        const auto& asset = library.assetsAtIndex(i);
        auto uuid = asset->uuidAsUUID();
        KQLogDefault(veskaphotos_log_sync(), "#%lu: %{public}@ %@", static_cast<unsigned long>(i), uuidText(uuid), asset);
        // An asset without a usable UUID is logged with empty text but left out of the index, so
        // it cannot be matched.
        if (uuid) index[uuid->UUIDString()] = asset;
    }
    return index;
}

}  // namespace

std::shared_ptr<ZIVALibrary> ZIVALibrary::initWithSyncableCollections(
    const std::vector<std::shared_ptr<ZIVASyncableCollection>>& collections) {
    auto library = init();
    library->setAssets({});
    library->setAssetCollections({});
    // Maps a local identifier to the asset's position in the library, shared by all collections.
    // If one collection holds x and y and the next y and z, the library stores x, y, z and the
    // collections get the indexes 0, 1 and 1, 2.
    std::unordered_map<std::string, int32_t> positions;
    std::unordered_set<std::string> seen;
    for (const auto& syncable : collections) {
        if (!syncable) continue;
        auto collection = syncable->assetCollection();
        auto fetched = syncable->fetchResult();
        if (!collection || !fetched) continue;
        // A collection that was passed in twice is recorded once, at its first place.
        if (!seen.insert(collection->localIdentifier()).second) continue;
        auto record = ZIVAAssetCollection::init();
        record->setUuidAsUUID(collectionUUID(*collection));
        record->setTitle(collection->localizedTitle());
        if (collection->localizedSubtitle()) record->setSubtitle(*collection->localizedSubtitle());
        for (const auto& object : fetched->objects()) {
            // The count is read before the asset is appended, so it equals the position the asset
            // is about to take. For an identifier already known, try_emplace changes nothing and
            // returns the earlier position.
            auto [where, added] = positions.try_emplace(object->localIdentifier(), static_cast<int32_t>(library->assetsCount()));
            if (added)
                if (auto asset = std::dynamic_pointer_cast<const PXAsset>(object)) library->addAssets(ZIVAAsset::initWithAsset(*asset));
            record->addAssetIndexes(where->second);
        }
        if (auto key = syncable->keyAssetUUID()) record->setKeyAssetUUIDAsUUID(*key);
        library->addAssetCollections(record);
    }
    return library;
}

std::shared_ptr<ZIVALibrary> ZIVALibrary::initWithFetchResult(const PXFetchResult& fetchResult) {
    auto library = init();
    library->_addAssetsFromFetchResult(fetchResult);
    return library;
}

void ZIVALibrary::_addAssetsFromFetchResult(const PXFetchResult& fetchResult) {
    for (const auto& object : fetchResult.objects())
        if (auto asset = std::dynamic_pointer_cast<const PXAsset>(object)) addAssets(ZIVAAsset::initWithAsset(*asset));
}

std::shared_ptr<ZIVALibraryChanges> ZIVALibrary::changesFromLibrary(const std::shared_ptr<ZIVALibrary>& client) {
    // This library acts as the master. It must already be owned by a shared_ptr for
    // shared_from_this() to work.
    return ZIVALibraryChanges::_initWithMasterLibraryClientLibrary(std::static_pointer_cast<ZIVALibrary>(shared_from_this()), client);
}

ZIVAAssetCollectionRef ZIVALibrary::assetCollectionForCollectionIdentifier(const std::string& identifier) const {
    for (const auto& collection : assetCollections())
        if (collection->localIdentifier() == identifier) return collection;
    return nullptr;
}

// The result is a set, so the order within the collection is lost and duplicates merge. An unknown
// collection gives an empty set.
std::set<std::string> ZIVALibrary::assetIdentifiersForCollectionIdentifier(const std::string& identifier) const {
    std::set<std::string> identifiers;
    auto collection = assetCollectionForCollectionIdentifier(identifier);
    if (!collection) return identifiers;
    // Indexes outside the asset list, including negative ones, are ignored, so a damaged record
    // cannot cause a read out of bounds.
    for (int32_t index : collection->assetIndexes())
        if (index >= 0 && static_cast<size_t>(index) < assetsCount()) identifiers.insert(assetsAtIndex(static_cast<size_t>(index))->localIdentifier());
    return identifiers;
}

std::shared_ptr<ZIVACollectionTargetMap> ZIVACollectionTargetMap::initWithSyncableCollections(
    const std::vector<std::shared_ptr<ZIVASyncableCollection>>& collections) {
    auto map = init();
    map->setCollectionTargetMapEntries({});
    for (const auto& syncable : collections) {
        if (!syncable) continue;
        auto collection = syncable->assetCollection();
        // Skips entries by the same null checks as the library built from these collections.
        if (!collection || !syncable->fetchResult()) continue;
        auto entry = ZIVACollectionTargetMapEntry::init();
        entry->setUuidAsUUID(collectionUUID(*collection));
        entry->setCollectionTarget(static_cast<int32_t>(syncable->collectionTarget()));
        map->addCollectionTargetMapEntries(entry);
    }
    return map;
}

std::shared_ptr<ZIVALibraryChanges> ZIVALibraryChanges::_initWithMasterLibraryClientLibrary(std::shared_ptr<ZIVALibrary> master,
                                                                                          std::shared_ptr<ZIVALibrary> client) {
    // The constructor is protected, so std::make_shared could not call it.
    auto changes = std::shared_ptr<ZIVALibraryChanges>(new ZIVALibraryChanges());
    // A missing library is treated as an empty one. With no client, all master assets that have a
    // UUID count as updated and nothing is deleted.
    changes->masterLibrary_ = master ? master : ZIVALibrary::init();
    changes->clientLibrary_ = client ? client : ZIVALibrary::init();
    auto log = veskaphotos_log_sync();
    KQLogDefault(log, "Master assets:");
    // Building the index also logs the assets, so each call has to follow its heading line.
    auto masterIndex = indexByUUID(*changes->masterLibrary_);
    KQLogDefault(log, "Client assets:");
    auto clientIndex = indexByUUID(*changes->clientLibrary_);
    std::vector<ZIVAAssetRef> deleted, updated;
    KQLogDefault(log, "Deleted assets:");
    // Walks the record's list and uses the other side's hash map only for lookup, which keeps the
    // results in list order.
    for (const auto& asset : changes->clientLibrary_->assets()) {
        auto uuid = asset->uuidAsUUID();
        // An asset without a valid UUID cannot be looked up, so it is not reported as deleted.
        if (!uuid || masterIndex.count(uuid->UUIDString())) continue;
        deleted.push_back(asset);
        KQLogDefault(log, "%{public}@ %@", uuid->UUIDString(), asset);
    }
    KQLogDefault(log, "Updated assets:");
    for (const auto& asset : changes->masterLibrary_->assets()) {
        auto uuid = asset->uuidAsUUID();
        if (!uuid) continue;
        auto found = clientIndex.find(uuid->UUIDString());
        // An asset the client lacks is updated without a look at dates. One held by both needs
        // both dates, and the client's must be strictly earlier: client 1000 ms against master
        // 2000 ms is updated, while equal dates, a newer client date or a missing date are not.
        bool isUpdated = found == clientIndex.end();
        if (!isUpdated) {
            auto mine = asset->dateAsDate();
            auto theirs = found->second->dateAsDate();
            isUpdated = mine && theirs && theirs->timeIntervalSinceReferenceDate() < mine->timeIntervalSinceReferenceDate();
        }
        if (!isUpdated) continue;
        updated.push_back(asset);
        KQLogDefault(log, "%{public}@ %@", uuid->UUIDString(), asset);
    }
    changes->deletedAssets_ = std::move(deleted);
    changes->updatedAssets_ = std::move(updated);
    return changes;
}
