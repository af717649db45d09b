/*
 * Takes a snapshot of a graph view for the current-value header: interval text, selected-range
 * columns, pending state and text colour. One update call recomputes them, and the header's
 * getters then answer from the stored results without going back to the graph. The last-cycle date
 * takes a separate path, a health store query whose answer reaches the caller through a completion
 * and is not stored here.
 */
#include "health/InteractiveCharts/AnnotationDataSource/QVCurrentValueViewDataSource.h"

#include "platform/core/KQAssert.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVCurrentValueViewDataSource)

std::shared_ptr<QVCurrentValueViewDataSource> QVCurrentValueViewDataSource::initWithProfileSelectedRangeFormatter(
    std::shared_ptr<QVProfile> profile, std::shared_ptr<XJSelectedRangeFormatter> selectedRangeFormatter) {
    auto source = std::shared_ptr<QVCurrentValueViewDataSource>(new QVCurrentValueViewDataSource());
    source->profile_ = std::move(profile);
    source->selectedRangeFormatter_ = std::move(selectedRangeFormatter);
    // The fonts are fixed at creation, before an update can hand them to the selected-range
    // formatter.
    source->majorFont_ = UXFont::systemFontOfSizeWeight(25, UXFontWeight::Semibold);
    source->minorFont_ = UXFont::systemFontOfSizeWeight(13, UXFontWeight::Bold);
    return source;
}

std::optional<std::string> QVCurrentValueViewDataSource::defaultStringForValueRangeTimeScope(const XJValueRangeRef& range,
                                                                                            XJTimeScope timeScope) {
    // Both ends must be dates; a missing range or an end of another kind gives none rather than
    // half an interval.
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return std::nullopt;
    const KQDate start = range->minValue().dateValue(), end = range->maxValue().dateValue();
    return timeScope == XJTimeScopeDay ? XJHourPrecisionDateIntervalString(start, end) : XJDayPrecisionDateIntervalString(start, end);
}

void QVCurrentValueViewDataSource::updateDataSourceWithGraphViewDisplayTypeTimeScope(const XJGraphView& graphView,
                                                                                    const XJDisplayTypeRef& displayType,
                                                                                    XJTimeScope timeScope) {
    // A value range formatter that is still alive replaces the default text entirely: if it
    // answers none, the default is not tried.
    auto formatter = valueRangeFormatter();
    std::optional<std::string> interval = formatter ? formatter->stringForValueRangeTimeScope(graphView.activeVisibleRange(), timeScope)
                                                    : defaultStringForValueRangeTimeScope(graphView.activeVisibleRange(), timeScope);
    // Without a new text the earlier one is kept, so the line does not go blank for a range that
    // cannot be written as dates.
    if (interval) dateIntervalString_ = *interval;

    selectedRangeData_ = selectedRangeFormatter_ ? selectedRangeFormatter_->selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
                                                       graphView, majorFont_, minorFont_, displayType, timeScope, 1)
                                                 : std::vector<XJSelectedRangeDataRef>{};

    // Reset first, so a graph with no series, data source or usable range reports nothing pending
    // instead of the previous answer.
    pendingData_ = false;
    const XJValueRangeRef& visible = graphView.actualVisibleRange();
    auto series = graphView.primarySeries();
    auto source = series ? series->dataSource() : nullptr;
    if (visible && source && !visible->minValue().isNil() && !visible->maxValue().isNil()) {
        const XJTimeScope zoom = graphView.xAxisDateZoom();
        XJGraphSeriesBlockPath start = source->blockPathForXValueZoom(visible->minValue(), zoom);
        XJGraphSeriesBlockPath end = source->blockPathForXValueZoom(visible->maxValue(), zoom);
        // Must come before the widening below, which would hide a reversed range: start 5 and end
        // 4 would become 4 and 5 and pass.
        KQ_ASSERT_MSG(start.index <= end.index, "%s", "Visible block start should not be greater than visible block end");
        // Takes in one neighbouring block on each side: visible blocks 3 to 5 are checked as 2 to
        // 6, so loading just off screen counts as pending.
        start.index -= 1;
        end.index += 1;
        pendingData_ = source->hasPendingQueriesForStartBlockPathEndBlockPathZoom(start, end, zoom);
    }

    // The colour depends on the display category controller; without it, the profile or the
    // display type, the colour is cleared.
    textColor_ = displayType && profile_ && profile_->displayCategoryController()
                     ? displayType->colorWithDisplayCategoryController(*profile_->displayCategoryController())
                     : nullptr;
}

std::string QVCurrentValueViewDataSource::secondaryStringForCurrentValueView(QVInteractiveChartCurrentValueView&) {
    if (shouldUseLastRecordedDate_)
        return KQBundle::mainBundle()->localizedStringForKey("MOST_RECENT_START_OF_CYCLE", {}, "Quillmere-Localizable");
    return dateIntervalString_;
}

// The sign is tested before the cast to size_t, where a negative index would turn into a huge one.
XJSelectedRangeDataRef QVCurrentValueViewDataSource::selectedRangeDataForColumnAtIndex(int64_t index) {
    return index >= 0 && size_t(index) < selectedRangeData_.size() ? selectedRangeData_[size_t(index)] : nullptr;
}

// Needs a profile, which is dereferenced at once. The block captures the completion and a weak
// date cache but not this object, so the answer does not depend on the data source still being
// alive.
void QVCurrentValueViewDataSource::loadLastRecordedDateStringForMenstrualCycleStartWithCompletion(LastRecordedDateCompletion completion) {
    const KQPredicate predicate = XJQuery::predicateForObjectsWithMetadataKeyAllowedValues(XJMetadataKeyMenstrualCycleStart, {KQValue(true)});
    std::weak_ptr<XJDateCache> dateCache = profile_->dateCache();
    auto query = XJHealthStore::queryForMostRecentSampleOfTypePredicateCompletion(
        XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMenstrualFlow), predicate,
        [completion, dateCache](XJSampleRef sample, KQErrorRef error) {
            std::optional<std::string> text;
            auto cache = dateCache.lock();
            // The completion is called even when no text can be made, either for want of a sample
            // or because the cache is gone; the query's error is handed on unchanged.
            if (sample && cache) text = XJLastUpdatedTextWithOptions(sample->endDate(), 0, *cache);
            completion(text, error);
        });
    profile_->healthStore()->executeQuery(query);
}
