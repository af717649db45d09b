/*
 * Runs the watch's software-update page from one tracked descriptor (update_), its download
 * (download_) and a numbered state (subState_). The update manager's callbacks hop to the main
 * queue, are dropped if they concern another update or come after success, and mostly end in
 * transitionToState, which redraws the title row, button and footer. States below 3 show the
 * table's own status view; from 3 up there are rows. Button presses return as selectors registered
 * at the end, pass the passcode and terms steps and then reach the manager. That manager lives
 * only between startQWZUpdates and stopQWZUpdates, which follow the application becoming active
 * and resigning.
 */
#include "companion/update-and-apps/ZEBSoftwareUpdateController.h"

#include <algorithm>
#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/ui/UXFont.h"
#include "platform/settingskit/XKTColors.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "companion/shell/ZEBLog.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"
#include "platform/kits/registry/VXUserUpdateCheck.h"
#include "platform/kits/twinunlock/XQUnlockManager.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXWebView.h"
#include "companion/shell/ZEBPreferencesAppController.h"

namespace {

// In seconds: 7 x 24 x 60 x 60. A longer download estimate is treated as no estimate.
constexpr double kSevenDays = 604800;

// Two nulls count as the same update and a null never equals a real one; isEqual is asked only
// when both exist.
bool sameUpdate(const QWZDescriptorRef& a, const QWZDescriptorRef& b) { return a && b ? a->isEqual(*b) : a == b; }
// The domain is compared as well as the code, because a code has a meaning only inside its domain.
// A null error matches nothing.
bool isQWZError(const KQErrorRef& error, int64_t code) {
    return error && error->domain() == QWZErrorDomain && error->code() == code;
}
std::string utf8(const std::optional<KQData>& data) { return data ? std::string(data->begin(), data->end()) : std::string(); }
// A null update, missing documentation and a missing licence all come out as an empty string, so
// the terms step needs just one test for "no terms".
std::string licenceOf(const QWZDescriptorRef& update) {
    auto documentation = update ? update->documentation() : nullptr;
    return documentation ? utf8(documentation->licenseAgreement()) : std::string();
}
constexpr const char* kPresentationReason = "Requested by Install Tonight";

}  // namespace

// Builds the lasting pieces of the page before there is a view: the specifiers, the title cell and
// two replaceable questions, whether the application is active and what the unlock state is. The
// view and the manager come later.
std::shared_ptr<ZEBSoftwareUpdateController> ZEBSoftwareUpdateController::init() {
    // A shared_ptr must own the pane before observeApplication runs, since weak_from_this gives an
    // empty pointer until then.
    std::shared_ptr<ZEBSoftwareUpdateController> pane(new ZEBSoftwareUpdateController());
    pane->_initListController();
    pane->activeDevice_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    pane->titleGroup_ = XTSpecifier::groupSpecifierWithID("TITLE_GROUP");
    pane->titleSpecifier_ = XTSpecifier::init();
    pane->titleSpecifier_->setIdentifier("title");
    pane->installButtonGroup_ = XTSpecifier::groupSpecifierWithID("INSTALL_BUTTON_GROUP");
    pane->installButtonGroup_->setPropertyForKey(KQValue("ZEBSoftwareUpdateCellFooterView"), XTFooterCellClassGroupKey);
    pane->installButtonSpecifier_ = XTSpecifier::init();
    pane->installButtonSpecifier_->setCellType(XTCellType::Button);
    pane->installButtonSpecifier_->setTarget(pane);
    // This one cell serves the title row for the pane's whole life, so other methods can write
    // status, progress and notes to it even before the view loads.
    pane->titleCell_ = ZEBSoftwareUpdateTitleCell::initWithStyleReuseIdentifierSpecifierDevice(
        UXTableViewCellStyle::Subtitle, "title", pane->titleSpecifier_, pane->activeDevice_);
    // Having no application object counts as active, so startQWZUpdates is not held back then.
    pane->isApplicationActive = [] {
        auto app = UXApplication::sharedApplication();
        return !app || app->applicationState() == UXApplicationState::Active;
    };
    pane->unlockStateQuery = [](std::function<void(ZEBSoftwareUpdateUnlockState, KQErrorRef)> answer) {
        // The platform's unlock manager reports only whether unlock is on;
        // unlock with the watch needs the watch's passcode, so a watch with
        // unlock on has one, and one without is taken to have one too.
        XQUnlockManager::sharedManager()->unlockEnabledWithDeviceCompletionHandler(
            QLXDefaultPairedDevice, [answer](bool enabled, KQErrorRef error) {
                // With true as the second field, the passcode step depends on the first alone:
                // {true, true} asks for the passcode and {false, true} goes straight on.
                answer(ZEBSoftwareUpdateUnlockState{enabled, true}, error);
            });
    };
    pane->observeApplication();
    KQLogDefault(zeb_log(), "SoftwareUpdateController initialized (%p)", static_cast<const void*>(pane.get()));
    return pane;
}

// Queued blocks that hold the pane weakly find nothing to lock from here on, so they end without
// touching it.
ZEBSoftwareUpdateController::~ZEBSoftwareUpdateController() {
    ++hideGeneration_;
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    stopQWZUpdates();
    KQLogDefault(zeb_log(), "SoftwareUpdateController deallocating (%p)", static_cast<const void*>(this));
}

// Ties three application notifications to member functions. The blocks hold the pane weakly, so
// being registered does not keep it alive, and the tokens stay in observers_ for the destructor to
// remove.
void ZEBSoftwareUpdateController::observeApplication() {
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto& center = KQNotificationCenter::defaultCenter();
    auto on = [&](const char* name, void (ZEBSoftwareUpdateController::*handler)()) {
        observers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak, handler](const KQNotification&) {
            if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock())) ((*self).*handler)();
        }));
    };
    on(UXApplicationWillEnterForegroundNotification, &ZEBSoftwareUpdateController::applicationWillEnterForeground);
    on(UXApplicationDidBecomeActiveNotification, &ZEBSoftwareUpdateController::applicationDidBecomeActive);
    on(UXApplicationWillResignActiveNotification, &ZEBSoftwareUpdateController::applicationWillResignActive);
}

// Takes a snapshot of what the page shows, read from the cell, the table and the button's
// specifier. Without a loaded table it falls back on tableDisplayState_, the last number asked
// for.
ZEBSoftwareUpdateController::Display ZEBSoftwareUpdateController::display() const {
    Display shown;
    shown.statusMessage = titleCell_->statusMessage();
    shown.progressDisplayStyle = titleCell_->progressDisplayStyle();
    shown.progress = titleCell_->progress();
    shown.gearAnimating = titleCell_->isAnimatingGearView();
    auto table = softwareUpdateTableView();
    shown.tableDisplayState = table ? table->state() : tableDisplayState_;
    shown.footerKey = footerKey_;
    shown.buttonName = installButtonSpecifier_->name();
    shown.buttonAction = installButtonSpecifier_->buttonAction();
    shown.buttonEnabled = installButtonSpecifier_->isEnabled();
    return shown;
}

// Uses viewIfLoaded, so asking does not bring the view into being. The answer is null before
// loading or for another kind of view, which is why callers test it each time.
std::shared_ptr<ZEBSoftwareUpdateTableView> ZEBSoftwareUpdateController::softwareUpdateTableView() const {
    return std::dynamic_pointer_cast<ZEBSoftwareUpdateTableView>(viewIfLoaded());
}

// The button's name, the status message and the footer are keys of the table
// "Software Update"; the rows show their texts.
void ZEBSoftwareUpdateController::setButton(const std::string& key, const KQSelector& action) {
    installButtonSpecifier_->setName(ZEBSoftwareUpdateString(key));
    // With no action given the previous one stays. Going from state 3 to 4 renames the button but
    // leaves downloadAndInstall: in place, and the enabled flag, false in state 4, is what takes
    // the button out of use.
    if (!action.isEmpty()) installButtonSpecifier_->setButtonAction(action);
}

// Keeps the plain key for display() and puts the localized text on the group. Nothing is redrawn
// here: the footer changes on screen when the install group is reloaded.
void ZEBSoftwareUpdateController::setFooterKey(const std::string& key) {
    footerKey_ = key;
    installButtonGroup_->setPropertyForKey(KQValue(ZEBSoftwareUpdateString(LocalizableGTStringKeyForKey(key))), XTFooterTextGroupKey);
}

// The number is remembered even with no table, so display() can answer before the view loads.
void ZEBSoftwareUpdateController::setTableDisplayState(int64_t state) {
    tableDisplayState_ = state;
    if (auto table = softwareUpdateTableView()) table->setState(state);
}

// Queues the body on the main queue, even when the caller is already there, so it runs after the
// current work and may find the state changed. The pane is held weakly while waiting and strongly
// while the body runs; if it has gone, the body is dropped.
template <class F>
void ZEBSoftwareUpdateController::onMain(F body) {
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->async([weak, body = std::move(body)]() mutable {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (self) body(*self);
    });
}

// False while nothing is tracked, so the first update to be reported is accepted. With A tracked,
// A gives false, while B and null give true.
bool ZEBSoftwareUpdateController::tracksOther(const QWZDescriptorRef& update) const {
    return update_ && !sameUpdate(update_, update);
}

// Both go together, as a download belongs to its descriptor. This redraws nothing, so callers
// follow it with a transition or a new scan.
void ZEBSoftwareUpdateController::dropUpdate() {
    update_.reset();
    download_.reset();
}

