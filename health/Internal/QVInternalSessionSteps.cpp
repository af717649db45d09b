// The app's session steps for pictures of screens no button opens:
//   {"step": "internalScreen", "name": "QVChartExperimentsViewController"}
// pushes the chart experiments screen on the shown navigation stack (the class name of one experiment chart: that chart on its sample data;
// "QVColorPaletteShowcase" the activity palette's swatches, "QVReportShowcase" the report page; "QVFeatureSetupShowcase"
// presents the feature-setup card from the window's root);
//   {"step": "heartRoom", "timeScope": 2, "context": 3, "info": 3, "session": 0}
// drives the shown heart room, every key optional, applied in that order: zoom
// the chart to a scope over the interval that ends today, select a context
// item, tap an item's info button, open a row of the shown session list.

#include <optional>
#include <string>

#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/Internal/QVInternalShowcases.h"
#include "health/QVAppDelegate.h"
#include "health/ViewControllers/Rooms/QVHeartRateSession.h"
#include "health/ViewControllers/Rooms/QVHeartRoomViewController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJValueRange.h"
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

template <class T>
std::shared_ptr<T> shownOnStack() {
    auto navigation = shownNavigation();
    if (!navigation) return nullptr;
    const auto stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto found = kq::as<T>(*it)) return found;
    return nullptr;
}

XJValueRangeRef intervalEndingToday(XJTimeScope scope) {
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate end = *calendar->dateByAddingUnit(KQCalendarUnitDay, 1, calendar->startOfDayForDate(KQDate::now()));
    const int64_t days = scope == XJTimeScopeWeek ? 7 : scope == XJTimeScopeMonth ? 30 : scope == XJTimeScopeYear ? 365 : 1;
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(*calendar->dateByAddingUnit(KQCalendarUnitDay, -days, end)), KQValue(end));
}

std::optional<std::string> heartRoom(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"timeScope", "context", "info", "session"})) return unknown;
    std::optional<std::string> error;
    const auto scope = KQSessionSteps::number(arguments, "timeScope", -1, error);
    const auto context = KQSessionSteps::number(arguments, "context", -1, error);
    const auto info = KQSessionSteps::number(arguments, "info", -1, error);
    const auto session = KQSessionSteps::number(arguments, "session", -1, error);
    if (error) return error;
    auto room = shownOnStack<QVHeartRoomViewController>();
    if (!room) return std::string("no heart room is shown");
    if (*scope >= 0) room->didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope(*scope), XJTimeScope(*scope), intervalEndingToday(XJTimeScope(*scope)));
    if (*context >= 0) {
        auto view = XJDisplayTypeContextView::init();
        room->displayTypeContextViewDidSelectItemAtIndex(*view, int64_t(*context));
    }
    if (*info >= 0) room->contextViewDidTapOnInfoButtonAtIndex(int64_t(*info));
    if (*session >= 0) {
        auto list = shownOnStack<QVHeartRateSessionListViewController>();
        if (!list) return std::string("no session list is shown");
        if (int64_t(*session) >= int64_t(list->sessions().size())) return std::string("no such session");
        list->_pushControllerForSession(list->sessions()[size_t(*session)]);
    }
    return std::nullopt;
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
        screen = QVColorPaletteShowcaseViewController::initWithProfileCategoryIdentifier(app->profile(), 2);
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
    KQSessionSteps::registerStep("heartRoom", "drives the heart room: \"timeScope\", \"context\", \"info\", \"session\"", heartRoom);
    return true;
}();

}  // namespace
