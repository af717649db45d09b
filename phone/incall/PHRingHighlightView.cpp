#include "phone/incall/PHRingHighlightView.h"

#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PHRingHighlightView)

namespace {
std::shared_ptr<UXLayer> ringLayer(const UXImageRef& image, const char* filter) {
    auto layer = UXLayer::layer();
    layer->setContents(image);
    layer->setCompositingFilter(std::string(filter));
    layer->setFrame({{0, 0}, PHRingHighlightView::ringSize()});
    return layer;
}

// One look change: a transaction of the view's duration.
template <class F>
void inTransaction(F&& change) {
    UXTransaction::begin();
    UXTransaction::setAnimationDuration(PHRingHighlightView::kStateAnimationDuration);
    change();
    UXTransaction::commit();
}
}  // namespace

GRSize PHRingHighlightView::ringSize() {
    const bool tablet = UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad;
    const double threshold = tablet ? 1024 : 480;
    const double side = !tablet && UXScreen::mainScreen()->bounds().height() <= threshold ? 65 : 75;
    return {side, side};
}

UXColorRef PHRingHighlightView::colorForLuminance() { return UXColor::colorWithWhiteAlpha(1, 0.05f); }
UXColorRef PHRingHighlightView::colorForDodge() { return UXColor::colorWithWhiteAlpha(0.6f, 1); }

UXImageRef PHRingHighlightView::ringImageForLuminance() {
    static const UXImageRef image = createRingImageWithSizeStrokeWidthColor(ringSize(), ringStroke(), colorForLuminance());
    return image;
}

UXImageRef PHRingHighlightView::ringImageForDodge() {
    static const UXImageRef image = createRingImageWithSizeStrokeWidthColor(ringSize(), ringStroke(), colorForDodge());
    return image;
}

UXImageRef PHRingHighlightView::createRingImageWithSizeStrokeWidthColor(GRSize size, double strokeWidth,
                                                                        const UXColorRef& color) {
    UXGraphicsBeginImageContextWithOptions(size, false, 0);
    UXImageRef image;
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(color);
        const GRRect outer{0, 0, size.width, size.height};
        context->fillPathWithHoleEvenOdd(
            UXBezierPath::bezierPathWithRoundedRectCornerRadius(outer, ringCornerRadius()),
            UXBezierPath::bezierPathWithRoundedRectCornerRadius(outer.insetBy(strokeWidth, strokeWidth),
                                                                ringCornerRadius() - strokeWidth));
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}

std::shared_ptr<PHRingHighlightView> PHRingHighlightView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHRingHighlightView>(new PHRingHighlightView());
    view->_initWithFrame(frame);
    view->setUserInteractionEnabled(false);
    view->setOpaque(false);
    view->setBackgroundColor(UXColor::clearColor());
    const auto& root = view->layer();
    root->setAllowsGroupBlending(false);
    root->setAllowsGroupOpacity(false);

    const GRSize size = ringSize();
    const double stroke = ringStroke();
    view->luminanceRingLayer_ = ringLayer(ringImageForLuminance(), UXCompositingFilterPlusL);
    root->addSublayer(view->luminanceRingLayer_);
    view->dodgeRingLayer_ = ringLayer(ringImageForDodge(), UXCompositingFilterColorDodgeBlendMode);
    root->addSublayer(view->dodgeRingLayer_);

    auto dodge = UXLayer::layer();
    dodge->setBackgroundColor(colorForDodge());
    dodge->setCompositingFilter(std::string(UXCompositingFilterColorDodgeBlendMode));
    dodge->setFrame({stroke, stroke, size.width - 2 * stroke, size.height - 2 * stroke});
    dodge->setCornerRadius(ringCornerRadius() - stroke);
    dodge->setOpacity(0);
    root->addSublayer(dodge);
    view->highlightDodgeLayer_ = dodge;

    auto luminance = UXLayer::layer();
    luminance->setBackgroundColor(colorForLuminance());
    luminance->setCompositingFilter(std::string(UXCompositingFilterPlusL));
    luminance->setFrame(dodge->frame());
    luminance->setCornerRadius(dodge->cornerRadius());
    luminance->setOpacity(0);
    root->insertSublayerBelow(luminance, dodge);
    view->highlightLuminanceLayer_ = luminance;

    auto selection = UXLayer::layer();
    selection->setBackgroundColor(UXColor::whiteColor());
    selection->setFrame({{0, 0}, size});
    selection->setCornerRadius(ringCornerRadius());
    selection->setOpacity(0);
    root->addSublayer(selection);
    view->selectionLayer_ = selection;
    return view;
}

void PHRingHighlightView::setHighlighted(bool highlighted) {
    inTransaction([&] {
        highlightDodgeLayer_->setOpacity(highlighted ? 1 : 0);
        highlightLuminanceLayer_->setOpacity(highlighted ? 1 : 0);
    });
}

void PHRingHighlightView::setSelected(bool selected) {
    inTransaction([&] {
        if (selected) {
            highlightDodgeLayer_->setOpacity(0);
            selectionLayer_->setOpacity(1);
        } else {
            selectionLayer_->setOpacity(0);
        }
    });
}

void PHRingHighlightView::setEnabled(bool enabled) {
    const double opacity = enabled ? 1 : (UXDevice::currentDevice()->_graphicsQuality() == 10 ? 0.8 : 0.4);
    inTransaction([&] {
        luminanceRingLayer_->setOpacity(opacity);
        dodgeRingLayer_->setOpacity(opacity);
    });
}
