/*
 * Shows an endless calendar of weeks with eleven week rows and seven ring groups per row, reused
 * as the user scrolls. The rows sit in a scroll view slightly taller than the screen; a separate
 * view behind it draws the rings, which are placed by hand from the scroll offset. The scroll
 * handler keeps pulling the offset back to a resting point, shifts the rows to match and carries a
 * row and its rings from one end to the other. Row r, column c owns group 7r + c, so both lists
 * must be reordered together.
 */
#include "fitness/history/MonthScrollViewController.h"
#include "fitness/history/HistoryRingGroups.h"

#include <algorithm>
#include <cmath>

#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/FitnessWorkoutsCache.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJFitnessWeek.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(MonthScrollViewController)

namespace {
constexpr int64_t kRows = 11;
constexpr double kExtraContentHeight = 128;
// The content is 128 points taller than the view, so the offset runs from 0 to 128. 64 is its
// middle; below 32 or above 96 the scroll handler recentres.
constexpr double kRestingOffset = 64;
constexpr double kRecentreThreshold = 32;
constexpr double kWeekSeconds = 7 * 86400;
}  // namespace

std::shared_ptr<MonthScrollViewController> MonthScrollViewController::initWithDateCacheWorkoutsDataProviderFormattingManager(
    std::shared_ptr<FitnessDateCache> dateCache, std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider,
    std::shared_ptr<KVUIFormattingManager> formattingManager) {
    std::shared_ptr<MonthScrollViewController> made(new MonthScrollViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->dateCache_ = std::move(dateCache);
    made->workoutsDataProvider_ = std::move(workoutsDataProvider);
    made->formattingManager_ = std::move(formattingManager);

    std::weak_ptr<MonthScrollViewController> weak = made;
    auto& center = KQNotificationCenter::defaultCenter();
    using Self = MonthScrollViewController;
    made->observers_.push_back(center.addObserver<Self>(weak, KQSystemTimeZoneDidChangeNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) { self._timeZoneChanged(); }));
    made->observers_.push_back(center.addObserver<Self>(
        weak, FitnessActivitySummaryCacheChangedNotification, nullptr, nullptr,
        [](Self& self, const KQNotification& notification) { self._activitySummaryCacheChanged(notification); }));
    made->observers_.push_back(center.addObserver<Self>(weak, FitnessWorkoutsCacheChangedNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) { self._workoutsCacheChanged(); }));
    made->observers_.push_back(center.addObserver<Self>(weak, UXApplicationDidBecomeActiveNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) { self._didBecomeActive(); }));
    if (made->dateCache_ && made->dateCache_->dateCache()) made->dateCache_->dateCache()->registerObserver(made);

    made->scrollView_ = UXScrollView::initWithFrame({});
    made->scrollView_->setDelegate(std::weak_ptr<UXScrollViewDelegate>(made));
    made->scrollView_->setContentInset({});
    // The rings behind follow the content offset itself: no inset of the bars moves the rows apart from them.
    made->scrollView_->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
    made->summaryCache_ = FitnessActivitySummaryCache::sharedInstance();
    made->workoutCache_ = FitnessWorkoutsCache::initWithDataProvider(made->workoutsDataProvider_);
    return made;
}

// The date cache holds its observers weakly, so only the notification registrations end here.
MonthScrollViewController::~MonthScrollViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void MonthScrollViewController::_didBecomeActive() { summaryCache_->loadDataIfNeeded(); }

void MonthScrollViewController::_workoutsCacheChanged() {
    KQLogDefault(XJLogActivity(), "[MSVC] Workouts cache changed, reloading.");
    _reloadAllWorkoutsFromCache();
}

void MonthScrollViewController::dateCacheDidUpdateOnNotification(XJDateCache&, const std::string& notificationName) {
    if (notificationName != KQSignificantTimeChangeNotification) return;
    KQQueue::main()->async([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->todayChanged();
    });
}

void MonthScrollViewController::_timeZoneChanged() {
    KQLogDefault(XJLogActivity(), "[MSVC] Time zone changed, build fresh views.");
    _rebuildFromScratch();
}

// The order matters: building the rows resets the accumulated shift, the ring layout relies on
// that, and both reloads need the rows' new weeks. The tiling starts again from the current month.
void MonthScrollViewController::_rebuildFromScratch() {
    _buildFreshViews();
    _relayoutRingGroups();
    scrollViewAdjustedToBottom_ = false;
    _reloadAllWorkoutsFromCache();
    _reloadAllActivitySummariesFromCache();
}

