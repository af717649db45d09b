// The table changes between two month lists of the workouts list, and the
// month found at the top of the visible area.

#include <gtest/gtest.h>

#include "fitness/workout-model/QYWorkoutsListTableChanges.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Supplies months that differ just in their number and workouts that differ just in their start,
// so a case depends on nothing but identity and position.
class WorkoutsListChangesTest : public KQTestEnvironment {
protected:
    static QYDateKey month(int64_t number) {
        QYDateKey key;
        key.year = 2026;
        key.month = number;
        return key;
    }
    static XJWorkoutRef workout(double start) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(start), KQDate(start + 600), {}, {}, {});
    }
    // Takes the section first, as the cases read, while the factory behind it takes the row first.
    // Swapping the two would still compile, since both are int64_t.
    static UXIndexPath row(int64_t section, int64_t index) { return UXIndexPath::indexPathForRowInSection(index, section); }
};

TEST_F(WorkoutsListChangesTest, MonthsTurningEmptyReloadNewOrGoneMonthsChangeSectionsAndOtherwiseExactRows) {
    auto a = workout(1000), b = workout(2000), c = workout(3000), d = workout(4000);
    using Rows = std::unordered_map<QYDateKey, QYWorkoutList>;
    using Paths = std::vector<UXIndexPath>;
    using Sections = std::vector<int64_t>;
    // One pair of month lists with the changes expected between them. The cases fill the fields by
    // position, so adding or moving a field here means changing every row of the table below.
    struct Case {
        const char* name;
        std::vector<QYDateKey> oldMonths;
        Rows oldRows;
        std::vector<QYDateKey> newMonths;
        Rows newRows;
        Sections deletedSections, insertedSections, reloadedSections;
        // Deleted rows use the old numbering and inserted rows the new one. From {a, b, c} to {d,
        // a, c}, b leaves old row 1 and d enters new row 0; a moves from 0 to 1 through the
        // insertion alone and is not listed.
        Paths deletedRows, insertedRows;
        // Sections of the new list whose headers need refreshing; a reloaded section is left out
        // because the reload renews its header. The numbers are new ones: when section 0 of two is
        // deleted, the remaining month is listed as 0.
        Sections headers;
        // True in the cases where sections are inserted or deleted, because the new header numbers
        // fit the table just once the batch has been applied.
        bool headersAfter;
    };
    const Case cases[] = {
        {"a filter empties a month", {month(2), month(1)}, {{month(2), {a, b}}, {month(1), {c}}},
         {month(2), month(1)}, {{month(2), {}}, {month(1), {c}}}, {}, {}, {0}, {}, {}, {1}, false},
        {"refilling it reloads rather than inserts", {month(2), month(1)}, {{month(2), {}}, {month(1), {c}}},
         {month(2), month(1)}, {{month(2), {a, b}}, {month(1), {c}}}, {}, {}, {0}, {}, {}, {1}, false},
        {"a new month inserts a section, headers after the batch", {month(1)}, {{month(1), {c}}},
         {month(2), month(1)}, {{month(2), {a}}, {month(1), {c}}}, {}, {0}, {}, {}, {}, {0, 1}, true},
        {"a month's last workout deleted deletes its section", {month(2), month(1)}, {{month(2), {a}}, {month(1), {c}}},
         {month(1)}, {{month(1), {c}}}, {0}, {}, {}, {}, {}, {0}, true},
        {"exact rows otherwise", {month(1)}, {{month(1), {a, b, c}}},
         {month(1)}, {{month(1), {d, a, c}}}, {}, {}, {}, {row(0, 1)}, {row(0, 0)}, {0}, false},
        {"nothing changed", {month(1)}, {{month(1), {a}}}, {month(1)}, {{month(1), {a}}}, {}, {}, {}, {}, {}, {0}, false},
        {"no workouts at all", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changes = QYWorkoutsListTableChangesBetween(c.oldMonths, c.oldRows, c.newMonths, c.newRows);
        EXPECT_EQ(changes.deletedSections, c.deletedSections);
        EXPECT_EQ(changes.insertedSections, c.insertedSections);
        EXPECT_EQ(changes.reloadedSections, c.reloadedSections);
        EXPECT_EQ(changes.deletedRows, c.deletedRows);
        EXPECT_EQ(changes.insertedRows, c.insertedRows);
        EXPECT_EQ(changes.headersToRefresh, c.headers);
        EXPECT_EQ(changes.refreshHeadersAfterBatch, c.headersAfter);
    }
}

// The result is the last section whose top is at or above y, and 0 if there is none.
TEST_F(WorkoutsListChangesTest, TheTopMonthIsTheLastSectionStartedAndEmptySectionsArePassedOver) {
    struct Case {
        std::vector<double> tops;
        double y;
        int64_t section;
    };
    // The boundary is inclusive: with tops -64, 300 and 700, y 299 gives section 0 and y 300 gives
    // section 1. With two tops at 300, y 400 gives section 2, since an empty section shares its
    // top with the next one and the later one wins.
    const Case cases[] = {
        {{}, 50, 0},
        {{-64}, 500, 0},
        {{-64, 300, 700}, -200, 0},  // above the top of the first section
        {{-64, 300, 700}, 299, 0},
        {{-64, 300, 700}, 300, 1},
        {{-64, 300, 700}, 5000, 2},
        {{-64, 300, 300, 700}, 400, 2},  // section 1 is empty, at section 2's top
        {{-64, 300, 300, 700}, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y " << c.y << " over " << c.tops.size() << " sections");
        // The section count and y in the trace tell the cases apart when one fails, as they carry
        // no names.
        EXPECT_EQ(QYWorkoutsListSectionAtOffset(c.tops, c.y), c.section);
    }
}

}  // namespace
