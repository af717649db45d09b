// The app's own session step: the display-type page of a display type,
// pushed onto the selected tab's navigation, for types the data browser
// offers no row into (the activity summary), its chart at a time scope
// (0 year … 4 hour; the one last chosen when absent):
//   {"step": "displayTypePage", "identifier": 9, "timeScope": 3}

#include "health/QVAppDelegate.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

namespace {

std::optional<std::string> displayTypePage(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"identifier", "timeScope"})) return unknown;
    std::optional<std::string> error;
    const auto identifier = KQSessionSteps::number(arguments, "identifier", std::nullopt, error);
    if (!identifier) return error;
    const auto timeScope = KQSessionSteps::number(arguments, "timeScope", -1, error);
    if (!timeScope) return error;
    if (*timeScope != -1 && (*timeScope < 0 || *timeScope > 4)) return std::string("\"timeScope\" must be 0 to 4");
    auto delegate = std::dynamic_pointer_cast<QVAppDelegate>(UXApplication::sharedApplication()->delegate());
    if (!delegate || !delegate->profile() || !delegate->tabBarController()) return std::string("the app has no tabs yet");
    auto type = delegate->profile()->displayTypeController()->displayTypeWithIdentifier(int64_t(*identifier));
    if (!type) return std::string("there is no display type ") + std::to_string(int64_t(*identifier));
    auto navigation = kq::as<UXNavigationController>(delegate->tabBarController()->selectedViewController());
    if (!navigation) return std::string("the selected tab has no navigation");
    if (*timeScope >= 0) delegate->profile()->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScope(*timeScope));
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