// Undoes the record that warnUserAboutSwitchingDuringUpdates makes when a download or installation
// starts.
void ZEBSoftwareUpdateController::clearBuildMarker() {
    if (activeDevice_) ZEBClearBuildWatchIsUpdatingFrom(activeDevice_);
}

namespace {
// Held weakly, so remembering the pane does not keep it alive: lastLoaded() gives null once it is
// gone. A pane that loads later replaces the earlier one.
std::weak_ptr<ZEBSoftwareUpdateController>& lastLoadedPane() {
    static std::weak_ptr<ZEBSoftwareUpdateController> pane;
    return pane;
}
}  // namespace

std::shared_ptr<ZEBSoftwareUpdateController> ZEBSoftwareUpdateController::lastLoaded() { return lastLoadedPane().lock(); }

// Has to stay the type that softwareUpdateTableView casts to; with another class that cast gives
// null and the table's status display is skipped.
const KQClass* ZEBSoftwareUpdateController::tableViewClass() { return ZEBSoftwareUpdateTableView::kqClass(); }

void ZEBSoftwareUpdateController::loadView() {
    XTListController::loadView();
    table()->_setMarginWidth(15);
    for (const auto& label : {titleCell_->titleLabel(), titleCell_->detailLabel(), titleCell_->updateStatusLabel()})
        label->setTextColor(XKTTextColor());
    // The boot indicator may have been asked for before there was a table to show it. Its
    // durations were stored then, and this second try uses them.
    displayTurnboltBootProgressIndicatorIfNeeded();
}

void ZEBSoftwareUpdateController::viewDidLoad() {
    XTListController::viewDidLoad();
    lastLoadedPane() = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    if (auto table = softwareUpdateTableView()) {
        // The null descriptor asks for the version the device runs now, not the version on offer.
        table->setCurrentVersion(ZEBSoftwareUpdateVersionString(activeDevice_, nullptr));
        table->checkingStatusLabel()->setTextColor(XKTDetailTextColor());
        table->subtitleLabel()->setTextColor(XKTDetailTextColor());
        table->checkingForUpdateSpinner()->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    }
    // State 0 is exempt from the repeat test in transitionToState, so this sets the table up even
    // though a new pane may already be in state 0.
    transitionToState(0);
    startCallingIntoQWZ();
}

void ZEBSoftwareUpdateController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // Appearing makes no transition of its own, so the gear is matched to the state again here; it
    // turns in state 4 alone.
    titleCell_->setAnimatingGearView(subState_ == 4);
}

std::vector<XTSpecifierRef> ZEBSoftwareUpdateController::specifiers() {
    // Built once: an empty list (states below 3) is a built one too.
    if (!rowsBuilt_) {
        rowsBuilt_ = true;
        mutableSpecifiers() = specifiersForState(subState_);
    }
    // Done on each call, not just when the rows are built, because inSetupFlow_ may be set after
    // the first build. The test for an existing left item keeps Cancel from being added again.
    if (navigationItem()) {
        navigationItem()->setTitle(ZEBSoftwareUpdateString("SOFTWARE_UPDATE"));
        if (inSetupFlow_ && !navigationItem()->leftBarButtonItem()) {
            std::weak_ptr<KQObject> weak = weak_from_this();
            navigationItem()->setLeftBarButtonItemAnimated(
                UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
                    if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock()))
                        self->cancelUpdateInSetupPressed();
                }),
                false);
        }
    }
    return mutableSpecifiers();
}

std::shared_ptr<UXTableViewCell> ZEBSoftwareUpdateController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto row = specifierAtIndex(indexForIndexPath(path));
    // Rows are told apart by specifier identity, which works because specifiersForState puts the
    // same title and button objects in each list it builds.
    if (row == titleSpecifier_) return titleCell_;
    auto cell = XTListController::tableViewCellForRowAtIndexPath(table, path);
    // A reload makes the button's cell anew: the spinner is the pane's state, put on whichever cell shows the row.
    if (cell && row && row == installButtonSpecifier_) showInstallButtonSpinnerOn(*cell);
    return cell;
}

// Brings one cell into line with spinning_. Turning off clears the accessory; turning on adds a
// spinner unless one is already there.
void ZEBSoftwareUpdateController::showInstallButtonSpinnerOn(UXTableViewCell& cell) const {
    if (!spinning_) {
        cell.setAccessoryView(nullptr);
        return;
    }
    // A spinner that is already turning is left alone, so repeated calls do not restart its
    // animation.
    if (auto current = kq::as<UXActivityIndicatorView>(cell.accessoryView()); current && current->isAnimating()) return;
    auto spinner = UXActivityIndicatorView::initWithFrame(GRRect(0, 0, 20, 20));
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    spinner->startAnimating();
    cell.setAccessoryView(spinner);
}

// Changes the cell on screen without reloading it. A cell that is off screen needs nothing now,
// since tableViewCellForRowAtIndexPath applies spinning_ when the row is next shown.
void ZEBSoftwareUpdateController::showInstallButtonSpinnerOnVisibleCell() {
    if (!isViewLoaded() || !installButtonSpecifier_) return;
    if (auto path = indexPathForSpecifier(installButtonSpecifier_))
        if (auto cell = table()->cellForRowAtIndexPath(*path)) showInstallButtonSpinnerOn(*cell);
}

std::optional<double> ZEBSoftwareUpdateController::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (specifierAtIndex(indexForIndexPath(path)) == titleSpecifier_) return titleCell_->preferredHeightWithTable(table);
    return XTListController::tableViewHeightForRowAtIndexPath(table, path);
}

// The install group's footer is found through the button's present section, because that position
// can change with the list. While the button is not listed, path is empty and the list's own
// footer is used.
std::shared_ptr<UXView> ZEBSoftwareUpdateController::tableViewViewForFooterInSection(UXTableView& table, int64_t section) {
    auto path = indexPathForSpecifier(installButtonSpecifier_);
    if (path && path->section == section) return ZEBSoftwareUpdateCellFooterView::initWithSpecifier(installButtonGroup_);
    return XTListController::tableViewViewForFooterInSection(table, section);
}

// Lists the title group and row, a link to detailed notes if there are some, then the install
// group and button. It also refreshes the notes and colours inside the title cell, so it must run
// after update_ has been set.
std::vector<XTSpecifierRef> ZEBSoftwareUpdateController::specifiersForState(int64_t state) {
    if (shouldShowTableViewForState(state)) return {};
    std::vector<XTSpecifierRef> rows{titleGroup_, titleSpecifier_};
    auto documentation = update_ ? update_->documentation() : nullptr;
    const auto notes = documentation ? documentation->releaseNotes() : std::nullopt;
    const std::string summary = documentation ? utf8(documentation->releaseNotesSummary()) : std::string();
    // An empty summary is passed as no value, so notes from an earlier update do not stay in the
    // lasting title cell.
    titleCell_->setReleaseNotesSummary(summary.empty() ? std::nullopt : std::optional<std::string>(summary));
    if (!summary.empty()) {
        auto web = titleCell_->releaseNotesSummaryView();
        web->setUserStyleSheet(KQFormat("a:link {color: %s;}\n", XKTColorStyleString(XKTTintColor()).c_str()));
        // The style sheet above colours links only, so the body text gets its colour by script.
        // The scripts act on the document in the web view and therefore follow
        // setReleaseNotesSummary.
        web->stringByEvaluatingJavaScriptFromString("document.body.style.color='#FFFFFF';");
        // The white notes stand on their row's dark colour, not the web page's white.
        web->setOpaque(false);
        web->setBackgroundColor(XKTForegroundColor());
        web->stringByEvaluatingJavaScriptFromString(
            KQFormat("document.body.style.backgroundColor='%s';", XKTColorStyleString(XKTForegroundColor()).c_str()));
    }
    // Detailed notes that are absent or empty give no link row. The identifier set here is the one
    // controllerForSpecifier looks for when it hands over the text.
    if (notes && !notes->empty()) {
        auto link = XTSpecifier::init();
        link->setName(ZEBSoftwareUpdateString("LEARN_MORE"));
        link->setIdentifier("DETAILED_RELEASE_NOTES_LINK");
        link->setCellType(XTCellType::Link);
        link->setDetailControllerClass(ZEBSoftwareUpdateReleaseNotesDetail::kqClass());
        rows.push_back(link);
    }
    rows.push_back(installButtonGroup_);
    rows.push_back(installButtonSpecifier_);
    return rows;
}

