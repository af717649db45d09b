/*
 * Drives ZEBSetupController through a watch update during setup and the background tasks that
 * follow pairing. Test classes take the names under which the engine looks up the update page, the
 * silent sign-in and the store save, and they record what the engine asks of them. The fixture
 * supplies one watch, a host in place of the app and an engine. Tests change the watch, the stored
 * expiry, the lock state or a report, let the queues run until idle, then read flags, log and
 * requests. A test class has to hold its name before the engine looks it up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQClassTesting.h"
#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/setup/ZEBSoftwareUpdatePresenting.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQDate.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

// The software-update component's page, registered under its name for one test.
class ZEBTestUpdatePage : public UXViewController, public ZEBSoftwareUpdatePresenting {
public:
    // The function static registers the class once per process, so the registrar and the scoped
    // name in a test both get the same KQClass.
    static const KQClass* kqClass() {
        static const KQClass* cls =
            KQClass::registerClass(ZEBSoftwareUpdateControllerClassName, UXViewController::kqClass(), typeid(ZEBTestUpdatePage));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    std::string className() const override { return kqClass()->name(); }
    // The engine creates the page by class name and the test never receives it directly, so the
    // newest instance is noted in last().
    static std::shared_ptr<KQObject> create() {
        auto page = std::shared_ptr<ZEBTestUpdatePage>(new ZEBTestUpdatePage());
        last() = page;
        return page;
    }
    // Holds the page weakly, so this static does not keep it alive. lock() gives null when no page
    // was created or the last one is gone.
    static std::weak_ptr<ZEBTestUpdatePage>& last() {
        static std::weak_ptr<ZEBTestUpdatePage> page;
        return page;
    }
    // Presents itself on the controller it is given, as the engine expects of the component, and
    // notes whether the update was forced.
    void presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        const VXPairedDeviceRegistry::DeviceRef&, bool forced, const std::shared_ptr<UXNavigationController>& controller,
        bool animated, std::function<void()> completion) override {
        userForced = forced;
        // The completion is handed to the presentation and not called here, so a test that sees it
        // run knows the presentation got that far. shared_from_this() needs a shared owner, which
        // create() provides.
        controller->presentViewControllerAnimatedCompletion(std::static_pointer_cast<UXViewController>(shared_from_this()),
                                                            animated, std::move(completion));
    }
    // Appends each call, so a test can check the number of reports as well as their values.
    void displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed, double total) override {
        progress.push_back({elapsed, total});
    }
    bool userForced = false;
    std::vector<std::pair<double, double>> progress;
};

// The accounts component's silent sign-in, registered under its name for one test.
class ZEBTestSilentSignIn : public KQObject, public ZEBOrvaneIDSilentSignInStarting {
public:
    static const KQClass* kqClass() {
        static const KQClass* cls = KQClass::registerClass(ZEBOrvaneIDSilentSignInControllerClassName, KQObject::kqClass(),
                                                           typeid(ZEBTestSilentSignIn));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    static std::shared_ptr<KQObject> create() { return std::shared_ptr<ZEBTestSilentSignIn>(new ZEBTestSilentSignIn()); }
    // A null device leaves the pairing ID empty. The delegate is held weakly because the engine
    // owns this object and is also its delegate, and a strong pointer would keep both alive.
    void initWithDelegateDevice(std::weak_ptr<KQObject> d, const VXPairedDeviceRegistry::DeviceRef& device) override {
        delegate = std::move(d);
        pairingID = device ? device->pairingID() : std::nullopt;
    }
    void setDelegate(std::weak_ptr<KQObject> d) override { delegate = std::move(d); }
    // Counts the start and reports nothing back. Tests call the engine's report method themselves
    // to choose order, result and thread.
    void startSigninIn() override { ++starts(); }
    // Shared by all instances in the process, which lets a test see that a second start created no
    // second sign-in. SetUp() puts it back to zero.
    static int& starts() {
        static int n = 0;
        return n;
    }
    std::weak_ptr<KQObject> delegate;
    std::optional<KQUUID> pairingID;
};

// The payment holder's prewarm, counted: the holder is reached by its class selector.
int& paymentPrewarms() {
    // Raised by the class method that the silent sign-in test adds to the payment holder, and
    // reset in SetUp().
    static int n = 0;
    return n;
}

// The accounts component's store save, answering from another thread as the account layer may.
class ZEBTestStoreSave : public KQObject, public ZEBHarvelStoreAuthSaving {
public:
    static const KQClass* kqClass() {
        static const KQClass* cls =
            KQClass::registerClass(ZEBHarvelStoreAuthControllerClassName, KQObject::kqClass(), typeid(ZEBTestStoreSave));
        return cls;
    }
    const KQClass* objectClass() const override { return kqClass(); }
    static std::shared_ptr<KQObject> create() { return std::shared_ptr<ZEBTestStoreSave>(new ZEBTestStoreSave()); }
    void saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(const std::shared_ptr<KQObject>&,
                                                                       const std::shared_ptr<KQObject>&,
                                                                       std::function<void(bool)> completion) override {
        // The thread is joined at once, so the completion has already run, off the main thread,
        // when this call returns. It is called without a null check, so the engine has to pass a
        // callable one.
        std::thread([completion] { completion(answer()); }).join();
    }
    // The result of the next save, chosen by the test beforehand. It stays set until it is
    // changed.
    static bool& answer() {
        static bool yes = true;
        return yes;
    }
};

namespace {

// Plays the app for the engine: it answers questions about the active watch and the update state,
// and counts the returns to the top-level settings.
class Host : public ZEBSetupControllerHost {
public:
    std::shared_ptr<QDRZizaziController> zizazi = QDRZizaziController::init();
    // Starts as true because most tests begin in the middle of an update. The engine sets it to
    // false when the update is done.
    bool updating = true;
    int pops = 0;
    std::shared_ptr<QDRZizaziController> zizaziController() override { return zizazi; }
    // The app keeps the active watch also while it is not paired yet.
    VXPairedDeviceRegistry::DeviceRef activeWatch() override {
        // Looks the device up again on each call, and gives null once the ID has been reset.
        return watch ? VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*watch) : nullptr;
    }
    bool isUpdatingTrovikInSetupFlow() override { return updating; }
    void setIsUpdatingTrovikInSetupFlow(bool on) override { updating = on; }
    void setIsLanguageAndLocaleFinished(bool) override {}
    std::optional<KQUUID> watch;
    void resetSetupFlowAnimatedForEvent(bool, uint64_t) override {}
    void popToTopLevelSettingsAnimated(bool) override { ++pops; }
};

// The starting point is one unpaired watch at pairing version 9, a host that names it as active
// and an engine in mode 1. The members are shared by the helpers, so a test that swaps the engine
// or the host's controller affects them too.
class ZEBSetupUpdateTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The stand-ins count across tests of the process: each test counts from nothing.
        ZEBTestSilentSignIn::starts() = 0;
        paymentPrewarms() = 0;
        registry = VXTestRegistry::initListeningWithWatch(watch);
        registry->setProperty(watch, VXDevicePropertyIsPaired, false);
        registry->setProperty(watch, VXDevicePropertyMaxPairingCompatibilityVersion, int64_t(9));  // too old yet
        host = std::make_shared<Host>();
        host->watch = watch;
        // Made last, when the registry and the host can already answer for the watch.
        engine = ZEBSetupController::initWithMode(1, host);
        // Work queued by the property changes is finished here, so that it does not show up as an
        // effect of the test's first step.
        runUntilIdle();
    }
    void TearDown() override {
        // The engine goes while the registry still exists, and the idle run lets anything queued
        // by its release finish before the registry is dropped.
        engine.reset();
        runUntilIdle();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // The accounts component's own classes stand aside: each test names the stand-in it uses.
    KQClassTesting::ScopedClassName noSilentSignIn{ZEBOrvaneIDSilentSignInControllerClassName, nullptr};
    KQClassTesting::ScopedClassName noStoreSave{ZEBHarvelStoreAuthControllerClassName, nullptr};
    // Opens the watch's own preference domain, found by its pairing ID and the path of its data
    // store. The watch must be in the registry, since the device is used without a null check.
    // Each call makes a new accessor.
    std::shared_ptr<QEJDomainAccessor> domain() const {
        auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
        return QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(
            kZizaziDomain, watch, device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue());
    }
    // Seconds since the reference date, the same scale as the stored expiry, so the two can be
    // added and compared.
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
    // Shows the page without animation and expects the completion to run. Put the test page under
    // its name first: without it the completion still runs, but there is no page.
    void showUpdatePage() {
        bool shown = false;
        engine->displayUpdateControllerAnimatedCompletion(false, [&] { shown = true; });
        runUntilIdle();
        EXPECT_TRUE(shown);
    }
    // Moves the pairing version from 9 to 10. The engine answers this change during the idle run,
    // so its effects can be checked right after the call.
    void becomeCompatible() {
        registry->setProperty(watch, VXDevicePropertyMaxPairingCompatibilityVersion, int64_t(10));
        runUntilIdle();
    }
    // Counts the requests for one compatibility state. rfind() with position 0 is a test for a
    // prefix, so the rest of the request text does not matter. The count covers the whole test and
    // not one step.
    size_t asked(int state) {
        size_t n = 0;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind("compatibilityState " + std::to_string(state), 0) == 0) ++n;
        return n;
    }

    KQUUID watch;
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<Host> host;
    std::shared_ptr<ZEBSetupController> engine;
};

// The wait is the smaller of the time left until the stored expiry and the total, and the elapsed
// part is the total less that wait. An expiry 120 s ahead with a total of 300 s gives a 120 s
// timer with 180 s shown as elapsed. One 500 s ahead is cut to 300 s with nothing elapsed.
TEST_F(ZEBSetupUpdateTests, TheFirstBootWaitIsCappedAtTheTotalAndShowsTheElapsedPart) {
    struct Case {
        const char* name;
        std::optional<double> storedAhead;  // seconds from now
        // Sets the total. Without it the total is 300 s, and with 60 the expiry 500 s ahead is cut
        // to 60 s.
        std::optional<int64_t> delayPreference;
        double timer, elapsed, total;
    } cases[] = {
        {"500 s ahead", 500, std::nullopt, 300, 0, 300},
        {"120 s ahead", 120, std::nullopt, 120, 180, 300},
        {"nothing stored", std::nullopt, std::nullopt, 300, 0, 300},
        {"a 60 s delay", 500, int64_t(60), 60, 0, 60},
    };
    // Gives the class its factory, so that the engine can create the page from the name alone.
    kq::detail::ClassRegistrar registrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    // The real pane registers the same name first; the stand-in takes it for this test.
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One engine serves all the cases. Its flags and page are dropped, the old page is
        // dismissed and the version goes back to 9, because the engine needs a fresh change to 10
        // to start another wait.
        engine->invalidateState();
        engine->navigationController()->dismissViewControllerAnimatedCompletion(false, nullptr);
        host->updating = true;
        registry->setProperty(watch, VXDevicePropertyMaxPairingCompatibilityVersion, int64_t(9));
        runUntilIdle();
        // The engine writes an expiry of its own in each case, so the case with nothing stored has
        // to remove what the case before it left.
        if (c.storedAhead) domain()->setObjectForKey(now() + *c.storedAhead, "TimerExpirationDateForEnteringConfigureState");
        else domain()->removeObjectForKey("TimerExpirationDateForEnteringConfigureState");
        domain()->synchronize();
        // An empty value stands for no preference, which selects the 300 s total.
        KQPreferences::sharedInstance()->setValueForKey(kZizaziDomain, "DelayBeforeEnteringConfigureState",
                                                        c.delayPreference ? KQValue(*c.delayPreference) : KQValue());
        showUpdatePage();
        auto page = ZEBTestUpdatePage::last().lock();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->progress.empty()) << "not compatible yet";
        // Taken just before the version changes, as the base for the expected expiry. The
        // tolerances below cover the time that passes in between.
        const double started = now();
        becomeCompatible();
        EXPECT_TRUE(log().contains("Trovik changed Pairing Version from (9) to (10)"));
        ASSERT_TRUE(engine->hasTurnboltDelayTimer());
        // One report is made when the wait starts. The page gets the starting point and the total,
        // not a stream of updates.
        ASSERT_EQ(page->progress.size(), 1u);
        EXPECT_NEAR(page->progress[0].first, c.elapsed, 0.01);
        EXPECT_EQ(page->progress[0].second, c.total);
        domain()->synchronize();
        // The engine stores the end of the wait it really uses. An expiry 500 s ahead is therefore
        // replaced by one 300 s ahead.
        EXPECT_NEAR(domain()->doubleForKey("TimerExpirationDateForEnteringConfigureState"), started + c.timer, 0.01);
        // Asking for completion while the timer runs just logs the wait and does not cut it short.
        engine->checkIfUpdateInSetupFlowHasCompleted();
        EXPECT_TRUE(log().contains("Waiting until Watch completes first boot into new OS!"));
        // Checks both sides of the expiry: 1.5 s before it and 1.5 s after it. For the 60 s case
        // these are 58.5 s and 61.5 s.
        advance(c.timer - 1.5);
        EXPECT_FALSE(engine->didWaitAfterTurnboltUpdate());
        advance(3);
        EXPECT_TRUE(engine->didWaitAfterTurnboltUpdate());
        EXPECT_TRUE(engine->updateInSetupFlowHasCompleted()) << "the phone is unlocked";
        EXPECT_FALSE(host->updating);
    }
    // The requests add up over the loop, so this is one request for state 3 per case.
    EXPECT_EQ(asked(3), 4u);
    EXPECT_EQ(asked(4), 0u) << "never paired";
}

// An expiry already passed means no timer at all. The lock state then decides alone whether the
// update can be completed.
TEST_F(ZEBSetupUpdateTests, APastExpiryGoesStraightToTheLockTestWhichWaitsForTheUnlock) {
    kq::detail::ClassRegistrar registrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    // The real pane registers the same name first; the stand-in takes it for this test.
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    domain()->setObjectForKey(now() - 10, "TimerExpirationDateForEnteringConfigureState");
    domain()->synchronize();
    // Locked before the version changes, since the engine looks at the lock as soon as it finds no
    // time left to wait.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    showUpdatePage();
    becomeCompatible();
    EXPECT_FALSE(engine->hasTurnboltDelayTimer());
    // The wait counts as done even though no timer ran. What is still open is the unlock, which
    // the engine now observes.
    EXPECT_TRUE(engine->didWaitAfterTurnboltUpdate());
    EXPECT_TRUE(engine->isObservingLockStatusNotificationForTurnboltUpdate());
    EXPECT_TRUE(log().contains("Device locked, will wait until it unlocks!"));
    // No request goes out while the phone is locked. The unlock below brings exactly one and ends
    // the observation.
    EXPECT_EQ(asked(3), 0u);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Device is unlocked, proceeding!"));
    EXPECT_FALSE(engine->isObservingLockStatusNotificationForTurnboltUpdate());
    EXPECT_EQ(asked(3), 1u);
    EXPECT_TRUE(engine->updateInSetupFlowHasCompleted());
    ASSERT_NE(engine->updateController(), nullptr);
    // Resetting the state clears the page and the completed flag together, so a later run cannot
    // take this update for its own.
    engine->invalidateState();
    EXPECT_EQ(engine->updateController(), nullptr) << "a reused engine holds no update page";
    EXPECT_FALSE(engine->updateInSetupFlowHasCompleted());
}

TEST_F(ZEBSetupUpdateTests, APairedWatchSkipsTheWaitAndCompatibilityStatesEndTheUpdatePage) {
    kq::detail::ClassRegistrar registrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    // The real pane registers the same name first; the stand-in takes it for this test.
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    // The stored expiry is 100 s ahead, which would start a timer for an unpaired watch. A paired
    // one is completed as soon as the page is shown.
    registry->setProperty(watch, VXDevicePropertyIsPaired, true);
    domain()->setObjectForKey(now() + 100, "TimerExpirationDateForEnteringConfigureState");
    domain()->synchronize();
    // Forcing the check also suppresses the reachability timeout. The suppression ends by itself
    // when the update completes, as checked further down.
    engine->setShouldForceSoftwareUpdateCheck(true);
    EXPECT_TRUE(host->zizazi->shouldSuppressTransportReachabilityTimeout());
    showUpdatePage();
    auto page = ZEBTestUpdatePage::last().lock();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->userForced);
    EXPECT_TRUE(engine->updateInSetupFlowHasCompleted()) << "a forced check needs no compatible version";
    // Both states are asked for here. The unpaired watch of the first-boot test got a request for
    // state 3 and none for state 4.
    EXPECT_EQ(asked(3), 1u);
    EXPECT_EQ(asked(4), 1u);
    EXPECT_FALSE(host->zizazi->shouldSuppressTransportReachabilityTimeout());
    EXPECT_EQ(engine->navigationController()->presentedViewController(), page);

    // A second request only completes; state 2 changes nothing; state 3 ends the page and the stored expiry.
    bool again = false;
    // The page is already up. The completion runs within the call, with no idle run needed, and no
    // second page is presented.
    engine->displayUpdateControllerAnimatedCompletion(false, [&] { again = true; });
    EXPECT_TRUE(again);
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
    // Posts what the registry sends when a device enters a compatibility state. The engine needs
    // both the device and the state from the user info.
    auto enter = [&](int64_t state) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryDevice, KQValue(std::static_pointer_cast<const KQObject>(device))},
             {VXPairedDeviceRegistryCompatibilityStateKey, state}});
        runUntilIdle();
    };
    enter(2);
    EXPECT_NE(engine->updateController(), nullptr);
    domain()->synchronize();
    EXPECT_FALSE(domain()->objectForKey("TimerExpirationDateForEnteringConfigureState").isNil());
    // State 3 drops the update page, returns to the top-level settings once and removes the stored
    // expiry, so that a later update does not start from an old time.
    enter(3);
    EXPECT_EQ(engine->updateController(), nullptr);
    EXPECT_EQ(host->pops, 1);
    domain()->synchronize();
    EXPECT_TRUE(domain()->objectForKey("TimerExpirationDateForEnteringConfigureState").isNil());
    // Gives the dismissal time to finish before the presented controller is checked.
    advance(1);
    EXPECT_EQ(engine->navigationController()->presentedViewController(), nullptr);
}

// The tasks start when an unpaired watch that completed its update enters state 3. They run once
// until invalidateState() begins a new run.
TEST_F(ZEBSetupUpdateTests, AnUpdatedWatchNotYetPairedStartsThePostPairingTasksOncePerRun) {
    kq::detail::ClassRegistrar pageRegistrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    registry->setCapabilities(watch, {ZEBCapabilityCellularPlans});
    const KQArray plans{KQDictionary{{"carrier", "A"}}};
    KQCellularPlanTesting::setFetchedPlans(plans, true);
    // An expiry in the past avoids the first-boot wait, so the update completes as soon as the
    // version is right.
    domain()->setObjectForKey(now() - 10, "TimerExpirationDateForEnteringConfigureState");
    domain()->synchronize();
    showUpdatePage();
    becomeCompatible();
    ASSERT_TRUE(engine->updateInSetupFlowHasCompleted());
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
    KQNotificationCenter::defaultCenter().postNotificationName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
        {{VXPairedDeviceRegistryDevice, KQValue(std::static_pointer_cast<const KQObject>(device))},
         {VXPairedDeviceRegistryCompatibilityStateKey, int64_t(3)}});
    runUntilIdle();
    EXPECT_TRUE(engine->alreadyStartedPostPairingBackgroundTasks());
    // The fixture removed the sign-in class, and this run put nothing in its place. The sign-in is
    // logged as absent, and the cellular part of the tasks goes on.
    EXPECT_TRUE(log().contains("No silent sign-in: ZEBOrvaneIDSilentSignInController is absent"));
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningStarts(), 1);
    EXPECT_EQ(KQCellularPlanManager::sharedManager()->cellularPlans(), std::optional<KQArray>(plans)) << "fetched";

    // A second call in the same run stops at the flag, so the provisioning count stays at 1.
    engine->startPostPairingBackgroundTasks();
    EXPECT_TRUE(log().contains("Nothing to do here, because we already did it."));
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningStarts(), 1);

    // The next run, with the sign-in present and a watch without cellular plans.
    kq::detail::ClassRegistrar signInRegistrar(ZEBTestSilentSignIn::kqClass(), &ZEBTestSilentSignIn::create);
    KQClassTesting::ScopedClassName signInName{ZEBOrvaneIDSilentSignInControllerClassName, ZEBTestSilentSignIn::kqClass()};
    // Clears the flag that stopped the last call. The sign-in class is put in place before this,
    // and the cellular capability is taken away after it.
    engine->invalidateState();
    registry->setCapabilities(watch, {});
    runUntilIdle();
    engine->startPostPairingBackgroundTasks();
    // The background tasks have already started the sign-in. This extra call must not start
    // another, so the count is still 1.
    engine->startSilentOrvaneIDSignIn();
    EXPECT_EQ(ZEBTestSilentSignIn::starts(), 1);
    auto signIn = std::dynamic_pointer_cast<ZEBTestSilentSignIn>(engine->silentSignInController());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->pairingID, watch);
    // The engine makes itself the delegate, which is how the sign-in's reports come back to it.
    EXPECT_EQ(signIn->delegate.lock(), engine);
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningStarts(), 1) << "no cellular plans on this watch";
    engine->invalidateState();
    EXPECT_EQ(engine->silentSignInController(), nullptr);
}

// The app came back while the watch updates in setup: the first pages go under the update page, and the
// window stays hidden until that page is up. A phone already paired resumes on the finished page, whether
// or not it may pair another watch; one that is not resumes on the wrist page.
TEST_F(ZEBSetupUpdateTests, ARelaunchDuringTheUpdateHidesTheWindowUntilTheUpdatePageIsShown) {
    // Registered once for all the cases, and it has to precede run(), which creates the update
    // page by name.
    kq::detail::ClassRegistrar registrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    // The pages are listed from the bottom of the stack to the top. The pairing decides the top
    // page, and for a paired phone the completed first sync decides whether the capture page lies
    // under it.
    const struct {
        const char* name;
        bool paired, firstSyncDone;
        std::vector<std::string> pages;
    } cases[] = {
        {"not paired", false, false, {"ZEBTrovikCaptureViewController", "ZEBPathmateWristSelectionController"}},
        {"paired, may pair another", true, true, {"ZEBTrovikCaptureViewController", "ZEBSetupFinishedViewController"}},
        {"paired, may not pair another", true, false, {"ZEBSetupFinishedViewController"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry->setProperty(watch, VXDevicePropertyIsPaired, c.paired);
        QDRZizaziSetTwinSyncCompleteForTesting(c.firstSyncDone);
        runUntilIdle();
        host->updating = true;
        // A new engine, as after a relaunch, and not a reset one. It finds the update under way
        // through the host's flag.
        engine = ZEBSetupController::initWithMode(1, host);
        // The engine's navigation controller needs a window as its root here, because the window's
        // alpha is what the test watches.
        auto window = UXWindow::init();
        window->setRootViewController(engine->navigationController());
        window->makeKeyAndVisible();
        runUntilIdle();
        // A new controller has an empty request list, so what is found below was asked for by this
        // run().
        host->zizazi = QDRZizaziController::init();
        // The log grows over all the cases, so the count before the run is kept and only the
        // difference is judged.
        const size_t syncsBefore = log().count("continueTwinSync (");
        engine->run();
        // Read before the queues run. The window is hidden within run() itself, and comes back
        // with the update page during the idle run below.
        EXPECT_EQ(window->alpha(), 0);
        const auto asked = host->zizazi->requests();
        EXPECT_NE(std::find(asked.begin(), asked.end(), "begin"), asked.end()) << "a setup transaction";
        runUntilIdle();
        EXPECT_NE(engine->updateController(), nullptr);
        EXPECT_EQ(window->alpha(), 1);
        std::vector<std::string> pages;
        for (const auto& page : engine->pathmateControllers()) pages.push_back(page->className());
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(engine->mode(), 1u);
        EXPECT_EQ(log().count("continueTwinSync (") > syncsBefore, c.paired) << "the finished page goes on with the sync";
        // Ends this case's engine and its queued work, so that it cannot answer the property
        // changes of the next case.
        engine->invalidateState();
        engine.reset();
        runUntilIdle();
    }
}

// A caller may be waiting for the completion, so it has to run even when no page can be shown.
// Neither case may leave an update page behind in the engine.
TEST_F(ZEBSetupUpdateTests, WithoutAWatchOrWithoutTheUpdatePageOnlyTheCompletionRuns) {
    bool done = false;
    {
        // A class under the name that is no update page.
        KQClassTesting::ScopedClassName notAPage{ZEBSoftwareUpdateControllerClassName, UXViewController::kqClass()};
        engine->displayUpdateControllerAnimatedCompletion(false, [&] { done = true; });
    }
    EXPECT_TRUE(done) << "no update page class";
    EXPECT_EQ(engine->updateController(), nullptr);

    kq::detail::ClassRegistrar registrar(ZEBTestUpdatePage::kqClass(), &ZEBTestUpdatePage::create);
    // The real pane registers the same name first; the stand-in takes it for this test.
    KQClassTesting::ScopedClassName updateName{ZEBSoftwareUpdateControllerClassName, ZEBTestUpdatePage::kqClass()};
    // The host now answers null for the active watch. The update page class is in place this time,
    // so the missing watch is the reason for what follows.
    host->watch.reset();
    done = false;
    engine->displayUpdateControllerAnimatedCompletion(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(log().contains("Update pane in Setup flow asked to be presented by no active device!"));
    EXPECT_EQ(engine->updateController(), nullptr);
}

TEST_F(ZEBSetupUpdateTests, AForcedUpdateEndingOnAnotherPageIsLoggedAndTheAlertsAnswerTheirHandlers) {
    // No update page is shown in this test, so the engine finds another page on top when the
    // update ends. It logs that and still finishes the update.
    engine->setShouldForceSoftwareUpdateCheck(true);
    engine->updateAttemptCompleteOrUpToDate();
    runUntilIdle();
    EXPECT_FALSE(engine->shouldForceSoftwareUpdateCheck());
    EXPECT_FALSE(host->updating);
    EXPECT_EQ(asked(3), 1u);
    EXPECT_TRUE(log().contains("Unexpected Top View Controller"));
    // The first call turned the forced flag off, so the second one sends no request and the count
    // stays at 1.
    engine->updateAttemptCompleteOrUpToDate();
    runUntilIdle();
    EXPECT_EQ(asked(3), 1u) << "only while forced";

    std::vector<std::string> answers;
    // Two alerts are asked for in a row, and the first is the one found on screen. Its two actions
    // are later and then now, and the second alert's handler is never run.
    engine->promptWhetherToUpdateTrovik([&](bool now) { answers.push_back(now ? "now" : "later"); });
    engine->displayCompanionTooOldPairingFailureAlertWithDismissalHandler([&] { answers.push_back("dismissed"); });
    runUntilIdle();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(engine->navigationController()->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->actions().size(), 2u);
    // The handlers are run directly and in reverse order, so the recorded answers show which
    // action belongs to which reply.
    alert->actions()[1]->_runHandler();
    alert->actions()[0]->_runHandler();
    EXPECT_EQ(answers, (std::vector<std::string>{"now", "later"}));
}

TEST_F(ZEBSetupUpdateTests, ThePhoneTooOldAlertPrefersItsUpdateWhichOpensSoftwareUpdate) {
    // Installs an app for the settings scheme, so that the request to open it has a target and can
    // succeed.
    KQApplicationTesting::installApplication("com.orvane.settings", {"settingshost"});
    int dismissed = 0;
    engine->displayCompanionTooOldPairingFailureAlertWithDismissalHandler([&] { ++dismissed; });
    runUntilIdle();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(engine->navigationController()->presentedViewController());
    ASSERT_NE(alert, nullptr);
    auto preferred = alert->preferredAction();
    ASSERT_NE(preferred, nullptr) << "the update is the emphasised choice, not cancel";
    EXPECT_EQ(preferred->style(), UXAlertActionStyle::Default);
    // Tapped through its title like a user's choice, which also closes the alert.
    ASSERT_TRUE(alert->_tapActionTitled(preferred->title()));
    runUntilIdle();
    // Choosing the update still runs the dismissal handler, once, so the caller learns that the
    // alert is gone either way.
    EXPECT_EQ(dismissed, 1);
    const auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, KQApplicationRequestKind::OpenURL);
    EXPECT_EQ(requests[0].url, "settingshost:root=General&path=SOFTWARE_UPDATE_LINK");
    EXPECT_TRUE(requests[0].options.get("TrustedURL").boolValue()) << "the workspace's trusted open, not the plain launcher";
    EXPECT_TRUE(requests[0].succeeded);
}

}  // namespace

namespace {

// The engine creates the detector once and keeps returning it. Unlike the update page and the
// sign-in, it is kept by invalidateState().
TEST_F(ZEBSetupUpdateTests, OneDetectorServesTheWholeRun) {
    auto detector = engine->visualDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(engine->visualDetector(), detector);
    engine->invalidateState();
    EXPECT_EQ(engine->visualDetector(), detector) << "kept for the run";
    EXPECT_NE(ZEBSetupController::initWithMode(1, host)->visualDetector(), detector) << "another run, another detector";
}

// Each service reports once, in any order and from any thread: the flags follow on the main
// queue, the change is posted after every report, and the controller goes after the fourth.
TEST_F(ZEBSetupUpdateTests, SilentSignInReportsSetTheirFlagsAndReleaseTheControllerAfterTheFourth) {
    kq::detail::ClassRegistrar signInRegistrar(ZEBTestSilentSignIn::kqClass(), &ZEBTestSilentSignIn::create);
    KQClassTesting::ScopedClassName signInName{ZEBOrvaneIDSilentSignInControllerClassName, ZEBTestSilentSignIn::kqClass()};
    const KQClass* holder = KQClass::named(ZEBPaymentRegistrationControllerClassName);
    ASSERT_NE(holder, nullptr);
    // The engine reaches the payment holder through its class selector, so a class method that
    // counts is enough to see the call.
    KQClassHooks::addClassMethod(holder, "prewarmPaymentInfrastructure", [](const KQArray&) {
        ++paymentPrewarms();
        return KQValue();
    });
    int changes = 0;
    // Counts each change notification, to compare with the number of reports.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBPathmateOrvaneIDSilentSignInChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++changes; });
    engine->startSilentOrvaneIDSignIn();
    auto signIn = std::dynamic_pointer_cast<ZEBTestSilentSignIn>(engine->silentSignInController());
    ASSERT_NE(signIn, nullptr);
    struct Report {
        int64_t type;
        bool success;
    };
    // Types 0 to 3 are the four services, out of order and with one failure. Type 9 belongs to
    // none of them: its report is still posted as a change, but it does not count towards the
    // release. The controller therefore goes after the fifth report, which is the fourth service.
    const Report reports[] = {{2, true}, {0, false}, {9, true}, {3, true}, {1, true}};
    int reported = 0;
    for (const auto& r : reports) {
        SCOPED_TRACE(r.type);
        // join() means the report has been made when the thread ends. The flags change later on
        // the main queue, hence the idle run.
        std::thread([&] { engine->orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(r.type, r.success); }).join();
        runUntilIdle();
        EXPECT_EQ(changes, ++reported);
        EXPECT_EQ(engine->silentSignInController() == nullptr, reported == 5) << "released after the fourth service";
    }
    // Type 0 failed, so both of its flags stay false. It is nevertheless no longer waited for,
    // since a failure is an answer too.
    EXPECT_FALSE(engine->hasSignedInToNimbrel() || engine->silentNimbrelSignInWasSuccessful());
    EXPECT_TRUE(engine->hasSignedInToChirva() && engine->silentChirvaSignInWasSuccessful());
    EXPECT_TRUE(engine->hasSignedInToOcutel() && engine->silentOcutelSignInWasSuccessful());
    EXPECT_TRUE(engine->hasSignedInToHarvelStore() && engine->silentHarvelStoreSignInWasSuccessful());
    EXPECT_FALSE(engine->waitingForSilentNimbrelSignInToComplete() || engine->waitingForSilentChirvaSignInToComplete() ||
                 engine->waitingForSilentOcutelSignInToComplete() || engine->waitingForSilentHarvelStoreSignInToComplete());
    // The test's own pointer keeps the sign-in alive after the engine let go of it, which makes
    // the cleared delegate visible.
    EXPECT_TRUE(signIn->delegate.expired()) << "the delegate is cleared on release";
    EXPECT_EQ(paymentPrewarms(), 0) << "only a cloud success prewarms";

    // A new run: the cloud success prewarms, as the sign-in page's own flag does.
    engine->invalidateState();
    // The reset brings the waiting flags back, and the silent sign-in can be started again in this
    // run.
    EXPECT_TRUE(engine->waitingForSilentNimbrelSignInToComplete());
    engine->startSilentOrvaneIDSignIn();
    ASSERT_NE(engine->silentSignInController(), nullptr);
    engine->orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(0, true);
    runUntilIdle();
    EXPECT_TRUE(engine->hasSignedInToNimbrel());
    EXPECT_EQ(paymentPrewarms(), 1);
    // Set to false first, so that the next call is a real change. The two calls together add one
    // prewarm, from 1 to 2.
    engine->setHasSignedInToNimbrel(false);
    engine->setHasSignedInToNimbrel(true);
    EXPECT_EQ(paymentPrewarms(), 2);
    // The observer refers to a local counter, so it has to be removed before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The completion has to run in each outcome, and the flag must already hold the result at that
// point. The flag is set to true beforehand so that its fall to false can be seen.
TEST_F(ZEBSetupUpdateTests, TheCombinedStoreSaveSetsTheStoreFlagAndCompletesAlsoOnFailureOrWithoutTheSaver) {
    int completions = 0;
    // Absent: the completion runs at once with the flag NO.
    engine->setHasSignedInToHarvelStore(true);
    engine->saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(nullptr, nullptr, [&] { ++completions; });
    // Checked without an idle run, because with no saver there is nothing to wait for.
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(engine->hasSignedInToHarvelStore());
    EXPECT_TRUE(log().contains("ZEBHarvelStoreAuthController is not available"));

    kq::detail::ClassRegistrar registrar(ZEBTestStoreSave::kqClass(), &ZEBTestStoreSave::create);
    KQClassTesting::ScopedClassName storeSaveName{ZEBHarvelStoreAuthControllerClassName, ZEBTestStoreSave::kqClass()};
    // The flag is false when the loop starts. Saving with true and then with false changes it in
    // both passes, so a save that did nothing would be noticed.
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        ZEBTestStoreSave::answer() = answer;
        engine->saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(nullptr, nullptr, [&] {
            EXPECT_EQ(engine->hasSignedInToHarvelStore(), answer) << "set before the completion";
            ++completions;
        });
        runUntilIdle();
        EXPECT_EQ(engine->hasSignedInToHarvelStore(), answer);
    }
    // One completion from the absent saver and one from each of the two answers.
    EXPECT_EQ(completions, 3);
    EXPECT_TRUE(engine->waitingForSilentHarvelStoreSignInToComplete()) << "the silent flags are not touched";
    // A null completion is accepted. The saver calls what it is given without a check, so this
    // would fail if the engine passed the null on.
    engine->saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(nullptr, nullptr, nullptr);
    runUntilIdle();
}

// A demo watch gets the wireless credentials and the demo flow: no sign-in, no provisioning.
TEST_F(ZEBSetupUpdateTests, AReadyDemoWatchGetsTheWirelessCredentialsAndNoPostPairingTasks) {
    // The watch could have cellular plans, so the missing provisioning below is due to the demo
    // flow and not to a missing capability.
    registry->setCapabilities(watch, {ZEBCapabilityCellularPlans});
    runUntilIdle();
    KQNotification ready;
    ready.name = QDRZizaziWatchReadyNotification;
    // The marker under the device key is what makes this a demo watch.
    ready.userInfo.set(QDRZizaziWatchReadyDeviceKey, std::string(QDRZizaziDemoDeviceMarker));
    engine->trovikReadyForSetup(ready);
    EXPECT_TRUE(engine->isMoRAVAFlow());
    const auto requests = host->zizazi->requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "demoWirelessCredentials"), requests.end());
    // The normal ready path would start these tasks, and the demo flow leaves both of them out.
    EXPECT_FALSE(engine->alreadyStartedPostPairingBackgroundTasks() || engine->hasStartedSilentOrvaneIDSignIn());
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningStarts(), 0);
    // Another ready watch in the same run stays in the demo flow.
    ready.userInfo = {};
    // The notification no longer carries the marker. The demo flow, once entered, still holds for
    // the run, so the tasks stay unstarted.
    engine->trovikReadyForSetup(ready);
    EXPECT_FALSE(engine->alreadyStartedPostPairingBackgroundTasks());
}

}  // namespace
