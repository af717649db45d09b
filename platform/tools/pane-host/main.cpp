// pane-host <bundle> [--script <steps.json>] [--storage] [--watch <capability,…>] [--watch-version <version>]
//           [--watch-apps <identifier,…>] [--synced <domain>/<key>=<JSON value>]… [--png <file>]
//           [--session <example.json>] [--report <file>]
// pane-host <bundle> <bundle>… [--watch …] [--watch-version …]
//
// Loads a pane or usage bundle, makes its principal and prints the rows of
// its page as JSON: {"title", "rows": [{"id", "name", "cell", "value",
// "properties", "checked" (list items), "footer" (groups)}]}, keys in a fixed order.
// A script is a JSON array of steps replayed on the top page, each followed
// by a main-queue turn: {"step": "tap" | "push" | "delete", "id"},
// {"step": "set", "id", "value"}, {"step": "edit", "editing"},
// {"step": "move", "id", "to": [section, row]}, {"step": "alert", "title"},
// {"step": "pop"}, {"step": "wait"} (shows the page and turns the main queue),
// {"step": "icons", "seconds"} (shows the page until it has rows that load their icon and each shows
// it, 30 s at most),
// {"step": "dump"} (prints the page then), {"step": "picture", "path"} (with --png, draws the
// page then into that file beside the --png picture),
// {"step": "journal"} (prints {"journal": [{"domain", "keys"}]}, the pushes to
// the watch so far). A shipped example's session (an object with "steps") is
// played the same way (--session, as scripts/run.sh example hands it over);
// --report writes the printed JSON to that file in place of stdout.
// The page is printed once more at the end; --png then also
// writes a picture of its navigation controller in a window of the screen's size. --storage runs
// the usage bundle's five storage operations and prints what they answer;
// with a script as well, the script is played on the first app's detail page
// instead, and the page and the storage answers (nothing deleted) are printed.
// --watch and --watch-version serve a fake registry in the
// process with one active watch of those capability UUIDs ("" for none) and of
// that OS version, whose synced domains keep what is pushed; the last dump
// then lists the pushes under "pushes": [{"domain", "keys"}] (with --watch-version).
// With several bundles, all are loaded into this one process first, then each
// principal is made and its page printed: {"panes": [page, …]} in the order given.
// With a watch, --watch-apps serves the watch app registry with those built-in
// apps and the icon service with the watch's own icon of each, and each --synced stores a value in the watch's synced domain as the
// watch would have sent it (not a push).
// Exit status: 0, 1 when the bundle gives no page, 2 (with the usage) for a
// bad command line, 3 for a script that is no array or a failing step
// ("step N (name): …" on stderr).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQCommandLine.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/settingskit/XTStorageReporting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/QIWTestWorkspaceServer.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/tools/icon-artwork/KQArtwork.h"

using json = nlohmann::ordered_json;

namespace {

struct StepError {
    std::string message;
};

json toJSON(const KQValue& v) {
    if (v.isNil() || v.isNull()) return nullptr;
    if (v.isBool()) return v.boolValue();
    if (v.isNumber()) {
        if (v.kind() == KQValue::Kind::Double) return v.doubleValue();
        return v.integerValue();
    }
    if (v.isString()) return v.stringValue();
    if (v.isArray()) {
        json a = json::array();
        for (const auto& e : v.arrayValue()) a.push_back(toJSON(e));
        return a;
    }
    if (v.isDictionary()) {
        json o = json::object();
        for (const auto& [k, e] : v.dictionaryValue()) o[k.stringValue()] = toJSON(e);
        return o;
    }
    if (auto row = v.objectAs<XTSpecifier>()) return json{{"row", row->identifier()}};
    if (v.isObject()) return json{{"class", v.objectValue() ? v.objectValue()->className() : std::string()}};
    return v.description();
}

KQValue fromJSON(const json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_array()) {
        KQArray a;
        for (const auto& e : j) a.add(fromJSON(e));
        return a;
    }
    if (j.is_object()) {
        KQDictionary d;
        for (auto it = j.begin(); it != j.end(); ++it) d.set(it.key(), fromJSON(it.value()));
        return d;
    }
    return {};
}

