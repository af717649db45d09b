/*
 * Shows a strip of activity rings that pages by week under a weekday header, and keeps it in step
 * with the date held in the date cache. The strip holds three weeks in 21 ring groups; a hidden
 * paging scroll view supplies only the offset, and the groups' centres are moved by it. When a
 * page settles, the weeks may be shifted by one and the offset set back to the middle page, so
 * scrolling can go on. The palette controller passes date changes down to the strip, and takes
 * swipes and taps back from it as delegate calls that update the date cache.
 */
#include "fitness/history/PaletteViewController.h"
#include "fitness/history/HistoryRingGroups.h"

#include <cmath>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthViewController.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJFitnessWeek.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(PaletteScrollViewController)
KQ_REGISTER_CLASS(PaletteViewController)

namespace {
// The rotations by 7 and 14, the content width of three pages and the check for three start dates
// all rest on this value, so it can't be changed here alone.
constexpr int64_t kWeeks = 3;

KQDate addDays(const KQDate& date, int64_t days) {
    // Calendar steps keep the time of day across a clock change, which adding seconds would not.
    // If the calendar gives no date, the input comes back unchanged.
    return KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitDay, days, date).value_or(date);
}

KQDate addWeeks(const KQDate& date, int64_t weeks) {
    return KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitWeekOfYear, weeks, date).value_or(date);
}
}  // namespace

// ---- the ring strip

std::shared_ptr<PaletteScrollViewController> PaletteScrollViewController::init() {
    std::shared_ptr<PaletteScrollViewController> made(new PaletteScrollViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // The observer is added only once the shared pointer exists, since registration needs it. Its
    // token is kept for the destructor to remove.
    made->summaryObserver_ = KQNotificationCenter::defaultCenter().addObserver<PaletteScrollViewController>(
        made, FitnessActivitySummaryCacheChangedNotification, nullptr, nullptr,
        [](PaletteScrollViewController& self, const KQNotification& n) { self._paletteActivitySummaryCacheChanged(n); });
    return made;
}

PaletteScrollViewController::~PaletteScrollViewController() { KQNotificationCenter::defaultCenter().removeObserver(summaryObserver_); }

KQDate PaletteScrollViewController::startOfFitnessWeekBeforeWeekStarting(const KQDate& date) { return addWeeks(date, -1); }
KQDate PaletteScrollViewController::startOfFitnessWeekAfterWeekStarting(const KQDate& date) { return addWeeks(date, 1); }

double PaletteScrollViewController::width() { return view()->frame().width(); }

void PaletteScrollViewController::_createRingsView() {
    // All 21 groups are made once and used again: paging changes their order, centres and data,
    // not the objects.
    groups_ = HistoryMakeRingGroups(XJDaysInAWeek * kWeeks);
    ringsView_ = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup(groups_, kRingsPerGroup);
    ringsView_->setGroupsPerRow(XJDaysInAWeek * kWeeks);
    ringsView_->setRingSpacing(kLargeRingsDiameter * 1.1);
    ringsView_->setContentMode(UXViewContentMode(6));
    ringsView_->setBackgroundColor(UXColor::clearColor());
}

void PaletteScrollViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // Points at the third page, where reloadViewDataAtDate puts the current week at the end of
    // this method.
    panAmount_ = {2 * width(), 0};
    _createRingsView();
    view()->addSubview(ringsView_);
    scrollView_ = UXScrollView::initWithFrame({});
    scrollView_->setHidden(true);
    // The scroll view gets a weak pointer, as this controller owns it and a strong one would keep
    // both alive.
    scrollView_->setDelegate(std::weak_ptr<UXScrollViewDelegate>(std::dynamic_pointer_cast<UXScrollViewDelegate>(shared_from_this())));
    scrollView_->setPagingEnabled(true);
    ringsView_->addSubview(scrollView_);
    // A hidden scroll view gets no touches itself, so its pan recogniser is attached to the rings
    // view, where the finger actually lands.
    ringsView_->addGestureRecognizer(scrollView_->panGestureRecognizer());
    wasTouched_ = false;
    reloadViewDataAtDate(KQDate::now());
}

