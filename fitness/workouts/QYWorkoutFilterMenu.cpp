/*
 * Builds the list of workout types to filter by, shows it in a picker and applies the chosen key
 * to the button and the data provider. The picker's delegate is expected to hand the picked item
 * to applyPickedWorkoutFilter, which takes the key from the item's associated object.
 */
#include "fitness/workouts/QYWorkoutFilterMenu.h"

#include "platform/dispatch/KQQueue.h"

namespace qy::detail {

namespace {

constexpr int64_t kOverCurrentContext = 6;

}  // namespace

WorkoutFilterChoices workoutFilterChoices(const QYWorkoutsListDataProvider& provider) {
    WorkoutFilterChoices choices;
    choices.keys = {QYWorkoutTypeKey::emptyKey()};
    if (auto sorted = provider.sortedTypeIdentifiers()) choices.keys.insert(choices.keys.end(), sorted->begin(), sorted->end());
    // One name is pushed per key, even an empty one, because the picker gets both lists and
    // matches them by index. Skipping a nameless key would shift all later names.
    for (const auto& key : choices.keys)
        choices.names.push_back(key ? QYWorkoutsListDataProvider::localizedNameForWorkoutTypeKey(*key).value_or("") : "");
    return choices;
}

std::string workoutFilterButtonTitle(const QYWorkoutTypeKeyRef& key) {
    return key ? QYWorkoutsListDataProvider::localizedShortNameForWorkoutTypeKey(*key).value_or("") : "";
}

void setWorkoutFilterButtonTitle(UXNavigationItem& item, const QYWorkoutTypeKeyRef& key) {
    if (const auto& button = item.rightBarButtonItem()) button->setTitle(workoutFilterButtonTitle(key));
}

void presentWorkoutFilterPicker(UXViewController& presenter, const WorkoutFilterChoices& choices,
                                const QYWorkoutsListDataProvider& provider, std::weak_ptr<QYFilterPickerDelegate> delegate) {
    auto picker = QYFilterPickerViewController::createFilterViewControllerStackForWorkoutsWithWorkoutNamesWorkoutTypeKeysCurrentlySelectedKeyDelegate(
        choices.names, choices.keys, provider.currentFilteredTypeIdentifier(), std::move(delegate));
    picker->setModalPresentationStyle(kOverCurrentContext);
    presenter.presentViewControllerAnimatedCompletion(picker, true, nullptr);
}

void applyPickedWorkoutFilter(UXViewController& presenter, const std::shared_ptr<QYWorkoutsListDataProvider>& provider,
                              const std::shared_ptr<QYFilterPickerItem>& item) {
    // A null item or an associated object of another type gives a null key, which empties the
    // button title and is passed on to the provider as null.
    auto key = item ? std::dynamic_pointer_cast<const QYWorkoutTypeKey>(item->associatedObject()) : nullptr;
    setWorkoutFilterButtonTitle(*presenter.navigationItem(), key);
    presenter.dismissViewControllerAnimatedCompletion(true, nullptr);
    // The block owns both the provider and the key, so they last until it runs.
    KQQueue::main()->async([provider, key] { provider->setCurrentFilteredTypeIdentifier(key); });
}

}  // namespace qy::detail
