// The tab-visit tracker on a headless tab bar under the virtual clock: the
// state table, duration buckets, page keys, scroll marks, reselection and
// what reaches the metrics service.

#include <gtest/gtest.h>

#include "fitness/shell/QYNavigationTracker.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Stand-ins with the class names the reselection rule looks for.
class QYAchievementDetailViewController : public UXViewController {
    KQ_CLASS(QYAchievementDetailViewController, UXViewController)
};
class QYWorkoutsListViewController : public UXViewController {
    KQ_CLASS(QYWorkoutsListViewController, UXViewController)
};

// These controllers are only default-constructed and no initializer runs. That is enough here, as
// the tracker's rule goes by their class.
template <class T>
std::shared_ptr<T> makeController() {
    struct Made : T {};
    auto made = std::make_shared<Made>();
    return made;
}

class NavigationTrackerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        tabs = UXTabBarController::init();
        std::vector<std::shared_ptr<UXViewController>> controllers;
        // Tabs 0 to 3 are navigation controllers tagged with their own number. The plain
        // controller added after them sits at index 4 without a navigation controller or a tag.
        for (int32_t tab = 0; tab < 4; ++tab) {
            auto root = UXViewController::init();
            roots.push_back(root);
            auto navigation = UXNavigationController::initWithRootViewController(root);
            qy_setActivityTab(*navigation, tab);
            navigations.push_back(navigation);
            controllers.push_back(navigation);
        }
        plain = UXViewController::init();
        controllers.push_back(plain);
        tabs->setViewControllers(controllers);
        // The tracker is made after the tabs have their controllers, but it stays idle until a
        // test calls start().
        tracker = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, OWDServerConnection::initWithComponentId(67));
    }

    // Reads the submitted metrics afresh on each call, oldest first, so back() is the visit closed
    // last. A record of another type would show up as a null entry.
    std::vector<std::shared_ptr<QYActivityOWDActivityCompanionTabVisitEvent>> sent() const {
        std::vector<std::shared_ptr<QYActivityOWDActivityCompanionTabVisitEvent>> out;
        for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(kQYTabVisitMetricIdentifier))
            out.push_back(std::dynamic_pointer_cast<QYActivityOWDActivityCompanionTabVisitEvent>(metric.record));
        return out;
    }

    std::shared_ptr<UXTabBarController> tabs;
    std::vector<std::shared_ptr<UXViewController>> roots;
    std::vector<std::shared_ptr<UXNavigationController>> navigations;
    std::shared_ptr<UXViewController> plain;
    std::shared_ptr<QYNavigationTracker> tracker;
};

TEST_F(NavigationTrackerTest, VisitsAreBucketedByActiveTimeCutToWholeMilliseconds) {
    tracker->start();
    // The 4.9999 s case pins down the cut: it becomes 4999 ms and stays below 5 s, where rounding
    // would make it 5000 ms and move it up a bucket. The cases with 5 and 60 show that a lower
    // bound belongs to the higher bucket.
    struct Case {
        double seconds;
        QYActivityOWDVisitDuration bucket;
    } cases[] = {{4.9, QYActivityOWDVisitDuration::LessThan5},
                 {4.9999, QYActivityOWDVisitDuration::LessThan5},
                 {5, QYActivityOWDVisitDuration::Range5To60},
                 {59.9, QYActivityOWDVisitDuration::Range5To60},
                 {60, QYActivityOWDVisitDuration::MoreThan60}};
    size_t tab = 0;
    for (const auto& c : cases) {
        advance(c.seconds);
        // Moving on by one, modulo 4, never taps the tab already selected. Each tap therefore
        // closes one visit and opens the next, and each advance times exactly one visit.
        tab = (tab + 1) % 4;
        ASSERT_TRUE(tabs->_tapTabAtIndex(tab));
        ASSERT_FALSE(sent().empty());
        EXPECT_EQ(sent().back()->visitDuration(), c.bucket) << c.seconds;
    }
    ASSERT_EQ(sent().size(), 5u);
    // The event names the tab being left, not the one tapped. The first comes from the visit that
    // start() opened on tab 0.
    EXPECT_EQ(sent()[0]->tab(), QYActivityOWDActivityTab::History);
    EXPECT_EQ(sent()[1]->tab(), QYActivityOWDActivityTab::Workouts);
    EXPECT_TRUE(log().containsLine("[QYNav] Tab index selected: 1"));
    EXPECT_TRUE(log().containsLine("Submitted metric 430001: success"));
    auto dictionary = sent()[0]->dictionaryRepresentation();
    EXPECT_EQ(dictionary.objectForKey(std::string("tab")).stringValue(), "ActivityTab_History");
    EXPECT_EQ(dictionary.objectForKey(std::string("visitDuration")).stringValue(), "LessThan_5");
}

