/*
 * Draws a watch illustration by hand and sizes it from a case size and a style. XKTWatchView holds
 * the measures and the material; its one direct subview, the case view, paints the body, crown and
 * plain face, and an image view inside that can cover the face with a picture. Size, bezel and
 * screen all grow by the same style factor, and the case view's drawing must agree with the frame
 * that layoutSubviews gives the picture. Changes of material or size go through
 * overrideMaterialSize.
 */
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

// The factors do not rise with the style's number: style 3 lies between styles 1 and 2. Other
// numbers draw at the base size.
double styleFactor(int64_t style) {
    switch (style) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 2.5;
        default: return 1;
    }
}

constexpr double kBezel = 5;
constexpr double kPi = 3.14159265358979323846;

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

// The watch's artwork: its case in the material's colour with rounded corners and a crown, and a dark
// screen showing a plain analogue face until a face picture covers it.
class XKTWatchCaseView : public UXView {
    KQ_CLASS(XKTWatchCaseView, UXView)

public:
    static std::shared_ptr<XKTWatchCaseView> init() {
        auto view = std::shared_ptr<XKTWatchCaseView>(new XKTWatchCaseView());
        view->_initWithFrame({});
        return view;
    }
    // Stores the values and asks for a redraw; the bezel must arrive already scaled by the style
    // factor, since this view does not know the style.
    void setMaterialBezel(XKTMaterial material, double bezel) {
        material_ = material;
        bezel_ = bezel;
        setNeedsDisplay();
    }
    void setShowsFace(bool shows) {
        showsFace_ = shows;
        setNeedsDisplay();
    }
    void drawRect(GRRect) override {
        UXGraphicsContext* context = UXGraphicsGetCurrentContext();
        const GRSize size = bounds().size;
        if (!context || size.width <= 0 || size.height <= 0) return;
        const double crown = std::max(1.0, bezel_ * 0.45);
        // The crown's width is taken out of the view's own width, so the body is narrower than the
        // bounds and the crown still fits inside them.
        const GRRect body{0, 0, size.width - crown, size.height};
        context->setFillColor(caseColor(material_));
        // Starts one point inside the body and is one point wider than the crown, so the two
        // shapes overlap without a gap and the crown ends at the view's right edge.
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(
            {body.maxX() - 1, size.height * 0.3, crown + 1, size.height * 0.16}, crown / 2));
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(body, std::min(body.width(), body.height()) * 0.24));
        // Adding the crown back makes the screen as wide as the view less two bezels, the same
        // rectangle layoutSubviews gives the picture. For a Regular case in style 1 the view is 96
        // wide and the crown 4.5: 91.5 - 20 + 4.5 = 76, twice the base width of 38.
        const GRRect screen{bezel_, bezel_, body.width() - 2 * bezel_ + crown, body.height() - 2 * bezel_};
        context->setFillColor(UXColor::blackColor());
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(screen, std::min(screen.width(), screen.height()) * 0.18));
        if (!showsFace_) return;
        // A plain face: twelve ticks and the hands at ten past ten.
        const GRPoint c{screen.midX(), screen.midY()};
        const double r = std::min(screen.width(), screen.height()) / 2 * 0.82;
        context->setStrokeColor(UXColor::colorWithWhiteAlpha(0.7, 1));
        context->setLineWidth(std::max(0.75, r * 0.06));
        for (int i = 0; i < 12; ++i) {
            // Steps of 30 degrees starting at three o'clock; each tick covers the outer 18 percent
            // of the radius.
            const double a = i * kPi / 6;
            context->strokeLineSegment({c.x + r * 0.82 * std::cos(a), c.y + r * 0.82 * std::sin(a)},
                                       {c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        context->setStrokeColor(UXColor::whiteColor());
        context->setLineWidth(std::max(1.0, r * 0.1));
        // Angles count from three o'clock, so -kPi / 2 turns the start to twelve. The short hour
        // hand adds 300 degrees for ten hours and 5 for the ten minutes past; the long minute hand
        // adds 60.
        for (const auto& [angle, length] : {std::pair{-kPi / 2 + 10 * kPi / 6 + kPi / 36, 0.5}, std::pair{-kPi / 2 + kPi / 3, 0.78}})
            context->strokeLineSegment(c, {c.x + r * length * std::cos(angle), c.y + r * length * std::sin(angle)});
        context->setStrokeColor(UXColor::colorWithRedGreenBlueAlpha(1, 0.58, 0, 1));
        context->setLineWidth(std::max(0.5, r * 0.04));
        // The thin orange hand points just past the bottom, 0.4 radians towards the left, which is
        // close to 34 seconds.
        context->strokeLineSegment(c, {c.x + r * 0.85 * std::cos(kPi / 2 + 0.4), c.y + r * 0.85 * std::sin(kPi / 2 + 0.4)});
    }

private:
    XKTWatchCaseView() = default;
    XKTMaterial material_ = XKTMaterial::Unknown;
    double bezel_ = kBezel;
    bool showsFace_ = true;
};

KQ_REGISTER_CLASS(XKTWatchCaseView)

void XKTWatchView::setShowsPlainFace(bool shows) {
    showsPlainFace_ = shows;
    // The cast is unchecked and relies on _initWithStyle having made caseView_ as an
    // XKTWatchCaseView.
    std::static_pointer_cast<XKTWatchCaseView>(caseView_)->setShowsFace(shows);
}

// Matches the whole product type, so "Wrist63,12" is Large and an unlisted type is Unknown.
// Passing Unknown on to overrideMaterialSize selects the default size.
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
    caseView_ = XKTWatchCaseView::init();
    addSubview(caseView_);
    screenImageView_ = UXImageView::initWithImage(nullptr);
    // Placed inside the case view, not beside it, so the picture lies over the drawn screen and
    // moves along with the case.
    caseView_->addSubview(screenImageView_);
}

