#pragma once

// The workouts tab's root: a summary table with a section per year and a
// row per month, under the full workouts list that it makes, owns and that
// the tab opens on. The back button on the list reads the year the list
// shows; a month tap opens the list at that month. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutsMonthListDataSource.h"
#include "fitness/workouts/QYWorkoutFilterMenu.h"
#include "fitness/workouts/QYWorkoutsListViewController.h"
#include "platform/ui/UXViewController.h"

class KQDateFormatter;

class QYWorkoutsMonthListViewController : public UXViewController,
                                          public QYFilterPickerDelegate,
                                          public QYWorkoutsListViewControllerDelegate {
    KQ_CLASS(QYWorkoutsMonthListViewController, UXViewController)

public:
    static std::shared_ptr<QYWorkoutsMonthListViewController> initWithDataProviderHealthStoreModelFormattingManager(
        std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    const std::shared_ptr<QYWorkoutsListViewController>& workoutsListViewController() const { return workoutsList_; }

    void _updateCurrentYearFromDataProvider();
    void _setCurrentYearDateComponents(const KQDateComponents& components);
    void loadView() override;
    void viewWillLayoutSubviews() override;
    void _pushWorkoutListIfNecessary();
    void _updateFiltersList();
    void _updateFilterButtonTitleForWorkoutTypeKey(const QYWorkoutTypeKeyRef& key);
    void _showFiltersList();
    void filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController& picker,
                                                const std::shared_ptr<QYFilterPickerItem>& item, int64_t index) override;
    void filterPickerDidCancel(QYFilterPickerViewController& picker) override;
    void workoutsListViewControllerDidScrollToDateComponents(QYWorkoutsListViewController& controller,
                                                            const std::optional<QYDateKey>& month) override;
    static const std::shared_ptr<KQDateFormatter>& _yearDateFormatter();

    const std::shared_ptr<QYWorkoutsMonthListDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::vector<QYWorkoutTypeKeyRef>& workoutTypeIDs() const { return workoutTypeIDs_; }
    const std::vector<std::string>& workoutTypeNames() const { return workoutTypeNames_; }
    // 0 until a year is known.
    int64_t currentYear() const { return currentYear_; }

protected:
    QYWorkoutsMonthListViewController() = default;

private:
    std::shared_ptr<QYWorkoutsMonthListDataSource> dataSource_;
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::shared_ptr<KVUIModel> model_;
    std::shared_ptr<UXTableView> tableView_;
    std::vector<std::string> workoutTypeNames_;
    std::vector<QYWorkoutTypeKeyRef> workoutTypeIDs_;
    int64_t currentYear_ = 0;
    std::shared_ptr<QYWorkoutsListViewController> workoutsList_;
};
