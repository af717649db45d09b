// The Today palette and its week strip: heights and layout, paging by whole
// weeks both ways (mirrored right to left), resting on the middle page, a
// rebuild on a new date, taps, and recentring on a size change.

#include <gtest/gtest.h>

#include <cmath>

#include "health/ViewControllers/Calendar/QVTodayPaletteView.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps the reported dates in order of arrival, so a test can check silence, an exact count and
// the date itself.
struct StripDelegate : QVTodayPaletteScrollViewDelegate {
    void todayPaletteScrollViewDidSelectDate(QVTodayPaletteScrollView&, const KQDate& date) override { selected.push_back(date); }
    std::vector<KQDate> selected;
};

class QVTodayPaletteTest : public KQTestEnvironment {
protected:
    // Sets the time zone and locale before a strip exists, because day boundaries and the
    // direction of the pages both depend on them.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        useLocale("en_US");
        delegate_ = std::make_shared<StripDelegate>();
    }
    // Waits for the work the change sets off, so a strip made afterwards sees the new locale.
    void useLocale(const char* identifier)
    {
        KQIntlTesting::setCurrentLocaleIdentifier(identifier);
        runUntilIdle();
    }
    KQDate day(int64_t year, int64_t month, int64_t dayOfMonth) const
    {
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents({.year = year, .month = month, .day = dayOfMonth});
    }
    // Steps by calendar weeks, which keeps the weekday: from Wednesday 14 January 2026, 1 gives
    // the 21st and -1 gives the 7th.
    KQDate weeksFrom(const KQDate& date, int64_t weeks) const
    {
        return *KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitWeekOfYear, weeks, date);
    }
    static bool sameDay(const KQDate& a, const KQDate& b)
    {
        return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(a, b);
    }
    // A strip on Wednesday 14 January 2026, 320 points wide, resting on its middle page.
    std::shared_ptr<QVTodayPaletteScrollView> strip(const KQDate& date)
    {
        auto made = QVTodayPaletteScrollView::initWithCurrentDateDateCache(date, XJDateCache::init());
        // Set before the first layout, so a delegate call made while the strip centres itself
        // would be recorded and fail the tests that expect none.
        made->setDelegate(delegate_);
        made->setFrame(GRRect(0, 0, 320, 35));
        // Layout is run by hand, as the strip is in no window here. It places the rows and moves
        // the offset to the middle page, which the helper below relies on.
        made->layoutSubviews();
        return made;
    }
    // The three rows hold consecutive weeks around the current date, the left one earlier unless right to left.
    void expectRowsAround(const QVTodayPaletteScrollView& s, const KQDate& date, bool rtl)
    {
        EXPECT_TRUE(s.currentWeekView()->containsDate(date));
        // For 14 January the left row must hold the 7th and the right row the 21st; right to left,
        // the two swap.
        EXPECT_TRUE(s.scrollLeftWeekView()->containsDate(weeksFrom(date, rtl ? 1 : -1)));
        EXPECT_TRUE(s.scrollRightWeekView()->containsDate(weeksFrom(date, rtl ? -1 : 1)));
        // The frames are the same in both directions: three pages of 320 points from 0. Mirroring
        // changes which week a row holds, not where the row lies.
        EXPECT_DOUBLE_EQ(s.scrollLeftWeekView()->frame().x(), 0);
        EXPECT_DOUBLE_EQ(s.currentWeekView()->frame().x(), 320);
        EXPECT_DOUBLE_EQ(s.scrollRightWeekView()->frame().x(), 640);
        EXPECT_EQ(s.contentOffset(), GRPoint(320, 0));
        EXPECT_EQ(s.bounds().origin, GRPoint(320, 0)) << "the week drawn is the middle row's, the current date's";
        // Fatal because the next lines dereference the cell. In a helper a fatal failure returns
        // from the helper alone, and the calling test goes on.
        ASSERT_TRUE(s.selectedCell());
        EXPECT_TRUE(sameDay(s.selectedCell()->date(), date));
        EXPECT_TRUE(s.selectedCell()->isSelected());
        EXPECT_TRUE(sameDay(s.currentDate(), date));
    }
    std::shared_ptr<StripDelegate> delegate_;
};

