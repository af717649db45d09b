/*
 * Launches the companion app's controller in-process and checks what it shows, records and sends
 * in setup, settings and the background. A test first prepares what the launch reads (a test
 * registry with or without a watch, user defaults, preferences), then calls launch(), acts on the
 * controller and drains the queue with runUntilIdle(). Much of the work is deferred, so checks
 * made before the drain show the state in between and checks after it show the outcome. Table
 * tests release the controller and reset the shared state between cases, because each case needs a
 * launch of its own.
 */
#include <gtest/gtest.h>

#include "companion/setup/ZEBBackupManager.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassTesting.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/launch/KQAppSetup.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSettingsConfiguration.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

namespace {

// Owns the controller under test for the length of one test. The class-name override is a member,
// so it is in force before the test body runs and is lifted only after TearDown.
class ZEBPreferencesAppControllerTests : public KQTestEnvironment {
protected:
    // Setup in mode 1 opens without the camera page, whose scanning would count as pairing started.
    KQClassTesting::ScopedClassName captureAbsent{"ZEBTrovikCaptureViewController", nullptr};
    // The controller and the principal class go before the base environment is torn down. The
    // table tests do the same two steps by hand at the end of each case.
    void TearDown() override {
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Uses the shared controller if there is one; otherwise it registers the class as principal
    // and asks again. The controller becomes its own delegate before launching finishes, and the
    // queue is drained so that deferred launch work is done on return. Registry, defaults and
    // preferences that should affect the launch must be set before this call.
    std::shared_ptr<ZEBPreferencesAppController> launch(KQDictionary options = {}) {
        installGalleryBundle();
        app = ZEBPreferencesAppController::shared();
        if (!app) {
            UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
            app = ZEBPreferencesAppController::shared();
        }
        EXPECT_NE(app, nullptr);
        app->setDelegate(app);
        app->_finishLaunching(options);
        runUntilIdle();
        return app;
    }
    // Gives the class name of whatever the window's root presents, or "none". It needs a launched
    // app, and it does not look at what the setup's own navigation controller presents, so an
    // alert shown over setup has to be fetched from there.
    std::string presented() const {
        auto shown = app->window()->rootViewController()->presentedViewController();
        return shown ? shown->className() : "none";
    }
    // Keeps the registry's order, so back() on the result is the latest matching request.
    // Searching backwards from position 0 can match only at the start of the string, which makes
    // the test below a prefix test.
    std::vector<std::string> registryRequests(const std::shared_ptr<VXTestRegistry>& registry, const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind(prefix, 0) == 0) found.push_back(r);
        return found;
    }

    // Between the cases of a table: the settings and once-per-process values the launch reads.
    void resetForNextCase() {
        auto defaults = KQUserDefaults::standardUserDefaults();
        for (const char* key : {"SkipSetupFlow", "SkipLatchwell", ZEBPreferencePositionTimeStampKey, ZEBPreferencePositionKey})
            defaults->setObjectForKey(KQValue(), key);
        // An external install with the first sync complete is the state in which the launch opens
        // no setup. Each case then changes only what it needs, so this has to run before the
        // case's own settings.
        KQDeviceTesting::setInternalInstall(false);
        QDRZizaziSetTwinSyncCompleteForTesting(true);
        kq::detail::resetSharedInstancesForTesting();
    }

