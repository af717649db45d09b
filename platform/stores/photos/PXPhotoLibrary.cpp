/*
 * Keeps the library as a series of immutable snapshots: an edit runs on a copy, the copy becomes
 * the current state under the library's lock, and a change object goes to observers on the serial
 * queue. A fetch is a function from a state to a list of objects; it runs once on the current
 * state and is handed to the result, so that the same question can be put to a later state. Change
 * details rest on this, rerunning the fetch on the state after the change and comparing the two
 * lists by local identifier. The test functions at the end use the same edit path, so their
 * changes reach observers in the same way.
 */
#include "platform/stores/photos/PXPhotoLibrary.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/stores/photos/PXPhotoLibraryFixture.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"

KQ_REGISTER_CLASS(PXFetchResultChangeDetails)
KQ_REGISTER_CLASS(PXObjectChangeDetails)
KQ_REGISTER_CLASS(PXChange)
KQ_REGISTER_CLASS(PXPhotoLibrary)

PXAssetRef PXLibraryState::asset(const std::string& uuid) const {
    // A linear scan where the first match wins, so resolving the members of a collection costs one
    // scan of the library per member.
    for (const auto& a : assets)
        if (a->properties().uuid == uuid) return a;
    return nullptr;
}

// The pointer leads into this state's own vector: it holds only while the state is alive and its
// collections are not edited. Callers here use it while they still hold the state.
const PXLibraryState::Collection* PXLibraryState::collection(const std::string& localIdentifier) const {
    for (const auto& c : collections)
        if (c.collection->localIdentifier() == localIdentifier) return &c;
    return nullptr;
}

// ---- changes

std::string PXFetchResultChangeDetails::description() const {
    return KQFormat("<PXFetchResultChangeDetails incremental=%d removed=%lu inserted=%lu changed=%lu moves=%d>",
                    hasIncrementalChanges ? 1 : 0, static_cast<unsigned long>(removedIndexes.size()),
                    static_cast<unsigned long>(insertedIndexes.size()), static_cast<unsigned long>(changedIndexes.size()),
                    hasMoves ? 1 : 0);
}

std::shared_ptr<PXChange> PXChange::initWithStates(uint64_t serial, PXLibraryStateRef before, PXLibraryStateRef after,
                                                   std::set<std::string> contentChangedUUIDs, bool incremental) {
    // The constructor is protected, which std::make_shared could not reach, hence the plain new.
    auto change = std::shared_ptr<PXChange>(new PXChange());
    change->serial_ = serial;
    change->before_ = std::move(before);
    change->after_ = std::move(after);
    change->contentChanged_ = std::move(contentChangedUUIDs);
    change->incremental_ = incremental;
    return change;
}

std::string PXChange::description() const { return KQFormat("<PXChange %lu>", static_cast<unsigned long>(serial_)); }

