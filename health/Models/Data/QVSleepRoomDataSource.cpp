/*
 * Turns sleep analyses into chart display types, context items and a day summary view. A request
 * for a display type builds a fresh styled series and attaches it to a chart cache that is made on
 * first use and then shared. That cache is filled by a sleep-analysis data source whose callback
 * comes back here to write the titles and values of a charted night. Health store updates only
 * invalidate the cache, and they arrive only once startObservingHealthStore has been called. The
 * context items and the summary view take no part in this: they are static and computed from the
 * analysis handed in.
 */
#include "health/Models/Data/QVSleepRoomDataSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVSleepChartViewController.h"
#include "health/Models/Data/QVSleepDetailDataSources.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"
#include "platform/kits/healthinterface/charts/XJChartingRuleSwitches.h"
#include "platform/ui/UXColorHSBA.h"

KQ_REGISTER_CLASS(QVSleepRoomDataSource)

namespace {
// Given to each display type that _displayTypeWith makes, so the three contexts carry the same
// code.
constexpr int64_t kSleepDataTypeCode = 63;
// Raised only inside the one-time initializer of _durationFormatter, so it reads 0 before the
// formatter is first used and 1 afterwards.
std::atomic<int64_t> durationFormattersMade{0};

// Takes the first colour from index 0 and the second from index 1; at() throws if the list has
// fewer than two, and further entries are ignored. With paler set, both colours pass through
// _lessSaturatedColorWithColor, which is how the highlighted fills are derived from the default
// ones.
std::shared_ptr<XJGradientFillStyle> gradient(const std::vector<UXColorRef>& colors, bool paler) {
    auto fill = XJGradientFillStyle::init();
    const auto take = [paler](const UXColorRef& c) { return paler ? QVSleepRoomDataSource::_lessSaturatedColorWithColor(c) : c; };
    fill->setFirstColor(take(colors.at(0)));
    fill->setSecondColor(take(colors.at(1)));
    return fill;
}

}  // namespace

// The profile must not be null, since its health store is read right away. That read goes through
// the field because the parameter is empty after the move.
std::shared_ptr<QVSleepRoomDataSource> QVSleepRoomDataSource::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVSleepRoomDataSource> source(new QVSleepRoomDataSource());
    source->selectedContext_ = 1;
    source->profile_ = std::move(profile);
    source->unitController_ = XJUnitPreferenceController::initWithHealthStore(source->profile_->healthStore());
    return source;
}

// Separate from initWithProfile, so a new source gets no updates until this is called.
// Registration hands over a shared pointer to this object, which therefore has to be owned by a
// shared_ptr already.
void QVSleepRoomDataSource::startObservingHealthStore() {
    profile_->updateController()->addObserverForType(std::static_pointer_cast<QVSleepRoomDataSource>(shared_from_this()),
                                                     XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis));
}

void QVSleepRoomDataSource::updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&,
                                                                                          const XJObjectTypeRef&,
                                                                                          const std::vector<XJSampleRef>&,
                                                                                          const std::vector<KQUUID>&) {
    // The arguments are not looked at: an update of whatever size drops the cached data. The cache
    // object itself stays, so series already attached to it remain connected. If no chart has
    // asked for a cache yet there is nothing stale, and none is made here.
    if (chartCache_) chartCache_->invalidate();
}

std::optional<std::vector<XJDisplayTypeRef>> QVSleepRoomDataSource::displayTypesForContext(uint64_t context) {
    switch (context) {
        case 0: return durationDisplayType();
        case 1: return consistencyDisplayType();
        case 2: return efficiencyDisplayType();
        default: return std::nullopt;
    }
}

// The index is a position in availableContextTypes, and the value found there becomes the
// selection. With the list {0, 1, 2} position and value coincide, so index 2 selects context 2;
// reordering the list would part them.
uint64_t QVSleepRoomDataSource::selectContextAtIndex(uint64_t index) {
    const auto contexts = availableContextTypes();
    if (index < contexts.size()) selectedContext_ = contexts[index];
    return selectedContext_;
}

