/*
 * Turns health samples into chart points and shares the caches that hold them. The controller
 * looks a cache up by type, scope and sampling mode; on a miss it makes one and gives it a
 * store-backed source. When the cache asks for a range, the source runs one of three queries
 * (plain samples, workout minutes, or statistics) and hands the points to the completion from the
 * query's handler. A sample change drops the caches of that type and a unit change drops them all,
 * both on the main queue, where the cache map is used.
 */
#include "platform/kits/healthinterface/XJChartDataCacheController.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/stores/health/XJQuery.h"

namespace {

// One interval's statistics: x its start, spanning to its last instant; y the
// sum (cumulative types) or the average (discrete ones). A chart of ranges
// reads the lowest and highest values as the point's ends; other charts the
// value alone.
class StatisticsChartPoint : public XJChartPoint {
public:
    // A point without a range is built with low and high both equal to value; the y accessors rely
    // on that to tell the two kinds apart.
    StatisticsChartPoint(KQDate start, KQDate last, double value, double low, double high, std::shared_ptr<KQObject> info)
        : start_(start), last_(last), value_(value), low_(low), high_(high), info_(std::move(info)) {}
    KQValue xValueAsGenericType() const override { return KQValue(start_); }
    KQValue minXValueAsGenericType() const override { return KQValue(start_); }
    KQValue maxXValueAsGenericType() const override { return KQValue(last_); }
    KQValue yValue() const override { return value_; }
    KQValue minYValue() const override { return low_; }
    KQValue maxYValue() const override { return high_; }
    std::vector<KQValue> allYValues() const override {
        // Average 70 with ends 55 and 90 gives {55, 90}, leaving the average out; 70 with ends 70
        // and 70 gives {70}.
        return low_ != high_ ? std::vector<KQValue>{low_, high_} : std::vector<KQValue>{value_};
    }
    std::shared_ptr<KQObject> userInfo() const override { return info_; }

private:
    KQDate start_, last_;
    double value_, low_, high_;
    std::shared_ptr<KQObject> info_;
};

// The intervals a scope charts: an hour of a day, a day of a week or month, a
// month of a year, in the current calendar and zone.
struct Intervals {
    XJTimeScope zoom;
    // Taken once per fetch and copied into the result handler, so the query's bounds and the bins
    // are cut by the same calendar object.
    std::shared_ptr<KQGregorianCalendar> calendar = KQGregorianCalendar::currentCalendar();

    // Gives the start of the interval that holds the date. Bins are compared by this value, so two
    // dates in one interval must give exactly the same result.
    KQDate startOf(const KQDate& date) const {
        if (zoom == XJTimeScopeYear) return calendar->startOfMonthForDate(date);
        const KQDate day = calendar->startOfDayForDate(date);
        if (zoom != XJTimeScopeDay) return day;
        // Hours are counted in elapsed seconds from the day's start: 14:35 on an ordinary day is
        // 52500 s, 52500 / 3600 floors to 14, and 14 * 3600 gives 14:00.
        return day.dateByAddingTimeInterval(std::floor(date.timeIntervalSinceDate(day) / 3600) * 3600);
    }
    // Expects the start of an interval and gives the start of the one after it, which is also the
    // exclusive end of the first.
    KQDate next(const KQDate& start) const {
        if (zoom == XJTimeScopeDay) return start.dateByAddingTimeInterval(3600);
        // Days and months go by the calendar because their lengths vary: a month has 28 to 31
        // days, and a day with a clock change is not 86400 seconds long.
        return calendar->dateByAddingUnit(zoom == XJTimeScopeYear ? KQCalendarUnitMonth : KQCalendarUnitDay, 1, start)
            .value_or(start.dateByAddingTimeInterval(86400));
    }
};

// The points of a block: at hour scope one per sample whose start lies in the
// asked inclusive range; at coarser scopes of a quantity type one per interval
// with samples that meets the range, from the store's statistics, read whole
// (an interval over two blocks is in both; the series takes it once). A
// source of samples only gives one point per sample at every scope.
class StoreSampleSource : public XJChartCacheDataSource {
public:
    StoreSampleSource(std::shared_ptr<XJHealthStore> store, XJSampleTypeRef type, std::shared_ptr<const XJDisplayType> displayType,
                      std::shared_ptr<XJUnitPreferenceController> units, bool samplesOnly)
        : store_(std::move(store)), type_(std::move(type)), displayType_(std::move(displayType)), units_(std::move(units)),
          samplesOnly_(samplesOnly) {}

