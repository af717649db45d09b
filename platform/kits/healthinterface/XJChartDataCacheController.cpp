#include "platform/kits/healthinterface/XJChartDataCacheController.h"

std::shared_ptr<XJChartDataCacheController> XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJUnitPreferenceController> unitController,
    std::shared_ptr<XJSampleTypeUpdateController> updateController) {
    auto controller = std::shared_ptr<XJChartDataCacheController>(new XJChartDataCacheController());
    controller->healthStore_ = std::move(healthStore);
    controller->unitController_ = std::move(unitController);
    controller->updateController_ = std::move(updateController);
    return controller;
}
