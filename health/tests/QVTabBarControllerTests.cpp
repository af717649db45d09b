// The tab bar controller: refused reselection, badges per domain, recorded
// and restored tab switches, chains from level locators, the restoration
// hand-over, and every step of the export flow.

#include <gtest/gtest.h>

#include "health/Models/Export/QVExportManager.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXView.h"

namespace {

// A tab root screen that takes part in user activities.
class TabScreen : public UXViewController, public QVUserActivityResponder {
    KQ_CLASS(TabScreen, UXViewController)

public:
    // The constructor is protected, so `std::make_shared` could not reach it; the object is
    // created with `new` inside the class instead.
    static std::shared_ptr<TabScreen> init() { return std::shared_ptr<TabScreen>(new TabScreen()); }
    // The screen counts as a responder but keeps nothing: changes are ignored and a transition
    // answers null. Tests only compare its identity, to see which tab an activity was recorded
    // for.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override { return nullptr; }

protected:
    TabScreen() = default;
};

// An export run the test finishes by hand.
class ScriptedExport : public QVExportManager {
    KQ_CLASS(ScriptedExport, QVExportManager)

public:
    static std::shared_ptr<ScriptedExport> init() { return std::shared_ptr<ScriptedExport>(new ScriptedExport()); }
    // Stores the completion and returns without calling it, so the export stays in progress until
    // the test calls `finish`. A later run replaces the stored completion.
    void createExportFileWithCompletion(Completion completion) override {
        ++runs;
        completion_ = std::move(completion);
    }
    void cancelCurrentExport() override { ++cancels; }
    // Counts the call and then runs the real cleanup, so the controller gets a genuine result and
    // error.
    bool cleanupExportFilesWithError(KQErrorRef* error) override {
        ++cleanups;
        return QVExportManager::cleanupExportFilesWithError(error);
    }
    // Answers from a background queue, as the real run does.
    void finish(std::optional<std::string> url) {
        // Copied, not moved, so the completion is still there for a second `finish`, which the
        // last test needs. The block captures its own copies and does not touch this object from
        // the background queue.
        auto completion = completion_;
        KQQueue::global()->async([completion, url] { completion(url, nullptr); });
    }
    // The counters run for the whole test and are not reset between exports. A value that is still
    // 1 after a second export means that the second one added nothing.
    int runs = 0, cancels = 0, cleanups = 0;

protected:
    ScriptedExport() = default;

private:
    Completion completion_;
};

std::shared_ptr<QVProfile> keptProfile() {
    // The record counter keeps its context for the life of the process, as the app's does.
    static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>();
    // The vector is created with `new` and never freed, so no profile in it is destroyed, not even
    // when statics are torn down at exit. Each call still makes a new profile, so tests do not
    // share one.
    forLife->push_back(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    return forLife->back();
}

// Fixture with a tab bar of four tabs that the tests address by index: 0 is Today, 1 is the data
// screen inside a navigation controller, 2 is a plain screen that takes no part in user
// activities, and 3 is Medical ID, which refuses a double tap. Exports are presented from Today.
class QVTabBarControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = keptProfile();
        exporter = ScriptedExport::init();
        tabs = QVTabBarController::_initWithProfileExportManager(profile, exporter);
        today = TabScreen::init();
        data = TabScreen::init();
        medicalID = TabScreen::init();
        dataNavigation = UXNavigationController::initWithRootViewController(data);
        plain = UXViewController::init();
        presenter = today;
        tabs->setViewControllersAnimated({today, dataNavigation, plain, medicalID}, false);
        tabs->setNoDoubleTapViewController(medicalID);
        // The tab bar already has its tabs when it becomes the root of the activity manager and
        // recording is switched on, so what a test finds recorded starts from this finished setup.
        profile->userActivityManager()->setRootViewController(tabs);
        profile->userActivityManager()->setRecordActivities(true);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Null has two meanings here: nothing is presented, or what is presented is no alert, such as
    // the share sheet.
    std::shared_ptr<UXAlertController> shownAlert() const {
        return std::dynamic_pointer_cast<UXAlertController>(presenter->presentedViewController());
    }
    // Confirms the export from the presenter and gives the progress alert.
    std::shared_ptr<UXAlertController> startExport() {
        // Walks the first two steps of the flow: the question, then the tap on yes, which starts
        // the run and replaces the question with the progress alert. A missing question gives
        // null, so callers assert the result before they use it.
        tabs->verifyExportWithPresentingViewController(presenter);
        runUntilIdle();
        auto confirm = shownAlert();
        EXPECT_TRUE(confirm && confirm->title() == QVLocalizedString("EXPORT_TITLE") &&
                    confirm->message() == QVLocalizedString("EXPORT_PROMPT"));
        if (!confirm) return nullptr;
        EXPECT_TRUE(confirm->_tapActionTitled(QVLocalizedString("EXPORT_YES")));
        runUntilIdle();
        return shownAlert();
    }
    // Null when nothing has been recorded. A recorded tab whose screen takes no part gives the
    // shared empty responder instead, so the two cases can be told apart.
    std::shared_ptr<QVUserActivityResponder> currentResponder() const {
        auto node = profile->userActivityManager()->currentNode();
        return node ? node->responder() : nullptr;
    }
    // Covers the controller's state and the background task only. Whether the export's files were
    // removed is checked separately through `exporter->cleanups`.
    void expectCleanedUp() {
        EXPECT_FALSE(tabs->exportInProgress());
        EXPECT_EQ(tabs->exportResult(), 0u);
        EXPECT_EQ(tabs->backgroundTask(), UXBackgroundTaskInvalid);
        EXPECT_TRUE(UXApplicationTesting::backgroundTasks().empty());
    }

    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<ScriptedExport> exporter;
    std::shared_ptr<QVTabBarController> tabs;
    std::shared_ptr<TabScreen> today, data, medicalID;
    std::shared_ptr<UXNavigationController> dataNavigation;
    std::shared_ptr<UXViewController> plain;
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> presenter;
};

TEST_F(QVTabBarControllerTest, OnlyTheSelectedNoDoubleTapTabIsRefused) {
    EXPECT_TRUE(tabs->_tapTabAtIndex(0)) << "the selected Today tab again";
    // The first tap on index 3 selects Medical ID and is allowed; the second finds it selected and
    // is refused. Both conditions must hold, which is why Today may be tapped again while
    // selected.
    EXPECT_TRUE(tabs->_tapTabAtIndex(3)) << "Medical ID not yet selected";
    EXPECT_FALSE(tabs->_tapTabAtIndex(3)) << "Medical ID reselected";
    EXPECT_EQ(tabs->selectedViewController(), medicalID);
    EXPECT_TRUE(tabs->_tapTabAtIndex(1));
}

TEST_F(QVTabBarControllerTest, BadgesFollowTheirDomainAndAFailureLeavesTheBadge) {
    auto setStoreBadge = [&](int64_t count, int64_t domain) {
        profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(count), domain, nullptr);
        runUntilIdle();
    };
    auto badgeOf = [&](size_t index) { return tabs->tabBarItemForViewController(tabs->viewControllers()[index])->badgeValue(); };
    // Mind the argument order: the helper takes count then domain, while the controller's setter
    // takes domain then tab index. So domain 3 holds 2 and is shown on tab 1, and domain 0 holds 5
    // and is assigned to tab 6, which does not exist yet with four tabs.
    setStoreBadge(2, 3);
    setStoreBadge(5, 0);
    tabs->setBadgeNotificationDomainForTabAtIndex(3, 1);
    tabs->setBadgeNotificationDomainForTabAtIndex(0, 6);
    runUntilIdle();
    EXPECT_EQ(badgeOf(1), "2");
    EXPECT_EQ(tabs->tabIndicesToNotificationDomains().at(6), 0) << "kept beyond the tabs";

