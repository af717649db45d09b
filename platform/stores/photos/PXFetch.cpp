/*
 * Filters, sorts and trims candidate objects for a fetch, and keeps the answer together with the
 * query that made it. PXApplyFetchOptions works on a plain vector, while initWithObjectsQuery
 * wraps a vector with its query and options. The objects of a result stay fixed after that;
 * fetchResultInState builds a separate result, and attachments are added later behind a mutex.
 */
#include "platform/stores/photos/PXFetch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(PXFetchOptions)
KQ_REGISTER_CLASS(PXFetchResult)

std::shared_ptr<PXFetchResult> PXFetchResult::initWithObjectsQuery(std::vector<PXObjectRef> objects, Query query,
                                                                   PXFetchOptionsRef options) {
    auto result = std::shared_ptr<PXFetchResult>(new PXFetchResult());
    result->objects_ = std::move(objects);
    result->query_ = std::move(query);
    result->options_ = std::move(options);
    return result;
}

int64_t PXFetchResult::indexOfObject(const PXObject& object) const {
    // Identifiers are compared rather than pointers, so another snapshot of the same object is
    // still found.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->localIdentifier() == object.localIdentifier()) return static_cast<int64_t>(i);
    return -1;
}

std::shared_ptr<PXFetchResult> PXFetchResult::fetchResultInState(const PXLibraryState& state) const {
    // A result without a query answers with its own objects in every state. The new result starts
    // with no attachments.
    return initWithObjectsQuery(query_ ? query_(state) : objects_, query_, options_);
}

std::shared_ptr<const void> PXFetchResult::attachmentForKey(const std::string& key,
                                                            const std::function<std::shared_ptr<const void>()>& make) const {
    std::lock_guard lock(attachmentsMutex_);
    auto& slot = attachments_[key];
    // make runs with the mutex held, so it must not ask this result for an attachment: the mutex
    // is not recursive. A null answer is not kept as final, and the next call tries again.
    if (!slot && make) slot = make();
    return slot;
}

std::string PXFetchResult::description() const { return KQFormat("<PXFetchResult count=%lu>", static_cast<unsigned long>(objects_.size())); }

std::vector<PXObjectRef> PXApplyFetchOptions(std::vector<PXObjectRef> candidates, const PXFetchOptionsRef& options) {
    std::vector<PXObjectRef> out;
    for (auto& object : candidates) {
        auto asset = std::dynamic_pointer_cast<const PXAsset>(object);
        // Hidden assets drop out even with null options, and before the predicate, so a predicate
        // on "hidden" alone cannot bring them back.
        if (asset && asset->isHidden() && !(options && options->includeHiddenAssets)) continue;
        if (auto memory = std::dynamic_pointer_cast<const PXAssetCollection>(object);
            memory && options && memory->assetCollectionType() == PXAssetCollectionType::Memory &&
            ((options->excludePendingMemories && memory->memoryProperties().pending) ||
             (options->excludeRejectedMemories && memory->memoryProperties().rejected)))
            continue;
        if (options && options->predicate && !options->predicate->evaluateWithObject(*object)) continue;
        out.push_back(std::move(object));
    }
    if (options && !options->sortDescriptors.empty())
        std::stable_sort(out.begin(), out.end(), [&](const PXObjectRef& a, const PXObjectRef& b) {
            for (const auto& sort : options->sortDescriptors) {
                int order = a->valueForKey(sort.key).compare(b->valueForKey(sort.key));
                if (order != 0) return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    // The cut follows the sort: five candidates sorted by descending creationDate with a limit of
    // 2 leave the two newest.
    if (options && options->fetchLimit > 0 && out.size() > options->fetchLimit) out.resize(options->fetchLimit);
    return out;
}
