// The workouts list screen in a tab's navigation stack over a scripted
// provider: loading and the empty state with the bar lock, the filter
// button, the delete confirmation, the month at the top, the rebuild after a
// refused batch, opening and previewing a workout.

#include <gtest/gtest.h>

#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/tests/FitnessWorkoutsListFixture.h"
#include "fitness/workouts/QYWorkoutDetailViewController.h"
#include "fitness/workouts/QYWorkoutsListViewController.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableViewRowAction.h"

namespace {

// Drives one workouts list, pushed above a blank root in a tab's navigation stack, partly by taps
// and partly by calling the methods its data source, picker and previewing context would call.
// SetUp wires the provider, list, listener, window and shared tracker. A test calls show() first,
// hands batches to the provider with deliver(), then reads the table, bar, alert, store or
// tracker. Work the list puts off to the main queue, such as applying a filter or releasing an old
// data source, shows only after runUntilIdle().
struct RecordingListListener : QYWorkoutsListViewControllerDelegate {
    // A report without a month is kept as an empty entry, so months.back() can tell "no month"
    // from the last month named.
    std::vector<std::optional<QYDateKey>> months;
    void workoutsListViewControllerDidScrollToDateComponents(QYWorkoutsListViewController&,
                                                            const std::optional<QYDateKey>& month) override {
        months.push_back(month);
    }
};

// The list is second in the stack, so the pop gesture that barLocked() looks at has a screen to go
// back to.
class WorkoutsListScreenTest : public WorkoutsListProviderFixture {
protected:
    void SetUp() override {
        // root(), provider, store and formatting are inherited, so the base set-up goes first.
        WorkoutsListProviderFixture::SetUp();
        // The app's own table: the screen's words, as a person reads them.
        auto texts = KQBundle::dictionaryWithContentsOfFile(KQ_FITNESS_TABLES "/Localizable.strings");
        // The next line dereferences texts. A fatal failure here makes gtest skip the test body,
        // though TearDown still runs.
        ASSERT_TRUE(texts);
        // Installed before the list is created, because tests compare titles such as "Delete
        // Workout?" word for word.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", *texts}}));
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        list = QYWorkoutsListViewController::initWithDataProviderHealthStoreModelFormattingManager(provider, store, KVUIModel::initWithHealthStore(store),
                                                                                                  formatting);
        listener = std::make_shared<RecordingListListener>();
        list->setDelegate(listener);
        navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
        navigation->pushViewControllerAnimated(list, false);
        tabs = UXTabBarController::init();
        tabs->setViewControllers({navigation});
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        // Unlike the grey of a locked bar, so the empty state test can see the bar take the
        // window's tint again.
        window->setTintColor(UXColor::systemOrangeColor());
        window->setRootViewController(tabs);
        tracker = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, nullptr);
        // Page views and scroll marks are read from this tracker. It needs the finished tab bar
        // controller, so it comes last, and TearDown takes it out of the shared slot for the next
        // test.
        QYNavigationTracker::setSharedNavigationTracker(tracker);
        tracker->start();
    }
    void TearDown() override {
        QYNavigationTracker::setSharedNavigationTracker(nullptr);
        // Set through a static call, the capability would outlive the test. The preview test ends
        // with it at 2, yet begins by expecting a view that loaded without press touch.
        UXTraitCollection::_setDevicePressTouchCapability(0);
        WorkoutsListProviderFixture::TearDown();
    }
    // The idle run finishes what appearing has queued; the layout pass after it brings frames up
    // to date before a test reads them.
    void show() {
        window->makeKeyAndVisible();
        runUntilIdle();
        list->view()->layoutIfNeeded();
    }
    // Looks at the superview and not at alpha, so an empty state that is in place but still
    // transparent counts as shown.
    bool emptyStateShown() const { return list->emptyStateView()->superview() == list->view(); }
    // Locked means three things at once: no touches on the bar, no swipe back, and an opaque grey
    // tint of one third white. The result is false as soon as one of them is missing.
    bool barLocked() {
        const auto& bar = navigation->navigationBar();
        return !bar->isUserInteractionEnabled() && !navigation->interactivePopGestureRecognizer()->isEnabled() &&
               bar->tintColor() && bar->tintColor()->isEqual(*UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1));
    }

    std::shared_ptr<QYWorkoutsListViewController> list;
    std::shared_ptr<RecordingListListener> listener;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXTabBarController> tabs;
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<QYNavigationTracker> tracker;
};