    std::shared_ptr<ZEBPreferencesAppController> app;
};

TEST_F(ZEBPreferencesAppControllerTests, LaunchBuildsTheTabBarRootAndRegistersTheDefaults) {
    launch();
    // The whole list is compared, so a launch step that is added, dropped or moved fails here.
    EXPECT_EQ(app->launchSteps(),
              (std::vector<std::string>{"capabilityCheck", "zizaziController", "tabBarRoot", "defaults", "keyAndVisible"}));
    EXPECT_EQ(app->keyWindow(), app->window());
    EXPECT_EQ(app->window()->_accessibilityInterfaceStyleIntent(), 2);
    // The tint is read from the appearance of the slider class, not from a slider, and compared by
    // value because the two colours need not be the same object.
    const auto sliderTint = UXAppearance::valueForKey(UXSlider::kqClass(), {}, "tintColor").objectAs<UXColor>();
    ASSERT_NE(sliderTint, nullptr);
    EXPECT_TRUE(sliderTint->isEqual(*XKTTintColor())) << "the kit's tint";
    EXPECT_EQ(app->window()->rootViewController(), app->rootViewController());
    // No watch is paired: My Watch is the welcome page, and the list asked for the active-watch root.
    EXPECT_EQ(app->rootViewController()->viewControllers().front(), app->_getStartedController());
    EXPECT_TRUE(kq::as<ZEBGetStartedViewController>(app->myWatchViewController()));
    EXPECT_EQ(app->selectedTabViewController(), app->settingsSplitViewController());
    EXPECT_EQ(app->settingsSplitViewController()->containerNavigationController(), app->settingsController());
    EXPECT_EQ(app->settingsSplitViewController()->preferredDisplayMode(), UXSplitViewControllerDisplayMode::AllVisible);
    EXPECT_EQ(app->settingsSplitViewController()->preferredStatusBarStyle(), 1);
    // A compact phone: the split view is collapsed before it first appears, so the rows the list makes when it
    // replaces the welcome page have their chevrons.
    EXPECT_TRUE(app->settingsSplitViewController()->isCollapsed());
    EXPECT_NE(app->zizaziController(), nullptr);
    auto defaults = KQUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->integerForKey(ZEBPreferenceTimeoutLimitKey), 480);
    EXPECT_EQ(defaults->integerForKey(ZEBPreferencePositionTimeStampKey), 0);
    EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(), "zizazi:");
    EXPECT_EQ(app->restoringTimeout(), 480);
    EXPECT_FALSE(app->isInSetupFlow()) << "no watch: no setup";
    EXPECT_EQ(app->processedURLs(), std::vector<std::string>{"root=ActiveWatch"}) << "a time stamp of 0 never reopens";
    EXPECT_EQ(XTListControllerAggregateReportingDomain(), "com.orvane.Zizazi.Views");
    EXPECT_EQ(KQAudioSession::category(), KQAudioSessionCategoryPlayback);
    EXPECT_EQ(KQAudioSession::categoryOptions(), 1u);
    EXPECT_EQ(XTCurrentSearchConfiguration().schemeName, "zizazi");
    EXPECT_EQ(XTCurrentSearchConfiguration().bundleRoots,
              (std::vector<std::string>{"/System/Share/VeskaPreferenceBundles/General/",
                                        "/System/Share/VeskaPreferenceBundles/Applications/"}));
    EXPECT_EQ(XTCurrentSearchConfiguration().manifestBundlePath, "/System/Share/PrivateLibraries/ZizaziSetupSupport.library");
    EXPECT_NE(app->appStateMonitor(), nullptr);
    EXPECT_TRUE(KQWatchAppInstallation::retriedPairingIDs().empty()) << "no active watch";
    auto profile = KQDeviceManagement::sharedConnection();
    // The notification is posted with the profile connection as its sender, and the log line shows
    // that the app's observer received it.
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               profile.get(), {});
    EXPECT_TRUE(log().contains("Profile connection: effective settings changed")) << "observes the profile connection";
}

