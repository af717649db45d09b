#include "platform/ui/UXWidgetHost.h"

#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXControls.h"

std::unique_ptr<UXWidgetHost> UXWidgetHost::loadBundle(const std::string& path, double width, std::string* error) {
    KQErrorRef loadError;
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindTodayWidget, &loadError);
    auto principal = bundle ? bundle->makePrincipalObject(&loadError) : nullptr;
    if (!principal) {
        if (error) *error = loadError ? loadError->description() : "no principal";
        return nullptr;
    }
    return withController(std::dynamic_pointer_cast<UXViewController>(principal), width, error);
}

std::unique_ptr<UXWidgetHost> UXWidgetHost::withController(std::shared_ptr<UXViewController> controller, double width,
                                                           std::string* error) {
    auto* widget = controller ? dynamic_cast<UXWidgetProviding*>(controller.get()) : nullptr;
    if (!widget) {
        if (error) *error = "the principal is no widget";
        return nullptr;
    }
    auto host = std::unique_ptr<UXWidgetHost>(new UXWidgetHost());
    host->controller_ = std::move(controller);
    host->widget_ = widget;
    host->width_ = width;
    host->context_ = UXExtensionContext::init();
    widget->setExtensionContext(host->context_);
    host->controller_->loadViewIfNeeded();
    host->layout();
    return host;
}

void UXWidgetHost::layout() {
    auto view = controller_->view();
    view->setFrame({0, 0, width_, controller_->preferredContentSize().height});
    view->setNeedsLayout();
    view->layoutIfNeeded();
}

void UXWidgetHost::appear() {
    controller_->beginAppearanceTransition(true, false);
    layout();
    controller_->endAppearanceTransition();
}

void UXWidgetHost::disappear() {
    controller_->beginAppearanceTransition(false, false);
    controller_->endAppearanceTransition();
}

void UXWidgetHost::update() {
    auto results = results_;
    widget_->widgetPerformUpdateWithCompletionHandler([results](UXWidgetUpdateResult result) { results->push_back(result); });
}

void UXWidgetHost::tap() {
    auto view = controller_->view();
    const GRRect bounds = view->bounds();
    auto hit = view->hitTestWithEvent({bounds.size.width / 2, bounds.size.height / 2}, nullptr);
    for (auto target = hit; target; target = target->superview())
        if (auto control = std::dynamic_pointer_cast<UXControl>(target)) {
            control->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            return;
        }
}