TEST_F(QVTodayPaletteTest, ThePaletteIsTheHeaderCollapsedAndAddsTheStripAndTheDateBandExpanded)
{
    const double header = QVWeekdayHeaderPaletteView::preferredHeight();
    EXPECT_DOUBLE_EQ(QVTodayPaletteView::preferredHeight(false), header);
    // The strip takes 35 points and the date band 36, together the 71 used below.
    EXPECT_DOUBLE_EQ(QVTodayPaletteView::preferredHeight(true), header + 35 + 36);

    auto palette = QVTodayPaletteView::initWithDateCacheShouldSupportRTL(XJDateCache::init(), false);
    EXPECT_TRUE(palette->expanded());
    // The proposed height of 500 is ignored and the width is passed through.
    EXPECT_EQ(palette->sizeThatFits(GRSize(320, 500)), GRSize(320, header + 71));
    palette->setExpanded(false);
    EXPECT_EQ(palette->sizeThatFits(GRSize(320, 500)), GRSize(320, header));

    // The text gives the label a height of its own, without which the centring check below would
    // prove little.
    palette->dateLabel()->setText("Wednesday, 14 January");
    palette->setFrame(GRRect(0, 0, 320, header + 71));
    palette->layoutSubviews();
    EXPECT_EQ(palette->weekdayHeaderPaletteView()->frame(), GRRect(0, 0, 320, header));
    EXPECT_EQ(palette->todayPaletteScrollView()->frame(), GRRect(0, header, 320, 35));
    const GRRect label = palette->dateLabel()->frame();
    EXPECT_GT(label.height(), 0);
    // The band starts at header + 35 and 18 is half its 36 points, so the label is centred in it
    // and rounded down to a whole point. A label 20 high starts 43 below the header's bottom edge,
    // before rounding.
    EXPECT_DOUBLE_EQ(label.y(), std::floor(header + 35 + 18 - label.height() / 2));
    EXPECT_DOUBLE_EQ(label.width(), 320);
}

