/*
 * Builds the pace row: a title and one value, plus a control for swims that picks the split length
 * to average over. Other workouts get their value at once, while a swim asks the calculator for
 * splits, which reach the row later on the main queue. New splits and taps on the control go
 * through the same selection method, which formats the average and tells the delegate. The control
 * is made only if a formatting manager is present when a swim is configured.
 */
#include "fitness/workouts/QYWorkoutDetailPaceTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/stores/health/XJObject.h"

KQ_REGISTER_CLASS(QYWorkoutDetailPaceTableViewCell)

using namespace qy::detail;

namespace {
constexpr int64_t kSwimming = 46;
constexpr int64_t kCycling = 13;

UXColorRef paceColor() { return KVUIMetricColors::paceColors()->nonGradientTextColor(); }
}  // namespace

// The order is that of the segments, so index 0 stands for 100, and the same numbers serve as keys
// into the splits. The list is built once, which keeps the returned reference valid.
const std::vector<int64_t>& QYWorkoutDetailPaceTableViewCell::_paceFormats() {
    static const std::vector<int64_t> formats{100, 50, 25};
    return formats;
}

// A swim row is 42 points taller to make room for the segmented control. Without a workout the
// lower height applies, which is also what a new row starts with.
double QYWorkoutDetailPaceTableViewCell::preferredHeightForWorkout(const XJWorkout* workout) {
    return workout && workout->workoutActivityType() == kSwimming ? 116 : 74;
}

std::shared_ptr<QYWorkoutDetailPaceTableViewCell> QYWorkoutDetailPaceTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutDetailPaceTableViewCell>(new QYWorkoutDetailPaceTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->setBackgroundColor(UXColor::blackColor());
    cell->_createSeparator();
    cell->_createLabels();
    cell->heightConstraint_ = cell->contentView()->heightAnchor().constraintEqualToConstant(preferredHeightForWorkout(nullptr));
    // Below the required 1000, so a height set by the table wins without a conflict. The
    // constraint is kept as a member because configuring the row changes its constant between 74
    // and 116.
    cell->heightConstraint_->setPriority(999);
    cell->heightConstraint_->setActive(true);
    return cell;
}

void QYWorkoutDetailPaceTableViewCell::_createSeparator() {
    separatorView_ = workoutDetailSeparatorView();
    auto& content = *contentView();
    content.addSubview(separatorView_);
    UXLayoutConstraint::activateConstraints(WorkoutDetailSeparatorConstraints(*separatorView_, content, true, 0));
}

void QYWorkoutDetailPaceTableViewCell::_createLabels() {
    auto& content = *contentView();
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_->setText(localizedAppString("WORKOUT_PACE_TITLE"));
    titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setBackgroundColor(UXColor::blackColor());
    valueLabel_ = UXLabel::initWithFrame({});
    valueLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    valueLabel_->setFont(KVUIValueFontOfSize(30));
    valueLabel_->setTextColor(paceColor());
    valueLabel_->setBackgroundColor(UXColor::blackColor());
    content.addSubview(titleLabel_);
    content.addSubview(valueLabel_);
    content.bringSubviewToFront(titleLabel_);
    // The title's distance from the top is a minimum, not a fixed value, so the swim layout can
    // push the title down below the control. The value hangs from the title and moves with it.
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailLeadingMargin()),
        titleLabel_->firstBaselineAnchor().constraintGreaterThanOrEqualToAnchor(content.topAnchor(),
                                                                               titleLabel_->font()->_scaledValueForValue(28)),
        valueLabel_->leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        valueLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), 30),
    });
}

void QYWorkoutDetailPaceTableViewCell::_createSegmentedControl() {
    // A row that is configured again keeps its control, so neither the control nor its action is
    // added twice. Past this point the formatting manager must not be null; the caller checks
    // that.
    if (segmentedControl_) return;
    const auto& manager = *formattingManager_->formattingManager();
    std::vector<std::string> titles;
    for (int64_t format : _paceFormats())
        titles.push_back(formatAppString("SWIMMING_SPLITS_HEADER_UNIT_FORMAT_%@_%@",
                                         KVUIFormattingManager::stringWithNumberDecimalPrecision(double(format), 1),
                                         manager.localizedShortUnitStringForDistanceType(KVUIDistanceType::Swimming)));
    segmentedControl_ = UXSegmentedControl::initWithItems(std::move(titles));
    segmentedControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    segmentedControl_->setTintColor(paceColor());
    segmentedControl_->setSelectedSegmentIndex(0);
    // The row owns the control and the control holds the action, so a strong capture here would
    // form a cycle that never gets released.
    std::weak_ptr<QYWorkoutDetailPaceTableViewCell> weak =
        std::static_pointer_cast<QYWorkoutDetailPaceTableViewCell>(shared_from_this());
    segmentedControl_->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto cell = weak.lock()) cell->_segmentedControlValueDidChange(sender);
        },
        UXControlEvents::ValueChanged);
    auto& content = *contentView();
    content.addSubview(segmentedControl_);
    UXLayoutConstraint::activateConstraints({
        segmentedControl_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), 15),
        segmentedControl_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor(), -15),
        segmentedControl_->topAnchor().constraintEqualToAnchor(content.topAnchor(), 14),
    });
    // Only created here, not activated: configuring the row switches it on for swims and off for
    // other workouts.
    segControlToBaseline_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(segmentedControl_->bottomAnchor(), 28);
}

