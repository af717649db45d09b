/*
 * Builds a three-line table row from labels pinned to three column guides, then fills it for one
 * swimming set. The factory does the layout work once, in a fixed order: guides, then labels, then
 * baselines, since each stage anchors to what the one before made. Configuring a row later changes
 * only two baseline constants and the label texts, so a reused cell keeps its constraints. The
 * height estimate repeats the same distances as plain numbers, so the two have to be changed
 * together.
 */
#include "fitness/workouts/QYWorkoutDetailSwimSetTableViewCell.h"

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(QYWorkoutDetailSwimSetTableViewCell)

using namespace qy::detail;

namespace {
// Gap between a label's trailing edge and the end of its column. Constraints use it negated,
// because a positive constant would push the label past the guide.
constexpr double kLabelGuideTrailingInset = 16;

// Runs a distance through the label's own font, so that baseline gaps follow the font's size
// instead of staying fixed.
double scaled(const UXLabel& label, double value) { return label.font()->_scaledValueForValue(value); }
}  // namespace

std::shared_ptr<QYWorkoutDetailSwimSetTableViewCell> QYWorkoutDetailSwimSetTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    // The constructor is protected, so std::make_shared could not reach it; a plain new inside the
    // class can.
    auto cell = std::shared_ptr<QYWorkoutDetailSwimSetTableViewCell>(new QYWorkoutDetailSwimSetTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    prepareWorkoutDetailRow(*cell);
    cell->_createAndConstrainLayoutGuides();
    cell->_createAndConstrainSubviews();
    return cell;
}

double QYWorkoutDetailSwimSetTableViewCell::preferredHeightForWorkoutIndexPathNumberOfRows(const XJWorkout*,
                                                                                          UXIndexPath indexPath,
                                                                                          int64_t numberOfRows) {
    // 62 is the sum of a middle row's unscaled baseline distances: 17 above the first line, 19 to
    // the second, 19 to the third and 7 below. The extra pixel is the separator's height.
    double height = workoutDetailOnePixel() + 62;
    // 19 is the first row's extra room, 36 - 17 in the configure method, which gives 81 plus the
    // pixel.
    if (indexPath.row == 0) return height + 19;
    // 22 is the last row's extra room, 29 - 7, which gives 84 plus the pixel.
    if (indexPath.row == numberOfRows - 1) return height + 22;
    return height;
}

// Lays three full-height guides side by side. The first two end at offsets read once here, and the
// third runs on to the content's trailing edge, so it absorbs a later change of the cell's width.
void QYWorkoutDetailSwimSetTableViewCell::_createAndConstrainLayoutGuides() {
    auto& content = *contentView();
    auto columns = WorkoutDetailSplitColumnOffsets();
    leadingGuide_ = UXLayoutGuide::init();
    centralGuide_ = UXLayoutGuide::init();
    trailingGuide_ = UXLayoutGuide::init();
    std::vector<UXLayoutConstraintRef> constraints = {
        leadingGuide_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), columns[0]),
        leadingGuide_->trailingAnchor().constraintEqualToAnchor(content.leadingAnchor(), columns[1]),
        centralGuide_->leadingAnchor().constraintEqualToAnchor(leadingGuide_->trailingAnchor()),
        centralGuide_->trailingAnchor().constraintEqualToAnchor(content.leadingAnchor(), columns[2]),
        trailingGuide_->leadingAnchor().constraintEqualToAnchor(centralGuide_->trailingAnchor()),
        trailingGuide_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor()),
    };
    // A guide has to belong to the content view before its constraints are activated, as the
    // anchors need a common ancestor. That is why activation waits until after this loop.
    for (const auto& guide : {leadingGuide_, centralGuide_, trailingGuide_}) {
        content.addLayoutGuide(guide);
        constraints.push_back(guide->topAnchor().constraintEqualToAnchor(content.topAnchor()));
        constraints.push_back(guide->bottomAnchor().constraintEqualToAnchor(content.bottomAnchor()));
    }
    UXLayoutConstraint::activateConstraints(constraints);
}

