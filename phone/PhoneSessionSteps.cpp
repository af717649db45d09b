// Session steps of the phone app:
//   {"step": "phoneState", "application": "CallwrightApplication", "root": "XNRootViewController",
//    "base": "none", "contentFillsRoot": true}
//       logs the application object, the key window's root controller, the root's base view
//       controller and whether its content view has the root's bounds, and fails unless each one
//       given is so
//   {"step": "phoneTabs", "select": 5}   switches to that tab when "select" is given, then logs the
//       tab the base view controller shows (0 without a tab bar)
//   {"step": "voicemailRows", "list": "inbox"}  logs the rows of the Voicemail tab's "inbox",
//       "trash" or "blocked" list: "Voicemail inbox rows 1, first 7, unread 1, open none"; with
//       "rows": N it fails, logging nothing, unless the list has N rows (a "waitFor" "check" then
//       waits for what the daemon sends)
//   {"step": "voicemailOpen", "row": 0}  taps that message row of the inbox (it opens and plays)
//   {"step": "voicemailTrash", "row": 0}  taps the trash button of that row of the inbox
//   {"step": "recentsRows"} logs the Recents list's rows, the first row's call and whether the
//       empty state shows; "rows": N as for voicemailRows
//   {"step": "keypadType", "keys": "5551234"}  taps those keys of the Keypad tab's pad and logs
//       the display
//   {"step": "keypadCall"}  presses the Keypad tab's call button and logs the number it dialled
//   {"step": "inCallPage", "end": true}  logs what the in-call page shows ("In-call page shows Ann,
//       calling…"); with "end" it taps the page's end button and waits (10 s at most) for the page to go
//   {"step": "voicemailDaemon"}  the voicemail client reaches the daemon from now on (the app's
//       voicemail manager is made anew over it); waits up to 60 s for its first state and logs
//       "Voicemail daemon connected 1, messages 2, subscribed 1"
// (A report lists the tab bar's items with their badges.)

#include "phone/PhoneApplication.h"
#include "phone/PhoneRootViewController.h"
#include "phone/PhoneTabBarController.h"
#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/incall/PHBottomBarButton.h"
#include "phone/incall/PHInCallViewController.h"
#include "phone/shared/Keypad/XNKeypadViewController.h"
#include "phone/shared/PHApplicationServices.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/voicemail/VMDaemonConnection.h"
#include "platform/ui/UXTestDriver.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using StepError = std::optional<std::string>;

StepError phoneState(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"application", "root", "base", "contentFillsRoot"}))
        return unknown;
    StepError error;
    auto application = KQSessionSteps::string(arguments, "application", error);
    auto root = KQSessionSteps::string(arguments, "root", error);
    auto base = KQSessionSteps::string(arguments, "base", error);
    KQValue fills = arguments.get(KQValue("contentFillsRoot"));
    if (error) return error;
    if (!fills.isNil() && !fills.isBool()) return std::string("\"contentFillsRoot\" must be true or false");
    auto app = UXApplication::sharedApplication();
    auto window = app->keyWindow();
    auto controller = window ? kq::as<PhoneRootViewController>(window->rootViewController()) : nullptr;
    std::string rootClass = window && window->rootViewController() ? window->rootViewController()->className() : "none";
    auto baseController = controller ? controller->baseViewController() : nullptr;
    std::string baseClass = baseController ? baseController->className() : "none";
    bool contentFills = controller && controller->isContentViewLoaded() && controller->isViewLoaded() &&
                        controller->contentView()->bounds() == controller->view()->bounds() &&
                        controller->contentView()->superview() == controller->view();
    KQLogDefault(PHDefaultLog(), "Application %{public}@, key window root %{public}@, base %{public}@, content fills root %d",
                 app->className(), rootClass, baseClass, contentFills ? 1 : 0);
    if (application && *application != app->className()) return "the application is " + app->className();
    if (root && *root != rootClass) return "the key window's root is " + rootClass;
    if (base && *base != baseClass) return "the root's base view controller is " + baseClass;
    if (!fills.isNil() && fills.boolValue() != contentFills)
        return std::string(contentFills ? "the content view fills the root" : "the content view does not fill the root");
    return std::nullopt;
}