void PaletteScrollViewController::viewWillLayoutSubviews() {
    const GRRect bounds = view()->bounds();
    // The rings view does not follow the strip to a smaller height, so the rings keep their size
    // while the strip collapses.
    if (bounds.height() >= ringsView_->frame().height()) ringsView_->setFrame(bounds);
    scrollView_->setFrame(ringsView_->bounds());
    scrollView_->setContentSize({3 * ringsView_->bounds().width(), bounds.height()});
    // panAmount_ is the source here: reloadViewDataAtDate changes it without touching the scroll
    // view, and this is where the scroll view catches up.
    scrollView_->setContentOffset(panAmount_);
    _recentreGroups();
}

// Each block of seven groups forms one page, and the pan is subtracted to bring the shown page
// into view. With a width of 320 and a pan of 320, groups 7 to 13 get a page offset of zero and
// groups 0 to 6 lie 320 points to the left.
GRPoint PaletteScrollViewController::_centerForRingAtIndex(int64_t index) {
    const double w = width();
    return {(kLargeRingsDiameter - w) * 0.5 + double(index / 7) * w +
                centerXForElementAtWidthPercent(*view(), index % 7, kLargeRingsDiameter, 0) - panAmount_.x,
            10};
}

// The rings view draws each group where its centre lies: moved groups ask it to draw again.
void PaletteScrollViewController::_recentreGroups() {
    for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->setCenter(_centerForRingAtIndex(int64_t(i)));
    if (ringsView_) ringsView_->setNeedsDisplay();
}

// Fills up to seven groups, one for each day from start on, and stops at the end of the groups if
// first lies too close to it.
void PaletteScrollViewController::_setDataForGroupsWithStartingDate(size_t first, const KQDate& start) {
    auto cache = FitnessActivitySummaryCache::sharedInstance();
    for (size_t k = 0; k < 7 && first + k < groups_.size(); ++k) {
        HistoryFillRingGroup(*groups_[first + k], cache->activitySummaryForCacheIndex(ActivityCacheIndexForDate(addDays(start, int64_t(k)))));
        ++filled_;
    }
}

void PaletteScrollViewController::_reloadActivitySummariesFromCache() {
    // Slot and group order go together: slot 2 fills groups 14 to 20. _rearrangeWeeks has to keep
    // both in the same order.
    for (size_t slot = 0; slot < weekStartingDates_.size(); ++slot) _setDataForGroupsWithStartingDate(7 * slot, weekStartingDates_[slot]);
}

void PaletteScrollViewController::reloadViewDataAtDate(const KQDate& date) {
    KQLogDefault(XJLogActivity(), "[PaletteScrollView] Reloading data from cache at date: %{public}@", date);
    const KQDate w = xj_startOfFitnessWeekBeforeDate(*KQGregorianCalendar::currentCalendar(), date);
    double offset;
    // The current week goes into the last slot, so there is no later page to swipe to. An earlier
    // week goes into the middle, with a neighbour on each side. At a width of 320 the offsets are
    // 640 and 320.
    if (!(startOfFitnessWeekAfterWeekStarting(w) < KQDate::now())) {
        weekStartingDates_ = {addWeeks(w, -2), addWeeks(w, -1), w};
        offset = 2 * width();
    } else {
        weekStartingDates_ = {addWeeks(w, -1), w, addWeeks(w, 1)};
        offset = width();
    }
    _reloadActivitySummariesFromCache();
    panAmount_ = {offset, 0};
    // Set together with panAmount_, so the next settled page is compared with the new position and
    // not with the one before the reload.
    previousContentOffsetX_ = offset;
    _recentreGroups();
}

// Uses the offset of the last settled page, not the live one, so the answer does not change in the
// middle of a swipe. At a width of 320 an offset of 640 gives slot 2. The start dates must not be
// empty.
KQDate PaletteScrollViewController::_currentWeekStartDate() {
    const double w = width();
    int64_t slot = w > 0 ? int64_t(previousContentOffsetX_ / w) : 0;  // no width before layout: the first slot
    slot = std::clamp<int64_t>(slot, 0, int64_t(weekStartingDates_.size()) - 1);
    return weekStartingDates_[size_t(slot)];
}

