// Session steps that act on or report what shows rather than points:
//   {"step": "tapText", "text": "Pair"}: the first button (by its title, or
//     the text drawn on its image), table cell or
//     bar-button item (left, right, back) showing exactly that text; a system
//     item without a title by its report name ("system 1" for Cancel), any
//     other untitled item by its class name; an empty text field by its
//     placeholder, which starts editing as a tap on it does; last, a row
//     whose cell shows the text in any label of its own;
//   {"step": "tapRow", "section": 0, "row": 2}: that row of the first table
//     the top controller shows (the frontmost page's, a presented one before its presenter);
//   {"step": "barItems"}: adds to the report, for every navigation controller
//     that shows, its top controller, the title and the bar-button items
//     (custom views by class and the texts they show), one line each, since
//     the bar is not part of the view tree;
//   {"step": "tableRows"}: adds to the report every table that shows, with
//     its sections' header texts and each row's label texts;
//   {"step": "rowImage", "section": 0, "row": 2}: adds "row image section=0
//     row=2 pixels=58x58" to the report for the image the row's own image view
//     holds, in the table tapRow would tap, and fails while it holds none (with
//     waitFor's "check", it waits for an image another process supplies);
//   {"step": "search", "text": "ste"}: activates the search controller of the
//     first showing top controller that has one and types the text;
//     {"step": "search"} without a text dismisses it;
//   {"step": "tapLink", "text": "Privacy"}: taps the link run showing that
//     text in a text view that shows, a table's section headers and footers
//     included (the text view's delegate decides what it opens).
// A bar-button item with a view of its own is tapped by the text it shows.
// The key window's tree is searched first, then each presented controller's;
// hidden and faded-out views (alpha below 0.01) show nothing there.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAppearanceRecord.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSearchController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextView.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace kq::detail {
// The report's quoting of texts (the session player's).
std::string quoted(const std::string& text);
}  // namespace kq::detail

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

// The first view that matches, in the window's tree first or, with `topFirst`, front first, so a
// page under a presented form is not taken for the form.
std::shared_ptr<UXView> findView(const std::function<bool(const std::shared_ptr<UXView>&)>& matches, bool topFirst = false) {
    std::function<std::shared_ptr<UXView>(const std::shared_ptr<UXView>&)> inTree = [&](const std::shared_ptr<UXView>& view) {
        if (!view || view->isHidden() || UXAppearanceRecord::isFadedOut(*view)) return std::shared_ptr<UXView>();
        if (matches(view)) return view;
        for (const auto& subview : view->subviews())
            if (auto found = inTree(subview)) return found;
        // A table's header and footer show with it though they are not its subviews.
        if (auto table = std::dynamic_pointer_cast<UXTableView>(view))
            for (const auto& extra : {table->tableHeaderView(), table->tableFooterView()})
                if (auto found = inTree(extra)) return found;
        return std::shared_ptr<UXView>();
    };
    auto roots = searchRoots();
    if (topFirst && !roots.empty()) {
        // A presented view lies on the window above the presenter's: the window's subviews front first.
        std::vector<std::shared_ptr<UXView>> front(roots.front()->subviews().rbegin(), roots.front()->subviews().rend());
        roots.erase(roots.begin());
        std::reverse(roots.begin(), roots.end());
        roots.insert(roots.end(), front.begin(), front.end());
    }
    for (const auto& root : roots)
        if (auto found = inTree(root)) return found;
    return nullptr;
}

std::shared_ptr<UXTableView> enclosingTable(const std::shared_ptr<UXView>& view) {
    for (auto up = view ? view->superview() : nullptr; up; up = up->superview())
        if (auto table = std::dynamic_pointer_cast<UXTableView>(up)) return table;
    return nullptr;
}

// The texts the labels of a bar item's own view show, outermost first.
std::vector<std::string> shownTexts(const std::shared_ptr<UXView>& view) {
    std::vector<std::string> texts;
    std::function<void(const std::shared_ptr<UXView>&)> inTree = [&](const std::shared_ptr<UXView>& v) {
        if (!v || v->isHidden() || UXAppearanceRecord::isFadedOut(*v)) return;
        if (auto label = std::dynamic_pointer_cast<UXLabel>(v)) {
            std::string text = label->text().value_or("");
            if (text.empty() && label->attributedText()) text = label->attributedText()->string();
            if (!text.empty()) texts.push_back(text);
        }
        for (const auto& subview : v->subviews()) inTree(subview);
    };
    inTree(view);
    return texts;
}

