/*
 * Hosts one widget: the host keeps the controller, its extension context and a shared list of
 * update results together. A bundle path is turned into a principal object and then takes the same
 * route as a controller already in the process, which receives its context before its view loads
 * and is laid out once. From then on appearance, updates, taps and mode changes work on that same
 * controller and context. The last part builds the stock placeholder view, a single label that
 * fills it.
 */
#include "platform/ui/UXWidgetHost.h"

#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"

std::unique_ptr<UXWidgetHost> UXWidgetHost::loadBundle(const std::string& path, double width, std::string* error) {
    KQErrorRef loadError;
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindTodayWidget, &loadError);
    auto principal = bundle ? bundle->makePrincipalObject(&loadError) : nullptr;
    if (!principal) {
        // A principal can be missing without any load error being set, so the fallback text keeps
        // the caller's message from being empty.
        if (error) *error = loadError ? loadError->description() : "no principal";
        return nullptr;
    }
    // A principal that is no view controller becomes null in this cast, and withController reports
    // it as no widget.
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
    // This raw pointer refers to the same object as controller_, whose ownership keeps it valid
    // for the host's life.
    host->widget_ = widget;
    host->width_ = width;
    host->context_ = UXWidgetExtensionContext::initWithWidth(width);
    // Has to come before the view loads, so that the widget's loading code can already read its
    // context.
    widget->setExtensionContext(host->context_);
    host->controller_->loadViewIfNeeded();
    host->layout();
    return host;
}

void UXWidgetHost::layout() {
    auto view = controller_->view();
    // The preferred height is read afresh on each call, so a size the widget picks in its mode
    // callback counts in the layout after it, as in appear().
    view->setFrame({0, 0, width_, controller_->preferredContentSize().height});
    view->setNeedsLayout();
    view->layoutIfNeeded();
}

void UXWidgetHost::appear() {
    // A widget sizes itself for the mode it is shown in.
    widget_->widgetActiveDisplayModeDidChangeWithMaximumSize(
        context_->widgetActiveDisplayMode(), context_->widgetMaximumSizeForDisplayMode(context_->widgetActiveDisplayMode()));
    controller_->beginAppearanceTransition(true, false);
    layout();
    controller_->endAppearanceTransition();
}

void UXWidgetHost::disappear() {
    controller_->beginAppearanceTransition(false, false);
    controller_->endAppearanceTransition();
}

void UXWidgetHost::update() {
    // The completion holds the list itself, not the host, so a result that arrives after the host
    // is gone still has somewhere to go.
    auto results = results_;
    widget_->widgetPerformUpdateWithCompletionHandler([results](UXWidgetUpdateResult result) { results->push_back(result); });
}

void UXWidgetHost::tap() {
    auto view = controller_->view();
    const GRRect bounds = view->bounds();
    auto hit = view->hitTestWithEvent({bounds.size.width / 2, bounds.size.height / 2}, nullptr);
    // Climbs from the view hit to the nearest control, and only that one gets the event. With no
    // hit, or no control above it, nothing happens.
    for (auto target = hit; target; target = target->superview())
        if (auto control = std::dynamic_pointer_cast<UXControl>(target)) {
            control->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            return;
        }
}

bool UXWidgetHost::setDisplayMode(UXWidgetDisplayMode mode, std::optional<double> maximumHeight) {
    // Refused before anything is changed; Compact needs no offer from the widget.
    if (mode == UXWidgetDisplayMode::Expanded &&
        context_->widgetLargestAvailableDisplayMode() != UXWidgetDisplayMode::Expanded)
        return false;
    // Stored before the widget is told, so the callback gets the new room: Expanded with 400 at
    // width 320 reports 320 by 400, and without a height the earlier size stays.
    if (maximumHeight) context_->setWidgetMaximumSizeForDisplayMode(mode, {width_, *maximumHeight});
    context_->setWidgetActiveDisplayMode(mode);
    widget_->widgetActiveDisplayModeDidChangeWithMaximumSize(mode, context_->widgetMaximumSizeForDisplayMode(mode));
    return true;
}

KQ_REGISTER_CLASS(UXWidgetExtensionContext)

namespace {

class UXWidgetUnavailableView : public UXView {
    KQ_CLASS(UXWidgetUnavailableView, UXView)

public:
    static std::shared_ptr<UXWidgetUnavailableView> initWithTitle(const std::string& title) {
        auto view = std::shared_ptr<UXWidgetUnavailableView>(new UXWidgetUnavailableView());
        view->label_ = UXLabel::initWithFrame({});
        view->label_->setText(title);
        view->label_->setTextAlignment(UXTextAlignment::Center);
        view->label_->setNumberOfLines(0);
        view->label_->setAlpha(0.6);
        view->addSubview(view->label_);
        return view;
    }
    void layoutSubviews() override { label_->setFrame(bounds()); }

private:
    std::shared_ptr<UXLabel> label_;
};

}  // namespace

std::shared_ptr<UXView> JOWidgetController::widgetContentUnavailableViewWithTitle(const std::string& title) {
    return UXWidgetUnavailableView::initWithTitle(title);
}