// ---- construction and tiling

void MonthScrollViewController::_createRingsView() {
    groups_.clear();
    groups_ = HistoryMakeRingGroups(XJDaysInAWeek * kRows);
    ringsView_ = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup(groups_, kRingsPerGroup);
    ringsView_->setSynchronizesWithAnimationLayer(true);
    ringsView_->setGroupsPerRow(XJDaysInAWeek);
    ringsView_->setRingSpacing(kLargeRingsDiameter * 1.1);
}

void MonthScrollViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    const GRRect bounds = view()->bounds();
    _createRingsView();
    ringsView_->setBackgroundColor(UXColor::clearColor());
    ringsView_->setFrame(bounds);
    weekViews_.clear();
    auto self = std::dynamic_pointer_cast<XJCalendarWeekViewDelegate>(shared_from_this());
    for (int64_t i = 0; i < kRows; ++i) {
        auto row = MonthWeekView::initWithDateCache(dateCache_->dateCache());
        row->setDelegate(self);
        scrollView_->addSubview(row);
        weekViews_.push_back(row);
    }
    _buildFreshViews();
    scrollView_->setContentSize({bounds.width(), bounds.height() + kExtraContentHeight});
    scrollView_->setFrame(bounds);
    view()->addSubview(ringsView_);
    view()->addSubview(scrollView_);
    builtSize_ = bounds.size;
    _relayoutRingGroups();
    _reloadAllActivitySummariesFromCache();
}

void MonthScrollViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    // A rebuild throws away the scroll position, so layout passes at an unchanged size stop here.
    if (!scrollView_ || !ringsView_ || bounds.size == builtSize_) return;
    builtSize_ = bounds.size;
    ringsView_->setFrame(bounds);
    scrollView_->setFrame(bounds);
    scrollView_->setContentSize({bounds.width(), bounds.height() + kExtraContentHeight});
    _rebuildFromScratch();
    scrollViewDidScroll(*scrollView_);
}

// Being in a window can change the bottom safe-area inset, which the scroll handler reads, so it
// runs again here and in viewDidAppear.
void MonthScrollViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    if (view()->window()) scrollViewDidScroll(*scrollView_);
}

void MonthScrollViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    if (view()->window()) scrollViewDidScroll(*scrollView_);
}

// Goes one week further back than the week of the 1st, so that a spare row lies above the month
// when scrolling up begins.
KQDate MonthScrollViewController::earliestDateToTileForMonth(const KQDate& date) const {
    const auto& calendar = *dateCache_->calendar();
    const KQDate first = calendar.startOfMonthForDate(date);
    const KQDate week = xj_startOfFitnessWeekBeforeDate(calendar, first);
    return calendar.dateByAddingUnit(KQCalendarUnitWeekOfYear, -1, week).value_or(week);
}

KQDate MonthScrollViewController::_calculateLastVisibleDate() const {
    const auto& calendar = *dateCache_->calendar();
    const KQDate now = KQDate::now();
    const KQDate first = calendar.startOfMonthForDate(now);
    // The days are added to the 1st, hence the minus one: in a 31-day month, 30 days later is the
    // 31st.
    const KQDate last = calendar.dateByAddingUnit(KQCalendarUnitDay, calendar.numberOfDaysInMonthForDate(now) - 1, first).value_or(first);
    return xj_startOfFitnessWeekBeforeDate(calendar, last);
}

bool MonthScrollViewController::_isLastVisibleWeek(const MonthWeekView& week) {
    if (!lastVisibleWeekDate_) lastVisibleWeekDate_ = _calculateLastVisibleDate();
    return week.currentWeekStartDate() == *lastVisibleWeekDate_;
}

