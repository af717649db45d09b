/*
 * Builds an icon and a wrapping title once, then places them by arithmetic. The fitting height and
 * the layout use the same margins and the same title measurement, so a change to one must be made
 * in the other.
 */
#include "platform/kits/healthinterface/XJTitledIconHeaderView.h"

#include <algorithm>

#include "platform/ui/UXFont.h"

std::shared_ptr<XJTitledIconHeaderView> XJTitledIconHeaderView::initWithTitleIconName(std::string title, std::string iconName) {
    std::shared_ptr<XJTitledIconHeaderView> view(new XJTitledIconHeaderView());
    view->_initWithFrame({});
    view->iconName_ = std::move(iconName);
    view->iconView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale(view->iconName_, nullptr, 2));
    view->titleLabel_ = UXLabel::initWithFrame({});
    view->titleLabel_->setNumberOfLines(0);
    view->titleLabel_->setTextAlignment(UXTextAlignment::Center);
    view->titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3));
    view->addSubview(view->iconView_);
    view->addSubview(view->titleLabel_);
    // The title goes in last because setTitle needs the label to exist.
    view->setTitle(std::move(title));
    return view;
}

void XJTitledIconHeaderView::setTitle(std::string title) {
    titleLabel_->setText(std::move(title));
    // A new title may wrap to more lines. The view's own height stays as it is, so its owner has
    // to ask for the fitting size again.
    setNeedsLayout();
}

GRSize XJTitledIconHeaderView::fittingSizeForWidth(double width) const {
    const double textWidth = std::max(0.0, width - 2 * kSideMargin);
    // The huge height leaves only the width to limit wrapping. At width 320 the text gets 288; a
    // title 25 high makes the header 20 + 60 + 12 + 25 + 20 = 137.
    const double titleHeight = titleLabel_->sizeThatFits({textWidth, 1e6}).height;
    return {width, kTopMargin + kIconSize + kSpacing + titleHeight + kBottomMargin};
}

void XJTitledIconHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width();
    iconView_->setFrame({(width - kIconSize) / 2, kTopMargin, kIconSize, kIconSize});
    const double textWidth = std::max(0.0, width - 2 * kSideMargin);
    const double titleHeight = titleLabel_->sizeThatFits({textWidth, 1e6}).height;
    titleLabel_->setFrame({kSideMargin, kTopMargin + kIconSize + kSpacing, textWidth, titleHeight});
}
