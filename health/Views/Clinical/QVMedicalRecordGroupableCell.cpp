/*
 * Sets up and restyles the row that the other record cells derive from. _initGroupableCell makes
 * the views first and then the constraints between them; both steps are virtual and run after
 * construction, so a member class's overrides take part. Later changes go through constraints kept
 * in fields, whose constants the setters adjust. pillBackgroundColor_ holds the resting colour,
 * separate from what the pill shows at the moment, so that a highlight can be undone. A change of
 * text size enters through traitCollectionDidChange and ends in two hooks for member classes.
 */
#include "health/Views/Clinical/QVMedicalRecordGroupableCell.h"

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(QVMedicalRecordGroupableCell)

std::shared_ptr<QVMedicalRecordGroupableCell> QVMedicalRecordGroupableCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                         std::string reuseIdentifier) {
    // The constructor is protected, which make_shared could not reach, so the cell is built with
    // new inside a member function.
    auto cell = std::shared_ptr<QVMedicalRecordGroupableCell>(new QVMedicalRecordGroupableCell());
    cell->_initGroupableCell(style, std::move(reuseIdentifier));
    return cell;
}

void QVMedicalRecordGroupableCell::_initGroupableCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // With the Default style setHighlightedAnimated would leave the pill alone; None lets it tint
    // the pill itself.
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // Must come before setUpConstraints, which uses the pill, the separator and the insets made
    // here. The call is virtual: a member class adds its own views in its override after calling
    // this one.
    setupSubviews();
    setUpConstraints();
    setIntendedPlacement(QVMedicalRecordCellPlacementPlain);
}

void QVMedicalRecordGroupableCell::setupSubviews() {
    pill_ = UXView::initWithFrame({});
    pill_->setTranslatesAutoresizingMaskIntoConstraints(false);
    pillBackgroundColor_ = UXColor::whiteColor();
    pill_->setBackgroundColor(pillBackgroundColor_);
    // The pill goes in first, so the separator and the labels added to the same content view later
    // are drawn above it.
    contentView()->addSubview(pill_);
    // setUpConstraints reads these insets for the separator's first constants, so they have to be
    // set by then.
    separatorInsets_ = {0, defaultGap(), 0, 0};
    separatorView_ = XJSeparatorLineView::initWithThicknessColor(1.0, xj_clinicalRecordSeparatorColor());
    separatorView_->setDashStyle(1);
    separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(separatorView_);
    setSeparatorDashStyleHidden(1, true);
}

// The six constraints that change later are kept in fields. The separator's bottom and height stay
// fixed, so they are made in place and not kept.
void QVMedicalRecordGroupableCell::setUpConstraints() {
    auto& content = contentView();
    leading_ = pill_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor());
    trailing_ = pill_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor());
    top_ = pill_->topAnchor().constraintEqualToAnchor(content->topAnchor());
    bottom_ = pill_->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor());
    separatorLeading_ = separatorView_->leadingAnchor().constraintEqualToAnchor(pill_->leadingAnchor(), separatorInsets_.left);
    separatorTrailing_ = separatorView_->trailingAnchor().constraintEqualToAnchor(pill_->trailingAnchor(), -separatorInsets_.right);
    UXLayoutConstraint::activateConstraints({
        leading_, trailing_, top_, bottom_,
        separatorView_->bottomAnchor().constraintEqualToAnchor(pill_->bottomAnchor()),
        separatorView_->heightAnchor().constraintEqualToConstant(1.0),
        separatorLeading_, separatorTrailing_,
    });
}

void QVMedicalRecordGroupableCell::setSeparatorDashStyleHidden(int64_t style, bool hidden) {
    separatorView_->setDashStyle(style);
    separatorView_->setHidden(hidden);
}

void QVMedicalRecordGroupableCell::setSeparatorInsets(QVMedicalRecordSeparatorInsets insets) {
    separatorInsets_ = insets;
    separatorLeading_->setConstant(insets.left);
    separatorTrailing_->setConstant(-insets.right);
}

// Moves the pill down inside the cell by 16 points, or back to 0. The value is also stored, so
// that a later setIntendedPlacement applies the same padding again.
void QVMedicalRecordGroupableCell::setExtraTopPadding(bool padding) {
    extraTopPadding_ = padding;
    sectionTopPadding_ = padding ? 16 : 0;
    top_->setConstant(_topPadding());
}

void QVMedicalRecordGroupableCell::setHighlightedAnimated(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    // The toolkit's own highlight serves the default style.
    if (selectionStyle() == UXTableViewCellSelectionStyle::Default) return;
    UXColorRef color = highlighted ? UXColor::colorWithWhiteAlpha(1.0, 0.6) : pillBackgroundColor_;
    // The animation block holds its own reference to the pill, so it does not depend on the cell
    // still being there.
    auto pill = pill_;
    if (animated)
        UXView::animateWithDuration(0.5, [pill, color] { pill->setBackgroundColor(color); });
    else
        pill->setBackgroundColor(color);
}

