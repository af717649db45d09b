/*
 * Holds a title between two constraints whose constants are worked out from the title font, one
 * down to its first baseline and one from its last baseline to the bottom. The members keep the
 * distances unscaled, and whatever changes the header type, the bottom distance or the text size
 * recomputes the constants that depend on it. The second class, for a type without data, writes to
 * the built-in label and adds no constraints.
 */
#include "health/Views/TableView Cells/QVZeroruZataCategoryTitleTableViewCell.h"

#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableAppearance.h"

std::shared_ptr<QVZeroruZataCategoryTitleTableViewCell> QVZeroruZataCategoryTitleTableViewCell::initWithHeaderTypeReuseIdentifier(
    int64_t headerType, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVZeroruZataCategoryTitleTableViewCell>(new QVZeroruZataCategoryTitleTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    // Both values are set before _setupUI, which ends by computing the constants from them.
    cell->headerType_ = headerType;
    cell->lastBaselineToBottomDistance_ = kDefaultLastBaselineToBottomDistance;
    cell->_setupUI();
    return cell;
}

std::shared_ptr<QVZeroruZataCategoryTitleTableViewCell> QVZeroruZataCategoryTitleTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:reuseIdentifier:",
             "QVZeroruZataCategoryTitleTableViewCell");
}

// Made anew on each call instead of being kept, so the setters scale with the font of the moment.
UXFontRef QVZeroruZataCategoryTitleTableViewCell::titleFont() {
    return xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleTitle2, kTitleTraits);
}

// The result is unscaled; the callers scale it with the title font.
double QVZeroruZataCategoryTitleTableViewCell::_topDistance() const {
    return headerType_ == 0 ? kRegularTopDistance : kTallTopDistance;
}

void QVZeroruZataCategoryTitleTableViewCell::_setupUI() {
    const double inset = qv_defaultDirectionalLayoutMargins().leading;
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setNumberOfLines(0);
    // A label of several lines needs a width to work out its height. The leading inset is taken
    // off twice because both sides use it: 375 points with an inset of 16 leave 343.
    titleLabel_->setPreferredMaxLayoutWidth(UXScreen::mainScreen()->bounds().size.width - 2 * inset);
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& content = contentView();
    content->addSubview(titleLabel_);
    // Both constraints start without a distance; the call at the end of this method fills them in.
    topConstraint_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(content->topAnchor());
    // Written from the content's bottom to the baseline, so a positive constant lifts the text off
    // the bottom.
    bottomConstraint_ = content->bottomAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor());
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), inset),
        content->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor(), inset),
        topConstraint_,
        bottomConstraint_,
    });
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // Has to come last, as it uses the label and both constraints.
    _updateForCurrentSizeCategory();
}

void QVZeroruZataCategoryTitleTableViewCell::_updateForCurrentSizeCategory() {
    auto font = titleFont();
    titleLabel_->setFont(font);
    // At a scale of 1, a one-line title of type 0 makes a row of 34 + 8 = 42 points with the
    // default bottom distance; the tall title makes 52 + 8 = 60.
    topConstraint_->setConstant(font->_scaledValueForValue(_topDistance()));
    bottomConstraint_->setConstant(font->_scaledValueForValue(lastBaselineToBottomDistance_));
}

void QVZeroruZataCategoryTitleTableViewCell::setTitleText(std::string text) {
    titleText_ = std::move(text);
    titleLabel_->setText(titleText_);
}

void QVZeroruZataCategoryTitleTableViewCell::setHeaderType(int64_t headerType) {
    headerType_ = headerType;
    // Only the top distance depends on the type, so the font and the bottom constraint stay as
    // they are.
    topConstraint_->setConstant(titleFont()->_scaledValueForValue(_topDistance()));
}

// Takes an unscaled distance. Where the font scales by 1.5, passing 8 sets the constraint to 12,
// while the getter still answers 8.
void QVZeroruZataCategoryTitleTableViewCell::setLastBaselineToBottomDistance(double distance) {
    lastBaselineToBottomDistance_ = distance;
    bottomConstraint_->setConstant(titleFont()->_scaledValueForValue(distance));
}

void QVZeroruZataCategoryTitleTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// ---- no data

std::shared_ptr<QVZeroruZataCategoryNoDataTableViewCell> QVZeroruZataCategoryNoDataTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVZeroruZataCategoryNoDataTableViewCell>(new QVZeroruZataCategoryNoDataTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->textLabel()->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    cell->textLabel()->setTextColor(UXColor::blackColor());
    // The same number as kHyphenationFactor, which hyphenationFactor() reports without asking the
    // label, so the two must change together.
    UXLabelSetHyphenationFactor(*cell->textLabel(), 0.55);
    return cell;
}

void QVZeroruZataCategoryNoDataTableViewCell::setDisplayTypeText(std::string text) {
    displayTypeText_ = std::move(text);
    textLabel()->setText(displayTypeText_);
    // The new name may need another size, so the constraints are looked at again.
    contentView()->setNeedsUpdateConstraints();
}
