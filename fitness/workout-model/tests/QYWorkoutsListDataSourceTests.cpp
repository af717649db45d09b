// The workouts list's data source over a scripted provider: full and
// animated reloads, a refused batch, the month at the top, and deletion.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessWorkoutsListFixture.h"
#include "fitness/history/ActivityDayViewCells.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workout-model/QYWorkoutsListDataSource.h"
#include "fitness/workouts/QYWorkoutListTableHeaderView.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "fitness/workouts/QYWorkoutsListTableViewCell.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps what each callback delivers, so the tests can check both the values and how often a
// callback came. The delete question is left unanswered in pending, which lets a test choose the
// answer and the moment it arrives.
struct RecordingListDelegate : QYWorkoutsListDataSourceDelegate {
    std::vector<std::optional<QYDateKey>> months;
    std::vector<std::string> exceptions;
    std::vector<XJWorkoutRef> confirmations;
    DeleteConfirmation pending;
    struct Selection {
        XJWorkoutRef workout;
        UXAttributedStringRef description;
        UXIndexPath path;
    };
    std::vector<Selection> selections;
    void workoutsListDataSourceDidSelectWorkoutDescriptionAtIndexPath(QYWorkoutsListDataSource&, const XJWorkoutRef& workout,
                                                                      const UXAttributedStringRef& description, UXIndexPath path) override {
        selections.push_back({workout, description, path});
    }
    void workoutsListDataSourceRequestsDeleteConfirmationForWorkoutCompletion(QYWorkoutsListDataSource&, const XJWorkoutRef& workout,
                                                                              DeleteConfirmation completion) override {
        confirmations.push_back(workout);
        // A later request overwrites the completion held here, so a test that wants to answer a
        // request must do so before it triggers the next one.
        pending = std::move(completion);
    }
    void workoutsListDataSourceDidScrollToSectionWithDateComponents(QYWorkoutsListDataSource&, const std::optional<QYDateKey>& month) override {
        months.push_back(month);
    }
    void workoutsListDataSourceDidEncounterReloadingException(QYWorkoutsListDataSource&, const KQException& exception) override {
        exceptions.push_back(exception.name());
    }
};

// Puts the data source between a real table and the provider inherited from the base fixture.
// Tests feed the provider, then look at the table's recorded updates and at what the delegate
// heard.
class WorkoutsListDataSourceTest : public WorkoutsListProviderFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the data source below is built from the
        // provider and formatting members that the base class holds.
        WorkoutsListProviderFixture::SetUp();
        table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Plain);
        dataSource = QYWorkoutsListDataSource::initWithTableViewDataProviderFormattingManager(table, provider, formatting);
        listener = std::make_shared<RecordingListDelegate>();
        // Setting a delegate reports the month at the top if there is one. The table has no
        // sections yet, so months stays empty, which the first test checks.
        dataSource->setDelegate(listener);
    }
    // Sets the filter to one activity type and waits for the resulting work. The update log is
    // cleared before the key changes, so what it holds afterwards comes from the filter and not
    // from an earlier delivery.
    void filter(uint64_t type) {
        auto key = QYWorkoutTypeKey::init();
        key->setActivityType(type);
        table->clearUpdates();
        provider->setCurrentFilteredTypeIdentifier(key);
        runUntilIdle();
    }
    std::vector<UXTableViewUpdate::Kind> kinds() const {
        std::vector<UXTableViewUpdate::Kind> out;
        for (const auto& update : table->updates()) out.push_back(update.kind);
        return out;
    }

    std::shared_ptr<UXTableView> table;
    std::shared_ptr<QYWorkoutsListDataSource> dataSource;
    std::shared_ptr<RecordingListDelegate> listener;
};