void MonthScrollViewController::_buildFreshViews() {
    const GRRect bounds = view()->bounds();
    KQDate start = earliestDateToTileForMonth(KQDate::now());
    lastVisibleWeekDate_ = _calculateLastVisibleDate();
    // Cleared first, because setOffset in the loop runs the scroll handler, which could otherwise
    // pin to a row still at its old place.
    lastVisibleWeek_ = nullptr;
    double y = 0;
    for (size_t i = 0; i < weekViews_.size(); ++i) {
        auto& row = weekViews_[i];
        // Each later row takes its week from the row above, so the rows must be filled from the
        // top down.
        row->setMonthWeekStart(i == 0 ? start : weekViews_[i - 1]->nextWeekStartDate());
        row->setFrame({0, y, bounds.width(), row->preferredHeight()});
        if (i == 0) setOffset({0, row->preferredHeight()});
        y += row->preferredHeight();
        if (row->currentWeekStartDate() == *lastVisibleWeekDate_) lastVisibleWeek_ = row;
    }
    // The caller must run _relayoutRingGroups next: it sets the ring centres as if this shift were
    // zero.
    incrementAmount_ = 0;
    _hideWeeksPastTheLastVisibleWeek();
}

double MonthScrollViewController::_heightOffsetForWeekRow(int64_t row) const {
    double sum = 0;
    for (int64_t r = 0; r < row && r < int64_t(weekViews_.size()); ++r) sum += weekViews_[size_t(r)]->preferredHeight();
    return sum;
}

std::shared_ptr<MonthWeekView> MonthScrollViewController::weekWithStartDate(const KQDate& date) const {
    for (const auto& row : weekViews_)
        if (row->currentWeekStartDate() == date) return row;
    return nullptr;
}

// ---- ring placement

double MonthScrollViewController::_centerXForRingAtPercent(int64_t index, double percent) {
    const double width = view()->frame().width();
    // Centres are measured from the middle of the rings view. The index may be a column or a group
    // index over all rows, as the remainder picks the column: group 16 is in column 2.
    return (kLargeRingsDiameter - width) / 2 + centerXForElementAtWidthPercent(*view(), index % 7, kLargeRingsDiameter, percent) -
           kLargeRingsDiameter / 2 * percent;
}

void MonthScrollViewController::_relayoutRingGroups() {
    const double height = view()->frame().height();
    for (size_t i = 0; i < groups_.size(); ++i) {
        const int64_t r = int64_t(i) / 7, c = int64_t(i) % 7;
        auto& group = *groups_[i];
        // The place of the group without scrolling or row shift. With a 600-point view and
        // 40-point rings, row 0 gets -280, which is 20 points below the top edge when counted from
        // the middle.
        group.setBackingOrigin(_heightOffsetForWeekRow(r) + (kLargeRingsDiameter - height) / 2);
        if (size_t(r) < weekViews_.size()) group.setAdditionalSpacing(weekViews_[size_t(r)]->heightForCellAtIndexOneTime(c, true));
        group.setCenter({_centerXForRingAtPercent(c, 0), group.backingOrigin() - panAmount_.y + group.additionalSpacing()});
    }
    ringsView_->setNeedsDisplay();
}

// The rings do not scroll with the rows, so each centre is worked out anew. Whatever shifts the
// rows must add the same amount to incrementAmount_, or the rings drift away from their days.
void MonthScrollViewController::_readjustRings() {
    for (const auto& group : groups_)
        group->setCenter({group->center().x, incrementAmount_ - panAmount_.y + group->backingOrigin() + group->additionalSpacing()});
    // The rings view draws each group where its centre lies now.
    if (ringsView_) ringsView_->setNeedsDisplay();
}

// ---- scrolling

void MonthScrollViewController::setOffset(GRPoint offset) {
    scrollView_->setContentOffset(offset);
    // Runs the handler directly, so panAmount_ is current on return. The handler calls setOffset
    // too and so re-enters itself; its flag and threshold stop a second round.
    scrollViewDidScroll(*scrollView_);
}

void MonthScrollViewController::moveRows(double dy) {
    for (const auto& row : weekViews_) {
        GRRect frame = row->frame();
        frame.origin.y += dy;
        row->setFrame(frame);
    }
}

void MonthScrollViewController::_readjustScrollViewToOffsetWeekOffset(double offset, double weekOffset) {
    setOffset({0, offset});
    moveRows(weekOffset);
    incrementAmount_ += weekOffset;
}

