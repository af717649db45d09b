/*
 * Declares a cell with one initialiser and two configure methods, one per kind of split. Configure
 * the cell again each time it is shown for another split: the methods overwrite the labels and the
 * separator's visibility, and keep neither the split nor the manager.
 */
#pragma once

// One split of the detail's split list: per distance unit ("Mile 3" and the
// pace) for most workouts, per split length for swims (the number, the
// distance reached and the pace with the stroke count).

#include <memory>
#include <string>

#include "fitness/workout-model/QYWorkoutSwimming.h"
#include "platform/intl/KQMeasurementFormatters.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailSplitTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailSplitTableViewCell, UXTableViewCell)

public:
    // Split types of distance splits.
    static constexpr int64_t kSplitTypeOther = 0;
    // The one type value that the configure method tests for; it selects a different pace format.
    static constexpr int64_t kSplitTypeCycling = 1;

    static std::shared_ptr<QYWorkoutDetailSplitTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                           std::string reuseIdentifier);
    // Ignores the workout and returns a fixed height, which has to agree with the height
    // constraint in the cell.
    static double preferredHeightForWorkout(const XJWorkout* workout);

    // `splitIndex` counts from 0. `unit` may be null, in which case the split is named in metres.
    // `isLastCell` hides the separator.
    void configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(const std::shared_ptr<const XJUnit>& unit,
                                                                        int64_t splitIndex, const KVUIWorkoutSplit& split,
                                                                        int64_t type, bool isLastCell,
                                                                        const KVUIFormattingManager& manager);
    // `splitIndex` counts from 0 here too, and it also scales the distance shown, so an index that
    // is off by one gives a wrong distance as well as a wrong number.
    void configureWithSwimmingSplitSplitIndexIsLastCellFormattingManager(const QYWorkoutSwimmingSplit& split,
                                                                         int64_t splitIndex, bool isLastCell,
                                                                         const KVUIFormattingManager& manager);

    const std::shared_ptr<UXLabel>& unitLabel() const { return unitLabel_; }
    const std::shared_ptr<UXLabel>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<UXLabel>& paceLabel() const { return paceLabel_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }

    // The formatters are created on first use and shared by all cells; treat them as read-only.
    static std::shared_ptr<KQLengthFormatter> _lengthFormatter();
    static std::shared_ptr<KQLengthFormatter> _yardOrMeterLengthFormatter();
    static std::shared_ptr<KQNumberFormatter> _splitIndexFormatter();

protected:
    QYWorkoutDetailSplitTableViewCell() = default;

private:
    void _constrainViews();

    // The unit label sets the baseline for the other two, so it must be present even where only
    // the others matter.
    std::shared_ptr<UXLabel> unitLabel_, distanceLabel_, paceLabel_;
    std::shared_ptr<UXView> separatorView_;
    // Set by _constrainViews before it adds anything, so that further calls do nothing.
    bool didAddConstraints_ = false;
};
