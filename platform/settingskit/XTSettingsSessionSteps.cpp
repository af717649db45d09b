/*
 * Lets a scripted session drive and inspect settings pages. Static initialisation registers the
 * steps by name; a step rejects unknown arguments, gets its page or search controller from the
 * providers the app set, and acts on it. A step returns no value on success and a message on
 * failure, and the helpers topPage and rowOf follow the same form while filling an output
 * parameter. The providers are the state shared between steps, guarded by one mutex. Until the app
 * has set them, steps fail with a message that there is no page or no search.
 */
#include "platform/settingskit/XTSettingsSessionSteps.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQSessionSteps.h"
#include "platform/plist/KQJSON.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTScoutraSearch.h"
#include "platform/settingskit/XTSecureTextCell.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXSessionWait.h"
#include "platform/ui/UXTextFieldReturn.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Function-local statics are made on first use, so the order in which static initialisers run does
// not matter to callers.
std::mutex& pagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch this only with pagesMutex held, as the steps and XTSetSessionSettingsPages do.
XTSessionSettingsPages& pages() {
    static XTSessionSettingsPages made;
    return made;
}

// What a value looks like in the report: objects by class (rows by identifier).
KQValue reported(const KQValue& value) {
    // Rows are tested before other objects; the next test would report just their class.
    if (auto row = value.objectAs<XTSpecifier>()) return KQDictionary{{"row", row->identifier()}};
    if (value.isObject()) return KQDictionary{{"class", value.objectValue() ? value.objectValue()->className() : std::string()}};
    if (value.isArray()) {
        KQArray out;
        // Items are converted recursively, so a row nested in an array or dictionary is reported
        // by its identifier as well.
        for (const auto& item : value.arrayValue()) out.add(reported(item));
        return out;
    }
    if (value.isDictionary()) {
        KQDictionary out;
        for (const auto& [key, item] : value.dictionaryValue()) out.set(key.stringValue(), reported(item));
        return out;
    }
    // Nil becomes an explicit null, so the key stays in the report.
    if (value.isNil()) return KQValue::null();
    if (value.isString() || value.isNumber() || value.isBool()) return value;
    // Any other kind of value is reported as its description text.
    return value.description();
}

std::string json(const KQValue& value) {
    auto data = KQJSON::dataWithValue(value);
    // A value that cannot be serialised is written as the text null, so the report line still has
    // a body.
    return data ? std::string(data->begin(), data->end()) : std::string("null");
}

// Fills `page` and returns no value, or returns the error text and leaves `page` null. With `root`
// set it asks the provider of the root list instead of the top page.
std::optional<std::string> topPage(std::shared_ptr<XTListController>& page, bool root = false) {
    std::function<std::shared_ptr<XTListController>()> provider;
    {
        std::lock_guard lock(pagesMutex());
        // The provider is copied under the lock and called after it is released, so a provider
        // that itself sets the pages does not deadlock.
        provider = root ? pages().rootPage : pages().topPage;
    }
    page = provider ? provider() : nullptr;
    if (!page) return std::string("there is no settings page on top");
    page->table()->numberOfSections();
    return std::nullopt;
}

// Finds the row named by the "id" argument. On success `row` is set and had an index path on this
// page, which is what lets settingsSelect and settingsScroll dereference that path.
std::optional<std::string> rowOf(XTListController& page, const KQDictionary& arguments, XTSpecifierRef& row) {
    std::optional<std::string> error;
    auto id = KQSessionSteps::string(arguments, "id", error);
    if (error) return error;
    if (!id) return std::string("needs an \"id\"");
    row = page.specifierForID(*id);
    // The identifier is compared again, so a lookup that answers with a different row counts as no
    // row. A row the page knows but has no index path for is refused too.
    if (!row || row->identifier() != *id || !page.indexPathForSpecifier(row)) return "no row " + *id + " on " + page.className();
    return std::nullopt;
}

std::optional<std::string> settingsRows(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"root"})) return unknown;
    std::shared_ptr<XTListController> page;
    // The "root" argument is read as a boolean, so {"root": true} dumps the root list even while
    // another page is on top.
    if (auto error = topPage(page, arguments.get("root").boolValue())) return error;
    KQSessionSteps::appendToReport("# settings rows\n" + json(XTSessionDumpOfPage(*page)));
    return std::nullopt;
}

