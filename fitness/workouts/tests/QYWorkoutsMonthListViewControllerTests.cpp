// The workouts tab's root in its navigation stack over a scripted provider:
// the year on the back button and following the list, the list forced on
// top without workouts, a month tap, the filter button, and unit changes.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessWorkoutsListFixture.h"
#include "fitness/workouts/QYWorkoutSummaryTableViewCell.h"
#include "fitness/workouts/QYWorkoutsMonthListViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTabBarController.h"

namespace {

// Checks how the month summary and the list it owns keep in step when both are in one navigation
// stack. SetUp leaves the list on top, so tests that tap or read summary rows first call
// showSummary(). Batches from deliver() make the years and months, while scroll reports, filter
// choices and the unit notification are sent by hand. A filter choice changes the button at once
// but reaches the provider only after runUntilIdle().
class WorkoutsMonthListScreenTest : public WorkoutsListProviderFixture {
protected:
    void SetUp() override {
        WorkoutsListProviderFixture::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        summary = QYWorkoutsMonthListViewController::initWithDataProviderHealthStoreModelFormattingManager(
            provider, store, KVUIModel::initWithHealthStore(store), formatting);
        // The list is the one the summary made, not a separate one, so pushes and scrolls the
        // summary starts can be seen on it.
        list = summary->workoutsListViewController();
        navigation = UXNavigationController::initWithRootViewController(summary);
        navigation->setViewControllersAnimated({summary, list}, false);
        tabs = UXTabBarController::init();
        tabs->setViewControllers({navigation});
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Noon keeps a workout well inside its day, so one meant for 1 February cannot slip into
    // January.
    static KQDate on(int64_t year, int64_t month, int64_t day) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = 12;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    static QYDateKey monthOf(int64_t year, int64_t month) {
        QYDateKey key;
        key.year = year, key.month = month;
        return key;
    }
    std::string backTitle() {
        const auto& back = summary->navigationItem()->backBarButtonItem();
        return back ? back->title() : "<none>";
    }
    // The layout pass after the pop lets the summary's table build the rows that a test then taps
    // or reads.
    void showSummary() {
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
        summary->view()->layoutIfNeeded();
    }

    std::shared_ptr<QYWorkoutsMonthListViewController> summary;
    std::shared_ptr<QYWorkoutsListViewController> list;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXTabBarController> tabs;
    std::shared_ptr<UXWindow> window;
};

TEST_F(WorkoutsMonthListScreenTest, TheBackButtonReadsTheNewestYearAndFollowsTheListOnlyOnANewYear) {
    EXPECT_EQ(backTitle(), "<none>") << "no years yet";
    deliver({workout(37, on(2026, 3, 10)), workout(52, on(2025, 11, 20)), workout(52, on(2025, 2, 1))});
    EXPECT_EQ(summary->currentYear(), 2026);
    EXPECT_EQ(backTitle(), "2026");

    summary->workoutsListViewControllerDidScrollToDateComponents(*list, monthOf(2026, 3));
    summary->workoutsListViewControllerDidScrollToDateComponents(*list, std::nullopt);
    // The list is still on top, so the summary may have no table yet; that passes as well as a
    // table that was never scrolled.
    EXPECT_FALSE(summary->tableView() && summary->tableView()->lastScrolledRow()) << "the same year, or none, changes nothing";

    summary->workoutsListViewControllerDidScrollToDateComponents(*list, monthOf(2025, 11));
    ASSERT_TRUE(summary->dataSource());
    EXPECT_EQ(summary->currentYear(), 2025);
    EXPECT_EQ(backTitle(), "2025");
    ASSERT_TRUE(summary->tableView()->lastScrolledRow());
    // The row comes first and the section second. Years are sections, newest first: 2026 is
    // section 0 and 2025 section 1, so the table went to the first row of 2025.
    EXPECT_EQ(summary->tableView()->lastScrolledRow()->first, UXIndexPath::indexPathForRowInSection(0, 1));

    // Moves the table to 2026 as a marker. Had the second report from 2025 scrolled again, the
    // last scrolled row would be in section 1 and no longer in section 0.
    summary->tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(UXIndexPath::indexPathForRowInSection(0, 0), 1, false);
    summary->workoutsListViewControllerDidScrollToDateComponents(*list, monthOf(2025, 2));
    EXPECT_EQ(summary->tableView()->lastScrolledRow()->first, UXIndexPath::indexPathForRowInSection(0, 0)) << "still 2025";
}

TEST_F(WorkoutsMonthListScreenTest, AMonthTapOpensTheListAtThatMonthsFirstRow) {
    deliver({workout(37, on(2026, 3, 10)), workout(52, on(2026, 1, 5)), workout(52, on(2025, 11, 20))});
    // Lays out the list while it is still on top, so its table is ready for the scroll that the
    // tap asks for.
    list->view()->layoutIfNeeded();
    showSummary();
    ASSERT_EQ(navigation->topViewController(), summary);
    // Section 1, row 0 of the summary is November 2025, the only month of the second year.
    ASSERT_TRUE(summary->tableView()->_selectRow(UXIndexPath::indexPathForRowInSection(0, 1)));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), list);
    ASSERT_TRUE(list->tableView()->lastScrolledRow());
    // The list has a section for each month, newest first: March 2026 is 0, January 2026 is 1 and
    // November 2025 is 2, so the tap must land on row 0 of section 2.
    EXPECT_EQ(list->tableView()->lastScrolledRow()->first, UXIndexPath::indexPathForRowInSection(0, 2));
    EXPECT_EQ(list->tableView()->lastScrolledRow()->second, 1);
}

