#include "platform/kits/healthinterface/XJChartDataCacheController.h"

#include <algorithm>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/stores/health/XJQuery.h"

namespace {

// A point of one interval's statistics: x the interval's start (spanning to
// its end), y the sum (cumulative types) or the average (discrete types),
// the lowest and highest values its range.
class StatisticsChartPoint : public XJChartPoint {
public:
    StatisticsChartPoint(KQDate start, KQDate end, double value, double low, double high, bool rangeValues,
                         std::shared_ptr<KQObject> info)
        : start_(start), end_(end), value_(value), low_(low), high_(high), rangeValues_(rangeValues), info_(std::move(info)) {}
    KQValue xValueAsGenericType() const override { return KQValue(start_); }
    KQValue minXValueAsGenericType() const override { return KQValue(start_); }
    KQValue maxXValueAsGenericType() const override { return KQValue(end_); }
    KQValue yValue() const override { return value_; }
    KQValue minYValue() const override { return low_; }
    KQValue maxYValue() const override { return high_; }
    // A chart of ranges reads both ends; others the value.
    std::vector<KQValue> allYValues() const override {
        return rangeValues_ ? std::vector<KQValue>{low_, high_} : std::vector<KQValue>{value_};
    }
    std::shared_ptr<KQObject> userInfo() const override { return info_; }

private:
    KQDate start_, end_;
    double value_, low_, high_;
    bool rangeValues_;
    std::shared_ptr<KQObject> info_;
};

std::shared_ptr<XJInteractiveChartSinglePointData> pointInfo(double value, const std::string& unit, bool range) {
    auto info = XJInteractiveChartSinglePointData::init();
    info->setValue(value);
    info->setUnit(unit);
    info->setRepresentsRange(range);
    return info;
}

// The points of the samples whose start lies in the asked inclusive range.
// At hour scope one point per sample; at coarser scopes one per major tick
// of the scope (an hour of a day, a day of a week or month, a month of a
// year) from the store's statistics of a quantity type, empty intervals left out.
class StoreSampleSource : public XJChartCacheDataSource {
public:
    StoreSampleSource(std::shared_ptr<XJHealthStore> store, XJSampleTypeRef type, std::shared_ptr<const XJDisplayType> displayType,
                      std::shared_ptr<XJUnitPreferenceController> units)
        : store_(std::move(store)), type_(std::move(type)), displayType_(std::move(displayType)), units_(std::move(units)) {}

    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) override {
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(
            KQDate(minX), KQDate(maxX), true, XJQueryOptionStrictStartDate);
        // Read at each fetch, so a unit change (which drops the blocks) shows at once.
        auto unit = units_ ? units_->unitForDisplayType(*displayType_) : nullptr;
        auto quantityType = std::dynamic_pointer_cast<const XJQuantityType>(type_);
        if (quantityType && zoom != XJTimeScopeHour) return fetchStatistics(quantityType, predicate, KQDate(minX), zoom, unit, completion);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type_, predicate, 0, {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}},
            [unit, completion](const auto&, auto samples, KQErrorRef error) {
                std::vector<XJChartPointRef> points;
                for (const auto& sample : samples.value_or(std::vector<XJSampleRef>{})) {
                    KQValue y;
                    std::string unitName;
                    if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) {
                        const XJUnitRef& shown = unit ? unit : quantity->quantity()->unit();
                        y = quantity->quantity()->doubleValueForUnit(*shown);
                        unitName = shown->unitString();
                    } else if (auto category = std::dynamic_pointer_cast<const XJCategorySample>(sample)) {
                        y = category->value();
                    } else {
                        continue;
                    }
                    auto info = XJInteractiveChartSinglePointData::init();
                    info->setValue(y);
                    info->setUnit(unitName);
                    points.push_back(XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(sample->startDate()), y, info));
                }
                completion(std::move(points), error);
            });
        store_->executeQuery(query);
    }

