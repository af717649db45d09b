/*
 * Builds the icon and badge once in init, then lets setBadgeText and setTintColor change them and
 * layoutSubviews place them. The touch callbacks drive one piece of visible state, the view's
 * alpha, through _animateToTappedState, and a touch that ends inside the bounds is passed on to
 * the weakly held delegate.
 */
#include "fitness/sharing/QYFriendInboxBarButtonView.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"

KQ_REGISTER_CLASS(QYFriendInboxBarButtonView)

std::shared_ptr<QYFriendInboxBarButtonView> QYFriendInboxBarButtonView::init() {
    auto button = std::shared_ptr<QYFriendInboxBarButtonView>(new QYFriendInboxBarButtonView());
    button->_initWithFrame({0, 0, 40, 25});
    button->contactsImageView_ = UXImageView::initWithImage(qy::sharing::templateImageNamed("ContactsBarButton", {25, 25}, 4));
    button->contactsImageView_->setBounds({0, 0, 25, 25});
    button->badgeView_ = QYFriendInboxBadgeView::initWithFrame({});
    button->badgeView_->setHidden(true);
    button->addSubview(button->contactsImageView_);
    button->addSubview(button->badgeView_);
    button->setUserInteractionEnabled(true);
    return button;
}

void QYFriendInboxBarButtonView::layoutSubviews() {
    UXView::layoutSubviews();
    // The icon is centred first because the badge hangs off its right edge: in the initial 40 by
    // 25 frame the icon spans x 7.5 to 32.5, so the badge centres at x 37. Its own height must be
    // known by then too, as half of it puts the badge's top at 0.
    contactsImageView_->setCenter({bounds().midX(), bounds().midY()});
    badgeView_->sizeToFit();
    badgeView_->setCenter({contactsImageView_->frame().maxX() + 4.5, badgeView_->bounds().height() / 2});
}

void QYFriendInboxBarButtonView::setTintColor(UXColorRef color) {
    UXView::setTintColor(color);
    badgeView_->setTintColor(color);
    contactsImageView_->setTintColor(std::move(color));
}

void QYFriendInboxBarButtonView::setBadgeText(std::optional<std::string> text) {
    // Worked out before the move below, which leaves text unspecified. A missing count and an
    // empty one both hide the badge.
    const bool none = !text || text->empty();
    badgeView_->setBadgeText(std::move(text));
    badgeView_->setHidden(none);
    setNeedsLayout();
}

void QYFriendInboxBarButtonView::touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) { _animateToTappedState(true); }

void QYFriendInboxBarButtonView::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*) {
    _animateToTappedState(_touchesInside(touches));
}

void QYFriendInboxBarButtonView::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*) {
    // Restores full alpha wherever the touch ended, before the delegate is told.
    _animateToTappedState(false);
    if (!_touchesInside(touches)) return;
    if (auto delegate = delegate_.lock()) delegate->didTapInboxBarButtonView(*this);
}

void QYFriendInboxBarButtonView::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) { _animateToTappedState(false); }

bool QYFriendInboxBarButtonView::_touchesInside(const UXTouchSet& touches) const {
    if (touches.empty()) return false;
    const GRPoint point = touches.front()->locationInView(this);
    const GRRect b = bounds();
    // Half-open on both axes: in a 40 wide view x 0 is inside and x 40 is not.
    return point.x >= b.minX() && point.x < b.maxX() && point.y >= b.minY() && point.y < b.maxY();
}

void QYFriendInboxBarButtonView::_animateToTappedState(bool pressed) {
    UXView::animateWithDuration(kPressDuration, [this, pressed] { setAlpha(pressed ? kPressedAlpha : 1.0); });
}