// Takes the largest unit that fits and rounds to a whole count, so 5400 seconds is 1.5 hours and
// reads "About 2 hours remaining". Rounding does not move up a unit: 3599 seconds gives 60
// minutes.
std::string ZEBApproximateTimeRemainingText(double seconds) {
    // Full style, one unit, with the approximation and time-remaining phrases.
    static constexpr struct { double size; const char* one; const char* many; } units[] = {
        {86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"}, {1, "second", "seconds"}};
    for (const auto& unit : units) {
        // Seconds are never skipped, so a value under one still gets its text here: 0.3 reads
        // "About 0 seconds remaining".
        if (seconds < unit.size && unit.size > 1) continue;
        const auto count = static_cast<long long>(std::llround(seconds / unit.size));
        return KQFormat("About %lld %s remaining", count, count == 1 ? unit.one : unit.many);
    }
    return "About 0 seconds remaining";
}

// An update's own name wins; otherwise the text describes what the device runs, and with neither
// it starts out empty.
std::string ZEBSoftwareUpdateVersionString(const ZEBDeviceRef& device, const QWZDescriptorRef& update) {
    std::string text;
    if (update) {
        text = update->humanReadableUpdateName();
    } else if (device) {
        // The marketing version is preferred, and the system version stands in when it is empty.
        std::string version = device->valueForProperty(VXDevicePropertyMarketingVersion).stringValue();
        if (version.empty()) version = device->valueForProperty(VXDevicePropertySystemVersion).stringValue();
        const std::string name = device->valueForProperty(VXDevicePropertySystemName).stringValue();
        // The registry's own names of the phone's and the watch's systems: a version text names neither.
        if (name.empty() || name == VXPhoneSystemProductName || name == VXBriselProductName)
            text = KQFormat(ZEBSoftwareUpdateString("WATCH_OS_VERSION"), version);
        else
            text = KQFormat(ZEBSoftwareUpdateString("WATCH_OS_VERSION_WITH_CUSTOM_OS_NAME"), name, version);
    }
    // Internal installs add the build in brackets. It comes from the update if it names one, else
    // from the device, so a build after an update's name may be the device's.
    if (XTIsInternalInstall()) {
        std::string build = update && update->productBuildVersion() ? *update->productBuildVersion() : std::string();
        if (build.empty() && device) build = device->valueForProperty(VXDevicePropertySystemBuildVersion).stringValue();
        text = KQFormat("%@ (%@)", text, build);
    }
    return text;
}

// Moves the page to a state: title, status, footer and button first, then the table in one batch.
// Set update_ and download_ before calling, since the title, size and progress style are read from
// them. Callers wanting a more exact status or button name write it afterwards, because this
// overwrites both.
void ZEBSoftwareUpdateController::transitionToState(int64_t state) {
    // Stands before the repeat test, so a forced update in setup is announced as complete even if
    // the page is already in state 1. The notification can therefore be posted more than once.
    if (inSetupFlow_ && userIsTryingToForceUpdate_ && noUpdateFoundOrIsComplete_)
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBSoftwareUpdateDidCompleteNotification, this);
    // Repeats are skipped, so frequent progress reports in state 4 do not rebuild the page. State
    // 0 gets through each time, which lets it serve as a reset.
    if (state != 0 && state == subState_) return;
    specifiers();  // the rows of the old state, so the change below is seen
    const int64_t old = subState_;
    subState_ = state;
    if (update_) {
        titleCell_->setDetail(update_->publisher().value_or(""));
        titleCell_->setTitle(ZEBSoftwareUpdateVersionString(activeDevice_, update_));
    }
    titleCell_->setAnimatingGearView(state == 4);
    // Cleared first, because states 0, 1 and 2 set no message and would otherwise keep the last
    // one.
    titleCell_->setStatusMessage(std::nullopt);
    setFooterKey(state == 10 ? "INSTALLING_FOOTER" : "INSTALL_BUTTON_FOOTER_WIFI");
    // A negative size is raised to 0 before it becomes unsigned; -1 would otherwise turn into
    // 18446744073709551615 bytes.
    const std::optional<std::string> size =
        update_ ? std::optional<std::string>(KQByteCountFormatter::stringFromByteCount(static_cast<uint64_t>(std::max<int64_t>(update_->downloadSize(), 0)))) : std::nullopt;
    // A hide scheduled less than half a second ago would take the bar away from the new download,
    // so it is cancelled first. The bar's style is set here only while no download is known;
    // afterwards progress reports choose it.
    if (state == 4) {
        cancelHidingProgressBarAfterDelay();
        if (!download_) titleCell_->setProgressDisplayStyle(1);
        titleCell_->setStatusMessage(size);
    } else {
        hideProgressBarAfterDelay();
        switch (state) {
        case 3: case 5: case 6: titleCell_->setStatusMessage(size); break;
        case 7: case 8: titleCell_->setStatusMessage(ZEBSoftwareUpdateString("WAITING_TO_INSTALL")); break;
        case 9: titleCell_->setStatusMessage(ZEBSoftwareUpdateString("VERIFYING")); break;
        case 10: titleCell_->setStatusMessage(ZEBSoftwareUpdateString("INSTALLING")); break;
        default: break;
        }
    }
    setButtonForState(state);
    // No reload of the row is needed here, as the table update below redraws it.
    resetInstallButtonEnabledStateAndReloadSpecifier(false);
    updateTableViewWithTask([&] {
        // The table's own display numbers differ from the states: 0 and 2 give 1, state 1 gives 0,
        // and 3 and up give 2. Moving between two states of 3 or more leaves it at 2, so that case
        // is skipped.
        if (old < 3 || state < 3) setTableDisplayState((state == 0 || state == 2) ? 1 : state == 1 ? 0 : 2);
        // Crossing the border at 3 changes which rows exist, so 2 to 3 replaces the whole list.
        // From 3 to 4 the rows stay and just the install section is redrawn. From 1 to 2 there are
        // no rows to touch.
        if ((old < 3) != (state < 3)) replaceAllSpecifiersAnimated(specifiersForState(state), true);
        else if (old >= 3 && state >= 3) reloadInstallGroup();
    });
}

// A group row has no row of its own to redraw: its section is the group, with its footer.
void ZEBSoftwareUpdateController::reloadInstallGroup() {
    const auto button = isViewLoaded() ? indexPathForSpecifier(installButtonSpecifier_) : std::nullopt;
    if (button) table()->reloadSectionsWithRowAnimation({button->section}, UXTableViewRowAnimation::Fade);
}

// Wraps the task in one table update, so replaced rows and reloaded sections change together. The
// task runs even without a table, since it also changes the specifiers.
void ZEBSoftwareUpdateController::updateTableViewWithTask(const std::function<void()>& task) {
    // Before the view loads there is no table to batch (nor to load for it).
    auto tableView = isViewLoaded() ? table() : nullptr;
    try {
        if (tableView) tableView->beginUpdates();
        if (task) task();
        if (tableView) tableView->endUpdates();
    } catch (const std::exception& exception) {
        // A mismatch of the rows and the table's counts: which view held the keyboard helps find what changed them.
        auto app = UXApplication::sharedApplication();
        auto window = app ? app->keyWindow() : nullptr;
        auto responder = window ? window->firstResponder() : nullptr;
        KQLogError(zeb_log(), "Exception while updating the table: %{public}@ (first responder: %{public}@)",
                   std::string(exception.what()), responder ? responder->description() : std::string("none"));
        // Logging does not handle the failure: the exception carries on to whoever asked for the
        // change.
        throw;
    }
}

// States 0 to 2 have no button row and leave the button as it was. States 4, 5, 9 and 10 change
// the name alone, because the button is disabled in them.
void ZEBSoftwareUpdateController::setButtonForState(int64_t state) {
    switch (state) {
    case 3: setButton("DOWNLOAD_AND_INSTALL", "downloadAndInstall:"); break;
    case 4: case 5: setButton("DOWNLOADING"); break;
    case 6:
        // With an install-tonight request standing, the same button offers to withdraw it, and its
        // action asks for confirmation first.
        if (update_ && update_->userInstallRequestType() == QWZUserInstallRequestTypeTonight)
            setButton("CANCEL_INSTALL_TONIGHT", "postAreYouSureNotification");
        else
            setButton("INSTALL", "install:");
        break;
    case 7: case 8: setButton("INSTALL", "install:"); break;
    case 9: setButton("VERIFYING"); break;
    case 10: setButton("INSTALLING"); break;
    default: break;
    }
}

// Overrides the enabled flag that the state would give, for use while an answer is awaited.
// resetInstallButtonEnabledStateAndReloadSpecifier brings back the state's own value.
void ZEBSoftwareUpdateController::setButtonEnabledSpinning(bool enabled, bool spinning) {
    installButtonSpecifier_->setPropertyForKey(KQValue(enabled), XTEnabledKey);
    displayInstallButtonSpinner(spinning, true);
}

void ZEBSoftwareUpdateController::resetInstallButtonEnabledStateAndReloadSpecifier(bool reload) {
    // These are the states in which a press can start something: 3 the download, and 6, 7 and 8
    // the installation or its cancellation.
    const bool enabled = subState_ == 3 || subState_ == 6 || subState_ == 7 || subState_ == 8;
    installButtonSpecifier_->setPropertyForKey(KQValue(enabled), XTEnabledKey);
    // An enabled button never keeps a spinner. For a disabled one the spinner is left as it is,
    // since work may still be going on.
    if (enabled) {
        spinning_ = false;
        showInstallButtonSpinnerOnVisibleCell();
    }
    if (reload) reloadSpecifier(installButtonSpecifier_);
}

// The flag is stored first, so a cell made by the reload below already gets the right spinner.
void ZEBSoftwareUpdateController::displayInstallButtonSpinner(bool spinning, bool reload) {
    spinning_ = spinning;
    showInstallButtonSpinnerOnVisibleCell();
    if (reload) reloadSpecifier(installButtonSpecifier_);
}

// If the page is not on top, the controller is dropped and the completion is not called, so
// nothing essential may depend on that completion alone.
void ZEBSoftwareUpdateController::presentPage(const std::shared_ptr<UXViewController>& controller, bool animated,
                                              std::function<void()> completion) {
    if (mayPresentPage()) presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
}

// A pane without a navigation controller counts as not on top. On refusal the button goes back to
// what the state allows, because the page or alert that would have ended its waiting look will not
// appear.
bool ZEBSoftwareUpdateController::mayPresentPage() {
    auto nav = navigationController();
    if (nav && nav->topViewController() == shared_from_this()) return true;
    KQLogDefault(zeb_log(), "Dropping a presentation: the software-update page is not on top");
    resetInstallButtonEnabledStateAndReloadSpecifier(true);
    return false;
}

// The dismissal handler goes with the alert: if the page is not on top, neither appears nor runs.
void ZEBSoftwareUpdateController::presentUnreachableAlert(const std::string& context, std::function<void()> dismissal) {
    presentPage(XKTTrovikUnreachableServiceAlertWithDismissalHandler(context, std::move(dismissal)), true, nullptr);
}

void ZEBSoftwareUpdateController::dismissPresentedPage() {
    if (presentedViewController()) dismissViewControllerAnimatedCompletion(true, nullptr);
}

// Hides the bar half a second after the first request; more requests in that time do not extend
// it. The delay gives a transition back to state 4 time to cancel, so the bar does not flicker.
void ZEBSoftwareUpdateController::hideProgressBarAfterDelay() {
    if (hidePending_) return;
    hidePending_ = true;
    const uint64_t generation = ++hideGeneration_;
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->after(0.5, [weak, generation] {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        // The generation tells an old timer from a new one. Hide takes 1, cancel makes it 2 and a
        // new hide takes 3: the first timer then finds hidePending_ set but 1 is not 3, so it
        // leaves the bar for the second.
        if (!self || !self->hidePending_ || self->hideGeneration_ != generation) return;
        self->hidePending_ = false;
        self->titleCell_->setProgressDisplayStyle(0);
    });
}

// Clearing the flag lets a new hide be scheduled, and raising the generation disarms the timer
// that is still running.
void ZEBSoftwareUpdateController::cancelHidingProgressBarAfterDelay() {
    hidePending_ = false;
    ++hideGeneration_;
}

// The answer arrives later and is handled on the main queue. The manager may have been stopped by
// then, so handleManagerState cannot assume subManager_ is still set.
void ZEBSoftwareUpdateController::queryManagerState() {
    if (!subManager_) return;
    std::weak_ptr<KQObject> weak = weak_from_this();
    subManager_->managerState([weak](int64_t state, const QWZDescriptorRef& update, const KQErrorRef& error) {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!self) return;
        self->onMain([state, update, error](ZEBSoftwareUpdateController& pane) {
            pane.handleManagerState(state, update, error);
        });
    });
}

