/*
 * Takes the software-update page through its numbered sub-states and checks what it shows,
 * presents and sends. Many tests call the manager callbacks directly with a made-up descriptor,
 * error or download and read `display()`; others start a relay under the kit's service name and
 * compare the message types it recorded. `isApplicationActive` decides whether a loaded page holds
 * a manager, so it is set before loading. Going back to state 0 drops the tracked update, which is
 * how tests separate their cases. Timed behaviour moves with `advance`, while answers from the
 * relay's own thread need `settle`.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "companion/update-and-apps/ZEBSoftwareUpdateController.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/kits/registry/VXUserUpdateCheck.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/softwareupdate/QWZProgress.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXTextView.h"
#include "platform/core/KQException.h"
#include "companion/update-and-apps/ZEBSoftwareUpdateViews.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

// The relay's service as the kit sees it: records each message's type,
// answers the state query with `state` and an install-tonight change with
// `requestTypeError` (none: success); a scan gets "no update".
struct FakeRelay {
    // Guards the lists, which the handlers fill on the relay's thread while the test reads them on
    // its own.
    std::mutex mutex;
    std::vector<std::string> types;
    // Keeps the accepted connections alive, since their handlers hold them weakly.
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> peers;
    std::shared_ptr<KQQIPCPeerListener> listener;
    // Goes into the reply to a message; 1 is Idle, which the page shows as up to date after a
    // scan.
    int64_t state = 1;
    std::optional<int64_t> requestTypeError;

    FakeRelay() {
        listener = KQQIPCPeerListener::initWithServiceName(QWZServiceName);
        listener->setEventHandler([this](const KQQIPCPeerEvent& event) {
            if (event.type != KQQIPCPeerEvent::Type::Connection) return;
            std::lock_guard lock(mutex);
            auto connection = event.connection;
            peers.push_back(connection);
            // The connection owns its handler, so a strong pointer captured there would form a
            // cycle and neither would be freed.
            std::weak_ptr<KQQIPCPeerConnection> weak = connection;
            connection->setEventHandler([this, weak](const KQQIPCPeerEvent& m) {
                auto c = weak.lock();
                if (!m.isMessage() || !c) return;
                const std::string type = m.message.getString(QWZMessageTypeKey);
                std::optional<int64_t> failure;
                {
                    // The lock covers just the record and the copy of the failure code. Replies go
                    // out after it is released, so a send does not hold up `received()`.
                    std::lock_guard lock(mutex);
                    types.push_back(type);
                    failure = requestTypeError;
                }
                // A message that expects no reply gives none here and is merely recorded.
                if (auto reply = c->replyTo(m.message)) {
                    reply->setInt64(QWZManagerStateKey, state);
                    // The error is archived into the reply to the install-request message alone;
                    // without a code set, that reply reads as success.
                    if (type == QWZMessageTypeSetUserInstallRequestType && failure)
                        reply->set(QWZErrorKey, QWZArchivedDataForObject(KQValue(KQError::make(QWZErrorDomain, *failure))));
                    c->send(*reply);
                }
                // The scan result is a message of its own, separate from the reply. It names no
                // update, which the page takes as up to date.
                if (type == QWZMessageTypeScanForUpdates)
                    c->send(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeScanResult}}));
            });
            connection->resume();
        });
        // Started last, when the event handler is in place, so no connection can arrive unhandled.
        listener->resume();
    }
    ~FakeRelay() { listener->cancel(); }
    // Returns a copy made under the lock, so a caller can compare it while further messages come
    // in.
    std::vector<std::string> received() {
        std::lock_guard lock(mutex);
        return types;
    }
};

class ZEBSoftwareUpdateControllerTests : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        pane = ZEBSoftwareUpdateController::init();
        // The view is not loaded here; tests that need it call `shown` or load it themselves.
        pane->transitionToState(0);
    }
    // The build is "21A" plus the version, so "6.0" gives "21A6.0", the build that the watch
    // reports in the test of a finished update. Different versions therefore make different
    // updates.
    static QWZDescriptorRef update(const std::string& version, int64_t requestType = 0) {
        auto d = QWZDescriptor::init();
        d->setProductVersion(version);
        d->setProductBuildVersion("21A" + version);
        d->setUserInstallRequestType(requestType);
        return d;
    }
    // The portion is fixed at 0.25, which the progress test reads back. The remaining time is in
    // seconds.
    static QWZDownloadRef download(const QWZDescriptorRef& d, const char* phase, double remaining = 60) {
        auto p = QWZProgress::init();
        p->setPhase(std::string(phase));
        p->setPortionComplete(0.25f);
        p->setEstimatedTimeRemaining(remaining);
        return QWZDownload::downloadWithDescriptorAndProgress(d, p);
    }
    static KQErrorRef error(int64_t code, const char* domain = QWZErrorDomain) {
        return QWZCreateError(domain, code, nullptr);
    }
    // The documentation ID is set on the descriptor, apart from the documentation; the terms test
    // meets it again as "doc-6.licenseAgreement".
    static QWZDescriptorRef withTerms(QWZDescriptorRef d, const std::string& licence) {
        auto documentation = QWZDocumentation::init();
        documentation->setLicenseAgreement(KQData(licence.begin(), licence.end()));
        d->setDocumentation(documentation);
        d->setDocumentationID(std::string("doc-6"));
        return d;
    }
    // The pane as the top page of a navigation, its view loaded (no manager unless `active`).
    std::shared_ptr<UXNavigationController> shown(bool active = false) {
        // The hook has to be in place before the view loads, because loading is when the page asks
        // whether to make a manager. Callers keep the returned navigation, since the page presents
        // only while it is on top.
        pane->isApplicationActive = [active] { return active; };
        auto nav = UXNavigationController::initWithRootViewController(pane);
        pane->loadViewIfNeeded();
        return nav;
    }
    // Null when nothing is presented and also when the presented page is not an alert, so a null
    // result alone does not show an empty screen.
    std::shared_ptr<UXAlertController> alert() { return std::dynamic_pointer_cast<UXAlertController>(pane->presentedViewController()); }
    // What the install row's cell on screen shows beside its title, after the table lays out.
    std::shared_ptr<UXActivityIndicatorView> installSpinnerOnScreen() {
        auto table = pane->table();
        // A frame of 2000 points is tall enough for the install row to be on screen without
        // scrolling; the table has to lay out before it can give a cell.
        table->setFrame(GRRect(0, 0, 375, 2000));
        table->layoutSubviews();
        auto path = pane->indexPathForSpecifier(pane->installButtonSpecifier());
        auto cell = path ? table->cellForRowAtIndexPath(*path) : nullptr;
        // No row, no cell and another kind of accessory all read as no spinner.
        return cell ? kq::as<UXActivityIndicatorView>(cell->accessoryView()) : nullptr;
    }
    // Runs the main queue and the kit's queue until `done` or the patience ends (generous: the
    // relay answers from a thread of its own, which a loaded machine delays).
    template <class F>
    void settle(F done, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
        // This is real time, unlike `advance`, because the answers come from a real thread. A
        // condition that stays false makes the call a plain wait for the given patience.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more run after the condition holds, so work queued by the last answer is done before
        // the checks.
        runUntilIdle();
    }
    std::shared_ptr<ZEBSoftwareUpdateController> pane;
};

TEST_F(ZEBSoftwareUpdateControllerTests, EachStateShowsItsTextsButtonAndEnabledState) {
    // State and request type together choose the button: state 6 offers the install with request
    // type 0 and its cancellation with 2. The size is shown from 3 to 6 and the waiting text in 7
    // and 8, and the button is disabled in 4, 5, 9 and 10.
    const struct {
        int64_t state;
        int64_t requestType;
        const char* status;  // nullptr: none; "size": the size text
        const char* button;
        const char* action;
        bool enabled;
    } cases[] = {
        {3, 0, "size", "Download and Install", "downloadAndInstall:", true},
        {4, 0, "size", "Downloading…", "downloadAndInstall:", false},
        {5, 0, "size", "Downloading…", "downloadAndInstall:", false},
        {6, 0, "size", "Install Now", "install:", true},
        {6, 2, "size", "Cancel Install Tonight", "postAreYouSureNotification", true},
        {7, 0, "Waiting to Install", "Install Now", "install:", true},
        {8, 0, "Waiting to Install", "Install Now", "install:", true},
        {9, 0, "Verifying Update…", "Verifying Update…", "downloadAndInstall:", false},
        {10, 0, "Installing…", "Installing…", "downloadAndInstall:", false},
    };
    for (const auto& c : cases) {
        // Folds both numbers into one trace value: 62 is state 6 with request type 2, and 100 is
        // state 10 with none.
        SCOPED_TRACE(c.state * 10 + c.requestType);
        auto d = update("6.0", c.requestType);
        d->setDownloadSize(2048);
        d->setUserDidAcceptTermsAndConditions(true);  // no terms open by themselves
        // Drops the update of the case before, so no case starts from another's rows.
        pane->transitionToState(0);
        pane->handleManagerState(3, d, nullptr);  // the button starts from state 3's entry
        pane->handleManagerState(c.state, d, nullptr);
        const auto& shown = pane->display();
        EXPECT_EQ(pane->subState(), c.state);
        // The word "size" in the table stands for the formatted 2048 bytes; other entries are
        // compared as they are, and an absent message reads as "none".
        EXPECT_EQ(shown.statusMessage.value_or("none"),
                  std::string(c.status) == "size" ? KQByteCountFormatter::stringFromByteCount(2048) : c.status);
        EXPECT_EQ(shown.buttonName, c.button);
        EXPECT_EQ(shown.buttonAction.name(), c.action);
        EXPECT_EQ(shown.buttonEnabled, c.enabled);
        // The gear turns in state 4 and not in 5, although both show the same texts.
        EXPECT_EQ(shown.gearAnimating, c.state == 4);
        EXPECT_EQ(shown.footerKey, c.state == 10 ? "INSTALLING_FOOTER" : "INSTALL_BUTTON_FOOTER_WIFI");
        // Table display state 2 is an update on show; 1 is checking and 0 is up to date, as the
        // later tests read them.
        EXPECT_EQ(shown.tableDisplayState, 2);
    }
}

TEST_F(ZEBSoftwareUpdateControllerTests, CrossingStateThreeReplacesTheRowsAndMovesAboveItKeepThem) {
    EXPECT_TRUE(pane->specifiers().empty());
    EXPECT_EQ(pane->display().tableDisplayState, 1);  // checking
    auto d = update("6.0");
    pane->handleManagerState(3, d, nullptr);
    const auto rows = pane->specifiers();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1]->identifier(), "title");
    EXPECT_EQ(rows[2]->identifier(), "INSTALL_BUTTON_GROUP");
    pane->handleManagerState(6, d, nullptr);
    // The copied list holds references to the rows, so equality means that the same rows were kept
    // and not similar ones made.
    EXPECT_EQ(pane->specifiers(), rows);
    // Another update passes through state 0: rows removed and made again.
    pane->handleManagerState(3, update("7.0"), nullptr);
    EXPECT_EQ(pane->subState(), 3);
    EXPECT_EQ(pane->update()->productVersion(), "7.0");
    EXPECT_EQ(pane->specifiers().size(), 4u);
    // Scanning with the tracked update changes nothing; without, it empties the page.
    pane->handleManagerState(2, update("7.0"), nullptr);
    EXPECT_EQ(pane->subState(), 3);
    pane->handleManagerState(2, nullptr, nullptr);
    EXPECT_EQ(pane->subState(), 2);
    EXPECT_TRUE(pane->specifiers().empty());
}

// Each transition's table changes are one batch: a page that crosses state 3 has its rows replaced, and a move
// above it redraws the install group's section. A batch that throws is logged and thrown on.
TEST_F(ZEBSoftwareUpdateControllerTests, EachTransitionChangesTheTableInOneBatch) {
    auto nav = shown();
    auto table = pane->table();
    table->numberOfSections();
    auto d = update("6.0");
    // The cases build on each other: rows have to come before section 1 can be redrawn and before
    // they can go. Section 1 is the install group, which starts at the third row, behind the
    // title's section.
    const struct {
        const char* what;
        int64_t state;
        QWZDescriptorRef update;
        UXTableViewUpdate expected;
    } cases[] = {
        {"rows come", 3, d, {UXTableViewUpdate::Kind::ReloadData, {}, {}, UXTableViewRowAnimation::None}},
        {"above state 3", 6, d, {UXTableViewUpdate::Kind::ReloadSections, {}, {1}, UXTableViewRowAnimation::Fade}},
        {"rows go", 2, nullptr, {UXTableViewUpdate::Kind::ReloadData, {}, {}, UXTableViewRowAnimation::None}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets earlier changes, so what follows belongs to this transition alone.
        table->clearUpdates();
        pane->handleManagerState(c.state, c.update, nullptr);
        ASSERT_EQ(pane->subState(), c.state);
        EXPECT_NE(std::find(table->updates().begin(), table->updates().end(), c.expected), table->updates().end());
        const auto& batches = table->updatesBatches();
        ASSERT_FALSE(batches.empty());
        // Batch number 0 marks a change made outside a batch. With a first number that is not 0
        // and a count equal to the size, the changes share a single batch.
        EXPECT_NE(batches.front(), 0) << "inside a batch";
        EXPECT_EQ(std::count(batches.begin(), batches.end(), batches.front()), std::ptrdiff_t(batches.size())) << "one batch";
    }

    // The log line names the first responder, so a key window with a known one is set up before
    // the task throws.
    auto window = UXWindow::init();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto field = UXTextField::init();
    window->_setFirstResponder(field);
    table->clearUpdates();
    // The task changes the table and then throws. The change still has to carry a batch number,
    // and the exception has to reach the caller after it was logged.
    EXPECT_THROW(pane->updateTableViewWithTask([&] {
        table->reloadSectionsWithRowAnimation({1}, UXTableViewRowAnimation::None);
        throw KQException(KQInternalInconsistencyException, "rows and counts differ");
    }),
                 KQException);
    ASSERT_EQ(table->updatesBatches().size(), 1u);
    EXPECT_NE(table->updatesBatches().front(), 0);
    EXPECT_TRUE(log().contains("Exception while updating the table: rows and counts differ (first responder: " +
                               field->description() + ")"));
}

// The scan-failure alert's messages, as a person reads them.
constexpr const char* kNetworkScanError = "Checking for an update needs a network connection. Connect your Telvar to the internet and try again.";
constexpr const char* kGenericScanError = "Something went wrong while checking for an update to your watch.";

TEST_F(ZEBSoftwareUpdateControllerTests, ScanResultsSortIntoUpToDateNoticeQuietAndErrors) {
    // Code and domain both count. Code 4 of the kit's domain is a quiet "no update" but a generic
    // failure in another domain. Code 21 stays quiet and 7 reads as a network error even when the
    // domain is a foreign one. Code 34 gives the notice in place of an alert.
    const struct {
        const char* name;
        QWZDescriptorRef update;
        KQErrorRef error;
        int64_t state;
        bool notice;
        const char* alertMessage;  // nullptr: no alert
    } cases[] = {
        {"nothing", nullptr, nullptr, 1, false, nullptr},
        {"code 4", nullptr, error(QWZErrorNoUpdateFound), 1, false, nullptr},
        {"code 34", nullptr, error(QWZErrorCompanionUpdateRequired), 0, true, nullptr},
        {"code 21 of any domain", nullptr, error(21, "elsewhere"), 0, false, nullptr},
        {"network 3", nullptr, error(3), 0, false, kNetworkScanError},
        {"network 7 elsewhere", nullptr, error(7, "elsewhere"), 0, false, kNetworkScanError},
        {"code 4 elsewhere", nullptr, error(4, "elsewhere"), 0, false, kGenericScanError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page per case, since an alert or notice of the case before would still be up.
        pane = ZEBSoftwareUpdateController::init();
        auto nav = shown();
        pane->_managerScanRequestDidLocateUpdate(c.update, c.error);
        EXPECT_EQ(pane->subState(), c.state);
        EXPECT_EQ(pane->softwareUpdateTableView()->isDisplayingCompanionUpdate(), c.notice);
        auto presented = alert();
        // Presence is settled before the texts are read; a wrong one ends the test here and avoids
        // reading a missing alert.
        ASSERT_EQ(presented != nullptr, c.alertMessage != nullptr);
        if (!presented) continue;
        EXPECT_EQ(presented->title(), "Unable to Check for Update");
        EXPECT_EQ(presented->message(), c.alertMessage) << "no internal hints outside internal installs";
        EXPECT_TRUE(presented->actionTitled("Cancel") && presented->actionTitled("Try Again"));
    }
    // After a first scan result, Idle shows "up to date".
    pane = ZEBSoftwareUpdateController::init();
    pane->transitionToState(0);
    // The empty result ends the first check. The update that follows replaces that page, so the
    // later Idle has to bring "up to date" back and not "checking".
    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    pane->handleManagerState(3, update("6.0"), nullptr);
    pane->handleManagerState(1, nullptr, nullptr);
    EXPECT_EQ(pane->subState(), 1);
    EXPECT_EQ(pane->display().tableDisplayState, 0);
}

// A scan failure while an update is shown is a background scan's: no alert.
// Inside setup the alert offers to start over; internal installs get a hint.
TEST_F(ZEBSoftwareUpdateControllerTests, TheScanAlertOnlyWhileCheckingWithItsSetupButtonAndInternalHints) {
    auto nav = shown();
    pane->handleManagerState(3, update("6.0"), nullptr);
    pane->_managerScanRequestDidLocateUpdate(nullptr, error(5));
    EXPECT_FALSE(alert());

    KQDeviceTesting::setInternalInstall(true);
    // Finding the text at position 0 means that the message begins with it; more may follow the
    // hint.
    EXPECT_EQ(ZEBSoftwareUpdateScanErrorMessage(kNetworkScanError, error(9))
                  .find(std::string(kNetworkScanError) + "\n\n[Internal Only]\nCheck you are connected to an Internal Network."),
              0u);
    // Code 12 gets its hint in the kit's domain, and none when another domain uses the same
    // number.
    EXPECT_NE(ZEBSoftwareUpdateScanErrorMessage(kGenericScanError, error(12)).find("root installed"), std::string::npos);
    EXPECT_EQ(ZEBSoftwareUpdateScanErrorMessage(kGenericScanError, error(12, "elsewhere")).find("Check"), std::string::npos);
    // Ends the override before the next alert is made, so that one is not built under the internal
    // setting.
    KQDeviceTesting::setInternalInstall(std::nullopt);

    pane = ZEBSoftwareUpdateController::init();
    pane->isApplicationActive = [] { return false; };
    auto presenter = UXNavigationController::initWithRootViewController(UXViewController::init());
    // The `false` after the device makes this the ordinary setup variant; the forced one has a
    // test of its own.
    pane->presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch), false, presenter, false, nullptr);
    ASSERT_TRUE(pane->navigationController());
    EXPECT_EQ(pane->navigationController()->navigationBar()->barStyle(), 1) << "the companion bar style";
    pane->loadViewIfNeeded();
    pane->_managerScanRequestDidLocateUpdate(nullptr, error(8));
    ASSERT_TRUE(alert());
    EXPECT_TRUE(alert()->actionTitled("Start Over"));
    // In setup, Start Over takes the place of Cancel, so the presence of one and the absence of
    // the other are both checked.
    EXPECT_FALSE(alert()->actionTitled("Cancel"));
}

TEST_F(ZEBSoftwareUpdateControllerTests, ProgressShowsRemainingTimeOnlyInsideSevenDaysAndStalledDownloads) {
    auto d = update("6.0");
    pane->handleManagerState(3, d, nullptr);
    // Seven days are 7 × 86400 = 604800 s, and the limit is inclusive: one second more falls back
    // to estimating. 90 s is a minute and a half and is shown as 2 minutes. One second still
    // counts as an estimate, zero and negative values do not.
    for (auto [remaining, text] : std::vector<std::pair<double, std::string>>{
             {604800, "About 7 days remaining"}, {604801, "Estimating time remaining…"},
             {90, "About 2 minutes remaining"}, {1, "About 1 second remaining"},
             {0, "Estimating time remaining…"}, {-1, "Estimating time remaining…"}}) {
        pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhaseDownloading, remaining));
        EXPECT_EQ(pane->display().statusMessage, text) << remaining;
    }
    // The test did not ask for state 4: the first progress callback moved the page there from 3.
    EXPECT_EQ(pane->subState(), 4);
    EXPECT_EQ(pane->display().progressDisplayStyle, 1);
    EXPECT_FLOAT_EQ(pane->display().progress, 0.25f);

    pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhaseStalled));
    // Style 1 is the bar of a running download and 2 that of a paused one; the button and footer
    // change along with it.
    EXPECT_EQ(pane->display().progressDisplayStyle, 2);
    EXPECT_EQ(pane->display().statusMessage, "Paused");
    EXPECT_EQ(pane->display().buttonName, "Resume Download");
    EXPECT_EQ(pane->display().footerKey, "RESUME_DOWNLOADING_FOOTER_WIFI");
    pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhasePreparingUpdate));
    EXPECT_EQ(pane->display().statusMessage, "Preparing…");
    // Leaving the stalled phase has to bring the usual footer back as well as the status, or the
    // hint to resume would stay.
    EXPECT_EQ(pane->display().footerKey, "INSTALL_BUTTON_FOOTER_WIFI");

    // Another update's progress is ignored.
    pane->_managerDidChangeProgressOnDownload(download(update("7.0"), QWZProgressPhaseStalled));
    EXPECT_EQ(pane->display().statusMessage, "Preparing…");
}

TEST_F(ZEBSoftwareUpdateControllerTests, DownloadAndInstallCallbacksLeadToTheirStates) {
    auto d = update("6.0");
    auto w = download(d, QWZProgressPhaseDownloading);
    // A finished download carries two flags, proceed and waiting: both give state 8, proceed alone
    // 9, waiting alone 7 and neither 6. The last case names version 7.0 while 6.0 is tracked, so
    // the page stays in 3.
    const struct {
        const char* name;
        std::function<void(ZEBSoftwareUpdateController&)> call;
        int64_t state;
    } cases[] = {
        {"finished, proceed, waiting", [&](auto& p) { p._managerDidFinishDownload(w, true, true); }, 8},
        {"finished, proceed", [&](auto& p) { p._managerDidFinishDownload(w, true, false); }, 9},
        {"finished, waiting", [&](auto& p) { p._managerDidFinishDownload(w, false, true); }, 7},
        {"finished", [&](auto& p) { p._managerDidFinishDownload(w, false, false); }, 6},
        {"will proceed", [&](auto& p) { p._managerWillProceedWithInstallation(d); }, 9},
        {"can proceed", [&](auto& p) { p._managerInstallationOfUpdateCanProceed(d, true); }, 6},
        {"cannot proceed", [&](auto& p) { p._managerInstallationOfUpdateCanProceed(d, false); }, 7},
        {"installed", [&](auto& p) { p._managerDidFinishInstallation(d); }, 10},
        {"another update", [&](auto& p) { p._managerDidFinishInstallation(update("7.0")); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane->transitionToState(0);
        pane->handleManagerState(3, d, nullptr);
        c.call(*pane);
        EXPECT_EQ(pane->subState(), c.state);
    }
    // Failures: a denied install waits for admission with its update; others start over.
    pane->transitionToState(0);
    pane->handleManagerState(9, d, nullptr);
    pane->_managerDidFailInstallation(d, error(QWZErrorInstallationDenied));
    EXPECT_EQ(pane->subState(), 7);
    EXPECT_TRUE(pane->update());
    pane->_managerDidFailInstallation(d, error(3));
    EXPECT_EQ(pane->subState(), 0);
    EXPECT_FALSE(pane->update());
    // Tracks the update again, since the failure before this left none for the download to fail
    // with.
    pane->handleManagerState(4, d, nullptr);
    pane->_managerDidFailDownload(w, error(3));
    EXPECT_EQ(pane->subState(), 0);
    EXPECT_FALSE(pane->update());
}

TEST_F(ZEBSoftwareUpdateControllerTests, TheUpdatesBuildOnTheWatchEndsEverything) {
    auto d = update("6.0");
    pane->handleManagerState(9, d, nullptr);
    auto watchRecord = [&] { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch); };
    ASSERT_TRUE(watchRecord());
    pane->checkForUpdatedBuildVersionWithDevice(watchRecord());
    EXPECT_EQ(pane->subState(), 9);  // still the old build
    // The pane follows the watch's build while it holds a manager.
    pane->isApplicationActive = [] { return true; };
    pane->startCallingIntoQWZ();
    // "21A6.0" is the build that `update("6.0")` carries. The page compares it with the watch's
    // build and takes a match as the end of the update.
    registry->setSystemBuildVersion(watch, "21A6.0");
    // The new build reaches the page through the registry and not within the call above, hence the
    // wait.
    settle([&] { return pane->hasUpdatedSuccessfully(); });
    EXPECT_TRUE(pane->hasUpdatedSuccessfully());
    EXPECT_EQ(pane->subState(), 1);
    // Three late callbacks, a manager state, a finished install and a scan result, must not pull
    // the finished page out of state 1.
    pane->handleManagerState(3, d, nullptr);
    pane->_managerDidFinishInstallation(d);
    pane->_managerScanRequestDidLocateUpdate(d, nullptr);
    EXPECT_EQ(pane->subState(), 1);
}

// A presentation while another page is on top is dropped without its
// completion; the install button, disabled and spinning for the action that
// asked, is reset so it does not stay so.
TEST_F(ZEBSoftwareUpdateControllerTests, ADroppedPresentationResetsTheInstallButton) {
    auto nav = UXNavigationController::initWithRootViewController(pane);
    // The second page covers the update page, which is the condition for dropping its
    // presentations.
    nav->pushViewControllerAnimated(UXViewController::init(), false);
    pane->handleManagerState(6, update("6.0"), nullptr);
    // Puts the button into the state that a running action leaves it in, so the reset has
    // something to undo.
    pane->displayInstallButtonSpinner(true, false);
    ASSERT_TRUE(installSpinnerOnScreen());
    bool completed = false;
    pane->presentPage(UXViewController::init(), false, [&] { completed = true; });
    // A caller cannot count on the completion: a dropped presentation does not run it.
    EXPECT_FALSE(completed);
    EXPECT_FALSE(pane->installButtonSpinning());
    EXPECT_FALSE(installSpinnerOnScreen()) << "the re-enabled button does not keep its spinner";
    EXPECT_TRUE(pane->display().buttonEnabled);
    // The watch-unreachable alert is held to the same check.
    pane->handleManagerStateError(error(2));
    runUntilIdle();
    EXPECT_FALSE(pane->presentedViewController());
    // So is the passcode sheet, which the settings kit presents: no sheet, and no answer.
    std::optional<bool> answered;
    pane->presentPasscodePromptWithCompletionHandler([&](bool ok) { answered = ok; });
    runUntilIdle();
    EXPECT_FALSE(pane->presentedViewController());
    // An empty optional differs from an answer of false: cancelling a sheet answers NO, a dropped
    // sheet does not answer at all.
    EXPECT_FALSE(answered);
    // One log line per attempt: the plain page, the alert and the passcode sheet.
    EXPECT_EQ(log().count("Dropping a presentation: the software-update page is not on top"), 3u);
}

// A relay that answers the state query with Idle and every scan with "no
// update": the pane made by its class name (as General's row makes it) registers, queries, scans
// once and shows "up to date"; the app going inactive drops the manager and
// coming back makes a new one.
TEST_F(ZEBSoftwareUpdateControllerTests, APaneMadeByClassNameTalksToTheRelayOnlyWhileTheAppIsActive) {
    // Declared before the listener and therefore destroyed after it, since the handlers hold
    // references to the mutex and the lists.
    std::mutex mutex;
    std::vector<std::string> types;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> peers;
    auto listener = KQQIPCPeerListener::initWithServiceName(QWZServiceName);
    listener->setEventHandler([&](const KQQIPCPeerEvent& event) {
        if (event.type != KQQIPCPeerEvent::Type::Connection) return;
        std::lock_guard lock(mutex);
        auto connection = event.connection;
        peers.push_back(connection);
        std::weak_ptr<KQQIPCPeerConnection> weak = connection;
        connection->setEventHandler([&, weak](const KQQIPCPeerEvent& m) {
            auto c = weak.lock();
            if (!m.isMessage() || !c) return;
            const std::string type = m.message.getString(QWZMessageTypeKey);
            {
                std::lock_guard lock(mutex);
                types.push_back(type);
            }
            if (auto reply = c->replyTo(m.message)) {
                reply->setInt64(QWZManagerStateKey, 1);
                c->send(*reply);
            }
            if (type == QWZMessageTypeScanForUpdates)
                c->send(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeScanResult}}));
        });
        connection->resume();
    });
    listener->resume();
    // Hides the fixture's `settle`: this one waits for a number of messages and then 20 ms more,
    // so an extra message has time to show up in the list it returns.
    auto settle = [&](size_t atLeast) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            runUntilIdle();
            {
                std::lock_guard lock(mutex);
                if (types.size() >= atLeast) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runUntilIdle();
        std::lock_guard lock(mutex);
        return types;
    };

    // Goes through the lookup by name, so a class that is not registered under it fails here.
    auto made = std::dynamic_pointer_cast<ZEBSoftwareUpdateController>(KQClass::named("ZEBSoftwareUpdateController")->create());
    ASSERT_TRUE(made);
    // Set before `viewDidLoad`, which asks it whether to make a manager.
    made->isApplicationActive = [] { return true; };
    made->viewDidLoad();
    // Comparing the whole list also shows that no second scan followed within the wait.
    EXPECT_EQ(settle(3), (std::vector<std::string>{"AddClient", "QueryManagerState", "ScanForUpdates"}));
    EXPECT_EQ(made->subState(), 1);
    EXPECT_EQ(made->display().tableDisplayState, 0);

    EXPECT_GE(VXPairedDeviceRegistryUserUpdateCheckCount(), 1u) << "the registry heard of the scan";
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillResignActiveNotification, nullptr);
    EXPECT_FALSE(made->subManager());
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_TRUE(made->subManager());
    // The new manager repeats the three opening messages, which takes the total from 3 to 6.
    EXPECT_EQ(settle(6).size(), 6u);
    // The page goes first, so its manager ends while the service is still there.
    made.reset();
    listener->cancel();
}

// The passcode gate in front of the terms: who answers YES, who sees the
// sheet, and what an unlock error or a cancelled sheet leaves behind.
TEST_F(ZEBSoftwareUpdateControllerTests, ThePasscodeGateMatrix) {
    // Without a phone passcode the answer is YES at once. With one, the sheet is shown when
    // auto-unlock is on or the watch has no passcode, and left out when auto-unlock is off and the
    // watch has one. An unlock error brings an alert, whose dismissal answers NO.
    const struct {
        const char* name;
        bool phonePasscode;
        bool unlockEnabled;
        bool watchPasscode;
        bool unlockError;
        std::optional<bool> answer;  // none: the sheet is shown
        bool alert;
    } cases[] = {
        {"no phone passcode", false, true, true, false, true, false},
        {"auto-unlock on", true, true, true, false, std::nullopt, false},
        {"watch without passcode", true, false, false, false, std::nullopt, false},
        {"auto-unlock off, watch passcode", true, false, true, false, true, false},
        {"unlock error fails closed", true, false, true, true, false, true},
    };
    KQErrorRef none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets "1234" by changing from no passcode, or clears it by changing from "1234" to none.
        // The first case clears it and the other four want it set.
        KQDeviceManagement::sharedConnection()->changePasscodeFromTo(c.phonePasscode ? "" : "1234",
                                                                     c.phonePasscode ? "1234" : "", &none);
        pane = ZEBSoftwareUpdateController::init();
        auto nav = shown();
        // Takes the place of the query for the unlock state and answers on the spot, so a case
        // decides the outcome by its own flags.
        pane->unlockStateQuery = [&](auto answer) {
            answer(ZEBSoftwareUpdateUnlockState{c.unlockEnabled, c.watchPasscode},
                   c.unlockError ? KQError::make("XQUnlock", 1) : nullptr);
        };
        std::optional<bool> answered;
        pane->presentPasscodePromptIfNecessaryWithHandler([&](bool ok) { answered = ok; });
        runUntilIdle();
        if (c.alert) {
            ASSERT_TRUE(alert());
            // The handler waits for the alert to be dismissed; answering earlier would let the
            // action end while the alert is up.
            EXPECT_FALSE(answered);
            alert()->_tapActionTitled(alert()->actions()[0]->title());
            runUntilIdle();
        }
        EXPECT_EQ(answered, c.answer);
        // The sheet is expected exactly when the case holds no answer.
        EXPECT_EQ(std::dynamic_pointer_cast<ZEBSoftwareUpdatePINController>(pane->presentedViewController()) != nullptr,
                  !c.answer.has_value());
    }
    // The sheet: a wrong passcode keeps it; cancelling answers NO and re-enables the button.
    auto nav = shown();
    pane->handleManagerState(3, update("6.0"), nullptr);
    // Disabled by hand, as an action in progress would leave it, so that the re-enabling can be
    // seen.
    pane->installButtonSpecifier()->setPropertyForKey(KQValue(false), XTEnabledKey);
    std::optional<bool> answered;
    pane->presentPasscodePromptWithCompletionHandler([&](bool ok) { answered = ok; });
    auto sheet = std::dynamic_pointer_cast<ZEBSoftwareUpdatePINController>(pane->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->mode(), 3);
    EXPECT_EQ(sheet->stringsTable(), "Software Update");
    EXPECT_FALSE(sheet->enterPasscode("0000"));
    sheet->dismissPINPane();
    EXPECT_EQ(answered, false);
    EXPECT_TRUE(pane->display().buttonEnabled);
    // Cleared so the first sheet's answer cannot be taken for the second's.
    answered.reset();
    pane->presentPasscodePromptWithCompletionHandler([&](bool ok) { answered = ok; });
    runUntilIdle();
    sheet = std::dynamic_pointer_cast<ZEBSoftwareUpdatePINController>(pane->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->enterPasscode("1234"));
    EXPECT_EQ(answered, true);
    // The passcode belongs to the shared connection and not to the page, so it is removed again at
    // the end.
    KQDeviceManagement::sharedConnection()->changePasscodeFromTo("1234", "", &none);
}

// The bar stays 0.5 s after the download leaves state 4; coming to the
// foreground rescans only an up-to-date page without the boot indicator.
TEST_F(ZEBSoftwareUpdateControllerTests, TheBarHidesAfterHalfASecondAndTheForegroundRescansWhenUpToDate) {
    auto d = update("6.0");
    pane->handleManagerState(3, d, nullptr);
    pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhaseDownloading));
    pane->_managerDidFinishDownload(download(d, QWZProgressPhaseDownloading), false, false);
    EXPECT_EQ(pane->subState(), 6);
    // 0.4 s is inside the half second and 0.2 s more makes 0.6 s, past it. The state is already 6
    // while the bar still shows.
    advance(0.4);
    EXPECT_EQ(pane->display().progressDisplayStyle, 1);
    advance(0.2);
    EXPECT_EQ(pane->display().progressDisplayStyle, 0);

    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    ASSERT_EQ(pane->subState(), 1);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification, nullptr);
    EXPECT_EQ(pane->subState(), 2) << "a foreground scan shows checking";
    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    // One of ten seconds leaves the boot indicator unfinished, so it is showing when the app comes
    // to the foreground and the page stays in state 1.
    pane->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(1, 10);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification, nullptr);
    EXPECT_EQ(pane->subState(), 1);
}

// Release notes: the summary goes to the title cell, the notes behind a
// "LEARN_MORE" row whose page gets them; no notes, no row.
TEST_F(ZEBSoftwareUpdateControllerTests, ReleaseNotesGiveTheSummaryAndALinkToTheirPage) {
    auto& table = *pane->table();
    // The title cell measures itself against the table, so the table needs its width before a
    // height is asked for.
    table.setFrame({0, 0, 375, 667});
    auto d = update("6.0");
    auto documentation = QWZDocumentation::init();
    const std::string notes = "<p>All the notes</p>", summary = "<p>In short</p>";
    documentation->setReleaseNotes(KQData(notes.begin(), notes.end()));
    documentation->setReleaseNotesSummary(KQData(summary.begin(), summary.end()));
    d->setDocumentation(documentation);
    pane->handleManagerState(3, d, nullptr);
    EXPECT_EQ(pane->titleCell()->releaseNotesSummary(), summary);
    // The "title" row is the title cell, as tall as it asks to be, its texts and summary laid out inside it.
    const auto path = pane->indexPathForSpecifier(pane->specifierForID("title"));
    ASSERT_TRUE(path);
    // The table has to hand out the page's own title cell; another one would lack the summary that
    // was set on it.
    EXPECT_EQ(pane->tableViewCellForRowAtIndexPath(table, *path), pane->titleCell());
    // A row without a height of its own reads as 0, which the comparison with the cell's preferred
    // height then turns into a failure.
    const double height = pane->tableViewHeightForRowAtIndexPath(table, *path).value_or(0);
    EXPECT_DOUBLE_EQ(height, pane->titleCell()->preferredHeightWithTable(table));
    pane->titleCell()->setFrame({0, 0, 375, height});
    pane->titleCell()->layoutSubviews();
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{pane->titleCell()->titleLabel(), pane->titleCell()->releaseNotesSummaryView()}) {
        // A size above zero and a bottom edge within the row's height mean that neither text is
        // missing or cut off below.
        EXPECT_GT(view->frame().width(), 0);
        EXPECT_GT(view->frame().height(), 0);
        EXPECT_LE(view->frame().maxY(), height);
    }
    auto link = pane->specifierForID("DETAILED_RELEASE_NOTES_LINK");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->name(), "Learn More");
    // Makes the page that the row would open, without a tap, and hands it the notes on the way.
    auto page = std::dynamic_pointer_cast<ZEBSoftwareUpdateReleaseNotesDetail>(pane->controllerForSpecifier(link));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->releaseNotes(), notes);
    page->loadViewIfNeeded();
    ASSERT_TRUE(page->webView());
    const UXWebViewOptions web = page->webView()->options();
    EXPECT_FALSE(web.opaque);
    EXPECT_TRUE(web.whiteScrollIndicator) << "white indicators over the dark page";
    EXPECT_FALSE(web.scrollShadows);
    EXPECT_FALSE(web.doubleTapZoom);
    EXPECT_TRUE(web.loadsSynchronously);

    pane->transitionToState(0);
    // This update carries no documentation, so the link and the summary of the one before it both
    // have to be gone.
    pane->handleManagerState(3, update("7.0"), nullptr);
    EXPECT_FALSE(pane->specifierForID("DETAILED_RELEASE_NOTES_LINK"));
    EXPECT_FALSE(pane->titleCell()->releaseNotesSummary());
}

// A failed state query shows the unreachable-watch alert; its dismissal
// pops the page (in setup, the root of its own navigation, nothing is popped).
TEST_F(ZEBSoftwareUpdateControllerTests, AStateQueryErrorAlertsAndPopsThePage) {
    pane->isApplicationActive = [] { return false; };
    // A page below gives the pop somewhere to go; it is the one controller left in the count at
    // the end.
    auto nav = UXNavigationController::initWithRootViewController(UXViewController::init());
    nav->pushViewControllerAnimated(pane, false);
    runUntilIdle();
    pane->handleManagerStateError(error(2));
    ASSERT_TRUE(alert());
    EXPECT_NE(alert()->message()->find("SU - Manager state error"), std::string::npos);
    alert()->_tapActionTitled("OK");
    runUntilIdle();
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Download and install through the terms: accepted terms skip the page but
// not the gate; agreeing records the acceptance and starts the download;
// disagreeing records nothing and changes nothing.
TEST_F(ZEBSoftwareUpdateControllerTests, TheTermsGateAgreeDisagreeAndAcceptedTerms) {
    // The relay listens before the page becomes active, so the manager's first messages have a
    // service to reach.
    FakeRelay relay;
    auto nav = shown(true);
    // The three opening messages are registering, the state query and the scan. Waiting for them
    // lessens the chance that a late answer changes the state set below.
    settle([&] { return relay.received().size() >= 3; });
    int gateCalls = 0;
    pane->unlockStateQuery = [&](auto answer) {
        // Counts how often the gate asks. Its answer, auto-unlock off and a watch passcode, lets
        // the action through without a sheet.
        ++gateCalls;
        answer(ZEBSoftwareUpdateUnlockState{false, true}, nullptr);
    };
    KQErrorRef none;
    KQDeviceManagement::sharedConnection()->changePasscodeFromTo("", "1234", &none);

    auto d = withTerms(update("6.0"), "<p>Terms</p>");
    pane->handleManagerState(3, d, nullptr);
    pane->downloadAndInstall();
    // The button is disabled at once, before the gate and the terms have come up, so the action
    // cannot be started twice.
    EXPECT_FALSE(pane->display().buttonEnabled);
    settle([&] { return pane->presentedViewController() != nullptr; });
    auto terms = std::dynamic_pointer_cast<UXNavigationController>(pane->presentedViewController());
    ASSERT_TRUE(terms);
    // The terms come wrapped in a navigation of their own, which is what provides the toolbar.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZEBSoftwareUpdateLicenseController>(terms->topViewController()));
    // The page is answered from its toolbar: Disagree, a stretching gap, Agree; its text is the licence's, not its tags.
    const auto toolbar = UXNavigationControllerVisibleToolbarItems(*terms);
    ASSERT_EQ(toolbar.size(), 3u);
    EXPECT_EQ(toolbar[0]->title(), ZEBSoftwareUpdateString("DISAGREE"));
    EXPECT_EQ(toolbar[2]->title(), ZEBSoftwareUpdateString("AGREE"));
    auto licence = std::dynamic_pointer_cast<UXTextView>(terms->topViewController()->view());
    ASSERT_TRUE(licence);
    ASSERT_TRUE(licence->attributedText());
    EXPECT_EQ(licence->attributedText()->string(), "Terms");
    EXPECT_EQ(pane->terms()->documentationID(), "doc-6.licenseAgreement");
    EXPECT_EQ(pane->terms()->presentationReason(), "Requested by Install Tonight");
    pane->_termsDisagree();
    // Event type 0 is a terms event on which no decision was recorded.
    EXPECT_EQ(pane->terms()->eventType(), 0);
    EXPECT_EQ(pane->subState(), 3);
    EXPECT_TRUE(pane->display().buttonEnabled);
    // The old page has to be gone first, because the next wait ends as soon as anything is
    // presented.
    settle([&] { return pane->presentedViewController() == nullptr; });

    pane->downloadAndInstall();
    settle([&] { return pane->presentedViewController() != nullptr; });
    pane->_termsAgree();
    EXPECT_EQ(pane->terms()->eventType(), VXTermsEvent::kAcceptedEventType);
    EXPECT_GT(pane->terms()->eventDate(), 0);
    // Three opening messages and the two that agreeing sends make five.
    settle([&] { return relay.received().size() >= 5; });
    EXPECT_EQ(pane->subState(), 4);
    auto sent = relay.received();
    ASSERT_GE(sent.size(), 5u);
    // The acceptance has to reach the watch before the download that it permits, so the last two
    // messages are compared in order.
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
              (std::vector<std::string>{"UserDidAcceptTermsAndConditions", "StartDownload"}));

    // Terms already accepted: no page, but the gate still ran.
    pane->transitionToState(0);
    d->setUserDidAcceptTermsAndConditions(true);
    pane->handleManagerState(3, d, nullptr);
    settle([&] { return pane->presentedViewController() == nullptr; });
    // Taken just before the action, so the check counts this run's query and not the earlier ones.
    const int gates = gateCalls;
    pane->downloadAndInstall();
    settle([&] { return pane->subState() == 4; });
    EXPECT_EQ(gateCalls, gates + 1);
    EXPECT_FALSE(pane->presentedViewController());
    EXPECT_EQ(pane->subState(), 4);
    KQDeviceManagement::sharedConnection()->changePasscodeFromTo("1234", "", &none);
}

// Empty terms: only a standing install-tonight request is cancelled; any
// other action gets its state's button back.
TEST_F(ZEBSoftwareUpdateControllerTests, EmptyTermsCancelOnlyAnInstallTonightRequest) {
    FakeRelay relay;
    auto nav = shown(true);
    settle([&] { return relay.received().size() >= 3; });
    // This update has no documentation and so no licence text, which is what makes its terms
    // empty.
    pane->handleManagerState(3, update("6.0"), nullptr);
    pane->downloadAndInstall();
    runUntilIdle();
    EXPECT_EQ(pane->display().buttonName, "Download and Install");
    EXPECT_EQ(pane->display().buttonAction.name(), "downloadAndInstall:");
    EXPECT_TRUE(pane->display().buttonEnabled);
    EXPECT_FALSE(pane->installButtonSpinning());
    // Nothing more comes: a while of quiet shows it.
    settle([&] { return false; }, std::chrono::seconds(2));
    // Looks through the whole record, since a cancellation sent early would no longer be the last
    // entry.
    for (const auto& type : relay.received()) EXPECT_NE(type, "SetUserInstallRequestType");

    // Tonight, from the watch: the terms open by themselves; empty, they cancel.
    pane->presentedViewController() ? pane->dismissViewControllerAnimatedCompletion(false, nullptr) : void();
    runUntilIdle();
    pane->handleManagerState(6, update("6.0", QWZUserInstallRequestTypeTonight), nullptr);
    // The button returns to Install Now once the withdrawal has been answered; with no error code
    // set, the relay answers with success.
    settle([&] { return pane->display().buttonName == "Install Now"; });
    EXPECT_EQ(pane->display().buttonName, "Install Now");
    EXPECT_EQ(pane->display().buttonAction.name(), "install:");
    EXPECT_EQ(relay.received().back(), "SetUserInstallRequestType");
}

// Cancelling an install tonight: success offers INSTALL, failure keeps the
// cancel button and shows the unreachable alert.
TEST_F(ZEBSoftwareUpdateControllerTests, CancelInstallTonightSuccessAndFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // Its destructor cancels the listener at the end of the round, before the next round
        // listens under the same service name.
        FakeRelay relay;
        // Set before the page becomes active, so no message is handled before the code is in
        // place.
        if (fails) relay.requestTypeError = 3;
        pane = ZEBSoftwareUpdateController::init();
        auto nav = shown(true);
        settle([&] { return relay.received().size() >= 3; });
        auto d = withTerms(update("6.0", QWZUserInstallRequestTypeTonight), "<p>T</p>");
        // With the terms accepted, no terms page opens by itself for the request, which leaves the
        // page free to present the alert.
        d->setUserDidAcceptTermsAndConditions(true);
        pane->handleManagerState(6, d, nullptr);
        EXPECT_EQ(pane->display().buttonName, "Cancel Install Tonight");
        pane->postAreYouSureNotification();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Cancel Install Tonight");
        // Two titles are close to each other here: "Cancel" leaves the request as it is, "Cancel
        // Install Tonight" withdraws it.
        EXPECT_TRUE(alert()->actionTitled("Cancel"));
        alert()->_tapActionTitled("Cancel Install Tonight");
        EXPECT_TRUE(pane->installButtonSpinning());
        auto spinner = installSpinnerOnScreen();
        ASSERT_TRUE(spinner) << "the disabled button spins while the watch answers";
        EXPECT_TRUE(spinner->isAnimating());
        settle([&] { return !pane->installButtonSpinning(); });
        EXPECT_FALSE(installSpinnerOnScreen()) << "the answer takes the spinner away";
        EXPECT_EQ(pane->display().buttonName, fails ? "Cancel Install Tonight" : "Install Now");
        EXPECT_TRUE(pane->display().buttonEnabled);
        EXPECT_EQ(relay.received().back(), "SetUserInstallRequestType");
    }
}

// The watch asks to install tonight: its terms open once per activation
// and request type, and close when the request is withdrawn.
TEST_F(ZEBSoftwareUpdateControllerTests, InstallTonightTermsOncePerActivationAndWithdrawn) {
    auto nav = shown();
    auto d = withTerms(update("6.0", QWZUserInstallRequestTypeTonight), "<p>T</p>");
    pane->handleManagerState(6, d, nullptr);
    runUntilIdle();
    EXPECT_TRUE(pane->showingTermsForInstallTonight());
    ASSERT_TRUE(pane->presentedViewController());
    // Disagreeing closes the page but leaves the request standing, so the next call shows that the
    // page remembers having asked.
    pane->_termsDisagree();
    settle([&] { return pane->presentedViewController() == nullptr; });
    pane->presentTermsForInstallTonightIfNeeded();
    EXPECT_FALSE(pane->presentedViewController()) << "not again for the same request";
    // Becoming active clears that memory; the method is called directly in place of the
    // notification.
    pane->applicationDidBecomeActive();
    runUntilIdle();
    EXPECT_TRUE(pane->presentedViewController()) << "again after the app became active";
    // Withdrawn while open: the page closes.
    pane->handleManagerState(6, update("6.0"), nullptr);
    settle([&] { return pane->presentedViewController() == nullptr; });
    EXPECT_FALSE(pane->showingTermsForInstallTonight());
    // The action that waited for the acceptance is dropped with the page, so a later acceptance
    // cannot run it.
    EXPECT_TRUE(pane->termsAcceptanceAction().isEmpty());
}

// Installing: the paused alert only for the battery bit or while waiting,
// and the real install records the build, accepts, installs, in that order.
TEST_F(ZEBSoftwareUpdateControllerTests, InstallShowsThePausedAlertOrInstallsInOrder) {
    // The denial reasons are bits. The battery bit brings the alert in state 6, while the value 4
    // does so in state 7 and not in 6. The battery reason can also arrive as the code of an error
    // in `QWZCoupraDenialDomain`. An error of another domain gives no alert, not even in state 8.
    const struct {
        int64_t state;
        KQErrorRef denial;
        bool alert;
    } cases[] = {
        {6, KQError::make(QWZErrorDomain, QWZErrorInstallationDenied,
                          KQDictionary{{QWZErrorUserInfoDenialReasons, int64_t(QWZCoupraDenialBattery)}}), true},
        {6, KQError::make(QWZErrorDomain, QWZErrorInstallationDenied, KQDictionary{{QWZErrorUserInfoDenialReasons, int64_t{4}}}), false},
        {7, KQError::make(QWZErrorDomain, QWZErrorInstallationDenied, KQDictionary{{QWZErrorUserInfoDenialReasons, int64_t{4}}}), true},
        {6, KQError::make(QWZCoupraDenialDomain, int64_t(QWZCoupraDenialBattery)), true},
        {8, KQError::make("elsewhere", 18), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        pane = ZEBSoftwareUpdateController::init();
        auto nav = shown();
        auto d = update("6.0");
        d->setDenialReasons(c.denial);
        pane->handleManagerState(c.state, d, nullptr);
        runUntilIdle();
        pane->install();
        EXPECT_EQ(alert() != nullptr, c.alert);
        if (alert()) {
            EXPECT_EQ(alert()->title(), "Installation Paused");
            EXPECT_EQ(alert()->message(), "Keep your watch on its charger: the update goes on once its battery has charged enough.");
        }
        // `shown()` leaves the app inactive and so the page without a manager, and the state has
        // to stay put with or without an alert.
        EXPECT_EQ(pane->subState(), c.state) << "nothing starts";
    }

    FakeRelay relay;
    // Gives the watch a build other than "21A6.0", so the update does not count as installed
    // already. The wait that follows lets the registry's record take it over.
    registry->setSystemBuildVersion(watch, "20A100");
    settle([&] { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch)->valueForProperty(
                            VXDevicePropertySystemBuildVersion).stringValue() == "20A100"; });
    pane = ZEBSoftwareUpdateController::init();
    auto nav = shown(true);
    settle([&] { return relay.received().size() >= 3; });
    auto d = update("6.0");
    d->setUserDidAcceptTermsAndConditions(true);
    pane->handleManagerState(6, d, nullptr);
    pane->install();
    // Three opening messages plus the acceptance and the install make five.
    settle([&] { return relay.received().size() >= 5; });
    EXPECT_EQ(pane->subState(), 9);
    auto sent = relay.received();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
              (std::vector<std::string>{"UserDidAcceptTermsAndConditions", "InstallUpdate"}));
    EXPECT_TRUE(ZEBIsWatchUpdateInProgress(pane->activeDevice())) << "the build it started from is recorded";
}

// The forced setup variant: the completion posts on every transition once the
// check ended, and the presenting page dismisses it 4 s after "no update".
TEST_F(ZEBSoftwareUpdateControllerTests, TheForcedSetupVariantPostsCompletionAndLeavesAfterNoUpdate) {
    // Inactive, so there is no manager and the scan result below comes from the test alone.
    pane->isApplicationActive = [] { return false; };
    auto presenter = UXNavigationController::initWithRootViewController(UXViewController::init());
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
    // The `true` after the device selects the forced variant.
    pane->presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(device, true, presenter, false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(pane->isInSetupFlow());
    EXPECT_EQ(pane->activeDevice(), device);
    ASSERT_TRUE(presenter->presentedViewController());
    pane->loadViewIfNeeded();
    pane->specifiers();
    ASSERT_TRUE(pane->navigationItem()->leftBarButtonItem()) << "the Cancel button";

    int posts = 0;
    // The observer is tied to this page as the sender, so a post from another page would not be
    // counted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBSoftwareUpdateDidCompleteNotification, pane.get(), nullptr, [&](const KQNotification&) { ++posts; });
    pane->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(1, 10);
    EXPECT_FALSE(pane->isDisplayingTurnboltBootProgressIndicator()) << "never in the forced variant";
    pane->transitionToState(2);
    // State 2 is still checking, so there is nothing to report yet; the scan result below ends the
    // check.
    EXPECT_EQ(posts, 0);
    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(pane->display().tableDisplayState, 0);
    pane->transitionToState(1);
    EXPECT_EQ(posts, 2) << "also when the state does not change";
    // 3.9 s is just inside the 4 s and 0.2 s more makes 4.1 s. The extra transition above came at
    // the same moment of the test clock.
    advance(3.9);
    EXPECT_TRUE(presenter->presentedViewController());
    advance(0.2);
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController());
    // The observer refers to the local counter, so it is removed before that goes out of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Setup's boot indicator waits for the view and then blocks every display
// state; Cancel's exit resets setup for an unpaired watch, continue rescans
// only while scanning without an update.
TEST_F(ZEBSoftwareUpdateControllerTests, TheSetupBootIndicatorAndTheCancelAlert) {
    pane->isApplicationActive = [] { return false; };
    // Called before there is a view: the page has to keep the two durations and hand them to the
    // table later, which then starts at 2 / 8 = 0.25.
    pane->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(2, 8);
    auto presenter = UXNavigationController::initWithRootViewController(UXViewController::init());
    registry->setProperty(watch, VXDevicePropertyIsPaired, KQValue(false));
    // Lets the registry take in that the watch is no longer paired before the page is given its
    // record.
    runUntilIdle();
    pane->presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch), false, presenter, false, nullptr);
    pane->loadViewIfNeeded();
    auto table = pane->softwareUpdateTableView();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isDisplayingTurnboltBootProgressIndicator()) << "handed over once the view loaded";
    EXPECT_FLOAT_EQ(table->progressBar()->progress(), 0.25f);
    // Idle would otherwise bring a display state of its own; with the boot indicator on, the table
    // stays empty.
    pane->transitionToState(1);
    EXPECT_EQ(table->state(), XTSoftwareUpdateTableViewStateEmpty);
    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    EXPECT_EQ(pane->subState(), 1) << "scan results are ignored";

    pane->transitionToState(2);
    pane->cancelUpdateInSetupPressed();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Stop the Update?");
    alert()->_tapActionTitled("Continue");
    runUntilIdle();
    EXPECT_EQ(pane->subState(), 2);
    pane->cancelUpdateInSetupPressed();
    ASSERT_TRUE(alert());
    alert()->_tapActionTitled("Stop Update");
    runUntilIdle();
    // The watch is already unpaired, so stopping must not send a request to unpair it. The loop
    // also passes when no request was made at all.
    for (const auto& request : registry->pairingRequests()) EXPECT_EQ(request.find("unpair"), std::string::npos) << request;
}

// The status table's boot bar: from min(E / T, 1), a second a tick, stopping
// when full; a zero total is a full bar with no timer.
TEST_F(ZEBSoftwareUpdateControllerTests, TheBootIndicatorFillsOnceAndStops) {
    // 3 of 6 s starts at 0.5 and fills in three ticks: 4/6, 5/6, 6/6. 12 of 10 is capped at 1 and
    // still takes one tick, on which the timer finds the bar full and stops. A total of 0 or -2
    // gives no usable fraction, so the bar starts full and no timer runs.
    const struct {
        double elapsed, total;
        float start;
        int ticksToFull;  // -1: the timer never starts
    } cases[] = {{3, 6, 0.5f, 3}, {12, 10, 1.0f, 1}, {10, 10, 1.0f, 1}, {5, 0, 1.0f, -1}, {5, -2, 1.0f, -1}};
    for (const auto& c : cases) {
        // Folds both durations into one trace value; 3 and 6 read as 306.
        SCOPED_TRACE(c.elapsed * 100 + c.total);
        auto table = ZEBSoftwareUpdateTableView::init();
        table->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(c.elapsed, c.total);
        // A second call has to be ignored while the indicator is up: from 0 of 100 the bar would
        // start at 0.
        table->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(0, 100);
        EXPECT_FLOAT_EQ(table->progressBar()->progress(), c.start);
        EXPECT_EQ(table->updateCompletingLabel()->text(), ZEBSoftwareUpdateString("COMPLETING_UPDATE"));
        // Less than a tick, so the timer can be seen before it first fires. It also keeps the
        // one-second steps below clear of the exact tick times.
        advance(0.3);
        EXPECT_EQ(table->isProgressTimerRunning(), c.ticksToFull > 0);
        for (int i = 0; i < c.ticksToFull; ++i) advance(1.0);
        EXPECT_FLOAT_EQ(table->progressBar()->progress(), 1.0f);
        EXPECT_FALSE(table->isProgressTimerRunning());
        // A full bar whose timer has stopped still blocks the other display states.
        table->setState(XTSoftwareUpdateTableViewStateUpToDate);
        EXPECT_EQ(table->state(), XTSoftwareUpdateTableViewStateEmpty);
    }
}

// The boot bar is scaled to three quarters of its height and rounded, and it
// spans the margins 24 points below the label.
TEST_F(ZEBSoftwareUpdateControllerTests, TheBootBarIsThinRoundedAndSpansTheMargins) {
    // The screen class is a global override; Compact gives the margin of 16 used below, and it is
    // cleared again at the end for the tests that follow.
    XKTSetScreenClass(XKTScreenClass::Compact);
    auto table = ZEBSoftwareUpdateTableView::init();
    table->setFrame(GRRect(0, 0, 320, 480));
    table->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(3, 6);
    table->layoutSubviews();
    const auto bar = table->progressBar();
    const GRRect label = table->updateCompletingLabel()->frame();
    // A width of 320 less 16 on either side leaves 288. The height of 1.5 is three quarters of 2.
    EXPECT_EQ(bar->frame(), GRRect(16, label.origin.y + label.size.height + 24, 288, 1.5));
    EXPECT_EQ(bar->layer()->cornerRadius(), 0.75) << "half the scaled height";
    EXPECT_TRUE(bar->clipsToBounds());
    EXPECT_TRUE(bar->layer()->masksToBounds());
    XKTSetScreenClass(std::nullopt);
}

// The phone-update notice: framed by zero-width spaces, its link opens the
// phone's update settings and the text view does not handle it.
TEST_F(ZEBSoftwareUpdateControllerTests, TheCompanionNoticeLinksToThePhonesUpdateSettings) {
    auto table = ZEBSoftwareUpdateTableView::init();
    table->informUserOfCompanionUpdate();
    EXPECT_EQ(table->state(), XTSoftwareUpdateTableViewStateEmpty);
    auto text = table->updateCompanionTextView();
    ASSERT_TRUE(text && text->attributedText());
    const std::string shown = text->attributedText()->string();
    const std::string zwsp = "\xE2\x80\x8B";
    // The zero-width space takes three bytes in UTF-8, so three bytes from either end compare one
    // whole character.
    EXPECT_EQ(shown.substr(0, 3), zwsp);
    EXPECT_EQ(shown.substr(shown.size() - 3), zwsp);
    const std::string link = ZEBSoftwareUpdateString("COMPANION_UPDATE_ALLOWS_WATCH_UPDATE_LINK");
    // The position is used in arithmetic next, so a link that is not found has to end the test
    // here.
    ASSERT_NE(shown.find(link), std::string::npos) << shown;
    const size_t at = shown.find(link) - 2;  // the zero-width space is three bytes, one UTF-16 unit
    // A link found at byte 40 has index 38, as long as the text before it is otherwise one byte
    // per character. The `+ 1` then lands on the link's second character, safely inside it.
    EXPECT_FALSE(text->_interactWithLinkAtIndex(at + 1, UXTextItemInteraction::InvokeDefaultAction));
    EXPECT_EQ(KQSensitiveURLOpener::openedURLs(),
              (std::vector<std::string>{"settingshost:root=General&path=SOFTWARE_UPDATE_LINK"}));
}

// Layout: the margins by screen class, an empty footer takes no height, the
// one gear sits 1.5 points left of the icon's centre.
TEST_F(ZEBSoftwareUpdateControllerTests, MarginsFooterHeightAndTheGear) {
    const std::pair<XKTScreenClass, double> margins[] = {
        {XKTScreenClass::Compact, 16}, {XKTScreenClass::Regular, 43.5}, {XKTScreenClass::TallPlus, 53.5}};
    for (auto [screen, margin] : margins) {
        XKTSetScreenClass(screen);
        // The same width of 320 gives three different margins, so the screen class decides and not
        // the width.
        EXPECT_EQ(ZEBSoftwareUpdateTableView::sideMargin(320), margin);
    }
    XKTSetScreenClass(std::nullopt);
    pane->loadViewIfNeeded();
    EXPECT_EQ(pane->table()->_marginWidth(), 15);

    auto group = XTSpecifier::groupSpecifierWithID("INSTALL_BUTTON_GROUP");
    auto footer = ZEBSoftwareUpdateCellFooterView::initWithSpecifier(group);
    EXPECT_EQ(footer->sizeThatFits(GRSize(320, 1000)).height, 0);
    group->setPropertyForKey(KQValue("Installs overnight."), XTFooterTextGroupKey);
    // The footer was made before the group had a text, so it has to read the group again when
    // measured. More than the two paddings means that the text itself takes up height.
    EXPECT_GT(footer->preferredHeightForWidth(320), XTFooterTopPad() + XTFooterBottomPad());
    EXPECT_EQ(footer->text(), "Installs overnight.");

    auto icon = ZEBSoftwareUpdateAnimatedIcon::initWithFrame(GRRect(0, 0, 60, 60));
    ASSERT_TRUE(icon->outerGear());
    const GRRect gear = icon->outerGear()->frame();
    // An icon 60 points wide has its centre at 30, which puts the gear's centre at 28.5;
    // vertically it stays at 30.
    EXPECT_DOUBLE_EQ(gear.origin.x + gear.size.width / 2, 30 - 1.5);
    EXPECT_DOUBLE_EQ(gear.origin.y + gear.size.height / 2, 30);
    EXPECT_FALSE(icon->innerGearView());
}

}  // namespace

namespace {

// The registry reports the watch's own system as "Brisel" and the phone's by its own name: those
// names, like none, read as the plain watch software text; any other name is shown with the version.
TEST_F(ZEBSoftwareUpdateControllerTests, TheWatchsOwnSystemNameReadsAsWatchSoftwareAndAnotherIsShownByName) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {{"Brisel", "WATCH_OS_VERSION"},
                 {"Orvane Phone OS", "WATCH_OS_VERSION"},
                 {"", "WATCH_OS_VERSION"},
                 {"Phone OS", "WATCH_OS_VERSION_WITH_CUSTOM_OS_NAME"},
                 {"Ocean", "WATCH_OS_VERSION_WITH_CUSTOM_OS_NAME"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry->setProperty(watch, VXDevicePropertySystemName, KQValue(c.name));
        // Looks the record up again at each call, so the wait below sees the new name once the
        // registry has it.
        auto device = [&] { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch); };
        settle([&] { return device()->valueForProperty(VXDevicePropertySystemName).stringValue() == c.name; });
        // The marketing version goes first and the system version stands in when it is empty, the
        // same choice that the tested function has to make.
        std::string version = device()->valueForProperty(VXDevicePropertyMarketingVersion).stringValue();
        if (version.empty()) version = device()->valueForProperty(VXDevicePropertySystemVersion).stringValue();
        // The plain text takes the version alone. The other takes the name and then the version,
        // so "Ocean" is passed as the first argument.
        const std::string expected = std::string(c.key) == "WATCH_OS_VERSION"
                                         ? KQFormat(ZEBSoftwareUpdateString(c.key), version)
                                         : KQFormat(ZEBSoftwareUpdateString(c.key), c.name, version);
        EXPECT_EQ(ZEBSoftwareUpdateVersionString(device(), nullptr), expected);
    }
}

}  // namespace