// Made on first use and kept. The returned reference is to the field, so it must not outlive this
// object.
const XJSleepAnalysisDataSourceRef& QVSleepRoomDataSource::sleepAnalysisDataSource() {
    if (sleepAnalysisDataSource_) return sleepAnalysisDataSource_;
    sleepAnalysisDataSource_ =
        XJSleepAnalysisDataSource::initWithDisplayTypeHealthStore(profile_->displayTypeController()->displayTypeWithIdentifier(58),
                                                                  profile_->healthStore());
    // The data source is owned by this object and keeps the block, so a strong capture would form
    // a cycle and neither would be freed.
    std::weak_ptr<QVSleepRoomDataSource> weak = std::static_pointer_cast<QVSleepRoomDataSource>(shared_from_this());
    sleepAnalysisDataSource_->setUserInfoCreationBlock(
        [weak](const XJSleepDayRef& day, const XJSleepPeriodRef& period, const XJSleepAnalysisDataSourceContextRef& context) {
            // Made before the lock, so the block answers an empty info, not null, when this object
            // is already gone.
            auto info = XJSleepChartPointUserInfo::init();
            if (auto self = weak.lock()) {
                info->setDate(day->endDate());
                // The result callback runs before this call returns, which is what makes it sound
                // to capture info by reference. It would have to be captured by value if the
                // titles were ever delivered later.
                self->_titlesAndValuesWithSleepDaySleepPeriodContextResult(
                    day, period, context, [&info](std::vector<std::string> titles, std::vector<UXAttributedStringRef> values) {
                        info->setTitles(std::move(titles));
                        info->setValues(std::move(values));
                    });
                info->setSleepDay(day);
            }
            return info;
        });
    return sleepAnalysisDataSource_;
}

// The first call also creates the sleep-analysis data source. Later calls answer the same cache,
// so one invalidation covers the charts of all three contexts.
const XJChartCacheRef& QVSleepRoomDataSource::chartCache() {
    if (chartCache_) return chartCache_;
    chartCache_ = XJChartCache::init();
    chartCache_->setDataSource(sleepAnalysisDataSource());
    chartCache_->setOperationManager(XJOutstandingFetchOperationManager::sharedOperationManager());
    return chartCache_;
}

// Calls result exactly once, before returning. A null day, or one without a duration above the
// threshold, yields two empty lists.
void QVSleepRoomDataSource::_titlesAndValuesWithSleepDaySleepPeriodContextResult(const XJSleepDayRef& day, const XJSleepPeriodRef&,
                                                                                const XJSleepAnalysisDataSourceContextRef&,
                                                                                const TitlesAndValues& result) const {
    std::vector<std::string> titles;
    std::vector<UXAttributedStringRef> values;
    // Pushes to both lists together, so titles[i] belongs to values[i]. A duration the formatter
    // can't write becomes an empty string; skipping it would shift the later pairs.
    const auto add = [&](const char* key, double seconds) {
        titles.push_back(KQLocalizedUppercaseString(QVLocalizedString(key)));
        values.push_back(UXAttributedString::initWithString(_durationFormatter()->stringFromTimeInterval(seconds).value_or("")));
    };
    // Each duration is tested on its own against the threshold, so rounding residue gives no row.
    // A night with 28800 seconds in bed and 0 asleep yields the in-bed row alone.
    if (day && day->inBedDuration() > QVSleepDurationEpsilon) add("TIME_IN_BED_HEADER", day->inBedDuration());
    if (day && day->asleepDuration() > QVSleepDurationEpsilon) add("TIME_ASLEEP_HEADER", day->asleepDuration());
    result(std::move(titles), std::move(values));
}

// The static local is initialized once, even with concurrent first calls. Callers share the one
// mutable formatter, so changing its settings anywhere changes them for everyone. With hours and
// minutes allowed, 27000 seconds is written as 7 hours and 30 minutes in the brief style.
std::shared_ptr<KQDateComponentsFormatter> QVSleepRoomDataSource::_durationFormatter() {
    static const auto formatter = [] {
        ++durationFormattersMade;
        auto made = KQDateComponentsFormatter::init();
        made->setUnitsStyle(KQDateComponentsFormatterUnitsStyle::Brief);
        made->setAllowedUnits(KQCalendarUnitHour | KQCalendarUnitMinute);
        return made;
    }();
    return formatter;
}

int64_t QVSleepRoomDataSource::_durationFormatterMadeCount() { return durationFormattersMade.load(); }

// ---- context items

std::vector<XJDisplayTypeContextItemRef> QVSleepRoomDataSource::contextItemsForTimeScopeSleepAnalysis(XJTimeScope timeScope,
                                                                                                    const XJSleepAnalysisRef& analysis) {
    std::vector<XJDisplayTypeContextItemRef> items;
    // Items come out in the order of availableContextTypes, so an item's position is a valid
    // argument to selectContextAtIndex.
    for (uint64_t context : availableContextTypes())
        items.push_back(sleepContextItemForContextTypeTimeScopeSleepAnalysis(context, timeScope, analysis));
    return items;
}