// Turns the manager's answer into a page state. State 1 means no update and may lead to a scan,
// state 2 is a scan in progress, and other states come with the update they are about.
void ZEBSoftwareUpdateController::handleManagerState(int64_t state, const QWZDescriptorRef& update,
                                                     const KQErrorRef& error) {
    // A late answer would otherwise bring the finished update back onto the page.
    if (hasUpdatedSuccessfully_) {
        KQLogDefault(zeb_log(), "Ignoring callback as the update has succeeded");
        return;
    }
    if (error) {
        // An error that arrives after the manager was stopped is dropped, so no alert appears for
        // a question the page no longer asks.
        if (subManager_) handleManagerStateError(error);
        return;
    }
    // In these states no download or installation is under way, so the recorded starting build no
    // longer applies.
    if (state == 1 || state == 3 || state == 6 || state == 7) clearBuildMarker();
    if (state == 1) {
        dropUpdate();
        // "No update" is believed only after a scan has given a valid result. Before that it may
        // just mean that nobody has looked yet, so a visible scan is started instead.
        if (hasReceivedValidFirstScanResult_) {
            if (userIsTryingToForceUpdate_) noUpdateFoundOrIsComplete_ = true;
            transitionToState(1);
        } else {
            scanForUpdatesInBackgound(false);
        }
        return;
    }
    if (state == 2) {
        // Two nulls match as well, so a scan reported while nothing is tracked leaves the page as
        // it is.
        if (sameUpdate(update, update_)) return;
        dropUpdate();
        transitionToState(2);
        return;
    }
    // Goes through state 0 so that the next transition is not taken for a repeat. If A is shown in
    // state 3 and B arrives in state 3, the page would otherwise return early and keep A's title.
    if (tracksOther(update)) {
        dropUpdate();
        transitionToState(0);
    }
    update_ = update;
    transitionToState(state);
    presentTermsForInstallTonightIfNeeded();
}

// A foreground scan drops the tracked update and shows that it is checking; a background scan
// leaves the page alone until there is a result.
void ZEBSoftwareUpdateController::scanForUpdatesInBackgound(bool background) {
    if (!background) {
        dropUpdate();
        transitionToState(2);
    }
    // One scan is out at a time. If one is already pending, a foreground call has still changed
    // the page above, and the pending result will fill it.
    if (isExpectingScanResult_ || !subManager_) return;
    VXPairedDeviceRegistryUserIsCheckingForUpdate(*VXPairedDeviceRegistry::sharedInstance());
    isExpectingScanResult_ = true;
    subManager_->scanForUpdates();
}

// Does nothing if a manager exists or the application is not active, so it can be called on each
// activation.
void ZEBSoftwareUpdateController::startQWZUpdates() {
    if (subManager_ || !isApplicationActive()) return;
    // Setup replaces activeDevice_ after the pane was made, so the version text is refreshed for
    // that device.
    if (inSetupFlow_)
        if (auto table = softwareUpdateTableView()) table->setCurrentVersion(ZEBSoftwareUpdateVersionString(activeDevice_, nullptr));
    subManager_ = QWZManager::initWithDelegate(std::dynamic_pointer_cast<QWZManagerDelegate>(shared_from_this()));
    // The manager's present state is asked for first, so a known update can appear without waiting
    // for the scan.
    queryManagerState();
    scanForUpdatesInBackgound(true);
    if (activeDevice_)
        activeDevice_->addPropertyObserverForPropertyChanges(
            std::dynamic_pointer_cast<VXDevicePropertyObserver>(shared_from_this()), {VXDevicePropertySystemBuildVersion});
    // The watch may have finished updating while nobody was observing it, and such a change sends
    // no notice now, so the build is compared once at the start.
    checkForUpdatedBuildVersionWithDevice(activeDevice_);
}

// Takes down what startQWZUpdates set up and keeps update_ and subState_, so the page goes on
// showing the last known state.
void ZEBSoftwareUpdateController::stopQWZUpdates() {
    if (!subManager_) return;
    if (activeDevice_) {
        // Locks the weak pointer because the destructor also comes here: shared_from_this would
        // throw at that point, while this gives null and the removal is skipped.
        if (auto self = std::dynamic_pointer_cast<VXDevicePropertyObserver>(weak_from_this().lock()))
            activeDevice_->removePropertyObserverForPropertyChanges(self, {VXDevicePropertySystemBuildVersion});
    }
    subManager_->setDelegate({});
    subManager_.reset();
    // The stopped manager's result is no longer expected. Left set, this flag would keep the next
    // start from sending a scan.
    isExpectingScanResult_ = false;
}

void ZEBSoftwareUpdateController::applicationDidBecomeActive() {
    // Forgetting which request type was shown lets terms that are still unaccepted be offered
    // again on each activation.
    alreadyPresentedTermsForRequestType_ = 0;
    startQWZUpdates();
    presentTermsForInstallTonightIfNeeded();
}
void ZEBSoftwareUpdateController::applicationWillResignActive() { stopQWZUpdates(); }
void ZEBSoftwareUpdateController::applicationWillEnterForeground() {
    // Only a page saying there is no update checks again visibly. If the manager is still stopped,
    // this call just shows the checking state, and the scan goes out once startQWZUpdates runs.
    if (!isDisplayingTurnboltBootProgressIndicator_ && subState_ == 1 && !hasUpdatedSuccessfully_)
        scanForUpdatesInBackgound(false);
}

// Recognises success by the device's build: when it equals the build of the tracked update, the
// update is installed. A forced update for which nothing was found counts as finished too.
void ZEBSoftwareUpdateController::checkForUpdatedBuildVersionWithDevice(const ZEBDeviceRef& device) {
    if (!device) return;
    const KQValue build = device->valueForProperty(VXDevicePropertySystemBuildVersion);
    const bool matches = update_ && update_->productBuildVersion() && build.stringValue() == *update_->productBuildVersion();
    if (!matches && !(userIsTryingToForceUpdate_ && noUpdateFoundOrIsComplete_)) return;
    dropUpdate();
    // From here on the manager callbacks that could change the page return early. The second flag
    // must be set before the transition, which reads it to announce completion in setup.
    hasUpdatedSuccessfully_ = true;
    noUpdateFoundOrIsComplete_ = true;
    if (auto table = softwareUpdateTableView()) table->setCurrentVersion(ZEBSoftwareUpdateVersionString(device, nullptr));
    transitionToState(1);
}

// The comparison moves to the main queue with the device kept alive by the capture, and reads the
// build there rather than taking the value passed in.
void ZEBSoftwareUpdateController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                   const std::string& property, const KQValue&) {
    if (property != VXDevicePropertySystemBuildVersion) return;
    onMain([device](ZEBSoftwareUpdateController& self) { self.checkForUpdatedBuildVersionWithDevice(device); });
}

