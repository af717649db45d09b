#pragma once

// The heart category's page: the category page with a context chart, the
// heart-rate chart over a strip of seven context items (all, resting,
// walking average, workouts, breathe, high and low events). Choosing an item
// overlays its context; its info button opens the context's page or its
// session list. Every zoom, scroll or stored-range change of a context type
// starts a context query; only the latest query's results are applied.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHeartRateQueryUtility.h"

class QVInteractiveChartHeartRateViewController;
class QVHeartRateSessionListViewController;

// The heart-rate context a display type stands for: 95 resting, 97 walking
// average, 101 high and 105 low events; every other type all heart rate.
XJHeartRateContext qv_heartRateDisplayTypeContext(const XJDisplayType& displayType);

class QVHeartRoomViewController : public QVZeroruZataCategoryViewController,
                                  public XJDisplayTypeContextViewDelegate,
                                  public QVInteractiveChartViewObserver,
                                  public QVPreferredDisplayTypeSelecting {
    KQ_CLASS(QVHeartRoomViewController, QVZeroruZataCategoryViewController)

public:
    static constexpr int64_t kHeartCategory = XJDisplayCategoryIdentifierHeart;

    static std::shared_ptr<QVHeartRoomViewController> initWithProfileDisplayDate(std::shared_ptr<QVProfile> profile,
                                                                                std::optional<KQDate> displayDate);
    std::string description() const override;
    void viewDidLoad() override;
    void setupHeartChartViewController();

    std::vector<XJHeartRateDisplayTypeContextResultRef> defaultHeartRateContextResults() const;
    void setHeartRateContextResults(std::vector<XJHeartRateDisplayTypeContextResultRef> results);
    void _showChartRowIfNecessary() override;
    bool _shouldShowChartSection() const override;
    void applyPreferredDisplayType();
    void selectContextItemAtIndexAnimated(int64_t index, bool animated);
    std::vector<XJDisplayTypeContextItemRef> contextItemsFromDisplayTypeContextResults(
        const std::vector<XJHeartRateDisplayTypeContextResultRef>& results) const;
    void updateChartForCurrentlySelectedOverlay();

    std::optional<std::string> titleForDisplayTypeContextResult(const XJHeartRateDisplayTypeContextResult& result) const;
    std::string valueForDisplayTypeContextResult(const XJHeartRateDisplayTypeContextResult& result) const;
    static bool infoButtonHiddenForTimeScopeContextResult(XJTimeScope timeScope, const XJHeartRateDisplayTypeContextResult& result);
    std::optional<std::string> dateStringForContextResult(const XJHeartRateDisplayTypeContextResult& result) const;
    XJDisplayTypeRef _displayTypeForContext(XJHeartRateContext context) const;

    // The completion runs once, on the main queue, whatever happens.
    void fetchContextItemsIfNeededWithDateIntervalCompletion(KQDate start, KQDate end, std::function<void()> completion);
    std::shared_ptr<QVHeartRateSessionListViewController> pushControllerForSessionTypeTitle(int64_t sessionType, const std::string& title);

    void displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView& view, int64_t index) override;
    void contextViewDidTapOnInfoButtonAtIndex(XJDisplayTypeContextView& view, int64_t index) override;
    void contextViewDidTapOnInfoButtonAtIndex(int64_t index);
    void didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope fromZoom, XJTimeScope toZoom, const XJValueRangeRef& range) override;
    void didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef& range, int64_t changeContext) override;
    void sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController& controller,
                                                         const std::map<std::string, XJValueRangeRef>& changed) override;

    static std::vector<XJObjectTypeRef> _chartedHeartRateTypes();
    static std::vector<XJObjectTypeRef> _allContextSampleTypes();

    const XJDisplayTypeRef& preferredSelectedDisplayType() const { return preferred_; }
    void setPreferredSelectedDisplayType(const XJDisplayTypeRef& displayType) override { preferred_ = displayType; }
    const std::vector<XJHeartRateDisplayTypeContextResultRef>& heartRateContextResults() const { return results_; }
    const std::vector<XJDisplayTypeContextItemRef>& heartRateContextItems() const { return items_; }
    void setHeartRateContextItems(std::vector<XJDisplayTypeContextItemRef> items) { items_ = std::move(items); }
    const XJHeartRateQueryUtilityRef& heartRateQueryUtility() const { return queryUtility_; }
    void setHeartRateQueryUtility(XJHeartRateQueryUtilityRef utility) { queryUtility_ = std::move(utility); }
    // Only the query of this identifier may hand its results to the room.
    const KQUUID& heartRateQueryUUID() const { return queryUUID_; }
    void setHeartRateQueryUUID(const KQUUID& uuid) { queryUUID_ = uuid; }
    XJTimeScope currentHeartChartTimeScope() const { return timeScope_; }
    void setCurrentHeartChartTimeScope(XJTimeScope scope) { timeScope_ = scope; }
    const std::optional<std::pair<KQDate, KQDate>>& currentHeartChartDateInterval() const { return interval_; }
    void setCurrentHeartChartDateInterval(std::optional<std::pair<KQDate, KQDate>> interval) { interval_ = interval; }
    int64_t currentSelectedContextIndex() const { return selectedIndex_; }
    void setCurrentSelectedContextIndex(int64_t index) { selectedIndex_ = index; }
    // The date the heart chart opens on; read when the view loads.
    const std::optional<KQDate>& displayDate() const { return displayDate_; }
    void setDisplayDate(std::optional<KQDate> date) { displayDate_ = std::move(date); }
    std::shared_ptr<QVInteractiveChartHeartRateViewController> heartChart() const;

protected:
    QVHeartRoomViewController() = default;

private:
    std::shared_ptr<QVHeartRoomViewController> _self();
    std::shared_ptr<XJDisplayTypeContextView> _contextView() const;
    void _queryCurrentIntervalThenSelect(bool refreshOverlay);

    XJDisplayTypeRef preferred_;
    std::vector<XJHeartRateDisplayTypeContextResultRef> results_;
    std::vector<XJDisplayTypeContextItemRef> items_;
    XJHeartRateQueryUtilityRef queryUtility_;
    KQUUID queryUUID_;
    XJTimeScope timeScope_ = 0;
    std::optional<std::pair<KQDate, KQDate>> interval_;
    int64_t selectedIndex_ = 0;
    std::optional<KQDate> displayDate_;
};
using QVHeartRoomViewControllerRef = std::shared_ptr<QVHeartRoomViewController>;
