/*
 * Makes a ready chart for a type identifier and a fixed date range. The factory checks its input,
 * builds a styled line series, connects it to a cache for the type and scope, and hands both to a
 * chart controller. That controller acts as its own graph view's delegate, supplying the series
 * when asked and sizing the view once it loads. The caches are made once and reused by later
 * charts from the same factory.
 */
#include "platform/kits/healthinterface/charts/XJHealthChartFactory.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(XJHealthChartViewController)
KQ_REGISTER_CLASS(XJHealthChartFactory)

namespace {

// Line and marker share one colour; the caller varies only colour, width and radius between the
// three selection states.
std::shared_ptr<XJLineSeriesPresentationStyle> lineStyle(const UXColorRef& color, double width, double markerRadius) {
    auto stroke = XJStrokeStyle::init();
    stroke->setColor(color);
    stroke->setLineWidth(width);
    auto marker = XJChartSeriesPointMarker::init();
    marker->setColor(color);
    marker->setRadius(markerRadius);
    marker->setStyle(1);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(stroke);
    style->setPointMarker(marker);
    style->setWaveForm(0);
    return style;
}

}  // namespace

std::shared_ptr<XJHealthChartViewController> XJHealthChartViewController::initWithDisplayTypeSeriesDateRangeMinimumSize(
    XJDisplayTypeRef displayType, std::shared_ptr<XJLineSeries> series, XJValueRangeRef dateRange, GRSize minimumSize) {
    auto chart = std::shared_ptr<XJHealthChartViewController>(new XJHealthChartViewController());
    // Worked out before dateRange is moved into the chart below, as the parameter is empty
    // afterwards.
    const XJTimeScope scope = dateRange ? timeScopeForDateRange(*dateRange) : XJTimeScopeWeek;
    // Passing the same scope as both current and previous means the view gets no pending zoom
    // change.
    chart->_initWithDateZoomPreviousDateZoomPreviousXAxisSpace(scope, scope, 0);
    chart->displayType_ = std::move(displayType);
    chart->series_ = std::move(series);
    chart->dateRange_ = std::move(dateRange);
    chart->minimumSize_ = minimumSize;
    // Must stay last: it reaches for the graph view, which is loaded on first use, and configuring
    // and sizing that view read the fields set above. The chart can be its own delegate without
    // keeping itself alive, because the proxy is held weakly.
    chart->setGraphViewDelegateProxy(chart);
    return chart;
}

XJTimeScope XJHealthChartViewController::timeScopeForDateRange(const XJValueRange& range) {
    if (!range.minValue().isDate() || !range.maxValue().isDate()) return XJTimeScopeWeek;
    const double span = range.maxValue().dateValue().timeIntervalSinceReferenceDate() - range.minValue().dateValue().timeIntervalSinceReferenceDate();
    // Each limit belongs to the finer scope: 3600 seconds is hour, while 5400 seconds is day.
    // Reversed ends give a negative span and so hour.
    if (span <= 3600) return XJTimeScopeHour;
    if (span <= 86400) return XJTimeScopeDay;
    if (span <= 7 * 86400) return XJTimeScopeWeek;
    if (span <= 31 * 86400) return XJTimeScopeMonth;
    return XJTimeScopeYear;
}

void XJHealthChartViewController::viewDidLoad() {
    XJDateGraphViewController::viewDidLoad();
    auto graph = graphView();
    // The screen's width and the minimum height, so a row hosting it knows its height.
    GRRect frame = graph->frame();
    // The width only ever grows, but the height is replaced: a 390 by 800 frame with a minimum of
    // 320 by 200 becomes 390 by 200.
    frame.size.width = std::max(frame.size.width, minimumSize_.width);
    frame.size.height = minimumSize_.height;
    graph->setFrame(frame);
    // The same range is given for the axis and for what is visible, so the whole axis is in view
    // from the start.
    if (dateRange_) graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(dateRange_, dateRange_, dateRange_);
}

std::vector<XJGraphSeriesRef> XJHealthChartViewController::graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) {
    // The chart has a single stack, so only offset 0 has a series.
    if (offset != 0 || !series_) return {};
    return {series_};
}

std::shared_ptr<XJHealthChartFactory> XJHealthChartFactory::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto factory = std::shared_ptr<XJHealthChartFactory>(new XJHealthChartFactory());
    factory->store_ = std::move(store);
    return factory;
}

XJHealthChartViewControllerRef XJHealthChartFactory::chartForTypeIdentifierDateRangeMinimumSize(const std::string& identifier,
                                                                                                XJValueRangeRef range, GRSize minimumSize) {
    const auto type = XJObjectType::typeForIdentifier(identifier);
    // Checked before any work, since the range is dereferenced below to pick the scope.
    if (!type || !range || !range->minValue().isDate() || !range->maxValue().isDate()) return nullptr;
    const auto displayType = XJDisplayTypeController::sharedInstance()->displayTypeForObjectType(type);
    if (!displayType || !displayType->sampleType()) return nullptr;
    // Without a store no caches are made; the chart is still returned, but its data source is
    // given no cache.
    if (!caches_ && store_)
        caches_ = XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(
            store_, XJUnitPreferenceController::initWithHealthStore(store_), nullptr);

    UXColorRef color = displayType->colorWithDisplayCategoryController(*XJDisplayCategoryController::sharedInstance());
    // The display category may supply no colour; the key colour then stands in, and the selected
    // style uses it in any case.
    if (!color) color = XJHealthKeyColor();
    auto series = XJLineSeries::init();
    // The platform series orders its styles unselected, selected, highlighted.
    series->setPresentationStyles({lineStyle(color, 2, 3), lineStyle(XJHealthKeyColor(), 2, 4), lineStyle(color, 3, 4)});
    series->setYAxis(XJStandardChartYAxis());
    auto source = XJCacheBackedChartSeriesDataSource::init();
    // The same function picks the scope again inside the chart controller, so the cache and the
    // graph agree on it.
    const XJTimeScope scope = XJHealthChartViewController::timeScopeForDateRange(*range);
    if (caches_) source->setChartCache(caches_->sampleChartsCacheForDisplayTypeTimeScope(displayType, scope));
    series->setDataSource(source);
    // The range is moved only here, after its last use in this method.
    return XJHealthChartViewController::initWithDisplayTypeSeriesDateRangeMinimumSize(displayType, std::move(series), std::move(range),
                                                                                    minimumSize);
}