// The before side is whatever the passed result holds, so an observer should keep
// fetchResultAfterChanges for its next change; with an old result, earlier differences are
// reported again.
PXFetchResultChangeDetailsRef PXChange::changeDetailsForFetchResult(const PXFetchResultRef& fetchResult) const {
    if (!fetchResult || !after_) return nullptr;
    // Asks this change's own after state, not the library's current one, so an observer that runs
    // late still gets the answer for this change even when newer ones exist.
    auto afterResult = fetchResult->fetchResultInState(*after_);
    const auto& before = fetchResult->objects();
    const auto& after = afterResult->objects();
    auto details = std::make_shared<PXFetchResultChangeDetails>();
    details->fetchResultBeforeChanges = fetchResult;
    details->fetchResultAfterChanges = afterResult;
    // Without incremental details the index lists stay empty and hasMoves stays false, even if the
    // two results differ. Callers must test hasIncrementalChanges before they read those fields.
    if (!incremental_) {
        details->hasIncrementalChanges = false;
        return details;
    }
    std::unordered_map<std::string, size_t> afterIndex, beforeIndex;
    for (size_t i = 0; i < after.size(); ++i) afterIndex[after[i]->localIdentifier()] = i;
    for (size_t i = 0; i < before.size(); ++i) beforeIndex[before[i]->localIdentifier()] = i;
    std::vector<size_t> commonAfterOrder;
    // Walks the result before in order and notes where each surviving object now stands, which is
    // what the move test below needs.
    for (size_t i = 0; i < before.size(); ++i) {
        auto found = afterIndex.find(before[i]->localIdentifier());
        if (found == afterIndex.end()) {
            details->removedIndexes.push_back(i);
            continue;
        }
        commonAfterOrder.push_back(found->second);
        const auto& now = after[found->second];
        bool content = contentChanged_.count(PXObject::uuidFromLocalIdentifier(now->localIdentifier())) > 0;
        // The first test compares pointers, not properties: states share the objects an edit left
        // alone, and an edit puts a new object in place of the old. The content flag also catches
        // an object named in the change whose pointer is the same.
        if (now != before[i] || content) details->changedIndexes.push_back(i);
    }
    for (size_t i = 0; i < after.size(); ++i)
        if (!beforeIndex.count(after[i]->localIdentifier())) details->insertedIndexes.push_back(i);
    // Before [A, B, C] and after [C, A, D]: B is removed at 1, D inserted at 2, and A and C now
    // stand at 1 and 0, so the order [1, 0] is unsorted and counts as a move. Removals and
    // insertions alone never do: after [X, A, C] gives [1, 2], which is sorted.
    details->hasMoves = !std::is_sorted(commonAfterOrder.begin(), commonAfterOrder.end());
    if (details->removedIndexes.empty() && details->insertedIndexes.empty() && details->changedIndexes.empty() && !details->hasMoves)
        return nullptr;
    return details;
}

// Looks among the assets by bare UUID first, then among the collections by full local identifier.
// A collection whose asset list alone was edited keeps its object and gives null here; fetch its
// assets to see such a change.
PXObjectChangeDetailsRef PXChange::changeDetailsForObject(const PXObjectRef& object) const {
    if (!object || !after_) return nullptr;
    std::string uuid = PXObject::uuidFromLocalIdentifier(object->localIdentifier());
    PXObjectRef now = after_->asset(uuid);
    if (!now)
        if (auto* c = after_->collection(object->localIdentifier())) now = c->collection;
    bool content = contentChanged_.count(uuid) > 0;
    // A deleted object leaves now null, which differs from the object passed in, so it goes on to
    // get details with objectWasDeleted set.
    if (now == object && !content) return nullptr;
    auto details = std::make_shared<PXObjectChangeDetails>();
    details->objectBeforeChanges = object;
    details->objectAfterChanges = now;
    details->objectWasDeleted = now == nullptr;
    details->assetContentChanged = content;
    return details;
}

// ---- the library

std::shared_ptr<PXPhotoLibrary> PXPhotoLibrary::sharedPhotoLibrary() {
    return KQShared<PXPhotoLibrary>::get([] {
        auto library = std::shared_ptr<PXPhotoLibrary>(new PXPhotoLibrary());
        auto state = std::make_shared<PXLibraryState>();
        // The state is filled before it is stored in the library, while it can still be edited.
        // The answer is ignored: with no readable list the library starts empty.
        PXPhotoLibraryLoadFixture(*state);
        library->state_ = state;
        library->queue_ = KQQueue::serial("com.kq.photos.changes");
        return library;
    });
}

void PXPhotoLibrary::registerChangeObserver(const std::weak_ptr<PXPhotoLibraryChangeObserver>& observer) {
    std::lock_guard lock(mutex_);
    // Duplicates are not filtered: an observer registered twice is called twice for each change.
    observers_.push_back(observer);
}

// Expired entries go too, whichever observer is named. A change already queued has its own copy of
// the list, so a live observer may still be called after this returns.
void PXPhotoLibrary::unregisterChangeObserver(const PXPhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [observer](const std::weak_ptr<PXPhotoLibraryChangeObserver>& weak) {
        auto live = weak.lock();
        return !live || live.get() == observer;
    });
}

