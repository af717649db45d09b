#include "platform/ui/UXPrivacyLinkController.h"

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTextWrapping.h"

KQ_REGISTER_CLASS(UXPrivacyLinkController)

namespace {
constexpr double kIconHeight = 22;
constexpr double kIconGap = 6;

UXAttributedStringRef linkText() {
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
    attributes.foregroundColor = UXColor::systemBlueColor();
    return UXAttributedString::initWithString(UXPrivacyLinkController::kLinkText, attributes);
}
}  // namespace

std::shared_ptr<UXPrivacyLinkController> UXPrivacyLinkController::linkWithBundleIdentifier(std::string bundleIdentifier) {
    auto link = std::shared_ptr<UXPrivacyLinkController>(new UXPrivacyLinkController());
    link->_initWithLayoutNameBundle(std::nullopt, nullptr);
    link->bundleIdentifier_ = std::move(bundleIdentifier);
    return link;
}

void UXPrivacyLinkController::setDisplayIcon(bool icon) {
    icon_ = icon;
    if (isViewLoaded()) view()->setNeedsLayout();
}

GRSize UXPrivacyLinkController::fittingSizeForWidth(double width) {
    const GRSize text = UXMeasureWrappedText(*linkText(), width).size;
    return {width, text.height + (icon_ ? kIconHeight + kIconGap : 0)};
}

void UXPrivacyLinkController::loadView() {
    UXViewController::loadView();
    auto label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setAttributedText(linkText());
    view()->addSubview(label);
}

void UXPrivacyLinkController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    const double top = icon_ ? kIconHeight + kIconGap : 0;
    for (const auto& sub : view()->subviews()) sub->setFrame({0, top, bounds.width(), std::max(0.0, bounds.height() - top)});
}