// Returns true if the strip was reloaded or moved, and false if the date already lies in the shown
// week. The ends of the weeks are exclusive: a date equal to the next week's start belongs to that
// next week.
bool PaletteScrollViewController::scrollOrRelayoutWeekIfNeededToDate(const KQDate& date) {
    const KQDate first = weekStartingDates_.front();
    const KQDate end = startOfFitnessWeekAfterWeekStarting(weekStartingDates_.back());
    const KQDate shown = _currentWeekStartDate();
    const KQDate shownEnd = startOfFitnessWeekAfterWeekStarting(shown);
    // A date outside the three loaded weeks can't be reached by paging, so the weeks are built
    // anew around it.
    if (date < first || !(date < end)) {
        reloadViewDataAtDate(date);
        return true;
    }
    if (date < shown || !(date < shownEnd)) {
        const double target = previousContentOffsetX_ + (date < shown ? -width() : width());
        // The headless scroll view does not animate: the offset lands at once, the end of the
        // animation is reported on the next turn of the main queue.
        view()->setUserInteractionEnabled(true);
        scrollView_->setContentOffset({target, 0});
        // Called directly so that the ring centres take up the new offset at once.
        scrollViewDidScroll(*scrollView_);
        // previousContentOffsetX_ still holds the old page until this runs, which is how the final
        // step learns the direction. The weak reference lets the controller go away in the
        // meantime.
        KQQueue::main()->async([weak = kq::weakSelf(this)] {
            if (auto self = weak.lock()) self->scrollViewDidEndScrollingAnimation(*self->scrollView_);
        });
        return true;
    }
    return false;
}

void PaletteScrollViewController::_rearrangeWeeks(bool earlier) {
    if (earlier) {
        weekStartingDates_.pop_back();
        weekStartingDates_.insert(weekStartingDates_.begin(), startOfFitnessWeekBeforeWeekStarting(weekStartingDates_.front()));
        // Rotating by 14 brings the last seven groups to the front, where they take the new
        // earliest week. The other 14 keep their data and move one slot on.
        std::rotate(groups_.begin(), groups_.begin() + 14, groups_.end());
    } else {
        weekStartingDates_.push_back(startOfFitnessWeekAfterWeekStarting(weekStartingDates_.back()));
        weekStartingDates_.erase(weekStartingDates_.begin());
        // The opposite shift: the first seven groups go to the end for the new latest week.
        std::rotate(groups_.begin(), groups_.begin() + 7, groups_.end());
    }
    _recentreGroups();
    // Only the week that came in is read from the cache; the two that stay are already filled.
    if (earlier) _setDataForGroupsWithStartingDate(0, weekStartingDates_.front());
    else _setDataForGroupsWithStartingDate(14, weekStartingDates_.back());
}

// Settles the strip after a page change: shifts the weeks if needed, tells the delegate, then
// stores the offset as the new starting point. The delegate is told only about swipes by the user,
// so a move made by the program does not change the date a second time.
void PaletteScrollViewController::_readjustOffsetIfNecessary() {
    const double w = width();
    const double off = scrollView_->contentOffset().x, prev = previousContentOffsetX_;
    if (off != prev) {
        const bool earlier = off < prev;
        // Going from the last page back to the middle needs no shift, as both neighbours are
        // loaded. Going later shifts only if the week after the last one has begun; otherwise the
        // strip rests on its last page, which ends the scrolling at the current week.
        if (off != w && (earlier || startOfFitnessWeekAfterWeekStarting(weekStartingDates_.back()) < KQDate::now())) {
            _rearrangeWeeks(earlier);
            // After the shift the chosen week sits in the middle slot, so moving the offset to the
            // middle page leaves the same week in view.
            scrollView_->setContentOffset({w, 0});
        }
        if (wasTouched_)
            if (auto delegate = this->delegate()) delegate->paletteScrolledInDirection(earlier);
    }
    // Read again, because the offset may just have been moved to the middle.
    panAmount_ = scrollView_->contentOffset();
    previousContentOffsetX_ = panAmount_.x;
    _recentreGroups();
}

void PaletteScrollViewController::_scrollAnimationFinished() {
    _readjustOffsetIfNecessary();
    KQLogDefault(XJLogActivity(), "[Palette] Palette was scrolled to date: %{public}@", weekStartingDates_[1]);
    view()->setUserInteractionEnabled(true);
}

void PaletteScrollViewController::scrollViewDidScroll(UXView&) {
    panAmount_ = scrollView_->contentOffset();
    _recentreGroups();
}

void PaletteScrollViewController::scrollViewWillBeginDecelerating(UXView&) {
    view()->setUserInteractionEnabled(true);
    wasTouched_ = true;
}

