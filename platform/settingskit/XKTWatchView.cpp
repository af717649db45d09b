#include "platform/settingskit/XKTWatchView.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/core/KQConstantTable.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(XKTWatchView)

namespace {

// The screen of a style-0 illustration per case size; larger styles scale it.
GRSize baseScreenSize(XKTVariantSize size) {
    switch (size) {
        case XKTVariantSize::Compact: return {34, 42};
        case XKTVariantSize::Medium: return {41, 50};
        case XKTVariantSize::Large: return {45, 55};
        case XKTVariantSize::Regular:
        case XKTVariantSize::Unknown: break;
    }
    return {38, 47};
}

double styleFactor(int64_t style) {
    switch (style) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 2.5;
        default: return 1;
    }
}

constexpr double kBezel = 5;

UXColorRef caseColor(XKTMaterial material) {
    switch (material) {
        case XKTMaterial::Steel: return UXColor::colorWithWhiteAlpha(0.75, 1);
        case XKTMaterial::Stone: return UXColor::colorWithWhiteAlpha(0.92, 1);
        case XKTMaterial::Composite: return UXColor::colorWithWhiteAlpha(0.3, 1);
        case XKTMaterial::Precious: return UXColor::colorWithRedGreenBlueAlpha(0.88, 0.8, 0.71, 1);
        case XKTMaterial::Alloy:
        case XKTMaterial::Unknown: break;
    }
    return UXColor::colorWithWhiteAlpha(0.6, 1);
}

}  // namespace

XKTVariantSize XKTVariantSizeForProductType(const std::string& productType) {
    static constexpr std::pair<std::string_view, XKTVariantSize> sizes[] = {
        {"Wrist1,1", XKTVariantSize::Compact}, {"Wrist1,2", XKTVariantSize::Regular},
        {"Wrist62,11", XKTVariantSize::Compact}, {"Wrist62,12", XKTVariantSize::Regular},
        {"Wrist63,11", XKTVariantSize::Medium},  {"Wrist63,12", XKTVariantSize::Large},
    };
    const XKTVariantSize* found = kqConstantLookup(sizes, productType);
    return found ? *found : XKTVariantSize::Unknown;
}

std::shared_ptr<XKTWatchView> XKTWatchView::initWithStyle(int64_t style) {
    auto view = std::shared_ptr<XKTWatchView>(new XKTWatchView());
    view->_initWithStyle(style);
    return view;
}

void XKTWatchView::_initWithStyle(int64_t style) {
    _initWithFrame({});
    style_ = style;
    caseView_ = UXView::initWithFrame({});
    caseView_->setBackgroundColor(caseColor(material_));
    addSubview(caseView_);
    screenImageView_ = UXImageView::initWithImage(nullptr);
    caseView_->addSubview(screenImageView_);
}

XKTVariantSize XKTWatchView::deviceSize() const {
    return overrideSize_ != XKTVariantSize::Unknown ? overrideSize_ : XKTDefaultVariantSize;
}

void XKTWatchView::overrideMaterialSize(XKTMaterial material, XKTVariantSize size) {
    material_ = material;
    overrideSize_ = size;
    if (caseView_) caseView_->setBackgroundColor(caseColor(material));
    setNeedsLayout();
}

GRSize XKTWatchView::screenImageSize() const {
    const GRSize base = baseScreenSize(deviceSize());
    const double factor = styleFactor(style_);
    return {base.width * factor, base.height * factor};
}

GRSize XKTWatchView::sizeThatFits(GRSize) const {
    const GRSize screen = screenImageSize();
    const double bezel = kBezel * styleFactor(style_);
    return {screen.width + 2 * bezel, screen.height + 2 * bezel};
}

void XKTWatchView::layoutSubviews() {
    UXView::layoutSubviews();
    if (!caseView_) return;
    const GRSize size = sizeThatFits(bounds().size);
    const GRRect box = bounds();
    caseView_->setFrame(GRRect(box.origin.x + (box.size.width - size.width) / 2,
                               box.origin.y + (box.size.height - size.height) / 2, size.width, size.height));
    const double bezel = kBezel * styleFactor(style_);
    const GRSize screen = screenImageSize();
    screenImageView_->setFrame(GRRect(bezel, bezel, screen.width, screen.height));
}

UXImageRef XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(const UXImageRef& image, GRSize desiredSize,
                                                                      double scale) {
    return UXImage::imageScaledToSizeScale(image, desiredSize, scale);
}