TEST_F(NavigationTrackerTest, StateTable) {
    // Idle: pause, resume and tab switches do nothing; nothing is open.
    tracker->pause();
    tracker->resume();
    // The tab bar does switch although the tracker is idle, which is why start() below opens its
    // visit on the workouts tab.
    tabs->_tapTabAtIndex(1);
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Idle);
    EXPECT_FALSE(tracker->currentVisitEvent());
    tracker->start();
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Running);
    EXPECT_EQ(tracker->currentVisitEvent()->tab(), QYActivityOWDActivityTab::Workouts);
    tracker->start();
    tracker->resume();
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Running);

    // Running 3 s, 10 minutes in the background, 3 s again: 6 s.
    advance(3);
    tracker->pause();
    // A repeated pause must not bank the running time a second time.
    tracker->pause();
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Paused);
    advance(600);
    // Starting does not lift a pause; only resume() does, as the next lines show.
    tracker->start();
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Paused);
    tracker->resume();
    advance(3);
    // Closes the visit at 3 + 3 = 6 s. Had the 600 s in the background counted, it would have
    // landed in the bucket above 60 s.
    tabs->_tapTabAtIndex(2);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0]->visitDuration(), QYActivityOWDVisitDuration::Range5To60);

    // A switch while paused closes with the banked time; the new visit's clock starts at resume.
    advance(4);
    tracker->pause();
    advance(100);
    // The visit closes with the 4 s banked at the pause. The 100 s before this switch and the 100
    // s after it belong to neither visit, so both stay below 5 s.
    tabs->_tapTabAtIndex(3);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1]->visitDuration(), QYActivityOWDVisitDuration::LessThan5);
    advance(100);
    tracker->resume();
    advance(4);
    // Finishing closes the open visit and sends it, so the last tab is not lost.
    tracker->finish();
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(sent()[2]->tab(), QYActivityOWDActivityTab::Sharing);
    EXPECT_EQ(sent()[2]->visitDuration(), QYActivityOWDVisitDuration::LessThan5);

    // Finished: nothing opens, closing again sends nothing.
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Finished);
    // Finished is final: neither start() nor resume() leaves it, and the switch and second
    // finish() that follow send nothing more.
    tracker->start();
    tracker->resume();
    tabs->_tapTabAtIndex(0);
    tracker->finish();
    EXPECT_EQ(tracker->state(), QYNavigationTracker::Finished);
    EXPECT_EQ(sent().size(), 3u);
    EXPECT_EQ(log().count("No container for metric"), 0u);
}

