#pragma once

// The endless month calendar: 32 week rows stacked in a scroll view and
// re-pointed at other weeks whenever the offset comes within 150 points of
// either end, so the calendar has no first or last date and never holds more
// rows. It keeps one day selected, highlights the current month's title,
// reports taps and the month in the middle, and asks its delegate for an
// accessory under each day of the rows that come to rest on screen. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/ViewControllers/Calendar/QVMonthWeekView.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"

class QVCalendarScrollViewController;

class QVCalendarScrollViewControllerDelegate {
public:
    using AccessoryViewCompletion = std::function<void(std::shared_ptr<UXView>)>;
    virtual ~QVCalendarScrollViewControllerDelegate() = default;
    virtual void calendarScrollViewControllerDidSelectDate(QVCalendarScrollViewController& controller, const KQDate& date) = 0;
    virtual void calendarScrollViewControllerDidUpdateCenteredMonth(QVCalendarScrollViewController& controller,
                                                                    const KQDate& weekStart) = 0;
    // Optional: a delegate that answers returns true and calls the completion at most once, on the main thread.
    virtual bool respondsToAccessoryViewForDate() const { return false; }
    virtual void calendarScrollViewControllerAccessoryViewForDate(QVCalendarScrollViewController& controller,
                                                                  const KQDate& date, AccessoryViewCompletion completion)
    {
        (void)controller, (void)date, (void)completion;
    }
};

class QVCalendarScrollViewController : public XJViewController,
                                       public UXScrollViewDelegate,
                                       public XJCalendarWeekViewDelegate,
                                       public XJDateCacheObserver {
    KQ_CLASS(QVCalendarScrollViewController, XJViewController)
public:
    static constexpr uint64_t kNumberOfRows = 32;

    static std::shared_ptr<QVCalendarScrollViewController> initWithSelectedDate(std::optional<KQDate> date);
    ~QVCalendarScrollViewController() override;

    std::shared_ptr<UXScrollView> scrollView();
    void scrollToDate(const KQDate& date, bool animateIfPossible);
    void scrollToToday();
    void updateVisibleAccessoryViews();

    std::shared_ptr<QVCalendarScrollViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVCalendarScrollViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<QVMonthWeekView>>& weekViews() const { return weekViews_; }
    const std::shared_ptr<QVMonthDayCell>& selectedCell() const { return selectedCell_; }
    void setSelectedCell(std::shared_ptr<QVMonthDayCell> cell);
    const std::shared_ptr<XJDateCache>& dateCache() const { return dateCache_; }
    uint64_t numberOfRows() const { return numberOfRows_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void weekCellSelected(XJCalendarWeekView& week, XJCalendarDayCell& cell) override;
    void scrollViewDidScroll(UXView& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;

    // What the scroll view was last told: the offset and whether it moves there animated.
    bool lastOffsetChangeWasAnimated() const { return lastOffsetAnimated_; }
    // Times running scroll motion (a drag's deceleration) was stopped.
    int64_t stoppedScrollAnimations() const { return stoppedScrollAnimations_; }
    bool isDecelerating() const { return decelerating_; }
    int64_t pulseCount() const { return pulses_; }

    GRPoint _setWeekViewsToCenterDateForceUpdate(const KQDate& date, bool forceUpdate);
    KQDate _startDateToTileWeekViews(const KQDate& date) const;
    GRRect _visibleContentRect();
    std::optional<size_t> _firstVisibleWeekIndex();
    std::shared_ptr<QVMonthWeekView> _currentlyCenteredVisibleWeek();
    GRPoint _centerPointToCenterDate(const KQDate& date);
    void _selectCellForDate(const KQDate& date);
    void _selectTodayCell();
    void _pulseCircle();
    bool _dateIsVisible(const KQDate& date);
    void _refreshViewsAndUpdateToday();
    double _heightOfAllWeekCells() const;

protected:
    QVCalendarScrollViewController() = default;

private:
    void _setContentOffset(GRPoint offset, bool animated);
    void _highlightCurrentMonthTitle();
    // The first cell, rows top to bottom and cells in order, whose date passes.
    std::shared_ptr<QVMonthDayCell> _firstCellWhere(const std::function<bool(const KQDate&)>& test) const;
    void _reportCenteredMonth();

    uint64_t numberOfRows_ = kNumberOfRows;
    std::shared_ptr<KQGregorianCalendar> calendar_;
    std::shared_ptr<XJDateCache> dateCache_;
    std::shared_ptr<QVMonthDayCell> selectedCell_;
    std::optional<KQDate> initiallyCenteredDate_;
    std::vector<std::shared_ptr<QVMonthWeekView>> weekViews_;
    bool needsInitialOffset_ = true;
    std::weak_ptr<QVCalendarScrollViewControllerDelegate> delegate_;
    bool lastOffsetAnimated_ = false;
    bool decelerating_ = false;
    int64_t stoppedScrollAnimations_ = 0;
    int64_t pulses_ = 0;
    bool retiling_ = false;
};