void ZEBSoftwareUpdateController::_managerScanRequestDidLocateUpdate(const QWZDescriptorRef& update,
                                                                     const KQErrorRef& error) {
    if (isDisplayingTurnboltBootProgressIndicator_) {
        KQLogDefault(zeb_log(), "isDisplayingTurnboltBootProgressIndicator, returning early");
        return;
    }
    if (hasUpdatedSuccessfully_) return;
    isExpectingScanResult_ = false;
    // A scan with neither update nor error means the same as the "no update found" error.
    if ((!update && !error) || isQWZError(error, QWZErrorNoUpdateFound)) {
        hasReceivedValidFirstScanResult_ = true;
        dropUpdate();
        if (userIsTryingToForceUpdate_) {
            // Set before the transition below, which posts the completion notice in setup only if
            // this is true.
            noUpdateFoundOrIsComplete_ = true;
            std::weak_ptr<KQObject> weak = weak_from_this();
            // After four seconds the navigation holding the page is dismissed by whoever presented
            // it. If the pane, its navigation or the presenter is gone by then, nothing happens.
            KQQueue::main()->after(4.0, [weak] {
                auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
                auto nav = self ? self->navigationController() : nullptr;
                auto presenter = nav ? nav->presentingViewController() : nullptr;
                if (!presenter) return;
                presenter->dismissViewControllerAnimatedCompletion(
                    true, [] { KQLogDefault(zeb_log(), "(SU) Kicked out of the Forced Update Flow"); });
            });
        }
        transitionToState(1);
        clearBuildMarker();
        return;
    }
    if (isQWZError(error, QWZErrorCompanionUpdateRequired)) {
        // No transition is made here: the table itself tells the user, and the state stays as it
        // was.
        if (auto table = softwareUpdateTableView()) table->informUserOfCompanionUpdate();
        return;
    }
    // The "watch is installing" error is let through on purpose: it says that an update is under
    // way, so the manager is asked about it below like a found update.
    if (error && error->code() != QWZErrorWatchIsInstalling) {
        handleScanError(error);
        return;
    }
    // The scan gives no state number, so the manager is asked for one when the page is still
    // checking or the update is a different one. If the same update is already shown, nothing is
    // disturbed.
    if (subState_ == 0 || subState_ == 2 || !sameUpdate(update, update_)) {
        hasReceivedValidFirstScanResult_ = true;
        queryManagerState();
    } else {
        KQLogDefault(zeb_log(), "Scan found the update already shown");
    }
}

void ZEBSoftwareUpdateController::_managerDidChangeProgressOnDownload(const QWZDownloadRef& download) {
    // Reports without a download, after success or about another update are ignored. While nothing
    // is tracked, a report is accepted and its descriptor becomes the tracked one.
    if (!download || hasUpdatedSuccessfully_ || tracksOther(download->descriptor())) return;
    update_ = download->descriptor();
    download_ = download;
    auto progress = download->progress();
    if (!progress) return;
    titleCell_->setProgress(progress->portionComplete());
    const std::string phase = progress->phase().value_or("");
    const bool stalled = phase == QWZProgressPhaseStalled;
    // The transition comes first in each branch, since on entering state 4 it writes the size and
    // a default button name that the following lines replace. Later reports skip it as a repeat,
    // and just these lines run.
    if (phase == QWZProgressPhaseDownloading) {
        transitionToState(4);
        titleCell_->setProgressDisplayStyle(1);
        const double remaining = progress->estimatedTimeRemaining();
        // An estimate of zero, below zero or above seven days shows the "estimating" text. 604800
        // is still accepted and reads "About 7 days remaining"; 604801 is not.
        titleCell_->setStatusMessage((remaining > kSevenDays || remaining <= 0) ? ZEBSoftwareUpdateString("ESTIMATING_TIME_REMAINING")
                                                                               : ZEBApproximateTimeRemainingText(remaining));
        setButton("DOWNLOADING");
    } else if (phase == QWZProgressPhasePreparingUpdate || phase == QWZProgressPhaseWaitingForAdmissionControl) {
        transitionToState(4);
        titleCell_->setProgressDisplayStyle(1);
        titleCell_->setStatusMessage(ZEBSoftwareUpdateString("PREPARING"));
        // Preparing shares state 4 with downloading, so just the status and the button's name tell
        // them apart.
        setButton("PREPARING");
    } else if (stalled) {
        transitionToState(4);
        // Display style 2 belongs to the paused bar; the moving phases set style 1 again when the
        // download goes on.
        titleCell_->setProgressDisplayStyle(2);
        titleCell_->setStatusMessage(ZEBSoftwareUpdateString("PAUSED"));
        setButton("RESUME_DOWNLOADING");
    }
    setFooterKey(stalled ? "RESUME_DOWNLOADING_FOOTER_WIFI" : "INSTALL_BUTTON_FOOTER_WIFI");
    // The name and footer set above live in the specifiers until their section is redrawn. This is
    // needed for each report, as the repeated transition redraws nothing.
    reloadInstallGroup();
}

void ZEBSoftwareUpdateController::_managerDidFailDownload(const QWZDownloadRef& download, const KQErrorRef& error) {
    const auto update = download ? download->descriptor() : nullptr;
    // Unlike the other callbacks, a failure that names no update is handled and not ignored: it is
    // taken to be about the tracked one.
    if (hasUpdatedSuccessfully_ || (update && tracksOther(update))) return;
    if (update) update_ = update;
    download_ = download;
    clearBuildMarker();
    handleDownloadError(error);
}

void ZEBSoftwareUpdateController::_managerDidFinishDownload(const QWZDownloadRef& download, bool willProceed,
                                                            bool waiting) {
    const auto update = download ? download->descriptor() : nullptr;
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    // The two flags pick the state: proceeding and waiting gives 8, proceeding at once 9, waiting
    // without proceeding 7, and neither gives 6, where the user may press Install.
    transitionToState(willProceed ? (waiting ? 8 : 9) : (waiting ? 7 : 6));
}

void ZEBSoftwareUpdateController::_managerWillProceedWithInstallation(const QWZDescriptorRef& update) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(9);
}

// Moves between ready (6) and waiting (7) as conditions change; the button stays enabled in both,
// and a press in 7 can then explain the pause.
void ZEBSoftwareUpdateController::_managerInstallationOfUpdateCanProceed(const QWZDescriptorRef& update,
                                                                         bool canProceed) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(canProceed ? 6 : 7);
}

void ZEBSoftwareUpdateController::_managerDidFailInstallation(const QWZDescriptorRef& update, const KQErrorRef& error) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    clearBuildMarker();
    handleInstallationError(error);
}

// State 10 still reads "installing". The end of the update is noticed later, when the watch
// reports the new build to checkForUpdatedBuildVersionWithDevice.
void ZEBSoftwareUpdateController::_managerDidFinishInstallation(const QWZDescriptorRef& update) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(10);
}

// Actions

void ZEBSoftwareUpdateController::downloadAndInstall() {
    // Remembers which update was on the page at the press. Another may replace it while the
    // passcode or terms are open, and the two are compared before the download starts.
    updateAgreedTo_ = update_;
    presentTermsRequiringPasscodeIfNecessaryWithAcceptanceAction(true, "downloadTermsAccepted");
}

// A denial is answered before passcode and terms, so the user does not go through both for an
// installation that cannot start.
void ZEBSoftwareUpdateController::install() {
    if (auto denial = update_ ? update_->denialReasons() : nullptr) {
        // The reasons come in two forms: inside the user info of an "installation denied" error,
        // or as the code itself of an error in the denial domain. Both are read as the same bit
        // mask.
        if (denial->domain() == QWZErrorDomain && denial->code() == QWZErrorInstallationDenied)
            presentAlertForCoupraDenialCondition(
                static_cast<uint64_t>(denial->userInfo().get(QWZErrorUserInfoDenialReasons).integerValue()));
        else if (denial->domain() == QWZCoupraDenialDomain)
            presentAlertForCoupraDenialCondition(static_cast<uint64_t>(denial->code()));
        // A denial of either form, or of some other domain, stops the installation here, even if
        // no alert was shown.
        return;
    }
    presentTermsRequiringPasscodeIfNecessaryWithAcceptanceAction(true, "_reallyInstall");
}

// Runs after passcode and terms. The starting build is recorded first, acceptance is reported
// before the installation is requested, and the page moves to state 9 without waiting for the
// manager to call back.
void ZEBSoftwareUpdateController::_reallyInstall() {
    warnUserAboutSwitchingDuringUpdates();
    if (subManager_) {
        subManager_->userDidAcceptTermsAndConditionsForUpdate(update_);
        subManager_->installUpdate(update_);
    }
    transitionToState(9);
}

void ZEBSoftwareUpdateController::presentAlertForCoupraDenialCondition(uint64_t condition) {
    // The battery bit brings the alert in each state; other reasons bring it only while the page
    // is waiting in 7 or 8.
    if (!(condition & QWZCoupraDenialBattery) && subState_ != 7 && subState_ != 8) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        ZEBSoftwareUpdateString("INSTALLATION_PAUSED"), ZEBSoftwareUpdateString("INSTALLATION_PAUSED_BATTERY"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ZEBSoftwareUpdateString("OK"), UXAlertActionStyle::Default, nullptr));
    presentPage(alert, true, nullptr);
}

