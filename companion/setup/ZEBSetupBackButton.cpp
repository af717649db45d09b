#include "companion/setup/ZEBSetupBackButton.h"

#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXBackIndicator.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"

std::shared_ptr<UXBarButtonItem> ZEBSetupFakeBackButtonItem(const std::string& title, std::function<void()> action) {
    auto container = UXView::initWithFrame({});
    auto button = UXButton::initWithFrame({});
    button->addActionForControlEvents([action](UXControl&) { if (action) action(); }, UXControlEvents::TouchUpInside);
    UXImageRef indicator = UXNavigationBarBackIndicatorImage();
    if (UXIsRightToLeft()) indicator = UXImage::imageFlippedForRightToLeftLayoutDirection(indicator);
    auto imageView = UXImageView::initWithImage(indicator);
    imageView->sizeToFit();
    auto label = UXLabel::initWithFrame({});
    label->setText(title);
    label->setTextColor(XKTSetupTintColor());
    label->sizeToFit();
    const GRRect image = imageView->frame();
    const double width = label->frame().size.width;
    const double x = UXIsRightToLeft() ? image.minX() - 4 - width : image.size.width + 4;
    label->setFrame({x, 0, width, 24});
    container->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                      uint64_t(UXViewAutoresizing::FlexibleHeight)));
    const double span = label->frame().maxX();
    container->setFrame({0, 0, span, 24});
    button->setFrame({0, 0, span, 24});
    container->addSubview(imageView);
    container->addSubview(label);
    container->addSubview(button);
    return UXBarButtonItem::initWithCustomView(container);
}
