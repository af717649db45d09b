#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "companion/update-and-apps/ZEBSoftwareUpdateController.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/softwareupdate/QWZProgress.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class ZEBSoftwareUpdateControllerTests : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        pane = ZEBSoftwareUpdateController::init();
        pane->transitionToState(0);
    }
    static QWZDescriptorRef update(const std::string& version, int64_t requestType = 0) {
        auto d = QWZDescriptor::init();
        d->setProductVersion(version);
        d->setProductBuildVersion("21A" + version);
        d->setUserInstallRequestType(requestType);
        return d;
    }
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
    std::shared_ptr<ZEBSoftwareUpdateController> pane;
};

TEST_F(ZEBSoftwareUpdateControllerTests, EachStateShowsItsTextsButtonAndEnabledState) {
    const struct {
        int64_t state;
        int64_t requestType;
        const char* status;  // nullptr: none; "size": the size text
        const char* button;
        const char* action;
        bool enabled;
    } cases[] = {
        {3, 0, "size", "DOWNLOAD_AND_INSTALL", "downloadAndInstall:", true},
        {4, 0, "size", "DOWNLOADING", "downloadAndInstall:", false},
        {5, 0, "size", "DOWNLOADING", "downloadAndInstall:", false},
        {6, 0, "size", "INSTALL", "install:", true},
        {6, 2, "size", "CANCEL_INSTALL_TONIGHT", "postAreYouSureNotification", true},
        {7, 0, "WAITING_TO_INSTALL", "INSTALL", "install:", true},
        {8, 0, "WAITING_TO_INSTALL", "INSTALL", "install:", true},
        {9, 0, "VERIFYING", "VERIFYING", "downloadAndInstall:", false},
        {10, 0, "INSTALLING", "INSTALLING", "downloadAndInstall:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.requestType);
        auto d = update("6.0", c.requestType);
        d->setDownloadSize(2048);
        pane->transitionToState(0);
        pane->handleManagerState(3, d, nullptr);  // the button starts from state 3's entry
        pane->handleManagerState(c.state, d, nullptr);
        const auto& shown = pane->display();
        EXPECT_EQ(pane->subState(), c.state);
        EXPECT_EQ(shown.statusMessage.value_or("none"), std::string(c.status) == "size" ? "2048 bytes" : c.status);
        EXPECT_EQ(shown.buttonName, c.button);
        EXPECT_EQ(shown.buttonAction.name(), c.action);
        EXPECT_EQ(shown.buttonEnabled, c.enabled);
        EXPECT_EQ(shown.gearAnimating, c.state == 4);
        EXPECT_EQ(shown.footerKey, c.state == 10 ? "INSTALLING_FOOTER" : "INSTALL_BUTTON_FOOTER_WIFI");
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

TEST_F(ZEBSoftwareUpdateControllerTests, ScanResultsSortIntoUpToDateNoticeQuietAndErrors) {
    const struct {
        const char* name;
        QWZDescriptorRef update;
        KQErrorRef error;
        int64_t state;
        bool notice;
        size_t errors;
    } cases[] = {
        {"nothing", nullptr, nullptr, 1, false, 0},
        {"code 4", nullptr, error(QWZErrorNoUpdateFound), 1, false, 0},
        {"code 34", nullptr, error(QWZErrorCompanionUpdateRequired), 0, true, 0},
        {"code 21 of any domain", nullptr, error(21, "elsewhere"), 0, false, 0},
        {"network", nullptr, error(3), 0, false, 1},
        {"code 4 elsewhere", nullptr, error(4, "elsewhere"), 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane = ZEBSoftwareUpdateController::init();
        pane->transitionToState(0);
        pane->_managerScanRequestDidLocateUpdate(c.update, c.error);
        EXPECT_EQ(pane->subState(), c.state);
        EXPECT_EQ(pane->showsCompanionUpdateNotice, c.notice);
        EXPECT_EQ(pane->handledErrors.size(), c.errors);
    }
    // After a first scan result, Idle shows "up to date".
    pane->_managerScanRequestDidLocateUpdate(nullptr, nullptr);
    pane->handleManagerState(3, update("6.0"), nullptr);
    pane->handleManagerState(1, nullptr, nullptr);
    EXPECT_EQ(pane->subState(), 1);
    EXPECT_EQ(pane->display().tableDisplayState, 0);
}

TEST_F(ZEBSoftwareUpdateControllerTests, ProgressShowsRemainingTimeOnlyInsideSevenDaysAndStalledDownloads) {
    auto d = update("6.0");
    pane->handleManagerState(3, d, nullptr);
    for (auto [remaining, text] : std::vector<std::pair<double, std::string>>{
             {604800, "604800 s remaining"}, {604801, "ESTIMATING_TIME_REMAINING"},
             {0, "ESTIMATING_TIME_REMAINING"}, {-1, "ESTIMATING_TIME_REMAINING"}}) {
        pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhaseDownloading, remaining));
        EXPECT_EQ(pane->display().statusMessage, text) << remaining;
    }
    EXPECT_EQ(pane->subState(), 4);
    EXPECT_EQ(pane->display().progressDisplayStyle, 1);
    EXPECT_FLOAT_EQ(pane->display().progress, 0.25f);

    pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhaseStalled));
    EXPECT_EQ(pane->display().progressDisplayStyle, 2);
    EXPECT_EQ(pane->display().statusMessage, "PAUSED");
    EXPECT_EQ(pane->display().buttonName, "RESUME_DOWNLOADING");
    EXPECT_EQ(pane->display().footerKey, "RESUME_DOWNLOADING_FOOTER_WIFI");
    pane->_managerDidChangeProgressOnDownload(download(d, QWZProgressPhasePreparingUpdate));
    EXPECT_EQ(pane->display().statusMessage, "PREPARING");
    EXPECT_EQ(pane->display().footerKey, "INSTALL_BUTTON_FOOTER_WIFI");

    // Another update's progress is ignored.
    pane->_managerDidChangeProgressOnDownload(download(update("7.0"), QWZProgressPhaseStalled));
    EXPECT_EQ(pane->display().statusMessage, "PREPARING");
}