TEST_F(ZEBPreferencesAppControllerTests, TheLaunchChoosesSetupByFirstSyncAndTheSkipDefaults) {
    struct Case {
        bool watch, syncComplete, internal, skipSetup, skipLatchwell;
        std::string presented;
        uint64_t mode;
    };
    // Setup opens in mode 3 for a paired watch whose first sync is incomplete, unless a skip
    // applies. The fourth and fifth rows differ only in the internal flag: with it "SkipSetupFlow"
    // gives "none", without it setup still opens. Mode 0 means that no setup controller is looked
    // at.
    const Case cases[] = {
        {false, true, false, false, false, "none", 0},
        {true, true, false, false, false, "none", 0},
        {true, false, false, false, false, "ZEBPathmateNavigationController", 3},
        {true, false, true, true, false, "none", 0},   // internal "SkipSetupFlow": logged, neither mode
        {true, false, false, true, false, "ZEBPathmateNavigationController", 3},  // the default counts on internal installs only
        {true, false, false, false, true, "none", 0},  // "SkipLatchwell": no setup
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "watch " << c.watch << " sync " << c.syncComplete << " internal " << c.internal
                                        << " skipSetup " << c.skipSetup << " skipLatchwell " << c.skipLatchwell);
        resetForNextCase();
        // Declared outside the condition so that the registry lives through the launch and the
        // checks of this pass.
        std::shared_ptr<VXTestRegistry> registry;
        KQUUID watch;
        if (c.watch) registry = VXTestRegistry::initListeningWithWatch(watch);
        QDRZizaziSetTwinSyncCompleteForTesting(c.syncComplete);
        KQDeviceTesting::setInternalInstall(c.internal);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(c.skipSetup, "SkipSetupFlow");
        KQUserDefaults::standardUserDefaults()->setObjectForKey(c.skipLatchwell, "SkipLatchwell");
        // The list is static and may hold entries from earlier passes, so the difference counts
        // this launch alone.
        const size_t retried = KQWatchAppInstallation::retriedPairingIDs().size();
        launch();
        EXPECT_EQ(presented(), c.presented);
        EXPECT_EQ(KQWatchAppInstallation::retriedPairingIDs().size() - retried, c.watch ? 1u : 0u)
            << "pending watch-app installs are retried for the active watch";
        if (c.mode) {
            ASSERT_NE(app->setupController(), nullptr);
            EXPECT_EQ(app->setupController()->mode(), c.mode);
        }
        if (c.internal && c.skipSetup) {
            EXPECT_TRUE(log().contains("Skipping setup: the \"SkipSetupFlow\" default is set"));
        }
        // The fixture's reference has to go before the next pass resets the shared instances;
        // otherwise the old controller would still be held while a new one is launched.
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
    }
}

