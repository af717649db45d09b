/*
 * Lays out a chevron and a tinted label by hand and puts a button without a title over them, which
 * runs the caller's action. The two parts are measured first, and the frames, mirrored for
 * right-to-left reading, are then computed from their widths.
 */
#include "companion/setup/ZEBSetupBackButton.h"

#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXBackIndicator.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"

std::shared_ptr<UXBarButtonItem> ZEBSetupFakeBackButtonItem(const std::string& title, std::function<void()> action,
                                                            ZEBSetupBackTapArea area) {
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
    const double chevron = imageView->frame().size.width;
    const double width = label->frame().size.width;
    // The chevron leads on the reading side: after the label right to left.
    const bool rightToLeft = UXIsRightToLeft();
    const bool overLabel = area == ZEBSetupBackTapArea::Label;
    // With a chevron 12 wide and a label 40 wide, left to right puts the chevron at 0 and the
    // label at 16; right to left puts the label at 0 and the chevron at 44. The span is 56 both
    // ways.
    imageView->setFrame({rightToLeft ? width + 4 : 0, 0, chevron, overLabel ? 24 : imageView->frame().size.height});
    const GRRect labelFrame{rightToLeft ? 0 : chevron + 4, 0, width, 24};
    label->setFrame(labelFrame);
    container->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                      uint64_t(UXViewAutoresizing::FlexibleHeight)));
    const double span = chevron + 4 + width;
    container->setFrame({0, 0, span, 24});
    button->setFrame(overLabel ? labelFrame : GRRect{0, 0, span, 24});
    container->addSubview(imageView);
    container->addSubview(label);
    // Added last, so it lies above the image and the label and gets the touch. With the Label
    // area, a tap on the chevron falls outside it and runs nothing.
    container->addSubview(button);
    return UXBarButtonItem::initWithCustomView(container);
}
