// Session steps that tap by what shows rather than by a point:
//   {"step": "tapText", "text": "Pair"}: the first button, table cell or
//     bar-button item (left, right, back) showing exactly that text;
//   {"step": "tapRow", "section": 0, "row": 2}: that row of the first table
//     the top controller shows.
// The key window's tree is searched first, then each presented controller's.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace {

using StepError = std::optional<std::string>;

// Roots to search, outermost first: the window, then every presented controller's view.
std::vector<std::shared_ptr<UXView>> searchRoots() {
    std::vector<std::shared_ptr<UXView>> roots;
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) return roots;
    roots.push_back(window);
    for (auto controller = window->rootViewController(); controller; controller = controller->presentedViewController())
        if (controller->presentingViewController() && controller->isViewLoaded()) roots.push_back(controller->view());
    return roots;
}

std::shared_ptr<UXView> findView(const std::function<bool(const std::shared_ptr<UXView>&)>& matches) {
    std::function<std::shared_ptr<UXView>(const std::shared_ptr<UXView>&)> inTree = [&](const std::shared_ptr<UXView>& view) {
        if (!view || view->isHidden()) return std::shared_ptr<UXView>();
        if (matches(view)) return view;
        for (const auto& subview : view->subviews())
            if (auto found = inTree(subview)) return found;
        // A table's header and footer show with it though they are not its subviews.
        if (auto table = std::dynamic_pointer_cast<UXTableView>(view))
            for (const auto& extra : {table->tableHeaderView(), table->tableFooterView()})
                if (auto found = inTree(extra)) return found;
        return std::shared_ptr<UXView>();
    };
    for (const auto& root : searchRoots())
        if (auto found = inTree(root)) return found;
    return nullptr;
}

std::shared_ptr<UXTableView> enclosingTable(const std::shared_ptr<UXView>& view) {
    for (auto up = view ? view->superview() : nullptr; up; up = up->superview())
        if (auto table = std::dynamic_pointer_cast<UXTableView>(up)) return table;
    return nullptr;
}

// Bar-button items of every navigation controller on the way down from the window's root.
std::shared_ptr<UXBarButtonItem> findBarButton(const std::string& text) {
    auto window = UXApplication::sharedApplication()->keyWindow();
    std::function<std::shared_ptr<UXBarButtonItem>(const std::shared_ptr<UXViewController>&)> inControllers =
        [&](const std::shared_ptr<UXViewController>& controller) -> std::shared_ptr<UXBarButtonItem> {
        if (!controller) return nullptr;
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller))
            if (auto top = navigation->topViewController()) {
                const auto& item = top->navigationItem();
                for (const auto& button : {item->leftBarButtonItem(), item->rightBarButtonItem(), item->backBarButtonItem()})
                    if (button && button->title() == text) return button;
            }
        for (const auto& child : controller->childViewControllers())
            if (auto found = inControllers(child)) return found;
        return inControllers(controller->presentedViewController());
    };
    return window ? inControllers(window->rootViewController()) : nullptr;
}

StepError tapText(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"text"})) return error;
    StepError error;
    auto text = KQSessionSteps::string(step, "text", error);
    if (error) return error;
    if (!text) return std::string("give the \"text\" to tap");
    auto view = findView([&](const std::shared_ptr<UXView>& v) {
        if (auto button = std::dynamic_pointer_cast<UXButton>(v))
            return button->isEnabled() && button->titleForState(UXControlState::Normal) == *text;
        if (auto cell = std::dynamic_pointer_cast<UXTableViewCell>(v)) return cell->textLabel() && cell->textLabel()->text() == *text;
        return false;
    });
    if (auto button = std::dynamic_pointer_cast<UXButton>(view)) {
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        return std::nullopt;
    }
    if (auto cell = std::dynamic_pointer_cast<UXTableViewCell>(view)) {
        auto table = enclosingTable(cell);
        auto path = table ? table->indexPathForCell(*cell) : std::nullopt;
        if (!path || !UXTestDriver::selectRow(*table, *path)) return "the cell \"" + *text + "\" cannot be selected";
        return std::nullopt;
    }
    // Rows of the tables that show, whether or not their cells were laid out yet.
    std::optional<std::pair<std::shared_ptr<UXTableView>, UXIndexPath>> row;
    findView([&](const std::shared_ptr<UXView>& v) {
        auto shownTable = std::dynamic_pointer_cast<UXTableView>(v);
        if (!shownTable) return false;
        for (int64_t s = 0; s < shownTable->numberOfSections(); ++s)
            for (int64_t r = 0; r < shownTable->numberOfRowsInSection(s); ++r) {
                const auto path = UXIndexPath::indexPathForRowInSection(r, s);
                auto cell = shownTable->cellForRowAtIndexPath(path);
                if (cell && cell->textLabel() && cell->textLabel()->text() == *text) {
                    row = {shownTable, path};
                    return true;
                }
            }
        return false;
    });
    if (row) {
        if (!UXTestDriver::selectRow(*row->first, row->second)) return "the cell \"" + *text + "\" cannot be selected";
        return std::nullopt;
    }
    if (auto item = findBarButton(*text)) {
        if (!UXTestDriver::tapBarButton(*item)) return "the bar button \"" + *text + "\" did nothing";
        return std::nullopt;
    }
    return "nothing showing \"" + *text + "\" can be tapped";
}

StepError tapRow(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"section", "row"})) return error;
    StepError error;
    auto section = KQSessionSteps::number(step, "section", 0, error);
    if (error) return error;
    auto row = KQSessionSteps::number(step, "row", std::nullopt, error);
    if (error) return error;
    if (*section < 0 || *row < 0 || std::floor(*section) != *section || std::floor(*row) != *row)
        return std::string("\"section\" and \"row\" must be whole numbers from 0");
    auto table = std::dynamic_pointer_cast<UXTableView>(
        findView([](const std::shared_ptr<UXView>& v) { return std::dynamic_pointer_cast<UXTableView>(v) != nullptr; }));
    if (!table) return std::string("no table shows");
    const UXIndexPath path = UXIndexPath::indexPathForRowInSection(int64_t(*row), int64_t(*section));
    if (!UXTestDriver::selectRow(*table, path)) return "the table has no selectable row " + std::to_string(int64_t(*row)) +
                                                       " in section " + std::to_string(int64_t(*section));
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("tapText", tapText);
    KQSessionSteps::registerStep("tapRow", tapRow);
    return true;
}();

}  // namespace
