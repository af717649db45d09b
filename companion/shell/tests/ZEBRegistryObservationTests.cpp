/*
 * Runs the whole companion app against a simulated watch registry and checks how it follows the
 * kept watch, its setup flow, alerts, timers, power messages and automation. A test typically
 * builds the registry, launches the app, then changes the registry or posts one of its
 * notifications, drains the main queue, and reads the app's state, log or recorded requests. The
 * registry has to exist before launch, because the app picks its watch while starting. Time passes
 * only through advance(), so delays are checked just before and just after they end. Later
 * fixtures derive from the first one and reuse its helpers for pairing, alerts and posting.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/KQClassTesting.h"
#include "companion/shell/ZEBPairedDeviceList.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBShortcutController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTOrvanePayLocallyStoredValueManager.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/plist/KQPlist.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizaziAssetManager.h"
#include "platform/launch/PWSystemPower.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

namespace {

// Looks texts up with the app's own keys, so expectations hold in whatever language the bundle
// resolves to.
std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

class ZEBRegistryObservationTests : public ZEBAppTest {
protected:
    // A setup flow whose pairing has started (a page above the first).
    void startPairing() {
        // The flow alone is not enough: pairing failures are silenced until a page stands above
        // the first one. A blank page will do, as only its presence counts here.
        app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        app->setupController()->navigationController()->pushViewControllerAnimated(UXViewController::init(), false);
        runUntilIdle();
    }
    // Finds an alert anywhere in the setup flow. It follows the chain of presented controllers
    // from the top page, then from the navigation controller, so an alert shown over a camera page
    // or a list is found too. Returns null when there is no flow or no alert.
    std::shared_ptr<UXAlertController> setupAlert() const {
        if (!app->setupController()) return nullptr;
        auto navigation = app->setupController()->navigationController();
        for (auto shown : {navigation->topViewController(), std::static_pointer_cast<UXViewController>(navigation)})
            for (; shown; shown = shown->presentedViewController())
                if (auto alert = std::dynamic_pointer_cast<UXAlertController>(shown->presentedViewController())) return alert;
        return nullptr;
    }
    std::vector<std::string> requests(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind(prefix, 0) == 0) found.push_back(r);
        return found;
    }
    // Posts with no sender and then drains the queue, so callers can check the result on the next
    // line, including work the handlers put on the main queue.
    void post(const std::string& name, KQDictionary info = {}) {
        KQNotificationCenter::defaultCenter().postNotificationName(name, nullptr, std::move(info));
        runUntilIdle();
    }
    KQUUID watch;
};

TEST_F(ZEBRegistryObservationTests, TheKeptWatchFollowsCompatibilityAndTheDisplayedWatchPrefersTheLaterTie) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    ASSERT_TRUE(app->activeWatch());
    // state is the compatibility state published with the status; askedForNormal is how many new
    // "compatibilityState 4" requests keeping the watch must cause. State 3 asks for one, state 2
    // means an update in setup, and state 4 needs nothing.
    struct Case {
        uint16_t state;
        bool paired, updating;
        size_t askedForNormal;
    } cases[] = {
        {3, true, false, 1},
        {2, true, true, 0},
        {4, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        registry->setProperty(watch, VXDevicePropertyIsPaired, c.paired);
        registry->publishStatus(watch, 2, c.state);
        runUntilIdle();
        // The request list keeps growing over the cases, so only the difference from this count
        // belongs to the current one.
        const size_t before = requests("compatibilityState 4").size();
        // Dropping the watch and taking it again makes the app judge its compatibility afresh; the
        // counted requests come from this step and not from the status published above.
        app->updateActiveWatch(nullptr);
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
        runUntilIdle();
        EXPECT_EQ(app->isUpdatingTrovikInSetupFlow(), c.updating);
        EXPECT_EQ(requests("compatibilityState 4").size() - before, c.askedForNormal);
    }
    // An unpaired kept watch leaves the flag as it was.
    registry->setProperty(watch, VXDevicePropertyIsPaired, false);
    // State 2 raises the flag even for an unpaired watch. State 3 then leaves it raised, while the
    // paired watch in state 3 read false above. Dropping the kept watch is what clears it here.
    registry->publishStatus(watch, 2, 2);
    runUntilIdle();
    app->updateActiveWatch(nullptr);
    app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
    EXPECT_TRUE(app->isUpdatingTrovikInSetupFlow());
    registry->publishStatus(watch, 2, 3);
    runUntilIdle();
    app->updateActiveWatchCompatibilityState();
    EXPECT_TRUE(app->isUpdatingTrovikInSetupFlow());
    app->updateActiveWatch(nullptr);
    EXPECT_FALSE(app->isUpdatingTrovikInSetupFlow()) << "no kept watch";

    // Two paired watches, none active, equal last-active dates: the later one in the list.
    registry->setProperty(watch, VXDevicePropertyIsPaired, true);
    VXTestRegistryDevice second;
    second.name = "Second";
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    // One date value is shared by both watches. Two calls to now() could differ and turn the tie
    // into an ordinary comparison.
    const KQDate when = KQDate::now();
    registry->setProperty(watch, VXDevicePropertyLastActiveDate, when);
    registry->setProperty(other, VXDevicePropertyLastActiveDate, when);
    // Without an active watch the choice falls to the last-active dates, and since those are
    // equal, to the position in the list, where the added watch comes second.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    app->updateActiveWatch(nullptr);
    auto shown = app->displayDevice();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pairingID(), other);
}

// The registry makes a watch active while it is still pairing: a launch then keeps it, and its update inside
// setup brings setup back.
TEST_F(ZEBRegistryObservationTests, ALaunchKeepsAWatchActiveWhilePairingAndReturnsToSetupWhileItUpdates) {
    VXTestRegistryDevice device;
    device.paired = false;
    watch = KQUUID::random();
    device.pairingID = watch;
    registry = VXTestRegistry::initListeningWithDevice(device);
    // Published before launch, so the update state is already there when the app first picks its
    // watch. The return to setup below must come from launching alone.
    registry->publishStatus(watch, 2, 2);
    launch();
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(app->activeWatch()->pairingID(), watch);
    EXPECT_TRUE(app->isUpdatingTrovikInSetupFlow());
    ASSERT_TRUE(app->setupController());
    // Mode 1 is what the return to setup uses, in contrast to mode 2 in startPairing and mode 5
    // for the migration pane.
    EXPECT_EQ(app->setupController()->mode(), 1u);
}

TEST_F(ZEBRegistryObservationTests, TheKeptWatchTakesEveryPropertyTheRegistryChanges) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    ASSERT_TRUE(app->activeWatch());
    // Holds on to the record as it was at launch. A change gives the app a new record, so code
    // that needs current values must ask activeWatch() again; this old one still says "Watch" at
    // the end.
    auto kept = app->activeWatch();
    // None of these is one the app observes for its pages.
    const std::pair<const char*, KQValue> changes[] = {
        {VXDevicePropertyName, std::string("Renamed Watch")},
        {VXDevicePropertyRegionCode, std::string("ZZ/Z")},
        {VXDevicePropertyEnclosureMaterial, int64_t(4)},
    };
    for (const auto& [property, value] : changes) {
        SCOPED_TRACE(property);
        registry->setProperty(watch, property, value);
        runUntilIdle();
        ASSERT_TRUE(app->activeWatch());
        EXPECT_EQ(app->activeWatch()->pairingID(), watch);
        EXPECT_EQ(app->activeWatch()->valueForProperty(property), value);
    }
    EXPECT_EQ(kept->valueForProperty(VXDevicePropertyName).stringValue(), "Watch") << "records are snapshots";
}

TEST_F(ZEBRegistryObservationTests, RegistryPairingFailuresPickTheirAlertAndStoreTheCode) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    // Delivers an error the way the registry does, as an object under the error key of the
    // notification's user info, and returns once the app has handled it.
    auto failure = [&](KQErrorRef error) {
        KQDictionary info;
        if (error) info.set(VXPairedDeviceRegistryErrorKey, KQValue(std::static_pointer_cast<const KQObject>(error)));
        post(VXPairedDeviceRegistryDeviceDidFailToPairNotification, info);
    };
    // Before pairing started: silenced.
    failure(KQError::errorWithDomain(ZEBPairingErrorDomain, 7, {}));
    EXPECT_TRUE(log().contains("silenced"));
    EXPECT_EQ(QDRZizaziLastRegistryFailureCode(), 0);

    // Code 25 appears with two domains to show that the domain counts as well: it is silent in the
    // pairing domain and gives the generic alert in another. Code 28 changes only the body, and
    // code 1 the title too.
    struct Case {
        int64_t code;
        std::string domain;
        std::string title;  // "" = no alert
        std::string body;
        bool overAFlow = false;  // the top page presents another (the camera page, the manual list)
    } cases[] = {
        {25, ZEBPairingErrorDomain, "", ""},
        {25, "other.domain", "GENERIC_PAIRING_FAILURE_ALERT_TITLE", "GENERIC_PAIRING_FAILURE_ALERT_BODY"},
        {28, ZEBPairingErrorDomain, "GENERIC_PAIRING_FAILURE_ALERT_TITLE", "PIN_INCORRECT_PAIRING_FAILURE_ALERT_BODY"},
        {7, ZEBPairingErrorDomain, "GENERIC_PAIRING_FAILURE_ALERT_TITLE", "GENERIC_PAIRING_FAILURE_ALERT_BODY", true},
        {1, ZEBPairingErrorDomain, "ALREADY_PAIRED_TITLE", "ALREADY_PAIRED_BODY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        startPairing();
        if (c.overAFlow) {
            // Puts another page over the top page. A controller that already presents something
            // cannot present the alert as well, so the alert has to go onto the end of the chain.
            app->setupController()->navigationController()->topViewController()->presentViewControllerAnimatedCompletion(
                UXViewController::init(), false, nullptr);
            runUntilIdle();
        }
        // The previous device ID cannot be parsed, so it names no known watch. That lets the last
        // case tap its alert's action without an unpair request.
        failure(KQError::errorWithDomain(c.domain, c.code, {{"previousDeviceID", std::string("not-a-uuid")}}));
        // The code is stored even when no alert follows, as with code 25; only the silenced
        // failure before pairing left it at 0.
        EXPECT_EQ(QDRZizaziLastRegistryFailureCode(), c.code);
        auto alert = setupAlert();
        if (c.title.empty()) {
            EXPECT_EQ(alert, nullptr);
            EXPECT_TRUE(app->isInSetupFlow()) << "code 25 leaves the flow";
            // Code 25 does not end the flow by itself, so it is ended here and the next case
            // starts from a fresh one.
            app->dismissSetupFlowAnimated(false);
            runUntilIdle();
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), localized(c.title));
        // Compares only the beginning, because the message may go on with further lines after the
        // localized body.
        EXPECT_EQ(alert->message()->rfind(localized(c.body), 0), 0u);
        // Either action resets (17) and ends the flow; an unknown watch is not unpaired.
        const size_t unpairs = requests("unpair").size();
        ASSERT_TRUE(alert->_tapActionTitled(alert->actions().back()->title()));
        runUntilIdle();
        // Longer than the 25 s the already-paired unpair waits for a registry that is not ready,
        // so the reset has happened by now on either path.
        advance(30);
        runUntilIdle();
        EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 17"));
        EXPECT_FALSE(app->isInSetupFlow());
        EXPECT_EQ(requests("unpair").size(), unpairs);
        // Clears the log, or the event 17 line of this case would satisfy the next one.
        log().clear();
    }
}

TEST_F(ZEBRegistryObservationTests, UnpairingInSetupFirstPairingAndMessageFailuresResetWithTheirEvents) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    startPairing();
    // Without a pairing ID in the user info the log falls back to "Unknown Device", and the flow
    // is reset at once with event 9, no alert being tapped.
    post(VXPairedDeviceRegistryDeviceDidUnpairNotification, {});
    EXPECT_TRUE(log().contains("Device unpaired: Unknown Device"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 9"));
    runUntilIdle();

    startPairing();
    post(ZEBDevicePairingFailedNotification, {});
    // An empty user info leaves both the error and the device unknown; the alert must still
    // appear, with the generic body.
    EXPECT_TRUE(log().contains("Initial pairing failed: Unknown Error (device Unknown Device)"));
    auto alert = setupAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(*alert->message(), localized("GENERIC_PAIRING_FAILURE_ALERT_BODY")) << "no internal lines";
    // The reset with event 18 follows the tap and not the failure itself, so the person can read
    // the alert before the flow goes away.
    alert->_tapActionTitled(alert->actions().front()->title());
    runUntilIdle();
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 18"));

    // The error is a plain string here, and it goes into the log as it stands. This failure resets
    // with event 16 and needs no tap.
    post(QDRZizaziMessageSendFailedNotification, {{"error", std::string("gone")}});
    EXPECT_TRUE(log().contains("Setup message failed: gone"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 16"));
}

TEST_F(ZEBRegistryObservationTests, StatusChangesShowTheUnpairingPageOnceAndSlideItAway) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_registerVXObserver();
    // Registering again must change nothing. With two observers the first status 5 below would be
    // handled twice.
    app->_registerVXObserver();
    EXPECT_TRUE(app->didRegisterVXObserver());
    // Taken before the page appears, to show that it is laid over the split view as a bare subview
    // and that the split view's own controllers stay as they were.
    const auto split = app->settingsSplitViewController()->viewControllers();
    post(VXPairedDeviceRegistryStatusDidChange, {{VXPairedDeviceRegistryStatusKey, int64_t(5)}});
    auto page = app->unpairingVC();
    ASSERT_NE(page, nullptr);
    auto hostView = app->settingsSplitViewController()->view();
    EXPECT_EQ(page->view()->superview(), hostView);
    EXPECT_EQ(page->parentViewController(), nullptr) << "no child of the split view";
    EXPECT_EQ(app->settingsSplitViewController()->viewControllers(), split);
    post(VXPairedDeviceRegistryStatusDidChange, {{VXPairedDeviceRegistryStatusKey, int64_t(5)}});
    EXPECT_EQ(app->unpairingVC(), page) << "shown once";
    EXPECT_TRUE(log().contains("Skipping Presenting Unpairing UI - Already showing."));
    // Lets the slide run its 0.25 s before the frame is compared with the host's.
    advance(0.25);
    runUntilIdle();
    EXPECT_EQ(page->view()->frame().y(), hostView->bounds().y()) << "slid up over the host";

    // Status 2 makes the app let go of the page at once, though its view may still be sliding.
    // unpairingVC() being null therefore does not mean that the view is gone.
    post(VXPairedDeviceRegistryStatusDidChange, {{VXPairedDeviceRegistryStatusKey, int64_t(2)}});
    EXPECT_EQ(app->unpairingVC(), nullptr);
    advance(0.25);
    runUntilIdle();
    EXPECT_EQ(page->view()->superview(), nullptr) << "removed after sliding down";

    // The coordinator's unpairing alert, presented twice, shows one page; its dismissal removes it once.
    auto coordinator = ZEBGlobalAlertPresentationCoordinator::init();
    // Counts every completion: two presentations, one dismissal, and one dismissal of an unknown
    // type make 4. The coordinator's caller is answered even when there was nothing to do.
    int completions = 0;
    app->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeUnpairing, [&] { ++completions; });
    runUntilIdle();
    auto shown = app->unpairingVC();
    app->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeUnpairing, [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(app->unpairingVC(), shown);
    app->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeUnpairing, [&] { ++completions; });
    app->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, 7, [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(app->unpairingVC(), nullptr);
    EXPECT_EQ(completions, 4) << "an unknown type still completes";

    // A dismissal's own completion waits for the slide to end.
    UXAnimationTesting::setCompletionsAfterDuration(true);
    // Shown without animation, so the only slide in flight is the dismissal under test.
    app->presentUnpairingViewControllerAnimated(false);
    auto sliding = app->unpairingVC();
    ASSERT_NE(sliding, nullptr);
    int slid = 0;
    app->dismissUnpairingViewControllerAnimatedWithCompletion(true, [&] { ++slid; });
    runUntilIdle();
    EXPECT_EQ(slid, 0);
    EXPECT_EQ(sliding->view()->superview(), hostView) << "still sliding";
    advance(0.25);
    runUntilIdle();
    EXPECT_EQ(slid, 1);
    EXPECT_EQ(sliding->view()->superview(), nullptr);
    // The switch is static and not tied to this app, so it is turned back before the test ends.
    UXAnimationTesting::setCompletionsAfterDuration(false);
}

// The registry unpairs a watch that is not active by switching to it: it clears the active record,
// marks the watch to unpair active, removes it, then makes the kept watch active again.
TEST_F(ZEBRegistryObservationTests, UnpairingAnInactiveWatchShowsTheUnpairingPageOnceAndKeepsTheSettingsOffIt) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    VXTestRegistryDevice second;
    second.name = "Second Watch";
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    registry->publishStatus(watch, 2, 4);
    launch();
    ASSERT_EQ(app->activeWatch()->pairingID(), watch);
    // Raised only when the page differs from the last one seen. Taking the page down and putting
    // up a new one between two steps would make it 2, even if a page were showing at each check.
    int shown = 0;
    std::shared_ptr<ZEBUnpairingViewController> page;
    // Counts each new page and checks that one is up throughout.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        runUntilIdle();
        EXPECT_NE(app->unpairingVC(), nullptr);
        if (app->unpairingVC() != page) ++shown, page = app->unpairingVC();
        // The app must not adopt the watch being unpaired, although the registry marks it active
        // for a moment. Having no active watch at all is allowed here.
        EXPECT_NE(app->activeWatch() ? app->activeWatch()->pairingID() : std::nullopt, std::optional<KQUUID>(other));
    };
    // Begun from the watch's page: the tab list is rebuilt and a welcome page told to wait, and the page itself
    // comes with the registry's unpairing status.
    auto welcome = kq::as<ZEBGetStartedViewController>(app->_getStartedController());
    ASSERT_NE(welcome, nullptr);
    // Launching may have refreshed the tab bar already, so the refresh is counted from this point.
    const size_t rebuilt = log().count("Refreshing the tab bar");
    app->successfullyBeganUnpairingWatch();
    runUntilIdle();
    EXPECT_EQ(log().count("Refreshing the tab bar"), rebuilt + 1);
    EXPECT_TRUE(log().contains("(Get Started Controller) Presenting Unpairing UI - Waiting for VX to be ready (Unpairing)..."));
    EXPECT_EQ(app->unpairingVC(), nullptr) << "no page before the registry says it unpairs";
    registry->publishStatus(watch, 5, 0);
    check("unpairing");
    // For a moment no watch is active. The page must stay, or it would flicker between the two
    // watches.
    registry->setActiveDevice(std::nullopt);
    check("between the watches");
    registry->publishStatus(other, 5, 0);
    registry->setActiveDevice(other);
    check("the watch to unpair is active");
    registry->removeDevice(other);
    check("it is gone, none is active");
    // The kept watch is published with status 3 and made active again; after both, the page has to
    // be gone. The count of 1 shows that it was never replaced on the way.
    registry->publishStatus(watch, 3, 0);
    registry->setActiveDevice(watch);
    runUntilIdle();
    EXPECT_EQ(app->unpairingVC(), nullptr) << "the registry switched back";
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(app->activeWatch()->pairingID(), watch);
}

TEST_F(ZEBRegistryObservationTests, TheLastWatchBecomingInactiveFreezesTouchesThenOpensTheActiveWatch) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    ASSERT_TRUE(app->activeWatch());
    // Losing the only active watch starts a short timer and blocks touches, so nobody taps on
    // pages whose watch has just gone.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    EXPECT_EQ(app->activeWatch(), nullptr);
    EXPECT_TRUE(app->hasInactiveDeviceTimer());
    EXPECT_FALSE(app->settingsSplitViewController()->view()->isUserInteractionEnabled());
    advance(0.3);
    runUntilIdle();
    // Launching may have processed URLs of its own, so only the last one is looked at, and an
    // empty list is fine too. At 0.3 s the timer is still running; at 0.4 s it has fired.
    EXPECT_TRUE(app->processedURLs().empty() || app->processedURLs().back() != "root=ActiveWatch");
    advance(0.1);
    runUntilIdle();
    ASSERT_FALSE(app->processedURLs().empty());
    EXPECT_EQ(app->processedURLs().back(), "root=ActiveWatch");
    EXPECT_TRUE(app->settingsSplitViewController()->view()->isUserInteractionEnabled());
    // The watch row's own page opened, told to animate.
    auto list = kq::as<ZEBPairedDeviceListViewController>(app->settingsController()->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->specifier()->propertyForKey(ZEBURLDictionaryKey).dictionaryValue()["animate"].boolValue());

    // Active again: kept, and a freeze in flight is cancelled.
    registry->setActiveDevice(watch);
    runUntilIdle();
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(app->activeWatch()->pairingID(), watch);
    // Inactive and active again with no time passing: the timer must be cancelled and touches
    // given back. Otherwise the list would open 0.4 s later over a watch that is active.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    registry->setActiveDevice(watch);
    runUntilIdle();
    EXPECT_FALSE(app->hasInactiveDeviceTimer());
    EXPECT_TRUE(app->settingsSplitViewController()->view()->isUserInteractionEnabled());
}

// The registry client posts its pair and active-watch news from its own queue: the app takes them on
// the main queue only, so its pages never reload under a worker.
TEST_F(ZEBRegistryObservationTests, ActiveWatchNewsPostedOffTheMainThreadIsHandledOnTheMainQueue) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    ASSERT_EQ(app->activeWatch(), nullptr);
    // Runs past the 0.4 s freeze, so its timer cannot interfere with what follows.
    advance(0.5);
    runUntilIdle();
    registry->setActiveDevice(watch);
    // The queue is not drained between the registry change and this post. After join() the post
    // has returned, so an active watch at that point could only have been taken on the worker
    // thread.
    std::thread([this] {
        KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr,
                                                                   {{VXPairedDeviceRegistryPairingIDKey, watch}});
    }).join();
    EXPECT_EQ(app->activeWatch(), nullptr) << "nothing ran on the posting thread";
    runUntilIdle();
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(app->activeWatch()->pairingID(), watch);
}

TEST_F(ZEBRegistryObservationTests, TroubleConnectingShowsOneAlertAndLatchwellRefusesTheTimeOut) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    startPairing();
    // The alert is up as soon as this call returns, with no queue drain in between. A repeated
    // report must keep the same alert and not stack another.
    app->zizaziController()->_setTransportReachableForTesting(false);
    auto alert = app->transportReachabilityAlert();
    ASSERT_NE(alert, nullptr);
    app->zizaziController()->_setTransportReachableForTesting(false);
    EXPECT_EQ(app->transportReachabilityAlert(), alert) << "one at a time";
    // Trying again asks the setup controller to restart its reachability timer. The next
    // unreachable report may then show a new alert, and becoming reachable takes that one down
    // without a tap.
    alert->_tapActionTitled(localized("TRY_AGAIN_BUTTON"));
    runUntilIdle();
    EXPECT_EQ(app->zizaziController()->requests().back(), "resetReachabilityTimer");
    app->zizaziController()->_setTransportReachableForTesting(false);
    ASSERT_NE(app->transportReachabilityAlert(), nullptr);
    app->zizaziController()->_setTransportReachableForTesting(true);
    EXPECT_EQ(app->transportReachabilityAlert(), nullptr);

    // The same call is made with the mode on and then off, so the mode alone decides whether the
    // background time-out is set.
    app->setLatchwellEnabled(true);
    app->_extendBackgroundAssertion();
    EXPECT_FALSE(app->hasBackgroundTimeout()) << "refused in Latchwell mode";
    app->setLatchwellEnabled(false);
    app->_extendBackgroundAssertion();
    EXPECT_TRUE(app->hasBackgroundTimeout());
}

TEST_F(ZEBRegistryObservationTests, TheMigrationPaneDismissalWaitsFiveSecondsPausedWhileNoWatchIsActive) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    auto coordinator = ZEBGlobalAlertPresentationCoordinator::init();
    // Syncing shows the migration sync pane: setup in mode 5.
    app->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    ASSERT_TRUE(app->isInSetupFlow());
    EXPECT_EQ(app->setupController()->mode(), 5u);

    // Migrating ends: dismissed as complete 5 s later, unless syncing shows again within them.
    app->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeMigrating, nullptr);
    runUntilIdle();
    EXPECT_TRUE(app->migrationDismissalRequested());
    // Syncing returns 3 s into the 5 s wait. The next 5 s run past the first deadline, 2 s away,
    // so a flow that is still up shows that the dismissal was cancelled and not just moved.
    advance(3);
    app->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    advance(5);
    runUntilIdle();
    EXPECT_TRUE(app->isInSetupFlow());
    EXPECT_FALSE(app->migrationDismissalRequested());

    app->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeMigrating, nullptr);
    runUntilIdle();
    advance(3);
    // Three seconds have gone when the active watch is lost. The timer is dropped, and 10 s
    // without a watch do not count towards the wait.
    registry->setActiveDevice(std::nullopt);  // paused
    runUntilIdle();
    EXPECT_FALSE(app->hasMigrationDismissDelayTimer());
    advance(10);
    runUntilIdle();
    EXPECT_TRUE(app->isInSetupFlow());
    registry->setActiveDevice(watch);  // the 5 s start again
    runUntilIdle();
    // Had the wait gone on from where it stopped, 2 s would have been left and the flow would be
    // gone by now. It starts over: still up at 4.5 s, gone at 5.5 s.
    advance(4.5);
    runUntilIdle();
    EXPECT_TRUE(app->isInSetupFlow());
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(app->isInSetupFlow());
}

TEST_F(ZEBRegistryObservationTests, TheAlreadyPairedUnpairRunsOnceOnTheFirstAnswer) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    startPairing();
    auto engine = app->setupController();
    // The registry is not ready (unpairing): the 25 s time-out answers first, and nothing is unpaired.
    registry->publishStatus(watch, 5, 4);
    runUntilIdle();
    int completions = 0;
    engine->displayPairingFailureWatchAlreadyPairedToCompanionCompletion(watch.UUIDString(), [&] { ++completions; });
    auto alert = setupAlert();
    ASSERT_NE(alert, nullptr);
    alert->_tapActionTitled(localized("ALREADY_PAIRED_UNPAIR"));
    runUntilIdle();
    EXPECT_EQ(completions, 0) << "waits for the registry";
    // The full 25 s pass, so the time-out gives the answer: the completion runs, but without an
    // unpair request, since the registry never became ready.
    advance(25);
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    // A ZEBRegistryDispatcher that timed out calls again when the registry becomes ready. The
    // unpair must act on the first answer only, or a watch would be unpaired long after the person
    // was told that the attempt had ended.
    registry->publishStatus(watch, 2, 4);  // ready after the time-out
    runUntilIdle();
    EXPECT_EQ(completions, 1) << "no second answer";
    EXPECT_TRUE(requests("unpair").empty());
}

// A stand-in for the software-update page, registered under that page's class name so the
// settings root takes it for the real one while it is on top.
class ZEBStandInUpdatePage : public UXViewController {
public:
    // The function-local static registers the class once, on first use, and every later call
    // returns the same class object.
    static const KQClass* kqClass() {
        static const KQClass* cls = KQClass::registerClass("ZEBSoftwareUpdateController", UXViewController::kqClass(),
                                                           typeid(ZEBStandInUpdatePage));
        return cls;
    }
    // Class checks ask the object through this override. Without it the page would report its base
    // class and would not be taken for the update page.
    const KQClass* objectClass() const override { return kqClass(); }
    static std::shared_ptr<KQObject> create() { return std::shared_ptr<ZEBStandInUpdatePage>(new ZEBStandInUpdatePage()); }
};

TEST_F(ZEBRegistryObservationTests, VersionTextSizeAndActiveWatchChangesPopTheSettingsUnlessTheirPageIsOnTop) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    VXTestRegistryDevice second;
    second.name = "Second";
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    // Flips after each use, so every Active case switches to the watch that is not active yet.
    // Setting the same one again would be no change and prove nothing.
    bool toOther = true;
    launch();
    kq::detail::ClassRegistrar registrar(ZEBStandInUpdatePage::kqClass(), &ZEBStandInUpdatePage::create);
    // The real pane registers the name first; the stand-in takes it for this test.
    KQClassTesting::ScopedClassName updateName{"ZEBSoftwareUpdateController", ZEBStandInUpdatePage::kqClass()};
    enum Top { Plain, Update, DeviceList };
    // Active: another watch becomes active, as a switch made on the list.
    enum Change { Version, Size, Active };
    // The update page is spared only by a version change, and the device list only by a text size
    // or active-watch change. Each page stays open for changes it deals with itself and is popped
    // for the others.
    struct Case {
        Top top;
        Change change;
        bool pops;
    } cases[] = {
        {Plain, Version, true}, {Update, Version, false}, {DeviceList, Version, true},
        {Plain, Size, true},    {Update, Size, true},     {DeviceList, Size, false},
        {Plain, Active, true},  {DeviceList, Active, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " change " << c.change);
        auto root = app->_topLevelSettingsNavigation();
        ASSERT_NE(root, nullptr);
        // Starts each case from the root, because cases that do not pop leave their pages behind.
        // The depth is measured next, before the settings controller goes on top.
        root->popToRootViewControllerAnimated(false);
        runUntilIdle();
        const size_t base = root->viewControllers().size();
        // As a person gets there: the watch row's URL opens the list in the settings root, which the
        // phone's collapsed split view shows above the root list; other pages go on above the list.
        app->processURL("zizazi:root=ActiveWatch");
        runUntilIdle();
        ASSERT_EQ(root->topViewController(), app->settingsController());
        ASSERT_TRUE(kq::as<ZEBPairedDeviceListViewController>(app->settingsController()->topViewController()));
        // Plain and Update both push one page above the list, so the list is on top only in the
        // DeviceList cases.
        if (c.top != DeviceList)
            app->settingsController()->pushViewControllerAnimated(
                c.top == Update ? kq::as<UXViewController>(ZEBStandInUpdatePage::create()) : UXViewController::init(), false);
        runUntilIdle();
        if (c.change == Size) {
            app->sizeCategoryDidChange();
        } else if (c.change == Version) {
            app->versionOrCapabilitiesChanged();
        } else {
            // Goes through the registry, so the app hears of the switch the way it would from a
            // real one; the other two changes call the app's handlers directly.
            registry->setActiveDevice(toOther ? other : watch);
            toOther = !toOther;
        }
        runUntilIdle();
        // Opening the watch row put the settings controller on the root, which made the depth base
        // + 1. Back at base means that it was popped.
        EXPECT_EQ(root->viewControllers().size(), c.pops ? base : base + 1);
    }
    // A text size change from the platform, with the list shown, leaves it shown.
    app->processURL("zizazi:root=ActiveWatch");
    runUntilIdle();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilIdle();
    EXPECT_EQ(app->_topLevelSettingsNavigation()->topViewController(), app->settingsController());
    EXPECT_TRUE(kq::as<ZEBPairedDeviceListViewController>(app->settingsController()->topViewController()));
}

TEST_F(ZEBRegistryObservationTests, ACellularWatchOnAPhoneTooOldForItAsksForANewerPhone) {
    // asked needs both a cellular watch and an older phone: 7A and 7B ask when the watch is
    // cellular, 8A does not, and without the capability none does.
    struct Case {
        const char* productType;
        bool cellular;
        bool asked;
    } cases[] = {
        // Each case changes the capabilities, so each is a property change.
        {"Telvar-7A", true, true},
        {"Telvar-7A", false, false},
        {"Telvar-7B", true, true},
        {"Telvar-7B", false, false},
        {"Telvar-8A", true, false},
    };
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    // setupAlert() searches only the setup flow, so one has to be up for the request to be found.
    startPairing();
    int essentialChanges = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBActiveDeviceEssentialPropertiesChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++essentialChanges; });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.productType) + (c.cellular ? " cellular" : ""));
        // Set before the capabilities change, because handling that change is what reads the
        // phone's product type.
        KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, std::string(c.productType));
        const int before = essentialChanges;
        registry->setCapabilities(watch, c.cellular ? std::set<std::string>{XKTCellularDataCapabilityUUID}
                                                    : std::set<std::string>{});
        runUntilIdle();
        // One capability change gives exactly one essential-properties notification, whether or
        // not an alert follows.
        EXPECT_EQ(essentialChanges, before + 1);
        auto alert = setupAlert();
        // The title is compared too, so another alert would not count as being asked. A null alert
        // gives false, which is right for the cases that must not ask.
        EXPECT_EQ(alert && alert->title() == std::optional<std::string>(localized("NEWER_COMPANION_NEEDED_TITLE")), c.asked);
        // Takes the alert down, or the next case would find it and seem to have asked.
        if (alert) alert->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
    KQNotificationCenter::defaultCenter().removeObserver(token);
}


// Before the process exits the app stops taking the registry's deliveries: a change of the kept watch that
// arrives afterwards reaches none of its handlers, nor does a registry notification.
TEST_F(ZEBRegistryObservationTests, AfterTheRegistryDeliveriesStopNothingOfTheRegistryReachesTheApp) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    ASSERT_TRUE(app->activeWatch());
    int essentialChanges = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBActiveDeviceEssentialPropertiesChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++essentialChanges; });
    // Shows first that a change does reach the observer while deliveries are on. Without this the
    // unchanged count at the end could come from an observer that never worked.
    registry->setCapabilities(watch, {XKTCellularDataCapabilityUUID});
    runUntilIdle();
    ASSERT_EQ(essentialChanges, 1);

    app->stopRegistryDeliveries();
    EXPECT_TRUE(app->registryDeliveriesStopped());
    // Taking the capability away again is a real change, so only the stopped deliveries can keep
    // it from the app.
    registry->setCapabilities(watch, {});
    runUntilIdle();
    // Straight to the handler too: a change already on its way when the deliveries stopped.
    app->devicePropertyDidChangeFromValue(app->activeWatch(), VXDevicePropertyCapabilities, KQValue());
    post(VXPairedDeviceRegistryDeviceDidUnpairNotification, {{VXPairedDeviceRegistryPairingIDKey, watch}});
    EXPECT_EQ(essentialChanges, 1);
    EXPECT_EQ(log().count("Device unpaired:"), 0u);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

class ZEBNearbyAndPowerTests : public ZEBRegistryObservationTests {
protected:
    // Makes a nearby watch visible to the simulated radio. The peer has to be added before it can
    // appear, and its name is what the discovery later reports.
    static void advertise(const KQUUID& id, const std::string& name) {
        RVTestPeer peer;
        peer.identifier = id;
        peer.name = name;
        peer.rssi = -40;
        peer.interval = 0.5;
        RVTesting::addPeer(peer);
        RVTesting::appear(id);
    }
};

TEST_F(ZEBNearbyAndPowerTests, AReadyRegistryWithoutWatchesDiscoversOneWatchAndPullsItsPicturesOncePerName) {
    // Created without a watch; with one known, the app does not scan at all, as the next test
    // shows.
    registry = VXTestRegistry::init();
    registry->startListening();
    KQAssetsTesting::publishAsset(QDRZizaziDeviceAssetType, "case-41",
                                  {{QDRZizaziAssetAdvertisingNamesKey, KQArray{"Watch 4F2A"}}}, {{"Case.png", "png"}});
    // Downloads are held so the pull stays unfinished, which is the state in which a second
    // sighting of the same name must be ignored.
    KQAssetsTesting::setHoldsDownloads(true);
    launch();
    advertise(*KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001"), "Watch 4F2A");
    // The ready status starts the scan. A known ready status is needed because without it an empty
    // registry could mean just that its watches are not known yet.
    post(VXPairedDeviceRegistryStatusDidChange, {{VXPairedDeviceRegistryStatusKey, int64_t(2)}});
    EXPECT_EQ(ZMDiscoveryManager::sharedManager()->signalLimitOverride(), ZMDiscoveryLimitZizazi);
    advance(2);
    EXPECT_FALSE(ZMDiscoveryManager::sharedManager()->isDiscovering()) << "the first watch ends the discovery";
    EXPECT_EQ(app->discoveryAssetPullNames(), std::vector<std::string>{"Watch 4F2A"});
    EXPECT_EQ(KQAssetsTesting::heldDownloadCount(), 1u);

    // The same name again while its pull runs starts nothing; a notification without a name neither.
    post(ZMDeviceWasDiscoveredNotification, {{ZMDiscoveredDeviceAdvertisingName, std::string("Watch 4F2A")}});
    post(ZMDeviceWasDiscoveredNotification, {});
    EXPECT_EQ(KQAssetsTesting::heldDownloadCount(), 1u);
    KQAssetsTesting::releaseHeldDownloads();
    runUntilIdle();
    EXPECT_TRUE(app->discoveryAssetPullNames().empty());
    EXPECT_EQ(log().count("Discovery asset pull for Watch 4F2A done"), 1u);
    // Once it is done, the same name pulls again.
    post(ZMDeviceWasDiscoveredNotification, {{ZMDiscoveredDeviceAdvertisingName, std::string("Watch 4F2A")}});
    EXPECT_EQ(log().count("Discovery asset pull for Watch 4F2A done"), 2u);
}

TEST_F(ZEBNearbyAndPowerTests, AKnownWatchMeansNoDiscovery) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    // The watch settings list looks for watches to pair while it is shown; only the app's own scan is asked about here.
    ZMDiscoveryManager::sharedManager()->end();
    // Called directly after the other scan was ended, so the refusal comes from this method's own
    // check for a known watch.
    app->startScanningForNearbyDevices();
    EXPECT_FALSE(ZMDiscoveryManager::sharedManager()->isDiscovering());
}

TEST_F(ZEBNearbyAndPowerTests, PowerMessagesAreAnsweredOnceRegisteredAndAWakeReachesTheSettingsRoot) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    ASSERT_TRUE(app->isRegisteredForPowerNotifications());
    // Launching has registered already, so this second call must leave a single registration. Two
    // would answer each sleep message twice.
    app->_registerForPowerNotifications();
    EXPECT_EQ(PWSystemPowerTesting::registrationCount(), 1u) << "registered once";
    int wakes = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(ZEBPreferencesSystemDidWakeNotification, nullptr,
                                                                         nullptr, [&](const KQNotification&) { ++wakes; });
    // The numbers 11 to 15 only tell the messages apart. The two sleep messages must each be
    // allowed with their own argument, so of the four sent here just 11 and 12 come back; power-on
    // is heard but not answered.
    PWSystemPowerTesting::send(PWMessageCanSystemSleep, 11);
    PWSystemPowerTesting::send(PWMessageSystemWillSleep, 12);
    PWSystemPowerTesting::send(0xE0000320, 13);  // another message: ignored
    PWSystemPowerTesting::send(PWMessageSystemHasPoweredOn, 14);
    runUntilIdle();
    const auto allowed = PWSystemPowerTesting::allowedChanges();
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_EQ(allowed[0].argument, 11);
    EXPECT_EQ(allowed[1].argument, 12);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(log().contains("System did wake"));
    EXPECT_EQ(log().count("didWake"), 1u) << "the settings root heard the wake";

    // Resigning active deregisters: nothing more is heard.
    app->_deregisterForPowerNotifications();
    EXPECT_FALSE(app->isRegisteredForPowerNotifications());
    EXPECT_EQ(PWSystemPowerTesting::registrationCount(), 0u);
    PWSystemPowerTesting::send(PWMessageSystemHasPoweredOn, 15);
    runUntilIdle();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(log().count("didWake"), 1u);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

namespace {

class ZEBPairingStartTests : public ZEBRegistryObservationTests {
protected:
    // Looks at what the window's root presents, as these alerts come before any setup flow exists
    // and setupAlert() would find nothing. The cast gives null if something other than an alert is
    // shown.
    std::shared_ptr<UXAlertController> rootAlert() const {
        return std::dynamic_pointer_cast<UXAlertController>(app->window()->rootViewController()->presentedViewController());
    }
    // These texts live in the "Pairing" table, not in the "Localizable" one that localized()
    // reads.
    static std::string pairing(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Pairing"); }
};

TEST_F(ZEBPairingStartTests, AWatchThatCannotBeJoinedOffersItsUpdateAndAFullRegistryNamesTheLimit) {
    registry = VXTestRegistry::initListeningWithWatch(watch);  // a watch without quick switch
    launch();
    app->presentNewPairingFlowIfPossibleWithAnimation(false);
    runUntilIdle();
    auto alert = rootAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), pairing("INCOMPATIBLE_WATCH_TITLE"));
    EXPECT_FALSE(app->isInSetupFlow());
    ASSERT_NE(alert->preferredAction(), nullptr);
    EXPECT_EQ(alert->preferredAction()->title(), pairing("INCOMPATIBLE_WATCH_ACTION_UPDATE_NOW"));
    ASSERT_TRUE(alert->_tapActionTitled(pairing("INCOMPATIBLE_WATCH_ACTION_UPDATE_NOW")));
    runUntilIdle();
    EXPECT_EQ(app->processedURLs().back(), "root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK");

    // Clears whatever the first alert and its action left presented, so the next rootAlert() can
    // only find the new alert.
    app->window()->rootViewController()->dismissViewControllerAnimatedCompletion(false, nullptr);
    // With quick switch the kept watch no longer causes the incompatibility alert, which would
    // otherwise come first and hide the limit.
    registry->setCapabilities(watch, {ZEBCapabilityQuickSwitch});
    // Counts from 1 because one watch exists already. With a limit of 10 this adds nine, which
    // fills the registry exactly.
    for (size_t i = 1; i < VXMaxPairedDeviceCount; ++i) registry->addDevice("More");
    runUntilIdle();
    app->presentNewPairingFlowIfPossibleWithAnimation(false);
    runUntilIdle();
    alert = rootAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), pairing("MAX_WATCH_TITLE"));
    EXPECT_NE(alert->message().value_or("").find("up to 10 watches"), std::string::npos) << alert->message().value_or("");
    EXPECT_FALSE(app->isInSetupFlow());
}

TEST_F(ZEBPairingStartTests, ThePaymentWarningAsksOnlyForTheKeptWatch) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    const KQUUID second = registry->addDevice("Other");
    launch();
    ASSERT_TRUE(app->activeWatch());
    // Which of the two is kept is read from the app and the other one derived from it, so the test
    // does not depend on the launch's choice.
    const KQUUID kept = *app->activeWatch()->pairingID();
    const KQUUID other = kept == watch ? second : watch;
    XKTOrvanePayLocallyStoredValueTesting::setHoldsStoredValue(true);
    std::vector<bool> answers;
    app->presentOrvanePayLocallyStoredValueOfflineWarningIfNeededForDeviceCompletionHandler(
        VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(other), [&](bool goOn) { answers.push_back(goOn); });
    // The answer is there without a queue drain, and the stored-value manager was not asked: a
    // watch that is not kept goes straight on, though a value is held.
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(XKTOrvanePayLocallyStoredValueTesting::askedDevices().empty());

    app->presentOrvanePayLocallyStoredValueOfflineWarningIfNeededForDeviceCompletionHandler(
        VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(kept), [&](bool goOn) { answers.push_back(goOn); });
    runUntilIdle();
    EXPECT_EQ(XKTOrvanePayLocallyStoredValueTesting::askedDevices(), std::vector<std::string>{kept.UUIDString()});
    auto alert = std::dynamic_pointer_cast<UXAlertController>(app->settingsSplitViewController()->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // Cancelling must pass false to the handler, so the caller stops; a handler left uncalled
    // would keep it waiting.
    ASSERT_TRUE(alert->_tapActionTitled("Cancel"));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

}  // namespace

namespace {

class ZEBPerformanceTestHooks : public ZEBRegistryObservationTests {};

TEST_F(ZEBPerformanceTestHooks, TestsRunTheirIterationsOnEveryRunAndSetTheirFlags) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    auto scroller = UXScrollView::initWithFrame({0, 0, 100, 100});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The harness calls pile up over both runs. Indexing from this count checks that each run
        // adds exactly one start and one finish, in that order.
        const auto before = UXApplicationTesting::harnessCalls().size();
        // Iterations count from 0, so three of them are 0, 1 and 2. The last is even and leaves
        // the scroller at the offset of 600.
        app->_testScrollTestOnScrollViewWithIterationsAndOffset("Scroll", scroller, 3, 600);
        const auto calls = UXApplicationTesting::harnessCalls();
        ASSERT_EQ(calls.size() - before, 2u);
        EXPECT_EQ(calls[before], "started Scroll");
        EXPECT_EQ(calls[before + 1], "finished Scroll");
        EXPECT_EQ(scroller->contentOffset().y, 600) << "three iterations end on an even one";
    }
    EXPECT_EQ(log().count("Started Scroll"), 2u);
    // The app's own start and end of a test, as the harness calls them, log and pass on.
    const auto before = UXApplicationTesting::harnessCalls().size();
    app->startedTest("Hooks");
    app->finishedTest("Hooks");
    const auto hooks = UXApplicationTesting::harnessCalls();
    ASSERT_EQ(hooks.size() - before, 2u);
    EXPECT_EQ(hooks[before], "started Hooks");
    EXPECT_EQ(hooks[before + 1], "finished Hooks");
    EXPECT_EQ(log().count("Started Hooks"), 1u);
    EXPECT_EQ(log().count("Finished Hooks"), 1u);

    EXPECT_TRUE(app->runTestOptions("TopLevelFPSComplex", {{KQValue("iterations"), int64_t(2)}}));
    // The flags are static and outlive a single test run. Preparing a test has to clear both
    // before setting its own, or the second run here would have both on.
    EXPECT_TRUE(ZEBPreferencesAppController::_forceComplexTopLevel());
    EXPECT_FALSE(ZEBPreferencesAppController::_forceWelcome());
    EXPECT_TRUE(app->runTestOptions("WelcomeFPS", {}));
    EXPECT_FALSE(ZEBPreferencesAppController::_forceComplexTopLevel()) << "every preparation clears both";
    EXPECT_TRUE(ZEBPreferencesAppController::_forceWelcome());
    // Gives the welcome test time to run to its end, so that its finish is the last harness call.
    advance(10.5);
    const auto calls = UXApplicationTesting::harnessCalls();
    EXPECT_EQ(calls.back(), "finished WelcomeFPS");
    // An unknown test name returns false instead of being started.
    EXPECT_FALSE(app->runTestOptions("SomethingElse", {}));
}

}  // namespace

namespace {

class ZEBAutomationTests : public ZEBRegistryObservationTests {};

TEST_F(ZEBAutomationTests, AnAutomatedLaunchSignalsItsStartAndPairsAnotherWatchWhenOneIsPaired) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    // Set before launch, since both the start signal and the automatic action belong to the launch
    // itself. For the same reason the observer below is added first.
    QDRZizaziAutomationManager::sharedManager()->setAutomatedTesting(true);
    std::vector<std::string> signals;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QDRZizaziAutomationNotification, nullptr, nullptr,
        [&](const KQNotification& n) { signals.push_back(n.userInfo[QDRZizaziAutomationSignalKey].stringValue()); });
    launch();
    EXPECT_EQ(signals.front(), "appDidStart");
    EXPECT_TRUE(app->isInSetupFlow()) << "the pair-new-watch action ran";
    EXPECT_TRUE(log().contains("Automation: pairNewWatch from ZEBPreferencesAppController:DefaultView"));
    // The single registered action matches the weighted button that viewsAndActions() describes
    // further down, so the action that runs and its description use the same name.
    EXPECT_EQ(UXAutomationManager::sharedManager()->actionNamesForViewPath("ZEBPreferencesAppController:DefaultView"),
              std::vector<std::string>{"pairNewWatch"});
    KQNotificationCenter::defaultCenter().removeObserver(token);

    const KQDictionary views = ZEBPreferencesAppController::viewsAndActions();
    const KQDictionary button =
        views.get(KQValue("DefaultView")).dictionaryValue().get(KQValue("buttons")).dictionaryValue().get(KQValue("pairNewWatch")).dictionaryValue();
    EXPECT_EQ(button.get(KQValue("destination")).stringValue(), "ZEBTrovikCaptureViewController:DefaultView");
    EXPECT_EQ(button.get(KQValue("weight")).integerValue(), 1);
    EXPECT_EQ(ZEBPreferencesAppController::subViews().size(), 3u);
}

}  // namespace

namespace {

// Coming back to the foreground is a start for the automation too, whether or not an activation follows.
TEST_F(ZEBAutomationTests, AnAutomatedReturnToTheForegroundSignalsItsStart) {
    registry = VXTestRegistry::initListeningWithWatch(watch);
    QDRZizaziAutomationManager::sharedManager()->setAutomatedTesting(true);
    launch();
    app->_enterBackground();
    runUntilIdle();
    // Collection starts only after the launch and the move to the background, so the launch's own
    // start signal is not in it and the one entry belongs to the return.
    std::vector<std::string> signals;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QDRZizaziAutomationNotification, nullptr, nullptr,
        [&](const KQNotification& n) { signals.push_back(n.userInfo[QDRZizaziAutomationSignalKey].stringValue()); });
    // Only the return to the foreground is simulated, with no activation after it, and it must
    // signal exactly once.
    app->_enterForeground();
    runUntilIdle();
    EXPECT_EQ(signals, std::vector<std::string>{"appDidStart"});
    KQNotificationCenter::defaultCenter().removeObserver(token);
    QDRZizaziAutomationManager::sharedManager()->setAutomatedTesting(false);
}

TEST_F(ZEBAutomationTests, AskedForDocumentationTheAppDocumentsEverySetupPageAndTheirOrder) {
    registry = VXTestRegistry::init();
    registry->startListening();
    const std::string path = pathUnderRoot("/automation.plist");
    // The path has to be there before launch, because the app writes its documentation while
    // starting and the file is read right after.
    UXAutomationManager::sharedManager()->setDocumentationPath(path);
    launch();
    const KQDictionary written = KQPlist::read(path).dictionaryValue();
    const KQDictionary order = written.get("pageOrder").dictionaryValue();
    const KQDictionary classes = written.get("classes").dictionaryValue();
    const ZEBPathmateFlowMapping mapping = ZEBSetupController::pathmateFlowMapping();
    // An empty mapping would let the loop below pass without checking anything.
    ASSERT_FALSE(mapping.empty());
    EXPECT_EQ(order.size(), mapping.size());
    // Each entry of the mapping leads from a page to its successor. The written order must name
    // the same successor, and both classes must be documented, so the last page of a path is
    // covered even if it has no entry of its own.
    for (const auto& [page, next] : mapping) {
        EXPECT_EQ(order.get(page).stringValue(), next.className) << page;
        EXPECT_TRUE(classes.contains(page)) << page;
        EXPECT_TRUE(classes.contains(next.className)) << next.className;
    }
    // The app describes itself through its class operations, as every documented class may.
    const KQDictionary self = UXAutomationManager::descriptionOfClassNamed("ZEBPreferencesAppController");
    EXPECT_EQ(self.get(UXAutomationDocumentationDescriptionSelector).stringValue(), "Preferences App Controller");
    EXPECT_EQ(self.get(UXAutomationSnagbookComponentSelector).stringValue(), "THIS IS THE SNAGBOOK COMPONENT");
    EXPECT_EQ(self.get(UXAutomationSubViewsSelector).arrayValue().size(), 3u);
}

TEST_F(ZEBAutomationTests, TheInternalPingQuickActionAsksTheDeviceFinderAndLogsItsAnswer) {
    // The internal install and the watch's ping capability are both in place before launch, so the
    // quick action finds a watch that supports it.
    KQDeviceTesting::setInternalInstall(true);
    registry = VXTestRegistry::init();
    watch = registry->addDevice("Watch", {ZEBCapabilityInternalPing});
    registry->startListening();
    launch();
    // True means that the shortcut was accepted and not that the ping succeeded; that answer
    // arrives later, in the log.
    EXPECT_TRUE(ZEBShortcutController::sharedController()->issueActionForShortcut(
        *UXApplicationShortcutItem::initWithTypeLocalizedTitle(ZEBInternalPingShortcutType, "Ping")));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Ping the watch: NO")) << "no device finder runs here";
}

}  // namespace

namespace {

TEST_F(ZEBPairingStartTests, StartingSetupTurnsTheInterfaceToPortrait) {
    registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    // Starts from landscape, so the portrait result below has to come from starting setup and not
    // from the initial orientation.
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    app->tappedStartForModeWithAnimation(1, false);
    runUntilIdle();
    EXPECT_EQ(UXDevice::currentDevice()->orientation(), UXDeviceOrientation::Portrait);
    EXPECT_TRUE(app->isInSetupFlow());
}

}  // namespace
