// The calendar's week row, month title and day cell, and the weekday header:
// column and title geometry both ways, the border line, circle states,
// accessory slots, weekday letters and their text-size cap.

#include <gtest/gtest.h>

#include <cmath>

#include "health/ViewControllers/Calendar/QVCalendarScrollViewController.h"
#include "health/ViewControllers/Calendar/QVMonthWeekView.h"
#include "health/ViewControllers/Calendar/QVWeekdayHeaderPaletteView.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The time zone is pinned to UTC, so the dates made by day() and the days shown in the cells don't
// depend on the machine running the tests. The scroller tests below build on this fixture.
class QVCalendarViewsTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
    }

    // Must be called before the views are made. The loop runs once so that whatever reacts to a
    // locale change has done so by then.
    void useLocale(const char* identifier)
    {
        KQIntlTesting::setCurrentLocaleIdentifier(identifier);
        runUntilIdle();
    }

    // Gives the start of the day in the current calendar, since no time is set. The result is
    // dereferenced unchecked, so the date must exist.
    KQDate day(int64_t year, int64_t month, int64_t dayOfMonth) const
    {
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents({.year = year, .month = month, .day = dayOfMonth});
    }

    // A titled, bordered row of width `width`, laid out on the week starting `start`.
    std::shared_ptr<QVMonthWeekView> row(const KQDate& start, double width = 320)
    {
        cache_ = XJDateCache::init();
        auto view = QVMonthWeekView::initWithDateCacheDisplaysMonthTitleDisplaysTopBorderLine(cache_, true, true);
        // Width first, then the week, then layout: the cell and title positions checked by the
        // tests follow from all of them. No window is there to run the layout, so it is called by
        // hand.
        view->setFrame(GRRect(0, 0, width, 120));
        view->setMonthWeekStart(start);
        view->layoutSubviews();
        return view;
    }

    // Rounds to half points, the pixel grid of a screen with scale 2: 13.57 becomes 27.14, then
    // 27, then 13.5.
    static double pixel(double v) { return std::round(v * 2) / 2; }

    std::shared_ptr<XJDateCache> cache_;
};

bool calendarSameDay(const KQDate& a, const KQDate& b)
{
    return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(a, b);
}

// A missing colour never matches, not even another missing one, so a label without a colour fails
// the check.
bool sameColor(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }
UXColorRef grey() { return UXColor::colorWithWhiteAlpha(0.64, 1); }

