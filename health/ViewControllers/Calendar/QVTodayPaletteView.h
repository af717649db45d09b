#pragma once

// The Today tab's palette under its navigation bar: the weekday letters, a
// one-week strip of day circles paged by whole weeks, and a line naming the
// selected day (its text is the owner's). The strip holds three rows (the
// previous, shown and next week; swapped right to left) and re-points the
// outer one whenever the user comes to rest on a side page, so the selection
// moves by one week on the same weekday. Main thread.

#include <memory>

#include "health/ViewControllers/Calendar/QVMonthWeekView.h"
#include "health/ViewControllers/Calendar/QVWeekdayHeaderPaletteView.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"

class QVTodayPaletteScrollView;

class QVTodayPaletteScrollViewDelegate : public UXScrollViewDelegate {
public:
    virtual void todayPaletteScrollViewDidSelectDate(QVTodayPaletteScrollView& strip, const KQDate& date) = 0;
};

class QVTodayPaletteScrollView : public UXScrollView, public XJCalendarWeekViewDelegate {
    KQ_CLASS(QVTodayPaletteScrollView, UXScrollView)
public:
    static std::shared_ptr<QVTodayPaletteScrollView> initWithCurrentDateDateCache(const KQDate& date,
                                                                                std::shared_ptr<XJDateCache> dateCache);
    ~QVTodayPaletteScrollView() override;

    static double preferredHeight() { return 35; }
    GRSize sizeThatFits(GRSize size) const override { return GRSize(size.width, preferredHeight()); }

    const KQDate& currentDate() const { return currentDate_; }
    // Rebuilds the three rows around `date` and selects it; the delegate is not told.
    void setCurrentDate(const KQDate& date);
    // Called by the owner once the strip rests after a drag.
    void reloadWeeksIfNeeded();

    std::shared_ptr<QVTodayPaletteScrollViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<QVTodayPaletteScrollViewDelegate> delegate);

    const std::shared_ptr<QVMonthWeekView>& scrollLeftWeekView() const { return left_; }
    const std::shared_ptr<QVMonthWeekView>& currentWeekView() const { return current_; }
    const std::shared_ptr<QVMonthWeekView>& scrollRightWeekView() const { return right_; }
    const std::shared_ptr<QVMonthDayCell>& selectedCell() const { return selectedCell_; }
    bool isRTL() const { return isRTL_; }

    void weekCellSelected(XJCalendarWeekView& week, XJCalendarDayCell& cell) override;
    void setFrame(GRRect frame) override;
    void layoutSubviews() override;

protected:
    QVTodayPaletteScrollView() = default;

private:
    void _loadWeeks();
    std::shared_ptr<QVMonthWeekView> _makeWeekView();
    void _select(const std::shared_ptr<QVMonthDayCell>& cell, bool tellDelegate);
    void _selectCurrentDateIn(const std::shared_ptr<QVMonthWeekView>& row);
    void _recentreIfSizeChanged();
    // Pages: the content offset, and the bounds drawn from it.
    void _showOffset(GRPoint offset);

    std::shared_ptr<XJDateCache> dateCache_;
    std::shared_ptr<QVMonthWeekView> left_, current_, right_;
    std::shared_ptr<QVMonthDayCell> selectedCell_;
    bool isRTL_ = false;
    KQDate currentDate_;
    GRSize laidOutSize_;
    KQObserverToken contentSizeObserver_;
};

class QVTodayPaletteView : public UXView {
    KQ_CLASS(QVTodayPaletteView, UXView)
public:
    // The band under the strip that holds the date line.
    static constexpr double kDateBandHeight = 36;

    static std::shared_ptr<QVTodayPaletteView> initWithDateCacheShouldSupportRTL(std::shared_ptr<XJDateCache> dateCache,
                                                                                 bool shouldSupportRTL);
    ~QVTodayPaletteView() override;

    // Collapsed, only the weekday letters show.
    static double preferredHeight(bool expanded);
    GRSize sizeThatFits(GRSize size) const override { return GRSize(size.width, preferredHeight(expanded_)); }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }
    const std::shared_ptr<QVWeekdayHeaderPaletteView>& weekdayHeaderPaletteView() const { return header_; }
    const std::shared_ptr<QVTodayPaletteScrollView>& todayPaletteScrollView() const { return strip_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }

    void layoutSubviews() override;

protected:
    QVTodayPaletteView() = default;

private:
    void _applyFont();

    bool expanded_ = true;
    std::shared_ptr<QVWeekdayHeaderPaletteView> header_;
    std::shared_ptr<QVTodayPaletteScrollView> strip_;
    std::shared_ptr<UXLabel> dateLabel_;
    KQObserverToken contentSizeObserver_;
};
