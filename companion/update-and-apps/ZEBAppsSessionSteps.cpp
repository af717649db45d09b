// Session steps of the watch-app rows of the settings list:
//   {"step": "appInstall", "id": "com.example.app"}   taps the inline install button of that app's row
//   {"step": "appState", "id": "com.example.app", "state": 2, "seconds": 10}
//                                                     waits until the app's row shows that install state
//   {"step": "appProgress", "id": "com.example.app", "state": 2, "seconds": 30}
//                                                     waits until the install that appInstall started ended
//                                                     (in that final state, when given), adds {posted, shown,
//                                                     state} to the report: the progress the list posted for
//                                                     the app, the last the app's cells showed, the final state
//   {"step": "softwareUpdate", "seconds": 20}         waits until the software-update page on top has left
//                                                     "checking" (or, with "state", reached that state), adds
//                                                     {state, name, status, button, shows} to the report
//   {"step": "softwareUpdateButton"}                  taps the page's install button

#include <chrono>
#include <map>
#include <thread>

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBRootControllers.h"
#include "companion/update-and-apps/ZEBApplicationLinkCell.h"
#include "companion/update-and-apps/ZEBSoftwareUpdateController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQJSON.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Looked up afresh on each call. It gives null while the app, its settings controller or the root
// list does not exist, so callers test it before use.
std::shared_ptr<ZEBPreferencesListController> rootList() {
    auto app = ZEBPreferencesAppController::shared();
    auto settings = app ? app->settingsController() : nullptr;
    return settings ? settings->rootListController() : nullptr;
}

// Returns an error text, or nothing when the row was found; a set result means failure. The list
// and row are outputs to use only on success, since a failed lookup can already have filled them.
std::optional<std::string> appRow(const KQDictionary& arguments, std::shared_ptr<ZEBPreferencesListController>& list, XTSpecifierRef& row) {
    std::optional<std::string> error;
    auto id = KQSessionSteps::string(arguments, "id", error);
    if (error) return error;
    if (!id) return std::string("needs an \"id\"");
    list = rootList();
    if (!list) return std::string("there is no settings list");
    list->specifiers();
    row = list->specifierForID(*id);
    // The identifier is compared again, so a lookup that answers with some other row counts as a
    // miss.
    if (!row || row->identifier() != *id) {
        std::string shown;
        // Walks the list until the first index without a row, so the error names what is there:
        // rows "a" and "b" give "a, b".
        for (int64_t i = 0; auto each = list->specifierAtIndex(i); ++i) shown += (shown.empty() ? "" : ", ") + each->identifier();
        return "no app row " + *id + " among " + shown;
    }
    return std::nullopt;
}

// What one install showed, by watch app identifier; main queue only.
struct InstallSeen {
    // Progress values in the order they were posted, one entry per notification, repeats included.
    KQArray posted;
    // Overwritten after each post, so the value left at the end is the last one in the cells'
    // shared cache.
    KQValue shown;
    // Empty while the install runs. Its being set is what ends the wait in appProgress.
    std::optional<int64_t> state;
};

// Gathers one record per app from two sources: the progress notifications of the list and the
// install states of the device connection. Only apps passed to start() have a record; events of
// other apps are dropped.
class InstallRecorder : public KQAppConduitObserver {
public:
    static std::map<std::string, InstallSeen>& seen() {
        static std::map<std::string, InstallSeen> installs;
        return installs;
    }
    // From the first install a session starts on.
    static void start(const std::string& app) {
        // The static initialiser runs once per process, so a second install does not observe
        // twice, which would record each progress value twice. The static pointer also keeps the
        // recorder alive between steps.
        static std::shared_ptr<InstallRecorder> recorder = [] {
            auto made = std::make_shared<InstallRecorder>();
            KQAppConduitDeviceConnection::sharedDeviceConnection()->addObserver(made);
            static const KQObserverToken token = KQNotificationCenter::defaultCenter().addObserverForName(
                ZEBInstallProgressNotificationName, nullptr, nullptr, [](const KQNotification& n) { posted(n.userInfo); });
            (void)token;
            return made;
        }();
        (void)recorder;
        // Replaces the record of an earlier install of the same app. Otherwise its old final state
        // would end the next appProgress wait at once.
        seen()[app] = InstallSeen{};
    }
    // The list's report reaches the cells by the time this runs.
    static void posted(const KQDictionary& info) {
        const std::string app = info.get("appid").stringValue();
        // Tested before the subscript, which would insert a record for an app that no step
        // installed; appProgress takes the presence of a record as proof of an install.
        if (!seen().contains(app)) return;
        seen()[app].posted.add(info.get("progress"));
        KQQueue::main()->async([app] {
            if (seen().contains(app)) seen()[app].shown = ZEBApplicationLinkCell::cachedInstalledProgressByAppID().get(app);
        });
    }
    // After the progress posts that the list queued before it, and what they queued.
    void applicationInstallStateDidChange(const std::string& app, KQAppConduitInstallState state) override {
        // States in between are ignored. An install that falls back to NotInstalled has ended too,
        // so a failure finishes the wait instead of running into the timeout.
        if (state != KQAppConduitInstallState::Installed && state != KQAppConduitInstallState::NotInstalled) return;
        // Two turns of the queue are needed. With a progress post P already queued, this adds A
        // behind it; P runs and queues its cache read R, A runs and queues B, then R stores the
        // shown value and B sets the state. With one turn the state could be set before R, and the
        // report would miss the last shown progress.
        KQQueue::main()->async([app, state] {
            KQQueue::main()->async([app, state] {
                if (seen().contains(app)) seen()[app].state = int64_t(state);
            });
        });
    }
};