TEST_F(WorkoutsListScreenTest, TheIndicatorSpinsUntilDataThenTheEmptyStateLocksTheBarUntilWorkoutsReturn) {
    show();
    EXPECT_TRUE(list->activityIndicator()->isAnimating());
    // The table stays invisible until the first batch, even an empty one, arrives.
    EXPECT_EQ(list->tableView()->alpha(), 0);
    EXPECT_TRUE(emptyStateShown()) << "no workouts yet: the transparent empty state is in place";
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // Drops animations recorded while the screen appeared, so fades.front() is the fade that the
    // first batch starts.
    UXAnimationTesting::clearRecords();
    deliver({});
    EXPECT_FALSE(list->activityIndicator()->isAnimating());
    auto fades = UXAnimationTesting::recordsChanging(*list->tableView(), "alpha");
    ASSERT_FALSE(fades.empty());
    EXPECT_DOUBLE_EQ(fades.front().duration, 0.1);
    EXPECT_EQ(list->tableView()->alpha(), 1);
    EXPECT_EQ(list->emptyStateView()->alpha(), 1);
    EXPECT_TRUE(emptyStateShown());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(barLocked());
    // The title's baseline follows the window height: 0.45 * 667 = 300.15 points.
    EXPECT_DOUBLE_EQ(list->emptyStateView()->titleBaselineConstraint()->constant(), 0.45 * 667);

    auto run = workout(37, at(2, 10));
    deliver({run});
    EXPECT_FALSE(emptyStateShown());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(barLocked());
    // barLocked() would already be false with a single sign undone, so touches, gesture and tint
    // are each checked on their own.
    EXPECT_TRUE(navigation->navigationBar()->isUserInteractionEnabled());
    EXPECT_TRUE(navigation->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_EQ(navigation->navigationBar()->tintColor(), window->tintColor());

    deliver({}, {XJDeletedObject{run->UUID(), {}}});
    EXPECT_TRUE(emptyStateShown()) << "the last workout deleted";
    EXPECT_TRUE(barLocked());
}

TEST_F(WorkoutsListScreenTest, AFilterChoiceEndsEditingRetitlesAtOnceAndReachesTheProviderOnTheNextTurn) {
    show();
    deliver({workout(37, at(2, 10)), workout(52, at(1, 5))});
    // Has to hold before workoutTypeIDs()[1] is read below. Types 37 and 52 with the empty key
    // give 1 + 2 = 3.
    ASSERT_EQ(list->workoutTypeIDs().size(), 3u) << "the empty key, then each type";
    EXPECT_EQ(list->workoutTypeIDs().front()->isEqual(*QYWorkoutTypeKey::emptyKey()), true);
    EXPECT_EQ(list->workoutTypeNames().size(), list->workoutTypeIDs().size());

    // Editing is switched on first so that the tap has something to end.
    list->tableView()->setEditingAnimated(true, false);
    auto button = list->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->_tap());
    EXPECT_FALSE(list->tableView()->isEditing()) << "editing ends before the picker shows";
    auto stack = std::dynamic_pointer_cast<UXNavigationController>(list->presentedViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->modalPresentationStyle(), 6);
    auto picker = std::dynamic_pointer_cast<QYFilterPickerViewController>(stack->topViewController());
    ASSERT_TRUE(picker);

    auto run = list->workoutTypeIDs()[1];
    // The title "x" is a dummy. The button text expected below is made from the type key, so a
    // list that copied the item's title would fail.
    auto item = QYFilterPickerItem::initWithTitleAssociatedObject("x", std::const_pointer_cast<QYWorkoutTypeKey>(run));
    list->filterPickerDidSelectFilterItemAtIndex(*picker, item, 1);
    EXPECT_EQ(button->title(), QYWorkoutsListDataProvider::localizedShortNameForWorkoutTypeKey(*run).value_or(""));
    // The provider may hold no filter or a different one at this point; the first operand keeps an
    // empty pointer from being dereferenced.
    EXPECT_FALSE(provider->currentFilteredTypeIdentifier() && provider->currentFilteredTypeIdentifier()->isEqual(*run))
        << "not before the next main-queue turn";
    runUntilIdle();
    ASSERT_TRUE(provider->currentFilteredTypeIdentifier());
    EXPECT_TRUE(provider->currentFilteredTypeIdentifier()->isEqual(*run));
    EXPECT_FALSE(list->presentedViewController());
}