// The items of the top controller's navigation item: left, the right ones (rightmost first), back.
std::vector<std::shared_ptr<UXBarButtonItem>> barItems(const UXNavigationController& navigation) {
    std::vector<std::shared_ptr<UXBarButtonItem>> items;
    auto top = navigation.topViewController();
    if (!top) return items;
    const auto& item = top->navigationItem();
    if (item->leftBarButtonItem()) items.push_back(item->leftBarButtonItem());
    for (const auto& right : item->rightBarButtonItems())
        if (right) items.push_back(right);
    if (item->backBarButtonItem()) items.push_back(item->backBarButtonItem());
    return items;
}

// Every navigation controller on the way down from the window's root, presented ones included.
void forEachNavigationController(const std::function<bool(UXNavigationController&)>& visit) {
    auto window = UXApplication::sharedApplication()->keyWindow();
    std::function<bool(const std::shared_ptr<UXViewController>&)> inControllers = [&](const std::shared_ptr<UXViewController>& controller) {
        if (!controller) return false;
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller))
            if (visit(*navigation)) return true;
        for (const auto& child : controller->childViewControllers())
            if (inControllers(child)) return true;
        return inControllers(controller->presentedViewController());
    };
    if (window) inControllers(window->rootViewController());
}

// A bar-button item without a title or a view of its own: a system item by its number, any other by its class.
std::string untitledName(const UXBarButtonItem& button) {
    if (button.systemItem()) return "system " + std::to_string(static_cast<int64_t>(*button.systemItem()));
    return button.className();
}

std::shared_ptr<UXBarButtonItem> findBarButton(const std::string& text) {
    std::shared_ptr<UXBarButtonItem> found;
    forEachNavigationController([&](UXNavigationController& navigation) {
        for (const auto& button : barItems(navigation)) {
            const auto texts = button->customView() ? shownTexts(button->customView()) : std::vector<std::string>{};
            // An item without a title goes by the name the bar report gives it.
            const bool named = button->title().empty() && (button->systemItem() || !button->customView()) && text == untitledName(*button);
            if (button->title() == text || named || std::find(texts.begin(), texts.end(), text) != texts.end()) {
                found = button;
                return true;
            }
        }
        return false;
    });
    return found;
}

StepError reportBarItems(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {})) return error;
    std::string out;
    forEachNavigationController([&](UXNavigationController& navigation) {
        auto top = navigation.topViewController();
        if (!top || !navigation.isViewLoaded() || !navigation.view()->window()) return false;
        out += "navigation top=" + top->className() + " title=" + kq::detail::quoted(top->navigationItem()->title()) + " items=";
        const auto items = barItems(navigation);
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& button = items[i];
            std::string shown = button->title();
            if (button->customView()) {
                shown = button->customView()->className();
                const auto texts = shownTexts(button->customView());
                for (size_t t = 0; t < texts.size(); ++t) shown += (t ? "," : "[") + texts[t] + (t + 1 == texts.size() ? "]" : "");
            } else if (shown.empty()) {
                shown = untitledName(*button);
            }
            out += (i ? " | " : "") + shown + (button->isEnabled() ? "" : " (disabled)");
        }
        out += "\n";
        return false;
    });
    KQSessionSteps::appendToReport(out);
    return std::nullopt;
}