std::vector<XTSpecifierRef> rowsOf(XTListController& page) {
    page.table()->numberOfSections();  // fills the list
    std::vector<XTSpecifierRef> rows;
    for (int64_t i = 0; auto row = page.specifierAtIndex(i); ++i) rows.push_back(row);
    return rows;
}

json dump(XTListController& page) {
    json rows = json::array();
    for (const auto& row : rowsOf(page)) {
        json r;
        r["id"] = row->identifier();
        r["name"] = row->name();
        r["cell"] = static_cast<int64_t>(row->cellType());
        if (!row->isGroup()) r["value"] = toJSON(page.valueForSpecifier(row));
        json properties = json::object();
        for (const auto& [k, v] : row->properties()) properties[k.stringValue()] = toJSON(v);
        r["properties"] = properties;
        if (row->cellType() == XTCellType::ListItem)
            if (auto group = page.groupSpecifierForSpecifier(row))
                r["checked"] = group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue() == row;
        if (row->isGroup()) r["footer"] = toJSON(row->propertyForKey(XTFooterTextGroupKey));
        rows.push_back(r);
    }
    return json{{"title", page.localizedPaneTitle()}, {"page", page.className()}, {"rows", rows}};
}

XTSpecifierRef rowNamed(XTListController& page, const json& step) {
    if (!step.contains("id") || !step["id"].is_string()) throw StepError{"needs an \"id\" string"};
    auto row = page.specifierForID(step["id"].get<std::string>());
    if (!row) throw StepError{"no row " + step["id"].get<std::string>()};
    return row;
}

UXIndexPath pathOf(XTListController& page, const XTSpecifierRef& row) {
    auto path = page.indexPathForSpecifier(row);
    if (!path) throw StepError{"row " + row->identifier() + " is not in the table"};
    return *path;
}

// The watch's settings show panes on their dark lists; a pane's own colours (white titles on its
// headers among them) are made for those, so its page is drawn in them here too.
void useTheSettingsListColours() {
    const KQClass* list = XTListController::kqClass();
    const std::pair<const char*, UXColorRef> colours[] = {
        {"backgroundColor", XKTBackgroundColor()},   {"foregroundColor", XKTForegroundColor()},
        {"textColor", XKTTextColor()},               {"altTextColor", XKTDetailTextColor()},
        {"separatorColor", XKTSeparatorColor()},     {"cellAccessoryColor", XKTAccessoryColor()},
        {"cellHighlightColor", XKTCellHightlightColor()}, {"buttonTextColor", XKTZizaziTintColor()},
        {"footerHyperlinkColor", XKTZizaziTintColor()},   {"editableTextColor", XKTTextColor()},
        {"editablePlaceholderTextColor", XKTEditablePlaceholderColor()},
    };
    UXAppearance::setValueForKey(list, {}, "usesDarkTheme", KQValue(true));
    UXAppearance::setValueForKey(list, {}, "extendedLayoutIncludesOpaqueBars", KQValue(true));
    for (const auto& [key, colour] : colours) UXAppearance::setValueForKey(list, {}, key, KQValue(colour));
    UXAppearance::setValueForKeyInContainersNamed(UXLabel::kqClass(), {"XTListController", "UXTableViewHeaderFooterView"},
                                                  "textColor", KQValue(XKTDetailTextColor()));
}

// Where the pictures go (the folder of --png) and the window they are drawn in, made at the first picture.
struct Pictures {
    std::optional<std::string> folder;
    std::shared_ptr<UXWindow> window;
};
Pictures& pictures() {
    static Pictures shared;
    return shared;
}

// The navigation controller on screen in a window of the screen's size; drawn into `path`.
void showInWindow(UXNavigationController& navigation);

