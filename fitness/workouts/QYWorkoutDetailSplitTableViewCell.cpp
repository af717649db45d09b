/*
 * Fills one row of the split list in one of two ways: distance splits show a unit name with a
 * number and a pace, swimming splits show a number, the distance reached so far and a pace with
 * strokes. Both configure methods write to the same three labels, and each sets the visibility of
 * the distance label, so a reused cell can change from one kind to the other. The initialiser adds
 * the views before it constrains them. Both methods take a split index that counts from 0 and add
 * 1 for display.
 */
#include "fitness/workouts/QYWorkoutDetailSplitTableViewCell.h"

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQTextMatching.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(QYWorkoutDetailSplitTableViewCell)

using namespace qy::detail;

std::shared_ptr<QYWorkoutDetailSplitTableViewCell> QYWorkoutDetailSplitTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    // Created with new because the protected constructor is out of reach for std::make_shared.
    auto cell = std::shared_ptr<QYWorkoutDetailSplitTableViewCell>(new QYWorkoutDetailSplitTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    prepareWorkoutDetailRow(*cell);
    cell->unitLabel_ = workoutDetailRowLabel(KVUISystemGrayColor());
    cell->distanceLabel_ = workoutDetailRowLabel(KVUIMetricColors::distanceColors()->nonGradientTextColor());
    cell->paceLabel_ = workoutDetailRowLabel(KVUIMetricColors::paceColors()->nonGradientTextColor());
    cell->separatorView_ = workoutDetailSeparatorView();
    for (const auto& view : {cell->unitLabel_, cell->distanceLabel_, cell->paceLabel_})
        cell->contentView()->addSubview(view);
    cell->contentView()->addSubview(cell->separatorView_);
    cell->_constrainViews();
    return cell;
}

double QYWorkoutDetailSplitTableViewCell::preferredHeightForWorkout(const XJWorkout*) { return 25; }

void QYWorkoutDetailSplitTableViewCell::_constrainViews() {
    // A second run would add a duplicate set of constraints, so the flag lets the body run once
    // per cell.
    if (didAddConstraints_) return;
    didAddConstraints_ = true;
    auto& content = *contentView();
    // Both column offsets are measured from the content's leading edge, not from the previous
    // label, so a long unit name doesn't push the distance or the pace to the side.
    auto columns = WorkoutDetailSplitColumnOffsets();
    std::vector<UXLayoutConstraintRef> constraints = {
        unitLabel_->centerYAnchor().constraintEqualToAnchor(content.centerYAnchor()),
        unitLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailLeadingMargin()),
        distanceLabel_->firstBaselineAnchor().constraintEqualToAnchor(unitLabel_->firstBaselineAnchor()),
        distanceLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), columns[0]),
        paceLabel_->firstBaselineAnchor().constraintEqualToAnchor(unitLabel_->firstBaselineAnchor()),
        paceLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), columns[1]),
    };
    for (auto& c : WorkoutDetailSeparatorConstraints(*separatorView_, content, false, 0)) constraints.push_back(c);
    auto height = content.heightAnchor().constraintEqualToConstant(25);
    // Just below the required priority of 1000, so a height that the table imposes on the row can
    // override the 25 points without a conflict.
    height->setPriority(999);
    constraints.push_back(height);
    UXLayoutConstraint::activateConstraints(constraints);
}

void QYWorkoutDetailSplitTableViewCell::configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(
    const std::shared_ptr<const XJUnit>& unit, int64_t splitIndex, const KVUIWorkoutSplit& split, int64_t type,
    bool isLastCell, const KVUIFormattingManager& manager) {
    // The unit label already tells which split this is, so the middle column stays empty; the
    // label is hidden, not cleared, and the swimming variant shows it again.
    distanceLabel_->setHidden(true);
    // The unit only names the split and falls back to metres when null. The pace below doesn't use
    // it: that text comes from the formatting manager.
    auto lengthUnit = unit ? XJUnit::lengthFormatterUnitFromUnit(*unit) : KQLengthFormatterUnit::Meter;
    // The value 1 asks for the singular name, so a mile gives "mile", capitalised by the current
    // locale's rules to "Mile". With splitIndex 2 the number is 3, and the localized format
    // decides how the two are joined, as in "Mile 3".
    std::string unitText = KQCapitalizedStringWithLocale(_lengthFormatter()->unitStringFromValueUnit(1, lengthUnit),
                                                         KQLocale::currentLocale()->localeIdentifier());
    std::string numberText = KVUIFormattingManager::stringWithNumberDecimalPrecision(double(splitIndex + 1), 1);
    unitLabel_->setText(formatAppString("PACE_SECTION_ORDER", unitText, numberText));
    // Cycling splits use pace format 3; every other type value, not just kSplitTypeOther, uses 1.
    int64_t paceFormat = type == kSplitTypeCycling ? 3 : 1;
    // The distance is handed over in metres together with the duration; the manager makes the
    // localized pace from the two.
    auto distance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), split.distanceInMeters());
    paceLabel_->setText(manager.localizedPaceStringWithDistanceOverDurationPaceFormat(distance, split.duration(), paceFormat));
    separatorView_->setHidden(isLastCell);
}

void QYWorkoutDetailSplitTableViewCell::configureWithSwimmingSplitSplitIndexIsLastCellFormattingManager(
    const QYWorkoutSwimmingSplit& split, int64_t splitIndex, bool isLastCell, const KVUIFormattingManager& manager) {
    distanceLabel_->setHidden(false);
    unitLabel_->setText(twoDigitIndexText(*_splitIndexFormatter(), splitIndex + 1));
    // The distance swum by the end of this split, not the length of the split itself: with a split
    // length of 50 and splitIndex 2 the row shows number "03" and a distance of 150. It assumes
    // that the splits before this one all have the same length.
    double reached = double(split.splitDelimiterDistance()) * double(splitIndex + 1);
    distanceLabel_->setText(formatAppString("PACE_SECTION_SWIM_ORDER", KVUIFormattingManager::stringWithNumberDecimalPrecision(reached, 1),
                                            manager.localizedShortUnitStringForDistanceType(KVUIDistanceType::Swimming)));
    paceLabel_->setText(formatAppString("WORKOUT_SWIM_PACE_STROKECOUNT_FORMAT", split.formattedPaceWithFormattingManager(manager),
                                        split.formattedStrokeCount()));
    separatorView_->setHidden(isLastCell);
}

std::shared_ptr<KQLengthFormatter> QYWorkoutDetailSplitTableViewCell::_lengthFormatter() {
    // The lambda runs once, on the first call, and the configured formatter is then shared by all
    // cells. The long style gives full unit names, which the split title needs.
    static const auto formatter = [] {
        auto f = KQLengthFormatter::init();
        f->setUnitStyle(KQFormattingUnitStyle::Long);
        return f;
    }();
    return formatter;
}

std::shared_ptr<KQLengthFormatter> QYWorkoutDetailSplitTableViewCell::_yardOrMeterLengthFormatter() {
    // Built once like the formatter above, but with the short unit style.
    static const auto formatter = [] {
        auto f = KQLengthFormatter::init();
        f->setUnitStyle(KQFormattingUnitStyle::Short);
        return f;
    }();
    return formatter;
}

std::shared_ptr<KQNumberFormatter> QYWorkoutDetailSplitTableViewCell::_splitIndexFormatter() {
    static const auto formatter = makeTwoDigitIndexFormatter();
    return formatter;
}