XJDisplayTypeContextItemRef QVSleepRoomDataSource::sleepContextItemForContextTypeTimeScopeSleepAnalysis(uint64_t context,
                                                                                                      XJTimeScope timeScope,
                                                                                                      const XJSleepAnalysisRef& given) {
    // A null analysis is replaced by the empty one, because the cases below dereference it without
    // a check. A context outside 0 to 2 still gets an item with the colours set, but without title
    // or value.
    const XJSleepAnalysisRef analysis = given ? given : XJSleepAnalysis::emptyAnalysis();
    auto item = XJDisplayTypeContextItem::init();
    item->setInfoHidden(true);
    item->setMetricColors(XJUIMetricColors::defaultContextViewColors());
    item->setSelectedMetricColors(XJUIMetricColors::sleepColors());
    const bool day = timeScope == XJTimeScopeDay;
    switch (context) {
        case 0: {
            // One flag picks both the title and the number, so they can't disagree. With an
            // average of 0 asleep and 28800 seconds in bed, the item carries the in-bed title and
            // 8 hours.
            const bool asleep = analysis->averageTimeAsleep() > 0;
            if (day) item->setTitle(QVLocalizedString(asleep ? "TIME_ASLEEP_CONTEXT_BUTTON_TITLE_DAY_SCOPE" : "TIME_IN_BED_CONTEXT_BUTTON_TITLE_DAY_SCOPE"));
            else item->setTitle(QVLocalizedString(asleep ? "TIME_ASLEEP_CONTEXT_BUTTON_TITLE" : "TIME_IN_BED_CONTEXT_BUTTON_TITLE"));
            // The text goes into the attributed value, which sets numbers and units in two fonts.
            // The plain value is cleared and the unit left empty because the units are already
            // part of that string.
            item->setValue(std::nullopt);
            item->setAttributedValue(XJTimePeriodStringWithFonts(valueLabelFont(), unitLabelFont(),
                                                                 asleep ? analysis->averageTimeAsleep() : analysis->averageTimeInBed(), 2));
            item->setUnit(std::string());
            break;
        }
        case 1: {
            item->setTitle(QVLocalizedString("BEDTIME_CONSISTENCY_CONTEXT_BUTTON_TITLE"));
            if (day) {
                const auto& days = analysis->sleepDays();
                // Only the first day counts in day scope. The tests run left to right, so front()
                // is never called on an empty list; no days, or a day without a primary period,
                // reads as irregular.
                const bool regular = !days.empty() && days.front()->primarySleepPeriod() && days.front()->primarySleepPeriod()->isConsistent();
                item->setValue(QVLocalizedString(regular ? "BEDTIME_CONSISTENCY_REGULAR" : "BEDTIME_CONSISTENCY_IRREGULAR"));
            } else {
                // Consistent days out of the days in the analysis, such as "5 of 7". The casts
                // match the %ld specifiers, which take a long.
                item->setValue(KQFormat("%ld of %ld", static_cast<long>(analysis->consistencyCount()),
                                        static_cast<long>(analysis->sleepDays().size())));
            }
            item->setUnit(std::string());
            break;
        }
        case 2:
            item->setTitle(QVLocalizedString(day ? "EFFICIENCY_CONTEXT_BUTTON_TITLE_DAY_SCOPE" : "EFFICIENCY_CONTEXT_BUTTON_TITLE"));
            // Without asleep samples the no-data text is shown in place of a percentage, so
            // missing data doesn't look like a measured efficiency.
            item->setValue(analysis->containsAsleepSamples() ? KQLocalizedPercentString(analysis->averageEfficiency())
                                                             : QVLocalizedString("EFFICIENCY_CONTEXT_BUTTON_VALUE_NO_DATA"));
            break;
        default: break;
    }
    return item;
}

UXFontRef QVSleepRoomDataSource::valueLabelFont() { return XJRoundedSystemFontOfSizeWeight(25, UXFontWeight::Medium); }

UXFontRef QVSleepRoomDataSource::unitLabelFont() { return XJRoundedSystemFontOfSizeWeight(16, UXFontWeight::Medium); }

