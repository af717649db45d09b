/*
 * Draws the heart-rate chart with at most one overlay, a distribution for contexts 3 to 6 or a
 * reference line for 1 and 2, and hands out the same data on request. An overlay is a series
 * wrapped in its own display type, built on the heart-rate type and sharing its y axis. A data
 * request is answered at once if its blocks are cached; otherwise a waiting controller asks for
 * the missing ones and retries at each cache update until it can deliver. Histogram caches are
 * kept by context and time scope, so overlays and requests share them. Chart state is handled on
 * the main queue.
 */
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"

#include <algorithm>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthContextColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJChartingRuleSwitches.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXDeviceClass.h"
#include "platform/ui/UXScreen.h"
#include "platform/kits/healthinterface/charts/XJChartSeriesPointMarkerMaker.h"
#include "platform/ui/UXColorWithAlpha.h"

KQ_REGISTER_CLASS(_QVInteractiveChartHeartRateOverlayKey)
KQ_REGISTER_CLASS(_QVInteractiveChartHeartRateCachedDataController)
KQ_REGISTER_CLASS(QVInteractiveChartHeartRateViewController)

namespace {

constexpr int64_t kOverlayDataTypeCode = 5;

// Takes width and dash pattern from the given style and the colour from the caller. A null style
// is allowed and gives a fresh stroke with only the colour set, which is what happens when the
// base series is not a distribution.
XJStrokeStyleRef recoloredCopy(const XJStrokeStyleRef& style, const UXColorRef& color) {
    auto copy = XJStrokeStyle::init();
    if (style) {
        copy->setLineWidth(style->lineWidth());
        copy->setDashPattern(style->dashPattern());
    }
    copy->setColor(color);
    return copy;
}

// Only font and padding carry over from the source; alignment and other settings stay as a new
// style has them.
std::shared_ptr<XJAxisLabelStyle> recoloredCopy(const std::shared_ptr<XJAxisLabelStyle>& style, const UXColorRef& color) {
    auto copy = XJAxisLabelStyle::init();
    if (style) {
        copy->setFont(style->font());
        copy->setPadding(style->padding());
    }
    copy->setTextColor(color);
    return copy;
}

// The size of one device pixel in points: 0.5 at scale 2, a third at scale 3. A scale of zero or
// less gives 1, which avoids dividing by zero.
double onePixel() {
    const double scale = UXScreen::mainScreen()->scale();
    return scale > 0 ? 1 / scale : 1;
}

}  // namespace

// Overlay key.

std::shared_ptr<_QVInteractiveChartHeartRateOverlayKey> _QVInteractiveChartHeartRateOverlayKey::initWithContextTypeTimeScope(
    int64_t contextType, int64_t timeScope) {
    auto key = std::shared_ptr<_QVInteractiveChartHeartRateOverlayKey>(new _QVInteractiveChartHeartRateOverlayKey());
    key->contextType_ = contextType;
    key->timeScope_ = timeScope;
    return key;
}

// Each cache lookup builds a new key, so a match has to rest on the two numbers and not on
// identity. An object of another class fails the cast and is unequal.
bool _QVInteractiveChartHeartRateOverlayKey::isEqual(const KQObject& other) const {
    const auto* key = dynamic_cast<const _QVInteractiveChartHeartRateOverlayKey*>(&other);
    return key && key->contextType_ == contextType_ && key->timeScope_ == timeScope_;
}

// Waiting request.

std::shared_ptr<_QVInteractiveChartHeartRateCachedDataController>
_QVInteractiveChartHeartRateCachedDataController::initWithHeartRateViewControllerDataSourceTimeScopeStartDateEndDateCompletion(
    const std::shared_ptr<QVInteractiveChartHeartRateViewController>& chart, XJGraphSeriesDataSourceRef dataSource, XJTimeScope timeScope,
    KQDate startDate, KQDate endDate, XJHeartRateQueryHandler::ResultsHandler completion) {
    auto controller = std::shared_ptr<_QVInteractiveChartHeartRateCachedDataController>(new _QVInteractiveChartHeartRateCachedDataController());
    controller->chart_ = chart;
    controller->dataSource_ = std::move(dataSource);
    controller->timeScope_ = timeScope;
    controller->startDate_ = startDate;
    controller->endDate_ = endDate;
    controller->completion_ = std::move(completion);
    // Set last, once the fields that dataSourceDidUpdateCache reads are in place, because the
    // source may report from here on.
    controller->dataSource_->setDelegate(controller);
    return controller;
}

