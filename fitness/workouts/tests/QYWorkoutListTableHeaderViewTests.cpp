// The workouts list's section header: the month form with its detail text,
// the year form with its column titles, its constraints and reuse.

#include <gtest/gtest.h>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workouts/QYWorkoutListTableHeaderView.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// 15 January 2026, noon UTC.
constexpr double kMidJanuary = 9145 * 86400.0 + 43200;

// Fixture for the header tests: it installs a main bundle whose strings table holds just the two
// column titles, so "Total" and "Average" in a label can have come from nowhere but the lookup.
// The base runs first because the install writes under root(). Each test then makes its own header
// and drives it through setDateTypeDetailText.
class WorkoutListHeaderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"WORKOUT_MONTH_HEADER_TOTAL", "Total"},
                                                                                   {"WORKOUT_MONTH_HEADER_AVERAGE", "Average"}}}}));
    }
    void TearDown() override {
        // The main bundle is process-wide, so it is cleared here, before the base tears down, and
        // no later test finds this one's strings.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
};

TEST_F(WorkoutListHeaderTest, TheMonthFormCapitalisesForTheLocaleAndTheYearFormShowsTheColumnTitles) {
    struct Case {
        const char* locale;
        const char* month;
    };
    // Spanish writes the month in lower case, "enero de 2026", so "Enero De 2026" shows that the
    // header capitalises each word itself. English alone could not tell, as its month is already
    // capitalised.
    for (const Case& c : {Case{"en_US", "January 2026"}, Case{"es_ES", "Enero De 2026"}}) {
        SCOPED_TRACE(c.locale);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        // The formatters are shared for the process: one locale per fresh process in real use, reset here.
        QYWorkoutListTableHeaderView::_monthYearDateFormatter()->setLocalizedDateFormatFromTemplate("MMMM yyyy");
        // A fresh header for each locale keeps the texts of the last pass out of this one.
        auto header = QYWorkoutListTableHeaderView::initWithReuseIdentifier(QYWorkoutListTableHeaderView::kReuseIdentifier);
        header->setDateTypeDetailText(KQDate(kMidJanuary), QYWorkoutListTableHeaderView::kMonthType, "12 Workouts");
        EXPECT_EQ(header->dateLabel()->text(), c.month);
        EXPECT_EQ(header->detailLabel()->text(), "12 Workouts");
        // With the fixed width off, a long month name is not held to the width of the title
        // column.
        EXPECT_FALSE(header->dateLabelWidthConstraint()->isActive());
        // Accepts a missing text as well as an empty one: the month form has no column titles to
        // show.
        EXPECT_FALSE(header->totalHeaderLabel()->text().value_or("").size());
    }
    // The locale is set by a static call, so without this line the Spanish of the last pass would
    // still hold for the year form.
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    auto header = QYWorkoutListTableHeaderView::initWithReuseIdentifier(QYWorkoutListTableHeaderView::kReuseIdentifier);
    header->setDateTypeDetailText(KQDate(kMidJanuary), QYWorkoutListTableHeaderView::kYearType, std::nullopt);
    EXPECT_EQ(header->dateLabel()->text(), "2026");
    EXPECT_EQ(header->totalHeaderLabel()->text(), "Total");
    EXPECT_EQ(header->averageHeaderLabel()->text(), "Average");
    EXPECT_FALSE(header->detailLabel()->text());
    EXPECT_TRUE(header->dateLabelWidthConstraint()->isActive());
    // The expected width is read from the shared helper and not written out, so this check follows
    // the helper if its value changes.
    EXPECT_EQ(header->dateLabelWidthConstraint()->constant(), WorkoutCellTitleTabStopWidth());

    // Type 7 is neither form. The date moves on 365 days to 15 January 2027, so a label that still
    // reads "2026" was left alone, while the detail text is taken whatever the type.
    header->setDateTypeDetailText(KQDate(kMidJanuary + 86400 * 365), 7, "x");
    EXPECT_EQ(header->dateLabel()->text(), "2026") << "another form changes no text";
    EXPECT_EQ(header->detailLabel()->text(), "x");
}

TEST_F(WorkoutListHeaderTest, ConstraintsResistanceAndReuse) {
    auto header = QYWorkoutListTableHeaderView::initWithReuseIdentifier(QYWorkoutListTableHeaderView::kReuseIdentifier);
    EXPECT_EQ(QYWorkoutListTableHeaderView::preferredHeight(), 44);
    EXPECT_EQ(header->_constraints().size(), 16u);
    // Axis 0 is the horizontal one. With ten points less resistance the detail text gives way
    // before the date when both do not fit.
    EXPECT_EQ(header->detailLabel()->contentCompressionResistancePriorityForAxis(0),
              header->dateLabel()->contentCompressionResistancePriorityForAxis(0) - 10);
    ASSERT_TRUE(header->blurView());
    EXPECT_EQ(kq::as<UXBlurEffect>(header->blurView()->effect())->style(), UXBlurEffectStyle::Dark);
    EXPECT_EQ(header->backgroundView(), header->blurView()) << "the blur is the header's background view";
    // Exactly the blur and the content view. Subviews are drawn in order, so the front of the list
    // is the bottom layer.
    ASSERT_EQ(header->subviews().size(), 2u);
    EXPECT_EQ(header->subviews().front(), header->blurView()) << "the blur lies under the content";

    header->setFrame({0, 0, 375, 44});
    // The year form is used because it turns on the date label's fixed width, from whose right
    // edge the total column starts.
    header->setDateTypeDetailText(KQDate(kMidJanuary), QYWorkoutListTableHeaderView::kYearType, "3");
    header->layoutIfNeeded();  // sizes the content view
    // The first pass gave the content view its size. Marking it again makes the second pass place
    // the labels for that size.
    header->contentView()->setNeedsLayout();
    header->layoutIfNeeded();
    EXPECT_EQ(header->dateLabel()->frame().x(), 15);
    EXPECT_EQ(header->totalHeaderLabel()->frame().x(), header->dateLabel()->frame().maxX());
    EXPECT_EQ(header->dividerView()->frame().maxY(), 44);
    EXPECT_EQ(header->blurView()->frame(), (GRRect{0, 0, 375, 44}));

    // Reuse empties the date and both column titles but leaves the detail, so "3" stays on the
    // label until the next setDateTypeDetailText replaces it.
    header->prepareForReuse();
    EXPECT_FALSE(header->dateLabel()->text());
    EXPECT_FALSE(header->totalHeaderLabel()->text());
    EXPECT_FALSE(header->averageHeaderLabel()->text());
    EXPECT_EQ(header->detailLabel()->text(), "3");
}

}  // namespace