TEST_F(WorkoutsListDataSourceTest, TheInitialDataReloadFullyAndAFilterThatEmptiesAMonthReloadsItsSectionOnly) {
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(listener->months.empty()) << "no sections: no month";
    // Workouts are listed newest first, whatever the order of delivery: February becomes section 0
    // with the ride of the 12th in row 0 and the run of the 10th in row 1, and January becomes
    // section 1 with the walk.
    auto run = workout(37, at(2, 10)), ride = workout(13, at(2, 12)), walk = workout(52, at(1, 5));
    deliver({run, ride, walk});
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    ASSERT_FALSE(listener->months.empty());
    EXPECT_EQ(listener->months.back(), month(2));
    EXPECT_EQ(dataSource->workoutForIndexPath({0, 0}), ride);
    // February has rows 0 and 1, so row 2 is one past its end, and section 5 is past both months.
    // Lookups outside the data give a null workout.
    EXPECT_FALSE(dataSource->workoutForIndexPath({0, 2}));
    EXPECT_FALSE(dataSource->workoutForIndexPath({5, 0}));
    EXPECT_TRUE(kq::as<QYWorkoutListTableHeaderView>(table->headerViewForSection(1)));

    filter(37);  // January has no run
    EXPECT_EQ(table->numberOfSections(), 2) << "sections stay under a filter";
    ASSERT_EQ(table->numberOfRowsInSection(1), 0);
    // An emptied month keeps its section number but shows nothing: the header has height 0 and no
    // view. Keeping the section means the months after it need no renumbering.
    EXPECT_EQ(dataSource->tableViewHeightForHeaderInSection(*table, 1), 0);
    EXPECT_FALSE(dataSource->tableViewViewForHeaderInSection(*table, 1));
    // The checks inside the loop run just for section reloads, so a log without any would pass
    // unnoticed. The flag makes the test fail in that case.
    bool reloadedOne = false;
    for (const auto& update : table->updates())
        if (update.kind == UXTableViewUpdate::Kind::ReloadSections) {
            EXPECT_EQ(update.sections, std::vector<int64_t>{1});
            EXPECT_EQ(update.animation, UXTableViewRowAnimation(3));
            reloadedOne = true;
        }
    EXPECT_TRUE(reloadedOne);
    // The ride is gone from February and the run stays, so its two rows become one.
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(WorkoutsListDataSourceTest, ARefusedBatchIsLoggedAndReportedAndAMonthsLastWorkoutDeletesItsSection) {
    auto run = workout(37, at(2, 10)), walk = workout(52, at(1, 5));
    deliver({run, walk});
    table->clearUpdates();
    // The deletion arrives as a UUID alone, with no added workouts. The run was February's last
    // workout, so unlike under a filter the whole section goes, and January moves from section 1
    // to section 0.
    deliver({}, {XJDeletedObject{run->UUID(), {}}});
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_FALSE(table->updates().empty());
    EXPECT_EQ(table->updates().front().kind, UXTableViewUpdate::Kind::DeleteSections);
    EXPECT_EQ(table->updates().front().animation, UXTableViewRowAnimation(6));

    // A new month and a new workout in a shown one at once: the row lands in the old section number, which the table refuses.
    KQLogCapture log;
    // The capture above must already exist when this delivery runs, or the logged line would be
    // missed. The table holds January alone at this point, as section 0; in the new list March
    // takes 0 and January becomes 1.
    deliver({workout(37, at(3, 1)), workout(52, at(1, 20))});
    EXPECT_TRUE(log.contains("Failed to animate tableView reloading."));
    // The exception raised by the table does not escape the reload. It reaches the delegate
    // exactly once, by name.
    EXPECT_EQ(listener->exceptions, std::vector<std::string>{KQInternalInconsistencyException});
}

TEST_F(WorkoutsListDataSourceTest, TheTopMonthIsReportedOncePerChangeAndDeletionPassesTheAnswer) {
    std::vector<XJSampleRef> workouts;
    // Three months of five workouts each give March, February and January as sections 0, 1 and 2,
    // with enough rows to scroll from one month to another.
    for (int64_t m = 1; m <= 3; ++m)
        for (int64_t d = 1; d <= 5; ++d) workouts.push_back(workout(37, at(m, d)));
    deliver(workouts);
    // The delivery itself reports a month, so the record is emptied to leave just the reports
    // caused by scrolling.
    listener->months.clear();
    // The table tells the data source of every scroll.
    UXTableViewScrollToContentOffset(*table, {0, 1});
    EXPECT_TRUE(listener->months.empty()) << "still the first month";
    const auto tops = dataSource->contentOffsetsForTopOfSection();
    ASSERT_EQ(tops.size(), 3u);
    // Ten points below the top of section 1 is inside February. The next scroll, one point
    // further, stays in the same section and must add no second report, hence a single month(2).
    UXTableViewScrollToContentOffset(*table, {0, tops[1] + 10});
    UXTableViewScrollToContentOffset(*table, {0, tops[1] + 11});
    EXPECT_EQ(listener->months, (std::vector<std::optional<QYDateKey>>{month(2)}));
    // An offset far above the content, as when the table is pulled down, still resolves to section
    // 0 and not to a negative index.
    UXTableViewScrollToContentOffset(*table, {0, -500});
    EXPECT_EQ(dataSource->currentSection(), 0);

    dataSource->_deleteWorkoutAtIndexPath({0, 0});
    ASSERT_EQ(listener->confirmations.size(), 1u);
    EXPECT_EQ(listener->confirmations[0], dataSource->workoutForIndexPath({0, 0}));
    // Deletions are compared with a count taken just before the answer, so the check does not
    // depend on the log starting empty.
    size_t before = XJHealthStoreTesting::deletions().size();
    // The first argument is the yes or no, the second whether associated samples go too. Passing
    // false with true shows that the second has no effect without a yes.
    listener->pending(false, true);
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::deletions().size(), before) << "no means nothing is deleted";
}

