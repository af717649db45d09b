/*
 * Tiles a fixed set of week rows around a date and moves the window of weeks as the user scrolls.
 * loadView makes the rows without weeks; the first layout pass points them at weeks, sets the
 * content size and offset, and picks the selected day. After that scrollViewDidScroll re-tiles
 * near either end and reports the centred week, while accessories are requested once motion ends,
 * on appearance or after an unanimated jump. Rows and cells are reused for other dates, so the
 * selection is looked up again by date during a re-tile.
 */
#include "health/ViewControllers/Calendar/QVCalendarScrollViewController.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/KQAssert.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(QVCalendarScrollViewController)

namespace {
constexpr double kSecondsInADay = 86400;
constexpr double kRetileMargin = 150;
// The greatest distance, in weeks, at which scrollToDate keeps the present tiling; beyond it the
// rows are re-pointed around the new date.
constexpr int64_t kAnimatedWeeks = 16;

// The comparisons are strict, so rectangles that merely share an edge do not count: a row ending
// at y 100 is outside an area that begins at 100.
bool intersects(const GRRect& a, const GRRect& b)
{
    return a.x() < b.maxX() && b.x() < a.maxX() && a.y() < b.maxY() && b.y() < a.maxY();
}
}  // namespace

// The date is just stored here. It takes effect in the first layout pass, where an empty one is
// replaced by the present moment.
std::shared_ptr<QVCalendarScrollViewController> QVCalendarScrollViewController::initWithSelectedDate(std::optional<KQDate> date)
{
    std::shared_ptr<QVCalendarScrollViewController> made(new QVCalendarScrollViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->calendar_ = KQGregorianCalendar::currentCalendar();
    made->dateCache_ = XJDateCache::init();
    made->dateCache_->registerObserver(made);
    made->initiallyCenteredDate_ = date;
    return made;
}

QVCalendarScrollViewController::~QVCalendarScrollViewController() = default;  // the cache holds observers weakly

std::shared_ptr<UXScrollView> QVCalendarScrollViewController::scrollView()
{
    auto scroll = std::dynamic_pointer_cast<UXScrollView>(view());
    KQ_ASSERT_MSG(scroll != nullptr, "%s", "Our view should be a UXScrollView. It's not and now I'm sad.");
    return scroll;
}

void QVCalendarScrollViewController::loadView()
{
    auto scroll = UXScrollView::initWithFrame(GRRect());
    scroll->setDelegate(std::dynamic_pointer_cast<UXScrollViewDelegate>(shared_from_this()));
    // The calendar has no ends to pull past: re-tiling keeps the offset away from them.
    scroll->setBounces(false);
    scroll->setContentInset(UXEdgeInsets{});
    scroll->setContentSize(GRSize());
    scroll->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.97, 1));
    setView(scroll);
    auto self = std::dynamic_pointer_cast<XJCalendarWeekViewDelegate>(shared_from_this());
    for (uint64_t i = 0; i < numberOfRows_; ++i) {
        auto row = QVMonthWeekView::initWithDateCacheDisplaysMonthTitleDisplaysTopBorderLine(dateCache_, true, true);
        row->setDelegate(self);
        scroll->addSubview(row);
        weekViews_.push_back(row);
    }
}

// Calls scrollViewDidScroll itself, so the re-tile check and the month report are done before this
// returns.
void QVCalendarScrollViewController::_setContentOffset(GRPoint offset, bool animated)
{
    lastOffsetAnimated_ = animated;
    scrollView()->setContentOffset(offset);
    scrollViewDidScroll(*scrollView());
}

KQDate QVCalendarScrollViewController::_startDateToTileWeekViews(const KQDate& date) const
{
    // With 32 rows this goes back 32 / 2 - 1 = 15 weeks, so the date lands in row 15, with 15 rows
    // above it and 16 below. The count is cast to signed first, because negating an unsigned value
    // would wrap.
    const auto back = calendar_->dateByAddingUnit(KQCalendarUnitWeekOfYear, -(static_cast<int64_t>(numberOfRows_) / 2 - 1), date);
    return xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(*calendar_, calendar_->firstWeekday(), back.value_or(date), 0);
}

