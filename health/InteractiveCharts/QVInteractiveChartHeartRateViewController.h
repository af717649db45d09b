/*
 * Extends the general interactive chart with heart-rate overlays and a query interface, and
 * declares two helper classes that the chart keeps in its own containers. A data request names a
 * context, a time scope and an interval; the chart finds a data source for the first two and tries
 * to deliver. A request that has to wait becomes a controller in the chart's waiting list, which
 * listens to its source until the points can be handed over. Ownership runs one way: the chart
 * holds the controllers strongly, and they point back weakly. Overlay chart caches live in a map
 * whose keys compare by content.
 */
#pragma once

// The heart-rate chart: the heart-rate series with at most one overlay on
// stack 0 for a heart-rate context (a reference line for resting and
// walking-average rates, a distribution for workouts, breathe sessions and
// high and low events). It also answers a context's points over an interval,
// at once from cached blocks or after they arrive. Main thread only; query
// requests from other queues are moved to the main queue.

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "platform/kits/healthinterface/charts/XJHeartRateCharts.h"

// Declared by name alone because it appears below just as the type argument of a shared pointer;
// code that makes or uses such an object needs the full definition.
class XJCacheBackedChartSeriesDataSource;
// The waiting controller below points to the chart, and the chart's members name the controller,
// so one of the two has to be declared ahead.
class QVInteractiveChartHeartRateViewController;

inline constexpr int64_t QVHeartRateDisplayTypeIdentifier = 6;
inline constexpr int64_t QVRestingHeartRateDisplayTypeIdentifier = 95;
inline constexpr int64_t QVWalkingHeartRateAverageDisplayTypeIdentifier = 97;

// The key of a per-context chart cache.
class _QVInteractiveChartHeartRateOverlayKey : public KQObject {
    KQ_CLASS(_QVInteractiveChartHeartRateOverlayKey, KQObject)

public:
    // The constructor is protected and there are no setters, so a key gets its two values here and
    // keeps them. That matters once it sits in a hash map, where a changed key could no longer be
    // found.
    static std::shared_ptr<_QVInteractiveChartHeartRateOverlayKey> initWithContextTypeTimeScope(int64_t contextType, int64_t timeScope);
    int64_t contextType() const { return contextType_; }
    int64_t timeScope() const { return timeScope_; }
    // KeyEqual relies on this and KeyHash on hash(): keys that are equal here must also hash
    // alike, or a lookup would miss its entry.
    bool isEqual(const KQObject& other) const override;
    // Exclusive or ignores which value came from which field: context 3 with scope 5 gives 6, and
    // so does context 5 with scope 3, while two equal values give 0. Such collisions are allowed,
    // because isEqual tells the keys apart.
    uint64_t hash() const override { return uint64_t(contextType_ ^ timeScope_); }
    // Makes a separate object with the same two values; it does not share this one.
    std::shared_ptr<KQObject> copy() const override { return initWithContextTypeTimeScope(contextType_, timeScope_); }

protected:
    _QVInteractiveChartHeartRateOverlayKey() = default;

private:
    int64_t contextType_ = 0;
    int64_t timeScope_ = 0;
};
using _QVInteractiveChartHeartRateOverlayKeyRef = std::shared_ptr<_QVInteractiveChartHeartRateOverlayKey>;

