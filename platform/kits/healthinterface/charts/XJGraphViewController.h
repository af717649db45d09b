#pragma once

// The controllers that own a graph view: the date graph of one time scope
// (made anew for every scope change, told the scope it replaces so its view
// reports the change once it gets its first ranges) and the scalar graph of
// number axes. The delegate proxy becomes the graph view's delegate, held
// weakly. Main thread only.

#include <memory>

#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/ui/UXViewController.h"

class XJGraphViewController : public UXViewController {
    KQ_CLASS(XJGraphViewController, UXViewController)

public:
    // The view, loaded on first use.
    XJGraphViewRef graphView();
    std::shared_ptr<XJGraphViewDelegate> graphViewDelegateProxy() const { return proxy_.lock(); }
    void setGraphViewDelegateProxy(const std::shared_ptr<XJGraphViewDelegate>& proxy);
    // Shown beneath the graph; kept for the page that lays it out.
    const std::shared_ptr<UXView>& detailView() const { return detailView_; }
    void setDetailView(std::shared_ptr<UXView> view) { detailView_ = std::move(view); }

    void loadView() override;

protected:
    XJGraphViewController() = default;
    virtual void _configureGraphView(XJGraphView&) {}

private:
    std::weak_ptr<XJGraphViewDelegate> proxy_;
    std::shared_ptr<UXView> detailView_;
};

class XJDateGraphViewController : public XJGraphViewController {
    KQ_CLASS(XJDateGraphViewController, XJGraphViewController)

public:
    static std::shared_ptr<XJDateGraphViewController> initWithDateZoomPreviousDateZoomPreviousXAxisSpace(
        XJTimeScope dateZoom, XJTimeScope previousDateZoom, double previousXAxisSpace);
    XJTimeScope dateZoom() const { return dateZoom_; }
    XJTimeScope previousDateZoom() const { return previousDateZoom_; }
    // The controller's own switch; callers set the graph view's switches too.
    bool disableXAxis() const { return disableXAxis_; }
    void setDisableXAxis(bool disabled) { disableXAxis_ = disabled; }
    // How the day scope is laid out: 0 the hours of the day, 1 one night (kept as data).
    int64_t dayScopeType() const { return dayScopeType_; }
    void setDayScopeType(int64_t type) { dayScopeType_ = type; }

protected:
    XJDateGraphViewController() = default;
    // For subclasses: what the factory sets.
    void _initWithDateZoomPreviousDateZoomPreviousXAxisSpace(XJTimeScope dateZoom, XJTimeScope previousDateZoom, double previousXAxisSpace) {
        dateZoom_ = dateZoom;
        previousDateZoom_ = previousDateZoom;
        previousXAxisSpace_ = previousXAxisSpace;
    }
    void _configureGraphView(XJGraphView& view) override;

private:
    XJTimeScope dateZoom_ = XJTimeScopeWeek;
    XJTimeScope previousDateZoom_ = XJTimeScopeWeek;
    double previousXAxisSpace_ = 0;
    bool disableXAxis_ = false;
    int64_t dayScopeType_ = 0;
};

class XJScalarGraphViewController : public XJGraphViewController {
    KQ_CLASS(XJScalarGraphViewController, XJGraphViewController)

public:
    static std::shared_ptr<XJScalarGraphViewController> initWithMinimumHeight(double minimumHeight);
    double minimumHeight() const { return minimumHeight_; }

protected:
    XJScalarGraphViewController() = default;

private:
    double minimumHeight_ = 0;
};
