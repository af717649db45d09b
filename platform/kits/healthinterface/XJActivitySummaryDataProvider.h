#pragma once

// The activity summaries a dashboard card shows, loaded from the store when
// the first observer arrives and again on `reload`. Observers, held weakly,
// hear each load on the main queue. Main thread only.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJObject.h"

class XJActivitySummaryDataProvider;

class XJActivitySummaryDataProviderObserver {
public:
    virtual ~XJActivitySummaryDataProviderObserver() = default;
    virtual void activitySummaryDataProviderDidUpdateActivitySummaries(XJActivitySummaryDataProvider& provider) = 0;
};

class XJActivitySummaryDataProvider : public KQObject {
    KQ_CLASS(XJActivitySummaryDataProvider, KQObject)

public:
    static std::shared_ptr<XJActivitySummaryDataProvider> initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJDateCache> dateCache,
        std::shared_ptr<XJDisplayTypeController> displayTypeController, std::shared_ptr<XJUnitPreferenceController> unitController);

    // Adding the first observer starts the first load.
    void addObserver(const std::shared_ptr<XJActivitySummaryDataProviderObserver>& observer);
    void removeObserver(const std::shared_ptr<XJActivitySummaryDataProviderObserver>& observer) { observers_.remove(observer); }
    bool activitySummariesAreLoading() const { return loading_; }
    // In the store's order; empty before the first load.
    const std::vector<XJActivitySummaryRef>& activitySummaries() const { return summaries_; }
    void reload();
    // The summaries of the days the date range touches (its end excluded), in
    // the store's order; at the day scale the hours of those days instead.
    std::vector<XJActivitySummaryRef> activitySummariesForDateRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope) const;
    // Every summary held for the time scope: at the day scale the hours (none
    // until they load), else the loaded days, in the store's order.
    const std::vector<XJActivitySummaryRef>& activitySummariesForTimeScope(XJTimeScope timeScope) const;
    // The hours of the store's activity statistics that hold a move or
    // exercise value above 0 or a stand record, in time order, each of its
    // day in `calendar`; a stand hour stood in counts 1 towards its day, an idle one 0.
    static std::vector<XJActivitySummaryRef> hourlySummariesFromActivityStatistics(const XJActivityQuantityInfoArray& move,
                                                                                   const XJActivityQuantityInfoArray& exercise,
                                                                                   const XJActivityStandHourInfoArray& stand,
                                                                                   const KQGregorianCalendar& calendar);
    // The hours are read from the store's samples after each load of the days,
    // over the days loaded; this sets them at once. Observers hear of them.
    void _setHourlyActivitySummaries(std::vector<XJActivitySummaryRef> hours);
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }

protected:
    XJActivitySummaryDataProvider() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJDateCache> dateCache_;
    std::shared_ptr<XJDisplayTypeController> displayTypeController_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    KQWeakSet<XJActivitySummaryDataProviderObserver> observers_;
    std::vector<XJActivitySummaryRef> summaries_;
    std::vector<XJActivitySummaryRef> hours_;
    bool loading_ = false, started_ = false;
    uint64_t generation_ = 0;

    void _loadHoursOfDays(uint64_t generation);
};
