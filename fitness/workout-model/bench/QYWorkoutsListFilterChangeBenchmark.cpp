// An animated filter change of the workouts list: 2,000 workouts over 24
// months, from all workouts to runs only and back, as the table changes the
// data source works out and the batch the table checks.

#include <benchmark/benchmark.h>

#include "fitness/workout-model/QYWorkoutsListTableChanges.h"

namespace {

using Months = std::unordered_map<QYDateKey, QYWorkoutList>;

// Both maps hold a list for each key in `months`, even where that list is empty.
struct Lists {
    std::vector<QYDateKey> months;
    Months all, runs;
};

Lists makeLists(size_t count, int64_t monthCount) {
    Lists lists;
    const int64_t types[] = {37, 13, 46, 52, 63};
    for (int64_t m = 0; m < monthCount; ++m) {
        QYDateKey key;
        // Months count back from December 2026: m = 12 gives December 2025 and m = 23 January
        // 2025.
        key.year = 2026 - m / 12;
        key.month = 12 - m % 12;
        lists.months.push_back(key);
        // Indexing creates the empty lists. Without them a month with no runs would be missing
        // from `runs`, and the data source's at() would throw.
        lists.all[key];
        lists.runs[key];
    }
    for (size_t k = 0; k < count; ++k) {
        // The index picks the month, not the workout's date: with 2,000 workouts and 24 months, k
        // = 83 still falls in month 0 and k = 84 opens month 1. Keys and dates therefore need not
        // agree.
        const auto& key = lists.months[k * size_t(monthCount) / count];
        auto end = KQDate(788918400.0 - double(k) * 8 * 3600);
        auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(types[k % 5], end.dateByAddingTimeInterval(-1800), end, {}, {}, {});
        lists.all[key].push_back(workout);
        // One type in five is 37, so 400 of the 2,000 workouts land in `runs`.
        if (workout->workoutActivityType() == 37) lists.runs[key].push_back(workout);
    }
    return lists;
}

// Answers the table's counts from whichever lists are current.
struct ListsSource : UXTableViewDataSource {
    // Borrowed pointers: the lists must outlive the source.
    const std::vector<QYDateKey>* months = nullptr;
    const Months* rows = nullptr;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(months->size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override {
        return int64_t(rows->at((*months)[size_t(section)]).size());
    }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override { return nullptr; }
};

void applyChanges(UXTableView& table, const QYWorkoutsListTableChanges& changes) {
    table.beginUpdates();
    if (!changes.deletedRows.empty()) table.deleteRowsAtIndexPathsWithRowAnimation(changes.deletedRows, UXTableViewRowAnimation(3));
    if (!changes.insertedRows.empty()) table.insertRowsAtIndexPathsWithRowAnimation(changes.insertedRows, UXTableViewRowAnimation(3));
    for (auto section : changes.reloadedSections) table.reloadSectionsWithRowAnimation({section}, UXTableViewRowAnimation(3));
    table.endUpdates();
    table.clearUpdates();
}

void BM_AnimatedFilterChange(benchmark::State& state) {
    auto lists = makeLists(size_t(state.range(0)), state.range(1));
    auto source = std::make_shared<ListsSource>();
    source->months = &lists.months;
    source->rows = &lists.all;
    auto table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Plain);
    table->setDataSource(source);
    // Gives the table the counts of `all`, the state that `filtered` = false stands for.
    table->reloadData();
    bool filtered = false;
    for (auto _ : state) {
        const Months& from = filtered ? lists.runs : lists.all;
        const Months& to = filtered ? lists.all : lists.runs;
        auto changes = QYWorkoutsListTableChangesBetween(lists.months, from, lists.months, to);
        // The source must show the new lists before the batch closes, as the table checks its
        // counts against the old ones plus inserts and minus deletes.
        source->rows = &to;
        applyChanges(*table, changes);
        // Iterations alternate between going from 2,000 rows to 400 and back, so the reported time
        // is a mean of both directions.
        filtered = !filtered;
    }
}
BENCHMARK(BM_AnimatedFilterChange)->Args({2000, 24})->Unit(benchmark::kMillisecond);

}  // namespace