// Points the rows at consecutive weeks, stacks them from y 0 and returns the offset that centres
// the date; applying it is left to the caller. Without forceUpdate nothing moves when the centred
// row already holds the date, and the current offset comes back.
GRPoint QVCalendarScrollViewController::_setWeekViewsToCenterDateForceUpdate(const KQDate& date, bool forceUpdate)
{
    auto centred = _currentlyCenteredVisibleWeek();
    if (centred && centred->containsDate(date) && !forceUpdate) return scrollView()->contentOffset();

    const KQDate first = _startDateToTileWeekViews(date);
    // Read before the loop, because re-pointing a row gives its cells other dates, after which the
    // old cell no longer tells which day was selected.
    const std::optional<KQDate> selected = selectedCell_ ? std::optional<KQDate>(selectedCell_->date()) : std::nullopt;
    const double width = scrollView()->bounds().width();
    double y = 0;
    for (size_t i = 0; i < weekViews_.size(); ++i) {
        const auto& row = weekViews_[i];
        const auto start = calendar_->dateByAddingUnit(KQCalendarUnitWeekOfYear, static_cast<int64_t>(i), first);
        row->setMonthWeekStart(start.value_or(first));
        if (selected && row->containsDate(*selected)) setSelectedCell(row->cellMatchingDate(*selected));
        row->setFrame(GRRect(0, y, width, 0));
        row->setFrame(GRRect(0, y, width, row->preferredHeight()));
        row->layoutSubviews();
        y = row->frame().maxY();
        row->setTitleHighlighted(false);
    }
    _highlightCurrentMonthTitle();
    return _centerPointToCenterDate(date);
}

void QVCalendarScrollViewController::_highlightCurrentMonthTitle()
{
    const KQDate firstOfMonth = calendar_->startOfMonthForDate(KQDate::now());
    for (const auto& row : weekViews_) {
        if (row->containsDate(firstOfMonth)) {
            row->setTitleHighlighted(true);
            return;
        }
    }
}

// The area below the status bar and top safe area, in the same content coordinates as the row
// frames. With 64 points covered, a 600 point frame and an offset of 1000, it runs from y 1064 to
// 1600.
GRRect QVCalendarScrollViewController::_visibleContentRect()
{
    auto scroll = scrollView();
    const double top = UXApplication::sharedApplication()->statusBarFrame().height() + scroll->safeAreaInsets().top;
    const GRRect frame = scroll->frame();
    return GRRect(frame.x(), top + scroll->contentOffset().y, frame.width(), frame.height() - top);
}

// Finds the first row whose top edge lies strictly below the covered strip, so a row cut by that
// strip is skipped.
std::optional<size_t> QVCalendarScrollViewController::_firstVisibleWeekIndex()
{
    const double top = _visibleContentRect().y();
    for (size_t i = 0; i < weekViews_.size(); ++i)
        if (weekViews_[i]->frame().y() > top) return i;
    return std::nullopt;
}

// Walks down from the first visible row to the first one whose bottom edge passes half the frame
// height. The result can be null, so callers need a fallback.
std::shared_ptr<QVMonthWeekView> QVCalendarScrollViewController::_currentlyCenteredVisibleWeek()
{
    const auto first = _firstVisibleWeekIndex();
    if (!first) return nullptr;
    // Rows are compared where they stand on screen, below the scrolled-away content.
    const double middle = std::floor(scrollView()->frame().height() / 2);
    const double offset = scrollView()->contentOffset().y;
    for (size_t i = *first; i < weekViews_.size(); ++i) {
        const GRRect frame = weekViews_[i]->frame();
        if (frame.y() - offset + frame.height() > middle) {
            // A row never pointed at a week is no row at all.
            return weekViews_[i]->currentWeekStartDate() == KQDate() ? nullptr : weekViews_[i];
        }
    }
    return nullptr;
}

// Puts the middle of the day cell at the middle of the area below the safe area inset. For a row
// at y 900, a cell at y 2 of height 35, an inset of 20 and a 600 point frame: 919.5 - (20 + 290) =
// 609.5. A date that no row holds yields the origin, so the rows must cover the date first.
GRPoint QVCalendarScrollViewController::_centerPointToCenterDate(const KQDate& date)
{
    for (const auto& row : weekViews_) {
        if (!row->containsDate(date)) continue;
        auto scroll = scrollView();
        const double inset = scroll->safeAreaInsets().top;
        const GRRect cell = row->frameForDayCell(date);
        const double y = row->frame().y() + cell.y() + cell.height() / 2 - (inset + std::round((scroll->frame().height() - inset) / 2));
        return GRPoint(0, y);
    }
    return GRPoint(0, 0);
}

