#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJActivitySummaryDataProvider)

std::shared_ptr<XJActivitySummaryDataProvider> XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJDateCache> dateCache,
    std::shared_ptr<XJDisplayTypeController> displayTypeController, std::shared_ptr<XJUnitPreferenceController> unitController) {
    auto provider = std::shared_ptr<XJActivitySummaryDataProvider>(new XJActivitySummaryDataProvider());
    provider->healthStore_ = std::move(healthStore);
    provider->dateCache_ = std::move(dateCache);
    provider->displayTypeController_ = std::move(displayTypeController);
    provider->unitController_ = std::move(unitController);
    return provider;
}

void XJActivitySummaryDataProvider::addObserver(const std::shared_ptr<XJActivitySummaryDataProviderObserver>& observer) {
    observers_.add(observer);
    if (!started_) {
        started_ = true;
        reload();
    }
}

void XJActivitySummaryDataProvider::reload() {
    if (!healthStore_) return;
    loading_ = true;
    // Only the newest load's answer counts.
    const uint64_t generation = ++generation_;
    std::weak_ptr<XJActivitySummaryDataProvider> weak = std::static_pointer_cast<XJActivitySummaryDataProvider>(shared_from_this());
    auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(
        std::nullopt, [weak, generation](const auto&, auto summaries, KQErrorRef error) {
            KQQueue::main()->async([weak, generation, summaries = std::move(summaries), error] {
                auto self = weak.lock();
                if (!self || generation != self->generation_) return;
                self->loading_ = false;
                if (!error && summaries) self->summaries_ = *summaries;
                for (const auto& observer : self->observers_.allObjects())
                    observer->activitySummaryDataProviderDidUpdateActivitySummaries(*self);
            });
        });
    healthStore_->executeQuery(query);
}

std::vector<XJActivitySummaryRef> XJActivitySummaryDataProvider::activitySummariesForDateRangeTimeScope(const XJValueRangeRef& range,
                                                                                                       XJTimeScope timeScope) const {
    std::vector<XJActivitySummaryRef> found;
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return found;
    const KQDate start = range->minValue().dateValue(), end = range->maxValue().dateValue();
    for (const auto& summary : activitySummariesForTimeScope(timeScope)) {
        const KQDate day = XJDateFromDateComponents(summary->dateComponents());
        // A day counts when it overlaps the range.
        if (day.timeIntervalSinceReferenceDate() + 86400 > start.timeIntervalSinceReferenceDate() && day < end) found.push_back(summary);
    }
    return found;
}

const std::vector<XJActivitySummaryRef>& XJActivitySummaryDataProvider::activitySummariesForTimeScope(XJTimeScope timeScope) const {
    return timeScope == XJTimeScopeDay && !hours_.empty() ? hours_ : summaries_;
}

void XJActivitySummaryDataProvider::_setHourlyActivitySummaries(std::vector<XJActivitySummaryRef> hours) {
    hours_ = std::move(hours);
    for (const auto& observer : observers_.allObjects()) observer->activitySummaryDataProviderDidUpdateActivitySummaries(*this);
}
