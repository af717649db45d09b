/*
 * Builds each controller's graph view when the view is loaded, with a hook for subclasses to
 * configure it before it is installed. The date controller's factory only stores its scopes and
 * spacing. They reach the view later, through _configureGraphView, so they must be set before
 * anything asks for the view.
 */
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"

#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(XJGraphViewController)
KQ_REGISTER_CLASS(XJDateGraphViewController)
KQ_REGISTER_CLASS(XJScalarGraphViewController)

XJGraphViewRef XJGraphViewController::graphView() { return std::static_pointer_cast<XJGraphView>(view()); }

// Going through graphView() can itself trigger loadView, so a date controller needs its fields
// filled in before the proxy is set.
void XJGraphViewController::setGraphViewDelegateProxy(const std::shared_ptr<XJGraphViewDelegate>& proxy) {
    proxy_ = proxy;
    graphView()->setDelegate(proxy);
}

void XJGraphViewController::loadView() {
    auto view = XJGraphView::initWithFrame(UXScreen::mainScreen()->bounds());
    // Passed by reference because setView has not run yet: a hook that called graphView() would
    // ask for a view still missing.
    _configureGraphView(*view);
    setView(view);
}

std::shared_ptr<XJDateGraphViewController> XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(
    XJTimeScope dateZoom, XJTimeScope previousDateZoom, double previousXAxisSpace) {
    auto controller = std::shared_ptr<XJDateGraphViewController>(new XJDateGraphViewController());
    controller->dateZoom_ = dateZoom;
    controller->previousDateZoom_ = previousDateZoom;
    controller->previousXAxisSpace_ = previousXAxisSpace;
    return controller;
}

void XJDateGraphViewController::_configureGraphView(XJGraphView& view) {
    view.setXAxisDateZoom(dateZoom_);
    view.setXAxisSpace(previousXAxisSpace_);
    // Equal scopes leave nothing pending; going from month to week hands the view month.
    if (previousDateZoom_ != dateZoom_) view._setPendingZoomChangeFrom(previousDateZoom_);
}

std::shared_ptr<XJScalarGraphViewController> XJScalarGraphViewController::initWithMinimumHeight(double minimumHeight) {
    auto controller = std::shared_ptr<XJScalarGraphViewController>(new XJScalarGraphViewController());
    controller->minimumHeight_ = minimumHeight;
    return controller;
}
