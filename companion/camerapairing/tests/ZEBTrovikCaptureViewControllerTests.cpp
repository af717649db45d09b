/*
 * Takes the capture page through setup: a code is scanned, its metadata decides between pairing,
 * updating and refusing, and the watch's own pairing request then locks the page on to the wrist
 * selection. The registry, the app and the setup controller are shared by the pages a test makes,
 * so requests and flags carry over from one page to the next. Most tests hand the code to
 * receivedData as the scanner would; the last one lets the page read it from played frames. Each
 * step needs the queue run, and often the clock moved, before its result shows.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "companion/camerapairing/ZEBTrovikCaptureViewController.h"
#include "companion/camerapairing/tools/PatternFramesWriter.h"
#include "companion/setup/ZEBSecurePairing.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/media/KQCapture.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXApplication.h"

namespace {

// A key of 32 hex digits. The tests cut or alter it to make malformed codes, and look for it in
// the logs.
const std::string kKey = "00112233445566778899aabbccddeeff";

// Joins the fields in the order the page reads them: pairing version second, then the name and the
// key. With the OS version there are seven fields, without it the six of the older layout.
std::string code(const std::string& pairingVersion, const std::string& name = "Watch 7", const std::string& key = kKey,
                 bool withOS = true) {
    std::vector<std::string> components{"1", pairingVersion, name, key, "20", "44"};
    if (withOS) components.push_back("7.1");
    return QDRZizaziMagicCodeString(components).value();
}

class ZEBTrovikCaptureTests : public ZEBAppTest {
protected:
    // The registry with its watch must be there before the app launches, and the controller needs
    // the launched app.
    void SetUp() override {
        ZEBAppTest::SetUp();
        KQUUID watch;
        registry = VXTestRegistry::initListeningWithWatch(watch);
        watch_ = watch;
        launch();
        engine = ZEBSetupController::init(app);
    }
    // The page goes first, as the controller is its delegate, and both go before the base class
    // takes the app down.
    void TearDown() override {
        page.reset();
        engine.reset();
        ZEBAppTest::TearDown();
    }
    // Gives the page a back camera. It must come before show(): without a plan the page goes into
    // its no-camera mode and opens the manual flow.
    void camera() {
        std::filesystem::create_directories(KQRoot::resolve("/etc"));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"position", "back"}}), KQRoot::resolve(KQCaptureConfigurationPath)));
    }
    // The page made and shown, scanning.
    void show() {
        // Each call replaces the page with a new one, while the controller, the app and the
        // registry keep their state. The appearance callback is called by hand because no window
        // shows the page.
        page = ZEBTrovikCaptureViewController::init();
        page->setDelegate(engine);
        page->view()->setFrame({{0, 0}, {375, 667}});
        page->viewWillAppear(false);
        runUntilIdle();
    }
    void scan(const std::string& text) {
        page->receivedData(text);
        runUntilIdle();
    }
    // Counts the requests that begin with the prefix; rfind from position 0 can match only at the
    // start. The list covers the whole test, so a test that pairs several times has to compare
    // counts.
    size_t requests(const std::string& prefix) {
        size_t n = 0;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Posts the request without naming a device, then lets 0.3 s pass so that what the lock-on
    // delays has happened as well.
    void pairingRequestArrives() {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification);
        runUntilIdle();
        advance(0.3);
        runUntilIdle();
    }
    // The state travels as a 64-bit integer in the user info. The half second afterwards lets the
    // page finish its change of view.
    void compatibilityState(uint16_t state) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            KQDictionary{{VXPairedDeviceRegistryCompatibilityStateKey, KQValue(static_cast<int64_t>(state))}});
        runUntilIdle();
        advance(0.5);
        runUntilIdle();
    }
    std::shared_ptr<ZEBSetupController> engine;
    std::shared_ptr<ZEBTrovikCaptureViewController> page;
    KQUUID watch_;
};

TEST_F(ZEBTrovikCaptureTests, ACodePairsOutOfBandAndTheWatchsRequestLocksOnWithoutTheKeyInAnyLog) {
    camera();
    show();
    ASSERT_TRUE(page->magicCodeScanner());
    EXPECT_TRUE(page->scannerExpiryTimer());
    page->viewWillAppear(false);
    const auto scanner = page->magicCodeScanner();
    EXPECT_EQ(page->magicCodeScanner(), scanner);

    scan(code("11"));
    EXPECT_EQ(page->deviceSetupName(), "Watch 7");
    EXPECT_EQ(page->osVersionString(), "7.1");
    EXPECT_EQ(page->pairingVersion(), 11u);
    EXPECT_EQ(requests("metadata Watch 7"), 1u);
    EXPECT_EQ(requests("oobPair Watch 7"), 1u);
    // The pairing version must travel with the out-of-band request as an option, not only be kept
    // by the page.
    bool optionsHoldVersion = false;
    for (const auto& r : registry->pairingRequests())
        if (r.rfind("oobPair", 0) == 0) optionsHoldVersion = r.find(VXPairOptionTrovikPairingVersion) != std::string::npos;
    EXPECT_TRUE(optionsHoldVersion);
    // The timeouts take turns: the scan ends the scanner's and starts the one for discovery, which
    // the watch's request ends in its turn.
    EXPECT_TRUE(page->discoveryExpiryTimer());
    EXPECT_FALSE(page->scannerExpiryTimer());
    EXPECT_FALSE(page->havingTroubleButton()->isEnabled());

    ASSERT_TRUE(page->wristSelectionView());
    EXPECT_TRUE(page->wristSelectionView()->isHidden()) << "not shown before the lock-on";

    // While a pairing is under way a further code is skipped. The other name makes sure that a
    // request for it would be noticed.
    scan(code("11", "Other"));
    EXPECT_TRUE(log().contains("Skipped processing code"));
    EXPECT_EQ(requests("metadata Other"), 0u);

    // No haptic comes from the scan itself; it belongs to the lock-on and is felt once.
    EXPECT_TRUE(UXFeedbackTesting::impacts().empty());
    pairingRequestArrives();
    EXPECT_EQ(requests("pairingShouldContinue"), 1u);
    EXPECT_EQ(UXFeedbackTesting::impacts(), std::vector<std::string>{"success notification"}) << "the lock-on's haptic";
    EXPECT_FALSE(page->discoveryExpiryTimer());
    ASSERT_TRUE(page->wristSelectionView());
    EXPECT_EQ(page->wristSelectionView()->mode(), 3u);
    EXPECT_EQ(page->wristSelectionView()->alpha(), 1);
    EXPECT_FALSE(page->wristSelectionView()->isHidden());
    EXPECT_EQ(page->wristSelectionView()->enabled(), app->activeWatch() != nullptr);
    std::vector<uint32_t> traces;
    for (const auto& t : log().tracePoints()) traces.push_back(t.code);
    // These trace points must be present, in whatever order and among whatever others.
    for (uint32_t c : {733609988u, 733609992u, 733610016u, 733610144u})
        EXPECT_NE(std::find(traces.begin(), traces.end(), c), traces.end()) << c;
    // Neither the key nor the whole code that holds it may stand in a log line.
    for (const auto& line : log().lines()) {
        EXPECT_EQ(line.fullText.find(kKey), std::string::npos) << line.fullText;
        EXPECT_EQ(line.fullText.find(code("11")), std::string::npos) << line.fullText;
    }
}

// The four outcomes of the metadata: compatible, forced, updatable, too new (nil metadata included).
TEST_F(ZEBTrovikCaptureTests, TheMetadataDecidesBetweenPairingUpdatingAndThePhoneTooOld) {
    // Versions 10 and 12 both come without metadata, yet 10 pairs and 12 does not, so the version
    // decides there. Version 11 pairs plainly with the flag false, but is updated by force with it
    // true. Version 9 is updated without force.
    const struct {
        const char* version;
        std::optional<bool> obliterate;  // none: no metadata at all
        bool metadata;
        bool pairs, updating, forced;
    } cases[] = {
        {"11", false, true, true, false, false},
        {"10", std::nullopt, false, true, false, false},
        {"11", true, true, true, true, true},
        {"9", false, true, true, true, false},
        {"12", std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The app and the controller outlive the page of one case, so the flags are cleared for
        // the next.
        app->setIsUpdatingTrovikInSetupFlow(false);
        engine->setShouldForceSoftwareUpdateCheck(false);
        if (c.metadata)
            registry->setPairingMetadata("Watch 7", VXWatchPairingExtendedMetadata::initWithProductTypeChipIDPostFailsafeObliteration(
                                                        "W-1002", 0x1002, c.obliterate));
        else
            registry->setPairingMetadata("Watch 7", nullptr);
        // Requests of earlier cases stay in the list; only the difference belongs to this one.
        const size_t before = requests("oobPair");
        show();
        scan(code(c.version));
        EXPECT_EQ(requests("oobPair") - before, c.pairs ? 1u : 0u);
        EXPECT_EQ(app->isUpdatingTrovikInSetupFlow(), c.updating);
        EXPECT_EQ(engine->shouldForceSoftwareUpdateCheck(), c.forced);
        EXPECT_EQ(static_cast<bool>(page->discoveryExpiryTimer()), c.pairs);
        // A timer left from this page could otherwise run out during a later case.
        page->invalidateTimers();
    }
}

TEST_F(ZEBTrovikCaptureTests, AMalformedCodeLeavesThePageAsItIsAndNamesNoTarget) {
    // In turn: 32 characters of which the last is no hex digit, a key of 30 digits, a name with a
    // path in it, a name with a line break, and five fields where the shortest layout has six.
    const std::vector<std::string> malformed{
        code("11", "Watch 7", kKey.substr(0, 31) + "g"), code("11", "Watch 7", kKey.substr(2)),
        code("11", "../Watch"), code("11", "Watch\n7"),
        QDRZizaziMagicCodeString({"1", "11", "Watch", kKey, "20"}).value(),
    };
    for (const auto& text : malformed) {
        show();
        scan(text);
        // The count covers the malformed codes so far, since not one of them may reach the
        // registry.
        EXPECT_EQ(requests("metadata"), 0u) << text;
        EXPECT_TRUE(page->havingTroubleButton()->isEnabled());
        EXPECT_TRUE(page->deviceSetupName().empty());
    }
    EXPECT_TRUE(log().contains("Scanned Malformed Code"));
    // The older layout is well formed and leaves the OS version empty.
    show();
    scan(code("11", "Watch 7", kKey, false));
    EXPECT_EQ(requests("metadata Watch 7"), 1u);
    EXPECT_TRUE(page->osVersionString().empty());
}

TEST_F(ZEBTrovikCaptureTests, TheStartOfPairingIsLoggedWithTheNameTheWatchAdvertises) {
    camera();
    show();
    scan(code("11"));
    // The name the watch advertises becomes known only after the scan. Publishing the status with
    // the compatibility state unchanged then lets the page log the start with both names.
    registry->setProperty(watch_, VXDevicePropertyAdvertisedName, KQValue("Watch 7"));
    registry->publishStatus(watch_, 1, VXPairedDeviceRegistry::sharedInstance()->compatibilityState());
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Began to pair with Watch 7 -- Watch 7"));
}

TEST_F(ZEBTrovikCaptureTests, TheTimersResetOrEndSetupAndRefusedPairingIsPosted) {
    camera();
    show();
    // One second past the limit, with no code seen, the scanner's timeout has run out.
    advance(ZEBTrovikCaptureViewController::kScannerExpirySeconds + 1);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Scanner sat too long without doing anything"));

    // From here the registry refuses to pair. A new page is needed, as the first has timed out.
    registry->setPairingAnswer(KQError::make("VXErrorDomain", 5));
    std::optional<KQDictionary> failure;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBDevicePairingFailedNotification, nullptr, nullptr, [&](const KQNotification& n) { failure = n.userInfo; });
    show();
    scan(code("11"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(KQValue("error")));
    KQNotificationCenter::defaultCenter().removeObserver(token);
    // The refusal is posted at once, but the discovery timer keeps running; when it ends, the
    // setup is reset.
    advance(ZEBTrovikCaptureViewController::kDiscoveryExpirySeconds + 1);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Aborted Pairing Between Scanning and BT Pairing Request Attempt"));
    EXPECT_TRUE(log().contains("User Reset Pathmate!"));
}

TEST_F(ZEBTrovikCaptureTests, NoScannerForTheSimulatorInAnUpdateStateOrWithAForcedUpdate) {
    // A camera is there throughout, so a missing scanner is due to the condition under test. Each
    // condition is undone before the next is set, so that it alone keeps the scanner away.
    camera();
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), "SuppressUIForSim");
    show();
    EXPECT_FALSE(page->magicCodeScanner());
    EXPECT_FALSE(page->scannerExpiryTimer());
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("SuppressUIForSim");
    engine->setShouldForceSoftwareUpdateCheck(true);
    show();
    EXPECT_FALSE(page->magicCodeScanner());
    engine->setShouldForceSoftwareUpdateCheck(false);
    registry->publishStatus(watch_, 2, 2);
    runUntilIdle();
    show();
    EXPECT_FALSE(page->magicCodeScanner());
}

// The lock-on takes the app's active watch: the watch asking to pair becomes it first, paired or not yet.
TEST_F(ZEBTrovikCaptureTests, TheWatchAskingToPairBecomesTheAppsActiveWatchBeforeTheLockOn) {
    camera();
    show();
    scan(code("11"));
    // The watch from SetUp is still registered. This one is neither paired nor active, so it can
    // become the active watch only through its request.
    VXTestRegistryDevice fresh;
    fresh.paired = false;
    fresh.active = false;
    const KQUUID id = registry->addDevice(fresh);
    runUntilIdle();
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(id);
    ASSERT_TRUE(device);
    // Unlike the fixture's helper this notification carries the device, which tells the app whose
    // request it is.
    KQNotificationCenter::defaultCenter().postNotificationName(
        VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification, nullptr,
        {{VXPairedDeviceRegistryDevice, KQValue(std::shared_ptr<const KQObject>(device))}});
    runUntilIdle();
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(app->activeWatch()->pairingID(), std::optional<KQUUID>(id));
}

TEST_F(ZEBTrovikCaptureTests, EachScreenTypeHasItsOverlay) {
    // The name depends on the screen type alone, and the unlisted type 9 falls back to the image
    // of type 1.
    const std::vector<std::pair<int64_t, std::string>> cases{
        {1, "targetOverlay"},          {2, "targetOverlay-667h"}, {3, "targetOverlay-736h"},
        {4, "targetOverlay-812h-M71"}, {5, "targetOverlay-896h"}, {9, "targetOverlay"}};
    for (const auto& [type, name] : cases) EXPECT_EQ(ZEBTrovikCaptureOverlayImageName(type), name);
}

TEST_F(ZEBTrovikCaptureTests, WithoutACameraTheManualFlowOpensOnceAndItsCheckStateLocksOnIndeterminate) {
    show();
    EXPECT_TRUE(page->noCameraMode());
    ASSERT_TRUE(page->manualPairingController());
    const auto flow = page->manualPairingController();
    // The flow has already opened by itself; asking again must keep the same controller and not
    // present a second one.
    page->createAndPresentManualPairingIfNeeded();
    EXPECT_EQ(page->manualPairingController(), flow);
    EXPECT_TRUE(page->hasStartedPairing());
    EXPECT_TRUE(page->registeredForCompatibilityState());

    // State 1 arriving while the manual flow is up closes it and locks on in mode 1.
    compatibilityState(1);
    EXPECT_FALSE(page->manualPairingController());
    ASSERT_TRUE(page->wristSelectionView());
    EXPECT_EQ(page->wristSelectionView()->mode(), 1u);

    // Without a manual page up the check state changes nothing.
    show();
    page->didCancelManualPairing();
    runUntilIdle();
    compatibilityState(1);
    EXPECT_FALSE(page->wristSelectionView());
}

TEST_F(ZEBTrovikCaptureTests, TheManualListLeavesWhenTheNextSetupPageCoversTheCameraPage) {
    page = ZEBTrovikCaptureViewController::init();
    page->setDelegate(engine);
    // A real window and navigation controller are used instead of show(), because the list must
    // leave when another page is pushed over this one.
    auto navigation = UXNavigationController::initWithRootViewController(page);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    ASSERT_TRUE(page->manualPairingController()) << "no camera: the list opens";
    ASSERT_EQ(page->presentedViewController(), page->manualPairingController());

    auto next = UXViewController::init();
    navigation->pushViewControllerAnimated(next, false);
    runUntilIdle();
    EXPECT_FALSE(page->presentedViewController()) << "nothing stands over the next page";
    EXPECT_FALSE(page->manualPairingController());
    EXPECT_EQ(navigation->topViewController(), next);
}

TEST_F(ZEBTrovikCaptureTests, CancellingTheManualFlowRescansWithAFreshTimeoutOrLeavesSetupWithoutCamera) {
    camera();
    show();
    // The manual flow takes over from the camera: scanning stops, and so does its timeout, which
    // would otherwise end setup while the user works through the list.
    page->presentSecurePairingMode();
    EXPECT_FALSE(page->scannerExpiryTimer());
    EXPECT_FALSE(page->scanningForQRCode());
    page->didCancelManualPairing();
    runUntilIdle();
    advance(1);
    runUntilIdle();
    EXPECT_TRUE(page->scannerExpiryTimer());
    EXPECT_TRUE(page->scanningForQRCode());
    EXPECT_FALSE(page->manualPairingController());
    EXPECT_FALSE(page->registeredForCompatibilityState());

    // The reset also gives up the scanner, so it takes more than a resumed scan to go on from
    // here.
    page->reset();
    EXPECT_FALSE(page->hasStartedPairing());
    EXPECT_FALSE(page->magicCodeScanner());
}

TEST_F(ZEBTrovikCaptureTests, AnotherPathConnectingHidesTheCameraViews) {
    camera();
    show();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBDeviceAlternatePathBeganConnectingNotification);
    runUntilIdle();
    // The scanner is hidden but not released, so the pointer is still there to ask.
    EXPECT_TRUE(page->magicCodeScanner()->isHidden());
    for (const std::shared_ptr<UXView>& v : std::vector<std::shared_ptr<UXView>>{
             page->instruction(), page->instructionDetail(), page->overlayView(), page->havingTroubleButton()})
        EXPECT_TRUE(v->isHidden());
}

TEST_F(ZEBTrovikCaptureTests, TheRestoreChoiceTogglesAndTheUpdateStateGivesWayToConfigure) {
    camera();
    show();
    // The flag is set before the scan so that the lock-on shows the updating mode, 2, and not mode
    // 3.
    app->setIsUpdatingTrovikInSetupFlow(true);
    registry->setPairingMetadata("Watch 7", nullptr);
    scan(code("9"));
    pairingRequestArrives();
    ASSERT_TRUE(page->wristSelectionView());
    EXPECT_EQ(page->wristSelectionView()->mode(), 2u);
    compatibilityState(3);
    EXPECT_EQ(page->wristSelectionView()->mode(), 3u);
    EXPECT_FALSE(page->registeredForCompatibilityState());
    // From mode 3 the calls lead to 4, back to 3 and to 4 again; the forced choice then returns to
    // 3.
    page->returnToRestoreChoice();
    EXPECT_EQ(page->wristSelectionView()->mode(), 4u);
    page->returnToRestoreChoice();
    EXPECT_EQ(page->wristSelectionView()->mode(), 3u);
    page->returnToRestoreChoice();
    page->forceRestoreChoice();
    EXPECT_EQ(page->wristSelectionView()->mode(), 3u);
    EXPECT_TRUE(page->navigationItem()->leftBarButtonItem());
}

// The page hides the navigation controller's bar: its Cancel shows in its own bar, where a finger reaches it.
TEST_F(ZEBTrovikCaptureTests, CancelShowsInThePagesOwnBarAndATapOnItLeavesSetup) {
    camera();
    show();
    auto window = UXWindow::init();
    window->setFrame({{0, 0}, {375, 667}});
    window->makeKeyAndVisible();
    window->addSubview(page->view());
    // Frames are needed before the tap, which goes by position and not by button.
    UXTestDriver::layout(*window);
    const auto& cancel = page->cancelButton();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->titleForState(UXControlState::Normal), page->cancelItem()->title());
    EXPECT_EQ(cancel->superview().get(), page->transparentNavigationBar().get());
    // Converted to window coordinates, since the tap is given in those.
    const GRRect shown = cancel->superview()->convertRectToView(cancel->frame(), window.get());
    EXPECT_GT(shown.width(), 0);
    EXPECT_GT(shown.height(), 0);
    EXPECT_GT(shown.x(), 375 / 2) << "the bar's right button";
    EXPECT_LE(shown.maxX(), 375);
    EXPECT_GE(shown.y(), 0);
    EXPECT_LE(shown.maxY(), 64) << "in the bar under the status bar";
    UXTestDriver::tap({shown.midX(), shown.midY()});
    runUntilIdle();
    EXPECT_TRUE(log().contains("dismissSetupFlowComplete; complete: 0;"));
    // The window is local to the test, while the page lives on until TearDown.
    page->view()->removeFromSuperview();
}

TEST_F(ZEBTrovikCaptureTests, TheBackAlertResetsOnlyOnItsResetAction) {
    camera();
    show();
    page->back();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 2u);
    // Action 1 only closes the alert. The queue and a second of clock time then let it go away
    // before back() presents the next one; action 0 is the reset.
    ASSERT_TRUE(alert->_tapActionTitled(alert->actions()[1]->title()));
    EXPECT_FALSE(log().contains("User Reset Pathmate!"));
    runUntilIdle();
    advance(1);
    runUntilIdle();
    page->back();
    alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->_tapActionTitled(alert->actions()[0]->title()));
    EXPECT_TRUE(log().contains("User Reset Pathmate!"));
}

// The camera plays the frames of the watch's pattern: the page reads the code from them and pairs.
TEST_F(ZEBTrovikCaptureTests, TheCodeReadFromTheWatchsFramesStartsThePairing) {
    const std::string folder = KQRoot::resolve("/etc/watch");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WritePatternFrames(code("11"), folder, 9));
    std::filesystem::create_directories(KQRoot::resolve("/etc"));
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"folder", "watch"}, {"interval", 0.2}}),
                               KQRoot::resolve(KQCaptureConfigurationPath)));
    show();
    ASSERT_TRUE(page->magicCodeScanner());
    // The frames come 0.2 s apart, so the run has to go on through the pauses until nothing more
    // happens.
    runUntilQuiet(10);
    EXPECT_EQ(page->deviceSetupName(), "Watch 7");
    EXPECT_EQ(requests("oobPair Watch 7"), 1u);
}

}  // namespace
