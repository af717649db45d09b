#pragma once

// The two-line header over an interactive chart: what the visible span
// amounts to (one column per series) and the interval shown. It pulls all
// content from its data source; "no data" shows only once nothing is
// pending, so the text does not flicker while data loads. Main thread only;
// the last-cycle completion may come on any queue and hops to the main one.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVInteractiveChartCurrentValueView;

class QVInteractiveChartCurrentValueViewDataSource {
public:
    using LastRecordedDateCompletion = std::function<void(std::optional<std::string> text, KQErrorRef error)>;
    virtual ~QVInteractiveChartCurrentValueViewDataSource() = default;
    virtual bool shouldUseLastRecordedDate() const = 0;
    virtual bool pendingData() const = 0;
    virtual void loadLastRecordedDateStringForMenstrualCycleStartWithCompletion(LastRecordedDateCompletion completion) = 0;
    virtual int64_t numberOfColumnsForCurrentValueView(QVInteractiveChartCurrentValueView& view) = 0;
    virtual std::string secondaryStringForCurrentValueView(QVInteractiveChartCurrentValueView& view) = 0;
    virtual XJSelectedRangeDataRef selectedRangeDataForColumnAtIndex(int64_t index) = 0;
    virtual UXColorRef textColorForCurrentValueView(QVInteractiveChartCurrentValueView& view) = 0;
};

class QVInteractiveChartCurrentValueView : public UXView {
    KQ_CLASS(QVInteractiveChartCurrentValueView, UXView)

public:
    // Framed like the main screen's bounds.
    static std::shared_ptr<QVInteractiveChartCurrentValueView> init();

    std::shared_ptr<QVInteractiveChartCurrentValueViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<QVInteractiveChartCurrentValueViewDataSource>& source) { dataSource_ = source; }
    const std::shared_ptr<UXLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UXLabel>& secondaryLabel() const { return secondaryLabel_; }
    // Waits before the no-data text while the chart's data loads, so a quick answer never shows it.
    KQTimerRef deferredNoDataTimer() const { return deferredNoDataTimer_.lock(); }

    // Cancels a deferred reload, then rebuilds both lines.
    void reloadData();
    void updateCurrentValueTextWithAttributedString(const UXAttributedStringRef& text);
    // Keeps the previous text while data is pending.
    void showNoDataStatus();
    // Reloads 0.1 s later unless a newer reload comes first.
    void scheduleDeferredDataReload();

    // The height the chart lays the header out in: both lines in their fonts, 2 points above them.
    static constexpr double kHeight = 52;
    // 0 prefix, 1 value, 2 gap after a prefix, 3 second line; nil for any other.
    static UXFontRef _fontForType(int64_t type);

protected:
    QVInteractiveChartCurrentValueView() = default;

private:
    void _setupSubviews();
    void _updateCurrentValueViewWithNumberOfColumns(int64_t columns);

    std::weak_ptr<QVInteractiveChartCurrentValueViewDataSource> dataSource_;
    std::shared_ptr<UXLabel> valueLabel_;
    std::shared_ptr<UXLabel> secondaryLabel_;
    std::weak_ptr<KQTimer> deferredNoDataTimer_;
};