// The steps run in a fixed order: follow a changed inset, pin the last week, recentre and recycle,
// then title, hiding and rings. y and bottom keep their earlier values when a step changes the
// offset; panAmount_ follows.
void MonthScrollViewController::scrollViewDidScroll(UXView&) {
    if (weekViews_.empty() || groups_.empty()) return;  // before the view loaded
    panAmount_ = scrollView_->contentOffset();
    const double y = panAmount_.y;
    const GRRect bounds = view()->bounds();
    const double inset = view()->safeAreaInsets().bottom;
    const double limit = bounds.height() - inset;
    if (scrollViewAdjustedToBottom_ && inset != pinnedBottomInset_) {
        // The bars below changed since the pin (the page entered a window): the last week moves to rest on them.
        const double shift = pinnedBottomInset_ - inset;
        pinnedBottomInset_ = inset;
        moveRows(shift);
        incrementAmount_ += shift;
    }
    const double bottom = lastVisibleWeek_ ? lastVisibleWeek_->frame().maxY() - panAmount_.y : 0;

    if (lastVisibleWeek_ && bottom < limit && !scrollViewAdjustedToBottom_) {
        // Set before the readjusting call, whose setOffset re-enters this handler and could pin
        // again.
        scrollViewAdjustedToBottom_ = true;
        pinnedBottomInset_ = inset;
        const GRRect week = lastVisibleWeek_->frame();
        // Offset 128 is the end of the content, so there is nothing further to scroll to. With a
        // 600-point view and an inset of 34, the row is moved to end at 728 - 34 = 694, which is
        // 566 on screen, exactly the limit.
        _readjustScrollViewToOffsetWeekOffset(kExtraContentHeight,
                                              scrollView_->contentSize().height - week.height() - week.y() - inset);
    }
    // A pinned week keeps the offset at 128, far from rest, so recentring is held off. Scrolling
    // up by a point takes the week's end past the limit and recentring resumes.
    if (std::abs(y - kRestingOffset) > kRecentreThreshold &&
        !(lastVisibleWeek_ && bottom <= limit && scrollViewAdjustedToBottom_)) {
        // At offset 100 the rows shift by 64 - 100 = -36: a row at y 0 was drawn at -100 and is
        // now drawn at -36 - 64 = -100, so nothing jumps.
        setOffset({0, kRestingOffset});
        scrollViewAdjustedToBottom_ = false;
        // As the original keeps it: the shift uses |y|, not the signed offset.
        const double shift = kRestingOffset - std::abs(y);
        moveRows(shift);
        incrementAmount_ += shift;
        _addAndRearrangeWeekviewsAndGroups();
    }
    _findCenteredWeekAndUpdateTitleIfNecessary();
    _hideWeeksPastTheLastVisibleWeek();
    _readjustRings();
}

// The weeks after the current month's last one lie past the content's end, where the pin stops the
// scrolling: they stay hidden until recycling brings them back as earlier weeks.
void MonthScrollViewController::_hideWeeksPastTheLastVisibleWeek() {
    for (const auto& row : weekViews_) row->setHidden(lastVisibleWeekDate_ && row->currentWeekStartDate() > *lastVisibleWeekDate_);
}

// The delegate is told on each scroll, even if the centred week is the same as before. It gets the
// week's start date, which may still fall in the previous month.
void MonthScrollViewController::_findCenteredWeekAndUpdateTitleIfNecessary() {
    auto delegate = monthScrollDelegate();
    if (!delegate) return;
    const double mid = view()->frame().height() / 2;
    for (const auto& row : weekViews_) {
        const GRRect frame = scrollView_->convertRectToView(row->frame(), view().get());
        if (frame.y() < mid && frame.maxY() > mid) delegate->scrolledPastMonthWithDate(row->currentWeekStartDate());
    }
}

// Moves at most one row per call. A first row starting below 0 leaves less than 64 points of rows
// above the screen at the resting offset, so the last row goes to the top. Otherwise the first row
// goes to the bottom once the last one starts too near the view's lower edge.
void MonthScrollViewController::_addAndRearrangeWeekviewsAndGroups() {
    const int64_t rows = int64_t(weekViews_.size()), n = int64_t(groups_.size()), d = XJDaysInAWeek;
    if (rows == 0) return;
    const GRRect lastFrame = weekViews_.back()->frame();
    if (weekViews_.front()->frame().y() > 0)
        _readjustFromToGroupRanges(0, rows - 1, n - d, 0, false);
    else if (lastFrame.y() < view()->frame().height() + lastFrame.height())
        _readjustFromToGroupRanges(rows - 1, 0, 0, n - d, true);
}