TEST_F(WorkoutsMonthListScreenTest, DeletingTheLastWorkoutPutsTheListBackOnTopWithoutAnimation) {
    auto run = workout(37, on(2026, 3, 10));
    deliver({run});
    showSummary();
    // Makes sure the list has really left the stack; otherwise finding it on top afterwards would
    // prove nothing.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    deliver({}, {XJDeletedObject{run->UUID(), {}}});
    // Read straight after deliver(), with no wait for a transition.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers()[0], summary);
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_EQ(backTitle(), "2026") << "no years: the year stays";
}

TEST_F(WorkoutsMonthListScreenTest, TheFilterButtonAndRowsFollowThePickedType) {
    deliver({workout(37, on(2026, 3, 10)), workout(52, on(2026, 1, 5))});
    showSummary();
    ASSERT_EQ(summary->workoutTypeIDs().size(), 3u) << "all workouts, then the two types";
    EXPECT_TRUE(summary->workoutTypeIDs()[0]->isEqual(*QYWorkoutTypeKey::emptyKey()));
    auto walking = summary->workoutTypeIDs()[2];
    // No order is assumed between the two types behind the empty key; the walking key is the one
    // with type 52.
    if (walking->activityType() != 52) walking = summary->workoutTypeIDs()[1];
    // Forgets the updates made by loading, so the last one read below belongs to the filter.
    summary->tableView()->clearUpdates();
    // The item carries a copy of the key, and index 0 is not the key's own place in the list, so
    // the summary has to take the choice from the item's object and compare keys by value.
    summary->filterPickerDidSelectFilterItemAtIndex(*QYFilterPickerViewController::initWithFilterItemsCurrentlySelectedItemTitle({}, nullptr, ""),
                                                    QYFilterPickerItem::initWithTitleAssociatedObject("Walk", walking->copy()), 0);
    EXPECT_EQ(summary->navigationItem()->rightBarButtonItem()->title(), qy::detail::workoutFilterButtonTitle(walking));
    EXPECT_FALSE(provider->currentFilteredTypeIdentifier() && provider->currentFilteredTypeIdentifier()->isEqual(*walking))
        << "applied on the next main-queue turn";
    runUntilIdle();
    ASSERT_TRUE(provider->currentFilteredTypeIdentifier());
    EXPECT_TRUE(provider->currentFilteredTypeIdentifier()->isEqual(*walking));
    ASSERT_FALSE(summary->tableView()->updates().empty());
    EXPECT_EQ(summary->tableView()->updates().back().kind, UXTableViewUpdate::Kind::ReloadSections);
    // The month without a match keeps its row at height 0, so January is still row 1, where it is
    // looked up below.
    EXPECT_EQ(summary->tableView()->heightForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)), 0) << "March has no walk";

    // Units change: the rows shown render again, the table is not reloaded.
    auto row = kq::as<QYWorkoutSummaryTableViewCell>(summary->tableView()->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(1, 0)));
    ASSERT_TRUE(row) << "January";
    // A marker that only a fresh rendering of this row replaces.
    row->monthLabel()->setText("stale");
    // Cleared again so that an empty list of updates after the notification means no reload took
    // place.
    summary->tableView()->clearUpdates();
    KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification);
    // Checked without an idle run: the row has to be rendered again before the post returns.
    EXPECT_NE(row->monthLabel()->text(), "stale");
    EXPECT_TRUE(summary->tableView()->updates().empty());
}

}  // namespace