// Does nothing when the placement is the one already set. Otherwise, a First row with extra top
// padding gets leading 16, trailing -16, top 16 and bottom 0, over a clear cell background.
void QVMedicalRecordGroupableCell::setIntendedPlacement(QVMedicalRecordCellPlacement placement) {
    if (placement == intendedPlacement_) return;
    intendedPlacement_ = placement;
    bool plain = placement == QVMedicalRecordCellPlacementPlain;
    bool floating = placement == QVMedicalRecordCellPlacementFloating;
    UXColorRef background = plain ? UXColor::whiteColor() : UXColor::clearColor();
    setBackgroundColor(background);
    contentView()->setBackgroundColor(background);
    // Remembered as the resting colour too, so the end of a highlight returns the pill to clear.
    // It also replaces a colour given earlier through setPillBackgroundColor.
    if (plain || floating) pillBackgroundColor_ = UXColor::clearColor();
    leading_->setConstant(plain ? 0 : defaultGap());
    trailing_->setConstant(plain ? 0 : -defaultGap());
    switch (placement) {
        // 15 is 3 and 12 combined, so a Single row rounds the corners of both a First and a Last
        // row.
        case QVMedicalRecordCellPlacementSingle: XJViewRoundCorners(*pill_, _cornerRadius(), 15); break;
        case QVMedicalRecordCellPlacementFirst: XJViewRoundCorners(*pill_, _cornerRadius(), 3); break;
        case QVMedicalRecordCellPlacementLast: XJViewRoundCorners(*pill_, _cornerRadius(), 12); break;
        // With a radius of 0 the mask has no visible effect, so the present one is passed back.
        case QVMedicalRecordCellPlacementMiddle: XJViewRoundCorners(*pill_, 0, pill_->layer()->maskedCorners()); break;
        default: break;
    }
    // A floating row keeps the top and bottom constants it has; they can be set through
    // topConstraint() and bottomConstraint().
    if (!floating) {
        top_->setConstant(_topPadding());
        bottom_->setConstant(0);
    }
    pill_->setBackgroundColor(pillBackgroundColor_);
}

// The category is capped before the hooks see it: a setting above AccessibilityExtraLarge reaches
// them as AccessibilityExtraLarge, which still counts as an accessibility size.
void QVMedicalRecordGroupableCell::_updateForCurrentSizeCategory() {
    UXTableViewCell::_updateForCurrentSizeCategory();
    std::string category = XJUIContentSizeCategoryMin(UXApplication::sharedApplication()->preferredContentSizeCategory(),
                                                      UXContentSizeCategoryAccessibilityExtraLarge);
    _updateForContentSizeCategory(category);
    _updateBasedOnAccessibilityCategory(UXContentSizeCategoryIsAccessibilityCategory(category));
}

void QVMedicalRecordGroupableCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Other trait changes leave the text size alone, so fonts and gaps are not worked out again
    // for them.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// The label becomes a sibling of the pill, not its child, and has no position until the caller
// adds constraints. Passing 0 for lines lets the text wrap without limit.
std::shared_ptr<UXLabel> QVMedicalRecordGroupableCell::_makeLabel(UXFontRef font, UXColorRef color, int64_t lines) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setNumberOfLines(lines);
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<UXImageView> QVMedicalRecordGroupableCell::_makeDisclosureChevron() {
    auto chevron = UXImageView::initWithImage(xj_disclosureChevronImage());
    chevron->setTranslatesAutoresizingMaskIntoConstraints(false);
    chevron->setContentHuggingPriorityForAxis(750, 0);
    chevron->setContentCompressionResistancePriorityForAxis(1000, 0);
    contentView()->addSubview(chevron);
    // The chevron keeps its image's size: the texts beside it take the room left.
    const GRSize size = chevron->image() ? chevron->image()->size() : GRSize{8, 13};
    UXLayoutConstraint::activateConstraints({
        chevron->trailingAnchor().constraintEqualToAnchor(pill_->trailingAnchor(), -defaultGap()),
        chevron->centerYAnchor().constraintEqualToAnchor(pill_->centerYAnchor()),
        chevron->widthAnchor().constraintEqualToConstant(size.width),
        chevron->heightAnchor().constraintEqualToConstant(size.height),
    });
    return chevron;
}

// The distance is worked out once, from the font the label has at the time of the call, so the
// font must be set first. The constraint is returned already active, for callers that need to
// change its constant later.
UXLayoutConstraintRef QVMedicalRecordGroupableCell::_baselineBelowPillTop(UXLabel& label, double points) {
    auto made = label.firstBaselineAnchor().constraintEqualToAnchor(pill_->topAnchor(), label.font()->_scaledValueForValue(points));
    made->setActive(true);
    return made;
}

// Measures from the last baseline, so a label that wraps to more lines pushes the pill's bottom
// down.
UXLayoutConstraintRef QVMedicalRecordGroupableCell::_pillBottomBelowBaseline(UXLabel& label, double points) {
    auto made = pill_->bottomAnchor().constraintEqualToAnchor(label.lastBaselineAnchor(), label.font()->_scaledValueForValue(points));
    made->setActive(true);
    return made;
}
