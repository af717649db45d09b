#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/internal/ZEBInternalUserStudyViewController.h"
#include "companion/internal/ZEBSparwellInstructionView.h"
#include "companion/camerapairing/ZEBWristAttributeConfidences.h"
#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "companion/internal/ZEBGWUserStudyDataBlob.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"

namespace {

constexpr char kVideo[] = "/var/study/scan.mp4";

struct Recorder : XKTPathmateControllerDelegate {
    int done = 0;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { ++done; }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override {}
};

class ZEBUserStudyPageTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setInternalInstall(true);
        UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
        app = ZEBPreferencesAppController::shared();
        app->setDelegate(app);
        app->_finishLaunching({});
        runUntilIdle();
        const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
        std::filesystem::create_directories(bundle + "/en.lang");
        std::filesystem::copy_file(std::string(ZEB_TEST_APP_RESOURCES) + "/en.lang/User_Study.strings",
                                   bundle + "/en.lang/User_Study.strings");
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"path", kVideo},
                                                        {"URLString", "http://127.0.0.1:8080/prefix"},
                                                        {"bucketName", "studies"},
                                                        {"keyIdentifier", "AKID"},
                                                        {"userName", "secret"}}),
                                   bundle + "/SparwellDetail.plist"));
        // A one-second video, as the media layer reads it.
        writeFile(video(), std::string("scan video"));
        MDPlayerTesting::scriptMedia(video(), {1.0, nullptr, 0});
        ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(true);
        KQURLSessionTesting::reset();
        KQURLSessionTesting::addHandler("PUT", "http://127.0.0.1:8080/prefix/", [this](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.statusCode = status;
            return reply;
        });
        ZEBSparwellUserStudyController::sharedController()->startNewUserStudy();
        ZEBInternalUserStudyDataManager::sharedManager()->setDetectedWristChoice(0);
    }
    void TearDown() override {
        page.reset();
        if (app && app->setupController()) app->dismissSetupFlowAnimated(false);
        runUntilIdle();
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        KQDeviceTesting::setInternalInstall(std::nullopt);
        MDPlayerTesting::reset();
        KQTestEnvironment::TearDown();
    }
    static std::string video() { return KQRoot::resolve(kVideo); }
    static void setCameraTest(int64_t id) {
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(id), "ZEBCameraUserTestingID");
    }
    void makePage() {
        page = ZEBInternalUserStudyViewController::init();
        page->setDelegate(recorder);
        page->view()->setFrame(UXScreen::mainScreen()->bounds());
        page->loadViewIfNeeded();
        runUntilIdle();
    }
    // The alert the key window's root (or the page it presents) shows.
    static std::shared_ptr<UXAlertController> shownAlert() {
        auto window = UXApplication::sharedApplication()->keyWindow();
        for (auto c = window ? window->rootViewController() : nullptr; c; c = c->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<UXAlertController>(c)) return alert;
        return nullptr;
    }
    static std::vector<std::string> titles(const UXAlertController& alert) {
        std::vector<std::string> out;
        for (const auto& a : alert.actions()) out.push_back(a->title());
        return out;
    }

    std::shared_ptr<ZEBPreferencesAppController> app;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ZEBInternalUserStudyViewController> page;
    int64_t status = 200;
};

TEST_F(ZEBUserStudyPageTests, RunsOnlyOnInternalInstallsWithVideoBundleAndAcceptedDisclosure) {
    struct Case {
        const char* name;
        bool internal, video, bundle, accepted;
        int64_t cameraTest;
        bool runs;
    };
    // The storage server was not found reachable when setup began.
    const Case cases[] = {
        {"not internal", false, true, true, true, 1, false},
        {"no video", true, false, true, true, 1, false},
        {"no bundle", true, true, false, true, 1, false},
        {"declined, camera test", true, true, true, false, 1, false},
        {"accepted, camera test", true, true, true, true, 1, true},
        {"accepted, no test, unreachable", true, true, true, true, 0, false},
    };
    for (const Case& c : cases) {
        KQDeviceTesting::setInternalInstall(c.internal);
        const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
        if (!c.bundle) std::filesystem::rename(bundle, bundle + ".off");
        if (!c.video) std::filesystem::rename(video(), video() + ".off");
        ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(c.accepted);
        setCameraTest(c.cameraTest);
        EXPECT_EQ(ZEBInternalUserStudyViewController::controllerNeedsToRun(), c.runs) << c.name;
        if (!c.bundle) std::filesystem::rename(bundle + ".off", bundle);
        if (!c.video) std::filesystem::rename(video() + ".off", video());
    }
}