TEST_F(ZEBPreferencesAppControllerTests, ASavedPositionReopensWithinTheTimeOutAndJumpsTakePrecedence) {
    struct Case {
        std::optional<double> savedSecondsAgo;  // none: a time stamp of 0
        bool gallery;
        bool updatePending;
        std::vector<std::string> processed;
        bool gallerySelected;
    };
    // The limit is 480 seconds, so a position saved 100 seconds ago reopens and one saved 600
    // seconds ago does not. The gallery jump wins over a position that would still reopen, and a
    // pending software update wins over both.
    const Case cases[] = {
        {std::nullopt, false, false, {}, false},
        {100, false, false, {"zizazi:root=General"}, false},
        {600, false, false, {}, false},
        {100, true, false, {}, true},
        {100, true, true, {ZEBSoftwareUpdateURL}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved " << c.savedSecondsAgo.value_or(-1) << " gallery " << c.gallery);
        resetForNextCase();
        auto defaults = KQUserDefaults::standardUserDefaults();
        // Without a saved time the two keys stay as the reset left them, and the time stamp of 0
        // that the launch registers applies.
        if (c.savedSecondsAgo) {
            // The time stamp is stored in whole seconds. The cast drops less than one second,
            // which cannot move 100 or 600 across the limit of 480.
            defaults->setObjectForKey(int64_t(KQDate::now().timeIntervalSince1970() - *c.savedSecondsAgo),
                                      ZEBPreferencePositionTimeStampKey);
            defaults->setObjectForKey(std::string("zizazi:root=General"), ZEBPreferencePositionKey);
        }
        // Written in every pass, false included, because the reset between cases does not touch
        // this key.
        KQPreferences::sharedInstance()->setValueForKey(kZizaziDomain, ZEBShouldJumpToFaceGalleryKey, c.gallery);
        std::shared_ptr<VXTestRegistry> registry;
        // The badge is kept in the domain of one watch, so a pending update needs a paired watch
        // and its data store before the launch.
        if (c.updatePending) {
            KQUUID watch;
            registry = VXTestRegistry::initListeningWithWatch(watch);
            auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(
                kZizaziDomain, watch, registry->pairingDataStorePath(watch));
            domain->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
        }
        launch();
        // Without a watch the tab list asks for the active-watch root first.
        std::vector<std::string> expected = c.processed;
        // Only the pending-update row has a watch, so this flag also tells whether the request for
        // the active-watch root is expected.
        if (!c.updatePending) expected.insert(expected.begin(), "root=ActiveWatch");
        EXPECT_EQ(app->processedURLs(), expected);
        EXPECT_EQ(app->rootViewController()->selectedViewController() == app->galleryViewController(), c.gallerySelected);
        if (c.gallerySelected) {
            // Recorded as the selected tab, and visited: the next launch no longer jumps there.
            EXPECT_EQ(app->selectedTabViewController(), app->galleryViewController());
            EXPECT_TRUE(KQPreferences::sharedInstance()->valueForKey(kZizaziDomain, ZEBShouldJumpToFaceGalleryKey).isNil());
        }
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
    }
}

TEST_F(ZEBPreferencesAppControllerTests, PresentingTwiceIsIgnoredAndTheEngineRunsBeforeThePresentationCompletes) {
    launch();
    int shown = 0;
    app->setSetupFlowPresentationCompletion([&] { ++shown; });
    app->presentSetupFlowAnimated(false);
    auto engine = app->setupController();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->mode(), 1u);
    EXPECT_TRUE(log().contains("SetupController initialized"));
    EXPECT_EQ(shown, 0) << "the completion comes after run";
    // Asks for another mode while setup is already up. The request must be dropped and not queued:
    // the controller stays the same one, and the completion set above still runs just once.
    app->presentSetupFlowWithModeAnimated(3, true);
    EXPECT_EQ(app->setupController(), engine);
    EXPECT_TRUE(log().contains("Was already in Setup flow, ignoring Setup flow presentation"));
    runUntilIdle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(presented(), "ZEBPathmateNavigationController");

    // Ending setup refreshes the tab bar once, turns the idle timer back on and dismisses.
    app->setIdleTimerDisabled(true);
    app->dismissSetupFlowCompleteAnimated(true, true);
    EXPECT_TRUE(app->isInSetupFlow()) << "deferred to the main queue";
    runUntilIdle();
    EXPECT_FALSE(app->isInSetupFlow());
    EXPECT_FALSE(app->isIdleTimerDisabled());
    EXPECT_EQ(presented(), "none");
    EXPECT_EQ(log().count("Refreshing the tab bar"), 1u);
    app->dismissSetupFlowAnimated(true);
    EXPECT_TRUE(log().contains("Warning: Attempting to dismiss Setup when not presented!"));
}