// One request waiting for its blocks: on each cache update it tries the
// delivery again and, once it delivered, leaves the chart's waiting list.
class _QVInteractiveChartHeartRateCachedDataController : public KQObject, public XJGraphSeriesDataSourceDelegate {
    KQ_CLASS(_QVInteractiveChartHeartRateCachedDataController, KQObject)

public:
    static std::shared_ptr<_QVInteractiveChartHeartRateCachedDataController> initWithHeartRateViewControllerDataSourceTimeScopeStartDateEndDateCompletion(
        const std::shared_ptr<QVInteractiveChartHeartRateViewController>& chart, XJGraphSeriesDataSourceRef dataSource,
        XJTimeScope timeScope, KQDate startDate, KQDate endDate, XJHeartRateQueryHandler::ResultsHandler completion);
    void requestAndWaitForData();
    void dataSourceDidUpdateCache(XJGraphSeriesDataSource& dataSource) override;
    // Null once the chart has been destroyed, so the result has to be tested before use.
    std::shared_ptr<QVInteractiveChartHeartRateViewController> heartRateViewController() const { return chart_.lock(); }
    const XJGraphSeriesDataSourceRef& dataSource() const { return dataSource_; }
    XJTimeScope timeScope() const { return timeScope_; }
    const KQDate& startDate() const { return startDate_; }
    const KQDate& endDate() const { return endDate_; }

protected:
    _QVInteractiveChartHeartRateCachedDataController() = default;

private:
    // Weak because the chart's waiting list owns this controller; a strong pointer back would make
    // a cycle that keeps both alive.
    std::weak_ptr<QVInteractiveChartHeartRateViewController> chart_;
    XJGraphSeriesDataSourceRef dataSource_;
    XJTimeScope timeScope_ = 0;
    // Held by value, like the scope and the completion, because the delivery can come long after
    // the call that made the request has returned.
    KQDate startDate_, endDate_;
    XJHeartRateQueryHandler::ResultsHandler completion_;
    bool delivered_ = false;
};
using _QVInteractiveChartHeartRateCachedDataControllerRef = std::shared_ptr<_QVInteractiveChartHeartRateCachedDataController>;

// One object plays three parts: it is the chart, it can be registered as an observer of
// visible-range and new-data events, and it can be handed out as the handler for heart-rate
// queries.
class QVInteractiveChartHeartRateViewController : public QVInteractiveChartViewController,
                                                  public QVInteractiveChartViewObserver,
                                                  public XJHeartRateQueryHandler {
    KQ_CLASS(QVInteractiveChartHeartRateViewController, QVInteractiveChartViewController)

public:
    // Passed through _timeScopesWithOptions, these flags give Hour, Day, Week, Month and Year: the
    // hour scope is asked for and the year scope is not switched off. Automatic autoscale is not
    // switched off either.
    static constexpr QVInteractiveChartOptions kOptions = QVInteractiveChartOptionNoCurrentValue | QVInteractiveChartOptionHourTimeScope;

    static std::shared_ptr<QVInteractiveChartHeartRateViewController> initWithProfileInitialXValue(std::shared_ptr<QVProfile> profile,
                                                                                                  KQValue initialXValue);
    // Where a chart has a fixed range, the base class picks the scope from that range and centres
    // on its middle, whatever anchor date it is given.
    static std::shared_ptr<QVInteractiveChartHeartRateViewController> initWithFixedRangeProfileInitialXValue(
        XJValueRangeRef fixedRange, std::shared_ptr<QVProfile> profile, KQValue initialXValue);

    // Replaces the overlay as a whole; the dates have no effect.
    void overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(XJHeartRateContext context, XJTimeScope timeScope,
                                                                       const KQDate& startDate, const KQDate& endDate,
                                                                       UXColorRef overlayColor);
    void dataForHeartRateContextDateIntervalTimeScopeResultsHandler(XJHeartRateContext context, const KQDate& start, const KQDate& end,
                                                                   XJTimeScope timeScope, ResultsHandler handler) override;
    void cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(XJHeartRateContext context, XJTimeScope timeScope,
                                                                          const KQDate& startDate, const KQDate& endDate,
                                                                          ResultsHandler completion);

    double minimumHeightForChart() const override;
    XJAnnotationViewDataSourceRef makeAnnotationDataSource() override;
    void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes, XJTimeScope timeScope,
                                                   int64_t stackOffset) override;
    UXColorRef lollipopAnnotationColor() override;
    UXColorRef seriesSelectionLineColorForGraphView(XJGraphView& graphView) override;

    // No value means that no colours are set, which is a different state from a list that is set
    // but empty.
    const std::optional<std::vector<UXColorRef>>& annotationDataSourceMetricColors() const { return metricColors_; }
    void setAnnotationDataSourceMetricColors(std::optional<std::vector<UXColorRef>> colors) { metricColors_ = std::move(colors); }
    const XJDisplayTypeRef& overlayDisplayType() const { return overlayDisplayType_; }
    const UXColorRef& currentOverlayColor() const { return currentOverlayColor_; }
    // Counts distinct pairs of context and scope, since equal keys share one entry: two contexts
    // at three scopes each make at most six.
    size_t overlayChartCacheCount() const { return overlayChartCaches_.size(); }
    // This refers to the live list, which shrinks as requests are delivered. Code that loops over
    // it while a delivery can happen needs a copy.
    const std::vector<_QVInteractiveChartHeartRateCachedDataControllerRef>& cachedDataControllersWaitingForData() const {
        return waiting_;
    }

    // 0 for contexts without a histogram style.
    static int64_t _dataSourceContextStyleForType(XJHeartRateContext context);
    XJGraphSeriesDataSourceRef _dataSourceForContextTimeScope(XJHeartRateContext context, XJTimeScope timeScope);
    XJChartCacheRef _overlayChartCacheForContextTypeTimeScope(XJHeartRateContext context, XJTimeScope timeScope);
    // Delivers and answers true when the blocks around the interval are cached.
    bool _deliverCachedDataFromSourceTimeScopeStartDateEndDateCompletion(XJGraphSeriesDataSource& source, XJTimeScope timeScope,
                                                                         const KQDate& startDate, const KQDate& endDate,
                                                                         const ResultsHandler& completion) const;
    // The list may hold the last strong pointer to the controller, so removing the entry can
    // destroy it. A controller that passes itself in must hold a pointer to itself if it touches
    // its members afterwards.
    void _removeControllerWaitingForData(const _QVInteractiveChartHeartRateCachedDataController& controller);

