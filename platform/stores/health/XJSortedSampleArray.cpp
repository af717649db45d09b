/*
 * Keeps samples in a sorted vector beside a hash set of their UUIDs; the set answers duplicate
 * checks, the vector order and index. Each insertion and removal must update both, or a removed
 * sample could not be added again. One comparison serves sorting, merging and single insertion, so
 * all three agree on order. The filter at the end wraps an optional predicate and leaves the
 * matching to the database code.
 */
#include "platform/stores/health/XJSortedSampleArray.h"

#include <algorithm>

#include "platform/stores/health/XJHealthDatabaseInternal.h"

KQ_REGISTER_CLASS(XJSortedSampleArray)
KQ_REGISTER_CLASS(_XJFilter)

std::shared_ptr<XJSortedSampleArray> XJSortedSampleArray::init() {
    return std::shared_ptr<XJSortedSampleArray>(new XJSortedSampleArray());
}

// A strict ordering, as the standard algorithms require: samples with equal keys give false both
// ways round, ascending or descending, which is what lets ties keep their arrival order.
bool XJSortedSampleArray::before(const XJSampleRef& a, const XJSampleRef& b) const {
    int order;
    // The dates are read directly: the general key path costs a value per comparison.
    if (descriptor_.key == XJSampleSortIdentifierEndDate) order = a->endDate() < b->endDate() ? -1 : b->endDate() < a->endDate() ? 1 : 0;
    else if (descriptor_.key == XJSampleSortIdentifierStartDate)
        order = a->startDate() < b->startDate() ? -1 : b->startDate() < a->startDate() ? 1 : 0;
    else order = a->valueForKey(descriptor_.key).compare(b->valueForKey(descriptor_.key));
    return descriptor_.ascending ? order < 0 : order > 0;
}

void XJSortedSampleArray::setSortDescriptor(KQSortDescriptor descriptor) {
    descriptor_ = std::move(descriptor);
    // The new descriptor must be stored first, because the comparison reads it. The stable sort
    // keeps ties in the order they had under the previous descriptor.
    std::stable_sort(samples_.begin(), samples_.end(), [this](const XJSampleRef& a, const XJSampleRef& b) { return before(a, b); });
}

bool XJSortedSampleArray::insertSamples(const std::vector<XJSampleRef>& samples) {
    std::vector<XJSampleRef> fresh;
    for (const auto& sample : samples)
        if (sample && uuids_.insert(sample->UUID()).second) fresh.push_back(sample);
    if (fresh.empty()) return false;
    auto less = [this](const XJSampleRef& a, const XJSampleRef& b) { return before(a, b); };
    std::stable_sort(fresh.begin(), fresh.end(), less);
    size_t middle = samples_.size();
    samples_.insert(samples_.end(), fresh.begin(), fresh.end());
    // Both halves are sorted and meet at the old size. With end dates 1, 5 held and 5, 3 added,
    // the batch becomes 3, 5 and the merge gives 1, 3, 5, 5, the held 5 ahead of the new one.
    std::inplace_merge(samples_.begin(), samples_.begin() + std::ptrdiff_t(middle), samples_.end(), less);
    return true;
}

bool XJSortedSampleArray::removeSamplesWithUUIDs(const std::set<KQUUID>& uuids) {
    size_t before = samples_.size();
    std::erase_if(samples_, [&](const XJSampleRef& s) { return uuids.count(s->UUID()) > 0; });
    for (const auto& uuid : uuids) uuids_.erase(uuid);
    return samples_.size() != before;
}

bool XJSortedSampleArray::removeSample(const XJSampleRef& sample) {
    return sample && removeSamplesWithUUIDs({sample->UUID()});
}

void XJSortedSampleArray::removeSampleAtIndex(size_t index) {
    if (index >= samples_.size()) return;
    // The UUID goes first, since after the erase this index would refer to the next sample or to
    // none.
    uuids_.erase(samples_[index]->UUID());
    samples_.erase(samples_.begin() + std::ptrdiff_t(index));
}

void XJSortedSampleArray::removeAllSamples() {
    samples_.clear();
    uuids_.clear();
}

void XJSortedSampleArray::enumerateSamplesUsingBlock(const std::function<void(const XJSampleRef&, size_t, bool&)>& block,
                                                     bool reverse) const {
    bool stop = false;
    for (size_t k = 0; k < samples_.size() && !stop; ++k) {
        // Three samples in reverse give indexes 2, 1, 0; the block receives the real position, not
        // the step count.
        size_t index = reverse ? samples_.size() - 1 - k : k;
        block(samples_[index], index, stop);
    }
}

bool XJSortedSampleArray::insertSample(const XJSampleRef& sample) {
    if (!sample || !uuids_.insert(sample->UUID()).second) return false;
    // The upper bound lies after all equal samples, so a tie lands last, just as in the batch
    // merge.
    auto at = std::upper_bound(samples_.begin(), samples_.end(), sample,
                               [this](const XJSampleRef& a, const XJSampleRef& b) { return before(a, b); });
    samples_.insert(at, sample);
    return true;
}

bool XJUIObjectIsLarger(const XJSampleRef& a, const XJSampleRef& b) { return a && b && a->endDate() > b->endDate(); }

std::shared_ptr<_XJFilter> _XJFilter::filterWithPredicate(KQOptionalPredicate predicate) {
    auto filter = std::shared_ptr<_XJFilter>(new _XJFilter());
    filter->predicate_ = std::move(predicate);
    return filter;
}

bool _XJFilter::filterAcceptsDataObject(const std::shared_ptr<const _XJFilter>& filter, const XJObject& object) {
    // The predicate is dereferenced below, so both empty cases must be answered here.
    if (!filter || !filter->predicate_) return true;
    return xj::internal::objectMatchesPredicate(object, *filter->predicate_);
}

std::shared_ptr<_XJFilter> xj_filterRepresentationForDataTypes(const KQOptionalPredicate& predicate,
                                                               const std::vector<XJObjectTypeRef>&) {
    return _XJFilter::filterWithPredicate(predicate);
}