// Asks only for blocks not yet cached, from one before the start date's block to one after the end
// date's: dates in blocks 4 and 6 cover 3 to 7. The chart's delivery check walks the same span, so
// the two must change together; a wider check would wait for blocks that were not requested here.
void _QVInteractiveChartHeartRateCachedDataController::requestAndWaitForData() {
    const auto first = dataSource_->blockPathForXValueZoom(KQValue(startDate_), timeScope_);
    const auto last = dataSource_->blockPathForXValueZoom(KQValue(endDate_), timeScope_);
    for (auto path = XJGraphSeriesBlockPath{first.index - 1, first.resolution}; path.index <= last.index + 1; ++path.index)
        if (!dataSource_->hasCachedDataForBlockPathZoom(path, timeScope_)) dataSource_->requestBlockPathZoom(path, timeScope_);
}

void _QVInteractiveChartHeartRateCachedDataController::dataSourceDidUpdateCache(XJGraphSeriesDataSource& dataSource) {
    // The chart is held weakly, so a waiting request does not by itself keep it alive. Once the
    // chart is gone, updates are ignored.
    auto chart = chart_.lock();
    if (!chart || delivered_) return;
    // False means that some block of the span is still missing; the controller goes on listening
    // and tries again at the next update.
    if (!chart->_deliverCachedDataFromSourceTimeScopeStartDateEndDateCompletion(dataSource, timeScope_, startDate_, endDate_, completion_))
        return;
    delivered_ = true;
    dataSource_->setDelegate(nullptr);
    // Removal waits for a later turn of the main queue, because erasing the chart's entry here
    // could destroy this controller while its own method is still running. The block holds both
    // chart and controller until then.
    auto self = std::static_pointer_cast<_QVInteractiveChartHeartRateCachedDataController>(shared_from_this());
    KQQueue::main()->async([chart, self] { chart->_removeControllerWaitingForData(*self); });
}

// Chart.

std::shared_ptr<QVInteractiveChartHeartRateViewController> QVInteractiveChartHeartRateViewController::_make(
    std::shared_ptr<QVProfile> profile, KQValue initialXValue, XJValueRangeRef fixedRange) {
    auto chart = std::shared_ptr<QVInteractiveChartHeartRateViewController>(new QVInteractiveChartHeartRateViewController());
    // Looked up before the profile is moved into the initialiser below.
    auto heartRate = profile->displayTypeController()->displayTypeWithIdentifier(QVHeartRateDisplayTypeIdentifier);
    // A profile without a heart-rate type gets one empty stack and not a stack with a null entry.
    Stacks stacks = {heartRate ? std::vector<XJDisplayTypeRef>{heartRate} : std::vector<XJDisplayTypeRef>{}};
    // As the base's fixed-range initialiser does: a fixed range has no time-scope control.
    const auto options = fixedRange ? kOptions | QVInteractiveChartOptionNoTimeScopeControl : kOptions;
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(std::move(stacks), std::move(profile), std::move(initialXValue), options);
    if (fixedRange) chart->_setFixedRange(std::move(fixedRange));
    // Registering takes a shared pointer to the finished chart, so it is done here and not in the
    // constructor.
    chart->addChartViewObserver(chart);
    return chart;
}

std::shared_ptr<QVInteractiveChartHeartRateViewController> QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(
    std::shared_ptr<QVProfile> profile, KQValue initialXValue) {
    return _make(std::move(profile), std::move(initialXValue), nullptr);
}