void drawPicture(UXNavigationController& navigation, const std::string& path) {
    showInWindow(navigation);
    KQRunLoop::main().runFor(0);
    if (std::string failure; !UXWriteWindowPNG(*pictures().window, path, failure)) throw StepError{failure};
}

void showInWindow(UXNavigationController& navigation) {
    auto& shown = pictures();
    if (!shown.window) {
        // The settings' black bar over their dark lists.
        constexpr int64_t kBarStyleBlack = 1;
        navigation.navigationBar()->setBarStyle(kBarStyleBlack);
        navigation.navigationBar()->setTintColor(XKTTintColor());
        shown.window = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
        // The companion's one tint, as its window carries it: check marks and links take it.
        shown.window->setTintColor(XKTTintColor());
        shown.window->setRootViewController(std::static_pointer_cast<UXNavigationController>(navigation.shared_from_this()));
        shown.window->makeKeyAndVisible();
    }
    shown.window->layoutIfNeeded();
}

// The rows of the page that load their icon and still show the blank one; none while the page has
// no such row (its rows may come later).
std::optional<std::vector<std::string>> rowsWaitingForIcons(XTListController& page) {
    std::optional<std::vector<std::string>> waiting;
    auto table = page.table();
    for (const auto& path : table->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<XTTableCell>(table->cellForRowAtIndexPath(path));
        if (!cell || !cell->specifier() || cell->specifier()->propertyForKey(XTLazyIconAppID).isNil()) continue;
        if (!waiting) waiting.emplace();
        if (!cell->icon() || cell->icon() == XTTableCell::blankIcon()) waiting->push_back(cell->specifier()->name());
    }
    return waiting;
}