// A tap on a row, as the table delivers it, and the row's swipe button.
TEST_F(WorkoutsListDataSourceTest, ATappedRowIsDeselectedAndTellsTheDelegateAndItsSwipeButtonAsksToDelete) {
    deliver({workout(37, at(1, 2)), workout(52, at(1, 3))});
    // Row 1 is the older workout, the one of January 2, because the list runs from newest to
    // oldest.
    const UXIndexPath row{0, 1};
    ASSERT_TRUE(table->_selectRow(row));
    // The data source lets the row go again while handling the tap, so no row is left highlighted.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    ASSERT_EQ(listener->selections.size(), 1u);
    const auto& chosen = listener->selections[0];
    EXPECT_EQ(chosen.workout, dataSource->workoutForIndexPath(row));
    EXPECT_EQ(chosen.path, row);
    ASSERT_TRUE(chosen.description);
    // The delegate gets the same text that the row values build for this workout, so the expected
    // string is computed here and not written out.
    EXPECT_EQ(chosen.description->string(),
              WorkoutDetailRowValues::initWithWorkoutFormattingManager(chosen.workout, formatting)->text()->string());

    auto actions = table->_swipeTrailingActionsForRow(row);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title(), qy::detail::localizedAppString("DELETE_WORKOUT"));
    EXPECT_EQ(actions[0]->style(), UXTableViewRowActionStyle::Normal);
    EXPECT_TRUE(UXColorEqual(actions[0]->backgroundColor(), UXColor::systemRedColor()));
    // The swipe button takes the same way as a direct call to _deleteWorkoutAtIndexPath: it asks
    // the delegate first, about the workout in that row.
    actions[0]->_perform(row);
    ASSERT_EQ(listener->confirmations.size(), 1u);
    EXPECT_EQ(listener->confirmations[0], chosen.workout);
}

TEST_F(WorkoutsListDataSourceTest, AYesPassesTheSamplesAnswerAndAFailureIsLogged) {
    auto run = workout(37, at(2, 10));
    XJHealthStoreTesting::addObjects({run});
    deliver({run});
    // Both passes delete row 0 of section 0. The store's deletion is not delivered back to the
    // list here, so the run is still in that row for the second pass.
    for (bool associated : {false, true}) {
        SCOPED_TRACE(associated);
        dataSource->_deleteWorkoutAtIndexPath({0, 0});
        ASSERT_TRUE(listener->pending);
        listener->pending(true, associated);
        runUntilIdle();
        ASSERT_FALSE(XJHealthStoreTesting::deletions().empty());
        // The answer about associated samples travels to the store as the deletion's options: 0
        // without them, 1 with them.
        EXPECT_EQ(XJHealthStoreTesting::deletions().back().options, associated ? 1u : 0u);
        EXPECT_EQ(XJHealthStoreTesting::deletions().back().objects, std::vector<KQUUID>{run->UUID()});
    }
    KQLogCapture log;
    // The failure is set up right before the deletion it is meant for, after the two successful
    // passes, since it applies to the next delete call.
    XJHealthStoreTesting::failNext(XJStoreCall::Delete, KQError::make("com.kq.test", 3));
    dataSource->_deleteWorkoutAtIndexPath({0, 0});
    listener->pending(true, false);
    runUntilIdle();
    EXPECT_TRUE(log.contains("Error deleting workout: "));
}

TEST_F(WorkoutsListDataSourceTest, ANewDelegateHearsTheMonthAtOnceAndADayChangeRefillsVisibleRowsOnly) {
    deliver({workout(37, at(2, 10)), workout(52, at(1, 5))});
    auto second = std::make_shared<RecordingListDelegate>();
    dataSource->setDelegate(second);
    // The second delegate hears February without any scroll or new data, so whoever attaches late
    // still learns the current month.
    EXPECT_EQ(second->months, (std::vector<std::optional<QYDateKey>>{month(2)}));

    auto cell = kq::as<QYWorkoutsListTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // A marker text that no date formatting would give. The test keeps hold of this cell, so a
    // changed label later, together with an empty update log, proves that the cell was refilled in
    // place.
    cell->dateLabel()->setText("stale");
    table->clearUpdates();
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    runUntilIdle();
    EXPECT_NE(cell->dateLabel()->text(), "stale");
    EXPECT_TRUE(table->updates().empty()) << "no reload, no batch";
}

}  // namespace
