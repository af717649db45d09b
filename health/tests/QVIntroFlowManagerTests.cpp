// The introduction flow: its four steps in order, the emergency-contact
// consolidation rules, its alert and learn-more page, and dismissing.

#include <gtest/gtest.h>

#include "health/IntroFlow/QVContactConsolidationController.h"
#include "health/IntroFlow/QVIntroFlowManager.h"
#include "health/IntroFlow/QVSplashScreenViewController.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowPages.h"
#include "health/tests/QVDataListTestSupport.h"
#include "health/tests/QVMedicalIDTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/kits/healthinterface/XJMedicalIDDataSOS.h"
#include "platform/kits/sos/SOSContactsTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXView.h"

namespace {

// Drives the introduction flow, and the consolidation controller on its own, then checks what is
// presented, what is stored and when the flow counts as over. The steps decide from preferences,
// device capabilities, the SOS manager and the stored contacts whether they have anything to show,
// so a test arranges that state before it starts the flow. Screens are presented on the shared
// root controller, which makes its presented controller the sign of the step that is up. Work may
// be queued, so most checks follow a runUntilIdle().
class QVIntroFlowManagerTest : public KQTestEnvironment {
protected:
    // Leaves the first run marked complete and telephony on. A test that changes nothing else
    // therefore gets past the first-run step, and reaches the consolidation alert as soon as one
    // contact is stored. A test about the first run has to remove the completion key again.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
        KQDeviceTesting::setCapability("telephony", true);
    }
    // The diagnostics question answered: the last step has nothing to show.
    static void answerDataCollection() { KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), true); }
    // The class is looked up by name and the instance is kept in a static, so one object serves
    // the whole process. The first call has to come while the SOS library is present; later calls
    // no longer need the lookup. The cast must succeed, because its result is dereferenced.
    static SOSManager& sos() {
        static auto manager = std::dynamic_pointer_cast<SOSManager>(KQClass::named("SOSManager")->create());
        return *manager;
    }
    // Drains the queue after starting, so that the caller sees the first step that stays on
    // screen, or a finished flow. A test that must see the state straight after startIntroFlow()
    // calls the manager itself.
    std::shared_ptr<QVIntroFlowManager> start() {
        auto manager = QVIntroFlowManager::initWithProfileRootViewController(profile, root);
        manager->startIntroFlow();
        runUntilIdle();
        return manager;
    }
    // The phone number matters more than the name here: the merge test repeats +15550001 under
    // another name to get a duplicate.
    void saveMedicalIDWithContact() {
        auto medicalID = _XJMedicalIDData::init();
        medicalID->emergencyContacts = {{"Ann", "+15550001", "sister"}};
        QVTestStoreMedicalID(profile->healthStore(), medicalID);
    }
    XJMedicalIDDataRef storedMedicalID() { return QVTestStoredMedicalID(profile->healthStore()); }
    // Null when root presents nothing and also when it presents something other than an alert, so
    // one assertion on it covers both.
    std::shared_ptr<UXAlertController> alert() const { return std::dynamic_pointer_cast<UXAlertController>(root->presentedViewController()); }

    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> root = UXViewController::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
};