std::optional<std::string> settingsSelect(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id", "root"})) return unknown;
    std::shared_ptr<XTListController> page;
    XTSpecifierRef row;
    const bool root = arguments.get("root").boolValue();
    if (auto error = topPage(page, root)) return error;
    if (auto error = rowOf(*page, arguments, row)) return error;
    // A person reaches a row of the root list by going back to it: the pane opened stands on the root, not on
    // the last pane shown.
    if (auto nav = root ? page->navigationController() : nullptr; nav && nav->topViewController() != page)
        nav->popToViewControllerAnimated(page, false);
    // The selection goes through the test driver, and its refusal is reported as a failed step
    // instead of being ignored.
    if (!UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(row))) return "row " + row->identifier() + " is not selectable";
    return std::nullopt;
}

// Swipes the page's list until the row stands in the middle of what shows between the bars (as far as the list
// goes), as a person scrolls to a row before looking at it.
std::optional<std::string> settingsScroll(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id", "root"})) return unknown;
    std::shared_ptr<XTListController> page;
    XTSpecifierRef row;
    if (auto error = topPage(page, arguments.get("root").boolValue())) return error;
    if (auto error = rowOf(*page, arguments, row)) return error;
    auto& table = *page->table();
    // Layout runs first so that the row's rectangle and the insets read below are up to date.
    table.layoutIfNeeded();
    const GRRect rect = table.rectForRowAtIndexPath(*page->indexPathForSpecifier(row));
    const UXEdgeInsets insets = table.adjustedContentInset();
    // The height left between the bars, kept from going negative: bounds of 800 with insets of 100
    // and 50 leave 650.
    const double shown = std::max(0.0, table.bounds().height() - insets.top - insets.bottom);
    // The lower limit also bounds the upper one, because std::clamp needs its limits in order and
    // a list shorter than the space would otherwise reverse them.
    const double least = -table.contentInset().top, most = std::max(least, UXTableViewContentHeight(table) - shown);
    // With no top content inset, a row centred at 1000 and 600 shown, the wanted offset is 700.
    // Content 1200 high has a limit of 600, so the list stops there.
    const double y = std::clamp(rect.midY() - shown / 2, least, most);
    UXTableViewScrollToContentOffset(table, {table.contentOffset().x, y});
    return std::nullopt;
}

std::optional<std::string> settingsBack(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"count"})) return unknown;
    std::optional<std::string> error;
    // A missing "count" means one page.
    const auto count = KQSessionSteps::number(arguments, "count", 1, error);
    if (error) return error;
    if (*count < 1 || *count > 16) return std::string("\"count\" is 1 to 16");
    // The top page is asked for again in each round because the pop changes it. Pops already made
    // are not undone on failure: a count of 3 on a stack of two pages goes back once, then returns
    // an error.
    for (int i = 0; i < int(*count); ++i) {
        std::shared_ptr<XTListController> page;
        if (auto failed = topPage(page)) return failed;
        auto nav = page->navigationController();
        // The last page of a stack is not popped.
        if (!nav || nav->viewControllers().size() < 2) return std::string("there is no page to go back from");
        nav->popViewControllerAnimated(false);
    }
    return std::nullopt;
}

// The text field of a row's cell, when its cell has one.
std::shared_ptr<UXTextField> rowTextField(XTListController& page, const XTSpecifierRef& row) {
    auto path = page.indexPathForSpecifier(row);
    auto cell = path ? kq::as<XTEditableTextCell>(page.table()->cellForRowAtIndexPath(*path)) : nullptr;
    // Null when the row has no cell or its cell is not an edit-text cell.
    return cell ? cell->textField() : nullptr;
}