// Runs the swipe action once for each answer. The Cancel pass leaves its workout listed, so row 0
// of a later pass may be another one of the same type and date; the checks therefore rest on the
// number of deletions and their options, not on which workout went.
TEST_F(WorkoutsListScreenTest, TheSwipeDeleteAlertsThreeAnswers) {
    show();
    struct Case {
        const char* title;
        bool deletes;
        uint64_t options;
    };
    for (const Case& c : {Case{"Cancel", false, 0}, Case{"Delete Workout and Data", true, 1},
                          Case{"Delete Workout Only", true, 0}}) {
        SCOPED_TRACE(c.title);
        auto run = workout(37, at(2, 10));
        // The store gets the workout as well as the provider, since the deletion is carried out
        // and recorded there.
        XJHealthStoreTesting::addObjects({run});
        deliver({run});
        auto actions = list->tableView()->_swipeTrailingActionsForRow({0, 0});
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0]->title(), "Delete");
        // The style is Normal, so the red has to come from the background colour set on the
        // action.
        EXPECT_EQ(actions[0]->style(), UXTableViewRowActionStyle::Normal);
        ASSERT_TRUE(actions[0]->backgroundColor());
        EXPECT_TRUE(actions[0]->backgroundColor()->isEqual(*UXColor::systemRedColor()));
        list->tableView()->setEditingAnimated(true, false);
        actions[0]->_perform({0, 0});
        EXPECT_FALSE(list->tableView()->isEditing());
        auto alert = std::dynamic_pointer_cast<UXAlertController>(list->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->preferredStyle(), UXAlertControllerStyle::Alert);
        EXPECT_EQ(alert->title(), "Delete Workout?");
        ASSERT_EQ(alert->actions().size(), 3u);
        EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
        // Deletions add up over the three passes, so each pass compares with its own starting
        // count: Cancel adds 0, the other two add 1.
        const size_t before = XJHealthStoreTesting::deletions().size();
        ASSERT_TRUE(alert->_tapActionTitled(c.title));
        runUntilIdle();
        ASSERT_EQ(XJHealthStoreTesting::deletions().size(), before + (c.deletes ? 1 : 0));
        // After Cancel the record may still be empty, and back() on an empty vector is undefined.
        // Options are 1 when the data goes too and 0 for the workout alone.
        if (c.deletes) { EXPECT_EQ(XJHealthStoreTesting::deletions().back().options, c.options); }
    }
}

TEST_F(WorkoutsListScreenTest, TheTopMonthNamesTheBackButtonTellsTheDelegateAndMarksScrollingFromTheSecondMonth) {
    show();
    auto& source = *list->dataSource();
    struct Step {
        std::optional<QYDateKey> month;
        const char* backTitle;
        bool scrolled;
    };
    // The repeated March shows that hearing the same month again is not scrolling; didScroll()
    // turns true only when February, a different month, is reported.
    for (const Step& step : {Step{month(3), "March", false}, Step{month(3), "March", false}, Step{month(2), "February", true}}) {
        list->workoutsListDataSourceDidScrollToSectionWithDateComponents(source, step.month);
        ASSERT_TRUE(list->navigationItem()->backBarButtonItem());
        EXPECT_EQ(list->navigationItem()->backBarButtonItem()->title(), step.backTitle);
        ASSERT_TRUE(tracker->currentVisitEvent());
        EXPECT_EQ(tracker->currentVisitEvent()->didScroll(), step.scrolled);
        EXPECT_EQ(listener->months.back(), step.month);
    }
    // Without a month the back button stays but its title is emptied, and the remembered month is
    // cleared.
    list->workoutsListDataSourceDidScrollToSectionWithDateComponents(source, std::nullopt);
    EXPECT_EQ(list->navigationItem()->backBarButtonItem()->title(), "");
    EXPECT_EQ(listener->months.back(), std::nullopt);
    EXPECT_EQ(list->lastSeenDateComponents(), std::nullopt);
}

TEST_F(WorkoutsListScreenTest, ARefusedBatchRebuildsTableAndDataSource) {
    show();
    deliver({workout(37, at(2, 10))});
    // Held strongly, so the old table's address cannot be reused and a differing pointer proves a
    // new table. The data source is held weakly because the test asks whether it is let go.
    auto oldTable = list->tableView();
    std::weak_ptr<QYWorkoutsListDataSource> oldSource = list->dataSource();
    // The refusal is reported by hand, so the rebuild is tested without needing a batch that
    // really fails.
    list->workoutsListDataSourceDidEncounterReloadingException(*list->dataSource(), KQException("KQInternalInconsistencyException", ""));
    EXPECT_NE(list->tableView(), oldTable);
    EXPECT_FALSE(oldTable->superview());
    EXPECT_EQ(list->tableView()->superview(), list->view());
    EXPECT_EQ(list->view()->subviews().back(), list->tableView()) << "on top";
    EXPECT_EQ(list->tableView()->alpha(), 1);
    EXPECT_EQ(list->tableView()->dataSource(), list->dataSource());
    // The one workout delivered earlier is still there, as one month section, without another
    // delivery.
    EXPECT_EQ(list->tableView()->numberOfSections(), 1);
    runUntilIdle();
    EXPECT_TRUE(oldSource.expired()) << "the old data source is released";
}

