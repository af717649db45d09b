// The week palette's weekday header: letters from the first day of the
// fitness week, Arabic short names in wider layers, the marking cases,
// collapsing, the layout columns and the sideways transition. The clock
// starts on Thursday 1 January 2026, UTC.

#include <gtest/gtest.h>

#include <cmath>

#include "fitness/history/PaletteWeekdayHeaderView.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQWeekdaySymbols.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class WeekdayHeaderTest : public KQTestEnvironment {
protected:
    // The 2x screen matters to the layout test: positions round to half points and the border is
    // half a point high. The bundle supplies the caption text that goalsLabel shows.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"goal", "GOAL"}}}}));
    }
    // The locale and the main bundle are shared by the whole process, so they are put back here;
    // otherwise the Arabic or British locale would leak into the next test.
    void TearDown() override {
        KQIntlTesting::resetCurrentLocale();
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Runs layout by hand because the header is in no window. A test that needs another locale
    // sets it before calling this, since the weekday names are already in place in the header
    // returned.
    std::shared_ptr<PaletteWeekdayHeaderView> make() {
        auto header = PaletteWeekdayHeaderView::initWithFrame({0, 0, 375, 24});
        header->layoutSubviews();
        return header;
    }
    // Set at noon, not midnight, so marking has to go by the day a date falls in, not by an exact
    // match with the start of that day.
    static KQDate day(int64_t month, int64_t dayOfMonth, int64_t year = 2026) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = dayOfMonth, c.hour = 12;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    static std::vector<std::string> letters(const PaletteWeekdayHeaderView& header) {
        std::vector<std::string> out;
        for (const auto& day : header.weekdayLabels()) out.push_back(day->weekDayLabel()->string());
        return out;
    }
    // A missing colour counts as different, so an expectation of true also proves that both
    // colours are set.
    static bool same(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }
    static UXColorRef move(double alpha) {
        const auto& c = KVUIMetricColors::energyColors()->nonGradientTextColor();
        return UXColor::colorWithRedGreenBlueAlpha(c->red(), c->green(), c->blue(), alpha);
    }
};