void QYWorkoutDetailPaceTableViewCell::configureWithWorkoutDataCalculator(const XJWorkoutRef& workout,
                                                                          const std::shared_ptr<QYWorkoutDataCalculator>& calculator) {
    // A null workout leaves the row as it was, height included.
    if (!workout) return;
    if (workout->workoutActivityType() != kSwimming) {
        titleLabel_->setText(localizedAppString(workout->workoutActivityType() == kCycling ? "WORKOUT_SPEED_TITLE" : "WORKOUT_PACE_TITLE"));
        if (formattingManager_)
            valueLabel_->setAttributedText(formattingManager_->formattedPaceOrSpeedForWorkoutContext(*workout, QYWorkoutDetailDisplayContext));
        // Releases the title, so it can move back up after a swim. Both pointers are null in a row
        // that has not shown a swim yet.
        if (segControlToBaseline_) segControlToBaseline_->setActive(false);
        if (segmentedControl_) segmentedControl_->setHidden(true);
    } else {
        std::weak_ptr<QYWorkoutDetailPaceTableViewCell> weak =
            std::static_pointer_cast<QYWorkoutDetailPaceTableViewCell>(shared_from_this());
        if (calculator) {
            calculator->swimmingSplitsForWorkoutCompletion(workout, [weak](std::optional<QYSwimmingSplitsByLength> splits, KQErrorRef) {
                // The row is touched only inside this block, so whichever thread the completion
                // runs on, the labels and splits change on the main queue. The weak pointer is
                // locked there too, as the row may be gone by then.
                KQQueue::main()->async([weak, splits = std::move(splits)] {
                    auto cell = weak.lock();
                    if (!cell) return;
                    // A missing result becomes an empty map, so a failure is handled just like a
                    // swim without splits.
                    cell->splits_ = splits.value_or(QYSwimmingSplitsByLength{});
                    // Applies the current choice to the new splits, which fills in the value
                    // without a tap. The delegate is told as well.
                    cell->setSelectedPaceFormat(cell->selectedPaceFormat_);
                });
            });
        }
        titleLabel_->setText(localizedAppString("WORKOUT_SWIM_PACE_TITLE"));
        // Has to come before the two lines below, because this call creates both the control and
        // the constraint they use.
        if (formattingManager_) _createSegmentedControl();
        if (segControlToBaseline_) segControlToBaseline_->setActive(true);
        if (segmentedControl_) segmentedControl_->setHidden(false);
    }
    heightConstraint_->setConstant(preferredHeightForWorkout(workout.get()));
}

void QYWorkoutDetailPaceTableViewCell::setSelectedPaceFormat(int64_t format) {
    const auto& formats = _paceFormats();
    auto found = std::find(formats.begin(), formats.end(), format);
    // Any other length names no segment and no splits: the choice stays as it was.
    if (found != formats.end()) {
        selectedPaceFormat_ = format;
        auto position = int64_t(found - formats.begin());
        // After a tap the control already shows this segment; only a choice made in code has to
        // move it.
        if (segmentedControl_ && segmentedControl_->selectedSegmentIndex() != position) segmentedControl_->setSelectedSegmentIndex(position);
        auto splits = splits_.find(format);
        // The check for an empty list also keeps the count below from being zero. The choice
        // itself is already stored by now and holds even without splits.
        if (splits != splits_.end() && !splits->second.empty() && formattingManager_) {
            double duration = 0, strokes = 0;
            for (const auto& split : splits->second) {
                duration += split->durationScaledToFillSplit();
                strokes += double(split->strokeCountScaledToFillSplit());
            }
            // The values are plain averages per split: durations of 50 and 54 give 52, and stroke
            // counts of 20 and 21 give 20.5, which is rounded to 21.
            double count = double(splits->second.size());
            const auto& manager = *formattingManager_->formattingManager();
            valueLabel_->setText(formatAppString("WORKOUT_SWIM_PACE_STROKECOUNT_FORMAT",
                                                 manager.stringWithDurationDurationFormat(duration / count, 1),
                                                 KVUIFormattingManager::stringWithNumberDecimalPrecision(std::round(strokes / count), 1)));
        }
    }
    // Reached on every path, so the delegate also hears of a repeated or rejected choice, and then
    // gets the format that is still in force.
    if (auto delegate = delegate_.lock()) delegate->paceCellDidSelectNewPaceFormat(*this, selectedPaceFormat_);
}

void QYWorkoutDetailPaceTableViewCell::_segmentedControlValueDidChange(UXControl&) {
    int64_t index = segmentedControl_->selectedSegmentIndex();
    // The index can lie outside the list, for example when no segment is selected, and must not be
    // used to read from it then.
    if (index >= 0 && index < int64_t(_paceFormats().size())) setSelectedPaceFormat(_paceFormats()[size_t(index)]);
}