void PaletteScrollViewController::scrollViewDidEndDecelerating(UXView&) {
    // Has to run before the flag is cleared, as _readjustOffsetIfNecessary uses it to tell a swipe
    // from a programmed move.
    _scrollAnimationFinished();
    wasTouched_ = false;
}

void PaletteScrollViewController::scrollViewDidEndScrollingAnimation(UXView&) { _scrollAnimationFinished(); }

// Makes room for a new week once the last loaded one is over. Weeks A, B, C showing C at the last
// page become B, C, D with C in the middle, so the view stays put and D can be swiped to.
void PaletteScrollViewController::updateScrollviewOnTodayChanged() {
    const double w = width();
    // Only the last page needs this. On another page, the check in _readjustOffsetIfNecessary adds
    // the week when the user gets there.
    if (w + panAmount_.x != scrollView_->contentSize().width) return;
    if (KQDate::now() < startOfFitnessWeekAfterWeekStarting(weekStartingDates_.back())) return;
    _rearrangeWeeks(false);
    scrollView_->setContentOffset({w, 0});
    panAmount_ = scrollView_->contentOffset();
    previousContentOffsetX_ = panAmount_.x;
    _recentreGroups();
}

void PaletteScrollViewController::_paletteActivitySummaryCacheChanged(const KQNotification& notification) {
    // Before the first load there are no start dates to build a range from.
    if (weekStartingDates_.size() != 3) return;
    const int64_t low = ActivityCacheIndexForDate(weekStartingDates_.front());
    const int64_t high = ActivityCacheIndexForDate(startOfFitnessWeekAfterWeekStarting(weekStartingDates_.back()));
    if (ActivitySummaryChangeMatchesRange(notification.userInfo.objectForKey(std::string(kNotificationKeyActivitySummaryRange)), low,
                                          high, "Palette"))
        _reloadActivitySummariesFromCache();
}

KQDate PaletteScrollViewController::_getDayAtPoint(GRPoint point) {
    const double w = width();
    // Before layout there is no column to find; the clamp keeps a touch at the right edge in the week.
    const int64_t column = w > 0 ? std::clamp<int64_t>(int64_t(std::floor(point.x / (w / 7))), 0, 6) : 0;
    return addDays(_currentWeekStartDate(), column);
}

void PaletteScrollViewController::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*) {
    if (touches.empty() || width() <= 0) return;
    dateTouched_ = _getDayAtPoint(touches.front()->locationInView(view().get()));
}

void PaletteScrollViewController::touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) {
    // The day is the one where the touch began, not where it ended. A day still in the future is
    // ignored.
    if (!dateTouched_ || KQDate::now() < *dateTouched_) return;
    if (auto delegate = this->delegate()) delegate->paletteDateSelected(*dateTouched_);
}

// ---- the palette