// Column widths are sevenths, such as 365 / 7, so edges summed in a different order may differ in
// the last digits.
void expectNearRect(const GRRect& a, const GRRect& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
    EXPECT_NEAR(a.width(), b.width(), 1e-9);
    EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

struct RecordingWeekDelegate : XJCalendarWeekViewDelegate {
    void weekCellSelected(XJCalendarWeekView&, XJCalendarDayCell& cell) override { dates.push_back(cell.date()); }
    std::vector<KQDate> dates;
};

// Left to right with Sunday first: March 2026 starts on a Sunday, June on a Monday, April on a Wednesday.
TEST_F(QVCalendarViewsTest, RowsPlaceCellsTitleAndBorderByTheColumnOfTheFirstOfTheMonth)
{
    struct Case {
        const char* name;
        KQDate start;
        int64_t firstIndex;  // -1: no 1st this week
        GRRect border;
        bool borderHidden;
    };
    // A phone's width, where even the first column's title fits without the clamp to the margins.
    const double W = 375, L = 5, w = (W - 2 * L) / 7;
    // A column is 365 / 7, about 52.14 points. With the 1st in the second column the border covers
    // the margin and the first column, 57.14 points. With the 1st in the first column the border
    // is hidden.
    const Case cases[] = {
        {"1st in the reading-start column", day(2026, 3, 1), 0, GRRect(0, 0, W, 0.5), true},
        {"1st in the second column", day(2026, 5, 31), 1, GRRect(0, 0, L + w, 0.5), false},
        {"1st in the fourth column", day(2026, 3, 29), 3, GRRect(0, 0, W, 0.5), false},
        {"no 1st", day(2026, 3, 8), -1, GRRect(0, 0, W, 0.5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = row(c.start, W);
        ASSERT_EQ(view->firstDayOfMonthCellIndex(), c.firstIndex);
        EXPECT_EQ(view->containsMonthTitle(), c.firstIndex >= 0);
        EXPECT_EQ(view->monthTitleView()->isHidden(), c.firstIndex < 0);
        expectNearRect(view->topBorderLine()->frame(), c.border);
        EXPECT_EQ(view->topBorderLine()->isHidden(), c.borderHidden);

        const auto& title = view->monthTitleView();
        // The title's height depends on its font, so it is measured here and the expected
        // positions are built on it.
        const double H = title->sizeThatFits(view->bounds().size).height;
        const double B = H + 2 + 2;
        for (int64_t i = 0; i < 7; ++i) {
            const GRRect frame = view->dayCells()[i]->frame();
            // A 35-point cell is centred in its column. For column 0 that is 5 + 26.07 - 17.5 =
            // 13.57, which lands on 13.5 after rounding.
            EXPECT_DOUBLE_EQ(frame.x(), pixel(L + w * i + w / 2 - 17.5)) << i;
            EXPECT_EQ(frame.size, GRSize(35, 35));
            double y = 2;
            // With the 1st in the first column the whole row moves below the title, to H + 8.
            // Otherwise the days before the 1st stay at 2 and the new month's days drop to H + 61,
            // leaving room for the old days, a gap and the title.
            if (c.firstIndex == 0) y += B + 2;
            else if (c.firstIndex > 0 && i >= c.firstIndex) y += B + 35 + 2 + 18;
            EXPECT_DOUBLE_EQ(frame.y(), y) << i;
        }
        if (c.firstIndex < 0) continue;
        const double t = view->titleView()->monthTitle()->bounds().width();
        EXPECT_DOUBLE_EQ(title->frame().x(), pixel(L + w * c.firstIndex + w / 2 - t / 2));
        // The title starts at 4 above an undivided row. In a split row it starts at 57, which is
        // 20 below the old month's cells, ending at 37. Either way the new month's cells begin 4
        // points under it.
        EXPECT_DOUBLE_EQ(title->frame().y(), 2 + 2 + (c.firstIndex == 0 ? 0 : 18 + 35));
        auto titleView = view->titleView();
        EXPECT_DOUBLE_EQ(titleView->dividerOriginX(), -17);
        // One column more than those from the 1st to the row's end: with the 1st in column 3, four
        // columns remain and the divider is five wide.
        EXPECT_DOUBLE_EQ(titleView->dividerWidth(), w * (8 - c.firstIndex));
        EXPECT_EQ(titleView->monthTitle()->text(), c.firstIndex == 0 ? "March" : c.firstIndex == 1 ? "June" : "April");
    }
}

TEST_F(QVCalendarViewsTest, ATitleThatWouldLeaveTheRowIsClampedToTheMargins)
{
    // At 150 points a column is 20 wide: any month name is wider than 30.
    auto first = row(day(2026, 3, 1), 150);     // 1st in column 0
    auto last = row(day(2026, 7, 26), 150);     // 1 August, a Saturday, in column 6
    // The clamp comes into play only if the title is too wide. Column 0 is centred at 15 and
    // column 6 at 135, so a title wider than 30 would cross the row's edge at 0 or at 150.
    ASSERT_GT(first->titleView()->monthTitle()->bounds().width(), 30);
    ASSERT_EQ(last->firstDayOfMonthCellIndex(), 6);
    EXPECT_DOUBLE_EQ(first->monthTitleView()->frame().x(), 5);
    // Clamped on the far side, the title ends at 145, the 5-point margin away from the row's edge.
    const double t = last->titleView()->monthTitle()->bounds().width();
    EXPECT_DOUBLE_EQ(last->monthTitleView()->frame().x(), 150 - t - 5);
}

TEST_F(QVCalendarViewsTest, RightToLeftMirrorsCellsTheBorderAndTheDivider)
{
    useLocale("he_IL");
    const double W = 320, L = 5, w = (W - 2 * L) / 7;
    auto march = row(day(2026, 3, 1));  // Sunday the 1st: the rightmost cell
    ASSERT_TRUE(march->isRTL());
    // Cell indexes run from left to right on screen, so right to left the week's first day is cell
    // 6 and its last is cell 0.
    EXPECT_EQ(march->firstDayOfMonthCellIndex(), 6);
    EXPECT_TRUE(march->topBorderLine()->isHidden());
    EXPECT_EQ(march->cellMatchingDate(day(2026, 3, 3)), march->dayCells()[4]);  // Tuesday: 6 - 2
    EXPECT_EQ(march->dayCells()[6]->dayOfMonth(), 1);

    auto april = row(day(2026, 3, 29));  // Wednesday the 1st: 6 - 3
    ASSERT_EQ(april->firstDayOfMonthCellIndex(), 3);
    // The border covers the old month's cells 4 to 6, now on the right: it starts at 5 + 4 * 44.29
    // = 182.14 and is 137.86 wide, reaching the row's edge at 320.
    expectNearRect(april->topBorderLine()->frame(), GRRect(L + w * 4, 0, L + w * 3, 0.5));
    const auto title = april->titleView();
    // The origin is relative to the title view, so minus its x is the row's left edge. The width
    // of 182.14 then ends where the border begins.
    EXPECT_DOUBLE_EQ(title->dividerOriginX(), -title->frame().x());
    EXPECT_DOUBLE_EQ(title->dividerWidth(), w * 4 + L);
    // The new month, in reading order, is cells 3 down to 0: they drop under the title.
    EXPECT_GT(april->dayCells()[3]->frame().y(), april->dayCells()[4]->frame().y());
    EXPECT_EQ(april->dayCells()[0]->frame().y(), april->dayCells()[3]->frame().y());

    auto june = row(day(2026, 5, 31));  // Monday the 1st: cell 5
    expectNearRect(june->topBorderLine()->frame(), GRRect(L + w * 6, 0, L + w, 0.5));
}

TEST_F(QVCalendarViewsTest, TheCircleFollowsPressSelectionAndToday)
{
    // Virtual now is Thursday 1 January 2026.
    auto view = row(day(2025, 12, 28));
    auto today = view->cellMatchingDate(day(2026, 1, 1));
    auto other = view->cellMatchingDate(day(2025, 12, 30));
    ASSERT_TRUE(today && other);
    EXPECT_TRUE(today->representsToday());
    EXPECT_TRUE(sameColor(today->dayLabel()->textColor(), XJHealthKeyColor()));

    // Taken before the two press changes, because the count is shared by the whole process. Press
    // and release must commit one transaction each.
    const int before = UXTransaction::committedCount();
    other->pressToTransition(true);
    EXPECT_EQ(other->circleState(), 1);
    EXPECT_FALSE(other->circle()->isHidden());
    other->pressToTransition(false);
    EXPECT_EQ(other->circleState(), 0);
    EXPECT_TRUE(other->circle()->isHidden());
    EXPECT_EQ(UXTransaction::committedCount(), before + 2);

    other->setSelected(true);
    EXPECT_TRUE(sameColor(other->circle()->backgroundColor(), UXColor::blackColor()));
    EXPECT_TRUE(sameColor(other->dayLabel()->textColor(), UXColor::whiteColor())) << "the number shows on its circle";
    // A press on a selected cell gives state 2, not the 1 of a plain pressed cell, so pressing
    // doesn't take the selection's look away.
    other->pressToTransition(true);
    EXPECT_EQ(other->circleState(), 2);
    today->setSelected(true);
    EXPECT_TRUE(sameColor(today->circle()->backgroundColor(), XJHealthKeyColor()));
    EXPECT_TRUE(sameColor(today->dayLabel()->textColor(), UXColor::whiteColor())) << "today's number shows on its key-coloured circle";
    // Deselecting today brings back the key colour, not the black of an ordinary weekday.
    today->setSelected(false);
    EXPECT_TRUE(sameColor(today->dayLabel()->textColor(), XJHealthKeyColor()));
    today->setSelected(true);
    // A state given directly is kept as it is, and today's circle stays in the key colour.
    today->_setCircleState(5);
    EXPECT_EQ(today->circleState(), 5);
    EXPECT_TRUE(sameColor(today->circle()->backgroundColor(), XJHealthKeyColor()));

    // Re-pointing leaves every cell plain and unselected.
    view->setMonthWeekStart(day(2026, 1, 4));
    // The cells are reused for the new week. One of them was just selected with state 5, so it
    // would still show a circle if re-pointing did not reset it.
    for (const auto& cell : view->dayCells()) {
        auto month = std::dynamic_pointer_cast<QVMonthDayCell>(cell);
        EXPECT_EQ(month->circleState(), 0);
        EXPECT_FALSE(month->isSelected());
    }
}

TEST_F(QVCalendarViewsTest, WeekendDaysAreGreyAndTapsReachTheDelegate)
{
    auto view = row(day(2026, 3, 8));
    auto delegate = std::make_shared<RecordingWeekDelegate>();
    view->setDelegate(delegate);
    // The week starts on Sunday 8 March, so cells 0 and 6 are the weekend and cell 3 is a
    // Wednesday.
    EXPECT_TRUE(sameColor(view->dayCells()[0]->dayLabel()->textColor(), grey()));
    EXPECT_TRUE(sameColor(view->dayCells()[3]->dayLabel()->textColor(), UXColor::blackColor()));
    EXPECT_TRUE(sameColor(view->dayCells()[6]->dayLabel()->textColor(), grey()));
    // Cell 2 is two days after the 8th, so the delegate must be given 10 March.
    view->dayCells()[2]->touchesEndedWithEvent({}, nullptr);
    ASSERT_EQ(delegate->dates.size(), 1u);
    EXPECT_EQ(delegate->dates[0], day(2026, 3, 10));
    // The 15th is the first day of the following week. A date outside the row gives null, not the
    // nearest cell.
    EXPECT_EQ(view->cellMatchingDate(day(2026, 3, 15)), nullptr);
}

TEST_F(QVCalendarViewsTest, RePointingDropsTheAccessorySlotsAndAllowsANewRequest)
{
    auto view = row(day(2026, 3, 8));
    // A copy that keeps the seven views alive after the row has dropped them. The last check
    // depends on it: a new slot can't then have the address of an old one.
    const auto slots = view->accessoryViews();
    ASSERT_EQ(slots.size(), 7u);
    const GRRect cell = view->dayCells()[2]->frame();
    // With a 35-point cell the slot is a 17.5-point square, centred under the cell and reaching 2
    // points up into it.
    EXPECT_EQ(slots[2]->frame(), GRRect(cell.midX() - cell.width() / 4, cell.maxY() - 2, cell.width() / 2, cell.width() / 2));
    EXPECT_EQ(view->accessoryViews()[0], slots[0]);
    view->setAccessoryContentsFetched(true);

    view->setMonthWeekStart(view->nextWeekStartDate());
    // The flag has to fall with the week, or the new days would count as already asked for.
    EXPECT_FALSE(view->accessoryContentsFetched());
    for (const auto& slot : slots) EXPECT_EQ(slot->superview(), nullptr);
    EXPECT_NE(view->accessoryViews()[0], slots[0]);
}

TEST_F(QVCalendarViewsTest, TheTitleHighlightsOnlyInTitledRows)
{
    auto titled = row(day(2026, 3, 1));
    titled->setTitleHighlighted(true);
    EXPECT_TRUE(sameColor(titled->titleView()->monthTitle()->textColor(), XJHealthKeyColor()));
    titled->setTitleHighlighted(false);
    EXPECT_TRUE(sameColor(titled->titleView()->monthTitle()->textColor(), UXColor::blackColor()));
    auto plain = row(day(2026, 3, 8));
    // This row was also made to display a title, but its week has no 1st, so it contains none and
    // the highlight must be ignored.
    plain->setTitleHighlighted(true);
    EXPECT_FALSE(plain->titleView()->isHighlighted());
}

TEST_F(QVCalendarViewsTest, TheWeekdayHeaderStartsAtTheFirstWeekdayWithTheWeekendGrey)
{
    struct Case {
        const char* locale;
        bool rtl;
        std::vector<std::string> letters;
        std::vector<bool> grey;
    };
    // The German week starts on Monday, which puts the weekend in the last two columns. The third
    // case keeps the English locale and mirrors by the flag alone, so its first column is
    // Saturday.
    const Case cases[] = {
        {"en_US", false, {"S", "M", "T", "W", "T", "F", "S"}, {true, false, false, false, false, false, true}},
        {"de_DE", false, {"M", "D", "M", "D", "F", "S", "S"}, {false, false, false, false, false, true, true}},
        {"en_US", true, {"S", "F", "T", "W", "T", "M", "S"}, {true, false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.rtl ? " right to left" : ""));
        useLocale(c.locale);
        auto header = QVWeekdayHeaderPaletteView::initWithFrameShouldSupportRTL(GRRect(0, 0, 320, 20), c.rtl);
        ASSERT_EQ(header->weekdayLabels().size(), 7u);
        header->layoutSubviews();
        const double column = 310.0 / 7;
        for (size_t i = 0; i < 7; ++i) {
            const auto& label = header->weekdayLabels()[i];
            EXPECT_EQ(label->text(), c.letters[i]) << i;
            EXPECT_TRUE(sameColor(label->textColor(), c.grey[i] ? grey() : UXColor::blackColor())) << i;
            // The 5-point margins leave 310 of the 320 points, so the first column is centred at
            // 22.14 + 5 = 27.14. Half a point is allowed for rounding to pixels.
            EXPECT_NEAR(label->frame().midX(), column / 2 + column * i + 5, 0.5) << i;
            EXPECT_DOUBLE_EQ(label->frame().maxY(), 17);
        }
    }
}

TEST_F(QVCalendarViewsTest, TheWeekdayHeaderGrowsWithTextSizeUpToAccessibilityLarge)
{
    auto app = UXApplication::sharedApplication();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraSmall);
    EXPECT_GE(QVWeekdayHeaderPaletteView::preferredHeight(), 17);
    const double small = QVWeekdayHeaderPaletteView::weekdayFont()->pointSize();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    const double capped = QVWeekdayHeaderPaletteView::weekdayFont()->pointSize();
    EXPECT_GT(capped, small);
    const double cappedDay = QVMonthDayCell::dayLabelFontSize();
    // Goes past the cap. Both sizes were read at the cap just before, so the fonts must come out
    // the same, not merely close.
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    EXPECT_DOUBLE_EQ(QVWeekdayHeaderPaletteView::weekdayFont()->pointSize(), capped);
    EXPECT_DOUBLE_EQ(QVMonthDayCell::dayLabelFontSize(), cappedDay);
    // The proposed width is kept, and the height of 0 is replaced by the preferred one.
    EXPECT_EQ(QVWeekdayHeaderPaletteView::initWithFrame(GRRect())->sizeThatFits(GRSize(200, 0)),
              GRSize(200, QVWeekdayHeaderPaletteView::preferredHeight()));
}

}  // namespace

// ---- The calendar scroller

namespace {

// Notes each call and holds the completions back unanswered, so a test can answer late or after a
// row has changed its week. A date and its completion are stored together, so the same index finds
// both.
struct ScrollDelegate : QVCalendarScrollViewControllerDelegate {
    void calendarScrollViewControllerDidSelectDate(QVCalendarScrollViewController&, const KQDate& date) override
    {
        selected.push_back(date);
    }
    void calendarScrollViewControllerDidUpdateCenteredMonth(QVCalendarScrollViewController&, const KQDate& week) override
    {
        centred.push_back(week);
    }
    // Stands for the optional method being implemented. When it is false the scroller must not ask
    // for accessories at all.
    bool respondsToAccessoryViewForDate() const override { return answers; }
    void calendarScrollViewControllerAccessoryViewForDate(QVCalendarScrollViewController&, const KQDate& date,
                                                          AccessoryViewCompletion completion) override
    {
        asked.push_back(date);
        completions.push_back(std::move(completion));
    }
    bool answers = true;
    std::vector<KQDate> selected, centred, asked;
    std::vector<AccessoryViewCompletion> completions;
};

class QVCalendarScrollerTest : public QVCalendarViewsTest {
protected:
    // Without a date the scroller selects today. Each call makes a new delegate, so its lists
    // start empty, and delegate_ then refers to the latest scroller's. The frame is set before the
    // first layout, which is run by hand because there is no window.
    std::shared_ptr<QVCalendarScrollViewController> scroller(std::optional<KQDate> date = std::nullopt)
    {
        auto controller = QVCalendarScrollViewController::initWithSelectedDate(date);
        delegate_ = std::make_shared<ScrollDelegate>();
        controller->setDelegate(delegate_);
        controller->view()->setFrame(GRRect(0, 0, 375, 667));
        controller->viewWillLayoutSubviews();
        return controller;
    }
    static int highlightedTitles(const QVCalendarScrollViewController& controller)
    {
        int count = 0;
        // Rows without a title are passed over before their title view is looked at.
        for (const auto& row : controller.weekViews())
            if (row->containsMonthTitle() && row->titleView()->isHighlighted()) ++count;
        return count;
    }
    std::shared_ptr<ScrollDelegate> delegate_;
};

TEST_F(QVCalendarScrollerTest, TheFirstLayoutCentresAndSelectsTodayUnderOneHighlightedTitle)
{
    auto controller = scroller();
    ASSERT_EQ(controller->weekViews().size(), 32u);
    EXPECT_FALSE(controller->scrollView()->bounces());
    ASSERT_TRUE(controller->selectedCell());
    EXPECT_TRUE(controller->selectedCell()->representsToday());
    EXPECT_EQ(controller->selectedCell()->circleState(), 2);
    // Row 15 of the 32 is the one the selected date's week is laid out on; the later tests rely on
    // that index.
    EXPECT_TRUE(controller->weekViews()[15]->containsDate(KQDate::now()));
    EXPECT_EQ(highlightedTitles(*controller), 1);
    auto centred = controller->_currentlyCenteredVisibleWeek();
    ASSERT_TRUE(centred);
    EXPECT_TRUE(centred->containsDate(KQDate::now()));
    EXPECT_TRUE(controller->_dateIsVisible(KQDate::now()));
}

TEST_F(QVCalendarScrollerTest, SixteenWeeksAnimateSeventeenRetileAndJumpAndADragStopsFirst)
{
    auto controller = scroller(day(2026, 1, 1));
    // Weeks from the centred row's week, which starts on Sunday 28 December.
    const auto weeks = [&](int64_t n) { return *KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitWeekOfYear, n, day(2025, 12, 28)); };
    // From row 15, sixteen weeks on is row 31, the last one there is. The target is already laid
    // out, so the scroll can be animated.
    controller->scrollToDate(weeks(16), true);
    EXPECT_TRUE(controller->lastOffsetChangeWasAnimated());
    EXPECT_TRUE(calendarSameDay(controller->selectedCell()->date(), weeks(16)));

    // A new scroller puts the starting week back on row 15. Otherwise the seventeen weeks would be
    // counted from the place just scrolled to.
    controller = scroller(day(2026, 1, 1));
    controller->scrollView()->_setDragging(true);
    const size_t asked = delegate_->asked.size();
    // Seventeen weeks back would be row -2, which does not exist. The rows are laid out again
    // around the target, putting it on row 15, and the offset jumps even though animation was
    // asked for.
    controller->scrollToDate(weeks(-17), true);
    EXPECT_EQ(controller->stoppedScrollAnimations(), 1);
    EXPECT_FALSE(controller->lastOffsetChangeWasAnimated());
    EXPECT_TRUE(controller->weekViews()[15]->containsDate(weeks(-17)));
    EXPECT_GT(delegate_->asked.size(), asked);  // accessories refreshed at once
    EXPECT_TRUE(calendarSameDay(controller->selectedCell()->date(), weeks(-17)));
    // Moving the selection from code is not reported as the user's choice.
    EXPECT_TRUE(delegate_->selected.empty());
}

TEST_F(QVCalendarScrollerTest, AScrollToADateHaltsAFlickStillDecelerating)
{
    auto controller = scroller(day(2026, 1, 1));
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    // The simulated touches go through a window, so unlike the other tests this one puts the
    // scroller's view into one.
    window->addSubview(controller->view());
    auto scroll = controller->scrollView();
    // Whole pages make a short flick land a page away, so the content is still moving after the lift.
    scroll->setPagingEnabled(true);
    (void)scroll->panGestureRecognizer();
    UXTestDriver::touchDown({180, 400});
    UXTestDriver::touchMove({180, 340});
    UXTestDriver::touchMove({180, 300});
    UXTestDriver::touchUp({180, 300});
    // Without a flick still in motion the rest of the test would prove nothing.
    ASSERT_TRUE(scroll->isDecelerating());

    const KQDate date = *KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitWeekOfYear, 3, day(2026, 1, 1));
    controller->scrollToDate(date, true);
    // Read right after the call and compared a second later: leftover speed from the flick would
    // have carried the offset away from it.
    const GRPoint wanted = scroll->contentOffset();
    advance(1);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), wanted);
    auto centred = controller->_currentlyCenteredVisibleWeek();
    ASSERT_TRUE(centred);
    EXPECT_TRUE(centred->containsDate(date));
}