protected:
    QVInteractiveChartHeartRateViewController() = default;

private:
    // Hashes the key's content. The standard hash of a shared pointer uses the address, so a key
    // made anew for a lookup would not find the entry stored under an equal key. The pointer is
    // dereferenced without a test, so a null key is not allowed.
    struct KeyHash {
        size_t operator()(const _QVInteractiveChartHeartRateOverlayKeyRef& key) const { return key->hash(); }
    };
    // Goes with KeyHash: it compares the two keys by content, not by address, and needs both to be
    // non-null.
    struct KeyEqual {
        bool operator()(const _QVInteractiveChartHeartRateOverlayKeyRef& a, const _QVInteractiveChartHeartRateOverlayKeyRef& b) const {
            return a->isEqual(*b);
        }
    };
    static std::shared_ptr<QVInteractiveChartHeartRateViewController> _make(std::shared_ptr<QVProfile> profile, KQValue initialXValue,
                                                                            XJValueRangeRef fixedRange);
    XJDisplayTypeRef _baseHeartRateDisplayType() const;
    // The override dates have no effect: the distribution covers what the chart shows.
    XJDisplayTypeRef _buildHeartRateDistributionDisplayTypeForContextTimeScopeOverrideStartDateOverrideEndDateOverlayColor(
        XJHeartRateContext context, XJTimeScope timeScope, std::optional<KQDate> overrideStartDate,
        std::optional<KQDate> overrideEndDate, const UXColorRef& color);
    XJDisplayTypeRef _buildReferenceValueDisplayTypeForContextTimeScopeOverlayColor(XJHeartRateContext context, XJTimeScope timeScope,
                                                                                   const UXColorRef& color);
    XJDisplayTypeRef _wrapSeriesForBaseDisplayType(XJGraphSeriesRef series, const XJDisplayTypeRef& base, XJTimeScope timeScope) const;
    std::shared_ptr<XJCacheBackedChartSeriesDataSource> _heartRateHistogramSourceForContextTypeTimeScope(XJHeartRateContext context,
                                                                                                         XJTimeScope timeScope);
    // A cache-backed source of the profile's display type for the quantity type.
    XJGraphSeriesDataSourceRef _dataSourceForQuantityTypeTimeScope(const XJObjectTypeRef& quantityType, XJTimeScope timeScope);

    std::optional<std::vector<UXColorRef>> metricColors_;
    XJDisplayTypeRef overlayDisplayType_;
    UXColorRef currentOverlayColor_;
    std::unordered_map<_QVInteractiveChartHeartRateOverlayKeyRef, XJChartCacheRef, KeyHash, KeyEqual> overlayChartCaches_;
    // These strong pointers keep the waiting controllers alive between the request and the cache
    // update that answers it.
    std::vector<_QVInteractiveChartHeartRateCachedDataControllerRef> waiting_;
};
using QVInteractiveChartHeartRateViewControllerRef = std::shared_ptr<QVInteractiveChartHeartRateViewController>;
