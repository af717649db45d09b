/*
 * Builds the browser sheet's views, lays them out and passes on its two events, closing and
 * redirecting. The initialiser stores the address and configuration, loadView creates the bar and
 * page area from them, and each layout pass computes the frames from the current bounds and safe
 * area. Closing goes to the presenter and the delegate of this one sheet, whereas redirects go to
 * a single handler shared by all sheets.
 */
#include "platform/ui/UXInAppBrowserViewController.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(UXInAppBrowserConfiguration)
KQ_REGISTER_CLASS(UXInAppBrowserViewController)

namespace {

// Where the page would draw: a picture shows the labelled box in its place.
class PageLayer : public UXLayer {
    KQ_CLASS(PageLayer, UXLayer)

public:
    static std::shared_ptr<PageLayer> init() { return std::shared_ptr<PageLayer>(new PageLayer()); }
    std::optional<std::string> _undrawnContentLabel() const override { return std::string("Web page"); }

protected:
    PageLayer() = default;
};

constexpr double kBarHeight = 44, kStatusHeight = 20, kFieldHeight = 30;

}  // namespace

KQ_REGISTER_CLASS(PageLayer)

namespace {

const char* dismissTitle(int64_t style) {
    switch (style) {
        case UXInAppBrowserDismissButtonStyleClose: return "Close";
        case UXInAppBrowserDismissButtonStyleCancel: return "Cancel";
        // Any style number other than close or cancel, including an unknown one, reads as done.
        default: return "Done";
    }
}

// One handler for the process, created on first use together with a hook that clears it between
// tests, so a handler set by one test does not reach the next.
UXInAppBrowserViewController::RedirectHandler& redirectHandler() {
    static auto* handler = [] {
        auto* made = new UXInAppBrowserViewController::RedirectHandler();
        kq::detail::addTestResetHook([] { UXInAppBrowserViewController::setRedirectHandler(nullptr); });
        return made;
    }();
    return *handler;
}

}  // namespace

std::shared_ptr<UXInAppBrowserConfiguration> UXInAppBrowserConfiguration::init() {
    return std::shared_ptr<UXInAppBrowserConfiguration>(new UXInAppBrowserConfiguration());
}

std::shared_ptr<UXInAppBrowserViewController> UXInAppBrowserViewController::initWithURLConfiguration(
    KQURL url, std::shared_ptr<const UXInAppBrowserConfiguration> configuration) {
    auto controller = std::shared_ptr<UXInAppBrowserViewController>(new UXInAppBrowserViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    controller->url_ = std::move(url);
    // A null configuration is replaced by a default one, so configuration() does not return null
    // for a sheet made here.
    controller->configuration_ = configuration ? std::move(configuration) : UXInAppBrowserConfiguration::init();
    return controller;
}

void UXInAppBrowserViewController::loadView() {
    UXViewController::loadView();
    auto root = view();
    root->setBackgroundColor(UXColor::whiteColor());
    bar_ = UXView::initWithFrame({});
    bar_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.97, 1));
    root->addSubview(bar_);
    dismissButton_ = UXButton::initWithFrame({});
    dismissButton_->setTitleForState(dismissTitle(dismissButtonStyle_), UXControlState::Normal);
    dismissButton_->setTitleColorForState(tint_ ? tint_ : UXColor::systemBlueColor(), UXControlState::Normal);
    // The controller owns the button and the button owns this action, so a strong capture would
    // form a cycle and keep both alive. shared_from_this also requires that a shared_ptr already
    // owns the controller, which the initialiser sees to.
    std::weak_ptr<UXInAppBrowserViewController> weak = std::static_pointer_cast<UXInAppBrowserViewController>(shared_from_this());
    dismissButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->_userDidClose();
        },
        UXControlEvents::TouchUpInside);
    bar_->addSubview(dismissButton_);
    addressField_ = UXView::initWithFrame({});
    addressField_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.9, 1));
    addressField_->setCornerRadius(8);
    bar_->addSubview(addressField_);
    addressLabel_ = UXLabel::initWithFrame({});
    // An address without a host is shown whole, so that the field is not left blank.
    addressLabel_->setText(url_->host().empty() ? url_->absoluteString() : url_->host());
    addressLabel_->setFont(UXFont::systemFontOfSize(15));
    addressLabel_->setTextAlignment(UXTextAlignment::Center);
    addressField_->addSubview(addressLabel_);
    pageView_ = UXView::initWithFrame({});
    pageView_->layer()->addSublayer(PageLayer::init());
    root->addSubview(pageView_);
}

void UXInAppBrowserViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // The bar is null until loadView has built it, and the other parts are made in the same call,
    // so this one test covers them all.
    if (!bar_) return;
    const GRRect bounds = view()->bounds();
    // With a safe area top of 47 the bar is 91 high, the field starts at 47 + 7 = 54 and the page
    // at 91. With no inset, 20 is used and the page starts at 64.
    const double top = std::max(kStatusHeight, view()->safeAreaInsets().top);
    bar_->setFrame({0, 0, bounds.width(), top + kBarHeight});
    // The title is set again because the style may have changed since the view was loaded, and it
    // must be in place before sizeToFit measures it.
    dismissButton_->setTitleForState(dismissTitle(dismissButtonStyle_), UXControlState::Normal);
    dismissButton_->sizeToFit();
    const double buttonWidth = std::max(44.0, dismissButton_->frame().width());
    dismissButton_->setFrame({8, top, buttonWidth, kBarHeight});
    // A button at the minimum width of 44 puts the field at 60. In a 320 wide view the field is
    // then 320 - 60 - 16 = 244 wide and its label 228. The widths stop at 0 when the view is too
    // narrow.
    const double fieldX = 8 + buttonWidth + 8;
    addressField_->setFrame({fieldX, top + (kBarHeight - kFieldHeight) / 2, std::max(0.0, bounds.width() - fieldX - 16), kFieldHeight});
    addressLabel_->setFrame({8, 0, std::max(0.0, addressField_->frame().width() - 16), kFieldHeight});
    pageView_->setFrame({0, top + kBarHeight, bounds.width(), std::max(0.0, bounds.height() - top - kBarHeight)});
    // The placeholder layer was added without a frame, so it is sized here to fill the page view.
    for (const auto& layer : pageView_->layer()->sublayers()) layer->setFrame(pageView_->bounds());
}

void UXInAppBrowserViewController::_userDidClose() {
    // Holds a strong reference for the whole call, as dismissing may release the presenter's last
    // one while the delegate still has to be given this controller.
    auto self = std::static_pointer_cast<UXInAppBrowserViewController>(shared_from_this());
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    // Runs even when nothing presents the sheet, and does not wait for the animated dismissal,
    // which is given no completion.
    if (auto delegate = delegate_.lock()) delegate->inAppBrowserViewControllerDidFinish(*self);
}

void UXInAppBrowserViewController::_playRedirect(const KQURL& url) {
    // Without a handler the redirect is dropped silently.
    if (auto& handler = redirectHandler()) handler(url);
}

// Replaces the handler for every sheet; passing nullptr clears it.
void UXInAppBrowserViewController::setRedirectHandler(RedirectHandler handler) { redirectHandler() = std::move(handler); }
