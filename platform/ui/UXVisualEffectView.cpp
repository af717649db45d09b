/*
 * Builds effects that are plain data and turns them into flat tints when a picture is drawn. An
 * effect view takes the tint of its own blur, or of the blur its vibrancy carries; a backdrop view
 * picks light or dark from its private style number. Both go through flatTintOfBlur and
 * fillBackdrop, and neither draws a tint once the view has a background colour.
 */
#include "platform/ui/UXVisualEffectView.h"

#include "platform/ui/UXAppearanceDrawing.h"

KQ_REGISTER_CLASS(UXVisualEffectView)

std::shared_ptr<UXBlurEffect> UXBlurEffect::effectWithStyle(UXBlurEffectStyle style)
{
    auto effect = std::shared_ptr<UXBlurEffect>(new UXBlurEffect());
    effect->style_ = style;
    return effect;
}

std::shared_ptr<UXVibrancyEffect> UXVibrancyEffect::effectForBlurEffect(std::shared_ptr<UXBlurEffect> blur)
{
    auto effect = std::shared_ptr<UXVibrancyEffect>(new UXVibrancyEffect());
    // A null blur becomes an extra light one, so an effect made here has a blur whose tint a
    // vibrancy standing alone can draw.
    effect->blur_ = blur ? std::move(blur) : UXBlurEffect::effectWithStyle(UXBlurEffectStyle::ExtraLight);
    return effect;
}

std::shared_ptr<UXVisualEffectView> UXVisualEffectView::initWithEffect(std::shared_ptr<UXVisualEffect> effect)
{
    auto view = std::shared_ptr<UXVisualEffectView>(new UXVisualEffectView());
    view->_initWithEffect(std::move(effect));
    return view;
}

void UXVisualEffectView::_initWithEffect(std::shared_ptr<UXVisualEffect> effect)
{
    _initWithFrame({});
    effect_ = std::move(effect);
    // layoutSubviews uses the content view without a null check, so it has to exist before the
    // first layout.
    contentView_ = UXView::initWithFrame({});
    addSubview(contentView_);
}

void UXVisualEffectView::layoutSubviews()
{
    UXView::layoutSubviews();
    contentView_->setFrame(bounds());
}

KQ_REGISTER_CLASS(UXBackdropView)

std::shared_ptr<UXBackdropView> UXBackdropView::initWithFramePrivateStyle(GRRect frame, int64_t style)
{
    auto view = std::shared_ptr<UXBackdropView>(new UXBackdropView());
    view->_initWithFrame(frame);
    view->style_ = style;
    return view;
}

namespace {
// A blur seen as the flat colour it leaves: light, extra light or dark.
UXColorRef flatTintOfBlur(UXBlurEffectStyle style)
{
    switch (style) {
    case UXBlurEffectStyle::ExtraLight: return UXColor::colorWithWhiteAlpha(0.97, 0.9);
    case UXBlurEffectStyle::Light: return UXColor::colorWithWhiteAlpha(0.9, 0.85);
    case UXBlurEffectStyle::Dark: return UXColor::colorWithWhiteAlpha(0.11, 0.92);
    }
    return UXColor::colorWithWhiteAlpha(0.97, 0.9);
}
}  // namespace

void UXVisualEffectView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    auto* blur = kq::as<UXBlurEffect>(effect_.get());
    if (auto* vibrancy = kq::as<UXVibrancyEffect>(effect_.get())) {
        // Inside a blur the tint is already there: only vibrancy standing alone draws it.
        for (auto up = superview(); up; up = up->superview())
            if (auto* effectView = kq::as<UXVisualEffectView>(up.get()); effectView && kq::as<UXBlurEffect>(effectView->effect().get())) return;
        blur = vibrancy->blurEffect().get();
    }
    // No effect, or one that is neither blur nor vibrancy, leaves blur null and draws nothing.
    if (!blur || backgroundColor()) return;
    kq::detail::fillBackdrop(context, {{0, 0}, bounds().size}, flatTintOfBlur(blur->style()));
}

void UXBackdropView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    if (backgroundColor()) return;
    kq::detail::fillBackdrop(context, {{0, 0}, bounds().size}, flatTintOfBlur(isDark() ? UXBlurEffectStyle::Dark : UXBlurEffectStyle::Light));
}

bool UXBackdropView::isDark() const
{
    // The older private styles from 2030 up are the dark ones; of the bars' families, the 10000s are light
    // and the 11000s dark.
    if (style_ >= 11000) return style_ < 12000;
    // Reached only below 11000, so 10000 to 10999 is light here and the last test sees numbers
    // under 10000: 2029 is light, 2030 and 9999 are dark. Above, 11500 is dark and 12000 is light
    // again.
    if (style_ >= 10000) return false;
    return style_ >= 2030;
}
