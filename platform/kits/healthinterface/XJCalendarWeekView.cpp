/*
 * Lays seven consecutive days over a row of day cells, and turns touches on those cells into row
 * hooks. Setting a week start recomputes the dates, hands each to its cell in screen order and
 * records where day 1 of a month falls; the month title, its visibility and the row's height
 * follow from that index. A touch travels from the cell to its row, which may pass the press back
 * to the cell, and a tap is reported after the release. Day steps go through the date cache's
 * calendar, so a row needs a cache before it is given a week.
 */
#include "platform/kits/healthinterface/XJCalendarWeekView.h"

#include <algorithm>
#include <string>

#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJCalendarDayCell)
KQ_REGISTER_CLASS(XJCalendarWeekView)
KQ_REGISTER_CLASS(XJUITodayCirclePulseView)

std::vector<int64_t> xj_weekendDays(const KQGregorianCalendar& calendar)
{
    (void)calendar;  // Gregorian weeks: the weekend is the locale's
    return KQLocale::currentLocale()->weekendDays();
}

KQDate xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(const KQGregorianCalendar& calendar, int64_t firstWeekday,
                                                           const KQDate& date, int64_t weeks)
{
    const KQDate day = calendar.startOfDayForDate(date);
    const int64_t weekday = calendar.component(KQCalendarUnitWeekday, day);
    // Adding seven before the remainder keeps the count in 0 to 6. With Monday (2) as first
    // weekday, a Sunday (1) gives (1 + 7 - 2) % 7 = 6 days back; moving one week on then adds 7 -
    // 6 = 1 day, the next Monday.
    const int64_t back = (weekday + XJDaysInAWeek - firstWeekday) % XJDaysInAWeek;
    auto start = calendar.dateByAddingUnit(KQCalendarUnitDay, weeks * XJDaysInAWeek - back, day);
    // If the calendar cannot form the date, the day itself is returned, which need not be a week's
    // start.
    return start ? calendar.startOfDayForDate(*start) : day;
}

std::shared_ptr<KQGregorianCalendar> xj_gregorianCalendarWithLocalTimeZone()
{
    auto calendar = KQGregorianCalendar::calendarWithTimeZone(nullptr, KQLocale::currentLocale()->localeIdentifier());
    return calendar;
}

bool XJCalendarIsRightToLeft() { return KQLocale::currentLocale()->isRightToLeftCalendarLocale(); }

// ---- Day cell

namespace {
// Only a counter is kept here, no images: a changed value tells that images made earlier are out
// of date.
int64_t gImageCacheGeneration = 0;
}

std::shared_ptr<XJCalendarDayCell> XJCalendarDayCell::initWithDateCache(std::shared_ptr<XJDateCache> dateCache)
{
    auto cell = std::shared_ptr<XJCalendarDayCell>(new XJCalendarDayCell());
    cell->_initWithDateCache(std::move(dateCache));
    return cell;
}

void XJCalendarDayCell::_initWithDateCache(std::shared_ptr<XJDateCache> dateCache)
{
    _initWithFrame(GRRect());
    dateCache_ = std::move(dateCache);
    font_ = UXFont::systemFontOfSize(16);
    boldFont_ = UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold);
    textColor_ = UXColor::blackColor();
    circle_ = UXLayer::layer();
    circle_->setHidden(true);
    // The circle is added before the label, so the number lies above it.
    layer()->addSublayer(circle_);
    dayLabel_ = UXLabel::initWithFrame(GRRect());
    addSubview(dayLabel_);
}

void XJCalendarDayCell::updateWithDate(const KQDate& date, int64_t dayOfMonth)
{
    // Only stores the day. The label changes in updateDateTextForDayNumber, which must come after
    // this call because its font depends on whether the stored date is today.
    date_ = date;
    dayOfMonth_ = dayOfMonth;
}