// With no watch paired the launch opens the active-watch row's page in the settings behind the welcome page.
// The first setup ends on My Watch all the same, its list on top; a later setup, begun from the watch list
// the settings show, ends back on that list.
TEST_F(ZEBPreferencesAppControllerTests, TheFirstSetupEndsOnMyWatchAndALaterOneWhereItBegan) {
    launch();
    auto container = app->settingsController();
    auto split = app->settingsSplitViewController();
    ASSERT_EQ(container->viewControllers().size(), 1u);
    EXPECT_EQ(kq::as<XTListController>(container->topViewController())->specifier()->identifier(), "ActiveWatch");
    app->presentSetupFlowAnimated(false);
    runUntilIdle();
    KQUUID watch;
    // The watch appears in the registry while setup is showing, as in a first pairing. Draining
    // the queue lets the app take in the change before setup is dismissed.
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    runUntilIdle();
    // The finished page's button.
    app->dismissSetupFlowCompleteAnimated(true, true);
    runUntilIdle();
    ASSERT_EQ(presented(), "none");
    ASSERT_EQ(app->rootViewController()->selectedViewController(), split);
    // The active-watch page opened at launch must be gone. If it stayed in the container, the
    // collapsed split view could show it on top of the list.
    EXPECT_TRUE(container->viewControllers().empty());
    UXTestDriver::layout(*app->window());
    ASSERT_TRUE(split->isCollapsed());
    // In the collapsed split view one navigation controller shows both sides, and the settings
    // container is itself pushed onto it. The root list on top therefore means My Watch, and the
    // container on top means a settings page.
    auto listSide = std::dynamic_pointer_cast<UXNavigationController>(split->viewControllers().front());
    ASSERT_NE(listSide, nullptr);
    EXPECT_TRUE(listSide->topViewController() == container->rootListController())
        << "My Watch, not " << listSide->topViewController()->className();

    app->processURL("root=ActiveWatch");
    runUntilIdle();
    ASSERT_EQ(listSide->topViewController(), container);
    // Kept as an object, so the last check proves that the very same page is still there and not a
    // rebuilt one.
    auto list = container->topViewController();
    app->presentSetupFlowAnimated(false);
    runUntilIdle();
    app->dismissSetupFlowCompleteAnimated(true, true);
    runUntilIdle();
    EXPECT_EQ(listSide->topViewController(), container);
    EXPECT_EQ(container->topViewController(), list);
}

TEST_F(ZEBPreferencesAppControllerTests, PresentingDismissingAndTheSettingsResetWaitForARunningTransition) {
    // A paired watch: the launch leaves the settings empty, so the General page pushed below is their root.
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    auto root = app->window()->rootViewController();
    // Presenting without animation and then dismissing with animation leaves the root in the
    // middle of a transition until the queue is drained. The setup request below arrives in that
    // gap and must wait, which the missing "Fresh run" log line confirms.
    root->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    root->dismissViewControllerAnimatedCompletion(true, nullptr);
    app->presentSetupFlowWithModeAnimated(1, true);
    EXPECT_EQ(presented(), "none") << "the root's dismissal is still running";
    EXPECT_FALSE(log().contains("Fresh run of pathmate."));
    runUntilIdle();
    EXPECT_EQ(presented(), "ZEBPathmateNavigationController");
    EXPECT_TRUE(log().contains("Fresh run of pathmate."));

    app->dismissSetupFlowAnimated(false);
    runUntilIdle();
    app->setIsResetting(true);
    // Animated and not drained, so the dismissal below arrives while this presentation is still
    // running. The restore choice must survive until the delayed dismissal happens, and the
    // resetting flag is cleared along with it.
    app->presentSetupFlowWithModeAnimated(2, true);
    auto backups = ZEBBackupManager::sharedBackupManager();
    backups->setMinBriselVersion("9.1");
    app->dismissSetupFlowAnimated(true);
    EXPECT_EQ(presented(), "ZEBPathmateNavigationController") << "the presentation is still running";
    EXPECT_TRUE(backups->minBriselVersion());
    runUntilIdle();
    EXPECT_FALSE(backups->minBriselVersion()) << "the restore choices go with the dismissal";
    EXPECT_FALSE(app->isInSetupFlow());
    EXPECT_EQ(presented(), "none");
    EXPECT_FALSE(app->isResetting());

    auto settings = app->settingsController();
    settings->pushViewControllerAnimated(settings->generalViewController(), false);
    // The General page was pushed without animation and is settled. This animated push is still
    // running when the reset is asked for, so the return to General can be seen only after the
    // drain.
    settings->pushViewControllerAnimated(UXViewController::init(), true);
    app->resetPairedUI();
    EXPECT_NE(settings->topViewController(), settings->generalViewController()) << "the push is still running";
    runUntilIdle();
    EXPECT_EQ(settings->topViewController(), settings->generalViewController());
}