TEST_F(ZEBUserStudyPageTests, OutsideACameraTestThePageRunsWhenTheStudyServerAnsweredAsSetupWasPresented) {
    setCameraTest(0);
    for (const bool answers : {true, false, true}) {
        SCOPED_TRACE(answers);
        KQURLSessionTesting::reset();
        if (answers)
            KQURLSessionTesting::addHandler("GET", "http://127.0.0.1:8080/prefix",
                                            [](const KQURLTestRequest&) { return KQURLTestReply(); });
        app->presentSetupFlowAnimated(false);
        runUntilIdle();
        ASSERT_TRUE(app->setupController());
        writeFile(video(), std::string("scan video"));  // setup starts without a video; the pairing records one
        EXPECT_EQ(app->isSparwellReachable(), answers);
        EXPECT_EQ(ZEBInternalUserStudyViewController::controllerNeedsToRun(), answers);
        EXPECT_TRUE(log().contains(std::string("Sparwell Network Reachability: ") + (answers ? "YES" : "NO")));
        app->dismissSetupFlowAnimated(false);
        runUntilIdle();
    }
}

TEST_F(ZEBUserStudyPageTests, TheMutedVideoLoopsInItsRotatedLayerAndTwoTapsZoomAndReturn) {
    makePage();
    runUntilQuiet(5);
    ASSERT_TRUE(page->assetsLoaded());
    auto player = page->player();
    EXPECT_EQ(player->currentItem(), page->userCaptureSequence());
    EXPECT_TRUE(player->isMuted());
    EXPECT_FALSE(player->allowsExternalPlayback());
    EXPECT_EQ(player->actionAtItemEnd(), MDPlayerActionAtItemEnd::None);
    EXPECT_NEAR(page->playerLayer()->transform().zRotation(), M_PI / 2, 1e-9);
    ASSERT_EQ(page->movieView()->layer()->sublayers().size(), 1u);
    EXPECT_EQ(page->movieView()->layer()->sublayers()[0], page->playerLayer());

    // Past the one-second video's end it plays again from the start.
    advance(1.5);
    EXPECT_EQ(player->rate(), 1);
    EXPECT_LT(MDTimeGetSeconds(player->currentTime()), 0.9);

    const GRRect screen = UXScreen::mainScreen()->bounds();
    const GRRect normal{{0, ZEBInternalUserStudyViewController::movieInset()},
                        {screen.size.width, ZEBInternalUserStudyViewController::movieHeight()}};
    EXPECT_EQ(page->movieView()->frame(), normal);
    page->zoomMovie();
    runUntilIdle();
    EXPECT_TRUE(page->isZoomed());
    EXPECT_EQ(page->movieView()->frame(), (GRRect{{0, 60}, screen.size}));
    EXPECT_EQ(page->playerLayer()->frame(), screen);
    page->zoomMovie();
    runUntilIdle();
    EXPECT_FALSE(page->isZoomed());
    EXPECT_EQ(page->movieView()->frame(), normal);
    EXPECT_EQ(page->playerLayer()->frame(), (GRRect{{0, 0}, normal.size}));
}

TEST_F(ZEBUserStudyPageTests, AnUnloadableVideoAbortsOnlyACameraTestAndIsDeleted) {
    for (int64_t test : {0, 1}) {
        writeFile(video(), std::string("no video here"));
        MDPlayerTesting::scriptMedia(video(), {std::nullopt, KQError::errorWithDomain("MDError", 1), 0});
        setCameraTest(test);
        makePage();
        runUntilQuiet(5);
        EXPECT_FALSE(page->assetsLoaded()) << test;
        EXPECT_EQ(fileExists(video()), test == 0) << test;
    }
}

TEST_F(ZEBUserStudyPageTests, TheDockWaitsTenSecondsAndItsAlertDecides) {
    for (const char* choice : {"Not Now", "OK"}) {
        writeFile(video(), std::string("scan video"));
        KQURLSessionTesting::reset();
        KQURLSessionTesting::addHandler("PUT", "http://127.0.0.1:8080/prefix/", [](const KQURLTestRequest&) { return KQURLTestReply{}; });
        setCameraTest(0);
        recorder->done = 0;
        ZEBInternalUserStudyDataManager::sharedManager()->setDetectedWristChoice(5);
        makePage();
        page->applyConfirmedOptin(true);
        advance(9.9);
        EXPECT_FALSE(shownAlert()) << choice;
        advance(0.2);
        auto alert = shownAlert();
        ASSERT_TRUE(alert) << choice;
        EXPECT_EQ(alert->title(), "Put Your Watch on Its Charger");
        EXPECT_EQ(titles(*alert), (std::vector<std::string>{"OK", "Not Now"}));
        EXPECT_EQ(alert->actions()[1]->style(), UXAlertActionStyle::Destructive);
        EXPECT_EQ(alert->preferredAction(), alert->actions()[1]);
        EXPECT_TRUE(KQURLSessionTesting::requests().empty());
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, choice));
        runUntilQuiet(10);
        const bool upload = std::string(choice) == "OK";
        EXPECT_EQ(KQURLSessionTesting::requests().size(), upload ? 1u : 0u) << choice;
        EXPECT_EQ(recorder->done, 1) << choice;
        EXPECT_FALSE(fileExists(video())) << choice;
    }
}

