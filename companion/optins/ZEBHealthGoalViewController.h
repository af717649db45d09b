/*
 * Declares the move goal page from the outside in: the page owns a table controller, which owns
 * two cells, and the move goal cell owns the view with the label and the buttons. The goal itself
 * lives in the table controller's button controller; the cell keeps the last goal it was told to
 * show. Calls travel back up through a weak parent pointer that the page sets before the table's
 * view loads. Objects are made by the static init functions, as the code relies on
 * shared_from_this().
 */
#pragma once

// The move goal page, last of the activity set-up: three activity levels
// derived from the stored characteristics, plus and minus buttons within the
// framework's bounds, and continue, which saves the goal (waiting at most
// five seconds) and asks for the activity ring explanation.

#include <memory>
#include <vector>

#include "companion/optins/ZEBHealthHeaderView.h"
#include "companion/setup/ZEBPathmateController.h"
#include "platform/kits/fitnessinterface/KVUIActivitySetup.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXSegmentedControl.h"
#include "platform/ui/UXTableView.h"

// Lays out the goal with a round button on either side and the energy unit beneath. It keeps no
// goal and reacts to no taps; the cell writes the text and the button controller handles the
// buttons.
class ZEBHealthActivityMoveGoalView : public UXView {
    KQ_CLASS(ZEBHealthActivityMoveGoalView, UXView)

public:
    static std::shared_ptr<ZEBHealthActivityMoveGoalView> initWithFrameFormattingManager(
        GRRect frame, const std::shared_ptr<KVUIFormattingManager>& formattingManager);
    const std::shared_ptr<UXLabel>& goalLabel() const { return goalLabel_; }
    const std::shared_ptr<UXButton>& incrementButton() const { return incrementButton_; }
    const std::shared_ptr<UXButton>& decrementButton() const { return decrementButton_; }
    const std::shared_ptr<UXLabel>& energyUnitLabel() const { return energyUnitLabel_; }
    // Does nothing while the bounds are empty, as they are when the cell first creates the view.
    void layoutSubviews() override;

protected:
    ZEBHealthActivityMoveGoalView() = default;

private:
    std::shared_ptr<UXLabel> goalLabel_, energyUnitLabel_;
    std::shared_ptr<UXButton> incrementButton_, decrementButton_;
};

// Keeps the goal as a quantity next to the view that shows it as text, so the value needn't be
// read back from the label.
class ZEBHealthActivityMoveGoalCell : public UXTableViewCell {
    KQ_CLASS(ZEBHealthActivityMoveGoalCell, UXTableViewCell)

public:
    static std::shared_ptr<ZEBHealthActivityMoveGoalCell> initWithFormattingManager(
        std::shared_ptr<KVUIFormattingManager> formattingManager);
    const std::shared_ptr<ZEBHealthActivityMoveGoalView>& moveGoalView() const { return moveGoalView_; }
    // The goal last passed to setMoveGoal, null before the first call and after a null level.
    // Right after a preset it is the level before rounding, so the goal to save comes from the
    // table controller's currentMoveGoal() instead.
    const XJQuantityRef& moveGoal() const { return moveGoal_; }
    void setMoveGoal(XJQuantityRef goal);
    const std::shared_ptr<UXButton>& incrementButton() const { return moveGoalView_->incrementButton(); }
    const std::shared_ptr<UXButton>& decrementButton() const { return moveGoalView_->decrementButton(); }
    void layoutSubviews() override;

protected:
    ZEBHealthActivityMoveGoalCell() = default;

private:
    // May be null; the goal and unit texts are then left empty.
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    std::shared_ptr<ZEBHealthActivityMoveGoalView> moveGoalView_;
    XJQuantityRef moveGoal_;
};

class ZEBHealthSegmentedControlCell : public UXTableViewCell {
    KQ_CLASS(ZEBHealthSegmentedControlCell, UXTableViewCell)

public:
    static std::shared_ptr<ZEBHealthSegmentedControlCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                       std::string reuseIdentifier);
    const std::shared_ptr<UXSegmentedControl>& segmentedControl() const { return segmentedControl_; }
    // Titles shrink a point at a time down to 10 points; below that the control takes the full width.
    void layoutSubviews() override;
    // The starting size, from which layoutSubviews counts down one point at a time.
    static constexpr double kTitleFontSize = 17;
    static constexpr double kSmallestTitleFontSize = 10;

protected:
    ZEBHealthSegmentedControlCell() = default;

private:
    std::shared_ptr<UXSegmentedControl> segmentedControl_;
};

