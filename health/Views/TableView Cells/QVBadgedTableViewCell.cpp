/*
 * Builds a table row whose title and badge are placed by constraints, and the rounded view that
 * forms the badge's background. setBadge stores the badge, adds or removes the badge view and asks
 * for a constraints pass, in which updateConstraints does the placing. The title's constraints are
 * made once during init, while the badge's are made when it is shown and dropped when it leaves. A
 * change of text size goes through _updateForCurrentSizeCategory, which rescales the badge's
 * insets and font.
 */
#include "health/Views/TableView Cells/QVBadgedTableViewCell.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutFitting.h"


std::shared_ptr<_QVRoundedCornerView> _QVRoundedCornerView::initWithContentView(std::shared_ptr<UXView> contentView) {
    auto view = std::shared_ptr<_QVRoundedCornerView>(new _QVRoundedCornerView());
    // With both switched off, the margins are the edge insets alone; a safe area or a superview's
    // larger margins could otherwise swell the pill.
    view->setInsetsLayoutMarginsFromSafeArea(false);
    view->setPreservesSuperviewLayoutMargins(false);
    view->contentView_ = std::move(contentView);
    view->contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(view->contentView_);
    const auto& margins = view->layoutMarginsGuide();
    const auto& content = view->contentView_;
    // Pinning the content to the margins makes the view as large as the content plus its insets.
    // Width may not fall below height, so a narrow single digit gets a circle and not an upright
    // oval.
    UXLayoutConstraint::activateConstraints({
        content->topAnchor().constraintEqualToAnchor(margins->topAnchor()),
        content->bottomAnchor().constraintEqualToAnchor(margins->bottomAnchor()),
        content->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        content->trailingAnchor().constraintEqualToAnchor(margins->trailingAnchor()),
        view->widthAnchor().constraintGreaterThanOrEqualToAnchor(view->heightAnchor()),
    });
    return view;
}

void _QVRoundedCornerView::layoutSubviews() {
    UXView::layoutSubviews();
    // Half the shorter side: 40 by 24 gives 12, a pill with round ends, and 24 by 24 also gives
    // 12, a circle. It depends on the bounds, so it is worked out again at layout.
    setCornerRadius(std::min(bounds().size.width, bounds().size.height) / 2);
}

void _QVRoundedCornerView::setEdgeInsets(UXView::DirectionalEdgeInsets insets) {
    edgeInsets_ = insets;
    setDirectionalLayoutMargins(insets);
}

std::shared_ptr<QVBadgedTableViewCell> QVBadgedTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                          std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVBadgedTableViewCell>(new QVBadgedTableViewCell());
    cell->_initBadged(style, std::move(reuseIdentifier));
    return cell;
}

void QVBadgedTableViewCell::_initBadged(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    contentView()->setDirectionalLayoutMargins({16, XJCellXPadding, 16, XJCellXPadding});
    _setUpSubviews();
    _setUpConstraints();
    // Must follow _setUpSubviews, because it writes to the badge label. It also gives badge_ a
    // value before anyone reads it.
    setBadge(nullptr);
    _updateForCurrentSizeCategory();
}

void QVBadgedTableViewCell::_setUpSubviews() {
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    titleLabel_->setNumberOfLines(0);
    contentView()->addSubview(titleLabel_);
    badgeLabel_ = UXLabel::initWithFrame({});
    badgeLabel_->setNumberOfLines(1);
    badgeLabel_->setTextAlignment(UXTextAlignment::Center);
    badgeLabel_->setTextColor(UXColor::whiteColor());
    // The badge view is built here but not added to the content view; _setBadge does that once
    // there is text to show.
    badgeView_ = _QVRoundedCornerView::initWithContentView(badgeLabel_);
    badgeView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    badgeView_->setBackgroundColor(XJHealthKeyColor());
}

void QVBadgedTableViewCell::_setUpConstraints() {
    const auto& margins = contentView()->layoutMarginsGuide();
    auto trailing = titleLabel_->trailingAnchor().constraintEqualToAnchor(margins->trailingAnchor());
    // Below required, so the title can give up the trailing margin when an accessory and the badge
    // between them take that space.
    trailing->setPriority(750);
    titleLabel_->setContentHuggingPriorityForAxis(250, 0);
    // The badge text refuses to be squeezed, so a long title wraps onto more lines instead of
    // cutting the count short.
    badgeLabel_->setContentCompressionResistancePriorityForAxis(1000, 0);
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor(), 53),
        titleLabel_->topAnchor().constraintGreaterThanOrEqualToAnchor(margins->topAnchor()),
        titleLabel_->bottomAnchor().constraintLessThanOrEqualToAnchor(margins->bottomAnchor()),
        titleLabel_->centerYAnchor().constraintEqualToAnchor(margins->centerYAnchor()),
        trailing,
    });
}