// Leads to the given action in up to three steps: the passcode if asked for, a check for earlier
// acceptance, then the terms page. The action runs at once if the terms are already accepted;
// otherwise it is stored until the user agrees.
void ZEBSoftwareUpdateController::presentTermsRequiringPasscodeIfNecessaryWithAcceptanceAction(bool passcode,
                                                                                              KQSelector action) {
    // Disabled before the passcode question, whose answer may take a while, so a second press
    // cannot start the same steps again.
    setButtonEnabledSpinning(false, true);
    std::weak_ptr<KQObject> weak = weak_from_this();
    // May run long after this call, so it holds the pane weakly and copies the action. It reads
    // update_ when it runs, not as it was at the press.
    auto main = [weak, action](bool passcodeOK) {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!self) return;
        if (!passcodeOK) {
            self->setButtonEnabledSpinning(true, false);
            return;
        }
        // Captures by reference, which holds because it is used only inside this run of the block
        // and is not stored.
        auto accept = [&] {
            self->setButtonEnabledSpinning(false, false);
            KQSelectors::perform(self, action);
        };
        if (self->update_ && self->update_->userDidAcceptTermsAndConditions()) return accept();
        const std::string licence = licenceOf(self->update_);
        if (licence.empty()) {
            KQLogError(zeb_log(), "Terms and Conditions are empty.  This shouldn't happen");
            self->presentUnreachableAlert("SU - Missing Terms", nullptr);
            // Only a standing install-tonight request has anything to cancel;
            // otherwise the button goes back to what the state offers.
            if (self->update_ && self->update_->userInstallRequestType() == QWZUserInstallRequestTypeTonight) {
                self->cancelInstallTonight();
            } else {
                self->setButtonForState(self->subState_);
                self->resetInstallButtonEnabledStateAndReloadSpecifier(true);
            }
            return;
        }
        // Stored for _termsAgree. While it is not empty, terms are waiting for an answer, and
        // presentTermsForInstallTonightIfNeeded relies on that to take them down.
        self->termsAcceptanceAction_ = action;
        self->termsDeviceID_ = self->activeDevice_ ? self->activeDevice_->pairingID() : std::nullopt;
        // Without a device ID the event is still made and shown, but _termsAgree then leaves it
        // out of the registry.
        self->terms_ = self->termsDeviceID_ ? VXTermsEvent::initWithDeviceID(*self->termsDeviceID_) : VXTermsEvent::init();
        // An ID such as "Doc7" becomes "Doc7.licenseAgreement"; with no ID just the suffix
        // remains.
        self->terms_->setDocumentationID(self->update_->documentationID().value_or("") + ".licenseAgreement");
        self->terms_->setTermsText(licence);
        self->terms_->setPresentationReason(kPresentationReason);
        self->presentTermsPage();
    };
    // Without the passcode step the same block runs at once, as if the passcode had been accepted.
    if (passcode) presentPasscodePromptIfNecessaryWithHandler(main);
    else main(true);
}

// Shows the text of terms_, so the event must be filled in first. The answer comes back through
// _termsAgree or _termsDisagree.
void ZEBSoftwareUpdateController::presentTermsPage() {
    auto page = ZEBSoftwareUpdateLicenseController::init();
    page->navigationItem()->setTitle(ZEBSoftwareUpdateString("TERMS_AND_CONDITIONS"));
    auto text = UXTextView::initWithFrame(GRRect(0, 0, 320, 568));
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSize(13));
    attributes.foregroundColor = XKTTextColor();
    text->setAttributedText(UXAttributedString::initWithString(ZEBSoftwareUpdateLicenseText(terms_ ? terms_->termsText() : ""), attributes));
    text->setEditable(false);
    text->setTintColor(XKTTintColor());
    text->setBackgroundColor(XKTBackgroundColor());
    text->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    page->setView(text);
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto item = [weak](const char* key, UXBarButtonItemStyle style, void (ZEBSoftwareUpdateController::*action)()) {
        auto button = UXBarButtonItem::initWithTitleStyleAction(ZEBSoftwareUpdateString(key), style, [weak, action](UXBarButtonItem&) {
            if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock())) ((*self).*action)();
        });
        button->setTintColor(XKTTintColor());
        return button;
    };
    // The flexible space between them pushes Disagree and Agree to opposite ends of the toolbar.
    UXViewControllerSetToolbarItems(*page, {item("DISAGREE", UXBarButtonItemStyle::Plain, &ZEBSoftwareUpdateController::_termsDisagree),
                                            UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItemFlexibleSpace, nullptr),
                                            item("AGREE", UXBarButtonItemStyle::Done, &ZEBSoftwareUpdateController::_termsAgree)});
    auto nav = UXNavigationController::initWithRootViewController(page);
    XKTApplyStyleToNavBar(nav->navigationBar());
    // The page is answered only from its toolbar.
    UXNavigationControllerSetToolbarHiddenAnimated(*nav, false, false);
    nav->setModalPresentationStyle(2);
    presentPage(nav, true, nullptr);
}

std::string ZEBSoftwareUpdateLicenseText(const std::string& licence) {
    // The licence comes as markup: the page shows what the markup reads, never its tags.
    auto reader = UXWebView::initWithFrame(GRRect(0, 0, 10, 10));
    // The small web view only turns markup into text: it is put on no screen and goes away on
    // return.
    reader->loadHTMLStringBaseURL(licence, std::nullopt);
    return reader->text();
}

// Records the acceptance, then runs the stored action in a later main-queue turn. A failure to
// record is logged and does not stop the action.
void ZEBSoftwareUpdateController::_termsAgree() {
    if (terms_) {
        terms_->setEventType(VXTermsEvent::kAcceptedEventType);
        terms_->updateEventDate();
        if (termsDeviceID_)
            VXTermsAcknowledgementRegistry::init()->addForDeviceIDWithCompletion(terms_, *termsDeviceID_, [](KQErrorRef error) {
                if (error) KQLogError(zeb_log(), "Failed to add terms: %@", error->description());
            });
    }
    // Held strongly, unlike most blocks here, so that an agreed action still runs if the page is
    // closed in between.
    auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    KQQueue::main()->async([self] {
        KQLogDefault(zeb_log(), "User chose: Agree");
        // Empty means the terms were already answered or withdrawn. The action is cleared before
        // it runs, so a second press of Agree queued behind this one finds nothing to do.
        if (self->termsAcceptanceAction_.isEmpty()) return;
        const KQSelector action = self->termsAcceptanceAction_;
        self->termsAcceptanceAction_ = {};
        // The terms page goes away before the action runs, since the action may want to present
        // something itself.
        self->dismissPresentedPage();
        KQSelectors::perform(self, action);
    });
}

// Clearing the action also disarms an Agree still in the queue.
// alreadyPresentedTermsForRequestType_ is left alone, so declined install-tonight terms do not
// return at once.
void ZEBSoftwareUpdateController::_termsDisagree() {
    KQLogDefault(zeb_log(), "User chose: Disagree");
    termsAcceptanceAction_ = {};
    showingTermsForInstallTonight_ = false;
    resetInstallButtonEnabledStateAndReloadSpecifier(true);
    dismissPresentedPage();
}

// Both flows store this same selector, and the flag tells them apart: for install tonight
// acceptance is just reported, while the ordinary flow also starts the download.
void ZEBSoftwareUpdateController::downloadTermsAccepted() {
    if (showingTermsForInstallTonight_) {
        showingTermsForInstallTonight_ = false;
        downloadTermsAcceptedForInstallTonight();
    } else {
        downloadTermsAcceptedForLegacyFlow();
    }
}

// Reports acceptance to the manager if the tracked update is still the one agreed to. The result
// tells the ordinary flow whether it may go on to download.
bool ZEBSoftwareUpdateController::downloadTermsAcceptedForInstallTonight() {
    // Taken out and cleared at once, so one agreement cannot serve for a second update.
    const QWZDescriptorRef agreed = std::move(updateAgreedTo_);
    updateAgreedTo_.reset();
    if (!update_) {
        KQLogError(zeb_log(), "Update was nil after user agreed to terms and conditions");
        return false;
    }
    if (!sameUpdate(update_, agreed)) {
        KQLogError(zeb_log(), "Update was different from the update the user agreed to");
        return false;
    }
    if (update_->userInstallRequestType() != QWZUserInstallRequestTypeTonight) warnUserAboutSwitchingDuringUpdates();
    if (subManager_) subManager_->userDidAcceptTermsAndConditionsForUpdate(update_);
    setButtonEnabledSpinning(true, false);
    return true;
}

// Stops if the agreement no longer fits the tracked update. Progress is set to 0 first, so the bar
// does not open on an earlier download's value.
void ZEBSoftwareUpdateController::downloadTermsAcceptedForLegacyFlow() {
    if (!downloadTermsAcceptedForInstallTonight()) return;
    if (subManager_) subManager_->startDownload(update_);
    titleCell_->setProgress(0);
    transitionToState(4);
}

// Brings the terms page into line with the tracked update's install request: opens it for an
// unaccepted request and takes it down once the request is gone. It is called after state changes,
// activation and two manager callbacks, so repeats must do nothing.
void ZEBSoftwareUpdateController::presentTermsForInstallTonightIfNeeded() {
    const int64_t type = update_ ? update_->userInstallRequestType() : 0;
    if (update_ && type != 0) {
        // Request types other than 1 and 2 open no terms, and each type opens them once until the
        // record is reset. A change from 1 to 2 therefore asks again.
        if (type == alreadyPresentedTermsForRequestType_ || (type != 1 && type != 2) ||
            update_->userDidAcceptTermsAndConditions())
            return;
        alreadyPresentedTermsForRequestType_ = type;
        showingTermsForInstallTonight_ = true;
        KQLogDefault(zeb_log(), "Showing terms for Install Tonight");
        updateAgreedTo_ = update_;
        presentTermsRequiringPasscodeIfNecessaryWithAcceptanceAction(false, "downloadTermsAccepted");
        return;
    }
    alreadyPresentedTermsForRequestType_ = 0;
    // Only terms opened for install tonight are withdrawn; those opened by the user's own press
    // stay.
    if (!termsAcceptanceAction_.isEmpty() && showingTermsForInstallTonight_) {
        termsAcceptanceAction_ = {};
        showingTermsForInstallTonight_ = false;
        resetInstallButtonEnabledStateAndReloadSpecifier(true);
        dismissPresentedPage();
    }
}