TEST_F(ZEBPreferencesAppControllerTests, ResetsAbortWithTheReasonOfTheirEventAndCompleteByWhetherPairingStarted) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    struct Case {
        uint64_t event;
        bool pairingStarted;
        std::string abort;
        uint64_t counted;
    };
    // Event 20 before pairing started sends the user-requested abort, is counted once, completes
    // at once and leaves setup open. Event 29 after pairing started sends its own reason,
    // completes only after the drain and closes setup. Event 9 sends an abort too but adds nothing
    // to the count.
    const Case cases[] = {
        {20, false, "abort VXPairedDeviceRegistryAbortPairingUserRequested", 1},
        {29, true, "abort NewerCompanionRequired", 1},
        {9, false, "abort WatchUnpaired", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The camera page that opens mode 1 is absent here: the stack stays empty until the test pushes.
        app->presentSetupFlowWithModeAnimated(1, false);
        runUntilIdle();
        auto engine = app->setupController();
        // The pushed page is the only difference in setup between the rows where pairing has
        // started and those where it has not.
        if (c.pairingStarted)
            engine->navigationController()->pushViewControllerAnimated(UXViewController::init(), false);
        int completions = 0;
        app->resetSetupFlowAnimatedForEventWithCompletionHandler(true, c.event, [&] { ++completions; });
        EXPECT_EQ(completions, c.pairingStarted ? 0 : 1) << "at once before pairing started";
        runUntilIdle();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(app->isInSetupFlow(), !c.pairingStarted) << "dismissed only once pairing started";
        EXPECT_EQ(registryRequests(registry, "abort ").back(), c.abort);
        EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(c.event), c.counted);
        // Rows in which pairing had not started leave setup open. It has to be closed here, since
        // a presentation requested while setup is up is ignored and the next row would run on the
        // old controller.
        if (app->isInSetupFlow()) app->dismissSetupFlowAnimated(false);
        runUntilIdle();
    }

    // No abort while the scanned watch is paired, or in Latchwell mode.
    const size_t aborts = registryRequests(registry, "abort ").size();
    for (bool latchwell : {false, true}) {
        app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        // Each pass gives one reason alone for holding back the abort. In the first the scanned
        // device is the paired watch and Latchwell is off; in the second there is no scanned
        // device and Latchwell is on. The reset switches Latchwell off in both.
        app->setupController()->setScannedDevice(latchwell ? nullptr
                                                            : VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
        app->setLatchwellEnabled(latchwell);
        app->resetSetupFlowAnimatedForEvent(true, 20);
        runUntilIdle();
        EXPECT_FALSE(app->latchwellEnabled());
        app->dismissSetupFlowAnimated(false);
        runUntilIdle();
    }
    EXPECT_EQ(registryRequests(registry, "abort ").size(), aborts);

    // Without setup the completion is dropped.
    int dropped = 0;
    app->resetSetupFlowAnimatedForEventWithCompletionHandler(true, 20, [&] { ++dropped; });
    runUntilIdle();
    EXPECT_EQ(dropped, 0);
}

TEST_F(ZEBPreferencesAppControllerTests, AnAutomatedRunPairsTheNextWatchOnceSetupHasEnded) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    for (bool automated : {false, true}) {
        SCOPED_TRACE(automated);
        QDRZizaziAutomationManager::sharedManager()->setAutomatedTesting(automated);
        app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        auto ended = app->setupController();
        app->dismissSetupFlowCompleteAnimated(true, false);
        runUntilIdle();
        // Automated: the pair-new-watch action opens the next setup flow once this one is gone.
        EXPECT_EQ(app->isInSetupFlow(), automated);
        // Holds in both passes: without automation the finished controller is let go, and with it
        // a new one has taken its place.
        EXPECT_NE(app->setupController(), ended);
    }
    // Switched off before the last dismissal, so that ending this flow does not lead to another
    // one and the shared manager is left as it was.
    QDRZizaziAutomationManager::sharedManager()->setAutomatedTesting(false);
    app->dismissSetupFlowAnimated(false);
    runUntilIdle();
}