TEST_F(NavigationTrackerTest, PagesScrollsAndSwitchesToAPlainTab) {
    tracker->start();
    auto day = KQValue(KQDate::now());
    // Page views count by distinct key. The same date three times is one page and the text key is
    // another, which gives the 2 expected below.
    for (int i = 0; i < 3; ++i) tracker->reportPageViewForKey(day);
    tracker->reportPageViewForKey(KQValue(std::string("inbox")));
    auto stranger = UXNavigationController::initWithRootViewController(UXViewController::init());
    // This controller sits in a navigation controller outside the tab bar, so its scrolling must
    // not mark the open visit.
    tracker->viewControllerDidScroll(*stranger->topViewController());
    tabs->_tapTabAtIndex(1);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0]->childViewVisits(), 2);
    EXPECT_FALSE(sent()[0]->didScroll());

    tracker->viewControllerDidScroll(*roots[1]);
    tabs->_tapTabAtIndex(4);  // not a navigation controller: no visit opens
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_TRUE(sent()[1]->didScroll());
    // The page count begins again with each visit; the two pages seen on the previous tab do not
    // carry over.
    EXPECT_EQ(sent()[1]->childViewVisits(), 0);
    EXPECT_FALSE(tracker->currentVisitEvent());
    // The plain tab opened no visit, so leaving it has nothing to close and the count stays at 2.
    tabs->_tapTabAtIndex(0);
    EXPECT_EQ(sent().size(), 2u) << "nothing was open";
}

TEST_F(NavigationTrackerTest, ReselectionIsRefusedOnlyOnTheAwardDetailAndTheWorkoutsList) {
    tracker->start();
    EXPECT_TRUE(tabs->_tapTabAtIndex(0)) << "the history root";
    // The baseline is taken after that first selection, so the comparison below measures
    // reselection alone.
    size_t visits = sent().size();  // the first selection after start closes the start's visit
    EXPECT_TRUE(tabs->_tapTabAtIndex(0));
    navigations[0]->pushViewControllerAnimated(makeController<QYAchievementDetailViewController>(), false);
    // A false answer means the tab bar refuses the tap, so the award detail stays where it is.
    EXPECT_FALSE(tabs->_tapTabAtIndex(0));
    EXPECT_EQ(sent().size(), visits) << "reselection closes nothing";

    tabs->_tapTabAtIndex(1);
    navigations[1]->pushViewControllerAnimated(makeController<QYWorkoutsListViewController>(), false);
    EXPECT_FALSE(tabs->_tapTabAtIndex(1));
    // The same list class as on tab 1, but on tab 2, where reselection is allowed. The refusal
    // depends on the tab and the top screen together.
    navigations[2]->pushViewControllerAnimated(makeController<QYWorkoutsListViewController>(), false);
    tabs->_tapTabAtIndex(2);
    EXPECT_TRUE(tabs->_tapTabAtIndex(2)) << "the workouts list on another tab";
    // The award detail is still on top of tab 0, yet the tap is accepted because it comes from tab
    // 2. The rule covers only a tap on the tab already selected.
    EXPECT_TRUE(tabs->_tapTabAtIndex(0)) << "another tab than the selected one";
}

TEST_F(NavigationTrackerTest, TabValuesAndAMissingConnection) {
    // An untagged controller reads as 0, the same value the history tab has, so 0 does not prove
    // that a tag was set.
    EXPECT_EQ(qy_activityTab(*UXNavigationController::initWithRootViewController(UXViewController::init())), 0);
    EXPECT_EQ(qy_activityTab(*navigations[3]), 3);

    // A missing connection is logged at once, and the tracker still works. Its visits open and
    // close as usual, and each close logs that there is no container and submits nothing.
    auto quiet = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, nullptr);
    EXPECT_TRUE(log().containsLine("No OWD server connection"));
    quiet->start();
    tabs->_tapTabAtIndex(1);
    EXPECT_TRUE(log().containsLine("No container for metric 430001"));
    EXPECT_TRUE(sent().empty());

    // Armed before the visit is closed, because finish() makes the submission that is to fail. The
    // failure ends up in the log.
    KQDiagnosticsTesting::failNextSubmission();
    tracker->start();
    tracker->finish();
    EXPECT_TRUE(log().containsLine("Submitted metric 430001: failed"));
}

}  // namespace
