#pragma once

// The health interface's calendar row bases: a week row owning seven day
// cells and a month title, and the day cell with its number and circle. The
// bases choose the dates, order them (right to left when the row supports it
// and the calendar locale reads that way) and call the hooks; the app's
// subclasses lay them out and colour them. Neither draws anything. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQPredicate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

inline constexpr int64_t XJDaysInAWeek = 7;

// The current calendar's weekend, weekday numbers with 1 = Sunday.
std::vector<int64_t> xj_weekendDays(const KQGregorianCalendar& calendar);
// The start of the week (by `firstWeekday`) holding `date`, moved by `weeks` weeks.
KQDate xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(const KQGregorianCalendar& calendar, int64_t firstWeekday,
                                                           const KQDate& date, int64_t weeks);
// A Gregorian calendar in the local zone with the current locale's first weekday.
std::shared_ptr<KQGregorianCalendar> xj_gregorianCalendarWithLocalTimeZone();
// The calendar right-to-left test: the current locale's calendars read right to left.
bool XJCalendarIsRightToLeft();

class XJCalendarWeekView;

class XJCalendarDayCell : public UXView {
    KQ_CLASS(XJCalendarDayCell, UXView)

public:
    static std::shared_ptr<XJCalendarDayCell> initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

    const std::shared_ptr<XJDateCache>& dateCache() const { return dateCache_; }
    const KQDate& date() const { return date_; }
    int64_t dayOfMonth() const { return dayOfMonth_; }
    bool representsToday() const { return dateCache_ && dateCache_->isDateInToday(date_); }
    double dayDiameter() const { return dayDiameter_; }
    void setDayDiameter(double diameter) { dayDiameter_ = diameter; }
    const UXFontRef& font() const { return font_; }
    void setFont(UXFontRef font) { font_ = std::move(font); }
    const UXFontRef& boldFont() const { return boldFont_; }
    void setBoldFont(UXFontRef font) { boldFont_ = std::move(font); }
    const UXColorRef& textColor() const { return textColor_; }
    void setTextColor(UXColorRef color) { textColor_ = std::move(color); }
    const std::shared_ptr<UXLayer>& circle() const { return circle_; }
    GRSize circleSize() const { return GRSize(dayDiameter_, dayDiameter_); }
    const std::shared_ptr<UXLabel>& dayLabel() const { return dayLabel_; }
    bool isSelected() const { return selected_; }

    virtual void updateWithDate(const KQDate& date, int64_t dayOfMonth);
    // The number in the bold font for today, the plain one otherwise.
    void updateDateTextForDayNumber(int64_t dayNumber, const UXColorRef& color);
    // Selected, the number is white and bold (it sits on the selection circle); else in the cell's colour.
    virtual void setSelected(bool selected);
    // Told of each touch's pressed state; the row is told of the tap after the release.
    virtual void pressToTransition(bool pressed) { (void)pressed; }
    // Centres the circle and the number in the cell.
    virtual void layoutSublayers();
    // Number images are cached per font and colour; a text-size change drops them.
    static void clearImageCache();
    static int64_t imageCacheGeneration();

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    XJCalendarDayCell() = default;
    void _initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

private:
    std::shared_ptr<XJDateCache> dateCache_;
    KQDate date_;
    int64_t dayOfMonth_ = 0;
    double dayDiameter_ = 0;
    UXFontRef font_, boldFont_;
    UXColorRef textColor_;
    std::shared_ptr<UXLayer> circle_;
    std::shared_ptr<UXLabel> dayLabel_;
    bool selected_ = false;
};

// A today circle that pulses once over a day cell: a circle of the given
// diameter with the day's number on it, fading out; the completion runs when
// the pulse is over.
class XJUITodayCirclePulseView : public UXView {
    KQ_CLASS(XJUITodayCirclePulseView, UXView)

public:
    static constexpr double kPulseDuration = 0.6;
    static std::shared_ptr<XJUITodayCirclePulseView> initWithFrame(GRRect frame);
    double circleDiameter() const { return circleDiameter_; }
    void setCircleDiameter(double diameter) { circleDiameter_ = diameter; }
    const std::shared_ptr<UXLabel>& dayLabel() const { return dayLabel_; }
    void pulseWithCompletion(std::function<void()> completion);
    void layoutSubviews() override;

protected:
    XJUITodayCirclePulseView() = default;

private:
    double circleDiameter_ = 0;
    std::shared_ptr<UXLabel> dayLabel_;
};

// What a month title shows: the month of the given date.
class XJCalendarMonthTitleFormatting {
public:
    virtual ~XJCalendarMonthTitleFormatting() = default;
    virtual void setDate(const KQDate& date) = 0;
};

class XJCalendarWeekViewDelegate {
public:
    virtual ~XJCalendarWeekViewDelegate() = default;
    virtual void weekCellSelected(XJCalendarWeekView& week, XJCalendarDayCell& cell) = 0;
    // A touch went down on, or came up from, the day at `day` (an index in dayCells).
    virtual void weekPressedOnDayDown(XJCalendarWeekView& week, int64_t day, bool down) { (void)week, (void)day, (void)down; }
};