std::shared_ptr<QVInteractiveChartHeartRateViewController> QVInteractiveChartHeartRateViewController::initWithFixedRangeProfileInitialXValue(
    XJValueRangeRef fixedRange, std::shared_ptr<QVProfile> profile, KQValue initialXValue) {
    return _make(std::move(profile), std::move(initialXValue), std::move(fixedRange));
}

// The two numberings do not run in parallel: 3 gives 2 and 4 gives 1, while 5 and 6 give 3 and 4.
// Any other context gives 0.
int64_t QVInteractiveChartHeartRateViewController::_dataSourceContextStyleForType(XJHeartRateContext context) {
    switch (context) {
    case 3: return 2;
    case 4: return 1;
    case 5: return 3;
    case 6: return 4;
    default: return 0;
    }
}

void QVInteractiveChartHeartRateViewController::overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(
    XJHeartRateContext context, XJTimeScope timeScope, const KQDate&, const KQDate&, UXColorRef overlayColor) {
    // The old overlay goes before the new one is built, and it goes even if none follows. Context
    // 0 therefore just clears the overlay.
    if (overlayDisplayType_) {
        removeOverlayDisplayTypeStackOffset(overlayDisplayType_, 0);
        overlayDisplayType_ = nullptr;
    }
    // Stored even when no overlay results, since the selection line and annotation take their
    // colour from it.
    currentOverlayColor_ = std::move(overlayColor);
    XJDisplayTypeRef built;
    if (context >= 3 && context <= 6)
        built = _buildHeartRateDistributionDisplayTypeForContextTimeScopeOverrideStartDateOverrideEndDateOverlayColor(
            context, timeScope, std::nullopt, std::nullopt, currentOverlayColor_);
    else if (context == 1 || context == 2)
        built = _buildReferenceValueDisplayTypeForContextTimeScopeOverlayColor(context, timeScope, currentOverlayColor_);
    if (!built) return;
    // Stored before the type is added, because configureDisplayTypesTimeScopeStackOffset compares
    // against this field to tell which series stays selectable.
    overlayDisplayType_ = built;
    addOverlayDisplayTypeStackOffset(built, 0);
}

// Null when stack 0 is empty or led by a type other than heart rate. Both overlay builders then
// give up and nothing is added.
XJDisplayTypeRef QVInteractiveChartHeartRateViewController::_baseHeartRateDisplayType() const {
    const auto types = currentDisplayTypesForStackOffset(0);
    if (types.empty() || !types.front() || types.front()->displayTypeIdentifier() != QVHeartRateDisplayTypeIdentifier) return nullptr;
    return types.front();
}

XJDisplayTypeRef QVInteractiveChartHeartRateViewController::_wrapSeriesForBaseDisplayType(XJGraphSeriesRef series,
                                                                                         const XJDisplayTypeRef& base,
                                                                                         XJTimeScope timeScope) const {
    // The wrapper keeps one formatter for all scopes, so the base type's formatter for this scope
    // is fixed here. An overlay thus belongs to the time scope it was built for and has to be
    // rebuilt for another.
    return QVInteractiveChartDisplayType::initWithGraphSeriesBaseDisplayTypeValueFormatterDataTypeCode(
        std::move(series), *base, base->xj_interactiveChartsFormatterForTimeScope(timeScope), kOverlayDataTypeCode);
}

