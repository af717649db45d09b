// The month summaries' data source over a scripted provider: collapsed
// months and years under a filter, the hand-over of a chosen month, the
// animated and full reloads, scrolling to a year, and indexes past the data.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessWorkoutsListFixture.h"
#include "fitness/workout-model/QYWorkoutsMonthListDataSource.h"
#include "fitness/workouts/QYWorkoutListTableHeaderView.h"
#include "fitness/workouts/QYWorkoutSummaryTableViewCell.h"

namespace {

// Starts every test with two year sections: 2026 as section 0 with March in row 0 and January in
// row 1, and 2025 as section 1 with November in row 0.
class MonthListDataSourceTest : public WorkoutsListProviderFixture {
protected:
    void SetUp() override {
        WorkoutsListProviderFixture::SetUp();
        table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Plain);
        source = QYWorkoutsMonthListDataSource::initWithTableViewDataProviderFormattingManager(table, provider, formatting);
        // Two years: a run and a walk in 2026, a walk in 2025.
        deliver({workout(37, on(2026, 3, 10)), workout(52, on(2026, 1, 5)), workout(52, on(2025, 11, 20))});
    }
    // Gives noon of the day, which keeps the workouts well away from day and month boundaries. A
    // test that needs midnight has to take off twelve hours.
    static KQDate on(int64_t year, int64_t month, int64_t day) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = 12;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    static QYWorkoutTypeKeyRef keyOf(uint64_t type) {
        auto key = QYWorkoutTypeKey::init();
        key->setActivityType(type);
        return key;
    }
    // The provider's change is handled through queued work, so the run to idle has to come before
    // any check.
    void filterBy(QYWorkoutTypeKeyRef key) {
        provider->setCurrentFilteredTypeIdentifier(std::move(key));
        runUntilIdle();
    }
    double rowHeight(int64_t section, int64_t row) {
        // A missing answer becomes -1, which keeps it apart from 0, the real height of a collapsed
        // row.
        return source->tableViewHeightForRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(row, section)).value_or(-1);
    }
    double headerHeight(int64_t section) { return source->tableViewHeightForHeaderInSectionOfTable(*table, section).value_or(-1); }
    // Asks the data source directly, not the table, so a cell can be examined even if its row is
    // collapsed or off screen.
    std::shared_ptr<QYWorkoutSummaryTableViewCell> cell(int64_t section, int64_t row) {
        return kq::as<QYWorkoutSummaryTableViewCell>(
            source->tableViewCellForRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(row, section)));
    }

    std::shared_ptr<UXTableView> table;
    std::shared_ptr<QYWorkoutsMonthListDataSource> source;
};