std::shared_ptr<PaletteViewController> PaletteViewController::initWithNavigationPaletteDateCache(
    std::shared_ptr<UXNavigationBarPalette> palette, std::shared_ptr<FitnessDateCache> dateCache) {
    std::shared_ptr<PaletteViewController> made(new PaletteViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Both may be null; the methods below test for them before use.
    made->palette_ = std::move(palette);
    made->dateCache_ = std::move(dateCache);
    auto& center = KQNotificationCenter::defaultCenter();
    made->observers_.push_back(center.addObserver<PaletteViewController>(
        made, FitnessCurrentDateChangedNotification, nullptr, nullptr,
        [](PaletteViewController& self, const KQNotification& n) { self.currentDateChanged(n); }));
    made->observers_.push_back(center.addObserver<PaletteViewController>(
        made, KQSignificantTimeChangeNotification, nullptr, nullptr,
        [](PaletteViewController& self, const KQNotification&) { self.todayChanged(); }));
    return made;
}

PaletteViewController::~PaletteViewController() {
    // Each token from the initialiser is removed, so the notification center keeps no registration
    // for a controller that is gone.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void PaletteViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    paletteView_ = PaletteWeekdayHeaderView::initWithFrame({});
    paletteView_->setIsExpanded(true);
    view()->addSubview(paletteView_);
    paletteScrollVC_ = PaletteScrollViewController::init();
    // The strip reports swipes and taps here. It has to be set before the user can touch the
    // strip, or the first ones would be lost.
    paletteScrollVC_->setDelegate(std::dynamic_pointer_cast<PaletteScrollViewDelegate>(shared_from_this()));
    addChildViewController(paletteScrollVC_);
    view()->addSubview(paletteScrollVC_->view());
    paletteScrollVC_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void PaletteViewController::viewWillLayoutSubviews() {
    // Without a palette, the controller's own view sets the size.
    const GRRect bounds = palette_ ? palette_->bounds() : view()->bounds();
    paletteView_->setFrame(bounds);
    paletteScrollVC_->view()->setFrame(bounds);
    // Called directly after the frame is set, so the scroll view and ring centres match the new
    // width in the same pass.
    paletteScrollVC_->viewWillLayoutSubviews();
}

// Collapse counts only when not expanded: the height is 70 when expanded, 0 when collapsed and 20
// when just the weekday header stays. In that last case the header's alpha is left as it was.
void PaletteViewController::setIsExpandedCollapseDayMarkers(bool expanded, bool collapse) {
    (void)view();
    paletteView_->setIsExpanded(expanded);
    paletteScrollVC_->view()->setAlpha(expanded ? 1 : 0);
    if (palette_) {
        palette_->setPreferredHeight(expanded ? 70 : (collapse ? 0 : 20));
        // The strip's views follow its height, so the header's bottom line stays at the strip's bottom.
        view()->setFrame(palette_->bounds());
        view()->setNeedsLayout();
    }
    if (expanded) {
        paletteView_->setAlpha(1);
        if (dateCache_) paletteView_->highlightWeekdayLabelForDateAndSetDay(dateCache_->currentDate());
    } else if (collapse) {
        paletteView_->setAlpha(0);
    }
}

void PaletteViewController::transitionPercentFinal(double percent, bool final) {
    (void)view();
    paletteView_->transitionPercentFinal(percent, final);
}

void PaletteViewController::currentDateChanged(const KQNotification& notification) {
    // Changes that come from a palette are skipped, because paletteScrolledInDirection and
    // paletteDateSelected have already updated the header themselves.
    if (kq::as<PaletteViewController>(notification.object) || !dateCache_) return;
    (void)view();
    const KQDate date = dateCache_->currentDate();
    // A date picked in the month view may be far away, so the weeks are rebuilt around it. Changes
    // from elsewhere go through the method that leaves the strip alone if the week is already
    // shown.
    if (kq::as<MonthViewController>(notification.object)) paletteScrollVC_->reloadViewDataAtDate(date);
    else paletteScrollVC_->scrollOrRelayoutWeekIfNeededToDate(date);
    if (paletteView_->isExpanded()) paletteView_->highlightWeekdayLabelForDateAndSetDay(date);
}

void PaletteViewController::todayChanged() {
    if (!dateCache_) return;
    (void)view();
    const KQDate now = KQDate::now();
    // The chosen date can end up in the future if the clock is set back. It is then pulled back to
    // now and the strip is rebuilt; otherwise the strip only checks whether a new week has begun.
    if (now < dateCache_->currentDate()) {
        dateCache_->setCurrentDateFrom(now, this);
        paletteScrollVC_->reloadViewDataAtDate(now);
        // The reload changes the strip's pan but not its scroll view, which takes the new offset
        // in the layout pass asked for here.
        paletteScrollVC_->view()->setNeedsLayout();
    } else {
        paletteScrollVC_->updateScrollviewOnTodayChanged();
    }
}

// Moves the chosen date by a week and keeps its weekday, but not past now. With a Friday chosen
// last week and today a Tuesday, a swipe to this week gives today instead of the coming Friday.
void PaletteViewController::paletteScrolledInDirection(bool earlier) {
    if (!dateCache_) return;
    KQDate date = addWeeks(dateCache_->currentDate(), earlier ? -1 : 1);
    if (KQDate::now() < date) date = KQDate::now();
    dateCache_->setCurrentDateFrom(date, this);
    paletteView_->highlightWeekdayLabelForDateAndSetDay(date);
}

// The strip has already dropped future days, so the date is taken as it comes.
void PaletteViewController::paletteDateSelected(const KQDate& date) {
    if (!dateCache_) return;
    dateCache_->setCurrentDateFrom(date, this);
    paletteView_->highlightWeekdayLabelForDateAndSetDay(date);
}
