#pragma once

// An app's own service on the share sheet: its type, category, title and
// image, whether it takes the sheet's items, its preparation and its work,
// and the report that it finished, which closes the sheet and runs the
// sheet's completion with the activity's type. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXActivityViewController.h"

enum class UXActivityCategory : int64_t { Action = 0, Share = 1 };

class UXActivity : public KQObject {
    KQ_CLASS(UXActivity, KQObject)

public:
    static UXActivityCategory activityCategory() { return UXActivityCategory::Action; }
    virtual UXActivityCategory category() const { return activityCategory(); }
    virtual std::string activityType() const = 0;
    virtual std::string activityTitle() const = 0;
    virtual UXImageRef activityImage() const { return nullptr; }
    virtual bool canPerformWithActivityItems(const std::vector<UXActivityItem>& items) const = 0;
    virtual void prepareWithActivityItems(const std::vector<UXActivityItem>&) {}
    virtual void performActivity() = 0;
    // Closes the sheet that runs the activity; `completed` false reports a cancel. Once.
    void activityDidFinish(bool completed);

protected:
    UXActivity() = default;

private:
    friend bool UXActivityViewControllerPerformActivity(UXActivityViewController& sheet, const std::string& activityType);
    std::weak_ptr<UXActivityViewController> sheet_;
};
using UXActivityRef = std::shared_ptr<UXActivity>;

// A sheet offering `activities` besides the built-in services.
std::shared_ptr<UXActivityViewController> UXActivityViewControllerMake(std::vector<UXActivityItem> items,
                                                                      std::vector<UXActivityRef> activities);
const std::vector<UXActivityRef>& UXActivityViewControllerApplicationActivities(const UXActivityViewController& sheet);
// The activities the sheet shows: those that take its items.
std::vector<UXActivityRef> UXActivityViewControllerOfferedActivities(const UXActivityViewController& sheet);
// Test face: the person picked that offered activity; it is prepared and
// performed, and finishes the sheet when it reports. False when no offered
// activity has that type or the sheet has finished.
bool UXActivityViewControllerPerformActivity(UXActivityViewController& sheet, const std::string& activityType);