    std::vector<std::shared_ptr<UXViewController>> seven(tabs->viewControllers());
    // Four tabs and three more make seven, so index 6 now exists. Its domain was remembered when
    // it was assigned, and the badge appears without being assigned again.
    for (int i = 0; i < 3; ++i) seven.push_back(UXViewController::init());
    tabs->setViewControllersAnimated(seven, false);
    runUntilIdle();
    EXPECT_EQ(badgeOf(6), "5") << "shown once that many tabs exist";

    // The store is changed first and the notification then makes the tab bar read its badges anew.
    // A count of 0 gives no badge value at all, not the text "0".
    setStoreBadge(0, 3);
    KQNotificationCenter::defaultCenter().postNotificationName(QVNotificationManagerBadgesDidUpdateNotificationName);
    runUntilIdle();
    EXPECT_EQ(badgeOf(1), std::nullopt) << "the zero badge clears";

    // Domain 3 now holds 4, and tab 6 is pointed at it while the next badge call fails. A
    // successful read would show "4"; the failure leaves the "5" from before and writes one log
    // line.
    setStoreBadge(4, 3);
    XJHealthStoreTesting::failNext(XJStoreCall::Badge, XJHealthStoreTesting::databaseInaccessibleError());
    tabs->setBadgeNotificationDomainForTabAtIndex(3, 6);
    runUntilIdle();
    EXPECT_EQ(badgeOf(6), "5");
    EXPECT_EQ(log().count("Error updating badge: "), 1u);
}