XJDisplayTypeRef
QVInteractiveChartHeartRateViewController::_buildHeartRateDistributionDisplayTypeForContextTimeScopeOverrideStartDateOverrideEndDateOverlayColor(
    XJHeartRateContext context, XJTimeScope timeScope, std::optional<KQDate>, std::optional<KQDate>, const UXColorRef& color) {
    const auto base = _baseHeartRateDisplayType();
    if (!base) return nullptr;
    // May be null or of another series kind; the cast below then gives null, and the overlay's
    // styles carry just the colour.
    const auto baseSeries = graphSeriesForDisplayTypeTimeScopeStackOffset(base, timeScope, 0);
    auto series = XJHeartRateDistributionSeries::init();
    // Copies, so recolouring the overlay never recolours the heart-rate series itself.
    const auto distribution = std::dynamic_pointer_cast<XJHeartRateDistributionSeries>(baseSeries);
    series->unselectedStrokeStyle = recoloredCopy(distribution ? distribution->unselectedStrokeStyle : nullptr, color);
    // Left in the base series' own colour, unlike the styles around it, so inactive parts do not
    // take on the overlay colour.
    series->inactiveStrokeStyle = distribution ? distribution->inactiveStrokeStyle : nullptr;
    series->selectedStrokeStyle = recoloredCopy(distribution ? distribution->selectedStrokeStyle : nullptr, color);
    series->minMaxLabelStyle = recoloredCopy(distribution ? distribution->minMaxLabelStyle : nullptr, color);
    series->minMaxValueStyle = recoloredCopy(distribution ? distribution->minMaxValueStyle : nullptr, color);
    series->minMaxPointStyle = recoloredCopy(distribution ? distribution->minMaxPointStyle : nullptr, color);
    // With the base series' axis, a given rate sits at the same height in both series.
    if (baseSeries) series->setYAxis(baseSeries->yAxis());
    series->setDataSource(_heartRateHistogramSourceForContextTypeTimeScope(context, timeScope));
    return _wrapSeriesForBaseDisplayType(series, base, timeScope);
}

// Makes three line styles, adjusts them by switches from the reference type's own charting rules,
// then attaches the base series' axis and a cached source. Null when stack 0 does not show heart
// rate.
XJDisplayTypeRef QVInteractiveChartHeartRateViewController::_buildReferenceValueDisplayTypeForContextTimeScopeOverlayColor(
    XJHeartRateContext context, XJTimeScope timeScope, const UXColorRef& color) {
    const auto base = _baseHeartRateDisplayType();
    if (!base) return nullptr;
    const auto baseSeries = graphSeriesForDisplayTypeTimeScopeStackOffset(base, timeScope, 0);
    // At scale 2 this is 0.5 + 2 = 2.5 points.
    const double width = onePixel() + 2;
    const auto key = XJHealthKeyColor();
    // Runs from 30 percent opacity to fully clear. If either colour is missing there is no fill at
    // all, so a null overlay colour leaves a plain line.
    const auto fading = [](const UXColorRef& top, const UXColorRef& bottom) -> XJFillStyleRef {
        if (!top || !bottom) return nullptr;
        return XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorWithAlpha(top, 0.3), UXColorWithAlpha(bottom, 0));
    };
    // Each call makes a new presentation and stroke, so a marker set later on one style does not
    // show up on the others.
    const auto style = [&](const UXColorRef& strokeColor, XJFillStyleRef fill) {
        auto presentation = XJLineSeriesPresentationStyle::init();
        auto stroke = XJStrokeStyle::init();
        stroke->setColor(strokeColor);
        stroke->setLineWidth(width);
        presentation->setStrokeStyle(stroke);
        presentation->setFillStyle(std::move(fill));
        presentation->setWaveForm(0);
        return presentation;
    };
    auto unhighlighted = style(color, nullptr);
    auto highlighted = style(color, fading(color, color));
    // The selected style uses the key colour and not the overlay's, which sets it apart from the
    // other two. Its point marker is set whatever the switches say, while theirs depend on
    // pointMarkerImages.
    auto selected = style(key, fading(XJVitalsGradientTopColor(), XJVitalsGradientBottomColor()));
    selected->setPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(key, 4, 0));
    auto series = XJLineSeries::init();

    // Asked for the app-wide scope, as the reference type's own chart would be.
    const int64_t identifier = context == 1 ? QVRestingHeartRateDisplayTypeIdentifier : QVWalkingHeartRateAverageDisplayTypeIdentifier;
    const auto referenceType = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier);
    const auto& scopes = profile()->selectedTimeScopeController();
    // Without a scope controller the overlay's own scope stands in. The scope chosen here affects
    // only the switches; the data is still read at timeScope.
    const auto switches = XJChartingRuleSwitchesForTimeScope(referenceType ? referenceType->chartingRules().get() : nullptr,
                                                             scopes ? scopes->selectedTimeScope() : timeScope);
    series->setFlatLastValue(switches.flatLastValue);
    series->setExtendsLastValueToEnd(switches.extendLastValue);
    if (switches.pointMarkerImages) {
        unhighlighted->setPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(color, 4, 1));
        highlighted->setPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(key, 4, 0));
        series->setSelectedPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(key, onePixel() + 5, 0));
    }
    if (switches.valueAxisAnnotation) {
        auto label = XJAxisLabelStyle::init();
        label->setTextColor(XJHealthAppTintColor());
        label->setFont(XJRoundedSystemFontOfSizeWeight(18, UXFontWeight::Semibold));
        label->setHorizontalAlignment(0);
        label->setVerticalAlignment(2);
        auto annotation = XJAxisAnnotationStyle::init();
        annotation->setLabelStyle(label);
        annotation->setNumberFormatter(XJIntegerChartNumberFormatter());
        // One annotation object goes on all three styles, so the value on the axis looks the same
        // whichever style is in use.
        for (const auto& presentation : {unhighlighted, highlighted, selected}) presentation->setAxisAnnotationStyle(annotation);
    }
    // The platform series orders its styles unselected, selected, highlighted.
    series->setPresentationStyles({unhighlighted, selected, highlighted});
    if (baseSeries) series->setYAxis(baseSeries->yAxis());
    series->setDataSource(_dataSourceForQuantityTypeTimeScope(
        XJQuantityType::quantityTypeForIdentifier(context == 1 ? XJQuantityTypeIdentifierRestingHeartRate
                                                               : XJQuantityTypeIdentifierWalkingHeartRateAverage),
        timeScope));
    return _wrapSeriesForBaseDisplayType(series, base, timeScope);
}

