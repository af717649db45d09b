#pragma once

// The pace row of the workout detail: the average pace, or speed for
// cycling; for a swim, a choice of split length (100, 50 or 25 of the
// swimming unit) and the average time and strokes per split of that length.

#include <cstdint>
#include <memory>
#include <vector>

#include "fitness/workout-model/QYWorkoutCacheContainer.h"
#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXSegmentedControl.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailPaceTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailPaceTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYWorkoutDetailPaceTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                          std::string reuseIdentifier);
    // 116 for a swim, else 74 (also without a workout).
    static double preferredHeightForWorkout(const XJWorkout* workout);
    // 100, 50, 25: the order of the segments.
    static const std::vector<int64_t>& _paceFormats();

    void setFormattingManager(std::shared_ptr<QYWorkoutFormattingManager> manager) { formattingManager_ = std::move(manager); }
    void configureWithWorkoutDataCalculator(const XJWorkoutRef& workout, const std::shared_ptr<QYWorkoutDataCalculator>& calculator);
    // A format outside the list keeps the current one (and its segment); the delegate is told either way.
    void setSelectedPaceFormat(int64_t format);
    int64_t selectedPaceFormat() const { return selectedPaceFormat_; }
    std::shared_ptr<QYWorkoutDetailPaceSelectionDelegate> paceSelectionDelegate() const { return delegate_.lock(); }
    void setPaceSelectionDelegate(std::weak_ptr<QYWorkoutDetailPaceSelectionDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<UXSegmentedControl>& segmentedControl() const { return segmentedControl_; }
    const QYSwimmingSplitsByLength& splitsDictionary() const { return splits_; }
    const UXLayoutConstraintRef& heightConstraint() const { return heightConstraint_; }
    const UXLayoutConstraintRef& segControlToBaselineConstraint() const { return segControlToBaseline_; }

protected:
    QYWorkoutDetailPaceTableViewCell() = default;

private:
    void _createLabels();
    void _createSegmentedControl();
    void _createSeparator();
    void _segmentedControlValueDidChange(UXControl& sender);

    std::weak_ptr<QYWorkoutDetailPaceSelectionDelegate> delegate_;
    int64_t selectedPaceFormat_ = 100;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::shared_ptr<UXLabel> titleLabel_, valueLabel_;
    std::shared_ptr<UXView> separatorView_;
    std::shared_ptr<UXSegmentedControl> segmentedControl_;
    QYSwimmingSplitsByLength splits_;
    UXLayoutConstraintRef heightConstraint_, segControlToBaseline_;
};