void QVBadgedTableViewCell::setBadge(XJBadgeRef badge) {
    // _setBadge dereferences its argument without a check, so null is replaced here.
    _setBadge(badge ? std::move(badge) : XJBadge::zeroBadge());
}

bool QVBadgedTableViewCell::_shouldShowBadge() const {
    return badge_ && !badge_->stringValue().empty();
}

void QVBadgedTableViewCell::_setBadge(XJBadgeRef badge) {
    badge_ = std::move(badge);
    badgeLabel_->setText(badge_->stringValue());
    if (_shouldShowBadge()) {
        // Setting a second badge while one is showing finds the view already in place and changes
        // only the text.
        if (badgeView_->superview() != contentView()) contentView()->addSubview(badgeView_);
    } else if (badgeView_->superview()) {
        badgeView_->removeFromSuperview();
        // Leaving the hierarchy takes its placement with it.
        UXLayoutConstraint::deactivateConstraints(badgeConstraints_);
        // The accessory constraint is in this list too, so it is now inactive; updateConstraints
        // sees that and makes a new set when a badge next appears.
        badgeConstraints_.clear();
    }
    setNeedsUpdateConstraints();
}

void QVBadgedTableViewCell::updateConstraints() {
    if (_shouldShowBadge() && !(badgeViewToAccessoryViewConstraint_ && badgeViewToAccessoryViewConstraint_->isActive()))
        _makeBadgeConstraints();
    UXTableViewCell::updateConstraints();
}

// Both ends of a constraint need a common ancestor when it is activated, so the badge view must
// already be in the content view. _setBadge adds it before asking for the pass that leads here.
void QVBadgedTableViewCell::_makeBadgeConstraints() {
    std::vector<UXLayoutConstraintRef> made;
    badgeViewToAccessoryViewConstraint_ = nullptr;
    // A custom accessory view takes precedence over the built-in one.
    auto accessory = accessoryView() ? accessoryView() : _builtInAccessoryView();
    if (accessory) {
        badgeViewToAccessoryViewConstraint_ =
            accessory->leadingAnchor().constraintEqualToAnchor(badgeView_->trailingAnchor(), 20);
        made.push_back(badgeViewToAccessoryViewConstraint_);
    }
    made.push_back(badgeView_->leadingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor(), UXLayoutStandardSpacing));
    made.push_back(badgeLabel_->centerYAnchor().constraintEqualToAnchor(contentView()->centerYAnchor()));
    auto toMargin = contentView()->layoutMarginsGuide()->trailingAnchor().constraintEqualToAnchor(badgeView_->trailingAnchor());
    // Weak, so that with an accessory the required gap of 20 in front of it decides where the
    // badge ends.
    toMargin->setPriority(250);
    made.push_back(toMargin);
    UXLayoutConstraint::activateConstraints(made);
    badgeConstraints_ = made;
}

void QVBadgedTableViewCell::setAccessoryType(UXTableViewCellAccessoryType type) {
    UXTableViewCell::setAccessoryType(type);
    setNeedsUpdateConstraints();
}

void QVBadgedTableViewCell::setAccessoryView(std::shared_ptr<UXView> view) {
    UXTableViewCell::setAccessoryView(std::move(view));
    setNeedsUpdateConstraints();
}

void QVBadgedTableViewCell::_updateForCurrentSizeCategory() {
    UXTableViewCell::_updateForCurrentSizeCategory();
    auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    auto s = [&](double v) { return body->_scaledValueForValue(v); };
    // The insets grow with the body font, so the pill keeps its proportions: at a scale of 1.5
    // they become 3 above and below and 9 at the sides.
    badgeView_->setEdgeInsets({s(2), s(6), s(2), s(6)});
    badgeLabel_->setFont(body);
}

void QVBadgedTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Other trait changes leave the font and insets as they are.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

void QVBadgedTableViewCell::prepareForReuse() {
    // Clears the last row's count before the cell is used again. The title is not reset here, so
    // whoever configures the row must set it.
    setBadge(nullptr);
    UXTableViewCell::prepareForReuse();
}