    // The x bounds are dates in number form. The completion gets the error next to whatever points
    // were built, so a failed query gives an empty list and its error.
    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) override {
        // Read at each fetch, so a unit change (which drops the blocks) shows at once.
        XJUnitRef unit = units_ ? units_->unitForDisplayType(*displayType_) : nullptr;
        // Hour scope, a samples-only source and types that are neither quantities nor workouts all
        // fall through to the plain sample query below.
        if (auto quantityType = std::dynamic_pointer_cast<const XJQuantityType>(type_); quantityType && zoom != XJTimeScopeHour && !samplesOnly_)
            return fetchStatistics(quantityType, KQDate(minX), KQDate(maxX), Intervals{zoom}, std::move(unit), std::move(completion));
        // A workout type is not a quantity type, so the statistics path can't take it; its minutes
        // are added up from the samples instead.
        if (type_->kind() == XJObjectKind::Workout && zoom != XJTimeScopeHour && !samplesOnly_)
            return fetchWorkoutMinutes(KQDate(minX), KQDate(maxX), Intervals{zoom}, std::move(completion));
        // The end is inclusive here, so a sample starting exactly at maxX gets a point. The two
        // interval queries pass false, because their end is already the start of the next
        // interval.
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(
            KQDate(minX), KQDate(maxX), true, XJQueryOptionStrictStartDate);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type_, predicate, 0, {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}},
            [unit, completion](const auto&, auto samples, KQErrorRef error) {
                std::vector<XJChartPointRef> points;
                for (const auto& sample : samples.value_or(std::vector<XJSampleRef>{})) {
                    KQValue y;
                    std::string unitName;
                    if (auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample)) {
                        // Durations are in seconds and charted in minutes: 2700 s becomes 45.
                        y = workout->duration() / 60;
                        unitName = "min";
                    } else if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) {
                        // Without a preferred unit the value is shown in the sample's own unit.
                        const XJUnitRef& shown = unit ? unit : quantity->quantity()->unit();
                        y = quantity->quantity()->doubleValueForUnit(*shown);
                        unitName = shown->unitString();
                    } else if (auto category = std::dynamic_pointer_cast<const XJCategorySample>(sample)) {
                        // A category's raw value is plotted as it is, and its unit name stays
                        // empty.
                        y = category->value();
                    } else {
                        // Other kinds of sample have no single number to plot and give no point.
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
    // A workout chart's point per interval: the minutes of the workouts that start in it, each interval read
    // whole as the statistics are.
    void fetchWorkoutMinutes(KQDate minX, KQDate maxX, Intervals intervals, Completion completion) {
        // Widens the asked range to whole intervals. In a week chart, Tuesday 10:00 to Thursday
        // 15:00 becomes Tuesday 00:00 to Friday 00:00. A maxX of exactly Thursday 00:00 gives the
        // same end, since Thursday's interval starts there.
        const KQDate from = intervals.startOf(minX), to = intervals.next(intervals.startOf(maxX));
        // Chosen by start date alone: a workout that runs past midnight counts wholly in the day
        // it began.
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(from, to, false, XJQueryOptionStrictStartDate);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type_, predicate, 0, {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}},
            [intervals, completion](const auto&, auto samples, KQErrorRef error) {
                std::vector<std::pair<KQDate, double>> bins;
                for (const auto& sample : samples.value_or(std::vector<XJSampleRef>{})) {
                    auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample);
                    if (!workout) continue;
                    const KQDate start = intervals.startOf(workout->startDate());
                    // Only the last bin is compared, which works because the query sorts by start
                    // date; unsorted samples would split an interval into several points. Workouts
                    // of 30 and 45 minutes on Monday and 20 on Wednesday give Monday 75 and
                    // Wednesday 20, with no point for Tuesday.
                    if (bins.empty() || bins.back().first != start) bins.push_back({start, 0});
                    bins.back().second += workout->duration() / 60;
                }
                std::vector<XJChartPointRef> points;
                for (const auto& [start, minutes] : bins) {
                    auto info = XJInteractiveChartSinglePointData::init();
                    info->setValue(minutes);
                    info->setUnit("min");
                    // The point ends one second before the next interval, so a day runs from
                    // 00:00:00 to 23:59:59 and neighbours don't share an x value.
                    points.push_back(std::make_shared<StatisticsChartPoint>(start, intervals.next(start).dateByAddingTimeInterval(-1), minutes,
                                                                            minutes, minutes, info));
                }
                completion(std::move(points), error);
            });
        store_->executeQuery(query);
    }

    // Asks the store for hourly or daily statistics, folds them into the chart's intervals, and
    // makes one point of each interval that got any.
    void fetchStatistics(const XJQuantityTypeRef& type, KQDate minX, KQDate maxX, Intervals intervals, XJUnitRef unit,
                         Completion completion) {
        const bool cumulative = type->aggregationStyle() == XJQuantityAggregationStyle::Cumulative;
        // Only the figures the bins read are asked for: the sum for a cumulative type; the
        // average, lowest and highest for a discrete one.
        const uint64_t options = cumulative ? XJStatisticsOptionCumulativeSum
                                            : XJStatisticsOptionDiscreteAverage | XJStatisticsOptionDiscreteMin | XJStatisticsOptionDiscreteMax;
        // A cumulative type has no lowest and highest here, so it charts no range whatever its
        // rules say; neither does a type without charting rules.
        const bool rangeStyle = !cumulative && displayType_->chartingRules() &&
                                displayType_->chartingRules()->chartStyleForTimeScope(intervals.zoom) == 2;
        // From the interval the block starts in to the end of the one it ends in.
        const KQDate from = intervals.startOf(minX), to = intervals.next(intervals.startOf(maxX));
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(from, to, false, XJQueryOptionStrictStartDate);
        // The store's intervals are hours or days; a year's months are summed from days.
        const XJDateInterval interval = intervals.zoom == XJTimeScopeDay ? XJDateInterval{0, 3600} : XJDateInterval{1, 0};
        // Anchored at the start of a chart interval, so the store's hours or days line up with the
        // chart's and each falls into one bin.
        auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
            type, predicate, options, from, interval);
        // Set before the query is executed, so the results find their handler.
        query->setInitialResultsHandler([type, unit, cumulative, rangeStyle, intervals, completion](
                                            const auto&, XJStatisticsCollectionRef collection, KQErrorRef error) {
            // Falls back to the type's canonical unit, so that all the bins of a fetch are in one
            // unit and can be added and compared.
            const XJUnitRef shown = unit ? unit : type->canonicalUnit();
            // Gives nothing when the figure or the unit is missing. The callers below then take 0
            // for a sum or an average, and the average for a missing low or high.
            auto read = [&shown](const XJQuantityRef& q) { return q && shown ? std::optional<double>(q->doubleValueForUnit(*shown)) : std::nullopt; };
            struct Bin {
                KQDate start;
                // For discrete types, weighted adds up average times sample count. A count of 0
                // means that low and high are not set yet.
                double sum = 0, weighted = 0, low = 0, high = 0;
                size_t count = 0;
            };
            std::vector<Bin> bins;
            for (const auto& statistics : collection ? collection->statistics() : std::vector<XJStatisticsRef>{}) {
                const KQDate start = intervals.startOf(statistics->startDate());
                // At day scope each hour stays a bin of its own, and at week and month scope each
                // day does; at year scope the days of a month fold into one. As with workouts,
                // this needs the statistics in date order.
                if (bins.empty() || bins.back().start != start) bins.push_back(Bin{start});
                Bin& bin = bins.back();
                // Counted as at least one sample, so the division for the average can't be by
                // zero.
                const size_t count = std::max<size_t>(statistics->sampleCount(), 1);
                if (cumulative) {
                    bin.sum += read(statistics->sumQuantity()).value_or(0);
                } else {
                    const double average = read(statistics->averageQuantity()).value_or(0);
                    const double low = read(statistics->minimumQuantity()).value_or(average);
                    const double high = read(statistics->maximumQuantity()).value_or(average);
                    // The first statistics set the ends outright. Compared with the initial 0
                    // instead, a first low of 55 would leave the bin's low at 0.
                    bin.low = bin.count ? std::min(bin.low, low) : low;
                    bin.high = bin.count ? std::max(bin.high, high) : high;
                    bin.weighted += average * double(count);
                }
                // Raised last, because the two lines for low and high test whether the bin was
                // still empty.
                bin.count += count;
            }
            std::vector<XJChartPointRef> points;
            for (const auto& bin : bins) {
                // Weighting by samples gives the interval's true average: a day averaging 70 over
                // 10 samples and one averaging 100 over 2 make (700 + 200) / 12 = 75, where the
                // plain mean of the two days would be 85.
                const double value = cumulative ? bin.sum : bin.weighted / double(bin.count);
                // An interval whose values are all equal is shown as a single value even in a
                // range chart.
                const bool spans = rangeStyle && bin.low != bin.high;
                auto info = XJInteractiveChartSinglePointData::init();
                info->setValue(value);
                info->setUnit(shown ? shown->unitString() : std::string());
                if (spans) info->setRangeLowHigh(bin.low, bin.high);
                // Outside a range the value is passed as both ends, which is how the point knows
                // it has none.
                points.push_back(std::make_shared<StatisticsChartPoint>(bin.start, intervals.next(bin.start).dateByAddingTimeInterval(-1),
                                                                        value, spans ? bin.low : value, spans ? bin.high : value, info));
            }
            completion(std::move(points), error);
        });
        store_->executeQuery(query);
    }

    std::shared_ptr<XJHealthStore> store_;
    XJSampleTypeRef type_;
    std::shared_ptr<const XJDisplayType> displayType_;
    // May be null; values then keep the sample's own unit or the type's canonical one.
    std::shared_ptr<XJUnitPreferenceController> units_;
    bool samplesOnly_;
};
}  // namespace

