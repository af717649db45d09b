// The app's own session step: the display-type page of a display type,
// pushed onto the selected tab's navigation, for types the data browser
// offers no row into (the activity summary):
//   {"step": "displayTypePage", "identifier": 9}

#include "health/QVAppDelegate.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

namespace {

std::optional<std::string> displayTypePage(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"identifier"})) return unknown;
    std::optional<std::string> error;
    const auto identifier = KQSessionSteps::number(arguments, "identifier", std::nullopt, error);
    if (!identifier) return error;
    auto delegate = std::dynamic_pointer_cast<QVAppDelegate>(UXApplication::sharedApplication()->delegate());
    if (!delegate || !delegate->profile() || !delegate->tabBarController()) return std::string("the app has no tabs yet");
    auto type = delegate->profile()->displayTypeController()->displayTypeWithIdentifier(int64_t(*identifier));
    if (!type) return std::string("there is no display type ") + std::to_string(int64_t(*identifier));
    auto navigation = kq::as<UXNavigationController>(delegate->tabBarController()->selectedViewController());
    if (!navigation) return std::string("the selected tab has no navigation");
    auto category = delegate->profile()->displayCategoryController()->categoryWithID(type->categoryIdentifier());
    navigation->pushViewControllerAnimated(
        QVDisplayTypeDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(type, category, delegate->profile(), std::nullopt),
        false);
    return std::nullopt;
}

const bool registered = [] {
    KQSessionSteps::registerStep("displayTypePage", displayTypePage);
    return true;
}();

}  // namespace