TEST_F(ZEBSoftwareUpdateControllerTests, DownloadAndInstallCallbacksLeadToTheirStates) {
    auto d = update("6.0");
    auto w = download(d, QWZProgressPhaseDownloading);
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
    pane->_managerDidFailDownload(w, error(3));
    pane->_managerDidFailInstallation(d, error(18));
    EXPECT_EQ(pane->handledErrors, (std::vector<std::string>{"download", "installation"}));
}

TEST_F(ZEBSoftwareUpdateControllerTests, TheUpdatesBuildOnTheWatchEndsEverything) {
    auto d = update("6.0");
    pane->handleManagerState(9, d, nullptr);
    auto watchRecord = [&] { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch); };
    ASSERT_TRUE(watchRecord());
    pane->checkForUpdatedBuildVersionWithDevice(watchRecord());
    EXPECT_EQ(pane->subState(), 9);  // still the old build
    // The pane follows the watch's build while it holds a manager.
    pane->startQWZUpdates();
    registry->setSystemBuildVersion(watch, "21A6.0");
    for (int i = 0; i < 100 && !pane->hasUpdatedSuccessfully(); ++i) {
        runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(pane->hasUpdatedSuccessfully());
    EXPECT_EQ(pane->subState(), 1);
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
    nav->pushViewControllerAnimated(UXViewController::init(), false);
    pane->handleManagerState(6, update("6.0"), nullptr);
    pane->displayInstallButtonSpinner(true, false);
    bool completed = false;
    pane->presentPage(UXViewController::init(), false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(pane->installButtonSpinning());
    EXPECT_TRUE(pane->display().buttonEnabled);
}

// A relay that answers the state query with Idle and every scan with "no
// update": the pane made by its class name (as General's row makes it) registers, queries, scans
// once and shows "up to date"; the app going inactive drops the manager and
// coming back makes a new one.
TEST_F(ZEBSoftwareUpdateControllerTests, APaneMadeByClassNameTalksToTheRelayOnlyWhileTheAppIsActive) {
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
    auto settle = [&](size_t atLeast) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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

    auto made = std::dynamic_pointer_cast<ZEBSoftwareUpdateController>(KQClass::named("ZEBSoftwareUpdateController")->create());
    ASSERT_TRUE(made);
    made->viewDidLoad();
    EXPECT_EQ(settle(3), (std::vector<std::string>{"AddClient", "QueryManagerState", "ScanForUpdates"}));
    EXPECT_EQ(made->subState(), 1);
    EXPECT_EQ(made->display().tableDisplayState, 0);

    made->applicationWillResignActive();
    EXPECT_FALSE(made->subManager());
    made->applicationDidBecomeActive();
    EXPECT_TRUE(made->subManager());
    EXPECT_EQ(settle(6).size(), 6u);
    made.reset();
    listener->cancel();
}

}  // namespace
