#include "platform/ui/UXVisualEffectView.h"

KQ_REGISTER_CLASS(UXVisualEffectView)

std::shared_ptr<UXBlurEffect> UXBlurEffect::effectWithStyle(UXBlurEffectStyle style)
{
    auto effect = std::shared_ptr<UXBlurEffect>(new UXBlurEffect());
    effect->style_ = style;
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