StepError tapText(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"text"})) return error;
    StepError error;
    auto text = KQSessionSteps::string(step, "text", error);
    if (error) return error;
    if (!text) return std::string("give the \"text\" to tap");
    auto view = findView([&](const std::shared_ptr<UXView>& v) {
        if (auto button = std::dynamic_pointer_cast<UXButton>(v))
            return button->isEnabled() && UXSession::buttonShowsText(*button, *text);
        if (auto cell = std::dynamic_pointer_cast<UXTableViewCell>(v)) return cell->textLabel() && cell->textLabel()->text() == *text;
        if (auto field = std::dynamic_pointer_cast<UXTextField>(v)) return field->text().empty() && field->placeholder() == *text;
        return false;
    });
    if (auto field = std::dynamic_pointer_cast<UXTextField>(view)) {
        if (!field->becomeFirstResponder()) return "the field \"" + *text + "\" does not take editing";
        return std::nullopt;
    }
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
    auto selectRowWhere = [&](const std::function<bool(const std::shared_ptr<UXTableViewCell>&)>& matches) -> std::optional<StepError> {
        std::optional<std::pair<std::shared_ptr<UXTableView>, UXIndexPath>> row;
        findView([&](const std::shared_ptr<UXView>& v) {
            auto shownTable = std::dynamic_pointer_cast<UXTableView>(v);
            if (!shownTable) return false;
            for (int64_t s = 0; s < shownTable->numberOfSections(); ++s)
                for (int64_t r = 0; r < shownTable->numberOfRowsInSection(s); ++r) {
                    const auto path = UXIndexPath::indexPathForRowInSection(r, s);
                    if (auto cell = shownTable->cellForRowAtIndexPath(path); cell && matches(cell)) {
                        row = {shownTable, path};
                        return true;
                    }
                }
            return false;
        });
        // Not found: nullopt; found: the step's outcome.
        if (!row) return std::nullopt;
        if (!UXTestDriver::selectRow(*row->first, row->second))
            return std::optional<StepError>(std::in_place, "the cell \"" + *text + "\" cannot be selected");
        return std::optional<StepError>(std::in_place, std::nullopt);
    };
    if (auto selected = selectRowWhere([&](const auto& cell) { return cell->textLabel() && cell->textLabel()->text() == *text; }))
        return *selected;
    if (auto item = findBarButton(*text)) {
        if (!UXTestDriver::tapBarButton(*item)) return "the bar button \"" + *text + "\" did nothing";
        return std::nullopt;
    }
    // Last, a row whose cell shows the text in a label of its own (a custom cell).
    if (auto selected = selectRowWhere([&](const auto& cell) {
            const auto texts = shownTexts(cell);
            return std::find(texts.begin(), texts.end(), *text) != texts.end();
        }))
        return *selected;
    return "nothing showing \"" + *text + "\" can be tapped";
}

// The first table the top controller shows, and the row the step's "section" (0 when not given) and "row" name.
StepError tableRow(const KQDictionary& step, std::shared_ptr<UXTableView>& table, UXIndexPath& path) {
    StepError error;
    auto section = KQSessionSteps::number(step, "section", 0, error);
    if (error) return error;
    auto row = KQSessionSteps::number(step, "row", std::nullopt, error);
    if (error) return error;
    if (*section < 0 || *row < 0 || std::floor(*section) != *section || std::floor(*row) != *row)
        return std::string("\"section\" and \"row\" must be whole numbers from 0");
    table = std::dynamic_pointer_cast<UXTableView>(
        findView([](const std::shared_ptr<UXView>& v) { return std::dynamic_pointer_cast<UXTableView>(v) != nullptr; }, true));
    if (!table) return std::string("no table shows");
    path = UXIndexPath::indexPathForRowInSection(int64_t(*row), int64_t(*section));
    return std::nullopt;
}

StepError tapRow(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"section", "row"})) return error;
    std::shared_ptr<UXTableView> table;
    UXIndexPath path = UXIndexPath::indexPathForRowInSection(0, 0);
    if (auto error = tableRow(step, table, path)) return error;
    if (!UXTestDriver::selectRow(*table, path)) return "the table has no selectable row " + std::to_string(path.row) +
                                                       " in section " + std::to_string(path.section);
    return std::nullopt;
}

StepError rowImage(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"section", "row"})) return error;
    std::shared_ptr<UXTableView> table;
    UXIndexPath path = UXIndexPath::indexPathForRowInSection(0, 0);
    if (auto error = tableRow(step, table, path)) return error;
    const std::string where = "section=" + std::to_string(path.section) + " row=" + std::to_string(path.row);
    auto cell = table->cellForRowAtIndexPath(path);
    if (!cell) return "no row shows at " + where;
    const UXImageRef image = cell->imageView()->image();
    auto bitmap = image ? image->bitmap() : nullptr;
    if (!bitmap) return "the row at " + where + " shows no image";
    KQSessionSteps::appendToReport("row image " + where + " pixels=" + std::to_string(bitmap->width) + "x" +
                                   std::to_string(bitmap->height) + "\n");
    return std::nullopt;
}

// The tables that show, their sections' header texts, each row's label texts and the footer
// texts of sections that have them, since a table's cells are not part of the view tree.
StepError reportTableRows(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {})) return error;
    std::string out;
    auto join = [](const std::vector<std::string>& texts) {
        std::string joined;
        for (size_t i = 0; i < texts.size(); ++i) joined += (i ? " | " : "") + texts[i];
        return kq::detail::quoted(joined);
    };
    findView([&](const std::shared_ptr<UXView>& v) {
        auto table = std::dynamic_pointer_cast<UXTableView>(v);
        if (!table) return false;
        out += "table rows sections=" + std::to_string(table->numberOfSections()) + "\n";
        for (int64_t section = 0; section < table->numberOfSections(); ++section) {
            std::vector<std::string> header = shownTexts(table->headerViewForSection(section));
            if (auto title = table->titleForHeaderInSection(section); title && std::find(header.begin(), header.end(), *title) == header.end())
                header.insert(header.begin(), *title);
            out += "  section " + std::to_string(section) + " header=" + join(header) + "\n";
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                auto cell = table->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, section));
                out += "    row " + std::to_string(row) + " " + join(shownTexts(cell)) + "\n";
            }
            std::vector<std::string> footer = shownTexts(table->footerViewForSection(section));
            if (auto title = table->titleForFooterInSection(section); title && !title->empty() &&
                                                                      std::find(footer.begin(), footer.end(), *title) == footer.end())
                footer.insert(footer.begin(), *title);
            if (!footer.empty()) out += "  section " + std::to_string(section) + " footer=" + join(footer) + "\n";
        }
        return false;
    });
    KQSessionSteps::appendToReport(out);
    return std::nullopt;
}