// The lock covers only the copy of the pointer. The caller's snapshot stays as it is while later
// changes replace state_.
PXLibraryStateRef PXPhotoLibrary::currentState() {
    std::lock_guard lock(mutex_);
    return state_;
}

// The edit runs with mutex_ held, and that mutex is not recursive, so an edit must not fetch, ask
// for the current state or start another change. It runs before this returns, so it may capture
// the caller's locals by reference.
void PXPhotoLibrary::_change(const std::function<void(PXLibraryState&)>& edit, std::set<std::string> contentChangedUUIDs,
                             bool incremental) {
    std::vector<std::weak_ptr<PXPhotoLibraryChangeObserver>> observers;
    PXChangeRef change;
    {
        std::lock_guard lock(mutex_);
        // Copies the lists but shares the objects in them, so an edit must swap in new objects
        // instead of altering old ones.
        auto next = std::make_shared<PXLibraryState>(*state_);
        edit(*next);
        // The serial is raised under the same lock that replaces the state, so serials follow the
        // order of the states.
        change = PXChange::initWithStates(++serial_, state_, next, std::move(contentChangedUUIDs), incremental);
        state_ = next;
        observers = observers_;
    }
    // Queued after the lock is released, so observers are free to call the library. The captured
    // references are weak: a waiting change does not keep an observer alive, and one that has gone
    // is skipped.
    queue_->async([observers, change] {
        for (const auto& weak : observers)
            if (auto observer = weak.lock()) observer->photoLibraryDidChange(change);
    });
}

// ---- fetches

namespace {

// The query outlives this call, so candidates must capture by value. The options are part of it
// and apply again at each rerun; they may be null.
PXFetchResultRef fetch(std::function<std::vector<PXObjectRef>(const PXLibraryState&)> candidates, const PXFetchOptionsRef& options) {
    auto query = [candidates, options](const PXLibraryState& state) { return PXApplyFetchOptions(candidates(state), options); };
    return PXFetchResult::initWithObjectsQuery(query(*PXPhotoLibrary::sharedPhotoLibrary()->currentState()), query, options);
}

template <class Match>
std::vector<PXObjectRef> collectionsWhere(const PXLibraryState& state, Match match) {
    std::vector<PXObjectRef> out;
    for (const auto& entry : state.collections)
        if (match(*entry.collection)) out.push_back(entry.collection);
    return out;
}

}  // namespace

// Uses the newest state, unlike change details, which use the state their change produced.
std::shared_ptr<PXFetchResult> PXFetchResult::refetch() const {
    return fetchResultInState(*PXPhotoLibrary::sharedPhotoLibrary()->currentState());
}

PXFetchResultRef PXAsset::fetchAssetsInAssetCollectionOptions(const PXAssetCollection& collection,
                                                              const PXFetchOptionsRef& options) {
    // Captures the identifier and not the collection, so a rerun reads the members the collection
    // has in that state.
    std::string identifier = collection.localIdentifier();
    return fetch(
        [identifier](const PXLibraryState& state) {
            std::vector<PXObjectRef> out;
            // Keeps the collection's order. A collection that is gone gives an empty list, and a
            // UUID with no asset is skipped, so the result can be shorter than assetUUIDs.
            if (const auto* entry = state.collection(identifier))
                for (const auto& uuid : entry->assetUUIDs)
                    if (auto asset = state.asset(uuid)) out.push_back(asset);
            return out;
        },
        options);
}

PXFetchResultRef PXAsset::fetchAssetsWithLocalIdentifiersOptions(const std::vector<std::string>& identifiers,
                                                                 const PXFetchOptionsRef& options) {
    // As a set, repeated identifiers count once. The answer follows the library's order, not the
    // order asked for, and unknown identifiers are left out.
    std::set<std::string> wanted(identifiers.begin(), identifiers.end());
    return fetch(
        [wanted](const PXLibraryState& state) {
            std::vector<PXObjectRef> out;
            for (const auto& asset : state.assets)
                if (wanted.count(asset->localIdentifier())) out.push_back(asset);
            return out;
        },
        options);
}