TEST_F(WorkoutsListScreenTest, ATableThatRefusesAnAnimatedChangeIsReplacedAndShowsTheNewListWhole) {
    show();
    auto run = workout(37, at(2, 10));
    deliver({run, workout(52, at(1, 5))});
    deliver({}, {XJDeletedObject{run->UUID(), {}}});
    auto oldTable = list->tableView();
    // A new month and a new workout in a shown one at once: the batch does not add up.
    KQLogCapture log;
    deliver({workout(37, at(3, 1)), workout(52, at(1, 20))});
    ASSERT_TRUE(log.contains("Failed to animate tableView reloading."));
    EXPECT_NE(list->tableView(), oldTable);
    EXPECT_FALSE(oldTable->superview());
    // After the deletion only 5 January was left. The batch adds 1 March and 20 January, so
    // section 0 is March with one row and section 1 is January with two.
    EXPECT_EQ(list->tableView()->numberOfSections(), 2);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 2);
}

TEST_F(WorkoutsListScreenTest, ARowTapPushesTheDetailAndLogsIt) {
    show();
    auto run = workout(37, at(2, 10));
    deliver({run});
    // Set before the tap, because the detail screen it opens queries the store.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    KQLogCapture log;
    ASSERT_TRUE(list->tableView()->_selectRow({0, 0}));
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<QYWorkoutDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->workout(), run);
    EXPECT_TRUE(log.contains("[WLVC] Selected workout: "));
    // Only the pushed detail counts; showing the list has added no page view.
    EXPECT_EQ(tracker->_pageViewCount(), 1);
}

TEST_F(WorkoutsListScreenTest, PreviewsNothingOverAHeaderADetailOverARowAndFollowPressTouch) {
    show();
    EXPECT_FALSE(list->previewingContext()) << "no press touch when the view loaded";
    UXTraitCollection::_setDevicePressTouchCapability(2);
    // The list registers or drops its previewing context when told that traits changed, so the
    // test makes that call after each capability change.
    list->traitCollectionDidChange({});
    auto run = workout(37, at(2, 10));
    deliver({run, workout(52, at(2, 5))});
    // The detail screen's own queries answer.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    auto context = list->previewingContext();
    ASSERT_TRUE(context);
    auto& table = *list->tableView();
    const GRRect header = table.rectForHeaderInSection(0);
    // The point probed next lies 1 below the header's top edge, and a header without height would
    // put it in the row instead.
    ASSERT_GT(header.height(), 0);
    EXPECT_FALSE(list->previewingContextViewControllerForLocation(*context, {100, header.y() + 1}));
    EXPECT_EQ(tracker->_pageViewCount(), 0);

    const GRRect row = table.rectForRowAtIndexPath({0, 0});
    auto preview = list->previewingContextViewControllerForLocation(*context, {100, row.y() + 1});
    auto detail = std::dynamic_pointer_cast<QYWorkoutDetailViewController>(preview);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->workout(), run);
    EXPECT_EQ(tracker->_pageViewCount(), 1) << "a page view without commit";
    // The source rectangle is the pressed row's whole cell, not the point pressed.
    EXPECT_EQ(context->sourceRect(), table.cellForRowAtIndexPath({0, 0})->frame());
    list->previewingContextCommitViewController(*context, preview);
    runUntilIdle();
    // Commit pushes the very controller that was previewed and does not build a second one.
    EXPECT_EQ(navigation->topViewController(), preview);

    // Goes down to 1 and back to 2 to show that the context is removed and also made anew on a
    // view already loaded.
    UXTraitCollection::_setDevicePressTouchCapability(1);
    list->traitCollectionDidChange({});
    EXPECT_FALSE(list->previewingContext());
    UXTraitCollection::_setDevicePressTouchCapability(2);
    list->traitCollectionDidChange({});
    EXPECT_TRUE(list->previewingContext());
}

}  // namespace
