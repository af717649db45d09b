// The month overview and the charts' month calendar: taps and the back item,
// the title once per month, the title text and its fallback, text-size
// changes; the charts' dots per day, the extra predicate, Done and Today.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Calendar/QVTodayMonthViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

namespace {

// Keeps the dates in the order they arrive and counts back taps, so the tests can check how often
// the delegate was told as well as what it was told.
struct MonthDelegate : QVTodayMonthViewControllerDelegate {
    void monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) override { selected.push_back(date); }
    void didTapBackButtonForMonthViewController(UXViewController&) override { ++backTaps; }
    std::vector<KQDate> selected;
    int backTaps = 0;
};

class QVMonthViewControllersTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // Pins the zone and the locale, since the expected texts ("January 2026") and the day a
        // date falls on depend on both. The run until idle lets these changes settle before the
        // store and the profile exist.
        KQIntlTesting::setSystemTimeZoneName("UTC");
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
        runUntilIdle();
        // Comes before the store is made, so samples from an earlier test cannot show up as marks
        // in this one.
        XJHealthStoreTesting::resetDatabase();
        store_ = XJHealthStore::init();
        profile_ = QVTestKeepProfile(QVProfile::_initWithHealthStore(store_));
        delegate_ = std::make_shared<MonthDelegate>();
    }

    // Midnight UTC unless an hour is given. The calendar's answer is dereferenced without a check,
    // so pass only components that form a real date.
    KQDate day(int64_t year, int64_t month, int64_t dayOfMonth, int64_t hour = 0) const
    {
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(
            {.year = year, .month = month, .day = dayOfMonth, .hour = hour});
    }
    // Compares calendar days and ignores the time, for checks where only the day of a cell matters
    // and its hour is not part of the promise.
    static bool sameDay(const KQDate& a, const KQDate& b)
    {
        return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(a, b);
    }

    // Loaded and laid out on a phone-sized screen, as its owner shows it.
    template <class Controller>
    std::shared_ptr<Controller> shown(std::shared_ptr<Controller> controller)
    {
        // The delegate is set before the view is first asked for, so nothing reported during
        // loading is lost. Type, predicate and title alignment must likewise be set before calling
        // shown().
        controller->setDelegate(delegate_);
        controller->view()->setFrame(GRRect(0, 0, 375, 667));
        controller->view()->layoutIfNeeded();
        // Called by hand because the test never presents the controller. The run until idle then
        // finishes the work queued by loading and appearing, before a test looks at the cells.
        controller->calendarScrollViewController()->viewDidAppear(false);
        runUntilIdle();
        return controller;
    }

    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<MonthDelegate> delegate_;
};

TEST_F(QVMonthViewControllersTest, ATapStoresTheDateRetitlesTheBackItemAndTellsTheDelegateOnce)
{
    auto month = shown(QVTodayMonthViewController::initWithProfileDate(profile_, day(2026, 1, 1)));
    EXPECT_EQ(month->titleAlignment(), 4);
    EXPECT_EQ(month->navigationItem()->backBarButtonItem()->title(), "January");
    auto calendar = month->calendarScrollViewController();
    ASSERT_TRUE(calendar->selectedCell());
    EXPECT_TRUE(sameDay(calendar->selectedCell()->date(), day(2026, 1, 1)));

    // A day of the old year, in the row above the selected one.
    auto row = calendar->weekViews()[14];
    auto cell = row->dayCells()[0];
    // Guards the fixed row index: if row 14 no longer lay in the old year, the title check below
    // would prove nothing, so the test stops here.
    ASSERT_EQ(KQGregorianCalendar::currentCalendar()->component(KQCalendarUnitYear, cell->date()), 2025);
    calendar->weekCellSelected(*row, *cell);
    ASSERT_EQ(delegate_->selected.size(), 1u);
    // Exact equality, not sameDay: the delegate and currentDate must get the cell's own date, time
    // included.
    EXPECT_EQ(delegate_->selected[0], cell->date());
    EXPECT_EQ(month->currentDate(), cell->date());
    // The month of 2025 carries its year in the back title, while the 2026 dates in this test give
    // the month alone ("January", "March").
    EXPECT_EQ(month->navigationItem()->backBarButtonItem()->title(), "December 2025");
    EXPECT_EQ(calendar->selectedCell(), cell);

    EXPECT_TRUE(month->navigationItem()->backBarButtonItem()->_tap());
    EXPECT_EQ(delegate_->backTaps, 1);

    // Moves the date from code rather than by a tap. The back title and the selected cell must
    // follow, yet the delegate's count stays at the 1 left by the tap.
    month->setCurrentDateAnimateIfPossible(day(2026, 3, 10), false);
    EXPECT_EQ(month->navigationItem()->backBarButtonItem()->title(), "March");
    EXPECT_TRUE(sameDay(calendar->selectedCell()->date(), day(2026, 3, 10)));
    EXPECT_EQ(delegate_->selected.size(), 1u) << "a programmatic move tells no one";
}