double QVCalendarScrollViewController::_heightOfAllWeekCells() const
{
    double height = 0;
    for (const auto& row : weekViews_) height += row->frame().height();
    return height;
}

// Does its work once. Tiling comes first, since the content height is summed from the row frames
// it sets, and the content size must be in place before _setContentOffset, whose re-tile check
// compares the offset with it.
void QVCalendarScrollViewController::viewWillLayoutSubviews()
{
    if (!needsInitialOffset_) return;
    const KQDate date = initiallyCenteredDate_.value_or(KQDate::now());
    const GRPoint offset = _setWeekViewsToCenterDateForceUpdate(date, false);
    auto scroll = scrollView();
    scroll->setContentSize(GRSize(scroll->bounds().width(), _heightOfAllWeekCells()));
    // Cleared before the offset is set, so a layout pass arising from that call returns at once.
    needsInitialOffset_ = false;
    _setContentOffset(offset, false);
    if (!selectedCell_) _selectCellForDate(date);
}

void QVCalendarScrollViewController::viewDidAppear(bool animated)
{
    XJViewController::viewDidAppear(animated);
    updateVisibleAccessoryViews();
}

void QVCalendarScrollViewController::scrollToDate(const KQDate& date, bool animateIfPossible)
{
    auto scroll = scrollView();
    if (scroll->isDragging() || decelerating_ || scroll->isDecelerating()) {
        ++stoppedScrollAnimations_;
        decelerating_ = false;
        scroll->_stopScrollAnimations();
    }
    auto centred = _currentlyCenteredVisibleWeek();
    if (!centred || !centred->containsDate(date)) {
        // Distance in weeks, cut toward zero: a date 141 days after the centred row's start gives
        // -141 / 7, that is -20, and 20 is over the limit of 16, so the rows are re-pointed.
        // Without a centred row the distance counts as 0.
        const int64_t weeks = centred ? static_cast<int64_t>(centred->currentWeekStartDate().timeIntervalSinceDate(date) /
                                                             (kSecondsInADay * XJDaysInAWeek))
                                      : 0;
        GRPoint target;
        bool animated = animateIfPossible;
        if (std::llabs(weeks) <= kAnimatedWeeks) {
            target = _centerPointToCenterDate(date);
        } else {
            target = _setWeekViewsToCenterDateForceUpdate(date, false);
            // After a re-tile the old and new offsets refer to different weeks, so there is no
            // meaningful path to animate between them.
            animated = false;
        }
        _setContentOffset(target, animated);
        if (!animated) updateVisibleAccessoryViews();
    }
    // Comes last, because a cell for the date may exist only after the re-tile.
    _selectCellForDate(date);
}

// Switches the old cell off before the new one on, so passing the cell that is already selected
// leaves it selected and redraws its circle. Null clears the selection.
void QVCalendarScrollViewController::setSelectedCell(std::shared_ptr<QVMonthDayCell> cell)
{
    if (selectedCell_) selectedCell_->setSelected(false);
    selectedCell_ = std::move(cell);
    if (selectedCell_) selectedCell_->setSelected(true);
}

// The path of a tap, and the one place that tells the delegate of a selection; selections made by
// scrollToDate or a refresh stay silent.
void QVCalendarScrollViewController::weekCellSelected(XJCalendarWeekView& week, XJCalendarDayCell& cell)
{
    (void)week;
    setSelectedCell(std::dynamic_pointer_cast<QVMonthDayCell>(cell.shared_from_this()));
    if (auto d = delegate()) d->calendarScrollViewControllerDidSelectDate(*this, cell.date());
}

// When no row shows the day, the present selection stays as it is.
void QVCalendarScrollViewController::_selectCellForDate(const KQDate& date)
{
    if (selectedCell_ && calendar_->isDateInSameDayAsDate(selectedCell_->date(), date)) return;
    if (auto cell = _firstCellWhere([&](const KQDate& d) { return calendar_->isDateInSameDayAsDate(d, date); }))
        setSelectedCell(cell);
}