XJGraphSeriesDataSourceRef QVInteractiveChartHeartRateViewController::_dataSourceForQuantityTypeTimeScope(
    const XJObjectTypeRef& quantityType, XJTimeScope timeScope) {
    // A new source for each call, so the delegate that a waiting request sets on it does not
    // displace the delegate of a source already in a chart.
    auto source = XJCacheBackedChartSeriesDataSource::init();
    const auto displayType = quantityType ? profile()->displayTypeController()->displayTypeForObjectType(quantityType) : nullptr;
    if (displayType) source->setChartCache(profile()->dataCacheController()->interactiveChartsCacheForDisplayTypeTimeScope(displayType, timeScope));
    return source;
}

XJGraphSeriesDataSourceRef QVInteractiveChartHeartRateViewController::_dataSourceForContextTimeScope(XJHeartRateContext context,
                                                                                                  XJTimeScope timeScope) {
    // Contexts 0 to 2 read the profile's quantity caches and 3 to 6 the histogram caches kept
    // here. Any other gives null, which the data request answers at once with no points.
    switch (context) {
    case 0: return _dataSourceForQuantityTypeTimeScope(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), timeScope);
    case 1: return _dataSourceForQuantityTypeTimeScope(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierRestingHeartRate), timeScope);
    case 2: return _dataSourceForQuantityTypeTimeScope(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierWalkingHeartRateAverage), timeScope);
    case 3: case 4: case 5: case 6: return _heartRateHistogramSourceForContextTypeTimeScope(context, timeScope);
    default: return nullptr;
    }
}

std::shared_ptr<XJCacheBackedChartSeriesDataSource> QVInteractiveChartHeartRateViewController::_heartRateHistogramSourceForContextTypeTimeScope(
    XJHeartRateContext context, XJTimeScope timeScope) {
    // The source is new but its cache is shared: each user has its own delegate, while blocks
    // fetched for an overlay also serve a later data request, and the reverse.
    auto source = XJCacheBackedChartSeriesDataSource::init();
    source->setChartCache(_overlayChartCacheForContextTypeTimeScope(context, timeScope));
    return source;
}

