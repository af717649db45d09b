/*
 * Shows a workout's type, goal and icon, all obtained from the formatting manager. The two texts
 * are set at once, while the icon comes through a completion that asks for another layout. Layout
 * computes left-to-right frames and passes text and icon frames through a flip for right-to-left
 * languages.
 */
#include "fitness/sharing/QYFriendDetailWorkoutCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(QYFriendDetailWorkoutCell)

std::shared_ptr<QYFriendDetailWorkoutCell> QYFriendDetailWorkoutCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailWorkoutCell>(new QYFriendDetailWorkoutCell());
    cell->_initWithFrame(frame);
    cell->workoutTypeLabel_ = UXLabel::initWithFrame({});
    cell->addSubview(cell->workoutTypeLabel_);
    cell->workoutGoalLabel_ = UXLabel::initWithFrame({});
    cell->workoutGoalLabel_->setBackgroundColor(UXColor::clearColor());
    cell->addSubview(cell->workoutGoalLabel_);
    // Starts without an image; the completion in setWorkout supplies it.
    cell->workoutImageView_ = UXImageView::initWithImage(nullptr);
    cell->workoutImageView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    cell->addSubview(cell->workoutImageView_);
    cell->separatorView_ = UXView::initWithFrame({});
    cell->separatorView_->setBackgroundColor(qy::sharing::separatorGrayColor());
    cell->addSubview(cell->separatorView_);
    return cell;
}

void QYFriendDetailWorkoutCell::setWorkout(XJWorkoutRef workout) {
    workout_ = std::move(workout);
    // The workout is stored even when nothing can be formatted. The labels and icon then stay as
    // they were, and setting a manager later does not fill them in.
    if (!workout_ || !formattingManager_) return;
    const std::string context = QYFriendDetailDisplayContext;
    workoutTypeLabel_->setAttributedText(formattingManager_->formattedTypeForWorkoutContext(*workout_, context));
    workoutGoalLabel_->setAttributedText(formattingManager_->formattedGoalForWorkoutContext(*workout_, context));
    std::weak_ptr<UXImageView> weakImage = workoutImageView_;
    // The completion holds weak references, so a pending fetch keeps neither the cell nor its
    // image view alive, and a late icon is dropped if either is gone.
    formattingManager_->fetchIconImageForWorkoutContextCompletion(*workout_, context, [KQ_WEAK_SELF, weakImage](UXImageRef icon) {
        auto self = weakSelf.lock();
        auto imageView = weakImage.lock();
        if (!self || !imageView) return;
        imageView->setImage(std::move(icon));
        self->setNeedsLayout();
    });
    setNeedsLayout();
}

void QYFriendDetailWorkoutCell::setShowsSeparator(bool shows) {
    showsSeparator_ = shows;
    setNeedsLayout();
}

void QYFriendDetailWorkoutCell::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();
    workoutTypeLabel_->sizeToFit();
    workoutGoalLabel_->sizeToFit();
    // Read straight after sizeToFit, while the frames still hold the texts' natural heights.
    const double typeHeight = workoutTypeLabel_->frame().height(), goalHeight = workoutGoalLabel_->frame().height();

    // The two lines overlap by 5, which is added back to centre them. In a height of 72 with lines
    // of 22 and 25, the type starts at (72 - 47 + 5) / 2 = 15 and the goal at 15 + 22 - 5 = 32,
    // ending at 57 with 15 left below.
    const double typeY = qy::sharing::roundToScale((height - typeHeight - goalHeight + 5) / 2);
    const GRRect type{0, typeY, width - kImageSide, typeHeight};
    // Text gets the width less the icon's side: in a cell 300 wide it spans 0 to 272 and the icon
    // 272 to 300, so long text cannot run under the icon.
    workoutTypeLabel_->setFrame(KVUIFlipFrameRightToLeftIfNeeded(type, width));
    // The icon's side, which is the image view's width once laid out.
    const GRRect goal{0, type.maxY() - 5, width - kImageSide, goalHeight};
    workoutGoalLabel_->setFrame(KVUIFlipFrameRightToLeftIfNeeded(goal, width));
    const double imageY = qy::sharing::roundToScale((height - goalHeight - kImageSide) / 2) + goal.minY();
    workoutImageView_->setFrame(KVUIFlipFrameRightToLeftIfNeeded({width - kImageSide, imageY, kImageSide, kImageSide}, width));

    // A separator that is off gets zero height instead of being removed, so toggling it needs just
    // a layout.
    const double thickness = showsSeparator_ ? 0.5 : 0;
    separatorView_->setFrame({0, height - thickness, width, thickness});
}
