#pragma once

// The chart data cache the health app's charts share: made once per app on
// the store, the unit preferences and the sample-type update controller. It
// hands out one chart cache per display type and time scope, filled from the
// store (at hour scope one point per sample: x its start date, y its value in
// the user's unit, or a category's value; at the coarser scopes of a quantity
// type one point per hour, day or month of the current calendar from the
// store's statistics: the sum of a cumulative type, the average of a discrete
// one, with its lowest and highest values where the type charts ranges; each
// interval spans from its start to its last instant and is read whole by the
// ranges it meets), dropped when samples of the type change or the
// user's units change; and current-value data providers (the newest sample of a
// display type). Main thread only.

#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/charts/XJChartCache.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthStore.h"

class XJDisplayType;
class XJValueDataProvider;

class XJChartDataCacheController : public KQObject {
    KQ_CLASS(XJChartDataCacheController, KQObject)

public:
    static std::shared_ptr<XJChartDataCacheController> initWithHealthStoreUnitControllerUpdateController(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJUnitPreferenceController> unitController,
        std::shared_ptr<XJSampleTypeUpdateController> updateController);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    const std::shared_ptr<XJSampleTypeUpdateController>& updateController() const { return updateController_; }

    // The same cache for the same type identifier and scope; nil without a display type.
    XJChartCacheRef interactiveChartsCacheForDisplayTypeTimeScope(const std::shared_ptr<const XJDisplayType>& displayType,
                                                                  XJTimeScope timeScope);
    // The same, one point per sample at every scope: for a chart of a fixed
    // range, whose first and last days' statistics would take in samples outside it.
    XJChartCacheRef sampleChartsCacheForDisplayTypeTimeScope(const std::shared_ptr<const XJDisplayType>& displayType, XJTimeScope timeScope);
    // A new provider each call, observing the update controller for the type.
    std::shared_ptr<XJValueDataProvider> currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(
        const std::shared_ptr<const XJDisplayType>& displayType, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<XJSampleTypeUpdateController> updateController, std::shared_ptr<KQObject> dateCache = nullptr);
    // The alternate current value is the newest sample too: no type defines another.
    std::shared_ptr<XJValueDataProvider> alternateCurrentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(
        const std::shared_ptr<const XJDisplayType>& displayType, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<XJSampleTypeUpdateController> updateController, std::shared_ptr<KQObject> dateCache = nullptr) {
        return currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(displayType, std::move(healthStore),
                                                                                         std::move(updateController), std::move(dateCache));
    }
    // A new provider each call.
    std::shared_ptr<XJActivitySummaryDataProvider> activitySummaryDataProviderWithHealthStoreDateCacheDisplayTypeControllerUnitController(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJDateCache> dateCache,
        std::shared_ptr<XJDisplayTypeController> displayTypeController, std::shared_ptr<XJUnitPreferenceController> unitController);
    // Drops every cache's points (a unit change does this).
    void invalidateAllCaches();

protected:
    XJChartDataCacheController() = default;

private:
    class TypeObserver;
    XJChartCacheRef _cacheForDisplayTypeTimeScopeSamplesOnly(const std::shared_ptr<const XJDisplayType>& displayType, XJTimeScope timeScope,
                                                             bool samplesOnly);
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::shared_ptr<XJSampleTypeUpdateController> updateController_;
    std::map<std::tuple<int64_t, XJTimeScope, bool>, XJChartCacheRef> caches_;
    std::map<int64_t, std::shared_ptr<TypeObserver>> typeObservers_;
    KQObserverToken unitsToken_;
};
