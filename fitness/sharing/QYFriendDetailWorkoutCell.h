/*
 * Declares a workout cell that depends on an outside formatting manager for its texts and icon.
 * Setters store their value, and those that affect the look request layout.
 */
#pragma once

// One workout of the friend's day: type line, goal line and icon at the
// right, with an optional half-point line at the bottom. The formatting
// manager must be set before the workout.

#include <memory>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/ui/UXLabel.h"

class QYFriendDetailWorkoutCell : public UXView {
    KQ_CLASS(QYFriendDetailWorkoutCell, UXView)

public:
    // Sets the icon's width and height and also the strip kept free of text, so changing it
    // changes where both labels are cut off.
    static constexpr double kImageSide = 28;
    // Starts with an empty frame; the cell needs a real size before its layout is meaningful.
    static std::shared_ptr<QYFriendDetailWorkoutCell> init() { return initWithFrame({}); }
    static std::shared_ptr<QYFriendDetailWorkoutCell> initWithFrame(GRRect frame);
    // Fixed and static, so a row can be sized without a cell or a workout.
    static double preferredHeight() { return 72; }

    const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager() const { return formattingManager_; }
    // Does not format a workout already held; call setWorkout again after changing the manager.
    void setFormattingManager(std::shared_ptr<QYWorkoutFormattingManager> manager) { formattingManager_ = std::move(manager); }
    const XJWorkoutRef& workout() const { return workout_; }
    void setWorkout(XJWorkoutRef workout);
    bool showsSeparator() const { return showsSeparator_; }
    void setShowsSeparator(bool shows);
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& workoutTypeLabel() const { return workoutTypeLabel_; }
    const std::shared_ptr<UXLabel>& workoutGoalLabel() const { return workoutGoalLabel_; }
    const std::shared_ptr<UXImageView>& workoutImageView() const { return workoutImageView_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }

protected:
    QYFriendDetailWorkoutCell() = default;

private:
    XJWorkoutRef workout_;
    std::shared_ptr<UXLabel> workoutTypeLabel_, workoutGoalLabel_;
    std::shared_ptr<UXImageView> workoutImageView_;
    std::shared_ptr<UXView> separatorView_;
    bool showsSeparator_ = false;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
};
