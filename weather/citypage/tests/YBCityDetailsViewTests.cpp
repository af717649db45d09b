/*
 * Checks how the block of weather details is measured and placed. Details are set by index, then
 * prepareLayoutForSubviewsOfWidth decides between two columns and one stacked column, and the
 * height, the dividers and the label frames follow from that choice. The preparation therefore has
 * to come before the intrinsic size is read and the frame is set. Further tests cover the extra
 * line height for tall scripts, the layouts that are skipped when nothing changed, and
 * right-to-left placement.
 */
#include "weather/citypage/YBCityDetailsView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class YBCityDetailsViewTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }

    // A block of `last` + 1 short details, prepared and laid out at width 375.
    std::shared_ptr<YBCityDetailsView> block(uint64_t last, const std::string& wide = {}, int64_t wideDetail = -1)
    {
        auto view = YBCityDetailsView::initWithFrame({0, 0, 375, 0});
        view->setLastDetailToShow(last);
        // Sets one detail more than asked for, up to index 11. With the last detail at 10, this
        // gives its neighbour 11 a text too.
        for (int64_t d = 0; d <= int64_t(last) + 1 && d < 12; ++d)
            view->setTitleValueForDetail("t" + std::to_string(d), d == wideDetail ? wide : "v", d);
        // Stacking is decided here, and it can double the number of rows, so the height is read
        // after this call.
        view->prepareLayoutForSubviewsOfWidth(375);
        view->setFrame(GRRect(0, 0, 375, view->intrinsicContentSize().height));
        view->layoutIfNeeded();
        return view;
    }
};

}  // namespace

TEST_F(YBCityDetailsViewTests, RowsAreSixtyPointsAndTallScriptsAddTheOutsetsOfBothFonts)
{
    EXPECT_DOUBLE_EQ(YBCityDetailsView::initWithFrame({})->lineHeight(), 60);
    KQIntlTesting::setCurrentLocaleIdentifier("th_TH");
    auto thai = YBCityDetailsView::initWithFrame({});
    // Caption 1 (12 pt): 4 above, 2.5 below; Title 1 (28 pt): 9 above, 5.5 below.
    EXPECT_EQ(thai->titleLabelInsets(), (UXEdgeInsets{4, 1, 2.5, 1}));
    EXPECT_EQ(thai->valueLabelInsets(), (UXEdgeInsets{9, 2, 5.5, 2}));
    // The outsets of both labels add 21 points to the usual 60, which makes 81. Hindi gets the
    // same sum below.
    EXPECT_DOUBLE_EQ(thai->lineHeight(), 60 + 4 + 2.5 + 9 + 5.5);
    KQIntlTesting::setCurrentLocaleIdentifier("hi_IN");
    EXPECT_DOUBLE_EQ(YBCityDetailsView::initWithFrame({})->lineHeight(), 81);
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    EXPECT_DOUBLE_EQ(YBCityDetailsView::initWithFrame({})->lineHeight(), 60);
}

TEST_F(YBCityDetailsViewTests, RowsAndDividersFollowTheLastDetailAndTheStacking)
{
    struct Case {
        uint64_t last;
        bool wide;
        double rows;
        size_t dividers;
    };
    // Two details share a row, so details 0 to 9 need 5 rows, or 10 when stacked. A last detail of
    // 10 gives the same 6 rows as 11, because its row is filled up with detail 11. Dividers lie
    // between rows, so there is one fewer than there are rows.
    const Case cases[] = {{9, false, 5, 4}, {9, true, 10, 9}, {11, false, 6, 5}, {11, true, 12, 11}, {10, false, 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << (c.wide ? " stacked" : ""));
        auto view = block(c.last, std::string(30, 'W'), c.wide ? 3 : -1);
        EXPECT_EQ(view->weatherDetailStacked(), c.wide);
        EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, 60 * c.rows);
        EXPECT_EQ(view->dividers().size(), c.dividers);
    }
    // Detail 11 sits beside detail 10 in the last row when the last detail is 10.
    auto ten = block(10);
    EXPECT_DOUBLE_EQ(ten->valueLabelForDetail(11)->frame().y(), ten->valueLabelForDetail(10)->frame().y());
    EXPECT_GT(ten->valueLabelForDetail(11)->frame().x(), 187);
}