TEST_F(QVMonthViewControllersTest, TheTitleChangesOnlyWhenAnotherMonthReachesTheMiddle)
{
    // The alignment decides where the title lives: 1 writes the year into the navigation item, 4
    // shows month and year in a label used as the left bar item, and 0 writes no title at all.
    for (int64_t alignment : {1, 4, 0}) {
        SCOPED_TRACE(alignment);
        auto month = QVTodayMonthViewController::initWithProfileDate(profile_, day(2026, 1, 14));
        month->setTitleAlignment(alignment);
        shown(month);
        auto& calendar = *month->calendarScrollViewController();
        // Reads the title from the place this alignment uses. The label exists only for 4, so it
        // must not be touched for the others.
        const auto title = [&]() -> std::string {
            if (alignment == 4) return month->titleLabel()->attributedText()->string();
            return month->navigationItem()->title();
        };
        if (alignment == 4) {
            ASSERT_TRUE(month->titleLabel());
            EXPECT_EQ(month->navigationItem()->leftBarButtonItem()->customView(), month->titleLabel());
        } else {
            EXPECT_FALSE(month->titleLabel());
        }
        EXPECT_EQ(title(), alignment == 1 ? "2026" : alignment == 4 ? "January 2026" : "");

        // Reports a day of the month already shown, so the controller has seen January in the
        // middle before the title is overwritten.
        month->calendarScrollViewControllerDidUpdateCenteredMonth(calendar, day(2026, 1, 18));
        // Marked: a second report inside January must leave it alone.
        if (alignment == 4) month->titleLabel()->setAttributedText(UXAttributedString::initWithString("mark"));
        else month->navigationItem()->setTitle("mark");
        // The 25th is another date in the same month; a controller that compared dates instead of
        // months would overwrite the mark here.
        month->calendarScrollViewControllerDidUpdateCenteredMonth(calendar, day(2026, 1, 25));
        EXPECT_EQ(title(), "mark");
        month->calendarScrollViewControllerDidUpdateCenteredMonth(calendar, day(2026, 2, 1));
        // For alignment 1 the text is "2026" in both months, so only the vanished mark shows that
        // February caused a rewrite. For 0 the mark survives, as that title is never written.
        EXPECT_EQ(title(), alignment == 1 ? "2026" : alignment == 4 ? "February 2026" : "mark");
    }
}

TEST_F(QVMonthViewControllersTest, TheTitleSetsTheMonthMediumAndTheYearUltraLightOrFallsBackToPlainText)
{
    auto styled = QVTodayMonthViewController::_titleStringForDate(day(2026, 1, 14));
    ASSERT_EQ(styled->string(), "January 2026");
    const auto month = styled->attributesAtIndex(0);
    // "January" fills positions 0 to 6 and the space is 7, so position 8 is the first digit of the
    // year.
    const auto year = styled->attributesAtIndex(8);
    EXPECT_EQ(month.font->weight(), UXFontWeight::Medium);
    EXPECT_EQ(year.font->weight(), UXFontWeight::UltraLight);
    EXPECT_DOUBLE_EQ(month.font->pointSize(), year.font->pointSize());
    EXPECT_TRUE(month.foregroundColor->isEqual(*UXColor::blackColor()));

    // The loop appends "x" to the year, so it is never found in the text. In the first pair the
    // month is missing too; in the second "January" is found but "26x" is not, so one match alone
    // must not style half the title.
    for (const auto& [month, year] : {std::pair{"Sausio", "2026"}, std::pair{"January", "26"}}) {
        SCOPED_TRACE(month);
        auto plain = QVTodayMonthViewController::_titleStringForTexts("January 2026 m.", month, std::string(year) + "x");
        const auto runs = plain->runs();
        // One run means a single set of attributes covers the whole string, with no part left
        // styled.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].attributes.font->weight(), UXFontWeight::Regular);
        EXPECT_DOUBLE_EQ(runs[0].attributes.font->pointSize(), 17);
        EXPECT_TRUE(runs[0].attributes.foregroundColor->isEqual(*UXColor::blackColor()));
    }
}

