#include "health/InteractiveCharts/QVInteractiveChartActivityController.h"

#include "platform/core/KQObject.h"

KQ_REGISTER_CLASS(QVInteractiveChartActivityController)

std::shared_ptr<QVInteractiveChartActivityController> QVInteractiveChartActivityController::initWithProfileInitialXValue(
    std::shared_ptr<QVProfile> profile, KQValue initialXValue) {
    std::shared_ptr<QVInteractiveChartActivityController> controller(new QVInteractiveChartActivityController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    controller->profile_ = std::move(profile);
    controller->initialXValue_ = std::move(initialXValue);
    return controller;
}
