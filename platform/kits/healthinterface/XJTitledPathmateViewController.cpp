/*
 * Builds a page from its hooks and places the parts by setting frames. Loading asks the content
 * hooks once and keeps the views made from them, so a later change in what a hook returns does not
 * show by itself. The same layout step then runs at the end of loading and after each layout pass.
 * It works from both ends: image, title, body and further views go down from the top, the buttons
 * and the link go up from the bottom.
 */
#include "platform/kits/healthinterface/XJTitledPathmateViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJTitledPathmateViewController)

std::shared_ptr<UXView> XJTitledPathmateViewController::embeddedViewWithMinimumEdgeInsets(const std::shared_ptr<UXView>& view,
                                                                                           UXEdgeInsets insets) {
    // The view must already have its size, since the container's size is worked out from it: a 100
    // by 40 view with insets of 10 gives 120 by 60. The frames set here are what the page's column
    // layout reads.
    const GRSize size = view->frame().size;
    auto container = UXView::initWithFrame({0, 0, size.width + insets.left + insets.right, size.height + insets.top + insets.bottom});
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setFrame({insets.left, insets.top, size.width, size.height});
    container->addSubview(view);
    // The bottom and trailing constraints start from the container so that the insets can stay
    // positive. As inequalities they let the container grow beyond the insets, while the centre
    // constraint keeps the view in the middle across.
    UXLayoutConstraint::activateConstraints({
        view->topAnchor().constraintGreaterThanOrEqualToAnchor(container->topAnchor(), insets.top),
        view->leadingAnchor().constraintGreaterThanOrEqualToAnchor(container->leadingAnchor(), insets.left),
        container->bottomAnchor().constraintGreaterThanOrEqualToAnchor(view->bottomAnchor(), insets.bottom),
        container->trailingAnchor().constraintGreaterThanOrEqualToAnchor(view->trailingAnchor(), insets.right),
        view->centerXAnchor().constraintEqualToAnchor(container->centerXAnchor()),
    });
    return container;
}

void XJTitledPathmateViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    // A full page of its own: nothing of the screen it covers shows through.
    view()->setBackgroundColor(UXColor::whiteColor());
    if (auto image = titleImage()) {
        titleImageView_ = UXImageView::initWithImage(image);
        titleImageView_->setContentMode(UXViewContentMode::ScaleAspectFit);
        view()->addSubview(titleImageView_);
    }
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1));
    titleLabel_->setText(titleString());
    view()->addSubview(titleLabel_);
    // Only a missing body leaves out the text view; an empty string still makes one, and it takes
    // its place in the column.
    if (auto body = bodyString()) {
        UXTextAttributes attributes;
        attributes.font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
        auto text = UXMutableAttributedString::initWithString(*body, attributes);
        // The hook runs after the body font is set and before the text view gets the text, so its
        // markup is laid over that font.
        updateBodyTextAttributesWithMutableString(*text);
        bodyTextView_ = UXTextView::initWithFrame({});
        bodyTextView_->setEditable(false);
        bodyTextView_->setAttributedText(text);
        view()->addSubview(bodyTextView_);
    }
    // The list is kept because each layout pass walks it; asking the hook again could bring new
    // views that were never added to the page.
    subsequentViews_ = subsequentViews();
    for (const auto& extra : subsequentViews_) view()->addSubview(extra);
    // The page holds its buttons and the buttons hold these actions, so a strong pointer in them
    // would form a cycle and keep the page alive.
    std::weak_ptr<XJTitledPathmateViewController> weak = std::static_pointer_cast<XJTitledPathmateViewController>(shared_from_this());
    const auto titles = bottomAnchoredButtons();
    for (size_t i = 0; i < titles.size(); ++i) {
        auto button = UXButton::buttonWithType(UXButtonType::System);
        button->setTitleForState(titles[i], UXControlState::Normal);
        button->addActionForControlEvents(
            [weak, i](UXControl&) {
                if (auto self = weak.lock()) self->buttonAtIndexTapped(int64_t(i));
            },
            UXControlEvents::TouchUpInside);
        view()->addSubview(button);
        buttons_.push_back(button);
    }
    if (auto link = linkButtonTitle()) {
        linkButton_ = UXButton::buttonWithType(UXButtonType::System);
        linkButton_->setTitleForState(*link, UXControlState::Normal);
        linkButton_->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->linkButtonTapped();
            },
            UXControlEvents::TouchUpInside);
        view()->addSubview(linkButton_);
    }
    // This comes after all the views are made, because the layout reads each of them and takes a
    // null one as absent.
    _layOutColumn();
}

void XJTitledPathmateViewController::viewDidLayoutSubviews() {
    XJViewController::viewDidLayoutSubviews();
    _layOutColumn();
}

void XJTitledPathmateViewController::_layOutColumn() {
    // The column starts below the bars, and the buttons end above them, wherever the page is shown.
    const GRRect bounds = view()->bounds();
    const UXEdgeInsets safe = view()->safeAreaInsets();
    const double width = bounds.width(), column = std::max(0.0, width - 2 * kSideMargin);
    double y = safe.top + kTopMargin;
    if (titleImageView_) {
        GRSize size = titleImageView_->image() ? titleImageView_->image()->size() : GRSize{};
        // The scale is never below 1, so an image shrinks to fit but is not enlarged: 160 by 120
        // has scale 2 and becomes 80 by 60, while 40 by 40 stays. Having the limit in the maximum
        // also avoids dividing by zero for an empty size.
        const double scale = std::max({size.width, size.height, kTitleImageSide}) / kTitleImageSide;
        size = {std::floor(size.width / scale), std::floor(size.height / scale)};
        titleImageView_->setFrame({std::round((width - size.width) / 2), y, size.width, size.height});
        y += size.height + kTitleImageToTitle;
    }
    const double titleHeight = std::ceil(titleLabel_->sizeThatFits({column, 0}).height);
    titleLabel_->setFrame({kSideMargin, y, column, titleHeight});
    y += titleHeight + kTitleToBody;
    if (bodyTextView_) {
        const double bodyHeight = std::ceil(bodyTextView_->sizeThatFits({column, 0}).height);
        bodyTextView_->setFrame({kSideMargin, y, column, bodyHeight});
        y += bodyHeight + kTitleToBody;
    }
    // Under the body, one after another, each centred at its own size.
    for (const auto& extra : subsequentViews_) {
        // The size is the one the view already has, so a page must size its views before handing
        // them over. No gap is added between them.
        const GRSize size = extra->frame().size;
        extra->setFrame({(width - size.width) / 2, y, size.width, size.height});
        y += size.height;
    }
    double bottom = bounds.height() - safe.bottom - kBottomMargin;
    // Going backwards puts the last button lowest and keeps the first on top. With a height of 800
    // and a bottom inset of 34, two buttons start at 676 and 616.
    for (size_t i = buttons_.size(); i-- > 0;) {
        buttons_[i]->setFrame({kSideMargin, bottom - kButtonHeight, column, kButtonHeight});
        bottom -= kButtonHeight + kButtonSpacing;
    }
    // The link takes the next place above the top button, or the lowest place when there are no
    // buttons.
    if (linkButton_) linkButton_->setFrame({kSideMargin, bottom - kLinkHeight, column, kLinkHeight});
}