StepError phoneTabs(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"select"})) return unknown;
    KQValue select = arguments.get(KQValue("select"));
    if (!select.isNil() && !select.isInteger()) return std::string("\"select\" must be a tab number");
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    if (!app) return std::string("the application is no phone application");
    auto* tabBar = dynamic_cast<PhoneTabBarControlling*>(app->rootViewController()->baseViewController().get());
    if (!select.isNil()) {
        if (!tabBar) return std::string("there is no tab bar");
        tabBar->switchToTab(select.integerValue());
    }
    KQLogDefault(PHDefaultLog(), "Current tab %lld", static_cast<long long>(tabBar ? tabBar->currentTabViewType() : 0));
    return std::nullopt;
}

// Fails unless a list of `rows` rows is what "rows" asks for (when it asks).
StepError unexpectedRows(const KQDictionary& arguments, uint64_t rows, const std::string& list) {
    KQValue wanted = arguments.get(KQValue("rows"));
    if (wanted.isNil()) return std::nullopt;
    if (!wanted.isInteger() || wanted.integerValue() < 0) return std::string("\"rows\" must be a number of rows");
    if (static_cast<uint64_t>(wanted.integerValue()) == rows) return std::nullopt;
    return "the " + list + " has " + std::to_string(rows) + " rows";
}

StepError recentsRows(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"rows"})) return unknown;
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    auto tabBar = app ? kq::as<PhoneTabBarController>(app->rootViewController()->baseViewController()) : nullptr;
    auto list = tabBar ? kq::as<XNRecentsTableViewController>(tabBar->viewControllerForTabViewType(PhoneTabViewTypeRecents))
                       : nullptr;
    if (!list) return std::string("there is no Recents list");
    list->loadViewIfNeeded();
    if (list->dataSourceNeedsReload()) list->reloadDataSource();
    if (auto unexpected = unexpectedRows(arguments, static_cast<uint64_t>(list->rowCountForCurrentTableMode()), "Recents list"))
        return unexpected;
    auto first = list->recentCallAtTableViewIndex(0);
    KQLogDefault(PHDefaultLog(), "Recents rows %lld, first %{public}@, empty state %d",
                 static_cast<long long>(list->rowCountForCurrentTableMode()), first ? first->uniqueId() : std::string("none"),
                 list->isContentUnavailable() ? 1 : 0);
    return std::nullopt;
}

std::shared_ptr<PHVoicemailNavigationController> voicemailTab() {
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    auto tabBar = app ? kq::as<PhoneTabBarController>(app->rootViewController()->baseViewController()) : nullptr;
    auto tab = tabBar ? kq::as<PHVoicemailNavigationController>(
                            tabBar->viewControllerForTabViewType(PhoneTabViewTypeVoicemail))
                      : nullptr;
    if (tab) tab->loadViewIfNeeded();
    return tab;
}

StepError voicemailRows(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"list", "rows"})) return unknown;
    StepError error;
    auto name = KQSessionSteps::string(arguments, "list", error);
    if (error) return error;
    auto tab = voicemailTab();
    if (!tab) return std::string("there is no Voicemail tab");
    const std::string which = name.value_or("inbox");
    std::shared_ptr<XNVoicemailTableViewController> list;
    if (which == "inbox")
        list = tab->inboxViewController();
    else if (which == "trash")
        list = tab->trashViewController();
    else if (which == "blocked")
        list = tab->blockedViewController();
    else
        return std::string("\"list\" must be \"inbox\", \"trash\" or \"blocked\"");
    list->loadViewIfNeeded();
    list->reloadDataIfNeeded();
    const auto& messages = list->voicemails();
    if (auto unexpected = unexpectedRows(arguments, messages.size(), which + " list")) return unexpected;
    long unread = std::count_if(messages.begin(), messages.end(), [](const VMVoicemailRef& m) { return m && !m->isRead(); });
    const auto& open = list->detailIndexPath();
    KQLogDefault(PHDefaultLog(), "Voicemail %{public}@ rows %lu, first %{public}@, unread %ld, open %{public}@", which,
                 static_cast<unsigned long>(messages.size()),
                 messages.empty() || !messages[0] ? std::string("none") : std::to_string(messages[0]->identifier()), unread,
                 open ? std::to_string(open->row) : std::string("none"));
    return std::nullopt;
}