// Drops a type's caches when its samples change.
class XJChartDataCacheController::TypeObserver : public XJSampleTypeUpdateControllerObserver {
public:
    // Weak, so the observer doesn't keep caches alive; the controller's map owns them.
    std::vector<std::weak_ptr<XJChartCache>> caches;
    // What was added or removed is not looked at: any change drops the type's caches at every
    // scope, samples-only ones included.
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&, const XJObjectTypeRef&,
                                                                           const std::vector<XJSampleRef>&,
                                                                           const std::vector<KQUUID>&) override {
        // Told on the update controller's queue; caches live on the main one.
        KQQueue::main()->async([caches = caches] {
            // Works on a copy of the list and skips caches that are gone by the time the main
            // queue runs this.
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
    // The handler holds the controller weakly, since the controller keeps the observer's token and
    // a strong capture could keep it alive through its own registration.
    controller->unitsToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
        XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->invalidateAllCaches();
        });
    return controller;
}

XJChartCacheRef XJChartDataCacheController::interactiveChartsCacheForDisplayTypeTimeScope(
    const std::shared_ptr<const XJDisplayType>& displayType, XJTimeScope timeScope) {
    return _cacheForDisplayTypeTimeScopeSamplesOnly(displayType, timeScope, false);
}

XJChartCacheRef XJChartDataCacheController::sampleChartsCacheForDisplayTypeTimeScope(const std::shared_ptr<const XJDisplayType>& displayType,
                                                                                   XJTimeScope timeScope) {
    return _cacheForDisplayTypeTimeScopeSamplesOnly(displayType, timeScope, true);
}

