#pragma once

// Samples kept in the order of one sort descriptor (end date, newest first,
// unless set otherwise), at most one per UUID: inserting a sample whose UUID
// is held changes nothing. Samples of equal keys keep their insertion order.
// Also the filter form of a predicate, which accepts exactly the objects the
// store's queries would match with it. Not thread-safe: one thread or queue
// at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJObject.h"

class XJSortedSampleArray : public KQObject {
    KQ_CLASS(XJSortedSampleArray, KQObject)

public:
    static std::shared_ptr<XJSortedSampleArray> init();
    // Sorts what is held again.
    void setSortDescriptor(KQSortDescriptor descriptor);
    const KQSortDescriptor& sortDescriptor() const { return descriptor_; }

    // Whether the array changed.
    bool insertSample(const XJSampleRef& sample);
    bool insertSamples(const std::vector<XJSampleRef>& samples);
    bool removeSampleWithUUID(const KQUUID& uuid);
    bool removeSamplesWithUUIDs(const std::set<KQUUID>& uuids);
    bool removeSample(const XJSampleRef& sample);
    // Ignored out of range.
    void removeSampleAtIndex(size_t index);
    void removeAllSamples();

    size_t count() const { return samples_.size(); }
    // Nil out of range.
    XJSampleRef sampleAtIndex(size_t index) const { return index < samples_.size() ? samples_[index] : nullptr; }
    const std::vector<XJSampleRef>& allSamples() const { return samples_; }
    bool containsSampleWithUUID(const KQUUID& uuid) const { return uuids_.count(uuid) > 0; }

protected:
    XJSortedSampleArray() = default;

private:
    bool _before(const XJSampleRef& a, const XJSampleRef& b) const;

    KQSortDescriptor descriptor_{"endDate", false};
    std::vector<XJSampleRef> samples_;
    std::set<KQUUID> uuids_;
};

// Whether `a`'s end date is later than `b`'s.
bool XJUIObjectIsLarger(const XJSampleRef& a, const XJSampleRef& b);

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