TEST_F(QVCalendarScrollerTest, ScrollingUpForYearsNeverEndsAndKeepsTheWeekUnderTheFinger)
{
    auto controller = scroller();
    auto scroll = controller->scrollView();
    for (int step = 0; step < 300; ++step) {  // about twelve years
        auto before = controller->_currentlyCenteredVisibleWeek();
        ASSERT_TRUE(before);
        // The week is remembered by its date, because the row object may be given another week
        // while scrolling.
        const KQDate week = before->currentWeekStartDate();
        const double screenY = before->frame().y() - scroll->contentOffset().y;
        // The offset falls by 120, so the content appears 120 points lower. When rows are moved to
        // make room above, the offset has to shift by the same amount, or the week would jump on
        // screen.
        scroll->setContentOffset(GRPoint(0, scroll->contentOffset().y - 120));
        controller->scrollViewDidScroll(*scroll);
        // The week that was centred stays where it was on screen, give or take the 120-point step.
        for (const auto& row : controller->weekViews())
            if (row->currentWeekStartDate() == week) { EXPECT_NEAR(row->frame().y() - scroll->contentOffset().y, screenY + 120, 1e-6); }
    }
    // Years of scrolling are covered by re-pointing the same number of rows, not by adding more.
    EXPECT_EQ(controller->weekViews().size(), 32u);
    EXPECT_LT(controller->weekViews()[0]->currentWeekStartDate(), day(2025, 1, 1));
    EXPECT_FALSE(delegate_->centred.empty());
}