std::shared_ptr<QVSleepDetailView> QVSleepRoomDataSource::detailViewForContextTypeValueRangeSleepAnalysis(uint64_t,
                                                                                                        const XJValueRangeRef&,
                                                                                                        const XJSleepAnalysisRef& analysis) {
    // The summary source decides the layout and this method only copies it out, row by row. Rows
    // may differ in their number of columns.
    auto summary = QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(analysis);
    std::vector<std::vector<QVSleepDetailSectionRef>> rows;
    for (int64_t row = 0; row < summary->numberOfRows(); ++row) {
        std::vector<QVSleepDetailSectionRef> sections;
        for (int64_t column = 0; column < summary->numberOfColumnsForRow(row); ++column) {
            auto section = summary->detailSectionForRowColumn(row, column);
            // The data source interface permits nil for an empty cell, but here each cell within
            // the reported counts has to be filled.
            KQ_ASSERT_MSG(section != nullptr, "Sleep data sections should never be nil");
            sections.push_back(std::move(section));
        }
        rows.push_back(std::move(sections));
    }
    return QVSleepDetailView::initWithMainSectionDetailSections(summary->mainSection(), rows);
}

// ---- display types and series

std::vector<XJDisplayTypeRef> QVSleepRoomDataSource::_displayTypeWith(uint64_t, const XJGraphSeriesRef& series, int64_t chartType,
                                                                      XJInteractiveChartDataFormatterRef formatter) {
    // Each display type gets its own series source, but they all sit on the one shared cache.
    auto source = XJCacheBackedChartSeriesDataSource::init();
    source->setChartCache(chartCache());
    series->setDataSource(source);
    // The cast is unchecked, so the series passed in must really be an XJSleepSeries. The callers
    // here pass the duration and period series; another kind of series would be undefined
    // behaviour.
    auto sleep = std::static_pointer_cast<XJSleepSeries>(series);
    sleep->setGoalLineStokeStyle(_goalLineStrokeStyle());
    // The chart type travels with the series, not with the cache, which the contexts share.
    // Callers pass the same number as for the context: 0, 1 or 2.
    sleep->setContext(XJSleepAnalysisDataSourceContext::sleepAnalysisDataSourceContextWithChartType(chartType));
    auto type = QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
        series, "", "", std::move(formatter), kSleepDataTypeCode);
    type->setColor(xj_sleepKeyColor());
    return {type};
}

// Efficiency uses the same kind of series; what sets duration apart is chart type 0, the label
// dimension on its axis and values written as time periods.
std::vector<XJDisplayTypeRef> QVSleepRoomDataSource::durationDisplayType() {
    auto axis = XJSleepUtilities::verticalNumericalAxis();
    axis->setLabelDimension(XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(
        0, profile_->displayTypeController()->displayTypeWithIdentifier(90), unitController_));
    auto series = _generateDurationSeriesWithLegendEntries(_genericAsleepInbedLegends());
    series->setYAxis(axis);
    return _displayTypeWith(0, series, 0, XJInteractiveChartTimePeriodFormatter::init());
}

std::vector<XJDisplayTypeRef> QVSleepRoomDataSource::consistencyDisplayType() {
    auto axis = XJSleepUtilities::verticalNumericalAxis();
    axis->setMaximumLabelCount(8);
    axis->setLabelDimension(XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(
        0, profile_->displayTypeController()->displayTypeWithIdentifier(58), unitController_));
    auto series = _generateDailyTimePeriodSeriesWithLegendEntries(_genericAsleepInbedLegends());
    series->setYAxis(axis);
    // Only this chart gets a scaling rule of its own here; the other two keep what their series
    // starts with. The bounds are passed as 64-bit integer values running from 0 to 90000.
    auto rule = XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(14400, {});
    rule->setAxisBounds(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(int64_t(0)), KQValue(int64_t(90000))));
    rule->setPortraitPrettyNumberRule(3);
    series->setAxisScalingRule(rule);
    return _displayTypeWith(1, series, 1, QVSleepAnalysisInteractiveChartDataFormatter::init());
}

// Reuses the duration series with its fills and legends. Chart type 2 and the plain number
// formatter make it the efficiency chart, and its axis gets no label dimension here.
std::vector<XJDisplayTypeRef> QVSleepRoomDataSource::efficiencyDisplayType() {
    auto axis = XJSleepUtilities::verticalNumericalAxis();
    auto series = _generateDurationSeriesWithLegendEntries(_genericAsleepInbedLegends());
    series->setYAxis(axis);
    return _displayTypeWith(2, series, 2, XJInteractiveChartNumberFormatter::init());
}

// In bed comes first, then asleep. The dot colours are the bottom colours of the matching
// gradients, so the legend agrees with the bars.
std::vector<XJLegendEntryRef> QVSleepRoomDataSource::_genericAsleepInbedLegends() {
    return {XJLegendEntry::legendEntryWithTitleDotColorInnerDotColor(XJHealthInterfaceLocalizedString("IN_BED"), _inBedColor(), nullptr),
            XJLegendEntry::legendEntryWithTitleDotColorInnerDotColor(XJHealthInterfaceLocalizedString("ASLEEP"), _asleepColor(), nullptr)};
}

