#include "fitness/workouts/QYWorkoutsMonthListViewController.h"

#include "fitness/shell/FitnessTextHelpers.h"

KQ_REGISTER_CLASS(QYWorkoutsMonthListViewController)

std::shared_ptr<QYWorkoutsMonthListViewController> QYWorkoutsMonthListViewController::initWithDataProviderHealthStoreModelFormattingManager(
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    auto controller = std::shared_ptr<QYWorkoutsMonthListViewController>(new QYWorkoutsMonthListViewController());
    controller->navigationItem()->setTitle(qy::detail::localizedAppString("WORKOUTS"));
    controller->workoutsList_ = QYWorkoutsListViewController::initWithDataProviderHealthStoreModelFormattingManager(
        std::move(dataProvider), std::move(healthStore), std::move(model), std::move(formattingManager));
    return controller;
}
