#include "platform/kits/healthinterface/XJChartDataCacheController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/stores/health/XJQuery.h"

namespace {
// One point per sample whose start lies in the asked inclusive range.
class StoreSampleSource : public XJChartCacheDataSource {
public:
    StoreSampleSource(std::shared_ptr<XJHealthStore> store, XJSampleTypeRef type, std::shared_ptr<const XJDisplayType> displayType,
                      std::shared_ptr<XJUnitPreferenceController> units)
        : store_(std::move(store)), type_(std::move(type)), displayType_(std::move(displayType)), units_(std::move(units)) {}

    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope, Completion completion) override {
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(
            KQDate(minX), KQDate(maxX), true, XJQueryOptionStrictStartDate);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type_, predicate, 0, {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}},
            // Read at each fetch, so a unit change (which drops the blocks) shows at once.
            [unit = units_ ? units_->unitForDisplayType(*displayType_) : nullptr, completion](const auto&, auto samples, KQErrorRef error) {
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