TEST_F(QVTabBarControllerTest, SwitchesAreRecordedBelowTheTabCountOnly) {
    auto manager = profile->userActivityManager();
    tabs->_tapTabAtIndex(1);
    EXPECT_EQ(currentResponder(), std::static_pointer_cast<QVUserActivityResponder>(data)) << "a navigation root stands for its tab";
    const KQArray chain = manager->_activityChain();
    ASSERT_EQ(chain.count(), 3u) << "the tab bar's change, the switch, the tab's change";
    EXPECT_EQ(chain[1].dictionaryValue().get(QVTabBarSetTabActivityKey).integerValue(), 1);

    // With four tabs the valid indices are 0 to 3. Index 4 is the first one outside, so nothing is
    // recorded and the data screen stays the current responder.
    tabs->addActivityForSwitchToIndex(4);
    EXPECT_EQ(currentResponder(), std::static_pointer_cast<QVUserActivityResponder>(data));
    tabs->_tapTabAtIndex(2);
    EXPECT_EQ(currentResponder(), QVEmptyUserActivityResponder::emptyUserActivityResponder()) << "a screen that takes no part";
}

TEST_F(QVTabBarControllerTest, RestoredTransitionsSelectTheTabOrAnswerTheEmptyResponder) {
    const auto empty = QVEmptyUserActivityResponder::emptyUserActivityResponder();
    // Without the tab key the transition selects nothing, and Today stays selected.
    EXPECT_EQ(tabs->applyTransitionActivity(KQDictionary{{"other", 1}}), empty);
    EXPECT_EQ(tabs->selectedViewController(), today);
    EXPECT_EQ(tabs->applyTransitionActivity(KQDictionary{{QVTabBarSetTabActivityKey, 9}}), empty) << "no such tab";

    EXPECT_EQ(tabs->applyTransitionActivity(KQDictionary{{QVTabBarSetTabActivityKey, 3}}),
              std::static_pointer_cast<QVUserActivityResponder>(medicalID));
    EXPECT_EQ(tabs->selectedViewController(), medicalID);
    EXPECT_EQ(currentResponder(), std::static_pointer_cast<QVUserActivityResponder>(medicalID)) << "recorded";
    // Index 2 is a valid tab, so it is selected, but its screen is no responder and the answer is
    // the empty one. An empty answer therefore does not by itself mean that the switch failed.
    EXPECT_EQ(tabs->applyTransitionActivity(KQDictionary{{QVTabBarSetTabActivityKey, 2}}), empty);
    EXPECT_EQ(tabs->selectedViewController(), plain);
}

