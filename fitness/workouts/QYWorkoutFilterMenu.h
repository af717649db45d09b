#pragma once

// The workout-type filter as both workouts screens offer it: the choices
// (all workouts first, then the provider's types), the button's title for a
// key, the picker over the current context, and a picked choice applied
// after the picker's dismissal has begun. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "fitness/workouts/QYFilterPickerViewController.h"
#include "platform/ui/UXNavigationController.h"

namespace qy::detail {

struct WorkoutFilterChoices {
    std::vector<QYWorkoutTypeKeyRef> keys;
    std::vector<std::string> names;
};

WorkoutFilterChoices workoutFilterChoices(const QYWorkoutsListDataProvider& provider);
// The key's short name; empty for none.
std::string workoutFilterButtonTitle(const QYWorkoutTypeKeyRef& key);
// Sets the title of the navigation item's right button, when it has one.
void setWorkoutFilterButtonTitle(UXNavigationItem& item, const QYWorkoutTypeKeyRef& key);
// Presents the picker, animated, over the presenter's context.
void presentWorkoutFilterPicker(UXViewController& presenter, const WorkoutFilterChoices& choices,
                                const QYWorkoutsListDataProvider& provider, std::weak_ptr<QYFilterPickerDelegate> delegate);
// Retitles the button, dismisses the picker and, on the next main-queue turn, filters by the item's key.
void applyPickedWorkoutFilter(UXViewController& presenter, const std::shared_ptr<QYWorkoutsListDataProvider>& provider,
                              const std::shared_ptr<QYFilterPickerItem>& item);

}  // namespace qy::detail
