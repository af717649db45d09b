#include "platform/ui/UXActivityViewController.h"

#include <algorithm>

#include "platform/ui/UXPresentationController.h"

std::shared_ptr<UXActivityViewController> UXActivityViewController::initWithActivityItemsApplicationActivities(
    std::vector<UXActivityItem> items) {
    auto sheet = std::shared_ptr<UXActivityViewController>(new UXActivityViewController());
    sheet->items_ = std::move(items);
    // The sheet rises over the page that shares, which stays in sight above it (not a full-screen page).
    sheet->setModalPresentationStyle(UXModalPresentationStyleCustom);
    return sheet;
}

bool UXActivityViewController::_completeWithActivityType(const std::string& activityType) {
    if (std::find(excluded_.begin(), excluded_.end(), activityType) != excluded_.end()) return false;
    return finish(activityType);
}

bool UXActivityViewController::_cancel() { return finish(std::nullopt); }

bool UXActivityViewController::finish(const std::optional<std::string>& activityType) {
    if (finished_) return false;
    finished_ = true;
    if (presentingViewController()) dismissViewControllerAnimatedCompletion(true, {});
    // The handler may drop the last reference to the sheet.
    auto keep = std::static_pointer_cast<UXActivityViewController>(shared_from_this());
    if (auto completion = std::move(completion_)) completion(activityType, activityType.has_value());
    return true;
}