TEST_F(QVTabBarControllerTest, LevelLocatorChainsAndTheRestorationHandOver) {
    // Each level gives two activities, an empty change and then the switch to its index. One
    // locator makes 2 entries and three make 6; the 9 is turned into a switch like the others,
    // because the chain is built without looking at any tabs.
    EXPECT_EQ(QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{2}, 0),
              (KQArray{KQDictionary(), KQDictionary{{QVTabBarSetTabActivityKey, 2}}}));
    EXPECT_EQ(QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{1, 9, 0}, 0).count(), 6u);

    tabs->_tapTabAtIndex(3);
    UXStateCoder coder;
    tabs->encodeRestorableStateWithCoder(coder);
    EXPECT_EQ(coder.decodeIntegerForKey(QVUserActivityVersionKey), QVUserActivityVersion);
    EXPECT_EQ(coder.decodeArrayForKey(QVUserActivityBreadcrumbArrayKey).count(), 3u);

    // Moves away from Medical ID after encoding, so that finding it selected again can only be the
    // work of the decoding.
    tabs->_tapTabAtIndex(0);
    tabs->decodeRestorableStateWithCoder(coder);
    EXPECT_EQ(tabs->selectedViewController(), medicalID);
    EXPECT_FALSE(profile->userActivityManager()->recordActivities()) << "off until the tab bar appears";
    tabs->viewDidAppear(false);
    EXPECT_TRUE(profile->userActivityManager()->recordActivities());
    EXPECT_EQ(tabs->restorationIdentifier(), "QVUserActivityRestorationIdentifier");
}

