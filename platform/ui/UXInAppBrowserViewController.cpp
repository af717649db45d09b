#include "platform/ui/UXInAppBrowserViewController.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(UXInAppBrowserConfiguration)
KQ_REGISTER_CLASS(UXInAppBrowserViewController)

namespace {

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
    controller->configuration_ = configuration ? std::move(configuration) : UXInAppBrowserConfiguration::init();
    return controller;
}

void UXInAppBrowserViewController::_userDidClose() {
    auto self = std::static_pointer_cast<UXInAppBrowserViewController>(shared_from_this());
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    if (auto delegate = delegate_.lock()) delegate->inAppBrowserViewControllerDidFinish(*self);
}

void UXInAppBrowserViewController::_playRedirect(const KQURL& url) {
    if (auto& handler = redirectHandler()) handler(url);
}

void UXInAppBrowserViewController::setRedirectHandler(RedirectHandler handler) { redirectHandler() = std::move(handler); }