TEST_F(YBCityDetailsViewTests, OneTextWiderThanHalfTheWidthStacksTheWholeBlock)
{
    // The limit is 375 / 2 − 5 = 182.5, against the value's text measured in Title 1 (whole points up).
    const auto title1 = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1);
    // Finds the longest run of W that still fits, so the test holds the limit from both sides
    // without fixing a glyph width: `fits` letters keep two columns, one more stacks.
    size_t fits = 0;
    while (std::ceil(title1->widthOfText(std::string(fits + 1, 'W'))) <= 182.5) ++fits;
    ASSERT_GE(fits, 2u);
    EXPECT_FALSE(block(9, std::string(fits, 'W'), 8)->weatherDetailStacked());
    EXPECT_TRUE(block(9, std::string(fits + 1, 'W'), 8)->weatherDetailStacked());
    auto stacked = block(9, std::string(fits + 1, 'W'), 0);
    // Stacked, detail i has row i, all in the leading column.
    for (int64_t d = 0; d <= 9; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(stacked->titleLabelForDetail(d)->frame().x(), 0);
        // The title's baseline is 19 below the row's top and 11.25 below the label's own top, so
        // detail 2 starts at 120 + 19 - 11.25 = 127.75.
        EXPECT_NEAR(stacked->titleLabelForDetail(d)->frame().y(), 60.0 * double(d) + 19 - 11.25, 0.5);
    }
}

TEST_F(YBCityDetailsViewTests, NothingChangedMeansNoLayout)
{
    auto view = block(9);
    // Layout passes that really place labels are counted, and the test compares against this
    // starting value.
    int placed = view->_positionCount();
    auto options = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, UXTraitCollection::forWindowSize({375, 667}));
    view->setLayoutOptions(options);
    view->layoutIfNeeded();
    EXPECT_EQ(view->_positionCount(), placed + 1);
    // A different object with equal contents. Options are compared by value, so no new layout is
    // asked for.
    view->setLayoutOptions(YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, UXTraitCollection::forWindowSize({375, 667})));
    view->setLastDetailToShow(9);
    EXPECT_FALSE(view->needsLayout());
    EXPECT_FALSE(view->contentChanged());

    view->setNeedsLayout();
    view->layoutIfNeeded();  // same frame, size and content
    EXPECT_EQ(view->_positionCount(), placed + 1);

    // Before any label exists, a new frame lays nothing out; cleared labels count.
    auto empty = YBCityDetailsView::initWithFrame({0, 0, 375, 300});
    empty->setFrame({0, 0, 320, 300});
    empty->layoutIfNeeded();
    EXPECT_EQ(empty->_positionCount(), 0);
    empty->clearDetailsText();
    empty->setFrame({0, 0, 300, 300});
    empty->layoutIfNeeded();
    EXPECT_EQ(empty->_positionCount(), 1);

    // A different last detail changes the block's size: a layout that places it by its size runs again.
    auto sized = block(9);
    // With the autoresizing mask off, the parent places the block by its intrinsic size, so a
    // change of that size has to reach the parent.
    sized->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto parent = UXView::initWithFrame({0, 0, 375, 667});
    parent->addSubview(sized);
    parent->layoutIfNeeded();
    sized->setLastDetailToShow(9);
    EXPECT_FALSE(parent->needsLayout()) << "the same value changes nothing";
    sized->setLastDetailToShow(11);
    EXPECT_TRUE(parent->needsLayout());
}

TEST_F(YBCityDetailsViewTests, LabelsAndDividersSitOnTheirLines)
{
    auto view = block(9);
    view->setSafeAreaInsetX(44);
    view->setTitleValueForDetail("Humidity", "81%", 2);
    view->layoutIfNeeded();
    for (size_t i = 0; i < view->dividers().size(); ++i)
        EXPECT_EQ(view->dividers()[i]->frame(), GRRect(0, 60.0 * double(i + 1), 375 - 44, 0.5));
    auto title = view->titleLabelForDetail(2);
    EXPECT_EQ(title->text(), "HUMIDITY");
    EXPECT_TRUE(title->adjustsFontForContentSizeCategory()) << "follows the user's text size";
    EXPECT_TRUE(view->valueLabelForDetail(2)->adjustsFontForContentSizeCategory());
    // Row 1: the title baseline 19 below the row's top, the value's 29 below that (on the pixel grid).
    EXPECT_NEAR(title->frame().y() + title->firstBaseline(), 79, 0.25);
    auto value = view->valueLabelForDetail(2);
    EXPECT_NEAR(value->frame().y() + value->firstBaseline(), 108, 0.25);
    EXPECT_EQ(view->valueLabelForDetail(3)->frame().x(), 193);  // mid 187.5 + 5, rounded up

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // Unchanged blocks can skip their layout, so the texts are set again before the right-to-left
    // frames are read.
    view->setTitleValueForDetail("Humidity", "81%", 2);
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(value->frame().maxX(), 375);
    auto trailing = view->valueLabelForDetail(3);
    EXPECT_DOUBLE_EQ(trailing->frame().maxX(), std::ceil(187.5 - 5 - trailing->frame().width()) + trailing->frame().width());
    view->setTitleValueForDetail(std::string(60, 'W'), "v", 0);
    view->prepareLayoutForSubviewsOfWidth(375);
    view->layoutIfNeeded();
    // Aligned to the right edge, 60 wide letters would start at a negative x. The position is held
    // at 0 and the text runs over on the trailing side.
    EXPECT_EQ(view->titleLabelForDetail(0)->frame().x(), 0);  // never left of 0
}