// from is the neighbour that stays and also the slot to insert at; to is the row taken. Going down
// they are 10 and 0: erasing row 0 leaves ten rows, so inserting at 10 appends. Groups 0 to 6
// likewise leave 70 behind and go in at 70.
void MonthScrollViewController::_readjustFromToGroupRanges(int64_t from, int64_t to, int64_t fromGroup, int64_t toGroup, bool down) {
    const int64_t d = XJDaysInAWeek;
    auto anchor = weekViews_[size_t(from)];
    auto moved = weekViews_[size_t(to)];
    // Held before the erase: this is the anchor when going down and the moved row itself when
    // going up.
    auto last = weekViews_.back();
    double origin;
    if (down) {
        origin = groups_.back()->backingOrigin();
        weekViews_.erase(weekViews_.begin() + to);
        moved->setMonthWeekStart(anchor->nextWeekStartDate());
        // Pinning needs a tiled row to point at, so the pointer is set when the last week comes in
        // and cleared when its row is reused for an earlier week.
        if (!lastVisibleWeek_ && _isLastVisibleWeek(*moved)) lastVisibleWeek_ = moved;
    } else {
        origin = groups_.front()->backingOrigin();
        weekViews_.erase(weekViews_.begin() + to);
        moved->setMonthWeekStart(anchor->previousWeekStartDate());
        if (moved == lastVisibleWeek_) lastVisibleWeek_ = nullptr;
    }
    const GRRect a = anchor->frame();
    const double dy = down ? a.height() : -moved->preferredHeight();
    moved->setFrame({a.x(), a.y() + dy, a.width(), moved->preferredHeight()});
    weekViews_.insert(weekViews_.begin() + from, moved);
    // Origins leave out the accumulated shift, so the new one is derived from the neighbouring
    // groups and not from the row's frame.
    origin += down ? last->frame().height() : -last->preferredHeight();

    std::vector<XJRingGroupControllerRef> taken(groups_.begin() + fromGroup, groups_.begin() + fromGroup + d);
    groups_.erase(groups_.begin() + fromGroup, groups_.begin() + fromGroup + d);
    groups_.insert(groups_.begin() + toGroup, taken.begin(), taken.end());
    for (int64_t k = 0; k < d; ++k) {
        auto& group = *taken[size_t(k)];
        group.setBackingOrigin(origin);
        group.setAdditionalSpacing(moved->heightForCellAtIndexOneTime(k % 7, false));
        group.setCenter({group.center().x, incrementAmount_ - panAmount_.y + origin + group.additionalSpacing()});
    }
    _loadWorkoutsForWeek(*moved);
    // The groups are already reordered here, so the row's first group is 70 at the bottom or 0 at
    // the top.
    _loadActivitySummariesForWeekRingGroupIndex(*moved, down ? (int64_t(weekViews_.size()) - 1) * d : 0);
}

// ---- jumps and the turn of the day

void MonthScrollViewController::scrollToDateWindowHeight(const KQDate& date, double windowHeight) {
    const auto& calendar = *dateCache_->calendar();
    const KQDate monthWeek = xj_startOfFitnessWeekBeforeDate(calendar, calendar.startOfMonthForDate(date));
    auto row = weekWithStartDate(monthWeek);
    const double h = view()->frame().height();
    const KQDate dateWeek = xj_startOfFitnessWeekBeforeDate(calendar, date);
    // Counts the rows from the week of the 1st to the date's week: 14 days give 2, and the space
    // needed is then the title plus three rows.
    const double weeks = std::floor(std::llround(dateWeek.timeIntervalSinceDate(monthWeek) / 3600) * 3600 / kWeekSeconds);
    const double need = kSpacingForDateTitle + kWeekDefaultHeight * (weeks + 1);
    if (row) {
        const double margin = scaledValueForSmallWidthBigWidth(*view(), 10, 30);
        double target = row->frame().y() - margin;
        if (need > windowHeight) target += h / 2 - margin;
        setOffset({0, target});
        return;
    }
    _buildFreshViews();
    _relayoutRingGroups();
    _reloadAllActivitySummariesFromCache();
    _reloadAllWorkoutsFromCache();
    if (need > windowHeight) {
        setOffset({0, scrollView_->contentOffset().y - h / 2});
        panAmount_.y = scrollView_->contentOffset().y;
    }
    if (auto delegate = monthScrollDelegate()) delegate->scrolledPastMonthWithDate(date);
}

bool MonthScrollViewController::scrollViewShouldScrollToTop(UXView&) {
    scrollViewAdjustedToBottom_ = false;
    scrollToDateWindowHeight(KQDate::now(), view()->bounds().height());
    // Refuses the scroll view's own jump to offset 0, which is no real top in an endless calendar;
    // the call above has already gone to the current month.
    return false;
}