// Cancels nothing by itself: the sheet asks first, and its confirm button sends
// cancelInstallTonight:.
void ZEBSoftwareUpdateController::postAreYouSureNotification() {
    const std::string cancelTonight = ZEBSoftwareUpdateString("CANCEL_INSTALL_TONIGHT");
    auto sheet = XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        cancelTonight, shared_from_this(), {}, {}, nullptr, XTCellType::Button, nullptr);
    sheet->title = cancelTonight;
    sheet->okButton = cancelTonight;
    sheet->cancelButton = KQBundle::mainBundle()->localizedStringForKey("CANCEL", {}, "Localizable");
    sheet->setButtonAction("cancelInstallTonight:");
    cancelTonightSheet_ = sheet;  // the sheet holds its row weakly
    confirmSpecifier(sheet);
}

// The request stays until the manager confirms, so the button waits with a spinner and is renamed
// by the answer, not by the press.
void ZEBSoftwareUpdateController::cancelInstallTonight() {
    setButtonEnabledSpinning(false, true);
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto done = [weak](const KQErrorRef& error) {
        auto pane = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!pane) return;
        pane->onMain([error](ZEBSoftwareUpdateController& self) {
            if (error) {
                KQLogError(zeb_log(), "Failed to cancel install tonight : %@", error->description());
                self.presentUnreachableAlert("SU - Failed to cancel install tonight", nullptr);
                // No action is given, so the button keeps the one that opens the confirmation
                // sheet and the user can try again.
                self.setButton("CANCEL_INSTALL_TONIGHT");
            } else {
                self.setButton("INSTALL", "install:");
                KQLogDefault(zeb_log(), "User canceled install tonight");
            }
            // Ends the waiting look after success and failure alike, as the state decides whether
            // the button is enabled.
            self.resetInstallButtonEnabledStateAndReloadSpecifier(true);
        });
    };
    // Without a manager the same path is taken with a send error, so the button is restored
    // instead of spinning on.
    if (!subManager_) return done(QWZCreateError(QWZErrorDomain, QWZErrorSendFailed, nullptr));
    subManager_->setUserInstallRequestTypeForUpdate(update_, QWZUserInstallRequestTypeNone, done);
}

// Calls the handler with true when no passcode is set on this device or the unlock state does not
// call for one. An error shows an alert and gives false once it is dismissed.
void ZEBSoftwareUpdateController::presentPasscodePromptIfNecessaryWithHandler(std::function<void(bool)> handler) {
    if (!KQDeviceManagement::sharedConnection()->isPasscodeSet()) return handler(true);
    KQLogDefault(zeb_log(), "Checking auto-unlock");
    auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    unlockStateQuery([self, handler](ZEBSoftwareUpdateUnlockState state, KQErrorRef error) {
        KQQueue::main()->async([self, handler, state, error] {
            if (error) {
                KQLogError(zeb_log(), "Unlock state: %@", error->description());
                self->presentUnreachableAlert("SU - SWUnlockManager Error", [handler] { handler(false); });
            } else if (state.unlockEnabled || !state.remotePasscodeEnabled) {
                self->presentPasscodePromptWithCompletionHandler(handler);
            } else {
                handler(true);
            }
        });
    });
}

void ZEBSoftwareUpdateController::presentPasscodePromptWithCompletionHandler(std::function<void(bool)> handler) {
    // The passcode sheet is presented by the settings kit, so the pane's own check is made first.
    if (!mayPresentPage()) return;
    didEnterDevicePasscode_ = false;
    std::weak_ptr<KQObject> weak = weak_from_this();
    // Kept because the sheet reports in two steps, acceptance and then dismissal, and the outcome
    // is passed on only at the second.
    devicePasscodeCompletion_ = [weak, handler](bool entered) {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!self) return;
        if (!entered) self->resetInstallButtonEnabledStateAndReloadSpecifier(true);
        handler(entered);
    };
    // The sheet takes its settings from a specifier, and the button's own is used, so these are
    // set before it is shown.
    installButtonSpecifier_->setPropertyForKey(KQValue("ZEBSoftwareUpdatePINController"), XTSetupCustomClassKey);
    installButtonSpecifier_->setEditPaneClass(XTPasscodePane::kqClass());
    installButtonSpecifier_->setPropertyForKey(KQValue(int64_t{3}), XTPINModeKey);
    XTShowPINSheet(*this, installButtonSpecifier_);
}

// Just notes the success. Going on waits for the dismissal, so the terms page is not presented
// while the sheet is still up.
void ZEBSoftwareUpdateController::didAcceptEnteredPIN(XTPasscodeController&) { didEnterDevicePasscode_ = true; }

void ZEBSoftwareUpdateController::devicePINControllerDidDismissPINPane(XTPasscodeController&) {
    if (!devicePasscodeCompletion_) return;
    // Moved out and cleared before the call, so a second dismissal report does nothing and the
    // handler may open a new prompt. Dismissing without an accepted passcode gives false.
    auto completion = std::move(devicePasscodeCompletion_);
    devicePasscodeCompletion_ = nullptr;
    const bool entered = didEnterDevicePasscode_;
    didEnterDevicePasscode_ = false;
    completion(entered);
}

// The starting build is recorded whether or not a warning is shown; the warning appears only where
// switching watches is possible.
void ZEBSoftwareUpdateController::warnUserAboutSwitchingDuringUpdates() {
    if (activeDevice_) ZEBRecordBuildWatchIsUpdatingFrom(activeDevice_);
    if (ZEBIsWatchSwitchingAvailable())
        ZEBPresentSwitchDuringUpdateWarning(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void ZEBSoftwareUpdateController::unpairDevice() {
    auto app = ZEBPreferencesAppController::shared();
    // A watch that is missing or not paired leaves nothing to unpair, so the setup flow is reset
    // instead.
    if (!activeDevice_ || !activeDevice_->valueForProperty(VXDevicePropertyIsPaired).boolValue()) {
        KQLogDefault(zeb_log(), "Watch is not paired: resetting setup");
        if (app) {
            app->resetSetupFlowAnimatedForEvent(false, 19);
            app->dismissSetupFlowCompleteAnimated(false, true);
        }
        return;
    }
    KQLogDefault(zeb_log(), "Unpairing the watch from the software-update page");
    VXPairedDeviceRegistry::sharedInstance()->unpairWithDeviceWithOptionsOperationHasBegun(
        activeDevice_, KQDictionary{{"obliterate", true}, {ZEBUnpairKeepCellularPlanOption, true}},
        [](KQErrorRef error) { KQLogDefault(zeb_log(), "Unpair began: %@", error ? error->description() : "ok"); });
}

void ZEBSoftwareUpdateController::handleScanError(const KQErrorRef& error) {
    // The alert is for a page that is checking. In other states the scan ran behind something
    // already shown, so its failure is just logged.
    if (subState_ != 0 && subState_ != 2) {
        KQLogDefault(zeb_log(), "Ignoring scan error as this is a background scan. State: (%@)", QWZStringForManagerState(subState_));
        return;
    }
    const int64_t code = error ? error->code() : 0;
    if (code == QWZErrorWatchIsInstalling) return;
    // These three codes choose the network message; others get the general one.
    const bool network = code == 3 || code == 5 || code == 7;
    const std::string message = ZEBSoftwareUpdateScanErrorMessage(ZEBSoftwareUpdateString(network ? "NETWORK_SCAN_ERROR" : "GENERIC_SCAN_ERROR"), error);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(ZEBSoftwareUpdateString("UNABLE_TO_CHECK_FOR_UPDATE"),
                                                                                  message, UXAlertControllerStyle::Alert);
    // The buttons reach the page weakly: an alert left on a closed page keeps nothing alive.
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto on = [weak](auto body) {
        return [weak, body](UXAlertAction&) {
            if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock())) body(*self);
        };
    };
    // In setup there is no earlier page to go back to, so the cancelling button starts over by
    // unpairing; elsewhere it leaves the page.
    if (inSetupFlow_)
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            ZEBSoftwareUpdateString("START_OVER"), UXAlertActionStyle::Cancel, on([](ZEBSoftwareUpdateController& self) { self.unpairDevice(); })));
    else
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            ZEBSoftwareUpdateString("CANCEL"), UXAlertActionStyle::Cancel, on([](ZEBSoftwareUpdateController& self) {
                if (auto nav = self.navigationController()) nav->popViewControllerAnimated(true);
            })));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZEBSoftwareUpdateString("TRY_AGAIN"), UXAlertActionStyle::Default,
        on([](ZEBSoftwareUpdateController& self) { self.scanForUpdatesInBackgound(false); })));
    KQLogDefault(zeb_log(), "Presenting 'unable to check for update' alert");
    presentPage(alert, true, nullptr);
}

// Outside internal installs the text is returned unchanged. Inside, a hint chosen by code and the
// error's own description follow it; a code without a hint, or an error from another domain, adds
// the description alone.
std::string ZEBSoftwareUpdateScanErrorMessage(const std::string& text, const KQErrorRef& error) {
    if (!XTIsInternalInstall()) return text;
    std::string hint;
    if (error && error->domain() == QWZErrorDomain) {
        switch (error->code()) {
        case 3: case 5: case 7: case 8: case 9:
            hint = "Check you are connected to an Internal Network. Trigger VPN manually if applicable.\n\n";
            break;
        case 10: case 12: hint = "Check there isn't any root installed on your Watch.\n\n"; break;
        default: break;
        }
    }
    return KQFormat("%@\n\n[Internal Only]\n%@%@", text, hint, error ? error->localizedDescription() : std::string());
}

