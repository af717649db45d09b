/*
 * Declares one object that answers the table's questions and follows its scrolling, plus the
 * interface through which it hands decisions outward. A row is found in two steps: the section
 * number picks a month key from an ordered vector, and that key picks the month's workouts from a
 * map, so the two must change together. Section tops are kept in a further vector with a flag that
 * starts out stale. The table and the delegate are held weakly, the provider and the formatting
 * manager strongly. The constructor is protected, so outside code goes through the static factory.
 */
#pragma once

// Feeds the workouts list's table from the workouts list provider: a
// section per month (newest first), a row per workout that passes the
// filter, a header per non-empty month. Filter and data changes animate
// only what differs; a table that refuses the batch is reported to the
// delegate, which rebuilds table and data source. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewRowAction.h"
#include "platform/ui/UXTableViewScrolling.h"

class QYWorkoutsListDataSource;

class QYWorkoutsListDataSourceDelegate {
public:
    virtual ~QYWorkoutsListDataSourceDelegate() = default;
    virtual void workoutsListDataSourceDidSelectWorkoutDescriptionAtIndexPath(QYWorkoutsListDataSource& dataSource,
                                                                              const XJWorkoutRef& workout,
                                                                              const UXAttributedStringRef& description,
                                                                              UXIndexPath indexPath) = 0;
    using DeleteConfirmation = std::function<void(bool shouldDelete, bool deleteAssociatedSamples)>;
    // The answer comes back through `completion` and not as a return value, so an implementation
    // can ask the user first and reply later. Its two flags are separate, which lets a workout go
    // while its associated samples stay.
    virtual void workoutsListDataSourceRequestsDeleteConfirmationForWorkoutCompletion(QYWorkoutsListDataSource& dataSource,
                                                                                      const XJWorkoutRef& workout,
                                                                                      DeleteConfirmation completion) = 0;
    // `month` can be empty, so check it before reading. The call can also arrive from inside
    // `setDelegate`, so the delegate must be ready for it before it attaches itself.
    virtual void workoutsListDataSourceDidScrollToSectionWithDateComponents(QYWorkoutsListDataSource& dataSource,
                                                                           const std::optional<QYDateKey>& month) = 0;
    // `exception` is passed by reference; copy whatever has to outlast the call.
    virtual void workoutsListDataSourceDidEncounterReloadingException(QYWorkoutsListDataSource& dataSource,
                                                                     const KQException& exception) = 0;
};

class QYWorkoutsListDataSource : public KQObject,
                                 public UXTableViewDataSource,
                                 public UXTableViewDelegate,
                                 public UXTableViewScrollObserver {
    KQ_CLASS(QYWorkoutsListDataSource, KQObject)

public:
    static std::shared_ptr<QYWorkoutsListDataSource> initWithTableViewDataProviderFormattingManager(
        const std::shared_ptr<UXTableView>& tableView, std::shared_ptr<QYWorkoutsListDataProvider> dataProvider,
        std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    // Gives null because there is nothing to feed without a table and a provider.
    static std::shared_ptr<QYWorkoutsListDataSource> init() { return nullptr; }
    ~QYWorkoutsListDataSource() override;

    // Nil out of range.
    XJWorkoutRef workoutForIndexPath(UXIndexPath path) const;
    // Null when no delegate was set or when it has since been destroyed, so test the result at
    // each use.
    std::shared_ptr<QYWorkoutsListDataSourceDelegate> delegate() const { return delegate_.lock(); }
    // Tells the new delegate the current month at once when there are sections.
    void setDelegate(std::weak_ptr<QYWorkoutsListDataSourceDelegate> delegate);
    int64_t currentSection() const { return currentSection_; }
    void setCurrentSection(int64_t section);
    bool workoutWasOnSameDayAsWorkout(const XJWorkout& a, const XJWorkout& b) const;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Answers true without looking at the path, so it is no check that the row exists.
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath) override { return true; }
    // Does nothing because deletion runs from the swipe button's own handler; deleting here too
    // would open a second route to the same row.
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle, UXIndexPath) override {}
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The table delegate has no header height question: the table's owner asks this.
    double tableViewHeightForHeaderInSection(UXTableView& table, int64_t section);
    // Forwards so that the table and its owner get the same height. Change the height in the other
    // method only, or headers and computed offsets could disagree.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override {
        return tableViewHeightForHeaderInSection(table, section);
    }
    // One plain "DELETE_WORKOUT" button on the system red, running `_deleteWorkoutAtIndexPath`.
    std::vector<std::shared_ptr<UXTableViewRowAction>> tableViewTrailingSwipeActionsForRowAtIndexPath(UXTableView& table,
                                                                                                      UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Scrolling, the end of a drag and the end of deceleration.
    void scrollViewDidScroll(UXTableView& table) override;

    void _reloadDataFromProvider();
    void _reloadDataForFilter();
    void _reloadHeaderForSection(int64_t section);
    void _deleteWorkoutAtIndexPath(UXIndexPath path);
    void _checkCurrentMonth();
    void _reloadDataForVisibleCells();
    // This and `sectionArray` return references to the live members, so copy the vector if it must
    // survive a reload.
    const std::vector<double>& contentOffsetsForTopOfSection() const { return contentOffsetsForTopOfSection_; }
    const std::vector<QYDateKey>& sectionArray() const { return sectionArray_; }

protected:
    QYWorkoutsListDataSource() = default;

private:
    void computeSectionOffsets();
    void fillHeader(UXView* header, int64_t section) const;
    void reportMonth(int64_t section);
    bool isLastRow(UXIndexPath path) const;

    std::weak_ptr<UXTableView> tableView_;
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider_;
    std::shared_ptr<KQGregorianCalendar> currentCalendar_;
    // A month may be missing here or map to an empty list; `QYWorkoutsListTableChangesBetween`
    // treats both as empty.
    std::unordered_map<QYDateKey, QYWorkoutList> rowDictionary_;
    // The position in this vector is the section number: with March 2024 before February 2024,
    // section 1 is February.
    std::vector<QYDateKey> sectionArray_;
    std::vector<double> contentOffsetsForTopOfSection_;
    // Starts true because the offsets vector is still empty at construction.
    bool offsetsStale_ = true;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    // Weak, so a delegate that owns this data source does not form a cycle with it.
    std::weak_ptr<QYWorkoutsListDataSourceDelegate> delegate_;
    // Zero is also a real section number, so this value alone does not show that a section exists.
    int64_t currentSection_ = 0;
    KQObserverToken timeObserver_;
};
