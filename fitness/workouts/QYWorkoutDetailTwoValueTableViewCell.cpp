/*
 * Builds a fixed-height row of two title and value pairs and sets their texts. The factory makes
 * the labels and the separator, adds them to the content view and then constrains them once; the
 * configure methods afterwards change only text, one pair each. A reused row keeps whatever its
 * last use left, so both pairs and the separator's visibility have to be set for each use.
 */
#include "fitness/workouts/QYWorkoutDetailTwoValueTableViewCell.h"

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QYWorkoutDetailTwoValueTableViewCell)

using namespace qy::detail;

namespace {
std::shared_ptr<UXLabel> titleLabel() {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::blackColor());
    return label;
}

// The clear background keeps a value, which is added later and so lies in front, from painting
// over its title where their frames meet.
std::shared_ptr<UXLabel> valueLabel() {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(KVUIValueFontOfSize(30));
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::clearColor());
    return label;
}
}  // namespace

std::shared_ptr<QYWorkoutDetailTwoValueTableViewCell> QYWorkoutDetailTwoValueTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutDetailTwoValueTableViewCell>(new QYWorkoutDetailTwoValueTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    prepareWorkoutDetailRow(*cell);
    cell->titleLabel1_ = titleLabel();
    cell->titleLabel2_ = titleLabel();
    cell->valueLabel1_ = valueLabel();
    cell->valueLabel2_ = valueLabel();
    cell->separatorView_ = workoutDetailSeparatorView();
    // The list type is spelled out because the labels and the separator have different pointer
    // types. Adding has to come before _constrainViews, which activates constraints against the
    // content view.
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{cell->titleLabel1_, cell->titleLabel2_, cell->valueLabel1_,
                                                                         cell->valueLabel2_, cell->separatorView_})
        cell->contentView()->addSubview(view);
    cell->_constrainViews();
    return cell;
}

// Same number as the height constraint in _constrainViews; change both together.
double QYWorkoutDetailTwoValueTableViewCell::preferredHeightForWorkout(const XJWorkout*) { return 74; }

void QYWorkoutDetailTwoValueTableViewCell::_constrainViews() {
    // A second call does nothing, so the constraints are not added twice.
    if (didAddConstraints_) return;
    didAddConstraints_ = true;
    auto& content = *contentView();
    // Measured from the top, the titles' baseline is at 28 and the values' at 28 + 30 = 58, which
    // leaves 16 down to the height of 74. The second pair follows the first pair's baselines, so
    // changing the 28 moves all four labels.
    constraints_ = {
        titleLabel1_->lastBaselineAnchor().constraintEqualToAnchor(content.topAnchor(), 28),
        titleLabel1_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailLeadingMargin()),
        titleLabel2_->lastBaselineAnchor().constraintEqualToAnchor(titleLabel1_->lastBaselineAnchor()),
        titleLabel2_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailSecondColumnOffset()),
        valueLabel1_->lastBaselineAnchor().constraintEqualToAnchor(titleLabel1_->lastBaselineAnchor(), 30),
        valueLabel1_->leadingAnchor().constraintEqualToAnchor(titleLabel1_->leadingAnchor()),
        valueLabel2_->lastBaselineAnchor().constraintEqualToAnchor(valueLabel1_->lastBaselineAnchor()),
        valueLabel2_->leadingAnchor().constraintEqualToAnchor(titleLabel2_->leadingAnchor()),
    };
    for (auto& c : WorkoutDetailSeparatorConstraints(*separatorView_, content, false, 0)) constraints_.push_back(c);
    auto height = content.heightAnchor().constraintEqualToConstant(74);
    // Just below required, so a different height imposed by the table wins without a conflict.
    height->setPriority(999);
    constraints_.push_back(height);
    UXLayoutConstraint::activateConstraints(constraints_);
}

void QYWorkoutDetailTwoValueTableViewCell::configureWithTitle1Value1(std::optional<std::string> title, UXAttributedStringRef value) {
    titleLabel1_->setText(std::move(title));
    valueLabel1_->setAttributedText(std::move(value));
}

// A row with a single metric can pass nil for both; the height stays 74, since it does not depend
// on the texts.
void QYWorkoutDetailTwoValueTableViewCell::configureWithTitle2Value2(std::optional<std::string> title, UXAttributedStringRef value) {
    titleLabel2_->setText(std::move(title));
    valueLabel2_->setAttributedText(std::move(value));
}

// Only hides the line. Its constraints stay active, so the rest of the row does not move.
void QYWorkoutDetailTwoValueTableViewCell::setHidesSeparator(bool hides) {
    hidesSeparator_ = hides;
    separatorView_->setHidden(hides);
}