PXFetchResultRef PXFace::fetchFacesInAssetOptions(const PXAsset& asset, const PXFetchOptionsRef& options) {
    std::string uuid = asset.properties().uuid;
    return fetch(
        [uuid](const PXLibraryState& state) {
            std::vector<PXObjectRef> out;
            // Faces are not stored in the state as objects: they are built at each run from the
            // asset's properties in that state, with their position in the list.
            if (auto now = state.asset(uuid))
                for (size_t i = 0; i < now->properties().faces.size(); ++i)
                    out.push_back(PXFace::initWithProperties(uuid, i, now->properties().faces[i]));
            return out;
        },
        options);
}

// Does no curation of its own: the answer is the plain fetch of the collection's assets, narrowed
// only by the options.
PXFetchResultRef PXAsset::fetchReducedCuratedAssetsInMemoryOptions(const PXAssetCollection& memory, const PXFetchOptionsRef& options) {
    return fetchAssetsInAssetCollectionOptions(memory, options);
}

PXFetchResultRef PXAsset::fetchKeyCuratedAssetInAssetCollectionReferenceAsset(const PXAssetCollection& memory, const PXAssetRef&) {
    std::string identifier = memory.localIdentifier();
    // Read once, at the call: a rerun looks for the same key photo even if the memory was replaced
    // by one with another key.
    std::optional<std::string> key = memory.memoryProperties().keyAssetUUID;
    return fetch(
        [identifier, key](const PXLibraryState& state) {
            std::vector<PXObjectRef> out;
            const auto* entry = state.collection(identifier);
            if (!entry) return out;
            for (const auto& uuid : entry->assetUUIDs) {
                // For assets [A, B, C], key B gives B and no key gives A, or B if A is not in the
                // library. A key outside the collection gives an empty result, with no fallback to
                // the first asset.
                if (key && uuid != *key) continue;
                if (auto asset = state.asset(uuid)) {
                    out.push_back(asset);
                    break;
                }
            }
            return out;
        },
        nullptr);
}

PXFetchResultRef PXAssetCollection::fetchBestRecentMemoryWithOptions(const PXFetchOptionsRef& options) {
    return fetch(
        [](const PXLibraryState& state) {
            PXAssetCollectionRef best;
            auto newer = [](const PXAssetCollection& a, const PXAssetCollection& b) {
                // A memory without a date ranks as older than any dated one. Equal dates are
                // settled by score: of two with the same date, 0.9 beats 0.2. If both are equal,
                // the one listed first stays.
                double da = a.memoryProperties().creationDate ? a.memoryProperties().creationDate->timeIntervalSinceReferenceDate() : -1e300;
                double db = b.memoryProperties().creationDate ? b.memoryProperties().creationDate->timeIntervalSinceReferenceDate() : -1e300;
                return da != db ? da > db : a.memoryProperties().score > b.memoryProperties().score;
            };
            for (const auto& entry : state.collections) {
                const auto& c = *entry.collection;
                if (c.assetCollectionType() != PXAssetCollectionType::Memory || c.memoryProperties().pending || c.memoryProperties().rejected)
                    continue;
                if (!best || newer(c, *best)) best = entry.collection;
            }
            // The options apply to this single memory afterwards, so a filter that drops it leaves
            // an empty result, not the next best.
            return best ? std::vector<PXObjectRef>{best} : std::vector<PXObjectRef>{};
        },
        options);
}

PXFetchResultRef PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(PXAssetCollectionType type, int64_t subtype,
                                                                                const PXFetchOptionsRef& options) {
    return fetch(
        [type, subtype](const PXLibraryState& state) {
            return collectionsWhere(state, [&](const PXAssetCollection& c) {
                // The type must always match; only the subtype has a wildcard.
                return c.assetCollectionType() == type &&
                       (subtype == PXAssetCollectionSubtypeAny || c.assetCollectionSubtype() == subtype);
            });
        },
        options);
}