// A study bundle with its detail file only: the page, its phases and its capture disclosure read
// the table the app ships, never showing keys.
TEST_F(ZEBUserStudyPageTests, AStudyBundleWithoutTextsTakesTheAppsOwnTable) {
    std::filesystem::remove_all(KQRoot::resolve(ZEBInternalUserStudyBundlePath) + "/en.lang");
    KQBundle::setMainBundle(KQBundle::bundleWithPath(ZEB_TEST_APP_RESOURCES));
    makePage();
    EXPECT_EQ(page->titleString(), std::optional<std::string>("User Study"));
    EXPECT_EQ(page->okayButtonTitle(), std::optional<std::string>("OK"));
    EXPECT_EQ(ZEBSparwellInstructionView::descriptionForPhase(0), "Wear your watch on your left wrist, crown to the right.");
    EXPECT_EQ(page->optinLocalizationBundle()->bundlePath(), KQBundle::mainBundle()->bundlePath());
    KQBundle::setMainBundle(nullptr);
}

TEST_F(ZEBUserStudyPageTests, AcceptOutsideACameraTestConfirmsWithTheStudysOwnTexts) {
    const std::string strings = KQRoot::resolve(ZEBInternalUserStudyBundlePath) + "/en.lang";
    std::filesystem::create_directories(strings);
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"USER_STUDY_CONFIRMATION_TITLE", "Share this scan?"}, {"OK", "Share"}}),
                               strings + "/User_Study.strings"));
    setCameraTest(0);
    makePage();
    page->suggestedButtonPressed();
    runUntilIdle();
    EXPECT_TRUE(KQURLSessionTesting::requests().empty());
    auto alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Share this scan?");
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "Share"));
    runUntilQuiet(10);
    EXPECT_EQ(KQURLSessionTesting::requests().size(), 1u);
    EXPECT_EQ(recorder->done, 1);
}

TEST_F(ZEBUserStudyPageTests, AFailedUploadAlertsKeepsTheVideoAndDoesNotAdvance) {
    status = 500;
    setCameraTest(1);
    makePage();
    page->suggestedButtonPressed();
    EXPECT_FALSE(page->suggestedChoiceButton()->isEnabled());
    runUntilQuiet(10);
    ASSERT_EQ(KQURLSessionTesting::requests().size(), 1u);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Upload Failed");
    EXPECT_EQ(titles(*alert), std::vector<std::string>{"OK"});
    EXPECT_TRUE(fileExists(video()));
    EXPECT_EQ(ZEBSparwellUserStudyController::sharedController()->orientation(), 0);
    EXPECT_FALSE(page->dismissed());
}

TEST_F(ZEBUserStudyPageTests, AnUnansweredUploadCompletesAfter180SecondsAndItsLateAnswerChangesNothing) {
    KQURLSessionTesting::setReplyDelay(200);
    setCameraTest(0);
    makePage();
    page->applyConfirmedOptin(true);
    advance(179);
    EXPECT_EQ(recorder->done, 0);
    EXPECT_TRUE(fileExists(video()));
    advance(2);
    EXPECT_EQ(recorder->done, 1);
    EXPECT_FALSE(fileExists(video()));
    EXPECT_TRUE(log().contains("[Sparwell] Upload Timed Out!"));
    advance(30);
    EXPECT_TRUE(log().contains("Upload YES"));
    EXPECT_EQ(recorder->done, 1);
}

TEST_F(ZEBUserStudyPageTests, ASecondCompletionChangesNothing) {
    setCameraTest(0);
    makePage();
    page->completePane();
    page->completePane();
    runUntilQuiet(5);
    EXPECT_EQ(recorder->done, 1);

    setCameraTest(1);
    makePage();
    page->completePane();
    page->completePane();
    runUntilQuiet(5);
    EXPECT_EQ(ZEBSparwellUserStudyController::sharedController()->orientation(), 1);
}