StepError search(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"text"})) return error;
    StepError error;
    auto text = KQSessionSteps::string(step, "text", error);
    if (error) return error;
    std::shared_ptr<UXSearchController> controller;
    forEachNavigationController([&](UXNavigationController& navigation) {
        auto top = navigation.topViewController();
        if (!top || !navigation.isViewLoaded() || !navigation.view()->window()) return false;
        controller = UXNavigationItemSearchController(*top->navigationItem());
        return controller != nullptr;
    });
    if (!controller) return std::string("no showing page has a search controller");
    if (!text) {
        controller->setActive(false);
        return std::nullopt;
    }
    controller->setActive(true);
    // The bar sits in the navigation bar, outside the view tree: the keys go to it directly.
    if (!UXTestDriver::typeText(*text)) controller->searchBar()->insertText(*text);
    return std::nullopt;
}

StepError tapLink(const KQDictionary& step) {
    if (auto error = KQSessionSteps::unknownArgument(step, {"text"})) return error;
    StepError error;
    auto text = KQSessionSteps::string(step, "text", error);
    if (error) return error;
    if (!text) return std::string("\"text\" names the link");
    std::optional<StepError> outcome;
    std::vector<std::string> seen;
    // Whether the view is a text view with that link, which is then tapped.
    auto tapOne = [&](const std::shared_ptr<UXView>& v) {
        auto textView = std::dynamic_pointer_cast<UXTextView>(v);
        if (!textView || !textView->attributedText()) return false;
        const auto shown = textView->attributedText();
        for (size_t index = 0; index < shown->length(); ++index) {
            auto link = textView->linkAtIndex(index);
            if (!link) continue;
            seen.push_back(shown->substringWithRange(link->second));
            if (seen.back() == *text) {
                textView->_interactWithLinkAtIndex(index, UXTextItemInteraction::InvokeDefaultAction);
                outcome.emplace(std::nullopt);
                return true;
            }
            index = link->second.end() - 1;
        }
        return false;
    };
    // Section headers and footers are not in the view tree.
    std::function<bool(const std::shared_ptr<UXView>&)> tapIn = [&](const std::shared_ptr<UXView>& v) {
        if (!v || v->isHidden()) return false;
        if (tapOne(v)) return true;
        for (const auto& subview : v->subviews())
            if (tapIn(subview)) return true;
        return false;
    };
    findView([&](const std::shared_ptr<UXView>& v) {
        if (tapOne(v)) return true;
        auto table = std::dynamic_pointer_cast<UXTableView>(v);
        if (!table) return false;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            if (tapIn(table->headerViewForSection(section)) || tapIn(table->footerViewForSection(section))) return true;
        return false;
    });
    if (outcome) return *outcome;
    std::string links;
    for (const auto& link : seen) links += (links.empty() ? " (links: \"" : ", \"") + link + "\"";
    return "no link showing \"" + *text + "\"" + (links.empty() ? std::string() : links + ")");
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("tapLink", "taps the link showing \"text\" in a text view or a table's header or footer", tapLink);
    KQSessionSteps::registerStep("search", "types \"text\" into the search controller of the first page that has one", search);
    KQSessionSteps::registerStep("tapText", "taps the first button, cell, bar item or empty field showing exactly \"text\"", tapText);
    KQSessionSteps::registerStep("tapRow", "taps row \"row\" of section \"section\" of the table on top", tapRow);
    KQSessionSteps::registerStep("barItems", "adds each shown navigation bar's title and items to the report", reportBarItems);
    KQSessionSteps::registerStep("tableRows", "adds every shown table's section headers and row texts to the report", reportTableRows);
    KQSessionSteps::registerStep("rowImage", "adds the size of the image in a row's image view to the report; fails while none", rowImage);
    return true;
}();

}  // namespace
