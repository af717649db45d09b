/*
 * Draws the tab bar's background as a backdrop view with a thin line over it, and places it inside
 * the toolkit's own bar. The controller makes the background once in init and passes style changes
 * to it, while each layout pass of the controller hands it the current backdrop group name. The
 * view sizes its two subviews itself in layoutSubviews.
 */
#include "companion/shell/ZEBTabBar.h"

#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBTabBarBackgroundView)
KQ_REGISTER_CLASS(ZEBTabBarController)

UXColorRef ZEBTabBarBackgroundView::barHairlineShadowColor() { return UXColor::colorWithWhiteAlpha(0, 0.3); }

UXColorRef ZEBTabBarBackgroundView::barStyleBlackHairlineShadowColor() { return UXColor::colorWithWhiteAlpha(1, 0.15); }

std::shared_ptr<ZEBTabBarBackgroundView> ZEBTabBarBackgroundView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBTabBarBackgroundView>(new ZEBTabBarBackgroundView());
    view->_initWithFrame(frame);
    view->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                              static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    // The view covers the whole bar, so it must not take touches meant for the items.
    view->setUserInteractionEnabled(false);
    view->backdropView_ = UXBackdropView::initWithFramePrivateStyle(view->bounds(), ZEBTabBarLightBackdropStyle);
    view->addSubview(view->backdropView_);
    // The empty frame is only a start; layoutSubviews gives the line its real size.
    view->borderView_ = UXView::initWithFrame({});
    view->borderView_->setBackgroundColor(barHairlineShadowColor());
    view->addSubview(view->borderView_);
    return view;
}

void ZEBTabBarBackgroundView::layoutSubviews() {
    backdropView_->setFrame(bounds());
    // One pixel expressed in points: at scale 2 the height is 0.5, at scale 3 a third of a point.
    borderView_->setFrame({0, 0, bounds().width(), 1 / UXScreen::mainScreen()->scale()});
}

void ZEBTabBarBackgroundView::setBackdropStyle(int64_t style) {
    backdropStyle_ = style;
    // Only the dark style gets the white line; every other value falls back to the black one.
    borderView_->setBackgroundColor(style == ZEBTabBarDarkBackdropStyle ? barStyleBlackHairlineShadowColor()
                                                                        : barHairlineShadowColor());
    backdropView_->transitionToPrivateStyle(style);
}

void ZEBTabBarBackgroundView::setBackdropGroupName(const std::optional<std::string>& name) {
    // The controller calls this at every layout pass, so an unchanged name must not reach the
    // backdrop again.
    if (backdropView_->groupName() == name) return;
    backdropView_->setGroupName(name);
}

std::shared_ptr<ZEBTabBarController> ZEBTabBarController::init() {
    auto tabs = std::shared_ptr<ZEBTabBarController>(new ZEBTabBarController());
    tabs->_initTabBarController();
    // The base set-up runs first because the background takes its starting frame from the
    // controller's bar.
    tabs->tabBarBackgroundView_ = ZEBTabBarBackgroundView::initWithFrame(tabs->tabBar()->bounds());
    // Stands in for the bar's own background: the first subview, under the items.
    tabs->tabBar()->insertSubviewAtIndex(tabs->tabBarBackgroundView_, 0);
    tabs->tabBar()->setTranslucent(true);
    return tabs;
}

void ZEBTabBarController::viewDidLayoutSubviews() {
    tabBarBackgroundView_->setBackdropGroupName(_backdropGroupName());
    UXTabBarController::viewDidLayoutSubviews();
}
