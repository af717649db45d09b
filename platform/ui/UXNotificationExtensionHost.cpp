#include "platform/ui/UXNotificationExtensionHost.h"

#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXView.h"

std::unique_ptr<UXNotificationExtensionHost> UXNotificationExtensionHost::loadBundle(const std::string& path, double width,
                                                                                     std::string* error)
{
    KQErrorRef loadError;
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindNotificationExtension, &loadError);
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
    layout();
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