void QYWorkoutDetailSwimSetTableViewCell::_createAndConstrainSubviews() {
    auto& content = *contentView();
    std::vector<UXLayoutConstraintRef> constraints;
    // Adds the label to the content view right away, so that it is in the hierarchy before any
    // constraint on it is activated.
    auto make = [&](UXColorRef color) {
        auto label = workoutDetailRowLabel(std::move(color));
        label->setAllowsDefaultTighteningForTruncation(true);
        content.addSubview(label);
        return label;
    };
    // Pins a label horizontally to its column. The constraints are only collected here and
    // activated together further down.
    auto place = [&](const std::shared_ptr<UXLabel>& label, const std::shared_ptr<UXLayoutGuide>& guide) {
        constraints.push_back(label->leadingAnchor().constraintEqualToAnchor(guide->leadingAnchor()));
        constraints.push_back(label->trailingAnchor().constraintEqualToAnchor(guide->trailingAnchor(), -kLabelGuideTrailingInset));
    };
    auto elapsed = KVUIMetricColors::elapsedTimeColors()->nonGradientTextColor();
    auto rest = UXColor::colorWithRedGreenBlueAlpha(138 / 255.0, 124 / 255.0, 17 / 255.0, 1);

    // The number sits before the first column and has no guide of its own, so it is pinned by
    // hand, from the leading margin to 16 points before the leading guide.
    setIndexLabel_ = make(KVUISystemGrayColor());
    constraints.push_back(setIndexLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailLeadingMargin()));
    constraints.push_back(
        setIndexLabel_->trailingAnchor().constraintEqualToAnchor(leadingGuide_->leadingAnchor(), -kLabelGuideTrailingInset));
    strokeStyleLabel_ = make(UXColor::whiteColor());
    // Zero means no limit on lines, so a long stroke name wraps within its column instead of being
    // cut off.
    strokeStyleLabel_->setNumberOfLines(0);
    place(strokeStyleLabel_, leadingGuide_);
    activeTitlelabel_ = make(elapsed);
    // The two titles are set once here; configuring a row does not touch them.
    activeTitlelabel_->setText(localizedAppString("WORKOUT_SWIM_TIME_TITLE"));
    place(activeTitlelabel_, leadingGuide_);
    activeTimeLabel_ = make(elapsed);
    place(activeTimeLabel_, centralGuide_);
    distanceLabel_ = make(KVUIMetricColors::distanceColors()->nonGradientTextColor());
    place(distanceLabel_, centralGuide_);
    paceLabel_ = make(KVUIMetricColors::paceColors()->nonGradientTextColor());
    place(paceLabel_, trailingGuide_);
    restTitleLabel_ = make(rest);
    restTitleLabel_->setText(localizedAppString("WORKOUT_REST_TIME_TITLE"));
    place(restTitleLabel_, leadingGuide_);
    restTimeLabel_ = make(rest);
    place(restTimeLabel_, centralGuide_);

    bottomDiv_ = workoutDetailSeparatorView();
    content.addSubview(bottomDiv_);
    constraints.push_back(bottomDiv_->heightAnchor().constraintEqualToConstant(workoutDetailOnePixel()));
    constraints.push_back(bottomDiv_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor()));
    // The trailing guide ends at the content's trailing edge, so the line spans the full width.
    constraints.push_back(bottomDiv_->trailingAnchor().constraintEqualToAnchor(trailingGuide_->trailingAnchor()));
    UXLayoutConstraint::activateConstraints(constraints);
    // Needs every label to exist, since it reads their fonts and anchors.
    _constrainAllViewsVertically();
    // Kept out of allVerticalConstraints_, so rebuilding the baselines leaves the separator pinned
    // to the bottom.
    bottomDiv_->bottomAnchor().constraintEqualToAnchor(content.bottomAnchor())->setActive(true);
}