TEST_F(WeekdayHeaderTest, LettersFollowTheFirstDayOfTheFitnessWeek) {
    auto sunday = make();
    EXPECT_EQ(letters(*sunday), (std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"}));
    EXPECT_EQ(sunday->weekdayLabels()[0]->frame().size, GRSize(20, 20));
    EXPECT_EQ(sunday->goalsLabel()->string(), "GOAL");

    KQIntlTesting::setCurrentLocaleIdentifier("en_GB");
    auto monday = make();
    EXPECT_EQ(letters(*monday).front(), "M");
    EXPECT_EQ(letters(*monday).back(), "S");
    monday->setIsExpanded(true);
    // 4 January 2026 is a Sunday. With Monday first it belongs in the last column, index 6; with
    // Sunday first it would be index 0.
    monday->highlightWeekdayLabelForDateAndSetDay(day(1, 4));  // a Sunday
    EXPECT_EQ(monday->highlightedDay(), monday->weekdayLabels()[6]);
}

TEST_F(WeekdayHeaderTest, ArabicTakesTheShortNamesInWiderLayersWithARoundedMarker) {
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    ASSERT_FALSE(PaletteWeekdayHeaderView::_shouldUseVeryShortWeekdays());
    auto header = make();
    const auto names = KQShortWeekdaySymbols("ar_EG");
    const int64_t first = KQGregorianCalendar::currentCalendar()->firstWeekday();
    // Weekdays count from 1 while the names are indexed from 0 with Sunday first, hence the minus
    // one: a first weekday of 7 reads names[6].
    EXPECT_EQ(letters(*header).front(), names[size_t(first - 1)]);
    const auto& letter = *header->weekdayLabels()[0];
    EXPECT_EQ(letter.frame().size, GRSize(40, 20));
    EXPECT_EQ(letter.circle()->cornerRadius(), 8);
    // The marker fills the whole 40 by 20 layer, with a corner radius of 8 in place of the disc
    // used for single letters.
    EXPECT_EQ(letter.circle()->frame(), letter.bounds());
}

TEST_F(WeekdayHeaderTest, MarkingTodayAnotherDayOfTheWeekOrAnotherWeek) {
    struct Case {
        const char* name;
        KQDate date;
        size_t marked;
        bool moveMarker;
        bool todayLetterHighlighted;
    };
    // Counting from Sunday, today is column 4, Monday 29 December column 1 and Saturday 20
    // December column 6. The move colour goes to the marker only when today is marked, and to
    // today's letter only when another day of the same week is.
    const Case cases[] = {
        {"today", day(1, 1), 4, true, false},
        {"Monday of this week", day(12, 29, 2025), 1, false, true},
        {"a day of another week", day(12, 20, 2025), 6, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = make();
        header->highlightWeekdayLabelForDateAndSetDay(c.date);
        const auto& marked = *header->weekdayLabels()[c.marked];
        EXPECT_EQ(header->highlightedDay().get(), &marked);
        EXPECT_FALSE(marked.circle()->isHidden());
        EXPECT_EQ(same(marked.circle()->backgroundColor(), move(1)), c.moveMarker);
        EXPECT_TRUE(same(marked.weekDayLabel()->foregroundColor(), UXColor::colorWithWhiteAlpha(1, 0.99)));
        // Column 4 is today. In the first case it is also the marked day, so its letter is white
        // and this is false; in the third, the week on show does not contain today.
        EXPECT_EQ(same(header->weekdayLabels()[4]->weekDayLabel()->foregroundColor(), move(0.99)), c.todayLetterHighlighted);
        for (size_t i = 0; i < 7; ++i)
            if (i != c.marked) { EXPECT_TRUE(header->weekdayLabels()[i]->circle()->isHidden()) << i; }
    }
}

TEST_F(WeekdayHeaderTest, CollapsingHidesTheMarkerAndExpandingAloneRestoresNothing) {
    auto header = make();
    header->highlightWeekdayLabelForDateAndSetDay(day(12, 29, 2025));
    header->setIsExpanded(false);
    EXPECT_TRUE(header->highlightedDay()->circle()->isHidden());
    // Today's letter had the move colour while Monday was marked; collapsing turns it to the dim
    // white as well.
    EXPECT_TRUE(same(header->weekdayLabels()[4]->weekDayLabel()->foregroundColor(), UXColor::colorWithWhiteAlpha(1, 0.4)));
    // highlightedDay survives the collapse but its marker stays hidden, so whoever expands the
    // header has to mark the date again.
    header->setIsExpanded(true);
    EXPECT_TRUE(header->isExpanded());
    EXPECT_TRUE(header->highlightedDay()->circle()->isHidden());
}

TEST_F(WeekdayHeaderTest, LettersSitInTheRingColumnsAndSlideWithTheTransition) {
    auto header = make();
    const double column = (375 - 10) / 7.0;
    for (size_t i = 0; i < 7; ++i) {
        const GRRect frame = header->weekdayLabels()[i]->frame();
        // Each letter is centred in its column and rounded to half a point. For column 0, 5 +
        // 26.07 - 10 = 21.07, which becomes 21; for column 1, 73.21 becomes 73.
        EXPECT_DOUBLE_EQ(frame.x(), std::round((5 + column * double(i) + column / 2 - 10) * 2) / 2) << i;
        EXPECT_EQ(frame.y(), 1);
        EXPECT_EQ(header->weekdayLabels()[i]->circle()->frame(), GRRect(0, 0, 20, 20)) << "a disc";
    }
    const double captionWidth = header->goalsLabel()->frame().width();
    // At rest the caption sits wholly off the left edge, its right side at 0.
    EXPECT_EQ(header->goalsLabel()->frame().x(), -captionWidth);
    EXPECT_EQ(header->bottomBorder()->frame(), GRRect(0, 23.5, 375, 0.5));

    struct Step {
        double percent;
        bool final;
        double stored;
    };
    // The steps run on one header, so each starts from the value the last one stored. That is why
    // 0.505 right after 0.5 leaves 0.5. Values outside 0 to 1 are clamped, and a final step
    // returns to 0 whatever percentage it carries.
    const Step steps[] = {{0.5, false, 0.5}, {0.505, false, 0.5}, {2, false, 1}, {-0.3, false, 0}, {0.6, false, 0.6}, {0.6, true, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.percent);
        header->transitionPercentFinal(step.percent, step.final);
        EXPECT_DOUBLE_EQ(header->transitionPercent(), step.stored);
        // Linear between two ends: stored 0 gives -captionWidth, off screen, and stored 1 gives
        // 10. At 0.5 it is 5 less half the caption width.
        EXPECT_DOUBLE_EQ(header->goalsLabel()->frame().x(), step.stored * (10 + captionWidth) - captionWidth);
        // The helper's result is moved left by half the 20-wide layer, scaled by the progress:
        // nothing at 0, 6 at 0.6 and the full 10 at 1.
        EXPECT_DOUBLE_EQ(header->weekdayLabels()[3]->frame().x(),
                         centerXForElementAtWidthPercent(*header, 3, 20, step.stored) - 20 * step.stored / 2);
    }
}

}  // namespace