std::shared_ptr<QVMonthDayCell> QVCalendarScrollViewController::_firstCellWhere(const std::function<bool(const KQDate&)>& test) const
{
    for (const auto& row : weekViews_)
        for (const auto& cell : row->dayCells())
            if (test(cell->date())) return std::dynamic_pointer_cast<QVMonthDayCell>(cell);
    return nullptr;
}

void QVCalendarScrollViewController::_selectTodayCell()
{
    if (selectedCell_ && dateCache_->isDateInToday(selectedCell_->date())) {
        _pulseCircle();
        return;
    }
    if (auto cell = _firstCellWhere([&](const KQDate& d) { return dateCache_->isDateInToday(d); })) setSelectedCell(cell);
}

// The pulse takes its frame from the selected cell but is added to the row holding today, so the
// selected cell must be today's; _selectTodayCell checks that before calling.
void QVCalendarScrollViewController::_pulseCircle()
{
    if (!selectedCell_) return;
    ++pulses_;
    const KQDate now = KQDate::now();
    for (const auto& row : weekViews_) {
        if (!row->containsDate(now)) continue;
        auto pulse = XJUITodayCirclePulseView::initWithFrame(selectedCell_->frame());
        pulse->setCircleDiameter(selectedCell_->dayDiameter());
        pulse->dayLabel()->setText(selectedCell_->dayLabel()->text());
        row->addSubview(pulse);
        // Weak, so that the completion handed to the pulse view does not itself keep the view
        // alive.
        std::weak_ptr<XJUITodayCirclePulseView> weakPulse = pulse;
        pulse->pulseWithCompletion([weakPulse] {
            if (auto done = weakPulse.lock()) done->removeFromSuperview();
        });
        return;
    }
}

// Counts only rows shown in full: top edge below the covered strip, bottom edge above the lower
// end of the visible area.
bool QVCalendarScrollViewController::_dateIsVisible(const KQDate& date)
{
    const auto first = _firstVisibleWeekIndex();
    if (!first) return false;
    const double bottom = _visibleContentRect().maxY();
    for (size_t i = *first; i < weekViews_.size() && weekViews_[i]->frame().maxY() < bottom; ++i)
        if (weekViews_[i]->containsDate(date)) return true;
    return false;
}

// When today has to be scrolled to, scrollToDate selects its cell, so _selectTodayCell then finds
// it selected and pulses. When today is in view but not selected, it is selected without a pulse.
void QVCalendarScrollViewController::scrollToToday()
{
    if (!_dateIsVisible(KQDate::now())) scrollToDate(KQDate::now(), true);
    _selectTodayCell();
}

void QVCalendarScrollViewController::updateVisibleAccessoryViews()
{
    auto d = delegate();
    if (!d || !d->respondsToAccessoryViewForDate()) return;
    auto scroll = scrollView();
    const GRRect visible(scroll->contentOffset().x, scroll->contentOffset().y, scroll->frame().width(), scroll->frame().height());
    std::weak_ptr<QVCalendarScrollViewController> weakSelf =
        std::static_pointer_cast<QVCalendarScrollViewController>(shared_from_this());
    for (const auto& row : weekViews_) {
        if (row->accessoryContentsFetched() || row->bounds().isEmpty() || !intersects(row->frame(), visible)) continue;
        for (const auto& slot : row->accessoryViews())
            for (auto sub : std::vector<std::shared_ptr<UXView>>(slot->subviews())) sub->removeFromSuperview();
        // Set before the delegate is called, so a nested call does not ask for this row again.
        // Re-pointing the row clears the flag.
        row->setAccessoryContentsFetched(true);
        const auto& cells = row->dayCells();
        for (size_t index = 0; index < cells.size(); ++index) {
            const KQDate date = cells[index]->date();
            // Held weakly, so a pending answer does not keep a discarded row alive.
            std::weak_ptr<QVMonthWeekView> weakRow = row;
            d->calendarScrollViewControllerAccessoryViewForDate(*this, date, [weakRow, index, date](std::shared_ptr<UXView> view) {
                auto target = weakRow.lock();
                if (!view || !target) return;
                // A late answer for a row since re-pointed at another week is dropped: its dot belongs to another day.
                if (!target->dateCache()->calendar()->isDateInSameDayAsDate(target->dayCells()[index]->date(), date)) return;
                const auto& slot = target->accessoryViews()[index];
                view->setFrame(slot->bounds());
                view->setAlpha(0);
                slot->addSubview(view);
                UXView::animateWithDuration(0.25, [view] { view->setAlpha(1); });
            });
        }
    }
}

