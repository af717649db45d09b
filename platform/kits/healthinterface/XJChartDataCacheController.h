#pragma once

// The chart data cache the health app's charts share: made once per app on
// the store, the unit preferences and the sample-type update controller, so
// that cached chart points follow unit changes and new samples. It holds no
// points yet; the chart pages grow it.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJHealthStore.h"

class XJChartDataCacheController : public KQObject {
    KQ_CLASS(XJChartDataCacheController, KQObject)

public:
    static std::shared_ptr<XJChartDataCacheController> initWithHealthStoreUnitControllerUpdateController(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJUnitPreferenceController> unitController,
        std::shared_ptr<XJSampleTypeUpdateController> updateController);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    const std::shared_ptr<XJSampleTypeUpdateController>& updateController() const { return updateController_; }

protected:
    XJChartDataCacheController() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::shared_ptr<XJSampleTypeUpdateController> updateController_;
};