TEST_F(QVCalendarScrollerTest, AccessoriesAreAskedOncePerRowAndWeekAndLateAnswersForAnotherWeekAreDropped)
{
    auto controller = scroller(day(2026, 1, 1));
    controller->updateVisibleAccessoryViews();
    const size_t asked = delegate_->asked.size();
    ASSERT_GT(asked, 0u);
    // A row asks for its whole week at once, so the number of requests is a multiple of seven.
    EXPECT_EQ(asked % 7, 0u);
    controller->updateVisibleAccessoryViews();
    // The rows have noted that their contents were requested, so a second pass over the same weeks
    // asks nothing.
    EXPECT_EQ(delegate_->asked.size(), asked);

    auto row = controller->weekViews()[15];
    // Find the completion for the row's first day, answer it with a dot.
    size_t index = 0;
    while (delegate_->asked[index] != row->dayCells()[0]->date()) ++index;
    delegate_->completions[index](UXView::initWithFrame(GRRect(0, 0, 10, 10)));
    EXPECT_EQ(row->accessoryViews()[0]->subviews().size(), 1u);
    delegate_->completions[index](nullptr);  // nil adds nothing

    // Re-pointed before the answer arrives: the dot is not put on the new week's day.
    size_t second = 0;
    while (delegate_->asked[second] != row->dayCells()[1]->date()) ++second;
    // The row is moved on while its answer is outstanding. The completion must compare its week
    // with the row's present one, since the row and its second slot still exist.
    row->setMonthWeekStart(row->nextWeekStartDate());
    delegate_->completions[second](UXView::initWithFrame(GRRect(0, 0, 10, 10)));
    EXPECT_TRUE(row->accessoryViews()[1]->subviews().empty());

    auto quiet = scroller();
    // Turned off only after the first layout, so the empty list also shows that the layout itself
    // does not ask.
    delegate_->answers = false;
    quiet->updateVisibleAccessoryViews();
    EXPECT_TRUE(delegate_->asked.empty());
}

