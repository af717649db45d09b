#include "platform/stores/photos/PXPhotoLibrary.h"

#include <algorithm>
#include <map>

#include "platform/core/KQShared.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"

KQ_REGISTER_CLASS(PXChange)
KQ_REGISTER_CLASS(PXPhotoLibrary)

struct PXPhotoLibrary::State {
    struct Collection {
        PXAssetCollectionRef collection;
        std::vector<std::string> assetUUIDs;
    };
    std::vector<PXAssetRef> assets;
    std::vector<Collection> collections;

    PXAssetRef asset(const std::string& uuid) const {
        for (const auto& a : assets)
            if (a->properties().uuid == uuid) return a;
        return nullptr;
    }
    Collection* collection(const std::string& localIdentifier) {
        for (auto& c : collections)
            if (c.collection->localIdentifier() == localIdentifier) return &c;
        return nullptr;
    }
};

std::shared_ptr<PXChange> PXChange::initWithSerial(uint64_t serial) {
    auto change = std::shared_ptr<PXChange>(new PXChange());
    change->serial_ = serial;
    return change;
}

std::shared_ptr<PXPhotoLibrary> PXPhotoLibrary::sharedPhotoLibrary() {
    return KQShared<PXPhotoLibrary>::get([] {
        auto library = std::shared_ptr<PXPhotoLibrary>(new PXPhotoLibrary());
        library->state_ = std::make_shared<State>();
        library->queue_ = KQQueue::serial("com.kq.photos.changes");
        return library;
    });
}

void PXPhotoLibrary::registerChangeObserver(const std::weak_ptr<PXPhotoLibraryChangeObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
}

void PXPhotoLibrary::unregisterChangeObserver(const PXPhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [observer](const std::weak_ptr<PXPhotoLibraryChangeObserver>& weak) {
        auto live = weak.lock();
        return !live || live.get() == observer;
    });
}

void PXPhotoLibrary::_postChange() {
    std::vector<std::weak_ptr<PXPhotoLibraryChangeObserver>> observers;
    PXChangeRef change;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
        change = PXChange::initWithSerial(++serial_);
    }
    queue_->async([observers, change] {
        for (const auto& weak : observers)
            if (auto observer = weak.lock()) observer->photoLibraryDidChange(change);
    });
}

// ---- fetches

namespace {

std::vector<PXObjectRef> assetsOf(const std::string& collectionID) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    std::lock_guard lock(library->mutex());
    std::vector<PXObjectRef> out;
    if (auto* entry = library->state().collection(collectionID))
        for (const auto& uuid : entry->assetUUIDs)
            if (auto asset = library->state().asset(uuid)) out.push_back(asset);
    return out;
}

template <class Match>
std::vector<PXObjectRef> collectionsWhere(Match match) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    std::lock_guard lock(library->mutex());
    std::vector<PXObjectRef> out;
    for (const auto& entry : library->state().collections)
        if (match(*entry.collection)) out.push_back(entry.collection);
    return out;
}

PXFetchResultRef fetch(std::function<std::vector<PXObjectRef>()> candidates, const PXFetchOptionsRef& options) {
    auto query = [candidates, options] { return PXApplyFetchOptions(candidates(), options); };
    return PXFetchResult::initWithObjectsQuery(query(), query, options);
}

}  // namespace

PXFetchResultRef PXAsset::fetchAssetsInAssetCollectionOptions(const PXAssetCollection& collection,
                                                              const PXFetchOptionsRef& options) {
    std::string identifier = collection.localIdentifier();
    return fetch([identifier] { return assetsOf(identifier); }, options);
}

PXFetchResultRef PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(PXAssetCollectionType type, int64_t subtype,
                                                                                const PXFetchOptionsRef& options) {
    return fetch(
        [type, subtype] {
            return collectionsWhere([&](const PXAssetCollection& c) {
                return c.assetCollectionType() == type &&
                       (subtype == PXAssetCollectionSubtypeAny || c.assetCollectionSubtype() == subtype);
            });
        },
        options);
}

PXFetchResultRef PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions(const std::vector<std::string>& identifiers,
                                                                                     const PXFetchOptionsRef& options) {
    return fetch(
        [identifiers] {
            return collectionsWhere([&](const PXAssetCollection& c) {
                return std::find(identifiers.begin(), identifiers.end(), c.localIdentifier()) != identifiers.end();
            });
        },
        options);
}

// ---- test face

void PXPhotoLibraryTesting::addAsset(const PXAssetProperties& properties) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    {
        std::lock_guard lock(library->mutex());
        auto& assets = library->state().assets;
        auto made = PXAsset::initWithProperties(properties);
        auto it = std::find_if(assets.begin(), assets.end(), [&](const PXAssetRef& a) { return a->properties().uuid == properties.uuid; });
        if (it != assets.end()) *it = made;
        else assets.push_back(made);
    }
    library->_postChange();
}

std::string PXPhotoLibraryTesting::addCollection(const std::string& uuid, PXAssetCollectionType type, int64_t subtype,
                                                 const std::string& title, const std::vector<std::string>& assetUUIDs,
                                                 std::optional<std::string> subtitle) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    auto collection = PXAssetCollection::initWithUUID(uuid, type, subtype, title, std::move(subtitle));
    {
        std::lock_guard lock(library->mutex());
        if (auto* entry = library->state().collection(collection->localIdentifier())) *entry = {collection, assetUUIDs};
        else library->state().collections.push_back({collection, assetUUIDs});
    }
    library->_postChange();
    return collection->localIdentifier();
}

void PXPhotoLibraryTesting::setCollectionAssets(const std::string& localIdentifier, const std::vector<std::string>& assetUUIDs) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    {
        std::lock_guard lock(library->mutex());
        if (auto* entry = library->state().collection(localIdentifier)) entry->assetUUIDs = assetUUIDs;
    }
    library->_postChange();
}

void PXPhotoLibraryTesting::removeCollection(const std::string& localIdentifier) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    {
        std::lock_guard lock(library->mutex());
        std::erase_if(library->state().collections,
                      [&](const PXPhotoLibrary::State::Collection& c) { return c.collection->localIdentifier() == localIdentifier; });
    }
    library->_postChange();
}

void PXPhotoLibraryTesting::removeAsset(const std::string& uuid) {
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    {
        std::lock_guard lock(library->mutex());
        std::erase_if(library->state().assets, [&](const PXAssetRef& a) { return a->properties().uuid == uuid; });
    }
    library->_postChange();
}
