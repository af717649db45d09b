// The app's session steps for pictures of screens no button opens:
//   {"step": "internalScreen", "name": "QVChartExperimentsViewController"}
// pushes the chart experiments screen on the shown navigation stack (the class name of one experiment chart: that chart on its sample data;
// "QVColorPaletteShowcase" the activity palette's swatches, "QVReportShowcase" the report page; "QVFeatureSetupShowcase"
// presents the feature-setup card from the window's root);

#include <optional>
#include <string>

#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/Internal/QVInternalShowcases.h"
#include "health/QVAppDelegate.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

namespace {

std::shared_ptr<UXNavigationController> shownNavigation() {
    auto window = UXApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (auto tabs = kq::as<UXTabBarController>(root)) root = tabs->selectedViewController();
    return kq::as<UXNavigationController>(root);
}

std::optional<std::string> internalScreen(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"name"})) return unknown;
    std::optional<std::string> error;
    const auto name = KQSessionSteps::string(arguments, "name", error);
    if (error) return error;
    if (!name) return std::string("needs a name");
    auto app = kq::as<QVAppDelegate>(std::dynamic_pointer_cast<KQObject>(UXApplication::sharedApplication()->delegate()));
    auto navigation = shownNavigation();
    if (!app || !navigation) return std::string("no navigation is shown");
    std::shared_ptr<UXViewController> screen;
    if (*name == "QVFeatureSetupShowcase") {
        auto root = UXApplication::sharedApplication()->keyWindow()->rootViewController();
        root->presentViewControllerAnimatedCompletion(QVFeatureSetupShowcaseViewController::init(), true, nullptr);
        return std::nullopt;
    }
    if (*name == "QVColorPaletteShowcase")
        screen = QVColorPaletteShowcaseViewController::initWithProfileCategoryIdentifier(app->profile(), XJDisplayCategoryIdentifierFitness);
    else if (*name == "QVReportShowcase")
        screen = QVReportShowcaseViewController::initWithProfile(app->profile());
    else if (*name == "QVChartExperimentsViewController")
        screen = QVChartExperimentsViewController::initWithStyleProfile(UXTableViewStyle::Grouped, app->profile());
    else
        screen = QVChartExperimentsViewController::experimentChartNamedProfile(*name, app->profile());
    if (!screen) return "no internal screen named " + *name;
    navigation->pushViewControllerAnimated(screen, false);
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("internalScreen", "pushes the internal screen \"name\" (an experiment chart or showcase)", internalScreen);
    return true;
}();

}  // namespace
