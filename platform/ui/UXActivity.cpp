/*
 * Attaches an app's own activities to a share sheet through a side table, filters them by the
 * sheet's items and runs the one picked. Performing an activity links it weakly to the sheet; its
 * finish report takes that link back and asks the sheet to complete or cancel.
 */
#include "platform/ui/UXActivity.h"

#include "platform/ui/UXSideState.h"

namespace {
UXSideState<std::vector<UXActivityRef>>& activitiesOf() {
    static auto* state = new UXSideState<std::vector<UXActivityRef>>();
    return *state;
}
}  // namespace

void UXActivity::activityDidFinish(bool completed) {
    auto sheet = sheet_.lock();
    // Cleared before reporting, so a second report finds no sheet and does nothing. The local
    // pointer keeps the sheet alive meanwhile.
    sheet_.reset();
    if (!sheet) return;
    if (completed)
        sheet->_completeWithActivityType(activityType());
    else
        sheet->_cancel();
}

std::shared_ptr<UXActivityViewController> UXActivityViewControllerMake(std::vector<UXActivityItem> items,
                                                                      std::vector<UXActivityRef> activities) {
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities(std::move(items));
    // Null entries must go here, because the offering loop dereferences each activity unchecked.
    std::erase(activities, nullptr);
    activitiesOf().of(*sheet) = std::move(activities);
    return sheet;
}

const std::vector<UXActivityRef>& UXActivityViewControllerApplicationActivities(const UXActivityViewController& sheet) {
    static const std::vector<UXActivityRef> none;
    const auto* found = activitiesOf().find(sheet);
    return found ? *found : none;
}

std::vector<UXActivityRef> UXActivityViewControllerOfferedActivities(const UXActivityViewController& sheet) {
    std::vector<UXActivityRef> offered;
    for (const auto& activity : UXActivityViewControllerApplicationActivities(sheet))
        if (activity->canPerformWithActivityItems(sheet.activityItems())) offered.push_back(activity);
    return offered;
}

bool UXActivityViewControllerPerformActivity(UXActivityViewController& sheet, const std::string& activityType) {
    // The loop walks a copy that holds its own references, so the activity outlives its own
    // performActivity call.
    for (const auto& activity : UXActivityViewControllerOfferedActivities(sheet)) {
        if (activity->activityType() != activityType) continue;
        if (sheet.isFinished()) return false;
        // Linked before the work starts, since performActivity may report its finish before it
        // returns.
        activity->sheet_ = std::static_pointer_cast<UXActivityViewController>(sheet.shared_from_this());
        activity->prepareWithActivityItems(sheet.activityItems());
        activity->performActivity();
        return true;
    }
    return false;
}
