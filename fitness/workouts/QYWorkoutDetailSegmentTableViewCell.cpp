/*
 * Lays out and fills one row of the segment list. The initialiser creates four labels and a
 * separator, adds them to the content view and then constrains them, in that order, because the
 * constraints refer to views that must already be in place. Each configure call then rewrites the
 * label texts, the colour of the third column and the visibility of the separator, so one cell can
 * serve different segments in turn. Whether the segment has a distance decides what the last two
 * columns show.
 */
#include "fitness/workouts/QYWorkoutDetailSegmentTableViewCell.h"

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"

KQ_REGISTER_CLASS(QYWorkoutDetailSegmentTableViewCell)

using namespace qy::detail;

std::shared_ptr<QYWorkoutDetailSegmentTableViewCell> QYWorkoutDetailSegmentTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    // The constructor is protected, so std::make_shared can't reach it; the object is created with
    // new inside this static member.
    auto cell = std::shared_ptr<QYWorkoutDetailSegmentTableViewCell>(new QYWorkoutDetailSegmentTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    prepareWorkoutDetailRow(*cell);
    cell->columns_ = {workoutDetailRowLabel(KVUISystemGrayColor()),
                      workoutDetailRowLabel(KVUIMetricColors::elapsedTimeColors()->nonGradientTextColor()),
                      workoutDetailRowLabel(KVUIMetricColors::distanceColors()->nonGradientTextColor()),
                      workoutDetailRowLabel(KVUIMetricColors::paceColors()->nonGradientTextColor())};
    for (const auto& label : cell->columns_) cell->contentView()->addSubview(label);
    cell->separator_ = workoutDetailSeparatorView();
    cell->contentView()->addSubview(cell->separator_);
    cell->_constrainViews();
    return cell;
}

double QYWorkoutDetailSegmentTableViewCell::preferredHeightForWorkout(const XJWorkout*) { return 30; }

// The first offset is measured from the content's leading edge, each later one from the column
// before it. Offsets of 10, 30 and 80 would start the columns at 10, 40 and 120. The first label
// is centred vertically and the others share its baseline, so the row reads as one line of text.
void QYWorkoutDetailSegmentTableViewCell::_constrainViews() {
    auto& content = *contentView();
    auto offsets = WorkoutDetailSegmentColumnOffsets();
    std::vector<UXLayoutConstraintRef> constraints = {
        columns_[0]->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), offsets[0]),
        columns_[0]->centerYAnchor().constraintEqualToAnchor(content.centerYAnchor()),
    };
    for (size_t i = 1; i < columns_.size(); ++i) {
        constraints.push_back(columns_[i]->leadingAnchor().constraintEqualToAnchor(columns_[i - 1]->leadingAnchor(), offsets[i]));
        constraints.push_back(columns_[i]->firstBaselineAnchor().constraintEqualToAnchor(columns_[0]->firstBaselineAnchor()));
    }
    for (auto& c : WorkoutDetailSeparatorConstraints(*separator_, content, false, 0)) constraints.push_back(c);
    auto height = content.heightAnchor().constraintEqualToConstant(30);
    // One below the required priority of 1000, so a height imposed by the table wins over these 30
    // points without a constraint conflict.
    height->setPriority(999);
    constraints.push_back(height);
    UXLayoutConstraint::activateConstraints(constraints);
}

void QYWorkoutDetailSegmentTableViewCell::configureWithSegmentSegmentIndexActivityTypeHideSeparatorFormattingManager(
    const QYWorkoutSegment& segment, int64_t segmentIndex, const KVUIWorkoutActivityType& activityType, bool hideSeparator,
    const KVUIFormattingManager& manager) {
    // The index is printed as passed, with no 1 added: segment 1 shows "01".
    columns_[0]->setText(twoDigitIndexText(*_segmentIndexFormatter(), segmentIndex));
    columns_[1]->setText(segment.formattedDurationValueWithFormattingManager(manager));
    if (segment.distance()) {
        // The colour is set in both branches because a reused cell may last have shown energy in
        // this column, or distance before an energy row.
        columns_[2]->setTextColor(KVUIMetricColors::distanceColors()->nonGradientTextColor());
        auto unit = manager.unitManager()->userDistanceUnitForDistanceType(
            KVUIDistanceTypeForActivityType(int64_t(activityType.identifier())));
        columns_[2]->setText(segment.formattedDistanceValueForUnit(*unit));
        columns_[3]->setText(
            segment.formattedPaceUsingFormatTypeFormattingManager(KVUIPaceFormatForWorkoutActivityType(activityType), manager));
    } else {
        columns_[2]->setTextColor(KVUIMetricColors::energyColors()->nonGradientTextColor());
        columns_[2]->setText(segment.formattedActiveEnergyValueForUnit(*manager.unitManager()->userActiveEnergyBurnedUnit()));
        // Clears the pace that an earlier segment may have left in a reused cell.
        columns_[3]->setText(std::nullopt);
    }
    separator_->setHidden(hideSeparator);
}

std::shared_ptr<KQNumberFormatter> QYWorkoutDetailSegmentTableViewCell::_segmentIndexFormatter() {
    // Created on the first call and then shared by all cells of this class, so a change to its
    // settings would show in every row.
    static const auto formatter = makeTwoDigitIndexFormatter();
    return formatter;
}
