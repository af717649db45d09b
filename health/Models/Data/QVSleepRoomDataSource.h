#pragma once

// The model side of the sleep room: the three sleep contexts it charts (0
// duration, 1 bedtime consistency, 2 efficiency), the chart display types of
// each (all over one chart cache, filled by one sleep-analysis data source),
// the context items, the point user info of every charted night and the day
// detail view. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "health/Models/Data/QVSleepDetailView.h"
#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJChartCache.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"

class QVProfile;

class QVSleepRoomDataSource : public KQObject, public XJSampleTypeUpdateControllerObserver {
    KQ_CLASS(QVSleepRoomDataSource, KQObject)

public:
    using TitlesAndValues = std::function<void(std::vector<std::string>, std::vector<UXAttributedStringRef>)>;

    static std::shared_ptr<QVSleepRoomDataSource> initWithProfile(std::shared_ptr<QVProfile> profile);
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    uint64_t selectedContext() const { return selectedContext_; }

    void startObservingHealthStore();
    // Nil for a context outside 0 to 2; every call makes new display types.
    std::optional<std::vector<XJDisplayTypeRef>> displayTypesForContext(uint64_t context);
    std::optional<std::vector<XJDisplayTypeRef>> displayTypesForSelectedContext() { return displayTypesForContext(selectedContext_); }
    // An index past the contexts keeps the selection; answers the selected context.
    uint64_t selectContextAtIndex(uint64_t index);
    const XJSleepAnalysisDataSourceRef& sleepAnalysisDataSource();
    const XJChartCacheRef& chartCache();
    // Whether the cache was made yet (for tests).
    bool _hasChartCache() const { return chartCache_ != nullptr; }

    std::vector<XJDisplayTypeRef> durationDisplayType();
    std::vector<XJDisplayTypeRef> consistencyDisplayType();
    std::vector<XJDisplayTypeRef> efficiencyDisplayType();

    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController& controller,
                                                                          const XJObjectTypeRef& type,
                                                                          const std::vector<XJSampleRef>& samplesAdded,
                                                                          const std::vector<KQUUID>& objectsRemoved) override;

    // Only the sleep day is read; in bed before asleep.
    void _titlesAndValuesWithSleepDaySleepPeriodContextResult(const XJSleepDayRef& day, const XJSleepPeriodRef& period,
                                                              const XJSleepAnalysisDataSourceContextRef& context,
                                                              const TitlesAndValues& result) const;
    // One per process.
    static std::shared_ptr<KQDateComponentsFormatter> _durationFormatter();
    // How many duration formatters were made (for the benchmark).
    static int64_t _durationFormatterMadeCount();

    static std::vector<uint64_t> availableContextTypes() { return {0, 1, 2}; }
    static std::vector<XJDisplayTypeContextItemRef> contextItemsForTimeScopeSleepAnalysis(XJTimeScope timeScope,
                                                                                        const XJSleepAnalysisRef& analysis);
    static XJDisplayTypeContextItemRef sleepContextItemForContextTypeTimeScopeSleepAnalysis(uint64_t context, XJTimeScope timeScope,
                                                                                          const XJSleepAnalysisRef& analysis);
    static UXFontRef valueLabelFont();
    static UXFontRef unitLabelFont();
    // The context and range do not change the view.
    static std::shared_ptr<QVSleepDetailView> detailViewForContextTypeValueRangeSleepAnalysis(uint64_t context,
                                                                                            const XJValueRangeRef& range,
                                                                                            const XJSleepAnalysisRef& analysis);

    // The series and style helpers.
    static std::vector<XJLegendEntryRef> _genericAsleepInbedLegends();
    static std::shared_ptr<XJSleepDurationSeries> _generateDurationSeriesWithLegendEntries(std::vector<XJLegendEntryRef> entries);
    static std::shared_ptr<XJSleepPeriodSeries> _generateDailyTimePeriodSeriesWithLegendEntries(std::vector<XJLegendEntryRef> entries);
    static XJStrokeStyleRef _goalLineStrokeStyle();
    // Half the saturation; hue, brightness and alpha kept.
    static UXColorRef _lessSaturatedColorWithColor(const UXColorRef& color);
    static UXColorRef _inBedColor();
    static UXColorRef _asleepColor();
    static const std::vector<UXColorRef>& _inbedGradientColors();
    static const std::vector<UXColorRef>& _asleepGradientColors();

protected:
    QVSleepRoomDataSource() = default;

private:
    std::vector<XJDisplayTypeRef> _displayTypeWith(uint64_t context, const XJGraphSeriesRef& series, int64_t chartType,
                                                   XJInteractiveChartDataFormatterRef formatter);

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    uint64_t selectedContext_ = 1;
    XJSleepAnalysisDataSourceRef sleepAnalysisDataSource_;
    XJChartCacheRef chartCache_;
};
using QVSleepRoomDataSourceRef = std::shared_ptr<QVSleepRoomDataSource>;