void MonthScrollViewController::todayChanged() {
    for (const auto& row : weekViews_) row->reloadCells();
    const KQDate previous = lastVisibleWeekDate_.value_or(KQDate());
    const KQDate next = _calculateLastVisibleDate();
    lastVisibleWeekDate_ = next;
    if (next < previous) {
        scrollViewAdjustedToBottom_ = false;
        scrollToDateWindowHeight(KQDate::now(), view()->bounds().height());
    } else if (scrollViewAdjustedToBottom_) {
        // The last week may now be a later one, so the pin is released without a visible jump: the
        // offset drops from 128 to 64 while the rows move up by 64. Later scrolling can pin again.
        scrollViewAdjustedToBottom_ = false;
        _readjustScrollViewToOffsetWeekOffset(kRestingOffset, -kRestingOffset);
        _readjustRings();
    }
    // Null if that week is not tiled yet; recycling sets it when the week comes in.
    lastVisibleWeek_ = weekWithStartDate(next);
}

// ---- data

void MonthScrollViewController::_reloadAllActivitySummariesFromCache() {
    for (size_t r = 0; r < weekViews_.size(); ++r) _loadActivitySummariesForWeekRingGroupIndex(*weekViews_[r], 7 * int64_t(r));
}

// base is the index of the row's first group. Days without a summary are filled too, which clears
// rings left from the week a reused row showed before. The week's goal comes from its first day
// with a summary.
void MonthScrollViewController::_loadActivitySummariesForWeekRingGroupIndex(MonthWeekView& week, int64_t base) {
    std::shared_ptr<const XJQuantity> goal;
    const auto& indexes = week.summaryIndexes();
    for (size_t k = 0; k < indexes.size(); ++k) {
        if (base + int64_t(k) >= int64_t(groups_.size())) break;
        auto summary = summaryCache_->activitySummaryForCacheIndex(indexes[k]);
        HistoryFillRingGroup(*groups_[size_t(base) + k], summary);
        if (summary && !goal) goal = summary->values().activeEnergyBurnedGoal;
    }
    std::shared_ptr<const XJQuantity> previous;
    if (auto summary = summaryCache_->activitySummaryForCacheIndex(week.lastWeekCacheIndex()))
        previous = summary->values().activeEnergyBurnedGoal;
    if (formattingManager_) week.setEnergyGoalPreviousEnergyGoalFormattingManager(goal, previous, *formattingManager_);
}

void MonthScrollViewController::_reloadAllWorkoutsFromCache() {
    for (const auto& row : weekViews_) _loadWorkoutsForWeek(*row);
}

void MonthScrollViewController::_loadWorkoutsForWeek(MonthWeekView& week) {
    const auto& indexes = week.summaryIndexes();
    // Days without a workout are written as well, since a reused row may still carry the marks of
    // its former week.
    for (size_t k = 0; k < indexes.size(); ++k)
        week.setHasWorkoutOnDayIndex(workoutCache_->existsWorkoutOnCacheIndex(indexes[k]), int64_t(k));
}

void MonthScrollViewController::_activitySummaryCacheChanged(const KQNotification& notification) {
    // The observer exists from construction on, so this can run before there are rows. Rows are in
    // date order, so the two outer indexes bound what is tiled.
    if (weekViews_.empty() || weekViews_.front()->summaryIndexes().empty() || weekViews_.back()->summaryIndexes().empty()) return;
    const int64_t low = weekViews_.front()->summaryIndexes().front();
    const int64_t high = weekViews_.back()->summaryIndexes().back();
    const KQValue range = notification.userInfo.objectForKey(std::string(kNotificationKeyActivitySummaryRange));
    if (!ActivitySummaryChangeMatchesRange(range, low, high, "MSVC")) return;
    KQLogDefault(XJLogActivity(), "[MSVC] Activity summaries changed, reloading.");
    _reloadAllActivitySummariesFromCache();
}

// ---- the sideways transition

void MonthScrollViewController::transitionPercentFinal(double q, bool final) {
    const double p = (q < 0 || final) ? 0 : std::min(q, 1.0);
    // Steps are measured from the last value applied, so slow movement adds up: after 0.50, 0.505
    // is skipped and 0.52 is drawn. A final call passes in any case, to start the way back.
    if (!final && std::abs(p - transitionPercent_) < 0.01) return;
    transitionPercent_ = p;
    for (const auto& row : weekViews_) row->animateWeekFinal(p, final);
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (final) animateGroupToStartIndex(*groups_[i], int64_t(i));
        else setUpdatedPropertiesIndex(*groups_[i], int64_t(i));
    }
}

