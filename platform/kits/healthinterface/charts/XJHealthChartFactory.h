#pragma once

// A type's chart over a fixed date range: a date graph of the type's stored
// samples (one point per sample, in the user's unit), a line in the type's
// colour over one stack, with its axis and visible range both the given range
// and the time scope the smallest that spans it. Main thread only.

#include <memory>
#include <string>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/stores/health/XJHealthStore.h"

class XJChartDataCacheController;

class XJHealthChartViewController : public XJDateGraphViewController, public XJGraphViewDelegate {
    KQ_CLASS(XJHealthChartViewController, XJDateGraphViewController)

public:
    static std::shared_ptr<XJHealthChartViewController> initWithDisplayTypeSeriesDateRangeMinimumSize(XJDisplayTypeRef displayType,
                                                                                                    std::shared_ptr<XJLineSeries> series,
                                                                                                    XJValueRangeRef dateRange,
                                                                                                    GRSize minimumSize);
    // 4 hour up to an hour, 3 day up to a day, 2 week up to 7 days, 1 month up to 31 days, else 0 year.
    static XJTimeScope timeScopeForDateRange(const XJValueRange& range);
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<XJLineSeries>& series() const { return series_; }
    const XJValueRangeRef& dateRange() const { return dateRange_; }
    GRSize minimumSize() const { return minimumSize_; }

    void viewDidLoad() override;
    int64_t stackCountForGraphView(XJGraphView&) override { return 1; }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) override;
    // Every arrival of points scales the y axis to what is visible now.
    void graphViewDidUpdateSeriesNewDataArrived(XJGraphView& view, const XJGraphSeriesRef&, bool arrived) override {
        if (arrived) view.forceYAxisAutoScaleAnimated(false);
    }

protected:
    XJHealthChartViewController() = default;

private:
    XJDisplayTypeRef displayType_;
    std::shared_ptr<XJLineSeries> series_;
    XJValueRangeRef dateRange_;
    GRSize minimumSize_{};
};
using XJHealthChartViewControllerRef = std::shared_ptr<XJHealthChartViewController>;

class XJHealthChartFactory : public KQObject {
    KQ_CLASS(XJHealthChartFactory, KQObject)

public:
    static std::shared_ptr<XJHealthChartFactory> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    // Nil for an unknown type, one without a display type or a sample type, or a range without two dates.
    XJHealthChartViewControllerRef chartForTypeIdentifierDateRangeMinimumSize(const std::string& identifier, XJValueRangeRef range,
                                                                              GRSize minimumSize);

protected:
    XJHealthChartFactory() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    // Made on first use; its caches are shared by the factory's charts.
    std::shared_ptr<XJChartDataCacheController> caches_;
};
