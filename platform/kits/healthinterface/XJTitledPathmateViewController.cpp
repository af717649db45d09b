#include "platform/kits/healthinterface/XJTitledPathmateViewController.h"

#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJTitledPathmateViewController)

std::shared_ptr<UXView> XJTitledPathmateViewController::embeddedViewWithMinimumEdgeInsets(const std::shared_ptr<UXView>& view,
                                                                                           UXEdgeInsets insets) {
    const GRSize size = view->frame().size;
    auto container = UXView::initWithFrame({0, 0, size.width + insets.left + insets.right, size.height + insets.top + insets.bottom});
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setFrame({insets.left, insets.top, size.width, size.height});
    container->addSubview(view);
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
    const double width = view()->bounds().width();
    double y = 60;
    titleLabel_ = UXLabel::initWithFrame({16, y, width - 32, 40});
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1));
    titleLabel_->setText(titleString());
    view()->addSubview(titleLabel_);
    y += 56;
    if (auto body = bodyString()) {
        UXTextAttributes attributes;
        attributes.font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
        auto text = UXMutableAttributedString::initWithString(*body, attributes);
        updateBodyTextAttributesWithMutableString(*text);
        bodyTextView_ = UXTextView::initWithFrame({16, y, width - 32, 300});
        bodyTextView_->setEditable(false);
        bodyTextView_->setAttributedText(text);
        view()->addSubview(bodyTextView_);
    }
    // Under the body, one after another, each centred at its own size.
    double below = bodyTextView_ ? bodyTextView_->frame().maxY() : y;
    for (const auto& extra : subsequentViews()) {
        const GRSize size = extra->frame().size;
        extra->setFrame({(width - size.width) / 2, below, size.width, size.height});
        view()->addSubview(extra);
        below += size.height;
    }
    std::weak_ptr<XJTitledPathmateViewController> weak = std::static_pointer_cast<XJTitledPathmateViewController>(shared_from_this());
    const auto titles = bottomAnchoredButtons();
    double bottom = view()->bounds().height() - 40;
    for (size_t i = titles.size(); i-- > 0;) {
        auto button = UXButton::initWithFrame({16, bottom - 50, width - 32, 50});
        button->setTitleForState(titles[i], UXControlState::Normal);
        button->addActionForControlEvents(
            [weak, i](UXControl&) {
                if (auto self = weak.lock()) self->buttonAtIndexTapped(int64_t(i));
            },
            UXControlEvents::TouchUpInside);
        view()->addSubview(button);
        buttons_.insert(buttons_.begin(), button);
        bottom -= 60;
    }
    if (auto link = linkButtonTitle()) {
        linkButton_ = UXButton::initWithFrame({16, bottom - 44, width - 32, 44});
        linkButton_->setTitleForState(*link, UXControlState::Normal);
        linkButton_->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->linkButtonTapped();
            },
            UXControlEvents::TouchUpInside);
        view()->addSubview(linkButton_);
    }
}