// The inbox's row at "row", on screen.
StepError inboxRow(const KQDictionary& arguments, std::shared_ptr<XNVoicemailTableViewController>& list,
                   std::shared_ptr<XNVoicemailMessageTableViewCell>& cell, UXIndexPath& path) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"row"})) return unknown;
    KQValue row = arguments.get(KQValue("row"));
    if (!row.isInteger()) return std::string("\"row\" must be a row number");
    auto tab = voicemailTab();
    if (!tab) return std::string("there is no Voicemail tab");
    list = tab->inboxViewController();
    list->loadViewIfNeeded();
    if (row.integerValue() < 0 || static_cast<uint64_t>(row.integerValue()) >= list->voicemails().size())
        return "the inbox has " + std::to_string(list->voicemails().size()) + " messages";
    path = UXIndexPath{0, row.integerValue()};
    auto table = list->tableView();
    table->layoutIfNeeded();
    cell = kq::as<XNVoicemailMessageTableViewCell>(table->cellForRowAtIndexPath(path));
    if (!cell) return std::string("the row is not on screen");
    return std::nullopt;
}

StepError voicemailOpen(const KQDictionary& arguments) {
    std::shared_ptr<XNVoicemailTableViewController> list;
    std::shared_ptr<XNVoicemailMessageTableViewCell> cell;
    UXIndexPath path{};
    if (auto error = inboxRow(arguments, list, cell, path)) return error;
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(), path);
    return std::nullopt;
}

StepError voicemailTrash(const KQDictionary& arguments) {
    std::shared_ptr<XNVoicemailTableViewController> list;
    std::shared_ptr<XNVoicemailMessageTableViewCell> cell;
    UXIndexPath path{};
    if (auto error = inboxRow(arguments, list, cell, path)) return error;
    list->tableViewCellMoveButtonTappedForRowWithIndexPath(*cell, path);
    return std::nullopt;
}

std::shared_ptr<XNKeypadViewController> keypadTab() {
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    auto tabBar = app ? kq::as<PhoneTabBarController>(app->rootViewController()->baseViewController()) : nullptr;
    auto tab = tabBar ? kq::as<XNKeypadViewController>(tabBar->viewControllerForTabViewType(PhoneTabViewTypeKeypad))
                      : nullptr;
    if (tab) tab->loadViewIfNeeded();
    return tab;
}

StepError keypadType(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"keys"})) return unknown;
    StepError error;
    auto keys = KQSessionSteps::string(arguments, "keys", error);
    if (error) return error;
    if (!keys) return std::string("\"keys\" is required");
    auto tab = keypadTab();
    if (!tab) return std::string("there is no Keypad tab");
    auto handset = std::dynamic_pointer_cast<PHHandsetDialerView>(tab->dialerView());
    if (!handset) return std::string("the Keypad tab has no handset pad");
    // As a finger would: each key tapped where it stands in the window.
    for (char key : *keys) {
        const auto& buttons = handset->numberPad()->buttons();
        auto found = std::find_if(buttons.begin(), buttons.end(), [key](const auto& b) { return b->character() == key; });
        if (found == buttons.end()) return std::string("the pad has no key \"") + key + "\"";
        const auto& button = *found;
        if (!button->window()) return std::string("the Keypad tab is not on screen");
        // Where the key stands once the window is laid out, as the finger sees it.
        button->window()->layoutIfNeeded();
        UXTestDriver::tap(button->convertPointToView({button->bounds().midX(), button->bounds().midY()}, nullptr));
    }
    KQLogDefault(PHDefaultLog(), "Keypad shows %@", tab->dialerView()->lcdView()->text());
    return std::nullopt;
}