TEST_F(QVTabBarControllerTest, AFinishedExportIsSharedWithElevenExclusionsAndCleanedUpAfterTheSheet) {
    auto progress = startExport();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->title(), QVLocalizedString("EXPORT_PREPARING_TITLE"));
    EXPECT_EQ(progress->message(), QVLocalizedString("EXPORT_PREPARING_MESSAGE"));
    EXPECT_TRUE(tabs->exportInProgress());
    EXPECT_EQ(UXApplicationTesting::backgroundTasks(), std::vector<std::string>{"Export"});
    EXPECT_EQ(exporter->runs, 1);

    // The completion travels through a background queue, so nothing has changed until
    // `runUntilIdle` has let it arrive and the share sheet has replaced the progress alert.
    exporter->finish("file:///tmp/export.zip");
    runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<UXActivityViewController>(presenter->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_EQ(sheet->activityItems()[0].fileURL, "file:///tmp/export.zip");
    EXPECT_EQ(sheet->activityItems()[0].subject, QVLocalizedString("EXPORT_SUBJECT"));
    // Vectors compare in order, so the exclusions must match in sequence as well as in content.
    EXPECT_EQ(sheet->excludedActivityTypes(),
              (std::vector<std::string>{QVCareShareExtensionIdentifier, UXActivityTypePostToFriendsNetwork, UXActivityTypePostToMicroblog,
                                        UXActivityTypePostToRegionalMicroblog, UXActivityTypePrint, UXActivityTypeAssignToContact,
                                        UXActivityTypeSaveToCameraRoll, UXActivityTypeAddToReadingList, UXActivityTypePostToPhotoSharing,
                                        UXActivityTypePostToVideoSharing, UXActivityTypePostToMessagingMicroblog}));
    EXPECT_TRUE(tabs->exportInProgress()) << "until the sheet finishes";
    EXPECT_EQ(exporter->cleanups, 0);

    // The files are removed only now: the sheet was still handing out the file's URL, so an
    // earlier cleanup would have taken the file away from the chosen activity.
    EXPECT_TRUE(sheet->_completeWithActivityType(UXActivityTypeMail));
    runUntilIdle();
    expectCleanedUp();
    EXPECT_EQ(exporter->cleanups, 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(QVTabBarControllerTest, CancellingTheProgressAlertCancelsTheRunOrSharesWhatJustFinished) {
    auto progress = startExport();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->_tapActionTitled(QVLocalizedString("CANCEL")));
    runUntilIdle();
    EXPECT_EQ(exporter->cancels, 1);
    auto cancelling = shownAlert();
    ASSERT_TRUE(cancelling);
    EXPECT_EQ(cancelling->title(), QVLocalizedString("EXPORT_CANCELING_TITLE"));
    EXPECT_EQ(cancelling->message(), std::nullopt);
    // The cancelling alert offers no action. It stays until the run reports back, and the late URL
    // is then dropped instead of shared.
    EXPECT_TRUE(cancelling->actions().empty());
    exporter->finish("file:///tmp/late.zip");
    runUntilIdle();
    expectCleanedUp();
    EXPECT_EQ(presenter->presentedViewController(), nullptr) << "the cancelling alert goes, nothing is shared";

    // The export finishes as the user taps: the tap lands after the completion reached the main queue.
    progress = startExport();
    ASSERT_TRUE(progress);
    exporter->finish("file:///tmp/export.zip");
    // Only a moment of time passes, enough for the completion to reach the main queue. Running
    // until idle would already have replaced the progress alert with the share sheet, and there
    // would be no cancel left to tap.
    advance(0.001);
    KQQueue::main()->async([progress] { progress->_tapActionTitled(QVLocalizedString("CANCEL")); });
    runUntilIdle();
    // Still the 1 from the first half of the test: a tap after the export has finished must not
    // cancel the run.
    EXPECT_EQ(exporter->cancels, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<UXActivityViewController>(presenter->presentedViewController())) << "shared";
    EXPECT_EQ(log().count("already presents"), 0u) << "shared once";
}

TEST_F(QVTabBarControllerTest, AnExportWithoutDataSaysSoAndLeavesNoBackgroundTask) {
    ASSERT_TRUE(startExport());
    // No URL and no error is how a run reports that there was nothing to export.
    exporter->finish(std::nullopt);
    runUntilIdle();
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    // The first question uses the same title, so it is the message that shows this is a different
    // alert. The state is already cleaned up while this alert is still on screen.
    EXPECT_EQ(alert->title(), QVLocalizedString("EXPORT_TITLE"));
    EXPECT_EQ(alert->message(), QVLocalizedString("EXPORT_NO_DATA"));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
    expectCleanedUp();
}

TEST_F(QVTabBarControllerTest, TheBackgroundTaskExpiresWithItsLine) {
    ASSERT_TRUE(startExport());
    // Expiry ends the background task but not the export: the task identifier becomes invalid
    // while `exportInProgress` stays true.
    const auto outcome = UXSession::play(R"([{"step": "expireBackgroundTasks"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(log().count("Background handler called. Not running background tasks anymore."), 1u);
    EXPECT_EQ(tabs->backgroundTask(), UXBackgroundTaskInvalid);
    EXPECT_TRUE(UXApplicationTesting::backgroundTasks().empty());
    EXPECT_TRUE(tabs->exportInProgress()) << "the export itself runs on";
}

TEST_F(QVTabBarControllerTest, AnExportFinishingWithNothingPresentedCleansUpAndTheNextRuns) {
    auto progress = startExport();
    ASSERT_TRUE(progress);
    // Takes the progress alert away without going through its cancel action, so the controller
    // still believes an export is running. When the file arrives there is no alert to replace, and
    // the controller must tidy up without a share sheet to trigger it.
    presenter->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    exporter->finish("file:///tmp/export.zip");
    runUntilIdle();
    expectCleanedUp();
    EXPECT_EQ(exporter->cleanups, 1) << "its files removed";
    EXPECT_EQ(log().count("Export finished while nothing is presented"), 1u);

    ASSERT_TRUE(startExport());
    exporter->finish("file:///tmp/second.zip");
    runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<UXActivityViewController>(presenter->presentedViewController()));
}

TEST_F(QVTabBarControllerTest, TheTwoInvalidStatesAreAssertions) {
    auto progress = startExport();
    ASSERT_TRUE(progress);
    progress->_tapActionTitled(QVLocalizedString("CANCEL"));
    // The loop has not run since the first tap, so the alert's action can still be tapped.
    // Cancelling a run that is already being cancelled is the first invalid state.
    EXPECT_THROW(progress->_tapActionTitled(QVLocalizedString("CANCEL")), KQAssertionFailure);
    runUntilIdle();
    // The scripted run was never finished, so the state is reset by hand and the alert dismissed;
    // the second half needs to start a fresh export.
    tabs->_cleanUpExport();
    presenter->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    ASSERT_TRUE(startExport());
    exporter->finish("file:///tmp/a.zip");
    exporter->finish("file:///tmp/b.zip");
    // `finish` only queues its completion, so both calls return normally and the exception comes
    // out of the loop that runs them. A second result for the same run is the second invalid
    // state.
    EXPECT_THROW(runUntilIdle(), KQAssertionFailure);
}

}  // namespace
