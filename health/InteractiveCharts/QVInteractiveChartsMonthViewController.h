#pragma once

// The charts' month calendar: the month overview with a small coloured dot
// under every day holding at least one sample of one type (and matching an
// optional extra predicate), a weekday header pinned under the navigation
// bar, a Today button and a Done button that reports the shown date.
// Main thread; one limit-1 query per day runs on the health store's queue.

#include <memory>

#include "health/ViewControllers/Calendar/QVTodayMonthViewController.h"
#include "health/ViewControllers/Calendar/QVWeekdayHeaderPaletteView.h"
#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"

// The dot itself; no behaviour of its own.
class QVInteractiveChartsMonthViewControllerIndicatorDotView : public UXView {
    KQ_CLASS(QVInteractiveChartsMonthViewControllerIndicatorDotView, UXView)
public:
    static std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorDotView> init();

protected:
    QVInteractiveChartsMonthViewControllerIndicatorDotView() = default;
};

// A day's mark: a 10-point dot in `color`, centred.
class QVInteractiveChartsMonthViewControllerIndicatorView : public UXView {
    KQ_CLASS(QVInteractiveChartsMonthViewControllerIndicatorView, UXView)
public:
    static std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorView> initWithDateColor(const KQDate& date,
                                                                                                  UXColorRef color);
    const KQDate& date() const { return date_; }
    const std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorDotView>& dotView() const { return dot_; }
    void layoutSubviews() override;

protected:
    QVInteractiveChartsMonthViewControllerIndicatorView() = default;

private:
    KQDate date_;
    std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorDotView> dot_;
};

class QVInteractiveChartsMonthViewController : public QVTodayMonthViewController {
    KQ_CLASS(QVInteractiveChartsMonthViewController, QVTodayMonthViewController)
public:
    static constexpr double kDotDiameter = 10;
    // The navigation bar's edge the weekday header stands under.
    static constexpr int64_t kPaletteEdge = 2;

    static std::shared_ptr<QVInteractiveChartsMonthViewController> initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date);

    const XJSampleTypeRef& sampleType() const { return sampleType_; }
    void setSampleType(XJSampleTypeRef type) { sampleType_ = std::move(type); }
    const UXColorRef& sampleColor() const { return sampleColor_; }
    void setSampleColor(UXColorRef color) { sampleColor_ = std::move(color); }
    const KQOptionalPredicate& additionalSamplePredicate() const { return additionalPredicate_; }
    void setAdditionalSamplePredicate(KQOptionalPredicate predicate) { additionalPredicate_ = std::move(predicate); }
    const std::shared_ptr<QVWeekdayHeaderPaletteView>& weekdayHeaderPaletteView() const { return header_; }
    const std::shared_ptr<UXNavigationBarPalette>& containingPalette() const { return palette_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void dismissViewController(const std::shared_ptr<KQObject>& sender);
    void didTapTodayButton();

    bool respondsToAccessoryViewForDate() const override { return true; }
    void calendarScrollViewControllerAccessoryViewForDate(QVCalendarScrollViewController& controller, const KQDate& date,
                                                          AccessoryViewCompletion completion) override;

protected:
    QVInteractiveChartsMonthViewController() = default;

private:
    XJSampleTypeRef sampleType_;
    UXColorRef sampleColor_;
    KQOptionalPredicate additionalPredicate_;
    std::shared_ptr<QVWeekdayHeaderPaletteView> header_;
    std::shared_ptr<UXNavigationBarPalette> palette_;
};