PXFetchResultRef PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions(const std::vector<std::string>& identifiers,
                                                                                     const PXFetchOptionsRef& options) {
    return fetch(
        [identifiers](const PXLibraryState& state) {
            return collectionsWhere(state, [&](const PXAssetCollection& c) {
                return std::find(identifiers.begin(), identifiers.end(), c.localIdentifier()) != identifiers.end();
            });
        },
        options);
}

// ---- test face

namespace {

// Adds the collection, or replaces the one with its identifier.
std::string putCollection(const PXAssetCollectionRef& collection, const std::vector<std::string>& assetUUIDs) {
    PXPhotoLibrary::sharedPhotoLibrary()->_change([&](PXLibraryState& state) {
        for (auto& entry : state.collections)
            if (entry.collection->localIdentifier() == collection->localIdentifier()) {
                // Replaced in its own slot, so the order of the collections holds and no move is
                // reported. The return leaves only the edit; the change is still posted.
                entry = {collection, assetUUIDs};
                return;
            }
        state.collections.push_back({collection, assetUUIDs});
    });
    return collection->localIdentifier();
}

}  // namespace

void PXPhotoLibraryTesting::addAsset(const PXAssetProperties& properties, bool contentChanged) {
    // A new object each time, so replacing an asset counts as a change even with equal properties.
    auto made = PXAsset::initWithProperties(properties);
    std::set<std::string> content;
    if (contentChanged) content.insert(properties.uuid);
    PXPhotoLibrary::sharedPhotoLibrary()->_change(
        [&](PXLibraryState& state) {
            auto it = std::find_if(state.assets.begin(), state.assets.end(),
                                   [&](const PXAssetRef& a) { return a->properties().uuid == properties.uuid; });
            if (it != state.assets.end()) *it = made;
            else state.assets.push_back(made);
        },
        content);
}

std::string PXPhotoLibraryTesting::addCollection(const std::string& uuid, PXAssetCollectionType type, int64_t subtype,
                                                 const std::string& title, const std::vector<std::string>& assetUUIDs,
                                                 std::optional<std::string> subtitle) {
    return putCollection(PXAssetCollection::initWithUUID(uuid, type, subtype, title, std::move(subtitle)), assetUUIDs);
}

std::string PXPhotoLibraryTesting::addMemory(const std::string& uuid, const std::string& title, const std::vector<std::string>& assetUUIDs,
                                             const PXMemoryProperties& memory, std::optional<std::string> subtitle) {
    return putCollection(PXAssetCollection::initMemoryWithUUID(uuid, title, std::move(subtitle), memory), assetUUIDs);
}

void PXPhotoLibraryTesting::setCollectionAssets(const std::string& localIdentifier, const std::vector<std::string>& assetUUIDs) {
    PXPhotoLibrary::sharedPhotoLibrary()->_change([&](PXLibraryState& state) {
        // The collection object stays the same and only its list is replaced. An unknown
        // identifier edits nothing, yet a change is still posted.
        for (auto& entry : state.collections)
            if (entry.collection->localIdentifier() == localIdentifier) entry.assetUUIDs = assetUUIDs;
    });
}

void PXPhotoLibraryTesting::removeCollection(const std::string& localIdentifier) {
    PXPhotoLibrary::sharedPhotoLibrary()->_change([&](PXLibraryState& state) {
        std::erase_if(state.collections,
                      [&](const PXLibraryState::Collection& c) { return c.collection->localIdentifier() == localIdentifier; });
    });
}

void PXPhotoLibraryTesting::removeAsset(const std::string& uuid) {
    PXPhotoLibrary::sharedPhotoLibrary()->_change([&](PXLibraryState& state) {
        // Collections keep the UUID in their lists; fetches skip it, and it shows again in its old
        // place if the asset is added back.
        std::erase_if(state.assets, [&](const PXAssetRef& a) { return a->properties().uuid == uuid; });
    });
}

void PXPhotoLibraryTesting::postWholesaleChange() {
    // The edit is empty: only the last argument matters, making every fetch result's details
    // non-incremental. Details for single objects ignore it and stay null for an unchanged object.
    PXPhotoLibrary::sharedPhotoLibrary()->_change([](PXLibraryState&) {}, {}, false);
}