// Without deceleration the motion is already over, so accessories are requested now; otherwise
// scrollViewDidEndDecelerating does it.
void QVCalendarScrollViewController::scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate)
{
    (void)scrollView;
    decelerating_ = decelerate;
    if (!decelerate) updateVisibleAccessoryViews();
}

void QVCalendarScrollViewController::scrollViewDidEndDecelerating(UXView& scrollView)
{
    (void)scrollView;
    decelerating_ = false;
    updateVisibleAccessoryViews();
}

void QVCalendarScrollViewController::scrollViewDidScroll(UXView& view)
{
    if (weekViews_.empty()) return;
    auto scroll = scrollView();
    (void)view;
    const double y = scroll->contentOffset().y;
    const double frameHeight = scroll->frame().height();
    // With 2400 points of content and a 600 point frame, a re-tile starts below y 150 or above
    // 1650. retiling_ keeps the offset set inside this branch from entering it again through the
    // scroll callback.
    if (!retiling_ && (y < kRetileMargin || y > scroll->contentSize().height - frameHeight - kRetileMargin)) {
        auto reference = _currentlyCenteredVisibleWeek();
        if (!reference) reference = weekViews_.back();
        const KQDate start = reference->currentWeekStartDate();
        if (start != KQDate()) {
            // The week's place on screen is noted before the rows are re-pointed, since this row
            // will then stand for another week.
            const double oldY = reference->frame().y() - scroll->contentOffset().y;
            // The update is forced, because the week is normally the centred one and the call
            // would otherwise return without tiling.
            retiling_ = true;
            // Part of whatever scroll brought us here: not a request of its own.
            scroll->setContentOffset(_setWeekViewsToCenterDateForceUpdate(start, true));
            retiling_ = false;
            for (const auto& row : weekViews_) {
                if (!row->containsDate(start)) continue;
                // If the week stood 200 points down the screen and now stands at 230, the rows all
                // move up by 30, so the user sees no jump.
                const double newY = row->frame().y() - scroll->contentOffset().y;
                for (const auto& each : weekViews_) {
                    const GRPoint c = each->center();
                    each->setCenter(GRPoint(c.x, c.y - (newY - oldY)));
                }
                break;
            }
        }
    }
    _reportCenteredMonth();
}

// Runs on each scroll callback and reports even when the week is unchanged. A middle lying exactly
// on the border between two rows reports nothing.
void QVCalendarScrollViewController::_reportCenteredMonth()
{
    auto d = delegate();
    if (!d) return;
    auto scroll = scrollView();
    const double middle = scroll->contentOffset().y + scroll->bounds().height() / 2;
    for (const auto& row : weekViews_) {
        const GRRect frame = row->frame();
        if (frame.y() < middle && frame.maxY() > middle) d->calendarScrollViewControllerDidUpdateCenteredMonth(*this, row->currentWeekStartDate());
    }
}

void QVCalendarScrollViewController::dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName)
{
    (void)cache, (void)notificationName;
    _refreshViewsAndUpdateToday();
}

void QVCalendarScrollViewController::_refreshViewsAndUpdateToday()
{
    const KQDate firstOfMonth = calendar_->startOfMonthForDate(KQDate::now());
    for (const auto& row : weekViews_) {
        row->reloadCells();
        row->layoutSubviews();
        row->setTitleHighlighted(row->containsDate(firstOfMonth));
    }
    const auto yesterday = calendar_->dateByAddingUnit(KQCalendarUnitDay, -1, KQDate::now());
    // A selection on yesterday moves to today, as when midnight passes with today selected; other
    // selections stay. Setting the same cell again redraws its circle, whose colour depends on
    // whether its day is today.
    if (selectedCell_ && selectedCell_->date() != KQDate() && !(yesterday && calendar_->isDateInSameDayAsDate(selectedCell_->date(), *yesterday))) {
        auto same = selectedCell_;
        setSelectedCell(same);
    } else {
        _selectTodayCell();
    }
}