void play(const json& step, UXNavigationController& navigation) {
    auto page = std::dynamic_pointer_cast<XTListController>(navigation.topViewController());
    if (!page) throw StepError{"the top page is no list"};
    std::string name = step.value("step", "");
    auto table = page->table();
    if (name == "tap" || name == "push") {
        if (!UXTestDriver::selectRow(*table, pathOf(*page, rowNamed(*page, step)))) throw StepError{"row not selectable"};
    } else if (name == "set") {
        auto row = rowNamed(*page, step);
        if (!step.contains("value")) throw StepError{"needs a \"value\""};
        KQValue value = fromJSON(step["value"]);
        if (!row->performSetter(value)) page->setPreferenceValueSpecifier(value, row);
        page->reloadSpecifier(row);
    } else if (name == "edit") {
        auto editable = std::dynamic_pointer_cast<XTEditableListController>(page);
        if (!editable) throw StepError{"the page is not editable"};
        editable->setEditingAnimated(step.value("editing", true), true);
    } else if (name == "delete") {
        if (!UXTestDriver::swipeDelete(*table, pathOf(*page, rowNamed(*page, step)))) throw StepError{"row not deletable"};
    } else if (name == "move") {
        auto to = step.value("to", json::array());
        if (!to.is_array() || to.size() != 2) throw StepError{"needs \"to\": [section, row]"};
        if (!UXTestDriver::dragRow(*table, pathOf(*page, rowNamed(*page, step)), {to[0].get<int64_t>(), to[1].get<int64_t>()}))
            throw StepError{"row not movable"};
    } else if (name == "alert") {
        auto alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
        if (!alert) throw StepError{"no alert is shown"};
        if (!UXTestDriver::tapAlertAction(*alert, step.value("title", ""))) throw StepError{"no such action"};
    } else if (name == "wait") {
        page->view();  // shown, so what it loads on showing arrives in the turn that follows
    } else if (name == "icons") {
        // The page shown until each row that loads its icon shows it: the icons come on their own time.
        const double seconds = step.value("seconds", 30.0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        showInWindow(navigation);
        auto waiting = rowsWaitingForIcons(*page);
        while ((!waiting || !waiting->empty()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            KQRunLoop::main().runFor(0);
            pictures().window->layoutIfNeeded();
            waiting = rowsWaitingForIcons(*page);
        }
        if (!waiting) throw StepError{"no row loads an icon"};
        if (!waiting->empty()) throw StepError{"no icon came for " + KQString::join(*waiting, ", ")};
    } else if (name == "pop") {
        if (!navigation.popViewControllerAnimated(true)) throw StepError{"nothing to pop"};
    } else if (name == "dump") {
        std::cout << dump(*page).dump(2) << "\n";
    } else if (name == "picture") {
        const std::string file = step.value("path", "");
        // A plain file name, beside the --png picture.
        if (file.empty() || file.find('/') != std::string::npos || file == "..") throw StepError{"needs a \"path\": a file name"};
        if (!pictures().folder) throw StepError{"pictures need --png"};
        drawPicture(navigation, *pictures().folder + "/" + file);
    } else if (name == "journal") {
        json pushes = json::array();
        for (const auto& request : QEJManager::journal()) pushes.push_back({{"domain", request.domain}, {"keys", request.keys}});
        std::cout << json{{"journal", pushes}}.dump(2) << "\n";
    } else {
        throw StepError{"unknown step"};
    }
}

// With `deleting`, every category that allows it is deleted and measured again.
json storage(XTStorageReporting& reporter, bool deleting = true) {
    json apps = json::array();
    for (const auto& app : reporter.usageBundleApps()) {
        json categories = json::array();
        // A copy: a deletion may take the category out of the app.
        const auto listed = app->categories;
        for (const auto& category : listed) {
            json c{{"id", category->identifier}, {"name", category->name}, {"size", reporter.sizeForCategory(category)}};
            bool allowed = reporter.allowDeletionForCategory(category);
            c["allowsDeletion"] = allowed;
            if (allowed && deleting) {
                KQErrorRef error;
                c["deleted"] = reporter.deleteDataForCategoryWithError(category, &error);
                c["deleteError"] = error ? json(error->description()) : json(nullptr);
                c["sizeAfterDeletion"] = reporter.sizeForCategory(category);
            }
            categories.push_back(c);
        }
        const KQClass* detail = reporter.usageDetailControllerClassForUsageBundleApp(app);
        apps.push_back({{"bundleIdentifier", app->bundleIdentifier},
                        {"name", app->name},
                        {"totalSize", app->totalSize},
                        {"categories", categories},
                        {"detailController", detail ? detail->name() : std::string("XTUsageBundleDetailController")}});
    }
    return json{{"apps", apps}};
}

// Plays the script's steps on the navigation controller's top page; 0, or the exit status of the failure.
int replay(const std::string& scriptPath, UXNavigationController& navigation) {
    std::ifstream in(scriptPath);
    json script = json::parse(in, nullptr, false);
    // A shipped example keeps its steps beside its set-up block.
    if (script.is_object() && script.contains("steps")) script = json(script["steps"]);
    if (!script.is_array()) {
        std::fprintf(stderr, "pane-host: %s is no JSON array of steps\n", scriptPath.c_str());
        return 3;
    }
    for (size_t n = 0; n < script.size(); ++n) {
        const json& step = script[n];
        try {
            if (!step.is_object()) throw StepError{"a step is an object"};
            play(step, navigation);
        } catch (const StepError& e) {
            std::fprintf(stderr, "step %zu (%s): %s\n", n + 1, step.is_object() ? step.value("step", "").c_str() : "",
                         e.message.c_str());
            return 3;
        } catch (const json::exception& e) {
            std::fprintf(stderr, "step %zu: %s\n", n + 1, e.what());
            return 3;
        }
        KQRunLoop::main().runFor(0);
    }
    return 0;
}

// The first app's detail page, as the storage settings open it, after the
// script: {"page": its rows, "apps": the storage answers without deleting}.
int storageDetail(XTStorageReporting& reporter, const std::shared_ptr<KQObject>& principal, const std::string& scriptPath) {
    auto apps = reporter.usageBundleApps();
    if (apps.empty()) {
        std::fprintf(stderr, "pane-host: no usage app to open\n");
        return 1;
    }
    const KQClass* cls = reporter.usageDetailControllerClassForUsageBundleApp(apps.front());
    auto detail = kq::as<XTUsageBundleDetailController>(cls ? cls->create() : XTUsageBundleDetailController::init());
    if (!detail) {
        std::fprintf(stderr, "pane-host: the detail class is no usage detail page\n");
        return 1;
    }
    detail->storageReporter = std::dynamic_pointer_cast<XTStorageReporting>(principal);
    detail->usageBundleApp = apps.front();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(apps.front()->name, nullptr, {}, {}, nullptr,
                                                                               XTCellType::Link, nullptr);
    row->setPropertyForKey(KQValue(apps.front()), XTUsageBundleAppKey);
    detail->setSpecifier(row);
    auto navigation = UXNavigationController::initWithRootViewController(detail);
    if (int status = replay(scriptPath, *navigation)) return status;
    auto top = std::dynamic_pointer_cast<XTListController>(navigation->topViewController());
    json out{{"page", top ? dump(*top) : json(nullptr)}, {"apps", storage(reporter, false)["apps"]}};
    std::cout << out.dump(2) << "\n";
    return 0;
}

}  // namespace

const char* const kUsage =
    "usage: pane-host <bundle> [--script <steps.json>] [--storage] [--watch <capability,...>] [--watch-version <version>]\n"
    "                 [--watch-apps <identifier,...>] [--synced <domain>/<key>=<JSON>]...\n"
    "                 [--png <file>] [--session <example.json>] [--report <file>]\n"
    "       pane-host <bundle> <bundle>... [--watch <capability,...>] [--watch-version <version>]\n"
    "  The settings-pane host: loads a pane or usage bundle of the companion app, makes its principal and\n"
    "  prints the rows of its page as JSON ({\"title\", \"page\", \"rows\": [{\"id\", \"name\", \"cell\", \"value\", ...}]}).\n"
    "  With several bundles each is loaded first, then every page printed as {\"panes\": [...]}.\n"
    "  --script <steps.json>     replays a JSON list of steps (below) on the top page, then prints it again\n"
    "  --storage                 runs the usage bundle's storage operations and prints their answers (with a\n"
    "                            script: the script plays on the first app's detail page, nothing deleted)\n"
    "  --png <file>              also writes a picture of the page as it ends\n"
    "  --session <example.json>  plays a shipped example's steps (an object with \"steps\") as --script does\n"
    "  --report <file>           writes what would be printed to that file instead\n"
    "  --watch <capability,...>  serves a registry in the process with one active watch of those\n"
    "                            capability UUIDs (\"\" for none), whose synced domains keep what is pushed\n"
    "  --watch-version <version> that watch's system version; the last page then lists the\n"
    "                            pushes to the watch under \"pushes\"\n"
    "  --watch-apps <id,...>     (with a watch) serves the watch's app registry with those apps and the\n"
    "                            watch's icon of each\n"
    "  --synced <domain>/<key>=<JSON>  (with a watch) a value in the watch's synced domain, as the watch\n"
    "                            would have sent it\n"
    "  Exit status: 0; 1 when the bundle gives no page; 2 for a bad command line; 3 when a step fails.\n"
    "script steps, each {\"step\": \"<kind>\", ...}:\n"
    "  tap, push  taps the row \"id\"\n"
    "  set        writes \"value\" into the row \"id\"\n"
    "  edit       puts the page into editing (\"editing\": false ends it)\n"
    "  delete     swipes the row \"id\" away\n"
    "  move       drags the row \"id\" \"to\": [section, row]\n"
    "  alert      taps the action \"title\" of the alert shown\n"
    "  pop        goes back one page\n"
    "  wait       shows the page and lets what it loads arrive\n"
    "  icons      shows the page until it has rows that load their icon and each shows it\n"
    "             (\"seconds\", 30 at most)\n"
    "  dump       prints the page now\n"
    "  picture    with --png, draws the page now into \"path\", a file name beside that picture\n"
    "  journal    prints the pushes to the watch so far ({\"journal\": [{\"domain\", \"keys\"}]})";

int main(int argc, char** argv) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    std::string bundlePath, scriptPath, watchVersion;
    std::vector<std::string> morePaths;
    std::optional<std::string> watchCapabilities, watchApps, picturePath, reportPath;
    std::vector<std::string> syncedValues;
    bool runStorage = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--script" || arg == "--session") && i + 1 < argc) scriptPath = argv[++i];
        else if (arg == "--report" && i + 1 < argc) reportPath = argv[++i];
        else if (arg == "--watch-apps" && i + 1 < argc) watchApps = argv[++i];
        else if (arg == "--synced" && i + 1 < argc) syncedValues.push_back(argv[++i]);
        else if (arg == "--watch-version" && i + 1 < argc) watchVersion = argv[++i];
        else if (arg == "--storage") runStorage = true;
        else if (arg == "--png" && i + 1 < argc) {
            picturePath = argv[++i];
            const size_t slash = picturePath->find_last_of('/');
            pictures().folder = slash == std::string::npos ? std::string(".") : picturePath->substr(0, slash);
        }
        else if (arg == "--watch" && i + 1 < argc) watchCapabilities = argv[++i];
        else if (bundlePath.empty() && arg[0] != '-') bundlePath = arg;
        else if (arg[0] != '-') morePaths.push_back(arg);
        else bundlePath.clear(), argc = 0;
    }
    if (bundlePath.empty() || (!morePaths.empty() && (runStorage || !scriptPath.empty() || picturePath)) || (runStorage && picturePath)) {
        return kq::usageStatus(kUsage, false);
    }
    if (reportPath && !std::freopen(reportPath->c_str(), "w", stdout)) {
        std::fprintf(stderr, "pane-host: cannot write the report %s\n", reportPath->c_str());
        return 1;
    }
    useTheSettingsListColours();
    // Daemons answer in real time: the virtual clock would see a wait for their reply as a deadlock.
    if (!KQDaemonRuntime::usesSockets()) UXSession::useVirtualTime();
    std::shared_ptr<VXTestRegistry> registry;
    if (watchCapabilities || !watchVersion.empty()) {
        VXTestRegistryDevice device;
        if (watchCapabilities) {
            for (const auto& capability : KQString::split(*watchCapabilities, ","))
                if (!capability.empty()) device.capabilities.insert(capability);
        }
        registry = VXTestRegistry::init();
        KQUUID watch = registry->addDevice(device);
        if (!watchVersion.empty()) registry->setSystemVersion(watch, watchVersion);
        registry->startListening();
        QEJTesting::installWatchCopy();
    }
    std::shared_ptr<QIWTestWorkspaceServer> workspace;
    std::shared_ptr<VeskaTestIconServer> icons;
    if (registry && watchApps) {
        std::vector<QIWApplicationRef> apps;
        for (const auto& identifier : KQString::split(*watchApps, ","))
            if (!identifier.empty()) apps.push_back(QIWApplication::initWithApplicationIdentifier(identifier));
        workspace = QIWTestWorkspaceServer::init();
        workspace->setApplications(std::move(apps));
        workspace->startListening();
        // The watch answers for its apps' icons with its own (the 2x and 3x variants).
        icons = VeskaTestIconServer::init();
        for (const auto& identifier : KQString::split(*watchApps, ","))
            if (!identifier.empty())
                for (const auto& [variant, scale] : {std::pair<int64_t, int>{47, 2}, std::pair<int64_t, int>{48, 3}})
                    icons->setIcon(identifier, variant, KQArtworkAppIcon(identifier, scale));
        icons->startListening();
    }
    for (const auto& synced : syncedValues) {
        auto slash = synced.find('/'), equals = synced.find('=');
        json value = equals == std::string::npos ? json() : json::parse(synced.substr(equals + 1), nullptr, false);
        if (!registry || slash == std::string::npos || equals < slash || value.is_discarded()) {
            std::fprintf(stderr, "pane-host: --synced needs a watch and <domain>/<key>=<JSON value>: %s\n", synced.c_str());
            return kq::usageStatus(kUsage, false);
        }
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(synced.substr(0, slash));
        accessor->setObjectForKey(fromJSON(value), synced.substr(slash + 1, equals - slash - 1));
        accessor->synchronize();
    }
    KQErrorRef error;
    if (!morePaths.empty()) {
        morePaths.insert(morePaths.begin(), bundlePath);
        std::vector<std::shared_ptr<KQBundle>> bundles;
        for (const auto& path : morePaths) {
            auto loaded = KQBundle::loadedBundleAtPath(path, {}, &error);
            if (!loaded) {
                std::fprintf(stderr, "pane-host: %s\n", error ? error->description().c_str() : "no bundle");
                return 1;
            }
            bundles.push_back(loaded);
        }
        json panes = json::array();
        std::vector<std::shared_ptr<UXNavigationController>> shown;
        for (const auto& loaded : bundles) {
            auto page = std::dynamic_pointer_cast<XTListController>(loaded->makePrincipalObject(&error));
            if (!page) {
                std::fprintf(stderr, "pane-host: %s gives no list page\n", loaded->bundlePath().c_str());
                return 1;
            }
            shown.push_back(UXNavigationController::initWithRootViewController(page));
            panes.push_back(dump(*page));
        }
        std::cout << json{{"panes", panes}}.dump(2) << "\n";
        return 0;
    }
    auto bundle = KQBundle::loadedBundleAtPath(bundlePath, {}, &error);
    auto principal = bundle ? bundle->makePrincipalObject(&error) : nullptr;
    if (!principal) {
        std::fprintf(stderr, "pane-host: %s\n", error ? error->description().c_str() : "no principal");
        return 1;
    }
    if (runStorage) {
        auto reporter = std::dynamic_pointer_cast<XTStorageReporting>(principal);
        if (!reporter) {
            std::fprintf(stderr, "pane-host: %s does no storage reporting\n", principal->className().c_str());
            return 1;
        }
        if (!scriptPath.empty()) return storageDetail(*reporter, principal, scriptPath);
        std::cout << storage(*reporter).dump(2) << "\n";
        return 0;
    }
    auto page = std::dynamic_pointer_cast<XTListController>(principal);
    if (!page) {
        std::fprintf(stderr, "pane-host: %s is no list page\n", principal->className().c_str());
        return 1;
    }
    // As the watch's settings open a pane from its row: titled by the bundle's name until it names itself.
    if (page->navigationItem()->title().empty()) {
        KQValue name = bundle->infoDictionary().get(KQBundleDisplayNameKey);
        if (name.isString()) page->navigationItem()->setTitle(name.stringValue());
    }
    auto navigation = UXNavigationController::initWithRootViewController(page);
    if (!scriptPath.empty())
        if (int status = replay(scriptPath, *navigation)) return status;
    auto top = std::dynamic_pointer_cast<XTListController>(navigation->topViewController());
    json last = dump(*top);
    if (registry && !watchVersion.empty()) {
        json pushes = json::array();
        for (const auto& request : QEJManager::journal()) pushes.push_back({{"domain", request.domain}, {"keys", request.keys}});
        last["pushes"] = pushes;
    }
    std::cout << last.dump(2) << "\n";
    if (picturePath) {
        try {
            drawPicture(*navigation, *picturePath);
        } catch (const StepError& e) {
            std::fprintf(stderr, "pane-host: %s\n", e.message.c_str());
            return 1;
        }
    }
    return 0;
}