TEST_F(QVTodayPaletteTest, RestingOnASidePageMovesTheSelectionOneWeekAndTellsTheDelegateOnce)
{
    struct Case {
        const char* name;
        const char* locale;
        double x;
        int64_t weeks;  // how far the selection moves; 0: nothing happens
    };
    // The sign flips with the direction. Resting at x = 0 moves 14 January to the 7th in en_US but
    // to the 21st in he_IL, where the left row is the later week.
    const Case cases[] = {
        {"left page", "en_US", 0, -1},
        {"right page", "en_US", 640, 1},
        {"middle page", "en_US", 320, 0},
        {"between pages", "en_US", 100, 0},
        {"left page, right to left", "he_IL", 0, 1},
        {"right page, right to left", "he_IL", 640, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useLocale(c.locale);
        // The cases share one delegate, so the dates of the case before must go first.
        delegate_->selected.clear();
        const KQDate wednesday = day(2026, 1, 14);
        auto s = strip(wednesday);
        const bool rtl = std::string(c.locale) == "he_IL";
        ASSERT_EQ(s->isRTL(), rtl);
        expectRowsAround(*s, wednesday, rtl);
        const auto middle = s->currentWeekView();
        // The selected cell's index in the middle row, taken before paging because the rows change
        // afterwards. A move by whole weeks must select the cell at the same index.
        const size_t column = size_t(std::find(middle->dayCells().begin(), middle->dayCells().end(), s->selectedCell()) -
                                     middle->dayCells().begin());

        // Stands in for a drag: the offset is set directly, then the check for a resting page is
        // run by hand.
        s->setContentOffset(GRPoint(c.x, 0));
        s->reloadWeeksIfNeeded();
        if (c.weeks == 0) {
            EXPECT_TRUE(delegate_->selected.empty());
            EXPECT_EQ(s->currentWeekView(), middle);
            // Nothing snaps back: a strip left at 100 stays at 100, as that offset is not a page
            // boundary.
            EXPECT_EQ(s->contentOffset(), GRPoint(c.x, 0));
            continue;
        }
        const KQDate moved = weeksFrom(wednesday, c.weeks);
        expectRowsAround(*s, moved, rtl);
        EXPECT_EQ(s->currentWeekView()->dayCells()[column], s->selectedCell()) << "same weekday column";
        ASSERT_EQ(delegate_->selected.size(), 1u);
        EXPECT_TRUE(sameDay(delegate_->selected[0], moved));
        // Counts over all three rows, because a cell left selected in a row that moved to the side
        // would not show in the middle row. Each true adds 1, so a leftover gives 2.
        int selectedCells = 0;
        for (const auto& row : {s->scrollLeftWeekView(), s->currentWeekView(), s->scrollRightWeekView()})
            for (const auto& cell : row->dayCells()) selectedCells += cell->isSelected();
        EXPECT_EQ(selectedCells, 1);
    }
}

TEST_F(QVTodayPaletteTest, ANewDateRebuildsSilentlyWhileATapTellsTheDelegate)
{
    auto s = strip(day(2026, 1, 14));
    // Holding the old row keeps its address from being reused, so the comparison below proves that
    // a new row was made.
    auto oldMiddle = s->currentWeekView();
    // 3 June is 20 weeks after 14 January, so none of the three existing rows holds it and paging
    // by one week could not reach it.
    s->setCurrentDate(day(2026, 6, 3));
    // The new rows are read after a layout pass, which also gives them their frames.
    s->layoutIfNeeded();
    EXPECT_NE(s->currentWeekView(), oldMiddle);
    EXPECT_FALSE(oldMiddle->superview());
    expectRowsAround(*s, day(2026, 6, 3), false);
    EXPECT_TRUE(delegate_->selected.empty());

    auto row = s->currentWeekView();
    auto friday = row->cellMatchingDate(day(2026, 6, 5));
    // Calls the strip as a row does when one of its cells is tapped. 5 June is in the same week as
    // the 3rd, so the selection moves within the middle row and no paging is involved.
    s->weekCellSelected(*row, *friday);
    EXPECT_EQ(s->selectedCell(), friday);
    EXPECT_TRUE(friday->isSelected());
    EXPECT_FALSE(row->cellMatchingDate(day(2026, 6, 3))->isSelected());
    // Comparing the whole vector checks the date and also that the delegate was told exactly once.
    EXPECT_EQ(delegate_->selected, std::vector<KQDate>{friday->date()});
    EXPECT_EQ(s->currentDate(), friday->date());
}

TEST_F(QVTodayPaletteTest, PagingWithTheSelectionOutsideTheMiddleRowKeepsTheCurrentWeekday)
{
    auto s = strip(day(2026, 1, 14));
    // A tap on next week's Thursday, on the right page, before the strip came to rest.
    auto right = s->scrollRightWeekView();
    // The 22nd lies in the row after the middle one, so the current date and the selected cell are
    // now outside the middle row.
    s->weekCellSelected(*right, *right->cellMatchingDate(day(2026, 1, 22)));
    // The tap has told the delegate already; clearing leaves the call made by paging to be
    // counted.
    delegate_->selected.clear();
    s->setContentOffset(GRPoint(640, 0));
    s->reloadWeeksIfNeeded();
    // Paging right brings the week of the 22nd to the middle and the 22nd itself stays selected.
    // Adding a week to the current date would wrongly give the 29th.
    expectRowsAround(*s, day(2026, 1, 22), false);
    EXPECT_EQ(delegate_->selected.size(), 1u);
}

TEST_F(QVTodayPaletteTest, ASizeChangeRecentresOnTheMiddleRow)
{
    auto s = strip(day(2026, 1, 14));
    // Moves off the middle page on purpose, so that recentring would be visible.
    s->setContentOffset(GRPoint(0, 0));
    s->setFrame(GRRect(0, 0, 320, 35));
    EXPECT_EQ(s->contentOffset(), GRPoint(0, 0)) << "same size: left alone";
    // The offset follows the new width at once: one page is now 414 points, so the middle page
    // starts there. The rows get their new frames in the layout pass after it.
    s->setFrame(GRRect(0, 0, 414, 35));
    EXPECT_EQ(s->contentOffset(), GRPoint(414, 0));
    s->layoutSubviews();
    EXPECT_DOUBLE_EQ(s->currentWeekView()->frame().x(), 414);
    EXPECT_EQ(s->contentSize(), GRSize(3 * 414, 35));
    // The height stays 35 whatever is proposed, here 900.
    EXPECT_EQ(s->sizeThatFits(GRSize(414, 900)), GRSize(414, 35));
}

}  // namespace
