#pragma once

// Feeds the month summaries at the workouts tab's root: a section per year
// with any workout (newest first) under a year header, a row per month of
// that year (newest first) with that month's statistics for the current
// filter. Months the filter leaves empty, and years without a start of
// month, collapse to zero height; the counts stay. Everything is read live
// from the provider's current snapshot, so an index past it (a newer
// snapshot before the reload) answers empty. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutsMonthListDataSource : public KQObject, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(QYWorkoutsMonthListDataSource, KQObject)

public:
    // The month's statistics and row 0 of that month's section in the workouts list.
    using SelectedCellBlock = std::function<void(const QYWorkoutStatisticsRef& statistics, UXIndexPath indexPath)>;

    static std::shared_ptr<QYWorkoutsMonthListDataSource> initWithTableViewDataProviderFormattingManager(
        const std::shared_ptr<UXTableView>& tableView, std::shared_ptr<QYWorkoutsListDataProvider> dataProvider,
        std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    static std::shared_ptr<QYWorkoutsMonthListDataSource> init() { return nullptr; }

    const SelectedCellBlock& selectedCellBlock() const { return selectedCellBlock_; }
    void setSelectedCellBlock(SelectedCellBlock block) { selectedCellBlock_ = std::move(block); }
    // Row 0 of the year of these components to the top, without animation; a year without workouts: nothing.
    void scrollToYearWithDateComponents(const KQDateComponents& components);
    uint64_t lastDateComponentsCount() const { return lastDateComponentsCount_; }

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // Nil for an index past the provider's current lists.
    QYWorkoutStatisticsRef _workoutStatisticsForIndexPath(UXIndexPath path) const;
    void _reloadDataAnimated(bool animated);

protected:
    QYWorkoutsMonthListDataSource() = default;

private:
    std::optional<QYDateKey> monthKeyAt(UXIndexPath path) const;
    QYWorkoutStatisticsRef yearStatisticsAt(int64_t section) const;
    uint64_t yearCount() const;

    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider_;
    std::weak_ptr<UXTableView> tableView_;
    uint64_t lastDateComponentsCount_ = 0;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    SelectedCellBlock selectedCellBlock_;
};
