/*
 * Drives the app object by hand through launch, activation, resigning, background, foreground,
 * suspension and termination, and checks the flags, page stacks, saved defaults and log lines that
 * result. A test that needs particular watches puts its registry in place before launch, because
 * launch already acts on what is paired. Queued work runs in runUntilIdle and delayed work in
 * advance, so results that arrive later are checked after one of these. The saved position and its
 * time stamp in the standard defaults link the background half of a cycle to the foreground half,
 * and several tests overwrite them between the two.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/core/KQClassTesting.h"

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBSnagbookReporter.h"
#include "platform/core/KQSelector.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "companion/shell/ZEBShortcutController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/bluetooth/RVPower.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQURL.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/ui/UXAlertController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplicationTesting.h"

// A page that may stay shown when the app comes back.
class ZEBLifecycleTestPage : public XTViewController, public XTSuspendedStateProtocol {
    KQ_CLASS(ZEBLifecycleTestPage, XTViewController)

public:
    static std::shared_ptr<ZEBLifecycleTestPage> init() {
        return std::shared_ptr<ZEBLifecycleTestPage>(new ZEBLifecycleTestPage());
    }
    // A suspension under lock cuts plain pages from the stack, so a test that must see whether its
    // page was kept needs one that answers yes.
    bool canBeShownFromSuspendedState() override { return true; }
};

// Pages from elsewhere in the app, made by class name: stand-ins registered for one test.
template <const char* Name>
class ZEBNamedTestPage : public UXViewController {
public:
    static const KQClass* kqClass() {
        // The static local registers the class on the first call and hands back the same pointer
        // afterwards, so one Name is not registered twice through this function.
        static const KQClass* cls = KQClass::registerClass(Name, UXViewController::kqClass(), typeid(ZEBNamedTestPage));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    std::string className() const override { return kqClass()->name(); }
    static std::shared_ptr<KQObject> create() { return std::shared_ptr<ZEBNamedTestPage>(new ZEBNamedTestPage()); }
};
// A named array, because a string literal cannot be a template argument. Each array used with the
// template gives a separate class with its own registration.
inline constexpr char kFollowUpPageName[] = "ZEBOrvaneIDController";
inline constexpr char kReporterPageName[] = "ZEBSnagbookReporterController";

namespace {

class ZEBLifecycleTests : public ZEBAppTest {
protected:
    // Sets the state that the system reports for the app, which is separate from the app's own
    // lifecycle calls. A resign looks at this state, so tests set it before they resign or enter
    // the background.
    void setForeground(bool foreground) {
        KQApplicationTesting::installApplication(kZizaziDomain);
        KQApplicationTesting::setApplicationState(kZizaziDomain, foreground ? KQApplicationState::Foreground
                                                                           : KQApplicationState::BackgroundRunning);
        runUntilIdle();
    }
    // A settings page pushed on the settings root, with a root row of that identifier.
    std::shared_ptr<XTViewController> showRootPage(const std::string& identifier) {
        auto row = XTSpecifier::init();
        row->setIdentifier(identifier);
        row->setCellType(XTCellType::Link);
        // This replaces the whole root list with one row. The page gets the same specifier, which
        // is how the saved position can name it: GENERAL_LINK becomes "root=GENERAL_LINK%230",
        // where %23 is the URL escape for "#", so it reads GENERAL_LINK#0.
        app->settingsController()->rootListController()->setSpecifiers({row});
        auto page = XTViewController::init();
        page->setSpecifier(row);
        app->settingsController()->pushViewControllerAnimated(page, false);
        return page;
    }
    // Pairing is running in setup (a page above the first).
    void startPairing() {
        app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        // The second page is what makes the app treat pairing as running. Setup showing its first
        // page alone counts as not started, which the reset test further down relies on.
        app->setupController()->navigationController()->pushViewControllerAnimated(UXViewController::init(), false);
        runUntilIdle();
    }
    // Counts run over the whole log of the test, so a later expectation of 1 also says that
    // nothing was added since the earlier one.
    size_t count(const std::string& line) { return log().count(line); }

};

TEST_F(ZEBLifecycleTests, TheFirstActivationRetriggersTheRegistryDialogOnceUnlessTheRegistryLaunchedTheApp) {
    launch();
    // The launch URL has to arrive before the first activation. It sets the flag that makes that
    // activation skip the dialog, and the activation then clears the flag, so one launch
    // suppresses one request.
    app->processURL("zizazi://launchedBy=VXPairedDeviceRegistryLaunchedByVeskaRegistry");
    app->_becomeActive();
    EXPECT_EQ(count("Skipped showing VXPairedDeviceRegistry retriggerUnpairInfoDialog"), 1u);
    EXPECT_EQ(count("Asking VXPairedDeviceRegistry to retriggerUnpairInfoDialog"), 0u);
    EXPECT_FALSE(app->launchedByVeskaRegistry());
    app->_becomeActive();
    EXPECT_EQ(count("Asking VXPairedDeviceRegistry to retriggerUnpairInfoDialog"), 0u) << "not the first activation";

    // A resign in the foreground, then back from the background: the dialog is asked for.
    setForeground(true);
    int heard = 0;
    // Added after the two earlier activations, so the count covers the return from the background
    // alone.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBPreferencesWillBecomeActiveNotification, nullptr, nullptr, [&](const KQNotification&) { ++heard; });
    app->_enterBackground();
    EXPECT_TRUE(app->settingsWasResigned());
    EXPECT_TRUE(app->isBackgrounded());
    app->_enterForeground();
    app->_becomeActive();
    EXPECT_EQ(count("Asking VXPairedDeviceRegistry to retriggerUnpairInfoDialog"), 1u);
    EXPECT_FALSE(app->isBackgrounded());
    EXPECT_FALSE(app->settingsWasResigned());
    EXPECT_EQ(heard, 1);
    // The block holds a reference to the local counter, so it must be gone before the test
    // returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBLifecycleTests, AResignCountsOnlyInTheForegroundState) {
    launch();
    app->_becomeActive();
    // The same call is made in both states, which shows that the reported state decides whether a
    // resign is recorded.
    setForeground(false);
    app->_resignActive();
    EXPECT_FALSE(app->settingsWasResigned());
    setForeground(true);
    app->_resignActive();
    EXPECT_TRUE(app->settingsWasResigned());
}

TEST_F(ZEBLifecycleTests, TheBackgroundSavesThePositionOutsidePairingAndHoldsOneTaskWhilePairing) {
    // A paired watch: the launch opens no active-watch page under the one the test shows.
    KQUUID watch;
    // Assigned before launch so that the app finds the watch while it starts.
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_becomeActive();
    showRootPage("GENERAL_LINK");
    app->_enterBackground();
    auto defaults = KQUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(), "root=GENERAL_LINK%230");
    // Outside pairing, saving the position is enough and no background time is asked for.
    EXPECT_EQ(app->backgroundTaskID(), UXBackgroundTaskInvalid);
    app->_enterForeground();
    app->_becomeActive();

    startPairing();
    app->_enterBackground();
    const auto task = app->backgroundTaskID();
    EXPECT_NE(task, UXBackgroundTaskInvalid);
    EXPECT_TRUE(app->hasBackgroundTimeout());
    // There is no foreground in between, so this is a repeated request. The app keeps one task
    // identifier, and starting a second task would lose the first one, which then could not be
    // ended.
    app->_enterBackground();
    EXPECT_EQ(app->backgroundTaskID(), task) << "held: only the time-out is renewed";
    EXPECT_EQ(UXApplicationTesting::backgroundTasks().size(), 1u);

    // The setup pages are still stacked as before, so it is this flag alone that makes the next
    // background call give up the task and its time-out.
    app->setLatchwellCompleted(true);
    app->_enterBackground();
    EXPECT_EQ(app->backgroundTaskID(), UXBackgroundTaskInvalid) << "over Latchwell the task ends";
    EXPECT_FALSE(app->hasBackgroundTimeout());
}

TEST_F(ZEBLifecycleTests, ARefusedTaskSavesThePositionForTheSnapshot) {
    launch();
    app->_becomeActive();
    startPairing();
    // Refusal comes after pairing has started, so the app wants a task and is denied one. It then
    // falls back to what it does outside pairing and saves the position.
    UXApplicationTesting::setRefusesBackgroundTasks(true);
    int snapshots = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        "preferencesPrepareForSnapshotNotification", nullptr, nullptr, [&](const KQNotification&) { ++snapshots; });
    // Zero is the starting value so that any stamp greater than it proves a write during the
    // background call.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(int64_t(0), ZEBPreferencePositionTimeStampKey);
    app->_enterBackground();
    EXPECT_EQ(snapshots, 1);
    EXPECT_GT(KQUserDefaults::standardUserDefaults()->integerForKey(ZEBPreferencePositionTimeStampKey), 0);
    KQNotificationCenter::defaultCenter().removeObserver(token);
    // The switch is static and would outlive this test, so it is put back.
    UXApplicationTesting::setRefusesBackgroundTasks(false);
}

TEST_F(ZEBLifecycleTests, TheForegroundKeepsAKnownPageWithinTheTimeOutAndGoesBackToGeneralAfterIt) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_becomeActive();
    auto defaults = KQUserDefaults::standardUserDefaults();
    struct Case {
        double savedSecondsAgo;
        const char* root;
        bool kept;
    };
    // The two rows differ in age alone, which places the time-out somewhere between 10 and 1000
    // seconds. A page saved 10 seconds ago is kept, and one saved 1000 seconds ago is not.
    const Case cases[] = {
        {10, "GENERAL_LINK", true},
        {1000, "GENERAL_LINK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedSecondsAgo);
        // Empties the stack, since the case before may have left its pages there.
        app->settingsController()->setViewControllersAnimated({}, false);
        auto page = showRootPage("GENERAL_LINK");
        auto below = ZEBLifecycleTestPage::init();
        app->settingsController()->pushViewControllerAnimated(below, false);
        app->_enterBackground();
        // Written after _enterBackground, because that call stores its own position and time and
        // would overwrite the values of the case. The time is cut to whole seconds, which is far
        // finer than the gap between the two ages.
        defaults->setObjectForKey(int64_t(KQDate::now().timeIntervalSince1970() - c.savedSecondsAgo),
                                  ZEBPreferencePositionTimeStampKey);
        defaults->setObjectForKey(KQFormat("root=%s%%230", c.root), ZEBPreferencePositionKey);
        app->_enterForeground();
        runUntilIdle();
        // The upper page is compared, not the one with the root row: it is on top exactly when the
        // stack was left alone.
        EXPECT_EQ(app->settingsController()->topViewController() == below, c.kept);
        EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(), "") << "read once";
        // Ends the cycle, so the next case goes to the background from an active app.
        app->_becomeActive();
    }
}

TEST_F(ZEBLifecycleTests, AForegroundWhileSuspendedUnderLockLeavesTheSavedPosition) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_becomeActive();
    auto defaults = KQUserDefaults::standardUserDefaults();
    showRootPage("GENERAL_LINK");
    auto below = ZEBLifecycleTestPage::init();
    app->settingsController()->pushViewControllerAnimated(below, false);
    app->_enterBackground();
    app->_suspendForEventsOnly(true);
    runUntilIdle();
    // Taken after the suspension, because the suspension may itself change the stack. What is
    // tested is that the foreground call changes nothing further.
    const auto shownUnderLock = app->settingsController()->viewControllers();
    // An age of 1000 seconds is past the time-out, so if the foreground call used the saved
    // position the stack would change and the stored string would be emptied. Both staying as they
    // are shows it was not read.
    defaults->setObjectForKey(int64_t(KQDate::now().timeIntervalSince1970() - 1000), ZEBPreferencePositionTimeStampKey);
    defaults->setObjectForKey(std::string("root=GENERAL_LINK%230"), ZEBPreferencePositionKey);
    app->_enterForeground();
    runUntilIdle();
    EXPECT_TRUE(app->settingsController()->viewControllers() == shownUnderLock);
    EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(), "root=GENERAL_LINK%230");
    app->_resumeForEventsOnly();
}

TEST_F(ZEBLifecycleTests, TheForegroundTakesTheUpdateJumpOverTheSavedPosition) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_becomeActive();
    // The flag belongs to the watch, so it is written to the domain in that watch's pairing data
    // store and not to the standard defaults that hold the position.
    auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, watch,
                                                                            registry->pairingDataStorePath(watch));
    domain->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    showRootPage("GENERAL_LINK");
    // This also saves GENERAL_LINK as the position, so the foreground call has two places to go
    // and must choose the update.
    app->_enterBackground();
    app->_enterForeground();
    ASSERT_FALSE(app->processedURLs().empty());
    EXPECT_EQ(app->processedURLs().back(), ZEBSoftwareUpdateURL);
    EXPECT_TRUE(app->isLoadingExternalURL());
    // A second full cycle with the flag not set again by the test. An unchanged number of
    // processed URLs means the jump was not repeated.
    const size_t opened = app->processedURLs().size();
    app->_becomeActive();
    app->_enterBackground();
    app->_enterForeground();
    EXPECT_EQ(app->processedURLs().size(), opened) << "once per pending update";
}

TEST_F(ZEBLifecycleTests, TerminationClearsThePositionAndHandOffAlwaysAnswersYes) {
    // A paired watch: the launch opens no active-watch page under the one the test shows.
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    app->_becomeActive();
    auto page = showRootPage("GENERAL_LINK");
    // A page above the root one, so that going back to the root can be seen.
    app->settingsController()->pushViewControllerAnimated(XTViewController::init(), false);
    EXPECT_TRUE(app->_continueUserActivity({"com.other", {}}));
    EXPECT_TRUE(log().contains("com.other")) << "the hand-off of any type is taken and logged";
    EXPECT_EQ(app->settingsController()->topViewController(), page) << "no URL: back to the root";
    // This type is known and is turned into a settings URL, which is processed like one from
    // outside. The unknown type above gave no URL, yet both calls answer true.
    EXPECT_TRUE(app->_continueUserActivity({"com.orvane.veska.ledgra.provisioning", {}}));
    ASSERT_FALSE(app->processedURLs().empty());
    EXPECT_EQ(app->processedURLs().back(), "zizazi:root=com.orvane.VeskaLedgraZizaziSettings%230");

    app->generateURL();
    // A weak pointer, because a strong one in the test would itself keep the window alive and the
    // last check could not pass.
    std::weak_ptr<UXWindow> window = app->window();
    app->_terminate();
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->objectForKey(ZEBPreferencePositionKey).stringValue(), "");
    EXPECT_EQ(app->window(), nullptr);
    // Queued work may still hold the window, so the queue is run before asking whether it has
    // gone.
    runUntilIdle();
    EXPECT_TRUE(window.expired()) << "the window is let go";
}

TEST_F(ZEBLifecycleTests, ThePairingQuickActionStartsSetupAndUnknownActionsAnswerNo) {
    // A registry that listens but has no devices, so that another watch can be paired and the
    // quick action is offered.
    registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    app->_becomeActive();
    ASSERT_TRUE(ZEBCanPairAnotherWatch());
    const auto& items = app->shortcutItems();
    ASSERT_EQ(items.size(), 1u) << "not internal: no ping";
    EXPECT_EQ(items[0]->type(), ZEBPairWatchShortcutType);
    // The answer is an optional, so the comparison tells a plain no from no answer at all. An
    // empty optional would fail here.
    EXPECT_EQ(app->_performShortcutItem(*UXApplicationShortcutItem::initWithTypeLocalizedTitle("com.other", "x")),
              std::optional<bool>(false));
    EXPECT_TRUE(log().contains("Unsupported Shortcut action! com.other"));
    EXPECT_FALSE(app->isInSetupFlow());
    EXPECT_EQ(app->_performShortcutItem(*items[0]), std::optional<bool>(true));
    runUntilIdle();
    EXPECT_TRUE(app->isInSetupFlow());
    // A missing controller gives 0, which fails the comparison instead of crashing the test.
    EXPECT_EQ(app->setupController() ? app->setupController()->mode() : 0u, 1u);
}

TEST_F(ZEBLifecycleTests, SuspensionUnderLockCutsTheStackAndSendsTheLockHooksOnTime) {
    launch();
    app->_becomeActive();
    auto page = showRootPage("GENERAL_LINK");
    app->settingsController()->pushViewControllerAnimated(XTViewController::init(), false);

    // The argument says whether the suspension is under lock. With false the lock hooks must stay
    // out, and the two seconds waited afterwards are longer than any of the hook delays checked
    // below.
    app->_suspendForEventsOnly(false);
    EXPECT_FALSE(app->isLocked()) << "events only, not under lock";
    app->_resumeForEventsOnly();
    advance(2);
    EXPECT_EQ(count("didLock") + count("willUnlock") + count("didUnlock"), 0u);

    app->_suspendForEventsOnly(true);
    EXPECT_TRUE(app->isLocked());
    EXPECT_TRUE(app->settingsController()->viewControllers().size() <= 1) << "pages not shown while suspended go";
    app->_enterBackground();
    EXPECT_FALSE(app->isBackgrounded()) << "a suspension for events only is no backgrounding";
    // The hook is delayed: nothing after 0.005 seconds, one line after 0.015 in all. The two
    // checks together fail both for a hook sent at once and for one sent too late.
    advance(0.005);
    EXPECT_EQ(count("didLock"), 0u);
    advance(0.01);
    EXPECT_EQ(count("didLock"), 1u);

    app->_resumeForEventsOnly();
    EXPECT_FALSE(app->isLocked());
    // Unlocking is reported in two steps. The first hook has arrived by 0.1 seconds, while the
    // second comes after that and by 1.0 seconds in all.
    advance(0.1);
    EXPECT_EQ(count("willUnlock"), 1u);
    EXPECT_EQ(count("didUnlock"), 0u);
    advance(0.9);
    EXPECT_EQ(count("didUnlock"), 1u);
}

TEST_F(ZEBLifecycleTests, TheGetConnectedAlertOnlyWithAPairedWatchAndBluetoothOffAndTurnOnSwitchesBothRadios) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    auto defaults = KQUserDefaults::standardUserDefaults();
    struct Case {
        const char* name;
        bool bluetoothOn;
        bool disabled;
        bool paired;
        bool shown;
    };
    // The last row meets all the conditions for the alert, and each row before it breaks exactly
    // one of them: Bluetooth on, the default set, or no paired watch.
    const Case cases[] = {
        {"Bluetooth on", true, false, true, false},
        {"disabled by the default", false, true, true, false},
        {"no paired watch", false, false, false, false},
        {"shown", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RVRadioSetPowered(c.bluetoothOn);
        defaults->setObjectForKey(c.disabled, "DisableGetConnectedAlert");
        registry->setProperty(watch, VXDevicePropertyIsPaired, c.paired);
        // Lets the changed pairing reach the app before it decides about the alert.
        runUntilIdle();
        std::optional<bool> answer;
        app->presentGetConnectedAlertIfNeededWithCompletion([&](bool ok) { answer = ok; });
        runUntilIdle();
        auto alert = std::dynamic_pointer_cast<UXAlertController>(app->settingsSplitViewController()->presentedViewController());
        EXPECT_EQ(alert != nullptr, c.shown);
        if (!c.shown) {
            EXPECT_EQ(answer, std::optional<bool>(true)) << "no alert needed: YES at once";
            continue;
        }
        // While the alert is up the completion has not been called, so the caller waits for a
        // button.
        EXPECT_FALSE(answer);
        // Switched off on purpose: the alert is about Bluetooth, and without this the test could
        // not tell whether the button turns Wi-Fi on too.
        XTWiFiSettingsDetail::setEnabled(false);
        ASSERT_TRUE(alert->_tapActionTitled("Turn On"));
        EXPECT_EQ(answer, std::optional<bool>(true));
        EXPECT_TRUE(XTBluetoothSettingsDetail::isEnabled());
        EXPECT_TRUE(XTWiFiSettingsDetail::isEnabled());
        runUntilIdle();

        // The button has just turned the radio on, so it goes off again to bring up a second alert
        // for Cancel. The old answer is cleared too, or the earlier true would still be in place.
        RVRadioSetPowered(false);
        answer.reset();
        app->presentGetConnectedAlertIfNeededWithCompletion([&](bool ok) { answer = ok; });
        runUntilIdle();
        alert = std::dynamic_pointer_cast<UXAlertController>(app->settingsSplitViewController()->presentedViewController());
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->_tapActionTitled("Cancel"));
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_FALSE(XTBluetoothSettingsDetail::isEnabled()) << "cancel leaves the radio off";
    }
    // The radio state is set through a free function and not on this fixture, so the test leaves
    // it on.
    RVRadioSetPowered(true);
}

TEST_F(ZEBLifecycleTests, AWatchWaitingToMoveHereStartsTheMigrationSetupWhenNoneIsPaired) {
    VXTestRegistryDevice moving;
    moving.name = "Old phone's watch";
    moving.paired = false;
    moving.active = false;
    // Consent to migrate on a watch that is neither paired nor active is what marks it as waiting
    // to move.
    moving.properties.set(VXDevicePropertyMigrationConsent, true);
    registry = VXTestRegistry::initListeningWithDevice(moving);
    launch();
    runUntilIdle();
    // Checked before any activation, so setup was started by launch itself. Mode 4 sets it apart
    // from the mode 1 that the pairing quick action starts.
    ASSERT_TRUE(app->isInSetupFlow()) << "at the end of launch";
    EXPECT_EQ(app->setupController()->mode(), 4u);
    app->_becomeActive();
    runUntilIdle();
    const auto requests = registry->pairingRequests();
    // Exactly one request: setup being shown neither blocks the first activation's call to the
    // registry nor doubles it.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), std::string("retriggerUnpairInfoDialog")), 1)
        << "the first activation asks the registry";
}

TEST_F(ZEBLifecycleTests, NoMigrationSetupWhileAWatchIsPaired) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    VXTestRegistryDevice moving;
    moving.paired = false;
    moving.active = false;
    moving.properties.set(VXDevicePropertyMigrationConsent, true);
    // The same waiting watch as in the test before, now next to a paired one, so the paired watch
    // alone makes the difference.
    registry->addDevice(moving);
    launch();
    runUntilIdle();
    EXPECT_FALSE(app->isInSetupFlow());
}

TEST_F(ZEBLifecycleTests, TheFollowUpURLAndTheBugReporterOpenTheirPagesWhenTheClassesExistAndLogWhenNot) {
    // A null class makes the name resolve to nothing while this object lives. It sits in an
    // optional so that the absence can be ended halfway through the test.
    std::optional<KQClassTesting::ScopedClassName> noPane(std::in_place, kFollowUpPageName, nullptr);
    launch();
    app->_becomeActive();
    auto followUpURL = KQURL::URLWithString("zizazi:FOLLOWUP");
    ASSERT_TRUE(followUpURL);
    // The URL counts as handled even with the page class absent. The absence shows in the log, not
    // in the answer.
    EXPECT_TRUE(app->_openURL(*followUpURL));
    // The reporter opened here stays up until the last block. It is presented from the key
    // window's root and not from the settings controller, which is why the settings controller can
    // still be checked for presenting nothing and can show the follow-up page meanwhile.
    app->tappedSubmitSnagbook();
    runUntilIdle();
    EXPECT_TRUE(log().contains("No account follow-up page: ZEBOrvaneIDController is absent"));
    EXPECT_EQ(app->settingsController()->presentedViewController(), nullptr);

    {
        kq::detail::ClassRegistrar followUp(ZEBNamedTestPage<kFollowUpPageName>::kqClass(),
                                            &ZEBNamedTestPage<kFollowUpPageName>::create);
        noPane.reset();
        KQClassTesting::ScopedClassName standIn(kFollowUpPageName, ZEBNamedTestPage<kFollowUpPageName>::kqClass());
        EXPECT_TRUE(app->_openURL(*followUpURL));
        runUntilIdle();
        auto shown = std::dynamic_pointer_cast<UXNavigationController>(app->settingsController()->presentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->className(), "ZEBPathmateNavigationController");
        // The kit's bar style, with its options, as the settings list's bar has it.
        EXPECT_EQ(shown->navigationBar()->barStyle(), 1);
        EXPECT_TRUE(shown->navigationBar()->tintColor() && shown->navigationBar()->tintColor()->isEqual(*XKTZizaziTintColor()));
        ASSERT_NE(shown->topViewController(), nullptr);
        EXPECT_EQ(shown->topViewController()->className(), kFollowUpPageName);
        auto cancel = shown->topViewController()->navigationItem()->leftBarButtonItem();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->title(), "Cancel");
        EXPECT_TRUE(cancel->_tap());
        runUntilIdle();
        EXPECT_EQ(app->settingsController()->presentedViewController(), nullptr) << "done: the page goes";
    }
    {
        // The app's own bug reporter.
        auto root = UXApplication::sharedApplication()->keyWindow()->rootViewController();
        auto shown = std::dynamic_pointer_cast<UXNavigationController>(root->presentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->topViewController()->className(), kReporterPageName);
        EXPECT_TRUE(app->isShowingSnagbookReporter());
        auto delegate = std::static_pointer_cast<ZEBSnagbookReporterDelegate>(app);
        delegate->snagbookReporterDidFinish();
        // A full second is given for the dismissal, after which both the page and the app's flag
        // must be cleared.
        advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_FALSE(app->isShowingSnagbookReporter());
    }
}

TEST_F(ZEBLifecycleTests, TheWelcomePageAnimatesWhileTheAppIsActiveAndOnScreen) {
    // A paired watch keeps the welcome page out of the tabs until the test hosts it.
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    auto page = kq::as<ZEBGetStartedViewController>(app->_getStartedController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(app->_getStartedController(), page) << "made once";
    EXPECT_EQ(page->getStartedDelegate(), std::static_pointer_cast<ZEBGetStartedViewControllerDelegate>(app));
    // A function and not a stored value, so each check reads the state at that moment.
    auto animating = [&] { return page->internalController()->wantsToAnimate(); };
    setForeground(true);
    app->_becomeActive();
    EXPECT_FALSE(animating()) << "off screen: no animation to start";
    // Putting the page in a navigation controller is what counts as on screen here. The variable
    // keeps that controller alive for the rest of the test.
    auto host = UXNavigationController::initWithRootViewController(page);
    // Activation is what starts the animation, so it is sent again now that the page has a host.
    app->_becomeActive();
    EXPECT_TRUE(animating());
    app->_resignActive();
    EXPECT_FALSE(animating());
}

TEST_F(ZEBLifecycleTests, TheWelcomePageAnimatesAgainAfterAResetAndWhenTheUnpairingPageLeavesIt) {
    // No watch: My Watch shows the welcome page, which hosts the unpairing page.
    registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    setForeground(true);
    auto page = kq::as<ZEBGetStartedViewController>(app->_getStartedController());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(app->myWatchViewController(), page);
    auto animating = [&] { return page->internalController()->wantsToAnimate(); };

    // A reset before pairing started leaves setup up and the welcome page animating again.
    app->presentSetupFlowWithModeAnimated(2, false);
    runUntilIdle();
    // Stopped by hand first, so that an animating page afterwards can be put down to the reset.
    page->stopAnimating();
    app->resetSetupFlowAnimatedForEvent(false, 20);
    runUntilIdle();
    EXPECT_TRUE(animating());
    // Setup is taken down before the loop, since its first pass needs the welcome page without
    // setup over it.
    app->dismissSetupFlowAnimated(false);
    runUntilIdle();

    // The unpairing page slides off the welcome page: it animates again, unless setup is shown.
    for (bool inSetup : {false, true}) {
        SCOPED_TRACE(inSetup);
        if (inSetup) app->presentSetupFlowWithModeAnimated(2, false);
        runUntilIdle();
        // Copies of the stack and its top from before, to show that the unpairing page is added as
        // a bare view and not pushed or made a child controller.
        const auto stack = page->viewControllers();
        const auto top = page->topViewController();
        app->presentUnpairingViewControllerAnimated(false);
        // Only its view covers the welcome page: the welcome stack and its top stay as they were.
        ASSERT_NE(app->unpairingVC(), nullptr);
        EXPECT_EQ(app->unpairingVC()->view()->superview(), page->view());
        EXPECT_EQ(app->unpairingVC()->parentViewController(), nullptr);
        EXPECT_EQ(page->viewControllers(), stack);
        EXPECT_EQ(page->topViewController(), top);
        // Stopped again, so the check after the dismissal shows whether the dismissal restarted
        // it. With inSetup false it must restart, and with true it must stay still, because setup
        // is shown.
        page->stopAnimating();
        app->dismissUnpairingViewControllerAnimated(false);
        EXPECT_EQ(animating(), !inSetup);
        if (inSetup) app->dismissSetupFlowAnimated(false);
        runUntilIdle();
    }
}

TEST_F(ZEBLifecycleTests, AWakeIsHeardOnceHoweverOftenTheAppCameBack) {
    launch();
    app->_becomeActive();
    setForeground(true);
    // Three full returns. If each one added an observer for the wake without removing the last,
    // the single notification posted below would be logged several times.
    for (int i = 0; i < 3; ++i) {
        app->_enterBackground();
        app->_enterForeground();
        app->_becomeActive();
    }
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesSystemDidWakeNotification, nullptr, {});
    runUntilIdle();
    EXPECT_EQ(count("System did wake"), 1u);
}

}  // namespace
