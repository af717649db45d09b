#pragma once

// The week palette under the history tab's navigation bar: the weekday
// header and, over it, a strip of small rings for the week on show that the
// user swipes a week at a time or taps for a day. The strip keeps three
// consecutive weeks (21 ring groups made once) behind a hidden paging scroll
// view and shifts the window a week at a time. It follows the shared current
// date by sender and the summary cache by overlap. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fitness/history/PaletteWeekdayHeaderView.h"
#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXViewController.h"

class FitnessDateCache;

class PaletteScrollViewDelegate {
public:
    virtual ~PaletteScrollViewDelegate() = default;
    // True: to the earlier week.
    virtual void paletteScrolledInDirection(bool earlier) = 0;
    virtual void paletteDateSelected(const KQDate& date) = 0;
};

class PaletteScrollViewController : public UXViewController, public UXScrollViewDelegate {
    KQ_CLASS(PaletteScrollViewController, UXViewController)

public:
    static std::shared_ptr<PaletteScrollViewController> init();
    ~PaletteScrollViewController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void reloadViewDataAtDate(const KQDate& date);
    // True when it scrolled (one page, toward the date) or rebuilt; false when the date's week shows.
    bool scrollOrRelayoutWeekIfNeededToDate(const KQDate& date);
    void updateScrollviewOnTodayChanged();
    static KQDate startOfFitnessWeekBeforeWeekStarting(const KQDate& date);
    static KQDate startOfFitnessWeekAfterWeekStarting(const KQDate& date);

    std::shared_ptr<PaletteScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PaletteScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    // The day under a point of the strip's view, in the week on show.
    KQDate _getDayAtPoint(GRPoint point);

    void scrollViewDidScroll(UXView& scrollView) override;
    void scrollViewWillBeginDecelerating(UXView& scrollView) override;
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(UXView& scrollView) override;

    GRPoint _centerForRingAtIndex(int64_t index);
    KQDate _currentWeekStartDate();
    const std::vector<KQDate>& weekStartingDates() const { return weekStartingDates_; }
    const std::vector<XJRingGroupControllerRef>& groups() const { return groups_; }
    const std::shared_ptr<XJRingsView>& ringsView() const { return ringsView_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    double previousContentOffsetX() const { return previousContentOffsetX_; }
    GRPoint panAmount() const { return panAmount_; }
    // How many groups were filled from the cache so far.
    int64_t _groupsFilled() const { return filled_; }

protected:
    PaletteScrollViewController() = default;

private:
    void _createRingsView();
    void _reloadActivitySummariesFromCache();
    void _setDataForGroupsWithStartingDate(size_t first, const KQDate& start);
    void _rearrangeWeeks(bool earlier);
    void _scrollAnimationFinished();
    void _readjustOffsetIfNecessary();
    void _recentreGroups();
    void _paletteActivitySummaryCacheChanged(const KQNotification& notification);
    double width();

    GRPoint panAmount_;
    std::vector<XJRingGroupControllerRef> groups_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<XJRingsView> ringsView_;
    bool wasTouched_ = false;
    std::vector<KQDate> weekStartingDates_;
    std::optional<KQDate> dateTouched_;
    double previousContentOffsetX_ = 0;
    std::weak_ptr<PaletteScrollViewDelegate> delegate_;
    KQObserverToken summaryObserver_;
    int64_t filled_ = 0;
};

class PaletteViewController : public UXViewController, public PaletteScrollViewDelegate, public UXScrollViewDelegate {
    KQ_CLASS(PaletteViewController, UXViewController)

public:
    static std::shared_ptr<PaletteViewController> initWithNavigationPaletteDateCache(
        std::shared_ptr<UXNavigationBarPalette> palette, std::shared_ptr<FitnessDateCache> dateCache);
    ~PaletteViewController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    // Expanded 70 points; collapsed 20 with the letters, 0 with the markers collapsed too.
    void setIsExpandedCollapseDayMarkers(bool expanded, bool collapseDayMarkers);
    void transitionPercentFinal(double percent, bool final);
    void currentDateChanged(const KQNotification& notification);
    void todayChanged();
    void paletteScrolledInDirection(bool earlier) override;
    void paletteDateSelected(const KQDate& date) override;

    const std::shared_ptr<UXNavigationBarPalette>& palette() const { return palette_; }
    const std::shared_ptr<FitnessDateCache>& dateCache() const { return dateCache_; }
    const std::shared_ptr<PaletteWeekdayHeaderView>& paletteView() { return (void)view(), paletteView_; }
    const std::shared_ptr<PaletteScrollViewController>& paletteScrollVC() { return (void)view(), paletteScrollVC_; }

protected:
    PaletteViewController() = default;

private:
    std::shared_ptr<UXNavigationBarPalette> palette_;
    std::shared_ptr<FitnessDateCache> dateCache_;
    std::shared_ptr<PaletteWeekdayHeaderView> paletteView_;
    std::shared_ptr<PaletteScrollViewController> paletteScrollVC_;
    std::vector<KQObserverToken> observers_;
};
