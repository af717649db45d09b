#pragma once

// Samples kept in the order of one sort descriptor (on a sample key path such
// as "endDate"), at most one per UUID. Samples equal under the descriptor keep
// the order they came in. Not thread-safe: its owner guards it.

#include <cstddef>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "platform/core/KQPredicate.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"

class XJSortedSampleArray : public KQObject {
    KQ_CLASS(XJSortedSampleArray, KQObject)

public:
    static std::shared_ptr<XJSortedSampleArray> init();

    // Re-sorts what is held.
    void setSortDescriptor(KQSortDescriptor descriptor);
    const KQSortDescriptor& sortDescriptor() const { return descriptor_; }

    // Merges the samples in; a UUID already held is ignored. Whether anything changed.
    bool insertSamples(const std::vector<XJSampleRef>& samples);
    bool insertSample(const XJSampleRef& sample);
    bool removeSampleWithUUID(const KQUUID& uuid) { return removeSamplesWithUUIDs({uuid}); }
    bool containsSampleWithUUID(const KQUUID& uuid) const { return uuids_.count(uuid) > 0; }
    // Whether anything was removed.
    bool removeSamplesWithUUIDs(const std::set<KQUUID>& uuids);
    bool removeSample(const XJSampleRef& sample);
    void removeSampleAtIndex(size_t index);
    void removeAllSamples();

    size_t count() const { return samples_.size(); }
    XJSampleRef sampleAtIndex(size_t index) const { return index < samples_.size() ? samples_[index] : nullptr; }
    // A copy, in sort order.
    std::vector<XJSampleRef> allSamples() const { return samples_; }
    // In sort order (reverse: last first); the block sets `stop` to end early.
    void enumerateSamplesUsingBlock(const std::function<void(const XJSampleRef&, size_t, bool& stop)>& block,
                                    bool reverse = false) const;

protected:
    XJSortedSampleArray() = default;

private:
    bool before(const XJSampleRef& a, const XJSampleRef& b) const;

    KQSortDescriptor descriptor_{XJSampleSortIdentifierEndDate, true};
    std::vector<XJSampleRef> samples_;
    struct UUIDHash {
        size_t operator()(const KQUUID& uuid) const { return size_t(uuid.hash()); }
    };
    std::unordered_set<KQUUID, UUIDHash> uuids_;
};

// Whether `a`'s end date is later than `b`'s.
bool XJUIObjectIsLarger(const XJSampleRef& a, const XJSampleRef& b);

// The filter form of a predicate: it accepts exactly the objects a query with
// the predicate would match (a stored object as the database judges it, its
// correlation and workout too; another by its own values).
class _XJFilter : public KQObject {
    KQ_CLASS(_XJFilter, KQObject)

public:
    static std::shared_ptr<_XJFilter> filterWithPredicate(KQOptionalPredicate predicate);
    const KQOptionalPredicate& predicate() const { return predicate_; }
    // No filter, and a filter without a predicate, accept everything.
    static bool filterAcceptsDataObject(const std::shared_ptr<const _XJFilter>& filter, const XJObject& object);

protected:
    _XJFilter() = default;

private:
    KQOptionalPredicate predicate_;
};

// The filter form of a predicate for the given types.
std::shared_ptr<_XJFilter> xj_filterRepresentationForDataTypes(const KQOptionalPredicate& predicate,
                                                               const std::vector<XJObjectTypeRef>& dataTypes);