TEST_F(QVMonthViewControllersTest, ATextSizeChangeSendsTheCurrentDateAgainAndLayoutFilesAreRefused)
{
    auto month = shown(QVTodayMonthViewController::initWithProfileDate(profile_, day(2026, 1, 14)));
    auto app = UXApplication::sharedApplication();
    // The application object is shared, so the old category is kept and put back. Putting it back
    // is a second change, which is why the date is expected twice below.
    const std::string before = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    // Drained between the two changes so that each is handled by itself.
    runUntilIdle();
    app->_setPreferredContentSizeCategory(before);
    runUntilIdle();
    EXPECT_EQ(delegate_->selected, (std::vector<KQDate>{day(2026, 1, 14), day(2026, 1, 14)}));

    try {
        QVTodayMonthViewController::initWithLayoutNameBundle("Month", nullptr);
        // Reached only if the initializer returns normally; FAIL records the failure and leaves
        // the test.
        FAIL() << "expected a raise";
    } catch (const KQException& e) {
        EXPECT_EQ(e.reason(), "The -initWithLayoutName:bundle: method is not available on QVTodayMonthViewController");
    }
}

// ---- The charts' month calendar

class QVChartsMonthViewTest : public QVMonthViewControllersTest {
protected:
    void SetUp() override
    {
        // The base must run first, because it empties the database and makes the store; samples
        // added earlier would be wiped.
        QVMonthViewControllersTest::SetUp();
        // One resting heart rate on the 5th, one high one on the 7th.
        XJHealthStoreTesting::addObjects({QVTestHeartRate(60, day(2026, 1, 5, 9)), QVTestHeartRate(180, day(2026, 1, 7, 9))});
    }

    // Builds the controller without showing it, so a case can still add a predicate. Without a
    // type, the samples in the store have nothing to be matched against and no day should be
    // marked.
    std::shared_ptr<QVInteractiveChartsMonthViewController> charts(bool withType = true)
    {
        auto month = QVInteractiveChartsMonthViewController::initWithProfileDate(profile_, day(2026, 1, 14));
        if (withType) month->setSampleType(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate));
        month->setSampleColor(UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1));
        // Held by the fixture so the navigation controller outlives this call; the header test
        // looks up the palette through it.
        navigation_ = XJNavigationController::initWithRootViewController(month);
        return month;
    }

    // The marks the calendar put under each day of January's first weeks, by day of the month.
    static std::map<int64_t, std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorView>> marks(
        QVInteractiveChartsMonthViewController& month)
    {
        // Keyed by day of the month and ordered, so walking the map gives ascending days. While
        // collecting, it also checks that every accessory subview is an indicator whose date
        // matches its cell.
        std::map<int64_t, std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorView>> found;
        for (const auto& row : month.calendarScrollViewController()->weekViews()) {
            for (size_t i = 0; i < row->dayCells().size(); ++i) {
                const KQDate date = row->dayCells()[i]->date();
                // Accessory views and day cells run in parallel: index i in both stands for the
                // same day of the row.
                for (const auto& sub : row->accessoryViews()[i]->subviews()) {
                    auto mark = std::dynamic_pointer_cast<QVInteractiveChartsMonthViewControllerIndicatorView>(sub);
                    EXPECT_TRUE(mark);
                    EXPECT_TRUE(sameDay(mark->date(), date));
                    EXPECT_EQ(found.count(row->dayCells()[i]->dayOfMonth()), 0u) << "one mark per day";
                    // Rows at the edge of a month also hold days of its neighbour, so without this
                    // test 5 February would be taken for 5 January.
                    if (KQGregorianCalendar::currentCalendar()->component(KQCalendarUnitMonth, date) == 1)
                        found[row->dayCells()[i]->dayOfMonth()] = mark;
                }
            }
        }
        return found;
    }

    std::shared_ptr<XJNavigationController> navigation_;
};