// Serves both settingsSet and settingsType. `key` names the argument that holds the new value, and
// "text" also turns on the typing behaviour.
std::optional<std::string> settingsSet(const KQDictionary& arguments, const char* key) {
    const bool typing = std::string(key) == "text";
    if (auto unknown = typing ? KQSessionSteps::unknownArgument(arguments, {"id", key, "return"})
                              : KQSessionSteps::unknownArgument(arguments, {"id", key}))
        return unknown;
    // Only the presence of the key is tested here, so a false or empty value can still be written.
    if (!arguments.contains(key)) return std::string("needs a \"") + key + "\"";
    std::shared_ptr<XTListController> page;
    XTSpecifierRef row;
    if (auto error = topPage(page)) return error;
    if (auto error = rowOf(*page, arguments, row)) return error;
    // This comes before both ways of writing, so a disabled row refuses typed secrets as well.
    if (!row->isEnabled()) return "row " + row->identifier() + " is disabled";
    const bool pressReturn = typing && arguments.get("return").boolValue();
    // The branch returns before the setter code below, which is what keeps a secret out of the
    // row's value. Keep it ahead of performSetter.
    if (typing && row->cellType() == XTCellTypeSecureEditText) {
        // A secret is typed into the cell's field, as a keyboard would; it reaches no setter.
        auto field = rowTextField(*page, row);
        if (!field || !field->becomeFirstResponder()) return "row " + row->identifier() + " takes no typing";
        // Selecting the whole text makes the insertion replace it: typing "new" over "old" leaves
        // "new", not "oldnew".
        field->setSelectedRange({0, field->text().size()});
        field->insertText(arguments.get(key).stringValue());
        // Sent explicitly so that code listening for edits on the field learns of the change.
        field->sendActionsForControlEvents(UXControlEvents::EditingChanged);
        if (pressReturn) UXTextFieldPressReturn(*field);
        return std::nullopt;
    }
    // The row's own setter has the first chance; the page writes the value only when performSetter
    // returns false.
    if (!row->performSetter(arguments.get(key))) page->setPreferenceValueSpecifier(arguments.get(key), row);
    // The row is reloaded before the return key is pressed, so the field used below is looked up
    // after the reload.
    page->reloadSpecifier(row);
    // Unlike the secure branch, a missing field or refused focus is no error here: the value has
    // already been written, and the key press is skipped.
    if (pressReturn)
        if (auto field = rowTextField(*page, row); field && field->becomeFirstResponder()) UXTextFieldPressReturn(*field);
    // Typing ends with return: a row that closes its page on return does so.
    if (std::string(key) == "text" && row->propertyForKey(XTEditableTableCellTextFieldShouldPopOnReturn).boolValue())
        if (auto nav = page->navigationController(); nav && nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
    return std::nullopt;
}

std::optional<std::string> settingsSearch(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"text", "open"})) return unknown;
    std::optional<std::string> error;
    auto text = KQSessionSteps::string(arguments, "text", error);
    if (error) return error;
    if (!text) return std::string("needs a \"text\"");
    std::function<std::shared_ptr<XTKeyboardNavigationSearchController>()> provider;
    {
        std::lock_guard lock(pagesMutex());
        // Copied under the lock and called outside it, as in topPage.
        provider = pages().searchController;
    }
    auto search = provider ? provider() : nullptr;
    if (!search) return std::string("the settings list has no search");
    // Indexing that is still queued goes first: the search asks the index as it stands.
    UXSessionRunInRealTimeUntil(0.2, [] { return false; });
    search->setSearchText(*text);
    // The index answers on its own queue, then on the main queue.
    auto results = search->searchResultsController();
    // The wait ends when the results stop searching or the limit of 10 is reached. After a timeout
    // the step carries on with whatever sections are there.
    UXSessionRunInRealTimeUntil(10, [&results] { return !results->isSearching(); });
    // Addresses are listed section by section, the same order in which "open" counts, so a
    // position in this list can be used as the "open" number.
    KQArray urls;
    for (const auto& section : results->sections())
        for (const auto& item : section.items) urls.add(item.url);
    // The results are reported before "open" is handled, so they remain in the report even if
    // opening fails.
    KQSessionSteps::appendToReport("# settings search " + *text + "\n" + json(urls));
    if (!arguments.contains("open")) return std::nullopt;
    auto index = KQSessionSteps::number(arguments, "open", std::nullopt, error);
    if (error) return error;
    // Counts through all sections from zero. With sections of 3 and 2 items, "open" 4 passes the
    // first section, becomes 1, and selects the second item of the second section.
    int64_t flat = int64_t(*index);
    for (size_t s = 0; s < results->sections().size(); ++s) {
        const int64_t count = int64_t(results->sections()[s].items.size());
        if (flat < count) {
            // Selection comes first, since showing acts on the selected result.
            results->selectResult(int64_t(s), flat);
            results->showSelectedSearchResult();
            return std::nullopt;
        }
        flat -= count;
    }
    // The message uses the number as given, because `flat` has been reduced by the loop.
    return "no result " + std::to_string(int64_t(*index)) + " for " + *text;
}

