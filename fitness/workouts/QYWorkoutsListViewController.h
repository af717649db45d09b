/*
 * Declares a list controller that stands between a workout provider, a table data source and a
 * filter picker, and the interface through which it tells an owner which month is on top. It is
 * created by the static initialiser and then driven by view lifecycle calls and by the three
 * delegate interfaces it implements. The table, data source and spinner are null until loadView
 * has run. The table and its data source are replaced together after a failed reload, so callers
 * should fetch them through the accessors each time and not keep them.
 */
#pragma once

// The workouts tab's list: every workout passing the type filter, by month,
// newest first. A spinner until the first results, then a short fade-in; an
// empty state with the navigation bar hidden (and locked) while the store
// holds no workout; a filter button with its picker; swipe-to-delete behind
// a three-way confirmation; the back title and the summary screen following
// the month at the top; a rebuilt table after a refused animated reload; and
// press-touch previews of a row's detail. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "fitness/workout-model/QYWorkoutsListDataSource.h"
#include "fitness/workouts/QYFilterPickerViewController.h"
#include "fitness/workouts/QYWorkoutsEmptyStateView.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPreviewing.h"
#include "platform/ui/UXTableView.h"

// Declared ahead because the delegate interface below takes the controller by reference before the
// class is defined.
class QYWorkoutsListViewController;
class KQDateFormatter;

// Called on each section report from the data source, including repeats of the same month, so an
// implementer must do its own comparison if it cares about changes alone.
class QYWorkoutsListViewControllerDelegate {
public:
    virtual ~QYWorkoutsListViewControllerDelegate() = default;
    // The year and month of the section now at the top of the list, or none.
    virtual void workoutsListViewControllerDidScrollToDateComponents(QYWorkoutsListViewController& controller,
                                                                    const std::optional<QYDateKey>& month) = 0;
};

// Several methods hand out shared or weak references to this object, so an instance must be owned
// by a shared_ptr, as the initialiser arranges.
class QYWorkoutsListViewController : public UXViewController,
                                     public QYWorkoutsListDataSourceDelegate,
                                     public QYFilterPickerDelegate,
                                     public UXViewControllerPreviewingDelegate {
    KQ_CLASS(QYWorkoutsListViewController, UXViewController)

public:
    // Takes shared ownership of all four objects and loads no view. The provider must not be null,
    // because it is used without a check as soon as the view loads.
    static std::shared_ptr<QYWorkoutsListViewController> initWithDataProviderHealthStoreModelFormattingManager(
        std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);

    // The setup methods depend on order: the view must be loaded before the table is made, and the
    // table must exist before the data source. Calling _addDataProviderUpdateHandlers twice would
    // register the handlers twice.
    void _setupTableView();
    void _addDataProviderUpdateHandlers();
    void _setupDataSource();
    // Made on first use with the view's bounds.
    const std::shared_ptr<QYWorkoutsEmptyStateView>& emptyStateView();
    void _stopActivityIndicator();
    void _toggleEmptyStateView();
    // Does nothing while there is no table.
    void scrollToWorkoutAtIndexPathAnimated(UXIndexPath path, bool animated);
    // Safe to call before the table exists or without a navigation controller; the parts that need
    // them are skipped.
    void _updateFiltersList();
    void _showFiltersList();
    void _updateFilterButtonTitleForWorkoutTypeKey(const QYWorkoutTypeKeyRef& key);
    void filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController& picker,
                                                const std::shared_ptr<QYFilterPickerItem>& item, int64_t index) override;
    void filterPickerDidCancel(QYFilterPickerViewController& picker) override;

    void loadView() override;
    void viewDidLoad() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void _presentDetailViewForWorkoutDescription(const XJWorkoutRef& workout, const UXAttributedStringRef& description);
    void workoutsListDataSourceDidSelectWorkoutDescriptionAtIndexPath(QYWorkoutsListDataSource& dataSource,
                                                                      const XJWorkoutRef& workout,
                                                                      const UXAttributedStringRef& description,
                                                                      UXIndexPath indexPath) override;
    // The completion receives its flags from the button that was tapped and is run at most once.
    void workoutsListDataSourceRequestsDeleteConfirmationForWorkoutCompletion(QYWorkoutsListDataSource& dataSource,
                                                                              const XJWorkoutRef& workout,
                                                                              DeleteConfirmation completion) override;
    void workoutsListDataSourceDidScrollToSectionWithDateComponents(QYWorkoutsListDataSource& dataSource,
                                                                   const std::optional<QYDateKey>& month) override;
    // Replaces the data source that is making this call, so the reference passed in is no longer
    // dataSource() when the method returns.
    void workoutsListDataSourceDidEncounterReloadingException(QYWorkoutsListDataSource& dataSource,
                                                             const KQException& exception) override;

    // Returns null when the point is on a header, on no visible row, or on a row without a
    // workout.
    std::shared_ptr<UXViewController> previewingContextViewControllerForLocation(UXPreviewingContext& context,
                                                                                GRPoint location) override;
    bool _locationIsWithinTableViewHeader(GRPoint location);
    void previewingContextCommitViewController(UXPreviewingContext& context,
                                               const std::shared_ptr<UXViewController>& preview) override;

    // Null when no delegate was set or when it has been destroyed, so callers must check the
    // result.
    std::shared_ptr<QYWorkoutsListViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYWorkoutsListViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    static const std::shared_ptr<KQDateFormatter>& _monthDateFormatter();

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<QYWorkoutsListDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<UXPreviewingContext>& previewingContext() const { return previewingContext_; }
    const std::vector<QYWorkoutTypeKeyRef>& workoutTypeIDs() const { return workoutTypeIDs_; }
    const std::vector<std::string>& workoutTypeNames() const { return workoutTypeNames_; }
    const std::optional<QYDateKey>& lastSeenDateComponents() const { return lastSeenDateComponents_; }

protected:
    // Protected so that instances are made through the static initialiser, which fills in the
    // provider and the other shared objects.
    QYWorkoutsListViewController() = default;

private:
    // Naming the class inside the return type declares it on the spot, so this header need not
    // include the detail controller's.
    std::shared_ptr<class QYWorkoutDetailViewController> makeDetail(const XJWorkoutRef& workout) const;
    void registerForPreviewing();
    bool pressTouchAvailable() const;

    std::shared_ptr<UXTableView> tableView_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider_;
    std::shared_ptr<QYWorkoutsListDataSource> dataSource_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<KVUIModel> model_;
    // Matches workoutTypeNames_: both are taken from the same filter choices and must be replaced
    // together.
    std::vector<QYWorkoutTypeKeyRef> workoutTypeIDs_;
    std::vector<std::string> workoutTypeNames_;
    // Null until previews are registered, and tied to the table it was registered with.
    std::shared_ptr<UXPreviewingContext> previewingContext_;
    UXLayoutConstraintRef emptyStateTitleBaselineConstraint_;
    // The last month reported by the data source, used to tell a real change of month from a
    // repeat. Empty before the first report and after a report without a month.
    std::optional<QYDateKey> lastSeenDateComponents_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::shared_ptr<QYWorkoutsEmptyStateView> emptyStateView_;
    // Weak because the delegate may own this controller, as the month list does; a strong pointer
    // would then keep both alive for ever.
    std::weak_ptr<QYWorkoutsListViewControllerDelegate> delegate_;
};