// Declared ahead because the table controller points back to the page while the page, further
// down, holds the table controller.
class ZEBHealthGoalViewController;

// Serves as data source and delegate of its own table, which has two fixed rows, and ties
// segments, buttons and label together.
class ZEBHealthGoalTableViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(ZEBHealthGoalTableViewController, UXViewController)

public:
    static std::shared_ptr<ZEBHealthGoalTableViewController> initWithFormattingManager(
        std::shared_ptr<KVUIFormattingManager> formattingManager);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Null when the view isn't a table; loadView makes sure that it is one.
    std::shared_ptr<UXTableView> tableView() { return std::dynamic_pointer_cast<UXTableView>(view()); }

    // Kept; the first level, when there is one, is selected.
    void setActivityLevels(std::vector<XJQuantityRef> levels);
    const std::vector<XJQuantityRef>& activityLevels() const { return activityLevels_; }
    // None past the end of the levels.
    XJQuantityRef activityLevelForSegmentedControlIndex(int64_t index) const;
    // Shows the level and moves the button controller to its rounded value; null sets 0.
    void _setActivityLevel(const XJQuantityRef& level);
    void _activityLevelPresetChanged(UXControl& sender);
    void _buttonControllerDidUpdate();
    // The button controller's value in the user's energy unit.
    XJQuantityRef currentMoveGoal() const;

    // Both accessors create their cell on the first call. This one also creates the button
    // controller, so call it before using buttonController_.
    const std::shared_ptr<ZEBHealthActivityMoveGoalCell>& _moveGoalCell();
    const std::shared_ptr<ZEBHealthSegmentedControlCell>& _segmentedControlCell();
    // Derived from the button's frame and the header's height, so it needs the continue button and
    // the view to exist.
    double _moveGoalCellHeight();
    GRRect _continueButtonFrame();

    const std::shared_ptr<ZEBHealthHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<UXButton>& continueButton() const { return continueButton_; }
    const std::shared_ptr<KVUIValueAdjustmentButtonController>& buttonController() const { return buttonController_; }
    // Null once the page is gone, or if no parent was set.
    std::shared_ptr<ZEBHealthGoalViewController> parentController() const { return parentController_.lock(); }
    // To be called before the view loads, because viewDidLoad wires the continue button to the
    // parent found at that time.
    void setParentController(const std::shared_ptr<ZEBHealthGoalViewController>& parent) { parentController_ = parent; }

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;

protected:
    ZEBHealthGoalTableViewController() = default;

private:
    std::shared_ptr<ZEBHealthHeaderView> headerView_;
    std::shared_ptr<UXButton> continueButton_;
    // In the order of the segments, since the selected index is used directly as the position
    // here.
    std::vector<XJQuantityRef> activityLevels_;
    std::shared_ptr<ZEBHealthActivityMoveGoalCell> moveGoalCell_;
    std::shared_ptr<ZEBHealthSegmentedControlCell> segmentedControlCell_;
    // Null until _moveGoalCell() has run. It holds the number that is saved, within the limits set
    // at its creation.
    std::shared_ptr<KVUIValueAdjustmentButtonController> buttonController_;
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    // Weak, because the page owns this controller and a strong pointer would make a cycle.
    std::weak_ptr<ZEBHealthGoalViewController> parentController_;
};

// Supplies the table controller as its content and saves the goal when the user continues.
class ZEBHealthGoalViewController : public ZEBSetupPageViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBHealthGoalViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<ZEBHealthGoalViewController> init();
    // In seconds. The wait blocks the calling thread, so a larger value can freeze the page for
    // longer.
    static constexpr double kSaveTimeout = 5;

    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    bool answersViewController() const override { return true; }
    // The table, built on the first call from the stored characteristics.
    std::shared_ptr<UXViewController> viewController() override;
    // Created on first use and shared by the characteristics, the formatter and the save.
    const std::shared_ptr<XJHealthStore>& healthStore();
    const std::shared_ptr<KVUIFormattingManager>& _formattingManager();
    const std::shared_ptr<ZEBHealthGoalTableViewController>& tableViewController() const { return tableViewController_; }
    // Saves the current goal, then finishes the page with no next page named.
    void tappedContinue(UXControl& sender);
    // Returns after the save's completion or the timeout; errors go to the log and not to the
    // caller.
    void _storeMoveGoal(const XJQuantityRef& goal);

protected:
    ZEBHealthGoalViewController() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    // Null until viewController() is first called, and kept from then on so that the user's
    // changes last.
    std::shared_ptr<ZEBHealthGoalTableViewController> tableViewController_;
};