TEST_F(QVCalendarScrollerTest, MidnightMovesASelectionOnTheOldTodayToTheNewOneWithoutAPulse)
{
    auto controller = scroller();
    ASSERT_TRUE(controller->selectedCell()->representsToday());
    // A full day always crosses midnight, and running the loop lets the scroller react to the
    // change of day.
    advance(24 * 3600);
    runUntilIdle();
    ASSERT_TRUE(controller->selectedCell());
    EXPECT_TRUE(KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(controller->selectedCell()->date(), KQDate::now()));
    EXPECT_EQ(controller->pulseCount(), 0);
    EXPECT_EQ(highlightedTitles(*controller), 1);

    // The selection is now on a day that is not today. The clock moves from 2 to 3 January and the
    // 5th must stay selected.
    controller->_selectCellForDate(day(2026, 1, 5));
    advance(24 * 3600);
    runUntilIdle();
    EXPECT_TRUE(KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(controller->selectedCell()->date(), day(2026, 1, 5)));

    // The first call moves the selection back to today. The second finds it already there, and the
    // two together make a single pulse.
    controller->scrollToToday();
    EXPECT_TRUE(controller->selectedCell()->representsToday());
    controller->scrollToToday();
    EXPECT_EQ(controller->pulseCount(), 1);
    // The pulse stands over today's cell in today's row until it is over.
    const auto pulses = [&] {
        // Looks through the subviews of all the rows, so a pulse left behind in another row would
        // be counted too.
        std::vector<std::shared_ptr<XJUITodayCirclePulseView>> found;
        for (const auto& row : controller->weekViews())
            for (const auto& sub : row->subviews())
                if (auto pulse = std::dynamic_pointer_cast<XJUITodayCirclePulseView>(sub)) found.push_back(pulse);
        return found;
    };
    auto shown = pulses();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->frame(), controller->selectedCell()->frame());
    EXPECT_EQ(shown[0]->dayLabel()->text(), controller->selectedCell()->dayLabel()->text());
    EXPECT_DOUBLE_EQ(shown[0]->circleDiameter(), controller->selectedCell()->dayDiameter());
    // A second is enough for the pulse to finish, after which its view must have left the row.
    advance(1);
    runUntilIdle();
    EXPECT_TRUE(pulses().empty());
}

}  // namespace
