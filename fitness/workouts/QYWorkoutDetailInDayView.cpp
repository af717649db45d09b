/*
 * Adds a maker for the workout detail screen to the day screen's set, so that screen can be built
 * from a workout, store, model and formatting manager.
 */
#include "fitness/workouts/QYWorkoutDetailInDayView.h"

#include "fitness/history/ActivityDayViewController.h"
#include "fitness/workouts/QYWorkoutDetailViewController.h"

void QYInstallWorkoutDetailInActivityDayView() {
    // Starts from the set in use because the call below hands back a whole set.
    ActivityDayScreenMakers makers = ActivityDayScreenMakersInUse();
    makers.workoutDetail = [](const XJWorkoutRef& workout, const std::shared_ptr<XJHealthStore>& store,
                              const std::shared_ptr<KVUIModel>& model, const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager)
        -> std::shared_ptr<UXViewController> {
        return QYWorkoutDetailViewController::initWithWorkoutHealthStoreModelFormattingManager(workout, store, model, formattingManager);
    };
    ActivityDaySetScreenMakers(std::move(makers));
}
