/*
 * Holds the state behind the chart's current-value header and the hook for wording its interval
 * line. An update with a graph view fills the stored values, and the overrides of the header's
 * data source interface then read them back. Setters write to the same fields, so a value set by
 * hand lasts only until an update replaces it. The update should therefore run before the header
 * is asked to redraw.
 */
#pragma once

// Feeds the chart's current-value header from its graph view: the value
// columns of the visible range, the interval line, the text colour and
// whether queries are outstanding around what is visible (one block each
// side counts). Main thread, except the last-cycle query's answer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVProfile.h"
#include "health/ViewControllers/GeneralUIElements/QVInteractiveChartCurrentValueView.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"

// Lets another object word the interval line in place of the default date text.
class QVCurrentValueViewDataSourceValueRangeFormatter {
public:
    virtual ~QVCurrentValueViewDataSourceValueRangeFormatter() = default;
    // None leaves the data source's current interval text as it is.
    virtual std::optional<std::string> stringForValueRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope) = 0;
};

class QVCurrentValueViewDataSource : public KQObject, public QVInteractiveChartCurrentValueViewDataSource {
    KQ_CLASS(QVCurrentValueViewDataSource, KQObject)

public:
    static std::shared_ptr<QVCurrentValueViewDataSource> initWithProfileSelectedRangeFormatter(
        std::shared_ptr<QVProfile> profile, std::shared_ptr<XJSelectedRangeFormatter> selectedRangeFormatter);

    // Recomputes columns, pending state and colour on each call, while the interval text changes
    // only when a new one can be made. The caller passes the time scope separately; the block
    // lookup uses the graph view's own zoom.
    void updateDataSourceWithGraphViewDisplayTypeTimeScope(const XJGraphView& graphView, const XJDisplayTypeRef& displayType,
                                                           XJTimeScope timeScope);
    // Hour precision at the day scope, day precision otherwise; nil without both dates.
    static std::optional<std::string> defaultStringForValueRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope);

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<XJSelectedRangeFormatter>& selectedRangeFormatter() const { return selectedRangeFormatter_; }
    void setSelectedRangeFormatter(std::shared_ptr<XJSelectedRangeFormatter> formatter) { selectedRangeFormatter_ = std::move(formatter); }
    // Locks the weak reference, so the result is null once the formatter is gone and callers must
    // check it.
    std::shared_ptr<QVCurrentValueViewDataSourceValueRangeFormatter> valueRangeFormatter() const { return valueRangeFormatter_.lock(); }
    void setValueRangeFormatter(const std::shared_ptr<QVCurrentValueViewDataSourceValueRangeFormatter>& formatter) {
        valueRangeFormatter_ = formatter;
    }
    const std::vector<XJSelectedRangeDataRef>& selectedRangeData() const { return selectedRangeData_; }
    void setSelectedRangeData(std::vector<XJSelectedRangeDataRef> data) { selectedRangeData_ = std::move(data); }
    const std::string& dateIntervalString() const { return dateIntervalString_; }
    void setDateIntervalString(std::string text) { dateIntervalString_ = std::move(text); }
    const UXColorRef& textColor() const { return textColor_; }
    void setTextColor(UXColorRef color) { textColor_ = std::move(color); }
    const UXFontRef& majorFont() const { return majorFont_; }
    const UXFontRef& minorFont() const { return minorFont_; }
    // Switches the secondary line from the interval text to a fixed most-recent-cycle-start label.
    // Updates do not touch this flag.
    void setShouldUseLastRecordedDate(bool use) { shouldUseLastRecordedDate_ = use; }
    void setPendingData(bool pending) { pendingData_ = pending; }

    // The header's data source.
    bool shouldUseLastRecordedDate() const override { return shouldUseLastRecordedDate_; }
    bool pendingData() const override { return pendingData_; }
    void loadLastRecordedDateStringForMenstrualCycleStartWithCompletion(LastRecordedDateCompletion completion) override;
    // The count and selectedRangeDataForColumnAtIndex read the same vector, so indexes from 0 up
    // to the count are valid until the data is next replaced.
    int64_t numberOfColumnsForCurrentValueView(QVInteractiveChartCurrentValueView&) override { return int64_t(selectedRangeData_.size()); }
    std::string secondaryStringForCurrentValueView(QVInteractiveChartCurrentValueView&) override;
    XJSelectedRangeDataRef selectedRangeDataForColumnAtIndex(int64_t index) override;
    UXColorRef textColorForCurrentValueView(QVInteractiveChartCurrentValueView&) override { return textColor_; }

protected:
    QVCurrentValueViewDataSource() = default;

private:
    // Owned strongly, unlike the value range formatter, so the profile lives at least as long as
    // this object.
    std::shared_ptr<QVProfile> profile_;
    // May be null, in which case an update leaves no columns.
    std::shared_ptr<XJSelectedRangeFormatter> selectedRangeFormatter_;
    // Weak, so whoever sets the formatter must keep it alive; after that the default interval text
    // is used again.
    std::weak_ptr<QVCurrentValueViewDataSourceValueRangeFormatter> valueRangeFormatter_;
    std::vector<XJSelectedRangeDataRef> selectedRangeData_;
    std::string dateIntervalString_;
    // Null until an update finds a colour, and null again when one cannot.
    UXColorRef textColor_;
    UXFontRef majorFont_;
    UXFontRef minorFont_;
    bool shouldUseLastRecordedDate_ = false;
    // Describes the moment of the last update only; queries finishing later do not change it by
    // themselves.
    bool pendingData_ = false;
};