XJChartCacheRef QVInteractiveChartHeartRateViewController::_overlayChartCacheForContextTypeTimeScope(XJHeartRateContext context,
                                                                                                   XJTimeScope timeScope) {
    // Context and scope together pick the entry, so context 3 at two scopes has two caches. A hit
    // returns the cache made earlier, with whatever it has already fetched.
    auto key = _QVInteractiveChartHeartRateOverlayKey::initWithContextTypeTimeScope(context, timeScope);
    if (auto it = overlayChartCaches_.find(key); it != overlayChartCaches_.end()) return it->second;
    auto histogram = XJHeartRateHistogramDataSource::initWithHealthStoreHeartRateContextStyleBaseDisplayTypeSpecificStartDateSpecificEndDateUserInfoCreationBlock(
        profile()->healthStore(), _dataSourceContextStyleForType(context),
        profile()->displayTypeController()->displayTypeWithIdentifier(QVHeartRateDisplayTypeIdentifier), std::nullopt, std::nullopt,
        [](const XJChartPoint& point) -> std::shared_ptr<KQObject> {
            // Attached to a chart point as its user info: a point reaching from 52 to 140 becomes
            // a range of 52 to 140 count/min.
            auto info = XJInteractiveChartRangePointData::initRange();
            info->setMinValue(KQValue(point.minYValue().doubleValue()));
            info->setMaxValue(KQValue(point.maxYValue().doubleValue()));
            info->setUnit("count/min");
            info->setRepresentsRange(true);
            return info;
        });
    auto cache = XJChartCache::init();
    cache->setDataSource(histogram);
    cache->setOperationManager(XJOutstandingFetchOperationManager::sharedOperationManager());
    // Stored before it is returned, so the next call with the same context and scope finds it. The
    // key can be moved because the lookup is over.
    overlayChartCaches_.emplace(std::move(key), cache);
    return cache;
}

void QVInteractiveChartHeartRateViewController::dataForHeartRateContextDateIntervalTimeScopeResultsHandler(
    XJHeartRateContext context, const KQDate& start, const KQDate& end, XJTimeScope timeScope, ResultsHandler handler) {
    // Callers may be on any queue: the work moves to the main queue when needed, because waiting_
    // and overlayChartCaches_ are used without a lock. Holding self keeps the chart alive until
    // the block has run.
    auto self = std::static_pointer_cast<QVInteractiveChartHeartRateViewController>(shared_from_this());
    // The dates arrive by reference but are captured by value, so the block may run after the
    // caller's own dates are gone.
    auto run = [self, context, start, end, timeScope, handler = std::move(handler)] {
        self->cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(context, timeScope, start, end, handler);
    };
    // On the main queue the work runs directly, so with cached data the handler is called before
    // this method returns. From elsewhere it is called later.
    if (KQQueue::main()->isCurrent())
        run();
    else
        KQQueue::main()->async(std::move(run));
}

void QVInteractiveChartHeartRateViewController::cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(
    XJHeartRateContext context, XJTimeScope timeScope, const KQDate& startDate, const KQDate& endDate, ResultsHandler completion) {
    auto source = _dataSourceForContextTimeScope(context, timeScope);
    if (!source) {
        completion({}, false, nullptr);
        return;
    }
    // A first try without waiting: if the whole span is cached, the completion has run by now and
    // no controller is needed.
    if (_deliverCachedDataFromSourceTimeScopeStartDateEndDateCompletion(*source, timeScope, startDate, endDate, completion)) return;
    auto self = std::static_pointer_cast<QVInteractiveChartHeartRateViewController>(shared_from_this());
    auto controller = _QVInteractiveChartHeartRateCachedDataController::initWithHeartRateViewControllerDataSourceTimeScopeStartDateEndDateCompletion(
        self, source, timeScope, startDate, endDate, std::move(completion));
    // The list keeps the controller while it waits. It is added before any block is requested, so
    // an update arriving during the request finds it listed and the later removal has an entry to
    // erase.
    waiting_.push_back(controller);
    controller->requestAndWaitForData();
}