// Hangs the other labels, directly or through the titles, from the number's baseline, so moving
// the top constraint alone shifts all three lines. The constants are those of a middle row; after
// a rebuild the row has to be configured again to get the room of a first or last row.
void QYWorkoutDetailSwimSetTableViewCell::_constrainAllViewsVertically() {
    // Without this a second call would leave the old constraints active beside the new ones. On
    // the first call the list is empty.
    UXLayoutConstraint::deactivateConstraints(allVerticalConstraints_);
    auto& content = *contentView();
    topBaselineConstraint_ =
        setIndexLabel_->firstBaselineAnchor().constraintEqualToAnchor(content.topAnchor(), scaled(*setIndexLabel_, 17));
    bottomBaselineConstraint_ =
        restTitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(content.bottomAnchor(), -scaled(*restTitleLabel_, 7));
    // Just under required: when the cell's height differs from the sum of the distances, this
    // constraint gives way instead of conflicting with the required ones.
    bottomBaselineConstraint_->setPriority(999);
    allVerticalConstraints_ = {
        topBaselineConstraint_,
        strokeStyleLabel_->firstBaselineAnchor().constraintEqualToAnchor(setIndexLabel_->firstBaselineAnchor()),
        distanceLabel_->firstBaselineAnchor().constraintEqualToAnchor(setIndexLabel_->firstBaselineAnchor()),
        paceLabel_->firstBaselineAnchor().constraintEqualToAnchor(setIndexLabel_->firstBaselineAnchor()),
        activeTitlelabel_->firstBaselineAnchor().constraintEqualToAnchor(setIndexLabel_->firstBaselineAnchor(),
                                                                        scaled(*activeTitlelabel_, 19)),
        activeTimeLabel_->firstBaselineAnchor().constraintEqualToAnchor(activeTitlelabel_->firstBaselineAnchor()),
        restTitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(activeTitlelabel_->lastBaselineAnchor(),
                                                                      scaled(*restTitleLabel_, 19)),
        restTimeLabel_->firstBaselineAnchor().constraintEqualToAnchor(restTitleLabel_->firstBaselineAnchor()),
        bottomBaselineConstraint_,
    };
    UXLayoutConstraint::activateConstraints(allVerticalConstraints_);
}

void QYWorkoutDetailSwimSetTableViewCell::configureCellWithSetPaceFormatForIndexPathTotalCellCountFormattingManager(
    const QYWorkoutSwimmingSet& set, int64_t paceFormat, UXIndexPath indexPath, int64_t totalCellCount,
    const KVUIFormattingManager& manager) {
    // Both constants are written on each call, since a reused cell may come from a first or last
    // row. Of three rows, row 0 gets 36 above and 7 below, row 1 gets 17 and 7, and row 2 gets 17
    // and 29, all scaled by the label's font.
    topBaselineConstraint_->setConstant(scaled(*setIndexLabel_, indexPath.row == 0 ? 36 : 17));
    bottomBaselineConstraint_->setConstant(-scaled(*restTitleLabel_, indexPath.row == totalCellCount - 1 ? 29 : 7));
    // Rows count from 0 but the shown numbers from 1, so row 0 is set 1.
    setIndexLabel_->setText(twoDigitIndexText(*_segmentIndexFormatter(), indexPath.row + 1));
    strokeStyleLabel_->setText(set.formattedDominantStrokeStyle());
    activeTimeLabel_->setText(set.formattedActiveDurationWithFormattingManager(manager));
    distanceLabel_->setText(set.formattedDistanceValueWithFormattingManager(manager));
    restTimeLabel_->setText(set.formattedRestDurationWithFormattingManager(manager));
    updateCellWithSetPaceFormatFormattingManager(set, paceFormat, manager);
}

// Pace and stroke count are formatted with the same paceFormat, so both halves of the text agree.
// A change of format can call this alone, without the row's position. The set must be the one the
// row already shows, as the other labels stay untouched.
void QYWorkoutDetailSwimSetTableViewCell::updateCellWithSetPaceFormatFormattingManager(const QYWorkoutSwimmingSet& set,
                                                                                      int64_t paceFormat,
                                                                                      const KVUIFormattingManager& manager) {
    paceLabel_->setText(formatAppString("WORKOUT_SWIM_PACE_STROKECOUNT_FORMAT",
                                        set.formattedPaceUsingFormatTypeFormattingManager(paceFormat, manager),
                                        set.formattedStrokeCountUsingFormatTypeFormattingManager(paceFormat, manager)));
}

std::shared_ptr<KQNumberFormatter> QYWorkoutDetailSwimSetTableViewCell::_segmentIndexFormatter() {
    // Built on the first call and shared by all cells of this class, so a change made to the
    // returned formatter would affect every one of them.
    static const auto formatter = makeTwoDigitIndexFormatter();
    return formatter;
}
