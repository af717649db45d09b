/*
 * Builds a centred row of text, a round play symbol and a spinner, and sizes it by hand where
 * constraints alone do not. Creation stores the text, builds the views and then applies state 0;
 * later state changes swap symbol and spinner. Layout and height measurement both wrap the text in
 * the same narrowed column, so they must use the same inset. A change of text size refreshes the
 * font and the symbol's dimensions.
 */
#include "health/Views/TableView Cells/QVZeroruZataVideoTableViewCell.h"

#include <algorithm>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"

namespace {
// Side of the symbol, before text scaling, when its image cannot be loaded.
constexpr double kSymbolFallbackSize = 20;
}

std::shared_ptr<QVZeroruZataVideoTableViewCell> QVZeroruZataVideoTableViewCell::initWithText(std::string text) {
    auto cell = std::shared_ptr<QVZeroruZataVideoTableViewCell>(new QVZeroruZataVideoTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "VideoCellReuseIdentifier");
    cell->descriptionText_ = std::move(text);
    // The text must be stored by now, since setupUI copies it into the label, and setState must
    // come after because it uses the views made here.
    cell->setupUI();
    cell->setState(0);
    return cell;
}

std::shared_ptr<QVZeroruZataVideoTableViewCell> QVZeroruZataVideoTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle,
                                                                                                            std::string) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:reuseIdentifier:",
             "QVZeroruZataVideoTableViewCell");
}

void QVZeroruZataVideoTableViewCell::setupUI() {
    descriptionLabel_ = UXLabel::initWithFrame({});
    descriptionLabel_->setTextAlignment(UXTextAlignment::Natural);
    descriptionLabel_->setTextColor(XJHealthKeyColor());
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setText(descriptionText_);
    // Zero is only a placeholder; layoutSubviews sets the measured width on each pass.
    descriptionLabelWidthConstraint_ = descriptionLabel_->widthAnchor().constraintEqualToConstant(0);

    auto image = UXImage::imageNamedInBundleScale("small_play_button", nullptr, UXScreen::mainScreen()->scale());
    smallPlayButtonImageView_ = UXImageView::initWithImage(image ? UXImage::imageWithRenderingMode(image, 2) : nullptr);
    smallPlayButtonImageView_->setAdjustsImageSizeForAccessibilityContentSizeCategory(true);
    smallPlayButtonImageView_->setTintColor(XJHealthTintColor());
    smallPlayButtonImageView_->layer()->setBorderColor(XJHealthKeyColor());
    smallPlayButtonImageView_->layer()->setBorderWidth(2 * XJUIOnePixel());
    smallPlayButtonImageWidthConstraint_ = smallPlayButtonImageView_->widthAnchor().constraintEqualToConstant(0);
    smallPlayButtonImageHeightConstraint_ = smallPlayButtonImageView_->heightAnchor().constraintEqualToConstant(0);

    activityIndicator_ = UXActivityIndicatorView::initWithFrame({});
    activityIndicator_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    activityIndicator_->setHidesWhenStopped(true);

    cellStackView_ = UXStackView::initWithArrangedSubviews({descriptionLabel_, smallPlayButtonImageView_, activityIndicator_});
    cellStackView_->setAxis(UXLayoutConstraintAxis::Horizontal);
    cellStackView_->setAlignment(UXStackViewAlignment::Center);
    cellStackView_->setSpacing(kSpacing);
    cellStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& content = contentView();
    content->addSubview(cellStackView_);
    // The stack is only centred, not pinned to the top or bottom, so it does not set the row's
    // height; sizeThatFits supplies that. The spinner's width is fixed at 0 so that it adds no
    // width of its own to the stack.
    UXLayoutConstraint::activateConstraints({
        cellStackView_->centerXAnchor().constraintEqualToAnchor(content->centerXAnchor()),
        cellStackView_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        descriptionLabelWidthConstraint_,
        smallPlayButtonImageWidthConstraint_,
        smallPlayButtonImageHeightConstraint_,
        activityIndicator_->widthAnchor().constraintEqualToConstant(0),
    });
    // Runs last because it needs the image view, the label and both size constraints to exist.
    _updateForCurrentSizeCategory();
}

// The image's height sets both sides, and half of it the corner radius, which keeps the border a
// circle. If a natural height of 20 scales to 24, the symbol becomes 24 by 24 with a radius of 12.
void QVZeroruZataVideoTableViewCell::_updateForCurrentSizeCategory() {
    const auto image = smallPlayButtonImageView_->image();
    const double natural = image ? image->size().height : kSymbolFallbackSize;
    // The symbol follows the text size (it is scaled for the accessibility sizes).
    const double h = UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline)->_scaledValueForValue(natural);
    smallPlayButtonImageWidthConstraint_->setConstant(h);
    smallPlayButtonImageHeightConstraint_->setConstant(h);
    smallPlayButtonImageView_->layer()->setCornerRadius(h / 2);
    _updateFont();
}

void QVZeroruZataVideoTableViewCell::_updateFont() {
    descriptionLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
}

void QVZeroruZataVideoTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Font and symbol size depend on the text size, so other trait changes need no work here.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// The width is set before the base class lays out, so the same pass uses it. In a row 375 wide the
// text may take up to 302 points; shorter text takes only what it needs, which keeps text and
// symbol centred together.
void QVZeroruZataVideoTableViewCell::layoutSubviews() {
    const GRSize column{bounds().size.width - kTextColumnInset, bounds().size.height};
    descriptionLabelWidthConstraint_->setConstant(descriptionLabel_->sizeThatFits(column).width);
    UXTableViewCell::layoutSubviews();
}

// Returns the offered width unchanged and the larger of two heights: the base cell's, and the
// wrapped text's plus the vertical margins. Text 36 high with margins of 11 gives 58, which wins
// over a base height of 44. The const_cast is there only to read the content view's margins.
GRSize QVZeroruZataVideoTableViewCell::sizeThatFits(GRSize size) const {
    const GRSize column{size.width - kTextColumnInset, size.height};
    const auto& margins = const_cast<QVZeroruZataVideoTableViewCell*>(this)->contentView()->directionalLayoutMargins();
    const double label = descriptionLabel_->sizeThatFits(column).height + margins.top + margins.bottom;
    return {size.width, std::max(UXTableViewCell::sizeThatFits(column).height, label)};
}

// A value other than 0 or 1 leaves the views as they were, so going from 1 to 2 keeps the spinner
// turning. Stopping the spinner also hides it, through hidesWhenStopped.
void QVZeroruZataVideoTableViewCell::setState(int64_t state) {
    state_ = state;
    if (state == 1) {
        activityIndicator_->startAnimating();
        smallPlayButtonImageView_->setHidden(true);
    } else if (state == 0) {
        activityIndicator_->stopAnimating();
        smallPlayButtonImageView_->setHidden(false);
    }
}