bool QVInteractiveChartHeartRateViewController::_deliverCachedDataFromSourceTimeScopeStartDateEndDateCompletion(
    XJGraphSeriesDataSource& source, XJTimeScope timeScope, const KQDate& startDate, const KQDate& endDate,
    const ResultsHandler& completion) const {
    // Dates in blocks 10 and 12 need blocks 9 to 13 cached. One missing block gives false without
    // calling the completion, so a caller can try again later with the same arguments.
    const auto first = source.blockPathForXValueZoom(KQValue(startDate), timeScope);
    const auto last = source.blockPathForXValueZoom(KQValue(endDate), timeScope);
    // The extra block before the start matters because a point begun earlier can still reach into
    // the dates.
    const auto from = XJGraphSeriesBlockPath{first.index - 1, first.resolution};
    const auto to = XJGraphSeriesBlockPath{last.index + 1, first.resolution};
    for (auto path = from; path.index <= to.index; ++path.index)
        if (!source.hasCachedDataForBlockPathZoom(path, timeScope)) return false;
    // Each point whose span meets the dates, once: an hour or day of statistics begun before the start counts.
    completion(source.chartPointsFromXToXZoom(startDate.timeIntervalSinceReferenceDate(), endDate.timeIntervalSinceReferenceDate(), timeScope),
               true, nullptr);
    // True tells the caller that the completion has been called: the direct request then skips
    // waiting, and a waiting controller stops listening.
    return true;
}

void QVInteractiveChartHeartRateViewController::_removeControllerWaitingForData(
    const _QVInteractiveChartHeartRateCachedDataController& controller) {
    KQ_ASSERT_MSG(KQQueue::main()->isCurrent(), "Attempt to remove waiting cached data controller on a non-main thread");
    // Compared by address, so two waiting requests for the same dates stay distinct. A controller
    // that is not in the list changes nothing.
    std::erase_if(waiting_, [&](const auto& waiting) { return waiting.get() == &controller; });
}

double QVInteractiveChartHeartRateViewController::minimumHeightForChart() const {
    // Only these two screen classes have a minimum of their own; the rest keep the base chart's.
    if (UXDeviceHas4InchScreen()) return 280;
    if (UXDeviceHas4Point7InchScreen()) return 390;
    return QVInteractiveChartViewController::minimumHeightForChart();
}

XJAnnotationViewDataSourceRef QVInteractiveChartHeartRateViewController::makeAnnotationDataSource() {
    return makeAnnotationDataSourceWithMetrics(metricColors_);
}

void QVInteractiveChartHeartRateViewController::configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes,
                                                                                         XJTimeScope timeScope, int64_t stackOffset) {
    // A type alone in its stack gets selection switched back on, which undoes the false that an
    // overlay left on the heart-rate series. The axes are not touched in this case.
    if (displayTypes.size() == 1) {
        if (auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(displayTypes.front(), timeScope, stackOffset))
            series->setAllowsSelection(true);
        return;
    }
    std::vector<XJNumericAxisRef> axes;
    for (const auto& type : displayTypes) {
        auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(type, timeScope, stackOffset);
        // A type with no series at this scope adds no axis and is passed over.
        if (!series) continue;
        // An overlay shares the base series' axis, so the same axis can be listed twice.
        axes.push_back(series->yAxis());
        // With several types, touches must select the overlay's points and not those of the series
        // beneath it, so the overlay's series is the one left alone.
        if (type != overlayDisplayType_) series->setAllowsSelection(false);
    }
    if (primaryGraphViewController()) primaryGraphViewController()->graphView()->setAxesToShowSimultaneouslyStackOffset(axes, stackOffset);
}

UXColorRef QVInteractiveChartHeartRateViewController::lollipopAnnotationColor() {
    // A null overlay colour brings back the key colour. The last colour passed in counts even
    // after its overlay has gone.
    return currentOverlayColor_ ? currentOverlayColor_ : XJHealthKeyColor();
}

UXColorRef QVInteractiveChartHeartRateViewController::seriesSelectionLineColorForGraphView(XJGraphView&) {
    // Taken from the annotation's colour so that the selection line and the annotation match.
    return lollipopAnnotationColor();
}
