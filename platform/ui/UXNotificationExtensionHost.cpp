#include "platform/ui/UXNotificationExtensionHost.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXView.h"

std::unique_ptr<UXNotificationExtensionHost> UXNotificationExtensionHost::loadBundle(const std::string& path, double width,
                                                                                     std::string* error)
{
    KQErrorRef loadError;
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindNotificationExtension, &loadError);
    // An extension runs as a program of its own: its bundle is the main one (its texts, its preference domain).
    if (bundle) KQBundle::setMainBundle(bundle);
    auto principal = bundle ? bundle->makePrincipalObject(&loadError) : nullptr;
    if (!principal) {
        if (error) *error = loadError ? loadError->description() : "no principal";
        return nullptr;
    }
    return withController(std::dynamic_pointer_cast<UXViewController>(principal), width, error);
}

std::unique_ptr<UXNotificationExtensionHost> UXNotificationExtensionHost::withController(
    std::shared_ptr<UXViewController> controller, double width, std::string* error)
{
    if (!controller || !dynamic_cast<UXNotificationContentExtension*>(controller.get())) {
        if (error) *error = "the principal is no notification content extension";
        return nullptr;
    }
    auto host = std::unique_ptr<UXNotificationExtensionHost>(new UXNotificationExtensionHost());
    host->controller_ = std::move(controller);
    host->width_ = width;
    host->controller_->view()->setFrame({0, 0, width, 0});
    return host;
}

void UXNotificationExtensionHost::deliver(const UXNotification& notification)
{
    dynamic_cast<UXNotificationContentExtension&>(*controller_).didReceiveNotification(notification);
    KQRunLoop::main().runFor(0);
    fitHeight();
}

namespace {

// The lowest edge any shown view below `view` reaches, in `root`'s coordinates: content that
// hangs out of a view too short for it still counts.
double contentExtent(const UXView& view, const UXView& root)
{
    double extent = 0;
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden() || sub->alpha() <= 0) continue;
        const GRRect frame = sub->convertRectToView(sub->bounds(), &root);
        extent = std::max({extent, frame.minY(), frame.maxY(), contentExtent(*sub, root)});
    }
    return extent;
}

}  // namespace

void UXNotificationExtensionHost::fitHeight()
{
    layout();
    const double asked = controller_->preferredContentSize().height;
    if (asked > 0) {
        if (asked != height_) transitionToHeight(asked);
        return;
    }
    // Measured at no height: what hangs from the bottom then lies above the top, so the content's own
    // fitting height counts too.
    if (height_ == 0) {
        auto& view = *controller_->view();
        transitionToHeight(std::ceil(std::max(contentExtent(view, view), UXCompressedFittingHeight(view).value_or(0))));
    }
}

void UXNotificationExtensionHost::transitionToHeight(double height)
{
    auto view = controller_->view();
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view, 0.25);
    controller_->viewWillTransitionToSizeWithTransitionCoordinator({width_, height}, coordinator);
    coordinator->performTransition([&] { view->setFrame({0, 0, width_, height}); });
    height_ = height;
    KQRunLoop::main().runFor(0);
    layout();
}

void UXNotificationExtensionHost::layout()
{
    auto view = controller_->view();
    view->setNeedsLayout();
    view->layoutIfNeeded();
}

void UXNotificationExtensionContext::mediaPlayingStarted()
{
    mediaPlaying_ = true;
    events_.push_back("mediaPlayingStarted");
}

void UXNotificationExtensionContext::mediaPlayingPaused()
{
    mediaPlaying_ = false;
    events_.push_back("mediaPlayingPaused");
}

void UXNotificationExtensionContext::openURLCompletionHandler(const KQURL& url, std::function<void(bool)> completion)
{
    events_.push_back("open " + url.absoluteString());
    bool opened = opener_ && opener_(url);
    KQQueue::main()->async([completion = std::move(completion), opened] {
        if (completion) completion(opened);
    });
}

const std::shared_ptr<UXNotificationExtensionContext>& UXNotificationExtensionHost::context() const
{
    return dynamic_cast<UXNotificationContentExtension&>(*controller_).extensionContext();
}

void UXNotificationExtensionHost::pressMediaButton()
{
    auto& extension = dynamic_cast<UXNotificationContentExtension&>(*controller_);
    if (extension.mediaPlayPauseButtonType() == UXNotificationContentExtensionMediaPlayPauseButtonType::None) return;
    if (context()->isMediaPlaying())
        extension.mediaPause();
    else
        extension.mediaPlay();
    KQRunLoop::main().runFor(0);
}

void UXNotificationExtensionHost::respond(const UXNotificationResponse& response)
{
    *lastOption_ = std::nullopt;
    auto option = lastOption_;
    dynamic_cast<UXNotificationContentExtension&>(*controller_)
        .didReceiveNotificationResponseCompletionHandler(response, [option](uint64_t answer) { *option = answer; });
    KQRunLoop::main().runFor(0);
}