void XJCalendarDayCell::updateDateTextForDayNumber(int64_t dayNumber, const UXColorRef& color)
{
    dayLabel_->setText(std::to_string(dayNumber));
    // The given colour is used even for a selected cell, so setSelected has to follow for the
    // selected look.
    dayLabel_->setTextColor(color);
    dayLabel_->setFont(representsToday() ? boldFont_ : font_);
    dayLabel_->sizeToFit();
}

void XJCalendarDayCell::setSelected(bool selected)
{
    selected_ = selected;
    // Without a number there is nothing to restyle; the selection is still recorded.
    if (!dayLabel_->text() || dayLabel_->text()->empty()) return;
    dayLabel_->setTextColor(selected ? UXColor::whiteColor() : textColor_);
    dayLabel_->setFont(selected || representsToday() ? boldFont_ : font_);
    dayLabel_->sizeToFit();
}

void XJCalendarDayCell::layoutSublayers()
{
    const GRRect b = bounds();
    const GRSize circle = circleSize();
    // Centred by halves: a circle of 36 in a cell 50 wide starts 7 from its left edge. The label
    // uses the size left by its last sizeToFit, so text changes must call that first.
    circle_->setFrame(GRRect(b.midX() - circle.width / 2, b.midY() - circle.height / 2, circle.width, circle.height));
    circle_->setCornerRadius(circle.width / 2);
    const GRSize label = dayLabel_->bounds().size;
    dayLabel_->setFrame(GRRect(b.midX() - label.width / 2, b.midY() - label.height / 2, label.width, label.height));
}

void XJCalendarDayCell::clearImageCache() { ++gImageCacheGeneration; }
int64_t XJCalendarDayCell::imageCacheGeneration() { return gImageCacheGeneration; }

namespace {

// The pressed state through the row when the cell sits in one, else to the cell.
void pressCell(XJCalendarDayCell& cell, bool down)
{
    // Going through the row lets a subclass's hook see the press first; the base hook hands it
    // back to pressToTransition, the same end as the direct path.
    if (auto week = std::dynamic_pointer_cast<XJCalendarWeekView>(cell.superview()))
        week->pressedOnCalendarDayCellDown(week->indexOfDayCell(cell), cell, down);
    else
        cell.pressToTransition(down);
}

}  // namespace

void XJCalendarDayCell::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    (void)touches, (void)event;
    pressCell(*this, true);
}

void XJCalendarDayCell::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    (void)touches, (void)event;
    // The press ends before the tap is reported, so a selection hook finds the cell already
    // released.
    pressCell(*this, false);
    if (auto week = std::dynamic_pointer_cast<XJCalendarWeekView>(superview())) week->_cellTapped(*this);
}

void XJCalendarDayCell::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    (void)touches, (void)event;
    pressCell(*this, false);
}

// ---- Week row

std::shared_ptr<XJCalendarWeekView> XJCalendarWeekView::initWithDateCache(std::shared_ptr<XJDateCache> dateCache)
{
    auto view = std::shared_ptr<XJCalendarWeekView>(new XJCalendarWeekView());
    view->_initWithDateCache(std::move(dateCache));
    return view;
}

void XJCalendarWeekView::_initWithDateCache(std::shared_ptr<XJDateCache> dateCache)
{
    _initWithFrame(GRRect());
    dateCache_ = std::move(dateCache);
    // The direction is read once, here; a later locale change does not reorder an existing row.
    rtl_ = supportsRTL() && XJCalendarIsRightToLeft();
    // The factories and supportsRTL are virtual, so they are asked here and not in a constructor,
    // where a subclass's overrides would not yet be reached.
    const auto make = cellClass();
    for (int64_t i = 0; i < XJDaysInAWeek; ++i) {
        auto cell = make(dateCache_);
        dayCells_.push_back(cell);
        addSubview(cell);
    }
    monthTitleView_ = monthTitleClass()();
    monthTitleView_->setHidden(true);
    addSubview(monthTitleView_);
}

