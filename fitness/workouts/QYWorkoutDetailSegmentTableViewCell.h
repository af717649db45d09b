/*
 * Declares a cell that is built once by its static initialiser and refilled by its configure
 * method for each segment it shows. The segment, activity type and formatting manager are used
 * during that call and not kept as members, so a changed segment or unit shows only after another
 * configure call.
 */
#pragma once

// One segment of the detail's segment list in four columns: number,
// elapsed time, then distance and pace, or active energy alone for a
// segment without distance.

#include <array>
#include <memory>
#include <string>

#include "fitness/workout-model/QYWorkoutSegment.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailSegmentTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailSegmentTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYWorkoutDetailSegmentTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    // The same height for every workout; the argument is ignored. It has to match the height
    // constraint set in _constrainViews.
    static double preferredHeightForWorkout(const XJWorkout* workout);

    // `segmentIndex` counts from 1.
    void configureWithSegmentSegmentIndexActivityTypeHideSeparatorFormattingManager(const QYWorkoutSegment& segment,
                                                                                   int64_t segmentIndex,
                                                                                   const KVUIWorkoutActivityType& activityType,
                                                                                   bool hideSeparator,
                                                                                   const KVUIFormattingManager& manager);

    // Columns 1 to 4 at indexes 0 to 3.
    const std::array<std::shared_ptr<UXLabel>, 4>& columnLabels() const { return columns_; }
    const std::shared_ptr<UXView>& separator() const { return separator_; }
    static std::shared_ptr<KQNumberFormatter> _segmentIndexFormatter();

protected:
    QYWorkoutDetailSegmentTableViewCell() = default;

private:
    // Call once, after the labels and the separator have been added to the content view.
    void _constrainViews();

    // Left to right in layout order; each label after the first is positioned from the one before
    // it, so reordering them moves the columns.
    std::array<std::shared_ptr<UXLabel>, 4> columns_;
    std::shared_ptr<UXView> separator_;
};
