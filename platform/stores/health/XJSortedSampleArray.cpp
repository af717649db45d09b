#include "platform/stores/health/XJSortedSampleArray.h"

#include <algorithm>

#include "platform/stores/health/XJHealthDatabaseInternal.h"

KQ_REGISTER_CLASS(XJSortedSampleArray)
KQ_REGISTER_CLASS(_XJFilter)

std::shared_ptr<XJSortedSampleArray> XJSortedSampleArray::init() {
    return std::shared_ptr<XJSortedSampleArray>(new XJSortedSampleArray());
}

bool XJSortedSampleArray::_before(const XJSampleRef& a, const XJSampleRef& b) const {
    const int order = a->valueForKey(descriptor_.key).compare(b->valueForKey(descriptor_.key));
    return descriptor_.ascending ? order < 0 : order > 0;
}

void XJSortedSampleArray::setSortDescriptor(KQSortDescriptor descriptor) {
    descriptor_ = std::move(descriptor);
    std::stable_sort(samples_.begin(), samples_.end(), [this](const XJSampleRef& a, const XJSampleRef& b) { return _before(a, b); });
}

bool XJSortedSampleArray::insertSample(const XJSampleRef& sample) {
    if (!sample || !uuids_.insert(sample->UUID()).second) return false;
    auto at = std::upper_bound(samples_.begin(), samples_.end(), sample,
                               [this](const XJSampleRef& a, const XJSampleRef& b) { return _before(a, b); });
    samples_.insert(at, sample);
    return true;
}

bool XJSortedSampleArray::insertSamples(const std::vector<XJSampleRef>& samples) {
    // Sort the newcomers once and merge, so a batch costs one pass over what is held.
    std::vector<XJSampleRef> fresh;
    fresh.reserve(samples.size());
    for (const auto& sample : samples)
        if (sample && uuids_.insert(sample->UUID()).second) fresh.push_back(sample);
    if (fresh.empty()) return false;
    auto before = [this](const XJSampleRef& a, const XJSampleRef& b) { return _before(a, b); };
    std::stable_sort(fresh.begin(), fresh.end(), before);
    std::vector<XJSampleRef> merged;
    merged.reserve(samples_.size() + fresh.size());
    std::merge(samples_.begin(), samples_.end(), fresh.begin(), fresh.end(), std::back_inserter(merged), before);
    samples_ = std::move(merged);
    return true;
}

bool XJSortedSampleArray::removeSampleWithUUID(const KQUUID& uuid) { return removeSamplesWithUUIDs({uuid}); }

bool XJSortedSampleArray::removeSamplesWithUUIDs(const std::set<KQUUID>& uuids) {
    bool removed = false;
    for (const auto& uuid : uuids) removed = uuids_.erase(uuid) > 0 || removed;
    if (!removed) return false;
    std::erase_if(samples_, [&uuids](const XJSampleRef& sample) { return uuids.count(sample->UUID()) > 0; });
    return true;
}

bool XJSortedSampleArray::removeSample(const XJSampleRef& sample) { return sample && removeSampleWithUUID(sample->UUID()); }

void XJSortedSampleArray::removeSampleAtIndex(size_t index) {
    if (index >= samples_.size()) return;
    uuids_.erase(samples_[index]->UUID());
    samples_.erase(samples_.begin() + std::ptrdiff_t(index));
}

void XJSortedSampleArray::removeAllSamples() {
    samples_.clear();
    uuids_.clear();
}

bool XJUIObjectIsLarger(const XJSampleRef& a, const XJSampleRef& b) { return a && b && a->endDate() > b->endDate(); }

std::shared_ptr<_XJFilter> _XJFilter::filterWithPredicate(KQOptionalPredicate predicate) {
    auto filter = std::shared_ptr<_XJFilter>(new _XJFilter());
    filter->predicate_ = std::move(predicate);
    return filter;
}

bool _XJFilter::filterAcceptsDataObject(const std::shared_ptr<const _XJFilter>& filter, const XJObject& object) {
    if (!filter || !filter->predicate_) return true;
    return xj::internal::objectMatchesPredicate(object, *filter->predicate_);
}

std::shared_ptr<_XJFilter> xj_filterRepresentationForDataTypes(const KQOptionalPredicate& predicate,
                                                               const std::vector<XJObjectTypeRef>&) {
    return _XJFilter::filterWithPredicate(predicate);
}
