#include "platform/ui/UXProgressHUD.h"

#include "platform/core/KQShared.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(UXProgressHUD)

std::shared_ptr<UXProgressHUD> UXProgressHUD::init()
{
    auto hud = std::shared_ptr<UXProgressHUD>(new UXProgressHUD());
    hud->_initWithFrame({});
    hud->indicator_ = UXActivityIndicatorView::initWithFrame({});
    hud->label_ = UXLabel::initWithFrame({});
    hud->label_->setTextAlignment(UXTextAlignment::Center);
    hud->label_->setFont(UXFont::systemFontOfSize(hud->fontSize_));
    hud->addSubview(hud->indicator_);
    hud->addSubview(hud->label_);
    return hud;
}

void UXProgressHUD::setFontSize(double size)
{
    fontSize_ = size;
    label_->setFont(UXFont::systemFontOfSize(size));
}

void UXProgressHUD::showInView(const std::shared_ptr<UXView>& host)
{
    if (!host) return;
    host->addSubview(kq::as<UXView>(shared_from_this()));
    indicator_->startAnimating();
}

void UXProgressHUD::_drawAppearanceInContext(UXGraphicsContext& context)
{
    if (backgroundColor()) return;
    kq::detail::fillRoundedRect(context, {{0, 0}, bounds().size}, 10, UXColor::colorWithWhiteAlpha(0, 0.75));
}