void MonthScrollViewController::setUpdatedPropertiesIndex(XJRingGroupController& group, int64_t index) {
    // Rings 0 and 1 fade to 0.2 while ring 2 keeps its opacity. At 0.5 the two are at 0.6 and the
    // group's scale is 0.9.
    const float opacity = 0.2f + 0.8f * (1.0f - float(transitionPercent_));
    group.setOpacityOfRingAtIndex(opacity, 0);
    group.setOpacityOfRingAtIndex(opacity, 1);
    group.setCenter({_centerXForRingAtPercent(index, transitionPercent_), group.center().y});
    group.setScale(1 - 0.2 * transitionPercent_);
}

// Animates what setUpdatedPropertiesIndex changed back to its values at percent 0, so a property
// added there has to be restored here too.
void MonthScrollViewController::animateGroupToStartIndex(XJRingGroupController& group, int64_t index) {
    const double duration = kSnapBackAnimationTime * 0.68;
    auto center = XJGRPointPropertyAnimation::init();
    center->setDuration(duration);
    center->setToValue({_centerXForRingAtPercent(index, 0), group.center().y});
    group.addAnimationForPropertyType(center, XJRingGroupProperty::Center);
    auto scale = XJFloatPropertyAnimation::init();
    scale->setDuration(duration);
    scale->setToValue(1.0);
    group.addAnimationForPropertyType(scale, XJRingGroupProperty::Scale);
    for (int64_t ring : {0, 1}) {
        auto opacity = XJFloatPropertyAnimation::init();
        opacity->setDuration(duration);
        opacity->setToValue(1.0);
        group.addOpacityAnimationForRingAtIndex(opacity, ring);
    }
}

// ---- touch

void MonthScrollViewController::weekPressedOnDayDown(XJCalendarWeekView& week, int64_t day, bool down) {
    // The row is found by address, and one that is not tiled is ignored. Day 2 of row 3 gives
    // group 23, which is remembered so that selecting a cell can release it.
    auto it = std::find_if(weekViews_.begin(), weekViews_.end(), [&](const auto& row) { return row.get() == &week; });
    if (it == weekViews_.end()) return;
    const int64_t index = 7 * int64_t(it - weekViews_.begin()) + day;
    if (index < 0 || index >= int64_t(groups_.size())) return;
    pressedRingGroup_ = groups_[size_t(index)];
    _animateRingOnTouchCompletion(down, {});
}

void MonthScrollViewController::_animateRingOnTouchCompletion(bool down, std::function<void(bool)> completion) {
    // With no ring pressed there is nothing to animate, but the completion must still run, because
    // cell selection depends on it.
    if (!pressedRingGroup_) {
        if (completion) completion(true);
        return;
    }
    auto scale = XJFloatPropertyAnimation::init();
    scale->setDuration(0.2);
    scale->setTimingCurve(XJTimingCurve::EaseInEaseOut);
    scale->setToValue(down ? 0.93 : 1.0);
    // Hung on the scale animation alone, so that the equally long opacity animation does not run
    // it a second time.
    scale->setCompletion(std::move(completion));
    pressedRingGroup_->addAnimationForPropertyType(scale, XJRingGroupProperty::Scale);
    auto opacity = XJFloatPropertyAnimation::init();
    opacity->setDuration(0.2);
    opacity->setTimingCurve(XJTimingCurve::EaseInEaseOut);
    opacity->setToValue(down ? 0.7 : 1.0);
    pressedRingGroup_->addAnimationForPropertyType(opacity, XJRingGroupProperty::Opacity);
}

void MonthScrollViewController::weekCellSelected(XJCalendarWeekView&, XJCalendarDayCell& cell) {
    // Copied now, because the cell may show another day by the time the release animation ends and
    // the delegate is told.
    const KQDate date = cell.date();
    KQLogDefault(XJLogActivity(), "[MSVC] Cell selected: %{public}@", date);
    _animateRingOnTouchCompletion(false, [weak = kq::weakSelf(this), date](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->monthScrollDelegate()) delegate->dateSelected(date);
    });
}