TEST_F(ZEBPreferencesAppControllerTests, BackgroundExpiryResetsSilentlyOrEndsSetupWithTheAlert) {
    launch();
    for (bool inSetup : {false, true}) {
        SCOPED_TRACE(inSetup);
        if (inSetup) app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        app->setBackgroundTaskID(app->beginBackgroundTaskWithNameExpirationHandler("pairing", nullptr));
        // The task ends inside this call, so its ID is invalid and the task list is empty before
        // any drain. Setup is closed later, which is why that check follows runUntilIdle().
        app->expireTaskAssertion();
        EXPECT_EQ(app->backgroundTaskID(), UXBackgroundTaskInvalid);
        EXPECT_TRUE(UXApplicationTesting::backgroundTasks().empty());
        runUntilIdle();
        EXPECT_FALSE(app->isInSetupFlow());
        if (!inSetup) {
            // Event 14 is counted only when setup was interrupted: 0 after the pass without setup,
            // 1 after the pass with it.
            EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(14), 0u);
            continue;
        }
        EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(14), 1u);
        EXPECT_EQ(presented(), "none");
        // Right after the drain nothing is presented. The alert appears only once a short delay
        // has passed, after setup has left the root free to present it.
        advance(0.1);
        auto alert = std::dynamic_pointer_cast<UXAlertController>(app->window()->rootViewController()->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), std::optional<std::string>("Pairing stopped because Zizazi was closed. Keep Zizazi open while your watch pairs."));
    }
    app->expireTaskAssertion();
    EXPECT_TRUE(log().contains("Zizazi Released Background Assertion!"));
    // A refused request returns the same invalid ID that expiry leaves behind, so callers can
    // treat a refused task and an ended one alike.
    UXApplicationTesting::setRefusesBackgroundTasks(true);
    EXPECT_EQ(app->beginBackgroundTaskWithNameExpirationHandler("refused", nullptr), UXBackgroundTaskInvalid);
}

TEST_F(ZEBPreferencesAppControllerTests, DeclinedTermsAndANewerPhoneResetSetupWithTheirEvents) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->newerCompanionRequired();  // outside setup: nothing is shown
    app->presentSetupFlowWithModeAnimated(1, false);
    runUntilIdle();
    // Pairing has not started, so this reset leaves setup open. The next step relies on that,
    // because its alert is presented on the setup's navigation controller.
    app->disagreeToTerms();
    runUntilIdle();
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(22), 1u);
    app->newerCompanionRequired();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(app->setupController()->navigationController()->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Telvar Update Needed"));
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    runUntilIdle();
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(29), 1u);
}