XKTVariantSize XKTWatchView::deviceSize() const {
    return overrideSize_ != XKTVariantSize::Unknown ? overrideSize_ : XKTDefaultVariantSize;
}

void XKTWatchView::overrideMaterialSize(XKTMaterial material, XKTVariantSize size) {
    material_ = material;
    overrideSize_ = size;
    // The bezel is sent along with the material because the case view starts with the unscaled
    // one. The layout request then resizes the case; this view's own frame stays as it is, so its
    // owner has to ask sizeThatFits again.
    if (auto* drawn = kq::as<XKTWatchCaseView>(caseView_.get())) drawn->setMaterialBezel(material, kBezel * styleFactor(style_));
    setNeedsLayout();
}

GRSize XKTWatchView::screenImageSize() const {
    const GRSize base = baseScreenSize(deviceSize());
    const double factor = styleFactor(style_);
    return {base.width * factor, base.height * factor};
}

// Ignores the offered size: the artwork has one size per style and case size. Regular in style 1
// gives 76 + 20 by 94 + 20, so 96 by 114.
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
    // Centres the artwork without scaling it: 96 by 114 in a box of 120 by 120 starts at 12, 3. In
    // a smaller box the origin turns negative and the case sticks out equally on opposite sides.
    caseView_->setFrame(GRRect(box.origin.x + (box.size.width - size.width) / 2,
                               box.origin.y + (box.size.height - size.height) / 2, size.width, size.height));
    const double bezel = kBezel * styleFactor(style_);
    if (auto* drawn = kq::as<XKTWatchCaseView>(caseView_.get())) drawn->setMaterialBezel(material_, bezel);
    const GRSize screen = screenImageSize();
    // In the case view's coordinates, hence the offset of one bezel from its corner.
    screenImageView_->setFrame(GRRect(bezel, bezel, screen.width, screen.height));
    // The case's own face shows until a face picture is given.
    screenImageView_->setHidden(!screenImageView_->image());
}

UXImageRef XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(const UXImageRef& image, GRSize desiredSize,
                                                                      double scale) {
    // Stores nothing here, so each call asks UXImage for the scaling again.
    return UXImage::imageScaledToSizeScale(image, desiredSize, scale);
}
