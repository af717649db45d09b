/*
 * Decides whether a library change matters to a fetch result, and finds a fetched object by its
 * local identifier. The lookup uses a map from identifier to position, attached to the fetch
 * result itself, and a process-wide atomic counter records each build.
 */
#include <atomic>
#include <unordered_map>

#include "photos-sync/library/PXChange+Sync.h"
#include "photos-sync/library/PXFetchResult+MapTable.h"
#include "photos-sync/support/ZIVALogging.h"

PXFetchResultChangeDetailsRef PXChangeZivaRelevantChangeDetailsForFetchResult(const PXChange& change,
                                                                             const PXFetchResultRef& fetchResult) {
    auto details = change.changeDetailsForFetchResult(fetchResult);
    if (!details) return nullptr;
    // Insertions, removals, moves or a change without increments count at once, with no look at
    // single objects.
    if (!details->hasIncrementalChanges || !details->insertedIndexes.empty() || !details->removedIndexes.empty() ||
        details->hasMoves)
        return details;
    for (size_t index : details->changedIndexes) {
        // Changed indexes are positions in the result before the change, not after it.
        auto object = details->fetchResultBeforeChanges ? details->fetchResultBeforeChanges->objectAtIndex(index) : nullptr;
        auto objectDetails = change.changeDetailsForObject(object);
        // One photo with new content is enough; if only other properties changed, the caller gets
        // nil.
        if (objectDetails && objectDetails->assetContentChanged) return details;
    }
    KQLogDefault(veskaphotos_log_sync(), "No real changes in change: %@ for fetchResult: %@", change.description(),
                 fetchResult ? fetchResult->description() : std::string());
    return nullptr;
}

namespace {

constexpr const char kIdentifierMapKey[] = "ZIVAFetchResultIdentifierMap";
std::atomic<uint64_t> mapsBuilt{0};

using IdentifierMap = std::unordered_map<std::string, size_t>;

}  // namespace

PXObjectRef PXFetchResultZivaAssetForLocalIdentifier(const PXFetchResult& fetchResult, const std::string& localIdentifier) {
    // The attachment is untyped, so this cast must name the type the builder stores under this
    // key.
    auto map = std::static_pointer_cast<const IdentifierMap>(fetchResult.attachmentForKey(kIdentifierMapKey, [&fetchResult] {
        auto built = std::make_shared<IdentifierMap>();
        const auto& objects = fetchResult.objects();
        // If an identifier repeats, the last position wins.
        for (size_t i = 0; i < objects.size(); ++i) (*built)[objects[i]->localIdentifier()] = i;
        ++mapsBuilt;
        return std::shared_ptr<const void>(built);
    }));
    auto found = map->find(localIdentifier);
    return found == map->end() ? nullptr : fetchResult.objectAtIndex(found->second);
}

uint64_t PXFetchResultZivaMapBuildCount() { return mapsBuilt; }