std::optional<std::string> appProgress(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id", "state", "seconds"})) return unknown;
    std::optional<std::string> error;
    // The default -1 stands for "any final state"; only values from 0 up are compared at the end.
    auto wanted = KQSessionSteps::number(arguments, "state", -1, error);
    auto seconds = KQSessionSteps::number(arguments, "seconds", 30.0, error);
    if (error) return error;
    std::shared_ptr<ZEBPreferencesListController> list;
    XTSpecifierRef row;
    if (auto missing = appRow(arguments, list, row)) return missing;
    // Records are kept by watch app identifier, which is not taken to equal the row's own
    // identifier; the row is needed to translate one into the other.
    const std::string app = ZEBWatchAppIDOfRow(row);
    if (!InstallRecorder::seen().contains(app)) return "no appInstall step installed " + row->identifier();
    using Clock = std::chrono::steady_clock;
    // The wait is capped at a minute: "seconds" of 90 waits 60, and none given waits 30.
    const auto until = Clock::now() + std::chrono::duration<double>(std::min(*seconds, 60.0));
    while (!InstallRecorder::seen()[app].state) {
        if (Clock::now() >= until) return "the install of " + app + " did not end";
        // The final state is set by blocks on the main queue, so the wait has to run the main loop
        // itself; sleeping alone would hold up the very events it waits for.
        KQRunLoop::main().runFor(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const InstallSeen& install = InstallRecorder::seen()[app];
    KQDictionary report{{"posted", install.posted}, {"shown", install.shown}, {"state", *install.state}};
    auto data = KQJSON::dataWithValue(report);
    KQSessionSteps::appendToReport("# install progress " + app + "\n" + std::string(data->begin(), data->end()));
    // Compared only after the report is written, so an install that ended in the wrong state still
    // leaves its progress there.
    if (*wanted >= 0 && *install.state != int64_t(*wanted))
        return "the install of " + app + " ended in state " + std::to_string(*install.state);
    return std::nullopt;
}

// Presses the button and returns without waiting for the install. The appState or appProgress step
// does the waiting.
std::optional<std::string> appInstall(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id"})) return unknown;
    std::shared_ptr<ZEBPreferencesListController> list;
    XTSpecifierRef row;
    if (auto error = appRow(arguments, list, row)) return error;
    auto path = list->indexPathForSpecifier(row);
    if (!path) return "app row " + row->identifier() + " is not shown";
    // The cast gives null both for no cell and for a cell of another class, and either way the
    // table is asked next.
    auto cell = std::dynamic_pointer_cast<ZEBApplicationLinkCell>(XTCellForSpecifier(row));
    // The table's own cell, which stays to show the install's progress (one the data source makes anew would not).
    if (!cell) cell = std::dynamic_pointer_cast<ZEBApplicationLinkCell>(list->table()->cellForRowAtIndexPath(*path));
    if (!cell || !cell->installButton()) return "app row " + row->identifier() + " has no install button";
    // The action below is sent straight to the control, so the enabled state has to be tested here
    // to behave like a real tap.
    if (!cell->installButton()->isEnabled()) return "the install button of " + row->identifier() + " is disabled";
    // Must come before the tap: it empties the record, and afterwards it would discard any
    // progress the tap had already caused.
    InstallRecorder::start(ZEBWatchAppIDOfRow(row));
    cell->installButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    return std::nullopt;
}

// Polls the install state property of the row, not the recorder, so it also works for apps that no
// appInstall step touched.
std::optional<std::string> appState(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"id", "state", "seconds"})) return unknown;
    std::optional<std::string> error;
    auto state = KQSessionSteps::number(arguments, "state", std::nullopt, error);
    if (error) return error;
    auto seconds = KQSessionSteps::number(arguments, "seconds", 10.0, error);
    if (error) return error;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(std::min(*seconds, 60.0));
    std::string last = "none";
    for (;;) {
        std::shared_ptr<ZEBPreferencesListController> list;
        XTSpecifierRef row;
        // The row is looked up again in each round because the list can change while the loop
        // runs. A missing row is no failure yet; its message is only kept for the timeout.
        if (!appRow(arguments, list, row)) {
            const int64_t shown = row->propertyForKey(ZEBHandmoteInstallationState).integerValue();
            if (shown == int64_t(*state)) return std::nullopt;
            last = std::to_string(shown);
        } else if (auto missing = appRow(arguments, list, row)) {
            last = *missing;
        }
        // Tested after the look at the row, so even "seconds" of 0 checks the state once.
        if (Clock::now() >= until) return "the app row shows state " + last;
        KQRunLoop::main().runFor(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::shared_ptr<ZEBSoftwareUpdateController> softwareUpdatePage() {
    return ZEBSoftwareUpdateController::lastLoaded();
}

std::optional<std::string> softwareUpdate(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"seconds", "state"})) return unknown;
    std::optional<std::string> error;
    auto seconds = KQSessionSteps::number(arguments, "seconds", 20.0, error);
    auto wanted = KQSessionSteps::number(arguments, "state", -1, error);
    if (error) return error;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(std::min(*seconds, 60.0));
    for (;;) {
        auto page = softwareUpdatePage();
        const int64_t state = page ? page->subState() : 0;
        // Without a wanted state, 0 and 2 mean keep waiting and any other state ends the step. A
        // missing page also reads as 0, which would match a wanted 0, hence the separate test for
        // the page below.
        const bool reached = *wanted >= 0 ? state == static_cast<int64_t>(*wanted) : state != 0 && state != 2;
        if (page && reached) {
            const auto shown = page->display();
            // Display state 0 gives "up to date", 1 gives "checking", and any other value counts
            // as rows.
            const char* shows = shown.tableDisplayState == 0 ? "up to date" : shown.tableDisplayState == 1 ? "checking" : "rows";
            KQDictionary report{{"state", state},
                                {"name", QWZStringForManagerState(state)},
                                {"button", shown.buttonName},
                                {"status", shown.statusMessage ? KQValue(*shown.statusMessage) : KQValue::null()},
                                {"shows", shows}};
            // What the title row offers: the update's name, its publisher and the release notes' summary.
            if (const auto& cell = page->titleCell(); cell && shows == std::string("rows")) {
                report.set("title", cell->titleLabel()->text().value_or(""));
                report.set("publisher", cell->detailLabel()->text().value_or(""));
                // A missing notes view is reported as null, while missing title or publisher text
                // becomes an empty string.
                report.set("notes", cell->releaseNotesSummaryView() ? KQValue(cell->releaseNotesSummaryView()->text()) : KQValue::null());
            }
            auto data = KQJSON::dataWithValue(report);
            KQSessionSteps::appendToReport("# software update\n" + std::string(data->begin(), data->end()));
            return std::nullopt;
        }
        if (Clock::now() >= until)
            return page ? KQFormat("the software-update page is in state %lld", static_cast<long long>(state))
                        : std::string("no software-update page has loaded");
        KQRunLoop::main().runFor(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<std::string> softwareUpdateButton(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto page = softwareUpdatePage();
    if (!page) return std::string("no software-update page has loaded");
    auto row = page->installButtonSpecifier();
    auto path = page->indexPathForSpecifier(row);
    // No path means the button row is not in the table now. The row is used only after this test.
    if (!path) return std::string("the software-update page shows no install button");
    if (!row->isEnabled()) return "the install button (" + row->name() + ") is disabled";
    // This button is a table row, so the tap is a row selection, unlike the control event that
    // appInstall sends.
    if (!UXTestDriver::selectRow(*page->table(), *path)) return std::string("the install button is not selectable");
    return std::nullopt;
}

// The constant exists for its initialiser, which registers the steps during static initialisation;
// its value carries no information.
const bool kRegistered = [] {
    KQSessionSteps::registerStep("softwareUpdate", "waits until the software-update page leaves checking (or reaches \"state\"), reports it", softwareUpdate);
    KQSessionSteps::registerStep("softwareUpdateButton", "taps the software-update page's install button", softwareUpdateButton);
    KQSessionSteps::registerStep("appInstall", "taps the install button of the app \"id\"", appInstall);
    KQSessionSteps::registerStep("appState", "waits until the app \"id\"'s row shows install \"state\"", appState);
    KQSessionSteps::registerStep("appProgress", "waits until the install of app \"id\" ended, reports its progress", appProgress);
    return true;
}();

}  // namespace