class XJCalendarWeekView : public UXView {
    KQ_CLASS(XJCalendarWeekView, UXView)

public:
    using CellFactory = std::function<std::shared_ptr<XJCalendarDayCell>(const std::shared_ptr<XJDateCache>&)>;
    using MonthTitleFactory = std::function<std::shared_ptr<UXView>()>;

    static std::shared_ptr<XJCalendarWeekView> initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

    std::shared_ptr<XJCalendarWeekViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJCalendarWeekViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<XJDateCache>& dateCache() const { return dateCache_; }

    // Left to right on screen.
    const std::vector<std::shared_ptr<XJCalendarDayCell>>& dayCells() const { return dayCells_; }
    // A view that adopts XJCalendarMonthTitleFormatting; hidden in weeks without a title.
    const std::shared_ptr<UXView>& monthTitleView() const { return monthTitleView_; }

    // Re-points the row at the week starting on `date` and updates every cell.
    virtual void setMonthWeekStart(const KQDate& date);
    const KQDate& currentWeekStartDate() const { return weekStart_; }
    KQDate nextWeekStartDate() const;
    KQDate previousWeekStartDate() const;
    bool containsDate(const KQDate& date) const;
    // Updates every cell again for the same week (today moved, say).
    void reloadCells();
    // The frame of the cell showing `date`; zero when the row does not hold it.
    GRRect frameForDayCell(const KQDate& date) const;
    double preferredHeight() const;

    // Whether the week holds the first day of a month (and shows its title).
    virtual bool containsMonthTitle() const { return firstDayIndex_ >= 0; }
    // Index in dayCells of day 1; -1, matching no cell, in weeks without one.
    int64_t firstDayOfMonthCellIndex() const { return firstDayIndex_; }
    bool isRightToLeft() const { return rtl_; }

    double leadingMargin() const { return leadingMargin_; }
    void setLeadingMargin(double v) { leadingMargin_ = v; }
    double dateTopMargin() const { return dateTopMargin_; }
    void setDateTopMargin(double v) { dateTopMargin_ = v; }
    double dateBottomMargin() const { return dateBottomMargin_; }
    void setDateBottomMargin(double v) { dateBottomMargin_ = v; }
    double monthTitleTopMargin() const { return monthTitleTopMargin_; }
    void setMonthTitleTopMargin(double v) { monthTitleTopMargin_ = v; }
    double monthTitleBottomMargin() const { return monthTitleBottomMargin_; }
    void setMonthTitleBottomMargin(double v) { monthTitleBottomMargin_ = v; }
    double dateDiameter() const { return dateDiameter_; }
    void setDateDiameter(double v) { dateDiameter_ = v; }
    // Extra height under each line of dates (room for what the app draws there).
    double additionalSpacingPerRow() const { return additionalSpacing_; }
    void setAdditionalSpacingPerRow(double v) { additionalSpacing_ = v; }

    // Hooks.
    virtual CellFactory cellClass() const;
    virtual MonthTitleFactory monthTitleClass() const;
    virtual bool supportsRTL() const { return false; }
    // Called with the cell the user tapped.
    virtual void selectedCalendarDay(XJCalendarDayCell& cell) { (void)cell; }
    // Each touch's pressed state on a day cell; the base passes it to the cell.
    virtual void pressedOnCalendarDayCellDown(int64_t day, XJCalendarDayCell& cell, bool down) {
        (void)day;
        cell.pressToTransition(down);
    }
    // The index of a cell in dayCells; -1 for a cell of another row.
    int64_t indexOfDayCell(const XJCalendarDayCell& cell) const;

    // The tap a cell reports after its release.
    void _cellTapped(XJCalendarDayCell& cell) { selectedCalendarDay(cell); }

protected:
    XJCalendarWeekView() = default;
    void _initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

private:
    std::shared_ptr<XJDateCache> dateCache_;
    std::weak_ptr<XJCalendarWeekViewDelegate> delegate_;
    std::vector<std::shared_ptr<XJCalendarDayCell>> dayCells_;
    std::shared_ptr<UXView> monthTitleView_;
    KQDate weekStart_;
    int64_t firstDayIndex_ = -1;
    bool rtl_ = false;
    double leadingMargin_ = 0, dateTopMargin_ = 0, dateBottomMargin_ = 0;
    double monthTitleTopMargin_ = 0, monthTitleBottomMargin_ = 0, dateDiameter_ = 0;
    double additionalSpacing_ = 0;
};

// The calendar's date texts by template number: 0 the year, 1 the month
// title, 3 the month, 4 month and year; any other number is month and year.
std::string XJLocalizedStringForDateWithTemplate(const KQDate& date, int64_t dateTemplate);
// A month named relative to today: the month alone in the current year, month and year otherwise.
std::string XJRelativeMonthAndYearStringForDate(const KQDate& date, const XJDateCache& dateCache);
// Samples of the calendar day holding `date` (options as XJQuery's date predicates take them).
KQPredicate XJPredicateForSamplesOnDayOfDate(const KQDate& date, const KQGregorianCalendar& calendar, uint64_t options);