StepError keypadCall(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto tab = keypadTab();
    if (!tab) return std::string("there is no Keypad tab");
    tab->dialerView()->callButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    KQLogDefault(PHDefaultLog(), "Keypad called %d, last dialed %@", tab->calledNumber() ? 1 : 0,
                 tab->lastDialedNumber().value_or("none"));
    return std::nullopt;
}

std::shared_ptr<PHInCallViewController> inCallPage() {
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    return PHInCallViewController::shownOver(app ? app->rootViewController() : nullptr);
}

StepError inCallPageStep(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"end"})) return unknown;
    KQValue end = arguments.get(KQValue("end"));
    if (!end.isNil() && !end.isBool()) return std::string("\"end\" must be true or false");
    auto page = inCallPage();
    if (!page) return std::string("no in-call page is shown");
    page->view()->layoutIfNeeded();
    KQLogDefault(PHDefaultLog(), "In-call page shows %@, %{public}@", page->calleeText(), page->statusText());
    if (!end.boolValue()) return std::nullopt;
    // As a finger would: on the button where it stands in the window.
    auto button = page->endButton();
    UXTestDriver::tap(button->convertPointToView({button->bounds().midX(), button->bounds().midY()}, nullptr));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (inCallPage() && std::chrono::steady_clock::now() < deadline) KQRunLoop::main().runFor(0.02);
    if (inCallPage()) return std::string("the in-call page stayed after its end button was tapped");
    KQLogDefault(PHDefaultLog(), "In-call page ended, call status %d", static_cast<int>(page->call()->status()));
    return std::nullopt;
}

StepError voicemailDaemon(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto connection = VMDaemonConnection::installAsBackend();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!connection->hasInitialState() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto manager = VMVoicemailManager::init();
    XNApplicationServices::sharedInstance()->setVoicemailManager(manager);
    auto records = connection->voicemailRecords();
    KQLogDefault(PHDefaultLog(), "Voicemail daemon connected %d, messages %lu, subscribed %d",
                 connection->hasInitialState() ? 1 : 0, static_cast<unsigned long>(records ? records->size() : 0),
                 manager->isSubscribed() ? 1 : 0);
    return std::nullopt;
}

}  // namespace

void PhoneRegisterSessionSteps() {
    KQSessionSteps::registerStep("voicemailDaemon", "the voicemail client reaches the daemon from now on; logs its first state", voicemailDaemon);
    KQSessionSteps::registerStep("keypadType", "presses \"keys\" on the Keypad tab and logs the display", keypadType);
    KQSessionSteps::registerStep("keypadCall", "presses the Keypad tab's call button and logs the number dialled", keypadCall);
    KQSessionSteps::registerStep("inCallPage", "logs the in-call page (\"end\": taps its end button and waits for it to go)", inCallPageStep);
    KQSessionSteps::registerStep("phoneState", "logs the application, root and base controllers; fails unless as given", phoneState);
    KQSessionSteps::registerStep("phoneTabs", "switches to tab \"select\" when given, then logs the tab shown", phoneTabs);
    KQSessionSteps::registerStep("recentsRows", "logs the Recents list's rows (\"rows\": fails unless that many)", recentsRows);
    KQSessionSteps::registerStep("voicemailRows", "logs the rows of the Voicemail tab's \"list\" (\"rows\": fails unless that many)", voicemailRows);
    KQSessionSteps::registerStep("voicemailOpen", "opens and plays inbox message \"row\"", voicemailOpen);
    KQSessionSteps::registerStep("voicemailTrash", "taps the trash button of inbox message \"row\"", voicemailTrash);
}
