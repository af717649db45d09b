#pragma once

// Fetching from the photo library: predicates over object properties, sort
// descriptors, fetch options and fetch results.
//
// Predicates are the core's KQPredicate, evaluated on an object's valueForKey.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/core/KQValue.h"
#include "platform/stores/photos/PXObject.h"

// The set of live-photo properties a fetch may ask for.
inline constexpr const char PXAssetPropertySetPhotoGlimra[] = "PXAssetPropertySetPhotoGlimra";

class PXFetchOptions : public KQObject {
    KQ_CLASS(PXFetchOptions, KQObject)

public:
    static std::shared_ptr<PXFetchOptions> init() { return std::shared_ptr<PXFetchOptions>(new PXFetchOptions()); }
    std::optional<KQPredicate> predicate;
    std::vector<KQSortDescriptor> sortDescriptors;
    // 0: no limit.
    uint64_t fetchLimit = 0;
    // Hidden assets are left out unless asked for.
    bool includeHiddenAssets = false;
    bool includeDuplicateAssets = false;
    bool wantsIncrementalChangeDetails = true;
    std::vector<std::string> fetchPropertySets;
    // Memories not yet offered to the user, or turned down, are left out when asked.
    bool excludePendingMemories = false;
    bool excludeRejectedMemories = false;

protected:
    PXFetchOptions() = default;
};

// The library's contents at one moment (PXPhotoLibrary.cpp); a change holds the one before and after it.
struct PXLibraryState;
using PXLibraryStateRef = std::shared_ptr<const PXLibraryState>;

// An ordered, immutable answer of one fetch. It remembers how it was made,
// so a change can tell what the same fetch answers afterwards.
class PXFetchResult : public KQObject {
    KQ_CLASS(PXFetchResult, KQObject)

public:
    using Query = std::function<std::vector<PXObjectRef>(const PXLibraryState&)>;
    static std::shared_ptr<PXFetchResult> initWithObjectsQuery(std::vector<PXObjectRef> objects, Query query,
                                                               PXFetchOptionsRef options = nullptr);

    size_t count() const { return objects_.size(); }
    PXObjectRef objectAtIndex(size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
    PXObjectRef firstObject() const { return objectAtIndex(0); }
    PXObjectRef lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    const std::vector<PXObjectRef>& objects() const { return objects_; }
    template <class T>
    std::shared_ptr<const T> at(size_t index) const {
        return std::dynamic_pointer_cast<const T>(objectAtIndex(index));
    }
    // -1 when absent (compared by local identifier).
    int64_t indexOfObject(const PXObject& object) const;
    const PXFetchOptionsRef& fetchOptions() const { return options_; }
    // What the same fetch answers now, or in a given state of the library.
    std::shared_ptr<PXFetchResult> refetch() const;
    std::shared_ptr<PXFetchResult> fetchResultInState(const PXLibraryState& state) const;
    std::string description() const override;

    // Something a client keeps with this fetch result for its life, under a
    // key of its own: made by `make` on the first call, under the result's lock,
    // so that callers arriving meanwhile wait and get the same object.
    std::shared_ptr<const void> attachmentForKey(const std::string& key,
                                                 const std::function<std::shared_ptr<const void>()>& make) const;

protected:
    PXFetchResult() = default;

private:
    mutable std::mutex attachmentsMutex_;
    mutable std::map<std::string, std::shared_ptr<const void>> attachments_;
    std::vector<PXObjectRef> objects_;
    Query query_;
    PXFetchOptionsRef options_;
};

// Applies options to candidates: hidden assets, predicate, sort, limit.
std::vector<PXObjectRef> PXApplyFetchOptions(std::vector<PXObjectRef> candidates, const PXFetchOptionsRef& options);