// Finds or makes the cache for a type, scope and mode. A null display type gives null and stores
// nothing.
XJChartCacheRef XJChartDataCacheController::_cacheForDisplayTypeTimeScopeSamplesOnly(const std::shared_ptr<const XJDisplayType>& displayType,
                                                                                   XJTimeScope timeScope, bool samplesOnly) {
    if (!displayType) return nullptr;
    // The mode is part of the key, so one type at one scope can have two caches, one of statistics
    // and one of single samples, that don't mix their points.
    const auto key = std::make_tuple(displayType->displayTypeIdentifier(), timeScope, samplesOnly);
    if (auto it = caches_.find(key); it != caches_.end()) return it->second;
    auto cache = XJChartCache::init();
    const XJSampleTypeRef type = displayType->sampleType();
    // Without a store or a sample type the cache gets no source and no observer, but it is still
    // kept and returned for later calls.
    if (healthStore_ && type) {
        auto source = std::make_shared<StoreSampleSource>(healthStore_, type, displayType, unitController_, samplesOnly);
        cache->setDataSource(source);
        // One observer serves all caches of a type identifier. It is registered when the first is
        // made, and later scopes only add their cache to its list.
        auto& observer = typeObservers_[displayType->displayTypeIdentifier()];
        if (!observer) {
            observer = std::make_shared<TypeObserver>();
            // Without an update controller sample changes go unheard, and the caches are dropped
            // only by a unit change or a direct call.
            if (updateController_) updateController_->addObserverForType(observer, type);
        }
        observer->caches.push_back(cache);
    }
    caches_[key] = cache;
    return cache;
}

// A null store or update controller is replaced by the controller's own. The last argument is not
// used.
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
    // The store and unit controller fall back to the controller's own when null; the date cache
    // and display type controller are passed on as given.
    return XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
        healthStore ? std::move(healthStore) : healthStore_, std::move(dateCache), std::move(displayTypeController),
        unitController ? std::move(unitController) : unitController_);
}

void XJChartDataCacheController::invalidateAllCaches() {
    // The caches stay in the map, so a chart holding one keeps the same object.
    for (const auto& [key, cache] : caches_) cache->invalidate();
}