TEST_F(MonthListDataSourceTest, MonthsAndYearsWithoutFilteredWorkoutsCollapseButKeepTheirRows) {
    EXPECT_EQ(table->delegate().get(), static_cast<UXTableViewDelegate*>(source.get()));
    EXPECT_TRUE(table->metrics().separatorColor->isEqual(*UXColor::clearColor()));

    filterBy(keyOf(37));
    ASSERT_EQ(source->numberOfSectionsInTableView(*table), 2);
    // The filter does not change the row count: 2026 still has its two months although one of them
    // has a run. Months are hidden through a height of 0, so index paths mean the same with and
    // without a filter.
    EXPECT_EQ(source->tableViewNumberOfRowsInSection(*table, 0), 2);
    EXPECT_EQ(source->tableViewNumberOfRowsInSection(*table, 1), 1);
    EXPECT_EQ(rowHeight(0, 0), 168) << "March holds the run";
    EXPECT_EQ(rowHeight(0, 1), 0) << "January holds only a walk";
    EXPECT_EQ(rowHeight(1, 0), 0);
    EXPECT_EQ(headerHeight(0), 44);
    EXPECT_EQ(headerHeight(1), 0) << "2025 has no run, so no start of month";
    EXPECT_EQ(source->tableViewViewForHeaderInSection(*table, 1), nullptr);
    auto header = kq::as<QYWorkoutListTableHeaderView>(source->tableViewViewForHeaderInSection(*table, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type(), QYWorkoutListTableHeaderView::kYearType);
    // The header's date is the first moment of March, the one month of 2026 with a run. on() gives
    // noon, so twelve hours come off to reach midnight.
    EXPECT_EQ(header->date(), on(2026, 3, 1).dateByAddingTimeInterval(-12 * 3600));

    auto row = cell(0, 0);
    ASSERT_TRUE(row);
    // Without clipping, the content of a row with height 0 would be drawn over its neighbours.
    EXPECT_TRUE(row->clipsToBounds());
    EXPECT_EQ(row->workoutStatistics()->workoutCount(), 1u);
    EXPECT_TRUE(row->activityTypeKey()->isEqual(*keyOf(37)));
    EXPECT_EQ(row->formattingManager(), formatting->trevanelFormattingManager());
    // Being last goes by position among all rows, not among the visible ones: March is not last
    // even though January below it is collapsed.
    EXPECT_FALSE(row->isLastCellInSection());
    EXPECT_TRUE(cell(0, 1)->isLastCellInSection());
}

TEST_F(MonthListDataSourceTest, ANilFilterKeyReachesCellsAndHeightsUnchanged) {
    filterBy(nullptr);
    // The same March row is 168 high with a key for runs and 124 with a nil key, so the height
    // depends on the key as well as on there being workouts.
    EXPECT_EQ(rowHeight(0, 0), 124);
    EXPECT_EQ(rowHeight(1, 0), 124);
    EXPECT_EQ(cell(0, 0)->activityTypeKey(), nullptr);
}

TEST_F(MonthListDataSourceTest, IndexesPastTheProvidersListsAnswerEmpty) {
    EXPECT_EQ(rowHeight(5, 0), 0);
    EXPECT_EQ(rowHeight(0, 9), 0);
    EXPECT_EQ(headerHeight(7), 0);
    EXPECT_EQ(source->tableViewViewForHeaderInSection(*table, 7), nullptr);
    EXPECT_EQ(source->tableViewNumberOfRowsInSection(*table, -1), 0);
    // A table needs a cell for any row it asks about, so a path past the data gives a cell without
    // statistics and not a null pointer.
    auto row = cell(5, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->workoutStatistics(), nullptr);
}

TEST_F(MonthListDataSourceTest, ChoosingAMonthHandsOverRowZeroOfItsSectionAmongAllMonths) {
    // Without a block the row is only let go.
    table->selectRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 1));
    source->tableViewDidSelectRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(0, 1));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    std::vector<std::pair<QYWorkoutStatisticsRef, UXIndexPath>> chosen;
    source->setSelectedCellBlock([&](const QYWorkoutStatisticsRef& stats, UXIndexPath path) { chosen.push_back({stats, path}); });
    table->selectRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 1));
    source->tableViewDidSelectRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(0, 1));
    // Section 4 does not exist, so this selection must not reach the block; the size check below
    // counts it out.
    source->tableViewDidSelectRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(4, 4));
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "deselected";
    ASSERT_EQ(chosen.size(), 1u);
    // The block's path counts months across all years, as section, with row 0. March is 0 and
    // January 1, so row 0 of section 1, November 2025, arrives as section 2.
    EXPECT_EQ(chosen[0].second, UXIndexPath::indexPathForRowInSection(0, 2)) << "November 2025 is the third month";
    EXPECT_EQ(chosen[0].first, source->_workoutStatisticsForIndexPath(UXIndexPath::indexPathForRowInSection(0, 1)));
}

TEST_F(MonthListDataSourceTest, AnimatedReloadsOnlyWhileTheNumberOfYearsHolds) {
    table->numberOfSections();
    table->clearUpdates();
    filterBy(keyOf(52));
    // A filter leaves the number of years at two, so one animated update covers both sections.
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::ReloadSections);
    EXPECT_EQ(table->updates()[0].sections, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(table->updates()[0].animation, UXTableViewRowAnimation::Automatic);

    table->clearUpdates();
    // The third year makes the section count differ from the last one shown, 3 against 2.
    // Reloading sections 0 and 1 could not add a section, so the whole table is reloaded and the
    // new count remembered.
    deliver({workout(52, on(2024, 6, 1))});  // a new year
    ASSERT_FALSE(table->updates().empty());
    EXPECT_EQ(table->updates().back().kind, UXTableViewUpdate::Kind::ReloadData);
    EXPECT_EQ(source->lastDateComponentsCount(), 3u);
    EXPECT_EQ(source->numberOfSectionsInTableView(*table), 3);
}

TEST_F(MonthListDataSourceTest, ScrollingToAYearWithoutWorkoutsLeavesTheTable) {
    KQDateComponents june2025;
    // No workout falls in June 2025. The year alone decides, so the table goes to row 0 of section
    // 1, the November row.
    june2025.year = 2025, june2025.month = 6, june2025.day = 15;
    source->scrollToYearWithDateComponents(june2025);
    ASSERT_TRUE(table->lastScrolledRow());
    EXPECT_EQ(table->lastScrolledRow()->first, UXIndexPath::indexPathForRowInSection(0, 1));
    EXPECT_EQ(table->lastScrolledRow()->second, 1) << "to the top";

    KQDateComponents year2023;
    year2023.year = 2023, year2023.month = 2;
    source->scrollToYearWithDateComponents(year2023);
    // There is no section for 2023, so no scroll is requested and the last recorded row is still
    // the one from 2025.
    EXPECT_EQ(table->lastScrolledRow()->first, UXIndexPath::indexPathForRowInSection(0, 1));
}

}  // namespace