// Runs the checks in a fixed order: "rows", "without", "icons", then "id" with "value". The first
// one that fails ends the step with its message, and one step may combine several.
std::optional<std::string> settingsCheck(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id", "value", "rows", "without", "icons"})) return unknown;
    std::shared_ptr<XTListController> page;
    if (auto error = topPage(page)) return error;
    std::vector<std::string> shown;
    // Collects identifiers until the page has no row at the index.
    for (int64_t i = 0; auto row = page->specifierAtIndex(i); ++i) shown.push_back(row->identifier());
    if (arguments.contains("rows")) {
        // `at` only moves forward, so other rows may stand between the wanted ones. With A, B, C
        // shown, asking for A, C passes, but C, A fails because the search for A starts after C.
        size_t at = 0;
        for (const auto& wanted : arguments.get("rows").arrayValue()) {
            while (at < shown.size() && shown[at] != wanted.stringValue()) ++at;
            if (at == shown.size()) return "row " + wanted.stringValue() + " is not shown in that order on " + page->className();
            // Steps past the match, so asking for the same identifier twice needs two such rows.
            ++at;
        }
    }
    for (const auto& unwanted : arguments.get("without").arrayValue())
        if (std::find(shown.begin(), shown.end(), unwanted.stringValue()) != shown.end())
            return "row " + unwanted.stringValue() + " is still shown on " + page->className();
    // An icon that still loads shows the blank square in its place: a picture waits for the icons it shows,
    // as the rows show them.
    for (const auto& wanted : arguments.get("icons").arrayValue()) {
        XTSpecifierRef row;
        // The identifier is wrapped as an "id" argument so that rowOf does the lookup and words
        // the error.
        if (auto error = rowOf(*page, KQDictionary{{"id", wanted}}, row)) return error;
        auto path = page->indexPathForSpecifier(row);
        auto cell = path ? kq::as<XTTableCell>(page->table()->cellForRowAtIndexPath(*path)) : nullptr;
        if (!cell) return "row " + row->identifier() + " has no cell on screen";
        const UXImageRef& image = cell->image();
        // A cell with no image fails just as one with the blank icon does.
        if (!image || image == XTTableCell::blankIcon())
            return "row " + row->identifier() + " shows no icon of its own yet";
    }
    if (!arguments.contains("id")) return std::nullopt;
    XTSpecifierRef row;
    if (auto error = rowOf(*page, arguments, row)) return error;
    // With "id" alone, having found the row is enough.
    if (!arguments.contains("value")) return std::nullopt;
    // The value is compared in its report form, so a row whose value is another row is matched by
    // {"row": "ID"}.
    const KQValue value = reported(page->valueForSpecifier(row));
    // The value is put in an array for the message, so a text value on reads as ["on"].
    if (!(value == arguments.get("value"))) return "row " + row->identifier() + " shows " + json(KQArray{value});
    return std::nullopt;
}

// The constant exists so that its initialiser runs and registers the steps; its value is not used.
const bool kRegistered = [] {
    KQSessionSteps::registerStep("settingsRows", "adds the top settings page's rows to the report as JSON (\"root\": the root list's)", settingsRows);
    KQSessionSteps::registerStep("settingsScroll", "scrolls the top settings page (\"root\": the root list) to the row \"id\"", settingsScroll);
    KQSessionSteps::registerStep("settingsSelect", "taps the settings row \"id\" (\"root\": on the root list, gone back to first)", settingsSelect);
    KQSessionSteps::registerStep("settingsBack", "goes back from the top settings page (\"count\" pages)", settingsBack);
    KQSessionSteps::registerStep("settingsSet", "writes \"value\" into the switch, slider or choice row \"id\"", [](const KQDictionary& a) { return settingsSet(a, "value"); });
    KQSessionSteps::registerStep("settingsType", "types \"text\" into the editable row \"id\", then return", [](const KQDictionary& a) { return settingsSet(a, "text"); });
    KQSessionSteps::registerStep("settingsSearch", "searches the settings for \"text\", reports the results (\"open\": opens one)", settingsSearch);
    KQSessionSteps::registerStep("settingsCheck", "fails unless row \"id\" shows (with \"value\"), \"rows\" show in order, \"without\" do not, \"icons\" show their own icons", settingsCheck);
    return true;
}();

}  // namespace

// Replaces all three providers together. One left empty makes the steps that need it fail with a
// message.
void XTSetSessionSettingsPages(XTSessionSettingsPages made) {
    std::lock_guard lock(pagesMutex());
    pages() = std::move(made);
}

// Builds the form that settingsRows writes. Rows are read by index until the page returns none,
// group rows included.
KQDictionary XTSessionDumpOfPage(XTListController& page) {
    KQArray rows;
    for (int64_t i = 0; auto row = page.specifierAtIndex(i); ++i) {
        KQDictionary r{{"id", row->identifier()}, {"name", row->name()}, {"cell", static_cast<int64_t>(row->cellType())}};
        // Group rows get no "value" key, and neither do secure rows, so a secret's row does not
        // have its value asked for or written to the report.
        if (!row->isGroup() && row->cellType() != XTCellTypeSecureEditText) r.set("value", reported(page.valueForSpecifier(row)));
        const KQValue badge = row->propertyForKey(XTBadgeNumberKey);
        // The key is left out when the row has no numeric badge.
        if (badge.isNumber()) r.set("badge", badge);
        rows.add(r);
    }
    return KQDictionary{{"page", page.className()}, {"title", page.localizedPaneTitle()}, {"rows", rows}};
}
