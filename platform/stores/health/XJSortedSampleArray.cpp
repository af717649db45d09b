#include "platform/stores/health/XJSortedSampleArray.h"

#include <algorithm>

KQ_REGISTER_CLASS(XJSortedSampleArray)

std::shared_ptr<XJSortedSampleArray> XJSortedSampleArray::init() {
    return std::shared_ptr<XJSortedSampleArray>(new XJSortedSampleArray());
}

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
        size_t index = reverse ? samples_.size() - 1 - k : k;
        block(samples_[index], index, stop);
    }
}
