#pragma once

// The workouts tab's root. For now it only makes and keeps the full workouts
// list the tab opens on (pushed over it); the month summary rows are not
// built yet. Main thread.

#include <memory>

#include "fitness/workouts/QYWorkoutsListViewController.h"
#include "platform/ui/UXViewController.h"

class QYWorkoutsMonthListViewController : public UXViewController {
    KQ_CLASS(QYWorkoutsMonthListViewController, UXViewController)

public:
    static std::shared_ptr<QYWorkoutsMonthListViewController> initWithDataProviderHealthStoreModelFormattingManager(
        std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    const std::shared_ptr<QYWorkoutsListViewController>& workoutsListViewController() const { return workoutsList_; }

protected:
    QYWorkoutsMonthListViewController() = default;

private:
    std::shared_ptr<QYWorkoutsListViewController> workoutsList_;
};
