// The app's own session step: the display-type page of a display type,
// pushed onto the selected tab's navigation, for types the data browser
// offers no row into (the activity summary), its chart at a time scope
// (0 year … 4 hour; the one last chosen when absent), showing the time
// around "date" (seconds since 2001-01-01 UTC; now when absent):
//   {"step": "displayTypePage", "identifier": 9, "timeScope": 3, "date": 725500800}
// and a finger on the chart that shows (a table passes no touches into its
// cells, where charts sit): down at "x", then moved to "toX" when given
// (selecting the range between), lifted when "lift" is true; x in the chart's
// own points:
//   {"step": "chartTouch", "x": 250, "toX": 330}
// and a tap on the shown chart's controls, for the same reason: the time
// scope's segment showing "scope", the context tile whose title is "tile",
// or the info button on the tile titled "info" (a tap sends what the
// control sends when a finger lifts on it, so the control's own state moves):
//   {"step": "chartTap", "scope": "W"}, {"step": "chartTap", "tile": "Resting"}

#include <functional>
#include <string>
#include <vector>

#include "health/QVAppDelegate.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/InteractiveCharts/QVTimeScopeControl.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSegmentedControl.h"
#include "platform/ui/UXTableView.h"

namespace {

std::optional<std::string> displayTypePage(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"identifier", "timeScope", "date"})) return unknown;
    std::optional<std::string> error;
    const auto identifier = KQSessionSteps::number(arguments, "identifier", std::nullopt, error);
    if (!identifier) return error;
    const auto timeScope = KQSessionSteps::number(arguments, "timeScope", -1, error);
    if (!timeScope) return error;
    if (*timeScope != -1 && (*timeScope < 0 || *timeScope > 4)) return std::string("\"timeScope\" must be 0 to 4");
    std::optional<KQDate> date;
    if (arguments.contains("date")) {
        const auto seconds = KQSessionSteps::number(arguments, "date", std::nullopt, error);
        if (!seconds) return error;
        date = KQDate(*seconds);
    }
    auto delegate = std::dynamic_pointer_cast<QVAppDelegate>(UXApplication::sharedApplication()->delegate());
    if (!delegate || !delegate->profile() || !delegate->tabBarController()) return std::string("the app has no tabs yet");
    auto type = delegate->profile()->displayTypeController()->displayTypeWithIdentifier(int64_t(*identifier));
    if (!type) return std::string("there is no display type ") + std::to_string(int64_t(*identifier));
    auto navigation = kq::as<UXNavigationController>(delegate->tabBarController()->selectedViewController());
    if (!navigation) return std::string("the selected tab has no navigation");
    if (*timeScope >= 0) delegate->profile()->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScope(*timeScope));
    auto category = delegate->profile()->displayCategoryController()->categoryWithID(type->categoryIdentifier());
    navigation->pushViewControllerAnimated(
        QVDisplayTypeDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(type, category, delegate->profile(), date),
        false);
    return std::nullopt;
}

// The first shown view of the kind in the tree, a table's cells included (they are not in the view tree).
template <class T>
std::shared_ptr<T> shownView(const std::shared_ptr<UXView>& view, const std::function<bool(const T&)>& matches = nullptr) {
    if (!view || view->isHidden()) return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(view); found && (!matches || matches(*found))) return found;
    for (const auto& subview : view->subviews())
        if (auto found = shownView<T>(subview, matches)) return found;
    if (auto table = std::dynamic_pointer_cast<UXTableView>(view))
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row)
                if (auto found = shownView<T>(table->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, section)), matches))
                    return found;
    return nullptr;
}

std::shared_ptr<XJGraphView> shownChart(const std::shared_ptr<UXView>& view) { return shownView<XJGraphView>(view); }

// The texts of the labels a tile shows, first the title.
std::vector<std::string> tileTexts(const UXView& tile) {
    std::vector<std::string> texts;
    for (const auto& part : tile.subviews())
        if (auto label = std::dynamic_pointer_cast<UXLabel>(part)) texts.push_back(label->text().value_or(""));
    return texts;
}

std::optional<std::string> chartTap(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"scope", "tile", "info"})) return unknown;
    std::optional<std::string> error;
    const auto scope = KQSessionSteps::string(arguments, "scope", error);
    const auto tile = KQSessionSteps::string(arguments, "tile", error);
    const auto info = KQSessionSteps::string(arguments, "info", error);
    if (error) return error;
    if (int(scope.has_value()) + int(tile.has_value()) + int(info.has_value()) != 1) return std::string("give one of \"scope\", \"tile\" or \"info\"");
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (scope) {
        auto segments = shownView<UXSegmentedControl>(window, [&](const UXSegmentedControl& control) {
            return kq::as<QVTimeScopeControl>(control.superview().get()) != nullptr;
        });
        if (!segments) return std::string("no chart's time scopes show");
        for (size_t index = 0; index < segments->numberOfSegments(); ++index)
            if (segments->titleForSegmentAtIndex(index) == *scope) {
                segments->_selectSegmentAsUser(int64_t(index));
                return std::nullopt;
            }
        return "no time scope \"" + *scope + "\" shows";
    }
    const std::string& title = tile ? *tile : *info;
    auto strip = shownView<XJDisplayTypeContextView>(window);
    if (!strip) return std::string("no context tiles show");
    for (size_t index = 0; index < strip->tiles().size(); ++index) {
        const auto texts = tileTexts(*strip->tiles()[index]);
        if (texts.empty() || texts.front() != title) continue;
        if (tile) {
            strip->tiles()[index]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            return std::nullopt;
        }
        const auto& button = strip->infoButtons()[index];
        if (!button) return "the tile \"" + title + "\" has no info button";
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        return std::nullopt;
    }
    return "no context tile \"" + title + "\" shows";
}

std::optional<std::string> chartTouch(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"x", "toX", "lift"})) return unknown;
    std::optional<std::string> error;
    const auto x = KQSessionSteps::number(arguments, "x", std::nullopt, error);
    if (!x) return error;
    const auto toX = KQSessionSteps::number(arguments, "toX", *x, error);
    if (!toX) return error;
    const KQValue lift = arguments.get("lift");
    if (!lift.isNil() && !lift.isBool()) return std::string("\"lift\" is true or false");
    auto chart = shownChart(UXApplication::sharedApplication()->keyWindow());
    if (!chart) return std::string("no chart shows");
    chart->_selectAtScreenX(*x, true);
    if (*toX != *x) chart->_selectAtScreenX(*toX, false);
    if (lift.isBool() && lift.boolValue()) chart->_endSelection();
    return std::nullopt;
}

const bool registered = [] {
    KQSessionSteps::registerStep("displayTypePage", "opens the data type page \"identifier\" at \"timeScope\" and \"date\"", displayTypePage);
    KQSessionSteps::registerStep("chartTouch", "a finger on the shown chart at \"x\", moved to \"toX\", lifted with \"lift\"", chartTouch);
    KQSessionSteps::registerStep("chartTap", "taps the shown chart's time scope \"scope\", context tile \"tile\" or that tile's \"info\" button",
                                 chartTap);
    return true;
}();

}  // namespace
