/*
 * Checks the setup welcome screen at two levels: the view alone, then the navigation controller
 * that hosts it. Clock, Bluetooth and network state are set through shared test hooks before the
 * object under test is built, because several checks read its state straight after creation. Taps
 * go from the view to its delegate, and in the controller tests through the controller to a second
 * delegate, which the same recorder type serves. Later changes are brought in by notifications,
 * some needing the queues to run before they show.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/setup/ZEBGetStartedView.h"
#include "companion/setup/ZEBGetStartedViewController.h"
#include "companion/shell/ZEBReachabilityMonitor.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/ui/UXAlertController.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreen.h"

namespace {

// Takes part in both protocols, so one list holds the calls in order. The strings also show the
// route: userTappedStart comes straight from the view, while tappedStart has passed through the
// controller.
struct RecordingDelegate : ZEBGetStartedDelegate, ZEBGetStartedViewControllerDelegate {
    std::vector<std::string> calls;
    void userTappedStart() override { calls.push_back("userTappedStart"); }
    void tappedStartInternal() override { calls.push_back("tappedStartInternal"); }
    void userTappedSubmitSnagbook() override { calls.push_back("userTappedSubmitSnagbook"); }
    void showConnectivityAlert() override { calls.push_back("showConnectivityAlert"); }
    void tappedStart() override { calls.push_back("tappedStart"); }
    void tappedSubmitSnagbook() override { calls.push_back("tappedSubmitSnagbook"); }
};

class ZEBGetStartedViewTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The tests set hours as offsets from kStartWallTime, so the zone must be pinned. In a
        // zone two hours ahead, 11:59 would read as 13:59 and get the afternoon greeting.
        KQIntlTesting::setSystemTimeZoneName("UTC");
        XTBluetoothSettingsDetail::setEnabled(true);
        ZEBReachabilityMonitor::sharedMonitor()->setIsNetworkReachable(true);
    }
    // The view goes before the environment it was built in. The screen class and time zone are not
    // fixture members, so dropping the fixture would not undo them.
    void TearDown() override {
        view.reset();
        XKTSetScreenClass(std::nullopt);
        KQIntlTesting::resetSystemTimeZone();
        KQTestEnvironment::TearDown();
    }
    // The wall clock at that time of the test's first day.
    void setTime(int64_t hour, int64_t minute, int64_t second = 0) {
        // Seconds from the start of the first day: 11:59:30 gives 39600 + 3540 + 30 = 43170. Only
        // the clock is moved; no timer runs here.
        KQDispatchTesting::setWallTime(kStartWallTime + double(hour * 3600 + minute * 60 + second));
    }
    // Call it after the clock, radios, restrictions and screen class are set. Calling it again
    // replaces the earlier view, and the recorder is attached only after initialisation.
    void make() {
        view = ZEBGetStartedView::initWithFrame({0, 0, 375, 667});
        view->setDelegate(delegate);
    }
    std::shared_ptr<ZEBGetStartedView> view;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZEBGetStartedViewTests, TheGreetingFollowsTheHourBoundaries) {
    struct Case {
        int64_t hour, minute;
        const char* key;
        uint64_t timeOfDay;
    } cases[] = {
        {1, 59, "Good Evening", 2}, {2, 0, "Good Morning", 0}, {11, 59, "Good Morning", 0},
        {12, 0, "Good Afternoon", 1},   {16, 59, "Good Afternoon", 1},   {17, 0, "Good Evening", 2},
        {0, 0, "Good Evening", 2},
    };
    // Each boundary is tried a minute before and on the hour: 2:00, 12:00 and 17:00. Evening wraps
    // past midnight, so 0:00 and 1:59 still belong to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        setTime(c.hour, c.minute);
        make();
        EXPECT_EQ(view->welcomeLabel()->text(), c.key);
        EXPECT_EQ(view->timeOfDay(), c.timeOfDay);
    }
}

TEST_F(ZEBGetStartedViewTests, CrossingAnHourBoundaryChangesTheGreetingWithinAMinuteOrAtOnceOnATimeChange) {
    setTime(11, 59, 30);
    make();
    // The clock stands 30 seconds short of noon, so one interval of the updater has to carry it
    // past 12:00.
    advance(ZEBGetStartedView::kWelcomeTextInterval);
    EXPECT_EQ(view->welcomeLabel()->text(), "Good Afternoon");

    setTime(16, 59, 59);
    // The clock jumps over 17:00 with no time advanced for the updater, so only the notification
    // below can bring the new greeting.
    KQDispatchTesting::setWallTime(kStartWallTime + 17 * 3600 + 1);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    EXPECT_EQ(view->welcomeLabel()->text(), "Good Evening");
    // This is 3:00 on the next day, so the greeting has to follow the hour of the day, not the
    // time passed since the start.
    KQDispatchTesting::setWallTime(kStartWallTime + 86400 + 3 * 3600);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    EXPECT_EQ(view->welcomeLabel()->text(), "Good Morning");

    view->stopUpdatingWelcomeText();
    EXPECT_FALSE(view->welcomeTextUpdater());
    // At 13:00 a live view would turn to the afternoon greeting. Keeping the morning one shows
    // that stopping ends the reaction to time change notifications too, not just the periodic
    // updater.
    KQDispatchTesting::setWallTime(kStartWallTime + 86400 + 13 * 3600);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    EXPECT_EQ(view->welcomeLabel()->text(), "Good Morning");
}

TEST_F(ZEBGetStartedViewTests, RadioProblemsSetTheStateAndStartAsksForTheConnectivityAlert) {
    // The state is a set of bits: 2 for Bluetooth off and 8 for no network, so both together give
    // 10. With both down, the expected message is the one about reachability.
    struct Case {
        bool bluetooth, network;
        uint64_t radioState;
        const char* problem;
    } cases[] = {
        {true, true, 0, nullptr},
        {false, true, 2, "Showing Problem Message: (PROBLEM_NO_BT)"},
        {true, false, 8, "Showing Problem Message: (PROBLEM_NO_REACHABILITY)"},
        {false, false, 10, "Showing Problem Message: (PROBLEM_NO_REACHABILITY)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radioState);
        // The last two cases expect the same message, so without clearing, the fourth could pass
        // on the line logged by the third.
        log().clear();
        XTBluetoothSettingsDetail::setEnabled(c.bluetooth);
        ZEBReachabilityMonitor::sharedMonitor()->setIsNetworkReachable(c.network);
        delegate->calls.clear();
        make();
        EXPECT_EQ(view->radioState(), c.radioState);
        if (c.problem) EXPECT_TRUE(log().contains(c.problem)) << c.problem;
        else EXPECT_FALSE(log().contains("Showing Problem Message"));
        // Both ways of starting are held back by the same state: a nonzero value turns each tap
        // into a request for the alert, and the start calls are not made.
        view->tappedStart();
        view->_tappedInternalManualMode();
        if (c.radioState)
            EXPECT_EQ(delegate->calls, (std::vector<std::string>{"showConnectivityAlert", "showConnectivityAlert"}));
        else
            EXPECT_EQ(delegate->calls, (std::vector<std::string>{"userTappedStart", "tappedStartInternal"}));
    }
}

TEST_F(ZEBGetStartedViewTests, ConnectivityIsReReadOnBluetoothAndReachabilityChanges) {
    make();
    XTBluetoothSettingsDetail::setEnabled(false);
    // The view keeps the state it last read. Changing the setting alone does not touch it; a
    // notification makes it read again.
    EXPECT_EQ(view->radioState(), 0u) << "until told";
    KQKelpra::post(ZEBBluetoothPowerChangedNotification);
    // The Bluetooth post is delivered through the queues and needs this run, while the
    // reachability post further down is checked as soon as it returns.
    runUntilIdle();
    EXPECT_EQ(view->radioState(), ZEBGetStartedView::kRadioBluetoothOff);
    // Bluetooth comes back without a post of its own. The reachability change must read both
    // radios again, or the old Bluetooth bit would stay and give 10 instead of 8.
    XTBluetoothSettingsDetail::setEnabled(true);
    ZEBReachabilityMonitor::sharedMonitor()->setIsNetworkReachable(false);
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBReachabilityMonitorChangedNotification);
    EXPECT_EQ(view->radioState(), ZEBGetStartedView::kRadioNetworkDown);
}

TEST_F(ZEBGetStartedViewTests, TheStatusLineWaitsWhileTheRegistryIsBusy) {
    make();
    EXPECT_EQ(view->titleLabel()->text(), "Bring Your Orvane Watch Near This Telvar");
    // Busy swaps only the status text, and clearing it must bring the first text back. The log
    // prints the flag as a number, hence the 1.
    view->setPairingInfrastructureIsBusy(true);
    EXPECT_EQ(view->titleLabel()->text(), "Waiting for Orvane Watch…");
    EXPECT_TRUE(log().contains("setPairingInfrastructureIsBusy: 1 "));
    view->setPairingInfrastructureIsBusy(false);
    EXPECT_EQ(view->titleLabel()->text(), "Bring Your Orvane Watch Near This Telvar");
}

TEST_F(ZEBGetStartedViewTests, AProfileThatForbidsAWatchDisablesStartUntilLifted) {
    // Value 2 forbids pairing and 1 allows it. The view reads the restriction when it is made, but
    // later changes arrive through the queues, so each of those needs a run before the check.
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 2);
    make();
    EXPECT_FALSE(view->acceptButton()->isEnabled());
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 1);
    runUntilIdle();
    EXPECT_TRUE(view->acceptButton()->isEnabled());
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 2);
    runUntilIdle();
    EXPECT_FALSE(view->acceptButton()->isEnabled());
}

TEST_F(ZEBGetStartedViewTests, WithoutMigrationDevicesTheStartButtonStartsANewPairing) {
    make();
    EXPECT_FALSE(view->showMigrationLayout());
    // Without a device to migrate the button is not created at all, so code that uses it must test
    // for null.
    EXPECT_FALSE(view->migrationButton());
    EXPECT_EQ(view->acceptButton()->titleForState(UXControlState::Normal), "Start Pairing");
}

TEST_F(ZEBGetStartedViewTests, AWatchThatCanMoveHereBringsTheMigrationButtonAboveStart) {
    VXTestRegistryDevice other;
    other.paired = false;
    other.active = false;
    // The watch is neither paired nor active; this identifier is what marks it as one that can
    // move here. The registry has to settle before make(), since the layout is checked without
    // another run.
    other.properties.set(VXDevicePropertyMigrationQLXCloudIdentifier, std::string("cloud-1"));
    auto registry = VXTestRegistry::initListeningWithDevice(other);
    runUntilIdle();
    XKTSetScreenClass(XKTScreenClass::Regular);
    make();
    ASSERT_TRUE(view->showMigrationLayout());
    ASSERT_TRUE(view->migrationButton());
    EXPECT_EQ(view->migrationButton()->titleForState(UXControlState::Normal), "Welcome to Your New Telvar");
    EXPECT_EQ(view->acceptButton()->titleForState(UXControlState::Normal), "Pair Your Watch with This Telvar");
    view->layoutSubviews();
    EXPECT_EQ(view->migrationButton()->frame().maxY(), view->acceptButton()->frame().y() - 10);
    // The registry is local to this test and goes before TearDown runs. The view is released and
    // its queued work drained while the registry still exists.
    view.reset();
    runUntilIdle();
}

TEST_F(ZEBGetStartedViewTests, LayoutInBothModes) {
    XKTSetScreenClass(XKTScreenClass::Regular);
    make();
    view->layoutSubviews();
    const GRRect start = view->acceptButton()->frame();
    // Rounding down keeps the button on a whole point: a width of 300 would leave 75, half of that
    // is 37.5, and x becomes 37.
    EXPECT_EQ(start.x(), std::floor((375 - start.width()) / 2));
    EXPECT_EQ(view->welcomeLabel()->frame().x(), 25);
    EXPECT_EQ(view->welcomeLabel()->frame().y(), 70);
    EXPECT_EQ(view->welcomeLabel()->textAlignment(), UXTextAlignment::Center);
    EXPECT_EQ(view->titleLabel()->frame().y(), 111);
    EXPECT_EQ(view->learnMoreButton()->frame().y(), start.maxY() + 20);
    EXPECT_EQ(ZEBGetStartedView::detailTextSidePadding(), 50);

    // Mode 1 is the wide layout, where the texts and the link line up with the button's left edge
    // instead of being centred. The frame is changed as well, since the mode does not resize the
    // view.
    view->setMode(1);
    view->setFrame({0, 0, 667, 375});
    view->layoutSubviews();
    const GRRect wide = view->acceptButton()->frame();
    EXPECT_EQ(wide.y(), 220);
    EXPECT_EQ(view->welcomeLabel()->frame().x(), wide.x());
    EXPECT_EQ(view->welcomeLabel()->frame().y(), 94);
    EXPECT_EQ(view->welcomeLabel()->textAlignment(), UXTextAlignment::Left);
    EXPECT_EQ(view->titleLabel()->frame().y(), view->welcomeLabel()->frame().maxY() + 12);
    EXPECT_EQ(view->learnMoreButton()->frame().x(), wide.x());
    EXPECT_EQ(view->learnMoreButton()->frame().y(), wide.maxY() + 25);
}

TEST_F(ZEBGetStartedViewTests, TheSeparatorIsOnePixelHighAnd30PointsNarrowerThanTheScreen) {
    auto separator = ZEBSetupSeparatorView::init();
    // The offered size plays no part in the result. The height is one pixel expressed in points,
    // so 0.5 on a screen of scale 2.
    const GRSize size = separator->sizeThatFits({1000, 1000});
    const auto screen = UXScreen::mainScreen();
    EXPECT_EQ(size.width, screen->bounds().width() - 30);
    EXPECT_EQ(size.height, 1 / screen->scale());
    auto gradient = separator->gradientLayer();
    ASSERT_EQ(gradient->colors().size(), 4u);
    // The line fades in over the first 7 percent and out over the last 7. At a width of 345 the
    // full strength runs from about 24 to 321, so pixel 40 is in the flat part and pixel 12
    // halfway up the fade.
    EXPECT_EQ(gradient->locations(), (std::vector<double>{0, 0.07, 0.93, 1}));
    EXPECT_EQ(gradient->startPoint(), GRPoint(0, 0));
    EXPECT_EQ(gradient->endPoint(), GRPoint(1, 0));
    EXPECT_EQ(ZEBSetupSeparatorView::layerClass(), UXGradientLayer::kqClass());

    // Drawn 345 x 1 on a black page: grey in the middle, fading to nothing at both ends.
    auto page = UXView::initWithFrame({0, 0, 345, 1});
    page->setBackgroundColor(UXColor::blackColor());
    auto line = ZEBSetupSeparatorView::initWithFrame({0, 0, 345, 1});
    page->addSubview(line);
    const auto picture = UXViewPictureImage(*page);
    ASSERT_TRUE(picture && picture->bitmap());
    const auto& bitmap = *picture->bitmap();
    auto greyAt = [&](int x) { return int(bitmap.pixels[size_t(x) * 4 + 1]); };  // green of BGRA
    // Black adds nothing to the blend, so the value is the line's own contribution. 0.44 * 255 is
    // 112.2, which lets 110 to 115 pass.
    EXPECT_NEAR(greyAt(172), 0.44 * 255, 3) << "the middle";
    EXPECT_NEAR(greyAt(40), 0.44 * 255, 3);
    EXPECT_LE(greyAt(0), 4) << "clear at the start";
    EXPECT_LE(greyAt(344), 4) << "and at the end";
    EXPECT_GT(greyAt(12), greyAt(2)) << "fading in";
}

// ---- the welcome navigation controller

class ZEBGetStartedViewControllerTests : public ZEBAppTest {
protected:
    void SetUp() override {
        // The base fixture comes first. Both radios are then on, so that a tap leads to the start
        // calls and not to the alert.
        ZEBAppTest::SetUp();
        XTBluetoothSettingsDetail::setEnabled(true);
        ZEBReachabilityMonitor::sharedMonitor()->setIsNetworkReachable(true);
    }
    void TearDown() override {
        controller.reset();
        XKTSetScreenClass(std::nullopt);
        ZEBAppTest::TearDown();
    }
    // A registry with one watch publishing that status and compatibility state.
    void start(int64_t status, uint16_t compatibility) {
        // The status must be published and delivered before the controller is made, because its
        // initialiser decides from it whether to show busy and whether to observe.
        registry = VXTestRegistry::initListeningWithWatch(watch);
        registry->publishStatus(watch, status, compatibility);
        runUntilIdle();
        controller = ZEBGetStartedViewController::init();
        controller->setGetStartedDelegate(delegate);
    }
    void postStatus(std::optional<int64_t> status) {
        // Posts the notification alone and leaves the registry's own status as it was. Without a
        // value the dictionary lacks the key, which the controller has to cope with.
        KQDictionary info;
        if (status) info.set(VXPairedDeviceRegistryStatusKey, *status);
        KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryStatusDidChange, nullptr, info);
    }
    bool busy() { return controller->internalController()->getStartedView()->pairingInfrastructureIsBusy(); }
    void appear() {
        controller->view()->setFrame({0, 0, 375, 667});
        controller->viewWillAppear(false);
    }
    KQUUID watch;
    std::shared_ptr<ZEBGetStartedViewController> controller;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZEBGetStartedViewControllerTests, AReadyRegistryAtInitObservesNothingUntilAnUnconfiguredAppearance) {
    // Status 2 counts as ready. With compatibility state 3 even an appearance registers no
    // observer; after the change to 4 the next appearance does.
    start(2, 3);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(controller->didRegisterVXObserver());
    appear();
    EXPECT_FALSE(controller->didRegisterVXObserver()) << "configure state";
    registry->publishStatus(watch, 2, 4);
    runUntilIdle();
    appear();
    EXPECT_TRUE(controller->didRegisterVXObserver());
    // The flag would look the same after a second registration, so the log line is counted
    // instead.
    appear();
    EXPECT_EQ(log().count("(Get Started Controller) _registerVXObserver"), 1u) << "one observer";
}

TEST_F(ZEBGetStartedViewControllerTests, StatusChangesSetTheBusyState) {
    start(1, 4);
    EXPECT_TRUE(busy()) << "not ready at init";
    EXPECT_TRUE(controller->didRegisterVXObserver());
    struct Step {
        std::optional<int64_t> status;
        // Statuses 1, 3 and 4 leave the view busy and 2 clears it. The 2 before 4 and before 3
        // shows each of them switching the state on. Status 5 and a missing status come after a 2
        // and must not make it busy.
        bool busy;
    } steps[] = {{2, false}, {4, true}, {2, false}, {3, true}, {1, true}, {2, false}, {5, false}, {std::nullopt, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status ? std::to_string(*step.status) : "none");
        postStatus(step.status);
        EXPECT_EQ(busy(), step.busy);
        EXPECT_TRUE(controller->didRegisterVXObserver());
    }
    EXPECT_TRUE(log().contains("(Get Started Controller) Presenting Unpairing UI - Waiting for VX to be ready (Unpairing)..."));
}

TEST_F(ZEBGetStartedViewControllerTests, TheOrientationModeFollowsTheSize) {
    start(2, 4);
    struct Case {
        XKTScreenClass screen;
        GRSize size;
        // A wide size alone is not enough: 736 x 414 gives mode 1 on the Plus class, but 667 x 375
        // on Regular stays at 0.
        uint64_t mode;
    } cases[] = {{XKTScreenClass::Plus, {736, 414}, 1}, {XKTScreenClass::Plus, {414, 736}, 0},
                 {XKTScreenClass::Regular, {667, 375}, 0}};
    for (const auto& c : cases) {
        XKTSetScreenClass(c.screen);
        controller->viewWillTransitionToSizeWithTransitionCoordinator(c.size, nullptr);
        EXPECT_EQ(controller->internalController()->getStartedView()->mode(), c.mode);
    }
}

TEST_F(ZEBGetStartedViewControllerTests, TheViewsTapsReachTheDelegateAndTheAlertIsShown) {
    start(2, 4);
    auto view = controller->internalController()->getStartedView();
    // The view calls userTappedStart on the controller, which passes it on under its own
    // delegate's name, tappedStart. The recorder must therefore hold no call with the user prefix.
    view->tappedStart();
    view->_tappedInternalManualMode();
    view->tappedSubmitSnagbook();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tappedStart", "tappedStartInternal", "tappedSubmitSnagbook"}));

    XTBluetoothSettingsDetail::setEnabled(false);
    // Switching the radio off does not reach the view by itself; this call makes it read the state
    // again, so the next tap asks for the alert, which the controller presents itself.
    view->updateContinueState();
    view->tappedStart();
    auto alert = kq::as<UXAlertController>(controller->presentedViewController());
    ASSERT_TRUE(alert);
    // The hyphen in Wi‑Fi is the non-breaking one, U+2011, so a plain hyphen typed here would not
    // match.
    EXPECT_EQ(alert->title(), "Turn On Bluetooth and Wi‑Fi");
    EXPECT_EQ(alert->message(), "Pairing needs Bluetooth and Wi‑Fi on this Telvar.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
}

TEST_F(ZEBGetStartedViewControllerTests, StartOpensASetupTransactionOnTheAppsController) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    registry->publishStatus(watch, 2, 4);
    // start() is not used, since it would build a separate controller. The registry has to be in
    // place first so that the launching app makes its own welcome controller from it.
    launch();
    auto welcome = kq::as<ZEBGetStartedViewController>(app->_getStartedController());
    ASSERT_TRUE(welcome);
    // With the recorder as delegate, the setup transaction cannot come from the delegate's side;
    // the tap has to open it on the way there.
    welcome->setGetStartedDelegate(delegate);
    welcome->internalController()->getStartedView()->tappedStart();
    EXPECT_TRUE(app->zizaziController()->isInSetupTransaction());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"tappedStart"});
}

}  // namespace
