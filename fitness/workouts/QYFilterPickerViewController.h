#pragma once

// A modal list of filter choices, one of them checked, with a Done button.
// The workout lists build it from type names and keys; other lists give
// their own items and title. It never dismisses itself on a choice or on
// Done: its delegate does. Main thread.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutTypeKey.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"

class QYFilterPickerItem : public KQObject {
    KQ_CLASS(QYFilterPickerItem, KQObject)

public:
    static std::shared_ptr<QYFilterPickerItem> initWithTitleAssociatedObject(std::string title,
                                                                              std::shared_ptr<KQObject> associatedObject);
    const std::string& title() const { return title_; }
    const std::shared_ptr<KQObject>& associatedObject() const { return associatedObject_; }

protected:
    QYFilterPickerItem() = default;

private:
    std::string title_;
    std::shared_ptr<KQObject> associatedObject_;
};

class QYFilterPickerViewController;

class QYFilterPickerDelegate {
public:
    virtual ~QYFilterPickerDelegate() = default;
    virtual void filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController& picker,
                                                        const std::shared_ptr<QYFilterPickerItem>& item, int64_t index) = 0;
    virtual void filterPickerDidCancel(QYFilterPickerViewController& picker) = 0;
};

class QYFilterPickerViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(QYFilterPickerViewController, UXViewController)

public:
    // No marked row.
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

    // Pairs names and keys by position (the caller keeps them equally long).
    // The last item whose key equals the current one is marked; a nil key marks the first.
    static std::shared_ptr<UXNavigationController> createFilterViewControllerStackForWorkoutsWithWorkoutNamesWorkoutTypeKeysCurrentlySelectedKeyDelegate(
        const std::vector<std::string>& workoutNames, const std::vector<QYWorkoutTypeKeyRef>& workoutTypeKeys,
        const QYWorkoutTypeKeyRef& currentlySelectedKey, std::weak_ptr<QYFilterPickerDelegate> delegate);
    // The marked row is the given item's position (by identity), else none.
    static std::shared_ptr<QYFilterPickerViewController> initWithFilterItemsCurrentlySelectedItemTitle(
        std::vector<std::shared_ptr<QYFilterPickerItem>> filterItems,
        const std::shared_ptr<QYFilterPickerItem>& currentlySelectedItem, std::optional<std::string> title);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void _cancelTapped(UXBarButtonItem& sender);

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    std::shared_ptr<QYFilterPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYFilterPickerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<QYFilterPickerItem>>& filterItems() const { return filterItems_; }
    int64_t indexOfCurrentlySelectedItem() const { return indexOfCurrentlySelectedItem_; }
    const std::optional<std::string>& title() const { return title_; }

protected:
    QYFilterPickerViewController() = default;

private:
    std::shared_ptr<UXTableView> tableView_;
    std::vector<std::shared_ptr<QYFilterPickerItem>> filterItems_;
    int64_t indexOfCurrentlySelectedItem_ = kNotFound;
    std::optional<std::string> title_;
    std::weak_ptr<QYFilterPickerDelegate> delegate_;
};