XJCalendarWeekView::CellFactory XJCalendarWeekView::cellClass() const
{
    return [](const std::shared_ptr<XJDateCache>& cache) { return XJCalendarDayCell::initWithDateCache(cache); };
}

XJCalendarWeekView::MonthTitleFactory XJCalendarWeekView::monthTitleClass() const
{
    // A plain view does not adopt the title formatting, so with this default setMonthWeekStart
    // passes no date on.
    return [] { return UXView::initWithFrame(GRRect()); };
}

void XJCalendarWeekView::setMonthWeekStart(const KQDate& date)
{
    const auto& calendar = *dateCache_->calendar();
    // The date is taken as the row's first day as it stands, without moving it to the locale's
    // first weekday; callers align it, for instance with the week-start function above.
    weekStart_ = calendar.startOfDayForDate(date);
    firstDayIndex_ = -1;
    std::optional<KQDate> firstOfMonth;
    for (int64_t i = 0; i < XJDaysInAWeek; ++i) {
        // Each day is counted from the week start in calendar days and brought back to its
        // midnight, so a 23 or 25 hour day shifts no cell.
        const KQDate day = calendar.startOfDayForDate(calendar.dateByAddingUnit(KQCalendarUnitDay, i, weekStart_).value_or(weekStart_));
        const int64_t dayOfMonth = calendar.component(KQCalendarUnitDay, day);
        // Cells are stored left to right, so a right-to-left row fills them from the end. In a
        // week of 29, 30, 1, 2, 3, 4, 5 the first of the month has i = 2: index 2 normally, 4 when
        // reversed.
        const int64_t index = rtl_ ? XJDaysInAWeek - 1 - i : i;
        if (dayOfMonth == 1) {
            firstDayIndex_ = index;
            firstOfMonth = day;
        }
        dayCells_[index]->updateWithDate(day, dayOfMonth);
    }
    if (auto formatting = std::dynamic_pointer_cast<XJCalendarMonthTitleFormatting>(monthTitleView_); formatting && firstOfMonth)
        formatting->setDate(*firstOfMonth);
    // Comes after the loop, because containsMonthTitle reads the index found there; an override
    // may decide otherwise.
    monthTitleView_->setHidden(!containsMonthTitle());
    setNeedsLayout();
}

KQDate XJCalendarWeekView::nextWeekStartDate() const
{
    const auto& calendar = *dateCache_->calendar();
    return calendar.startOfDayForDate(calendar.dateByAddingUnit(KQCalendarUnitDay, XJDaysInAWeek, weekStart_).value_or(weekStart_));
}

KQDate XJCalendarWeekView::previousWeekStartDate() const
{
    const auto& calendar = *dateCache_->calendar();
    return calendar.startOfDayForDate(calendar.dateByAddingUnit(KQCalendarUnitDay, -XJDaysInAWeek, weekStart_).value_or(weekStart_));
}

// The range is half open: midnight of the next week's first day belongs to the next row, so
// adjacent rows never both claim a date.
bool XJCalendarWeekView::containsDate(const KQDate& date) const { return date >= weekStart_ && date < nextWeekStartDate(); }

// The member itself is passed by reference, so once setMonthWeekStart assigns weekStart_, its
// parameter has changed with it.
void XJCalendarWeekView::reloadCells() { setMonthWeekStart(weekStart_); }

GRRect XJCalendarWeekView::frameForDayCell(const KQDate& date) const
{
    for (const auto& cell : dayCells_)
        if (dateCache_->calendar()->isDateInSameDayAsDate(cell->date(), date)) return cell->frame();
    return GRRect();
}

int64_t XJCalendarWeekView::indexOfDayCell(const XJCalendarDayCell& cell) const
{
    for (size_t i = 0; i < dayCells_.size(); ++i)
        if (dayCells_[i].get() == &cell) return int64_t(i);
    return -1;
}

