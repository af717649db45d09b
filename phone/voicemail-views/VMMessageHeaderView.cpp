/*
 * Builds three labels and hangs each from the one above by its first baseline, the headline from
 * the top of the view. commonInit makes the labels and asks for a constraints pass; the first pass
 * creates and activates the constraints, and later passes recompute three baseline distances from
 * the fonts. Two flags keep labels and constraints from being made twice. The text setters in the
 * header dereference the labels directly, so they rely on commonInit having run.
 */
#include "phone/voicemail-views/VMMessageHeaderView.h"

#include <cmath>

#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/core/KQUnavailable.h"
#include "platform/kits/telephonyinterface/KJView.h"

KQ_REGISTER_CLASS(VMMessageHeaderView)

std::shared_ptr<VMMessageHeaderView> VMMessageHeaderView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<VMMessageHeaderView>(new VMMessageHeaderView());
    view->_initWithFrame(frame);
    view->commonInit();
    return view;
}

// Skips the write only when the same string object is passed again and the label still shows its
// contents; the last test catches a label whose text was changed directly. Null is never skipped:
// it clears both the label and the remembered object.
void VMMessageHeaderView::setText(UXLabel& label, Text& shown, const Text& text)
{
    if (text && text == shown && label.text() == *text) return;
    shown = text;
    label.setText(text ? std::optional<std::string>(*text) : std::nullopt);
}

void VMMessageHeaderView::commonInit()
{
    // Both flags are cleared first, or loadSubviews would return at once. This belongs to creation
    // only: a second call would add three more labels beside the first ones.
    subviewsLoaded = false;
    subviewsLayoutConstraintsLoaded = false;
    loadSubviews();
    if (requiresConstraintBasedLayout()) setNeedsUpdateConstraints();
}

void VMMessageHeaderView::loadSubviews()
{
    if (subviewsLoaded) return;
    auto make = [](UXFontRef font) {
        auto label = UXLabel::initWithFrame({});
        label->setAdjustsFontSizeToFitWidth(false);
        label->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
        label->setTextAlignment(UXTextAlignment::Natural);
        label->setTextColor(UXColor::blackColor());
        label->setFont(std::move(font));
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Axis 0 is horizontal and 1 vertical. At 1000 on both, each label holds to the size of
        // its text.
        for (int axis : {0, 1}) {
            label->setContentCompressionResistancePriorityForAxis(1000, axis);
            label->setContentHuggingPriorityForAxis(1000, axis);
        }
        return label;
    };
    headlineLabel = make(UXFontVoicemailUI::voicemailHeadlineShortFont());
    subheadlineLabel = make(KJFonts::shortBodyFont());
    dateLabel = make(KJFonts::shortBodyFont());
    addSubview(headlineLabel);
    addSubview(subheadlineLabel);
    addSubview(dateLabel);
    subviewsLoaded = true;
}

void VMMessageHeaderView::updateConstraints()
{
    UXView::updateConstraints();
    // The constraints are created with current constants, so the first pass has nothing to
    // rewrite.
    if (!subviewsLayoutConstraintsLoaded) loadSubviewsLayoutConstraints();
    else updateConstraintsConstants();
}

void VMMessageHeaderView::loadSubviewsLayoutConstraints()
{
    if (subviewsLayoutConstraintsLoaded) return;
    // The distances add up: with unscaled values the baselines lie 28, 48 and 68 points below the
    // top. The labels must already be subviews, since a constraint can only be activated between
    // views of one hierarchy.
    headlineLabelFirstBaselineAnchorLayoutConstraint = headlineLabel->firstBaselineAnchor().constraintEqualToAnchor(
        topAnchor(), headlineLabelFirstBaselineAnchorLayoutConstraintConstant());
    subheadlineLabelFirstBaselineAnchorLayoutConstraint = subheadlineLabel->firstBaselineAnchor().constraintEqualToAnchor(
        headlineLabel->firstBaselineAnchor(), subheadlineLabelFirstBaselineAnchorLayoutConstraintConstant());
    dateLabelFirstBaselineAnchorLayoutConstraint = dateLabel->firstBaselineAnchor().constraintEqualToAnchor(
        subheadlineLabel->firstBaselineAnchor(), dateLabelFirstBaselineAnchorLayoutConstraintConstant());
    // Named as the properties that keep them, so a layout dump names them.
    headlineLabelFirstBaselineAnchorLayoutConstraint->setIdentifier("headlineLabelFirstBaselineAnchorLayoutConstraint");
    subheadlineLabelFirstBaselineAnchorLayoutConstraint->setIdentifier("subheadlineLabelFirstBaselineAnchorLayoutConstraint");
    dateLabelFirstBaselineAnchorLayoutConstraint->setIdentifier("dateLabelFirstBaselineAnchorLayoutConstraint");
    // The last constraint ties the view's bottom to the date label's, so the content decides the
    // height. The trailing ones are upper limits and let short text end early.
    UXLayoutConstraint::activateConstraints({
        headlineLabel->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        headlineLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
        headlineLabelFirstBaselineAnchorLayoutConstraint,
        subheadlineLabel->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        subheadlineLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
        subheadlineLabelFirstBaselineAnchorLayoutConstraint,
        dateLabel->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        dateLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
        dateLabelFirstBaselineAnchorLayoutConstraint,
        bottomAnchor().constraintEqualToAnchor(dateLabel->bottomAnchor()),
    });
    subviewsLayoutConstraintsLoaded = true;
}

void VMMessageHeaderView::updateConstraintsConstants()
{
    // The null checks let this run before the constraints exist. Changing a constant needs no new
    // constraint, so the active ones stay in place.
    if (dateLabelFirstBaselineAnchorLayoutConstraint)
        dateLabelFirstBaselineAnchorLayoutConstraint->setConstant(dateLabelFirstBaselineAnchorLayoutConstraintConstant());
    if (headlineLabelFirstBaselineAnchorLayoutConstraint)
        headlineLabelFirstBaselineAnchorLayoutConstraint->setConstant(
            headlineLabelFirstBaselineAnchorLayoutConstraintConstant());
    if (subheadlineLabelFirstBaselineAnchorLayoutConstraint)
        subheadlineLabelFirstBaselineAnchorLayoutConstraint->setConstant(
            subheadlineLabelFirstBaselineAnchorLayoutConstraintConstant());
}

double VMMessageHeaderView::headlineLabelFirstBaselineAnchorLayoutConstraintConstant() const
{
    // Rounded up to whole points, so a scaled distance of 30.8 becomes 31.
    return std::ceil(UXFontVoicemailUI::voicemailHeadlineShortFont()->_scaledValueForValue(28));
}

double VMMessageHeaderView::subheadlineLabelFirstBaselineAnchorLayoutConstraintConstant() const
{
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(20));
}

double VMMessageHeaderView::dateLabelFirstBaselineAnchorLayoutConstraintConstant() const
{
    // Same font and base value as the subheadline's distance, which keeps the two lower gaps
    // equal.
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(20));
}

std::shared_ptr<VMMessageHeaderView> VMMessageHeaderView::initWithCoder()
{
    return KQSelectors::unavailableInitializer<VMMessageHeaderView>("initWithCoder:");
}