// Gives the steps their reasons to pass: the first run is complete from SetUp, messaging is
// already allowed and the diagnostics question is answered. The splash step needs no arranging, as
// there is no screen for the current version.
TEST_F(QVIntroFlowManagerTest, WithNothingToShowEveryStepCompletesInsideStart) {
    sos().setAllowedToMessageSOSContacts(true);
    answerDataCollection();
    auto manager = QVIntroFlowManager::initWithProfileRootViewController(profile, root);
    ASSERT_EQ(manager->remainingComponents().size(), 4u);
    // Read before the start, while the four steps are still waiting; the position in the list is
    // the order they run in. Afterwards the list is empty and could no longer show it.
    EXPECT_TRUE(std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(manager->remainingComponents()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSplashScreenIntroFlowComponent>(manager->remainingComponents()[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVContactConsolidationIntroFlowComponent>(manager->remainingComponents()[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVDataCollectionIntroFlowComponent>(manager->remainingComponents()[3]));
    manager->startIntroFlow();
    // Checked before the queue is drained: with nothing to show, the flow has to finish inside
    // startIntroFlow() and not on a later turn.
    EXPECT_FALSE(manager->isIntroFlowInProgress());
    EXPECT_TRUE(manager->remainingComponents().empty());
    // Drained now to catch a screen that a step might have queued instead of presenting at once.
    runUntilIdle();
    EXPECT_FALSE(root->presentedViewController());
}

// Runs the consolidation controller without the manager, one row per rule. There are three
// outcomes: it completes with messaging allowed, it shows the alert and leaves the permission off
// until the answer, or, without the library, it completes, changes nothing and logs an error.
TEST_F(QVIntroFlowManagerTest, TheConsolidationRulesDecideWhetherTheAlertShows) {
    struct Case {
        const char* name;
        // Telephony and a watch with SOS are alternatives, and so are the Medical ID contacts and
        // the older SOS contacts: one of each pair is enough for the alert.
        bool allowed, telephony, watchSOS, medicalIDContact, legacy, libraryPresent;
        const char* alertBody;  // none: no alert
        bool allowedAfter;
    };
    // The second row has contacts on both sides but neither a phone nor a watch for SOS, so it
    // shows nothing. The two alert rows fill one list each. The text follows the device: with
    // telephony false and watchSOS true it names the watch.
    const Case cases[] = {
        {"already allowed", true, true, false, true, true, true, nullptr, true},
        {"no emergency SOS anywhere", false, false, false, true, true, true, nullptr, true},
        {"nothing to merge", false, true, false, false, false, true, nullptr, true},
        {"older contacts on a phone", false, true, false, false, true, true, "The emergency contacts of your Medical ID and of Emergency SOS are now one list.", false},
        {"Medical ID contacts, watch only", false, false, true, true, false, true, "The emergency contacts of your Medical ID and of Emergency SOS on your watch are now one list.", false},
        {"library absent", false, true, false, false, true, false, nullptr, false},
    };
    for (const auto& c : cases) {
        // The rows share one profile, so the store and the Medical ID are emptied first. Ann,
        // saved for the second row, would otherwise make the third row, "nothing to merge", show
        // an alert. The queue is drained so that the deletion is over before a new Medical ID is
        // saved.
        XJHealthStoreTesting::resetDatabase();
        XJDeleteMedicalIDData(profile->healthStore(), [](bool, KQErrorRef) {});
        runUntilIdle();
        sos().setAllowedToMessageSOSContacts(c.allowed);
        KQDeviceTesting::setCapability("telephony", c.telephony);
        XJHealthStoreTesting::setPairedWatch(c.watchSOS);
        XJHealthStoreTesting::setPairedWatchSOSMode(c.watchSOS);
        if (c.medicalIDContact) saveMedicalIDWithContact();
        // Both branches spell out the vector type because a bare braced list cannot be an operand
        // of the conditional operator.
        SOSContactsTesting::setLegacyContacts(c.legacy ? std::vector<SOSContact>{{"Old", "+15559999"}} : std::vector<SOSContact>{});
        SOSContactsTesting::setLibraryPresent(c.libraryPresent);
        // Starts the badge at 1, so that a badge cleared by the step (0) can be told from one it
        // left alone (1).
        profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(1), QVEmergencySOSNotificationDomain, [](bool, KQErrorRef) {});
        runUntilIdle();

        // Opened after the arranging and created anew for each row, so an error found in it
        // belongs to this row's run.
        KQLogCapture capture;
        bool completed = false;
        auto controller = QVContactConsolidationController::initWithProfilePresentingViewController(profile, root);
        controller->presentContactConsolidationAlertWithCompletionHandler([&] { completed = true; });
        runUntilIdle();
        // Put back as soon as the step has run, so the absence does not reach the next row or a
        // later test.
        SOSContactsTesting::setLibraryPresent(true);
        // Completion and alert exclude each other at this point: while the alert waits for an
        // answer, the handler must not have been called.
        EXPECT_EQ(completed, c.alertBody == nullptr) << c.name;
        EXPECT_EQ(sos().isAllowedToMessageSOSContacts(), c.allowedAfter) << c.name;
        if (c.alertBody) {
            ASSERT_TRUE(alert()) << c.name;
            EXPECT_EQ(alert()->message(), c.alertBody) << c.name;
            EXPECT_TRUE(controller->isPresentingConsolidationAlert());
            // Takes the alert away without choosing a button, which frees root for the next row.
            // The permission has been checked before this.
            root->dismissViewControllerAnimatedCompletion(false, nullptr);
            runUntilIdle();
        } else {
            EXPECT_FALSE(root->presentedViewController()) << c.name;
        }
        // Starting from -1 makes a callback that never ran fail the comparison, since the expected
        // values are 0 and 1. A missing badge counts as 0. "Nothing to merge" expects 0, while the
        // rows with an alert and the row without the library keep their 1.
        int64_t badge = -1;
        profile->healthStore()->badgeForDomainCompletion(QVEmergencySOSNotificationDomain, [&](XJBadgeRef b, KQErrorRef) { badge = b ? b->count() : 0; });
        runUntilIdle();
        // The badge is cleared whenever the step ends without the alert, unless the library is absent.
        EXPECT_EQ(badge, c.alertBody || !c.libraryPresent ? 1 : 0) << c.name;
        // Tested in both directions: the row without the library must log this exact text as an
        // error, and the other rows must not.
        bool logged = false;
        for (const auto& line : capture.linesAtLevel(KQLogLevel::Error)) logged |= line.fullText == "Unable to find class SOSManager";
        EXPECT_EQ(logged, !c.libraryPresent) << c.name;
    }
}

// Goes from the alert to the learn-more page, back to the alert and then to OK. Messaging was not
// allowed beforehand, so the flow passes the first two steps and stops at the consolidation.
TEST_F(QVIntroFlowManagerTest, LearnMoreComesBackToTheAlertAndOnlyOKMerges) {
    saveMedicalIDWithContact();
    // The second entry has Ann's number under a different name. Duplicates are recognised by
    // number, so one contact from the Medical ID and two older ones give a list of two, not three,
    // with +15559999 in second place.
    SOSContactsTesting::setLegacyContacts({{"Old", "+15559999"}, {"Ann again", "+15550001"}});
    auto manager = start();
    ASSERT_TRUE(manager->isIntroFlowInProgress());
    ASSERT_TRUE(std::dynamic_pointer_cast<QVContactConsolidationIntroFlowComponent>(manager->currentComponent()));

    manager->dismissPathmate();  // not the first-run step: nothing happens
    runUntilIdle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Emergency Contacts Combined");

    ASSERT_TRUE(alert()->_tapActionTitled("Learn More"));
    runUntilIdle();
    auto navigation = std::dynamic_pointer_cast<UXNavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    auto learnMore = std::dynamic_pointer_cast<QVContactConsolidationLearnMoreViewController>(navigation->topViewController());
    ASSERT_TRUE(learnMore);
    // Loads the view here, so that the checks on the title, the text and the button do not depend
    // on the presentation having done so.
    learnMore->loadViewIfNeeded();
    EXPECT_EQ(learnMore->navigationItem()->title(), "Emergency Contacts");
    EXPECT_FALSE(learnMore->textView()->isEditable());
    auto done = learnMore->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Done");
    // Stands in for a tap on Done. Closing the page answers nothing: the alert has to return, with
    // the flow still in progress and the permission still off.
    learnMore->dismissButtonPressed();
    runUntilIdle();
    ASSERT_TRUE(alert()) << "the same question again";
    EXPECT_TRUE(manager->isIntroFlowInProgress());
    EXPECT_FALSE(sos().isAllowedToMessageSOSContacts());

    ASSERT_TRUE(alert()->_tapActionTitled("OK"));
    runUntilIdle();
    EXPECT_TRUE(sos().isAllowedToMessageSOSContacts());
    EXPECT_TRUE(KQUserDefaults::standardUserDefaults()->boolForKey(XJUILegacySOSContactsExistKey));
    // Read back from the health store, so the check covers the saved list and not just an object
    // in memory.
    auto stored = storedMedicalID();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->emergencyContacts.size(), 2u);
    EXPECT_EQ(stored->emergencyContacts[1].phoneNumber, "+15559999");
    // The data-collection request follows and the flow is over once it is up.
    EXPECT_FALSE(manager->isIntroFlowInProgress());
}

TEST_F(QVIntroFlowManagerTest, TheFirstRunStepEndsThroughDismissPathmateAndDismissAllDropsTheRest) {
    // Undoes the completion key from SetUp so that the first run can show. The force switch is
    // turned on as well, so that its clearing during the start can be observed.
    KQUserDefaults::standardUserDefaults()->removeObjectForKey(kXJInternalSettingsKeyCompletePathmate);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyForcePathmate);
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    // Silences the consolidation and data-collection steps, so that the end of the first run is
    // also the end of the flow.
    sos().setAllowedToMessageSOSContacts(true);
    answerDataCollection();
    auto manager = start();
    ASSERT_TRUE(manager->isIntroFlowInProgress());
    EXPECT_FALSE(KQUserDefaults::standardUserDefaults()->boolForKey(kXJInternalSettingsKeyForcePathmate)) << "an internal install clears the force switch";
    auto pathmate = std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(manager->currentComponent());
    ASSERT_TRUE(pathmate);
    ASSERT_TRUE(pathmate->pathmateNavigationController());
    // Compares the controllers themselves: what root presents has to be the very navigation
    // controller the component hands out.
    EXPECT_EQ(root->presentedViewController(), pathmate->pathmateNavigationController());
    EXPECT_TRUE(std::dynamic_pointer_cast<QVPathmateFlowOnboardingViewController>(pathmate->pathmateNavigationController()->topViewController()));

    manager->dismissPathmate();
    runUntilIdle();
    // Ending the first run also marks the current splash version, although no splash screen was
    // shown.
    EXPECT_EQ(XJSplashScreenViewController::markedSplashScreenVersion(), QVSplashScreenVersion);
    EXPECT_FALSE(manager->isIntroFlowInProgress()) << "the other steps had nothing to show";
    EXPECT_FALSE(root->presentedViewController());

    // Again, dismissing everything while the first run shows.
    auto again = start();
    // The first run shows again although it was dismissed above, so a dismissal alone does not
    // keep it away. Holding the component here keeps it alive after dismissAll() empties the list,
    // so that its completion can still be fired late.
    auto late = std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(again->currentComponent());
    ASSERT_TRUE(late);
    again->dismissAll();
    runUntilIdle();
    EXPECT_FALSE(again->isIntroFlowInProgress());
    EXPECT_TRUE(again->remainingComponents().empty());
    EXPECT_FALSE(root->presentedViewController());
    late->dismissPathmate();  // its late completion starts nothing
    runUntilIdle();
    EXPECT_FALSE(again->isIntroFlowInProgress());
}

// Leaves the diagnostics question open, so the last step is the one with something to show. The
// step ends when the request is presented, not when it is answered: the flow is already over while
// the request is still on screen.
TEST_F(QVIntroFlowManagerTest, TheDataCollectionStepCompletesOnceTheRequestIsUp) {
    sos().setAllowedToMessageSOSContacts(true);
    // Checked first, so that a wrong arrangement fails here and is not mistaken for a fault in the
    // flow.
    ASSERT_TRUE(QVFitnessDiagnosticsRequestViewController::needsRequestedPermission());
    auto manager = start();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVFitnessDiagnosticsRequestViewController>(root->presentedViewController()));
    EXPECT_FALSE(manager->isIntroFlowInProgress());
}

TEST_F(QVIntroFlowManagerTest, TheSplashScreenIsReadyButNeverShown) {
    // No screen comes back for the current version, which is why the splash step passes straight
    // through in the other tests.
    EXPECT_FALSE(QVSplashScreenViewController::splashScreenForSplashScreenVersion(QVSplashScreenVersion));
    // The lookup gives no instance to examine, so a local subclass is created directly. Nothing
    // presents it either, so viewDidLoad() is called by hand before the title and items are read.
    struct Screen : QVSplashScreenViewController {};
    auto screen = std::make_shared<Screen>();
    screen->viewDidLoad();
    EXPECT_EQ(screen->titleText(), "Welcome to Rivora");
    ASSERT_EQ(screen->items().size(), 3u);
    EXPECT_EQ(screen->items()[1]->title(), "Heart Rate");
    EXPECT_EQ(screen->items()[2]->fullDescription(), "Your health data stays up to date on all your devices signed in to Nimbrel.");
}

}  // namespace