double XJCalendarWeekView::preferredHeight() const
{
    const double line = dateTopMargin_ + dateDiameter_ + dateBottomMargin_ + additionalSpacing_;
    if (!containsMonthTitle()) return line;
    const double title = monthTitleView_->sizeThatFits(bounds().size).height + monthTitleTopMargin_ + monthTitleBottomMargin_;
    // Day 1 after the reading start puts the old month's days on a line of their own.
    const int64_t readingStart = rtl_ ? XJDaysInAWeek - 1 : 0;
    // With a line of 44 and a title taking 30, a month starting at the reading start needs 74;
    // starting mid-row it needs 44 + 30 + 44 = 118, since the dates then take two lines.
    return line + title + (firstDayIndex_ == readingStart ? 0 : line);
}

std::string XJLocalizedStringForDateWithTemplate(const KQDate& date, int64_t dateTemplate)
{
    switch (dateTemplate) {
    case 0: return XJDateStringWithTemplate(date, "y");
    case 1:
    case 3: return XJDateStringWithTemplate(date, "MMMM");
    default: return XJDateStringWithTemplate(date, "MMMMy");
    }
}

std::string XJRelativeMonthAndYearStringForDate(const KQDate& date, const XJDateCache& dateCache)
{
    const auto& calendar = *dateCache.calendar();
    // Only the years are compared: in January, last December is named with its year although it is
    // a month away.
    const bool thisYear = calendar.component(KQCalendarUnitYear, date) ==
                          calendar.component(KQCalendarUnitYear, dateCache.startOfTodayMidnight());
    return XJLocalizedStringForDateWithTemplate(date, thisYear ? 3 : 4);
}

KQPredicate XJPredicateForSamplesOnDayOfDate(const KQDate& date, const KQGregorianCalendar& calendar, uint64_t options)
{
    const KQDate start = calendar.startOfDayForDate(date);
    // The end is the next calendar midnight, so a day with a clock change is covered whole; the
    // fixed 86400 seconds serve only when the calendar gives no date.
    const KQDate end = calendar.dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start.dateByAddingTimeInterval(86400));
    return XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, options);
}

std::shared_ptr<XJUITodayCirclePulseView> XJUITodayCirclePulseView::initWithFrame(GRRect frame)
{
    std::shared_ptr<XJUITodayCirclePulseView> view(new XJUITodayCirclePulseView());
    view->_initWithFrame(frame);
    view->dayLabel_ = UXLabel::initWithFrame(GRRect());
    view->dayLabel_->setTextAlignment(UXTextAlignment::Center);
    view->addSubview(view->dayLabel_);
    return view;
}

void XJUITodayCirclePulseView::layoutSubviews()
{
    const GRRect b = bounds();
    // A diameter of 30 in bounds of 60 by 40 gives a square 15 from the left and 5 from the top,
    // which the label fills.
    const GRRect circle(b.x() + (b.width() - circleDiameter_) / 2, b.y() + (b.height() - circleDiameter_) / 2, circleDiameter_,
                        circleDiameter_);
    layer()->setCornerRadius(circleDiameter_ / 2);
    dayLabel_->setFrame(circle);
}

void XJUITodayCirclePulseView::pulseWithCompletion(std::function<void()> completion)
{
    // Laying out at once applies a diameter set just before, and the full alpha lets a view that
    // has already faded pulse again.
    layoutSubviews();
    setAlpha(1);
    // The animation holds the view weakly, so it does not keep it alive. The completion is held
    // separately and ignores the finished flag, so it also runs for a pulse reported as cut short.
    auto weakSelf = kq::weakSelf(this);
    UXView::animateWithDuration(
        kPulseDuration, [weakSelf] { if (auto self = weakSelf.lock()) self->setAlpha(0); },
        [completion = std::move(completion)](bool) { if (completion) completion(); });
}