TEST_F(QVChartsMonthViewTest, ADayWithASampleGetsOneDotAndDaysWithoutOrFailingThePredicateNone)
{
    struct Case {
        const char* name;
        bool type;
        bool lowOnly;
        std::vector<int64_t> marked;
    };
    // The samples are 60 on the 5th and 180 on the 7th. Below 100 only the 60 passes, leaving day
    // 5.
    const Case cases[] = {
        {"any heart rate", true, false, {5, 7}},
        {"only below 100", true, true, {5}},
        {"no sample type", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto month = charts(c.type);
        if (c.lowOnly)
            month->setAdditionalSamplePredicate(XJQuery::predicateForQuantitySamplesWithOperatorTypeQuantity(
                XJPredicateOperatorType::LessThan, *XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 100),
                *XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate)->canonicalUnit()));
        // Shown only now, with type and predicate in place, so the first load already uses them.
        shown(month);
        auto found = marks(*month);
        std::vector<int64_t> days;
        for (const auto& [dayOfMonth, mark] : found) days.push_back(dayOfMonth);
        // Compares the days themselves, so the right number of dots on the wrong days still fails.
        EXPECT_EQ(days, c.marked);
        for (const auto& [dayOfMonth, mark] : found) {
            auto dot = mark->dotView();
            ASSERT_TRUE(dot);
            EXPECT_TRUE(dot->backgroundColor()->isEqual(*month->sampleColor()));
            // A radius of 5 on the 10 by 10 frame checked below makes the dot a full circle.
            EXPECT_DOUBLE_EQ(dot->layer()->cornerRadius(), 5);
            // Marks the layout as stale first; otherwise layoutIfNeeded could do nothing and the
            // frame checks would read an older layout.
            mark->setNeedsLayout();
            mark->layoutIfNeeded();
            EXPECT_DOUBLE_EQ(dot->frame().width(), 10);
            EXPECT_DOUBLE_EQ(dot->frame().height(), 10);
            EXPECT_DOUBLE_EQ(dot->center().x, mark->bounds().width() / 2);
            EXPECT_DOUBLE_EQ(dot->center().y, mark->bounds().height() / 2);
        }
    }
}

TEST_F(QVChartsMonthViewTest, TheHeaderIsPinnedUnderTheBarAndDoneReportsTheShownDateWhileTodayOnlyMoves)
{
    auto month = shown(charts());
    // The charts use the navigation item's title, unlike the month overview, which starts with
    // alignment 4.
    EXPECT_EQ(month->titleAlignment(), 1);
    auto palette = navigation_->existingPaletteForEdge(2);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette, month->containingPalette());
    EXPECT_TRUE(palette->isAttached());
    EXPECT_TRUE(palette->isPinned());
    EXPECT_EQ(month->weekdayHeaderPaletteView()->superview(), palette);
    EXPECT_DOUBLE_EQ(palette->preferredHeight(), QVWeekdayHeaderPaletteView::preferredHeight());

    auto right = month->navigationItem()->rightBarButtonItem();
    auto left = month->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->systemItem(), UXBarButtonSystemItem::Done);
    EXPECT_EQ(left->title(), "Today");
    EXPECT_EQ(left->style(), UXBarButtonItemStyle::Done);

    auto calendar = month->calendarScrollViewController();
    auto row = calendar->weekViews()[16];
    calendar->weekCellSelected(*row, *row->dayCells()[3]);
    const KQDate tapped = row->dayCells()[3]->date();
    // Drops whatever the tap itself reported, so the next check counts only what Done sends.
    delegate_->selected.clear();
    ASSERT_TRUE(right->_tap());
    EXPECT_EQ(delegate_->selected, std::vector<KQDate>{tapped});

    // Moves three days on, so that Today must read the clock when tapped; a date remembered from
    // building the screen would select the wrong day.
    advance(3 * 86400);
    ASSERT_TRUE(left->_tap());
    EXPECT_EQ(delegate_->selected.size(), 1u) << "Today does not close the screen";
    EXPECT_TRUE(sameDay(calendar->selectedCell()->date(), KQDate::now()));
    // Done sends the date Today moved to, not the one tapped earlier. Only the day is compared,
    // since the time of day is not part of the check.
    ASSERT_TRUE(right->_tap());
    ASSERT_EQ(delegate_->selected.size(), 2u);
    EXPECT_TRUE(sameDay(delegate_->selected[1], KQDate::now()));
}

}  // namespace
