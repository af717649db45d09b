/*
 * The factories all go through initWithEffect, which puts an uncoloured tint view inside the
 * effect's content view; the tint factories then colour it.
 */
#include "health/Views/QVVisualEffectView.h"

std::shared_ptr<QVVisualEffectView> QVVisualEffectView::initWithEffect(std::shared_ptr<UXVisualEffect> effect) {
    auto view = std::shared_ptr<QVVisualEffectView>(new QVVisualEffectView());
    view->_initWithEffect(std::move(effect));
    view->tintView_ = UXView::initWithFrame({});
    view->contentView()->addSubview(view->tintView_);
    return view;
}

std::shared_ptr<QVVisualEffectView> QVVisualEffectView::tintViewWithBlurEffectStyleColor(UXBlurEffectStyle style,
                                                                                         UXColorRef color) {
    auto view = initWithEffect(UXBlurEffect::effectWithStyle(style));
    view->tintView_->setBackgroundColor(std::move(color));
    return view;
}

std::shared_ptr<QVVisualEffectView> QVVisualEffectView::ultraLightTintView() {
    return tintViewWithBlurEffectStyleColor(UXBlurEffectStyle::Light, UXColor::colorWithWhiteAlpha(1, 0.82));
}

void QVVisualEffectView::layoutSubviews() {
    UXVisualEffectView::layoutSubviews();
    // The tint view starts with an empty frame, so its colour covers nothing until this runs. The
    // check is needed because setTintView can store null.
    if (tintView_) tintView_->setFrame(bounds());
}
