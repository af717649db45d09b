/*
 * Draws a text badge on a tintable background that stretches sideways. Text and background both
 * fill the bounds, and sizeToFit derives those bounds from the text's width and the background
 * image's height. Setting the text does not resize the badge, so call sizeToFit afterwards.
 */
#include "fitness/sharing/QYFriendInboxBadgeView.h"

#include <algorithm>

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "platform/ui/UXResizableImage.h"

KQ_REGISTER_CLASS(QYFriendInboxBadgeView)

std::shared_ptr<QYFriendInboxBadgeView> QYFriendInboxBadgeView::initWithFrame(GRRect frame) {
    auto badge = std::shared_ptr<QYFriendInboxBadgeView>(new QYFriendInboxBadgeView());
    badge->_initWithFrame(frame);
    auto shape = qy::sharing::templateImageNamed("ContactsBadgeBackground", {18, 18}, 9);
    // For an image 18 wide this is 8.5, so the left and right insets leave a 1-point column in the
    // middle to stretch while the ends keep their shape.
    const double half = shape->size().width / 2 - 0.5;
    badge->backgroundImageView_ = UXImageView::initWithImage(
        UXResizableImage::resizableImageWithCapInsetsResizingMode(shape, {0, half, 0, half}, UXImageResizingMode::Stretch));
    badge->addSubview(badge->backgroundImageView_);
    badge->badgeTextLabel_ = UXLabel::initWithFrame({});
    badge->badgeTextLabel_->setTextAlignment(UXTextAlignment::Center);
    badge->badgeTextLabel_->setFont(UXFont::systemFontOfSize(13));
    badge->badgeTextLabel_->setTextColor(UXColor::blackColor());
    badge->addSubview(badge->badgeTextLabel_);
    return badge;
}

void QYFriendInboxBadgeView::layoutSubviews() {
    UXView::layoutSubviews();
    backgroundImageView_->setFrame(bounds());
    badgeTextLabel_->setFrame(bounds());
}

void QYFriendInboxBadgeView::sizeToFit() {
    badgeTextLabel_->sizeToFit();
    // Without an image the height is 0.
    const float height = static_cast<float>(backgroundImageView_->image() ? backgroundImageView_->image()->size().height : 0);
    // The badge is never narrower than it is high: at height 18, text 8 wide gives max(12, 18) =
    // 18, and text 20 wide gives 24.
    const float width = std::max(static_cast<float>(badgeTextLabel_->frame().width()) + 4.0f, height);
    setBounds({0, 0, width, height});
    setNeedsLayout();
}

void QYFriendInboxBadgeView::setTintColor(UXColorRef color) {
    // The base class gets a copy first; moving the colour before this call would leave it a null
    // one.
    UXView::setTintColor(color);
    backgroundImageView_->setTintColor(std::move(color));
}

void QYFriendInboxBadgeView::setBadgeText(std::optional<std::string> text) {
    badgeTextLabel_->setText(std::move(text));
    setNeedsLayout();
}