std::shared_ptr<XJSleepDurationSeries> QVSleepRoomDataSource::_generateDurationSeriesWithLegendEntries(std::vector<XJLegendEntryRef> entries) {
    auto series = XJSleepDurationSeries::init();
    auto stroke = XJStrokeStyle::init();
    stroke->setColor(UXColor::whiteColor());
    stroke->setLineWidth(0);
    series->setUnselectedStrokeStyle(stroke);
    series->setCornerRadii({3, 3});
    // Fills are matched by position: asleep first, in bed second, the reverse of the period
    // series. The default and highlighted lists must keep the same order, or a bar would swap
    // colours when highlighted.
    series->setDefaultFillStyles({gradient(_asleepGradientColors(), false), gradient(_inbedGradientColors(), false)});
    series->setHighlightedFillStyles({gradient(_asleepGradientColors(), true), gradient(_inbedGradientColors(), true)});
    series->setTitleLegendEntries(std::move(entries));
    return series;
}

std::shared_ptr<XJSleepPeriodSeries> QVSleepRoomDataSource::_generateDailyTimePeriodSeriesWithLegendEntries(
    std::vector<XJLegendEntryRef> entries) {
    auto series = XJSleepPeriodSeries::init();
    // This stroke erases instead of painting. DestinationIn multiplies what is already drawn by
    // the stroke's alpha, here 0, so a band of width 2 along the bar edges is cleared and
    // separates neighbouring bars. With a normal blend mode the transparent colour would have no
    // effect.
    auto stroke = XJBlendedStrokeStyle::strokeStyleWithColorLineWidth(UXColor::colorWithWhiteAlpha(1, 0), 2);
    stroke->setBlendMode(UXBlendMode::DestinationIn);
    series->setStrokeStyle(stroke);
    // The tiled variant keeps the same width but paints opaque white and sets no blend mode.
    series->setTiledStrokeStyle(XJBlendedStrokeStyle::strokeStyleWithColorLineWidth(UXColor::whiteColor(), 2));
    series->setCornerRadii({3, 3});
    // In bed first, asleep second, unlike the duration series; the highlighted list below follows
    // the same order.
    series->setDefaultFillStyles({gradient(_inbedGradientColors(), false), gradient(_asleepGradientColors(), false)});
    series->setHighlightedFillStyles({gradient(_inbedGradientColors(), true), gradient(_asleepGradientColors(), true)});
    series->setTitleLegendEntries(std::move(entries));
    return series;
}

XJStrokeStyleRef QVSleepRoomDataSource::_goalLineStrokeStyle() {
    auto stroke = XJBlendedStrokeStyle::strokeStyleWithColorLineWidth(_asleepColor(), 1);
    stroke->setDashStyle(1);
    return stroke;
}

// A saturation of 0.8 becomes 0.4, while a grey with saturation 0 comes back unchanged.
UXColorRef QVSleepRoomDataSource::_lessSaturatedColorWithColor(const UXColorRef& color) {
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    UXColorGetHueSaturationBrightnessAlpha(color, &hue, &saturation, &brightness, &alpha);
    return UXColorWithHueSaturationBrightnessAlpha(hue, saturation * 0.5, brightness, alpha);
}

// Looked up on the first call and kept for the life of the process, so a later change in what the
// palette function answers is not picked up. The other colour getters below work the same way.
UXColorRef QVSleepRoomDataSource::_inBedColor() {
    static const UXColorRef color = xj_sleepGradientBottomColor();
    return color;
}

UXColorRef QVSleepRoomDataSource::_asleepColor() {
    static const UXColorRef color = xj_sleepAsleepGradientBottomColor();
    return color;
}

// Top colour at index 0, bottom at index 1, the order in which gradient() reads them. The list is
// static, so the returned reference stays valid.
const std::vector<UXColorRef>& QVSleepRoomDataSource::_inbedGradientColors() {
    static const std::vector<UXColorRef> colors{xj_sleepGradientTopColor(), xj_sleepGradientBottomColor()};
    return colors;
}

const std::vector<UXColorRef>& QVSleepRoomDataSource::_asleepGradientColors() {
    static const std::vector<UXColorRef> colors{xj_sleepAsleepGradientTopColor(), xj_sleepAsleepGradientBottomColor()};
    return colors;
}