TEST_F(ZEBUserStudyPageTests, ADeclinedCameraTestAdvancesAndTheLastPhaseAlertRestartsTheStudy) {
    setCameraTest(1);
    auto study = ZEBSparwellUserStudyController::sharedController();
    makePage();
    page->alternateButtonPressed();
    runUntilIdle();
    EXPECT_EQ(study->orientation(), 1);
    EXPECT_FALSE(fileExists(video()));
    EXPECT_EQ(recorder->done, 0);
    EXPECT_FALSE(app->setupController());
    advance(0.9);
    EXPECT_TRUE(app->setupController());
    app->dismissSetupFlowAnimated(false);
    runUntilIdle();

    while (study->orientation() < ZEBSparwellUserStudyController::kPhaseCount - 1) study->continueUserStudyPhase();
    makePage();
    page->alternateButtonPressed();
    advance(0.9);
    EXPECT_FALSE(app->setupController());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Study Complete");
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    runUntilIdle();
    EXPECT_EQ(study->orientation(), 0);
}

}  // namespace

namespace {

class ZEBStudyRecordTests : public ZEBAppTest {};

TEST_F(ZEBStudyRecordTests, TheRecordTakesTheActiveWatchsSyncedChoicesAndTheDetectorsObservations) {
    VXTestRegistryDevice device;
    device.properties = {{VXDevicePropertyProductType, "Kestrel-9A"}, {VXDevicePropertyEnclosureMaterial, 3.7}};
    registry = VXTestRegistry::initListeningWithDevice(device);
    launch();
    auto watch = app->activeWatch();
    ASSERT_TRUE(watch && watch->pairingID());
    struct Case {
        bool right, invert;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(
            "com.orvane.veska", *watch->pairingID(), registry->pairingDataStorePath(*watch->pairingID()));
        domain->setBoolForKey(c.right, "wornOnRightArm");
        domain->setBoolForKey(c.invert, "invertUI");
        domain->synchronize();
        app->presentSetupFlowAnimated(true);
        runUntilIdle();
        ASSERT_TRUE(app->setupController());
        app->setupController()->visualDetector()->setConfidenceObservations(
            {ZEBWristAttributeConfidences::initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(10, .1, .2, .3, .4, .5, .6, .7, .8),
             ZEBWristAttributeConfidences::initWithObservationTime(11)});

        auto blob = ZEBGWUserStudyDataBlob::initWithData(ZEBInternalUserStudyAssetManager::init()->metadata());
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->version(), 3u);
        EXPECT_EQ(blob->reportedRightWrist(), c.right ? 1u : 0u);
        EXPECT_EQ(blob->reportedCrownOrientation(), c.invert ? 1u : 0u);
        EXPECT_EQ(blob->userStudyVersion(), 0u);
        EXPECT_EQ(blob->watchMaterial(), 3u) << "the fraction dropped";
        EXPECT_EQ(blob->watchProductType(), "Kestrel-9A");
        ASSERT_EQ(blob->results().size(), 2u);
        const auto& r = *blob->results()[0];
        EXPECT_EQ(std::vector<double>({r.time(), r.none(), r.invalid(), r.leftWristRightCrown(), r.leftWristLeftCrown(),
                                       r.rightWristRightCrown(), r.rightWristLeftCrown(), r.palm(), r.dock()}),
                  std::vector<double>({10, .1, .2, .3, .4, .5, .6, .7, .8}));
        EXPECT_EQ(blob->results()[1]->time(), 11);
        app->dismissSetupFlowAnimated(false);
        runUntilIdle();
    }
}

TEST_F(ZEBStudyRecordTests, DuringACameraUserTestTheRecordTakesTheStudysChoicesNotTheWatchs) {
    VXTestRegistryDevice device;
    device.properties = {{VXDevicePropertyProductType, "Kestrel-9A"}, {VXDevicePropertyEnclosureMaterial, 3.7}};
    registry = VXTestRegistry::initListeningWithDevice(device);
    KQDeviceTesting::setInternalInstall(true);
    KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, "Kestrel-P2");
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(int64_t{4}), "ZEBCameraUserTestingID");
    launch();
    auto record = ZEBInternalUserStudyDataManager::sharedManager();
    record->setWristChoice(1);
    record->setCrownChoice(1);
    record->setMaterial(2);

    auto blob = ZEBGWUserStudyDataBlob::initWithData(ZEBInternalUserStudyAssetManager::init()->metadata());
    KQDeviceTesting::setInternalInstall(std::nullopt);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->userStudyVersion(), 4u);
    EXPECT_EQ(blob->reportedRightWrist(), 1u);
    EXPECT_EQ(blob->reportedCrownOrientation(), 1u);
    EXPECT_EQ(blob->watchMaterial(), 2u);
    EXPECT_EQ(blob->watchProductType(), "") << "the active watch is not asked";
    EXPECT_EQ(blob->phoneProductType(), "Kestrel-P2");
}

}  // namespace