TEST_F(ZEBPreferencesAppControllerTests, SplitViewDelegateAndTheCompanionDomainAccessorRules) {
    launch();
    auto split = app->settingsSplitViewController();
    auto empty = UXNavigationController::initWithRootViewController(nullptr);
    auto full = UXNavigationController::initWithRootViewController(UXViewController::init());
    // Only a navigation controller with an empty stack gives true. One that holds a page gives
    // false, and so does a plain view controller.
    EXPECT_TRUE(app->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*split, empty, nullptr));
    EXPECT_FALSE(app->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*split, full, nullptr));
    EXPECT_FALSE(app->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*split, UXViewController::init(), nullptr));
    // No watch is paired: the launch opened the active-watch row's page in the container.
    auto container = app->settingsController();
    ASSERT_EQ(container->viewControllers().size(), 1u);
    auto activeWatchPage = kq::as<XTListController>(container->topViewController());
    ASSERT_NE(activeWatchPage, nullptr);
    EXPECT_EQ(activeWatchPage->specifier()->identifier(), "ActiveWatch");
    // The container already holds a page, so the answer is null. Once emptied below, it receives
    // the General page and is returned itself, and the call after that finds it filled and gives
    // null again.
    EXPECT_EQ(app->splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(*split, nullptr), nullptr);
    // An empty container on a compact phone: separating gives it the General page.
    container->setViewControllersAnimated({}, false);
    auto secondary = app->splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(*split, nullptr);
    EXPECT_EQ(secondary, app->settingsController());
    EXPECT_EQ(app->settingsController()->topViewController(), app->settingsController()->generalViewController());
    EXPECT_EQ(app->splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(*split, nullptr), nullptr);
    // The split view's navigation delegate pairs it with the settings root.
    EXPECT_EQ(app->_splitViewControllerForRootController(app->settingsController()), split);
    EXPECT_EQ(app->_rootControllerForSplitViewController(split), app->settingsController());
    // The same callback is made in both states. Collapsed, it leaves the General category
    // unselected; with the two sides separated, it selects it.
    split->_collapse();
    app->splitViewControllerDidPopToRootController(*split);
    EXPECT_FALSE(app->settingsController()->selectedGeneralCategory()) << "collapsed";
    split->_separate();
    app->splitViewControllerDidPopToRootController(*split);
    EXPECT_TRUE(app->settingsController()->selectedGeneralCategory());

    EXPECT_EQ(app->activeWatchZizaziDomainAccessor(), nullptr);
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    app->refreshActiveWatchFromVeskaRegistry();
    auto accessor = app->activeWatchZizaziDomainAccessor();
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(accessor->pairingID(), watch);
    app->refreshActiveWatchFromVeskaRegistry();
    EXPECT_EQ(app->activeWatchZizaziDomainAccessor(), accessor) << "kept for the same watch";
    // After the refresh the added device is the active one, so the accessor is replaced instead of
    // being kept as it was for an unchanged watch.
    KQUUID other = registry->addDevice("Other");
    app->refreshActiveWatchFromVeskaRegistry();
    EXPECT_EQ(app->activeWatchZizaziDomainAccessor()->pairingID(), other);
}

TEST_F(ZEBPreferencesAppControllerTests, RemoteActivityRenewsTheBackgroundTimeOutOnlyWhileItCounts) {
    launch();
    app->updateForRemoteActivity();
    EXPECT_FALSE(log().contains("Renew Background Assertion")) << "no background task";
    app->presentSetupFlowWithModeAnimated(2, false);
    runUntilIdle();
    // With a page on the stack pairing counts as started. From here on only the Latchwell flag
    // decides whether activity sets the time-out.
    app->setupController()->navigationController()->pushViewControllerAnimated(UXViewController::init(), false);
    app->setBackgroundTaskID(app->beginBackgroundTaskWithNameExpirationHandler("pairing", nullptr));
    app->setLatchwellCompleted(true);
    app->updateForRemoteActivity();
    EXPECT_FALSE(app->hasBackgroundTimeout()) << "Latchwell has completed";
    app->setLatchwellCompleted(false);
    app->updateForRemoteActivity();
    EXPECT_TRUE(app->hasBackgroundTimeout());
    // The first time-out would end at 600 s. Activity at 599 s moves the end to 1199 s, so the
    // task is still alive at 1198 s and gone at 1200 s.
    advance(599);
    app->updateForRemoteActivity();  // renewed: another 600 s from now
    advance(599);
    EXPECT_NE(app->backgroundTaskID(), UXBackgroundTaskInvalid);
    advance(2);
    EXPECT_EQ(app->backgroundTaskID(), UXBackgroundTaskInvalid);
    EXPECT_TRUE(log().contains("Setup Background Assertion Expired - Reset Setup Flow!"));
}

}  // namespace