// The error is not shown. The page returns to state 0 and asks the manager where things stand, and
// that answer picks the next state.
void ZEBSoftwareUpdateController::handleDownloadError(const KQErrorRef&) {
    dropUpdate();
    transitionToState(0);
    queryManagerState();
}

void ZEBSoftwareUpdateController::handleInstallationError(const KQErrorRef& error) {
    // A denial is a pause, not an end: the update stays tracked in state 7, ready for a later
    // report that installation can proceed.
    if (isQWZError(error, QWZErrorInstallationDenied)) {
        transitionToState(7);
        return;
    }
    dropUpdate();
    transitionToState(0);
    queryManagerState();
}

// The state is left as it was. The page closes only once the alert has been dismissed.
void ZEBSoftwareUpdateController::handleManagerStateError(const KQErrorRef& error) {
    KQLogError(zeb_log(), "self: (%p); State error: (%@)", static_cast<const void*>(this), error ? error->description() : "");
    std::weak_ptr<KQObject> weak = weak_from_this();
    presentUnreachableAlert("SU - Manager state error", [weak] {
            auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
            auto nav = self ? self->navigationController() : nullptr;
            // In setup the pane is its navigation's root: nothing to pop.
            if (nav && nav->viewControllers().size() > 1) nav->popViewControllerAnimated(true);
        });
}

std::shared_ptr<UXViewController> ZEBSoftwareUpdateController::controllerForSpecifier(const XTSpecifierRef& specifier) {
    auto controller = XTListController::controllerForSpecifier(specifier);
    if (specifier && specifier->identifier() == "DETAILED_RELEASE_NOTES_LINK") {
        // The notes are read when the link is opened, so they are those of the update tracked at
        // that moment, or empty if it has been dropped.
        if (auto notes = std::dynamic_pointer_cast<XTSoftwareUpdateReleaseNotesDetail>(controller)) {
            auto documentation = update_ ? update_->documentation() : nullptr;
            notes->setReleaseNotes(documentation ? utf8(documentation->releaseNotes()) : std::string());
        }
    }
    return controller;
}

void ZEBSoftwareUpdateController::detailedReleaseNotesDonePressed() { dismissPresentedPage(); }

// Setup

void ZEBSoftwareUpdateController::presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
    const ZEBDeviceRef& device, bool forced, const std::shared_ptr<UXNavigationController>& controller, bool animated,
    std::function<void()> completion) {
    KQLogDefault(zeb_log(), "Presenting Update pane in Setup flow");
    // These are set before the navigation is built, because loading the view reads the setup flag
    // and the device. No result is assumed yet, so completion is not announced before a scan has
    // answered.
    userIsTryingToForceUpdate_ = forced;
    noUpdateFoundOrIsComplete_ = false;
    inSetupFlow_ = true;
    activeDevice_ = device;
    if (auto app = ZEBPreferencesAppController::shared())
        if (auto zizazi = app->zizaziController()) zizazi->setShouldSuppressTransportReachabilityTimeout(true);
    auto nav = UXNavigationController::initWithRootViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    nav->setModalPresentationStyle(5);
    nav->view()->setBackgroundColor(UXColor::clearColor());
    if (controller) controller->presentViewControllerAnimatedCompletion(nav, animated, std::move(completion));
    XKTApplyStyleToNavBar(nav->navigationBar());
}

void ZEBSoftwareUpdateController::displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed,
                                                                                                    double total) {
    KQLogDefault(zeb_log(), "Displaying Turnbolt Boot progress indicator; Elapsed duration: (%f); Total duration: (%f)",
                 elapsed, total);
    // A forced update never shows the boot indicator. While this flag is set, scan results and the
    // rescan on entering the foreground are skipped.
    isDisplayingTurnboltBootProgressIndicator_ = !userIsTryingToForceUpdate_;
    turnboltElapsed_ = elapsed;
    turnboltTotal_ = total;
    displayTurnboltBootProgressIndicatorIfNeeded();
}

// Called both when the indicator is requested and when the view loads, so either may come first. A
// table already showing it keeps the durations it started with.
void ZEBSoftwareUpdateController::displayTurnboltBootProgressIndicatorIfNeeded() {
    auto table = softwareUpdateTableView();
    if (!isDisplayingTurnboltBootProgressIndicator_ || !table || table->isDisplayingTurnboltBootProgressIndicator()) return;
    table->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(turnboltElapsed_, turnboltTotal_);
}

// Asks before leaving setup: the destructive choice unpairs the watch, and the other one stays on
// the page.
void ZEBSoftwareUpdateController::cancelUpdateInSetupPressed() {
    KQLogDefault(zeb_log(), "User Backed Out during Update UI: Present Option to Reset Pathmate");
    const std::string everything = KQBundle::mainBundle()->localizedStringForKey("ORVANE_WATCH_ALL_STRING", {}, "Localizable");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        ZEBSoftwareUpdateString("EXIT_UPDATE_TITLE"), KQFormat(ZEBSoftwareUpdateString("EXIT_UPDATE_BODY_%@"), everything),
        UXAlertControllerStyle::Alert);
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto on = [weak](auto body) {
        return [weak, body](UXAlertAction&) {
            if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock())) body(*self);
        };
    };
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZEBSoftwareUpdateString("EXIT_UPDATE_EXIT_BUTTON"), UXAlertActionStyle::Destructive,
        on([](ZEBSoftwareUpdateController& self) { self.unpairDevice(); })));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZEBSoftwareUpdateString("EXIT_UPDATE_PBAutomationStringContinueButton"), UXAlertActionStyle::Cancel, on([](ZEBSoftwareUpdateController& self) {
            KQLogDefault(zeb_log(), "User Did Not Reset Pathmate.");
            // Someone who stays while the page is still checking gets a visible scan; if one is
            // already pending, no second is sent.
            if (self.subState_ == 2 && !self.update_) self.scanForUpdatesInBackgound(false);
        })));
    presentPage(alert, true, nullptr);
}

// The descriptor passed in is not used: the check reads update_ when the block runs. The block
// holds the pane strongly until then.
void ZEBSoftwareUpdateController::managerUserInstallRequestTypeDidChange(QWZManager&, const QWZDescriptorRef&) {
    auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    KQQueue::main()->async([self] { self->presentTermsForInstallTonightIfNeeded(); });
}

void ZEBSoftwareUpdateController::managerUserDidAcceptTermsAndConditionsForUpdate(QWZManager&, const QWZDescriptorRef&) {
    auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    KQQueue::main()->async([self] { self->presentTermsForInstallTonightIfNeeded(); });
}

// This and the callbacks below may arrive on another queue, so they just copy their arguments and
// hop to the main queue. The underscored methods do the work there, and the page's fields are
// changed on that queue.
void ZEBSoftwareUpdateController::managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef& d,
                                                                    const KQErrorRef& e) {
    onMain([d, e](ZEBSoftwareUpdateController& self) { self._managerScanRequestDidLocateUpdate(d, e); });
}
void ZEBSoftwareUpdateController::managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef& w) {
    onMain([w](ZEBSoftwareUpdateController& self) { self._managerDidChangeProgressOnDownload(w); });
}
void ZEBSoftwareUpdateController::managerDidFailDownload(QWZManager&, const QWZDownloadRef& w, const KQErrorRef& e) {
    onMain([w, e](ZEBSoftwareUpdateController& self) { self._managerDidFailDownload(w, e); });
}
// The flags keep their order: p says whether installation will proceed, a whether it is waiting.
void ZEBSoftwareUpdateController::managerDidFinishDownload(QWZManager&, const QWZDownloadRef& w, bool p, bool a) {
    onMain([w, p, a](ZEBSoftwareUpdateController& self) { self._managerDidFinishDownload(w, p, a); });
}
void ZEBSoftwareUpdateController::managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef& d) {
    onMain([d](ZEBSoftwareUpdateController& self) { self._managerWillProceedWithInstallation(d); });
}
void ZEBSoftwareUpdateController::managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef& d,
                                                                        bool c) {
    onMain([d, c](ZEBSoftwareUpdateController& self) { self._managerInstallationOfUpdateCanProceed(d, c); });
}
void ZEBSoftwareUpdateController::managerDidFailInstallation(QWZManager&, const QWZDescriptorRef& d,
                                                             const KQErrorRef& e) {
    onMain([d, e](ZEBSoftwareUpdateController& self) { self._managerDidFailInstallation(d, e); });
}
void ZEBSoftwareUpdateController::managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef& d) {
    onMain([d](ZEBSoftwareUpdateController& self) { self._managerDidFinishInstallation(d); });
}
// Binds selector strings to methods. They must match, colon included, the strings given to
// setButton, to the confirmation sheet and to the terms step; the compiler does not check this.
KQ_REGISTER_CLASS(ZEBSoftwareUpdateController)
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "downloadAndInstall:", [](ZEBSoftwareUpdateController& self, const KQArray&) { self.downloadAndInstall(); })
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "install:", [](ZEBSoftwareUpdateController& self, const KQArray&) { self.install(); })
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "postAreYouSureNotification",
                   [](ZEBSoftwareUpdateController& self, const KQArray&) { self.postAreYouSureNotification(); })
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "cancelInstallTonight:",
                   [](ZEBSoftwareUpdateController& self, const KQArray&) { self.cancelInstallTonight(); })
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "downloadTermsAccepted",
                   [](ZEBSoftwareUpdateController& self, const KQArray&) { self.downloadTermsAccepted(); })
KQ_REGISTER_METHOD(ZEBSoftwareUpdateController, "_reallyInstall", [](ZEBSoftwareUpdateController& self, const KQArray&) { self._reallyInstall(); })