private:
    void fetchStatistics(const XJQuantityTypeRef& type, const KQPredicate& predicate, KQDate from, XJTimeScope zoom, XJUnitRef unit,
                         Completion completion) {
        const bool cumulative = type->aggregationStyle() == XJQuantityAggregationStyle::Cumulative;
        const uint64_t options = cumulative ? XJStatisticsOptionCumulativeSum
                                            : XJStatisticsOptionDiscreteAverage | XJStatisticsOptionDiscreteMin | XJStatisticsOptionDiscreteMax;
        const bool rangeStyle = displayType_->chartingRules() && displayType_->chartingRules()->chartStyleForTimeScope(zoom) == 2;
        auto calendar = KQGregorianCalendar::currentCalendar();
        const KQDate anchor = calendar->startOfDayForDate(from);
        const XJDateInterval interval = zoom == XJTimeScopeDay ? XJDateInterval{0, 3600} : XJDateInterval{1, 0};
        const bool byMonth = zoom == XJTimeScopeYear;
        auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
            type, predicate, options, anchor, interval);
        query->setInitialResultsHandler([unit, type, cumulative, rangeStyle, byMonth, calendar, completion](
                                            const auto&, XJStatisticsCollectionRef collection, KQErrorRef error) {
            const XJUnitRef shown = unit ? unit : type->canonicalUnit();
            const std::string unitName = shown ? shown->unitString() : std::string();
            auto read = [&shown](const XJQuantityRef& q) { return q && shown ? std::optional<double>(q->doubleValueForUnit(*shown)) : std::nullopt; };
            // One interval's (or a month's) figures: value, low, high, the samples' count.
            struct Bin {
                KQDate start, end;
                double sum = 0, weighted = 0, low = 0, high = 0;
                size_t count = 0;
            };
            std::vector<Bin> bins;
            for (const auto& statistics : collection ? collection->statistics() : std::vector<XJStatisticsRef>{}) {
                KQDate start = statistics->startDate(), end = statistics->endDate();
                if (byMonth) {
                    const auto month = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth, start);
                    start = calendar->dateFromComponents(month).value_or(start);
                    end = calendar->dateByAddingUnit(KQCalendarUnitMonth, 1, start).value_or(end);
                }
                if (bins.empty() || bins.back().start != start) bins.push_back(Bin{start, end, 0, 0, 0, 0, 0});
                Bin& bin = bins.back();
                const size_t count = std::max<size_t>(statistics->sampleCount(), 1);
                if (cumulative) {
                    bin.sum += read(statistics->sumQuantity()).value_or(0);
                } else {
                    const double average = read(statistics->averageQuantity()).value_or(0);
                    const double low = read(statistics->minimumQuantity()).value_or(average);
                    const double high = read(statistics->maximumQuantity()).value_or(average);
                    bin.low = bin.count ? std::min(bin.low, low) : low;
                    bin.high = bin.count ? std::max(bin.high, high) : high;
                    bin.weighted += average * double(count);
                }
                bin.count += count;
            }
            std::vector<XJChartPointRef> points;
            for (const auto& bin : bins) {
                const double value = cumulative ? bin.sum : bin.weighted / double(bin.count);
                const double low = cumulative ? value : bin.low, high = cumulative ? value : bin.high;
                const bool spans = !cumulative && low != high;
                points.push_back(std::make_shared<StatisticsChartPoint>(bin.start, bin.end, value, low, high, rangeStyle && !cumulative,
                                                                        pointInfo(value, unitName, spans && rangeStyle)));
            }
            completion(std::move(points), error);
        });
        store_->executeQuery(query);
    }

    std::shared_ptr<XJHealthStore> store_;
    XJSampleTypeRef type_;
    std::shared_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<XJUnitPreferenceController> units_;
};
}  // namespace

// Drops a type's caches when its samples change.
class XJChartDataCacheController::TypeObserver : public XJSampleTypeUpdateControllerObserver {
public:
    std::vector<std::weak_ptr<XJChartCache>> caches;
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&, const XJObjectTypeRef&,
                                                                           const std::vector<XJSampleRef>&,
                                                                           const std::vector<KQUUID>&) override {
        // Told on the update controller's queue; caches live on the main one.
        KQQueue::main()->async([caches = caches] {
            for (const auto& weak : caches)
                if (auto cache = weak.lock()) cache->invalidate();
        });
    }
};

std::shared_ptr<XJChartDataCacheController> XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJUnitPreferenceController> unitController,
    std::shared_ptr<XJSampleTypeUpdateController> updateController) {
    auto controller = std::shared_ptr<XJChartDataCacheController>(new XJChartDataCacheController());
    controller->healthStore_ = std::move(healthStore);
    controller->unitController_ = std::move(unitController);
    controller->updateController_ = std::move(updateController);
    std::weak_ptr<XJChartDataCacheController> weak = controller;
    controller->unitsToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
        XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->invalidateAllCaches();
        });
    return controller;
}

XJChartCacheRef XJChartDataCacheController::interactiveChartsCacheForDisplayTypeTimeScope(
    const std::shared_ptr<const XJDisplayType>& displayType, XJTimeScope timeScope) {
    if (!displayType) return nullptr;
    const auto key = std::make_pair(displayType->displayTypeIdentifier(), timeScope);
    if (auto it = caches_.find(key); it != caches_.end()) return it->second;
    auto cache = XJChartCache::init();
    const XJSampleTypeRef type = displayType->sampleType();
    if (healthStore_ && type) {
        auto source = std::make_shared<StoreSampleSource>(healthStore_, type, displayType, unitController_);
        cache->setDataSource(source);
        auto& observer = typeObservers_[displayType->displayTypeIdentifier()];
        if (!observer) {
            observer = std::make_shared<TypeObserver>();
            if (updateController_) updateController_->addObserverForType(observer, type);
        }
        observer->caches.push_back(cache);
    }
    caches_[key] = cache;
    return cache;
}

std::shared_ptr<XJValueDataProvider> XJChartDataCacheController::currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(
    const std::shared_ptr<const XJDisplayType>& displayType, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<XJSampleTypeUpdateController> updateController, std::shared_ptr<KQObject>) {
    return XJValueDataProvider::initWithDisplayTypeHealthStoreUpdateController(
        displayType, healthStore ? std::move(healthStore) : healthStore_, updateController ? std::move(updateController) : updateController_);
}

std::shared_ptr<XJActivitySummaryDataProvider>
XJChartDataCacheController::activitySummaryDataProviderWithHealthStoreDateCacheDisplayTypeControllerUnitController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJDateCache> dateCache,
    std::shared_ptr<XJDisplayTypeController> displayTypeController, std::shared_ptr<XJUnitPreferenceController> unitController) {
    return XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
        healthStore ? std::move(healthStore) : healthStore_, std::move(dateCache), std::move(displayTypeController),
        unitController ? std::move(unitController) : unitController_);
}

void XJChartDataCacheController::invalidateAllCaches() {
    for (const auto& [key, cache] : caches_) cache->invalidate();
}
