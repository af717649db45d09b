#pragma once

// The history tab's endless month calendar: 11 week rows recycled from one
// end of the stack to the other and 77 ring groups (seven per row) in one
// rings view behind the scroll view, moved in step with the offset. The
// offset is kept near 64 by shifting the rows instead, so the past never
// ends; the week holding the current month's last day pins to the safe-area
// bottom. Follows the summary and workouts caches and the clock, and carries
// out the month screen's sideways transition percent. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fitness/history/MonthWeekView.h"
#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXScrollViewScrollToTop.h"
#include "platform/ui/UXViewController.h"

class FitnessActivitySummaryCache;
class FitnessDateCache;
class FitnessWorkoutsCache;
class KVUIFormattingManager;
class QYWorkoutsListDataProvider;

class MonthScrollViewDelegate {
public:
    virtual ~MonthScrollViewDelegate() = default;
    virtual void scrolledPastMonthWithDate(const KQDate& date) = 0;
    virtual void dateSelected(const KQDate& date) = 0;
};

class MonthScrollViewController : public UXViewController,
                                  public UXScrollViewDelegate,
                                  public UXScrollViewScrollToTopDelegate,
                                  public XJCalendarWeekViewDelegate,
                                  public XJDateCacheObserver {
    KQ_CLASS(MonthScrollViewController, UXViewController)

public:
    static std::shared_ptr<MonthScrollViewController> initWithDateCacheWorkoutsDataProviderFormattingManager(
        std::shared_ptr<FitnessDateCache> dateCache, std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider,
        std::shared_ptr<KVUIFormattingManager> formattingManager);
    ~MonthScrollViewController() override;

    void viewDidLoad() override;
    // Loaded under another page, out of any window, the calendar settles once it stands in one: the pin
    // to the safe-area bottom is made against the bars it shows above.
    void viewWillAppear(bool animated) override;
    // A new size (the page placed below its bars) tiles the weeks afresh for it.
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // Notification handlers.
    void _didBecomeActive();
    void _workoutsCacheChanged();
    void _activitySummaryCacheChanged(const KQNotification& notification);
    void _timeZoneChanged();
    void _rebuildFromScratch();  // the weeks tiled afresh, their rings, summaries and workouts
    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;

    void _buildFreshViews();
    void todayChanged();
    KQDate _calculateLastVisibleDate() const;
    bool _isLastVisibleWeek(const MonthWeekView& week);
    void _createRingsView();
    KQDate earliestDateToTileForMonth(const KQDate& date) const;
    void scrollToDateWindowHeight(const KQDate& date, double windowHeight);
    void _relayoutRingGroups();
    void _readjustRings();
    void _readjustScrollViewToOffsetWeekOffset(double offset, double weekOffset);

    bool scrollViewShouldScrollToTop(UXView& scrollView) override;
    void scrollViewDidScroll(UXView& scrollView) override;
    void _findCenteredWeekAndUpdateTitleIfNecessary();
    void _hideWeeksPastTheLastVisibleWeek();
    double _heightOffsetForWeekRow(int64_t row) const;
    void _addAndRearrangeWeekviewsAndGroups();
    std::shared_ptr<MonthWeekView> weekWithStartDate(const KQDate& date) const;

    void transitionPercentFinal(double percent, bool final);
    void setUpdatedPropertiesIndex(XJRingGroupController& group, int64_t index);
    void animateGroupToStartIndex(XJRingGroupController& group, int64_t index);
    double _centerXForRingAtPercent(int64_t index, double percent);

    void weekPressedOnDayDown(XJCalendarWeekView& week, int64_t day, bool down) override;
    void weekCellSelected(XJCalendarWeekView& week, XJCalendarDayCell& cell) override;
    void _animateRingOnTouchCompletion(bool down, std::function<void(bool)> completion);

    void _reloadAllWorkoutsFromCache();
    void _reloadAllActivitySummariesFromCache();
    void _loadActivitySummariesForWeekRingGroupIndex(MonthWeekView& week, int64_t base);
    void _loadWorkoutsForWeek(MonthWeekView& week);

    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    void setScrollView(std::shared_ptr<UXScrollView> scrollView) { scrollView_ = std::move(scrollView); }
    std::shared_ptr<MonthScrollViewDelegate> monthScrollDelegate() const { return delegate_.lock(); }
    void setMonthScrollDelegate(std::weak_ptr<MonthScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<MonthWeekView>>& weekViews() const { return weekViews_; }
    void setWeekViews(std::vector<std::shared_ptr<MonthWeekView>> rows) { weekViews_ = std::move(rows); }

    const std::shared_ptr<XJRingsView>& ringsView() const { return ringsView_; }
    const std::vector<XJRingGroupControllerRef>& groups() const { return groups_; }
    double incrementAmount() const { return incrementAmount_; }
    double transitionPercent() const { return transitionPercent_; }
    bool scrollViewAdjustedToBottom() const { return scrollViewAdjustedToBottom_; }
    const std::shared_ptr<MonthWeekView>& lastVisibleWeek() const { return lastVisibleWeek_; }
    const std::optional<KQDate>& lastVisibleWeekDate() const { return lastVisibleWeekDate_; }
    const std::shared_ptr<XJRingGroupController>& pressedRingGroup() const { return pressedRingGroup_; }
    const std::shared_ptr<FitnessWorkoutsCache>& workoutCache() const { return workoutCache_; }

protected:
    MonthScrollViewController() = default;

private:
    // The scroll view reports each offset change at once, also one made while reporting.
    void setOffset(GRPoint offset);
    void moveRows(double dy);
    void _readjustFromToGroupRanges(int64_t from, int64_t to, int64_t fromGroup, int64_t toGroup, bool down);

    std::shared_ptr<XJRingsView> ringsView_;
    std::vector<XJRingGroupControllerRef> groups_;
    GRPoint panAmount_;
    double incrementAmount_ = 0;
    double transitionPercent_ = 0;
    std::shared_ptr<XJRingGroupController> pressedRingGroup_;
    std::shared_ptr<MonthWeekView> lastVisibleWeek_;
    std::optional<KQDate> lastVisibleWeekDate_;
    bool scrollViewAdjustedToBottom_ = false;
    double pinnedBottomInset_ = 0;  // the safe-area bottom the pin was made against
    GRSize builtSize_;              // the view's size the weeks were tiled for
    std::shared_ptr<FitnessWorkoutsCache> workoutCache_;
    std::shared_ptr<FitnessActivitySummaryCache> summaryCache_;
    std::shared_ptr<FitnessDateCache> dateCache_;
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider_;
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::weak_ptr<MonthScrollViewDelegate> delegate_;
    std::vector<std::shared_ptr<MonthWeekView>> weekViews_;
    std::vector<KQObserverToken> observers_;
};
