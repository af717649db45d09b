#pragma once

// One calendar week: seven day circles and, in the week holding a month's
// first day, that month's title between the old month's last days and the
// new month's first ones. The month calendar stacks these rows with titles
// and top border lines; the Today week strip shows them bare. Each day has a
// slot beneath it for an accessory (a dot, say), made on first use and
// dropped whenever the row is re-pointed. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

// The slot under a day into which an accessory view is put.
class QVMonthWeekViewAccessoryView : public UXView {
    KQ_CLASS(QVMonthWeekViewAccessoryView, UXView)
public:
    static std::shared_ptr<QVMonthWeekViewAccessoryView> init();

protected:
    QVMonthWeekViewAccessoryView() = default;
};

class _QVMonthTitleView : public UXView, public XJCalendarMonthTitleFormatting {
    KQ_CLASS(_QVMonthTitleView, UXView)
public:
    static std::shared_ptr<_QVMonthTitleView> init();

    void setDate(const KQDate& date) override;
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    const std::shared_ptr<UXLabel>& monthTitle() const { return monthTitle_; }
    const std::shared_ptr<UXView>& dividerLine() const { return dividerLine_; }
    double bottomPadding() const { return bottomPadding_; }
    void setBottomPadding(double padding) { bottomPadding_ = padding; }
    double dividerOriginX() const { return dividerOriginX_; }
    void setDividerOriginX(double x) { dividerOriginX_ = x; }
    double dividerWidth() const { return dividerWidth_; }
    void setDividerWidth(double width) { dividerWidth_ = width; }

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    static UXFontRef titleFont();

protected:
    _QVMonthTitleView() = default;

private:
    std::shared_ptr<UXView> dividerLine_;
    bool highlighted_ = false;
    std::shared_ptr<UXLabel> monthTitle_;
    double bottomPadding_ = 7, dividerOriginX_ = 0, dividerWidth_ = 0;
};

class QVMonthDayCell : public XJCalendarDayCell {
    KQ_CLASS(QVMonthDayCell, XJCalendarDayCell)
public:
    static std::shared_ptr<QVMonthDayCell> initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

    static double dayLabelFontSize();
    void updateWithDate(const KQDate& date, int64_t dayOfMonth) override;
    void setSelected(bool selected) override;
    void pressToTransition(bool pressed) override;
    // 0 plain, 1 pressed, 2 selected.
    int64_t circleState() const { return circleState_; }
    int64_t dayOfWeek() const { return dayOfWeek_; }

    void _setCircleState(int64_t state);
    void _updateFontAndCircle();
    bool _representsWeekendDay() const;

protected:
    QVMonthDayCell() = default;

private:
    int64_t dayOfWeek_ = 0;
    int64_t circleState_ = 0;
};

class QVMonthWeekView : public XJCalendarWeekView {
    KQ_CLASS(QVMonthWeekView, XJCalendarWeekView)
public:
    static std::shared_ptr<QVMonthWeekView> initWithDateCacheDisplaysMonthTitleDisplaysTopBorderLine(
        std::shared_ptr<XJDateCache> dateCache, bool displaysMonthTitle, bool displaysTopBorderLine);

    std::shared_ptr<QVMonthDayCell> cellMatchingDate(const KQDate& date) const;
    void setTitleHighlighted(bool highlighted);
    const std::vector<std::shared_ptr<QVMonthWeekViewAccessoryView>>& accessoryViews();
    void clearAccessoryViews();
    bool accessoryContentsFetched() const { return accessoryContentsFetched_; }
    void setAccessoryContentsFetched(bool fetched) { accessoryContentsFetched_ = fetched; }
    bool displaysMonthTitle() const { return displaysMonthTitle_; }
    bool displaysTopBorderLine() const { return displaysTopBorderLine_; }
    bool isRTL() const { return isRTL_; }
    const std::shared_ptr<UXLayer>& topBorderLine() const { return topBorderLine_; }
    std::shared_ptr<_QVMonthTitleView> titleView() const;

    CellFactory cellClass() const override;
    MonthTitleFactory monthTitleClass() const override;
    bool supportsRTL() const override { return true; }
    bool containsMonthTitle() const override;
    void selectedCalendarDay(XJCalendarDayCell& cell) override;
    void setMonthWeekStart(const KQDate& date) override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    GRRect _frameForTopBorderLine() const;

protected:
    QVMonthWeekView() = default;

private:
    int64_t readingStartIndex() const { return isRTL_ ? static_cast<int64_t>(dayCells().size()) - 1 : 0; }

    bool displaysMonthTitle_ = false;
    bool displaysTopBorderLine_ = false;
    bool isRTL_ = false;
    std::shared_ptr<UXLayer> topBorderLine_;
    bool accessoryContentsFetched_ = false;
    std::optional<std::vector<std::shared_ptr<QVMonthWeekViewAccessoryView>>> accessoryViews_;
};
