/*
 * Checks the geometry the city view gives its page, using two fixtures on one screen size, 375 ×
 * 812 points at scale 2. The first installs a hand-built page tree with fixed frames and calls
 * single steps of the layout, so the expected numbers follow from its setup. The second installs
 * no tree: it sets options and label texts, runs the view's full layout pass and reads the frames
 * back. Some frames depend on what the previous pass left behind, so certain tests lay out twice
 * before comparing. Text sizes are measured at run time with the same font calls, not written as
 * constants.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCityView.h"

namespace {

// Keeps its own handles on the parts in `page`, so a test can move a part, call one layout method
// and read the result. The safe area starts at x = 10 and is 365 wide, unlike the 375-wide view,
// so mixing up the two shows as an error of 10 points.
class YBWeatherCityViewLayoutTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 2);
        view = YBWeatherCityView::initWithFrame({0, 0, 375, 812});
        options = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812},
                                                                  UXTraitCollection::forWindowSize({375, 812}));
        options->headerMaximumScrollOffset = 40;
        options->pageScrollViewOriginY = 100;
        // Row content starts at inset plus padding, 8 + 12 = 20, while the dividers start at the
        // inset alone, 8.
        options->pageScrollViewInset = 8;
        options->edgePadding = 12;
        options->temperatureBaselineToFirstDayBaseline = 50;
        view->setLayoutOptions(options);
        view->setSafeAreaLayoutFrame({10, 44, 365, 734});
        page.pageView = UXView::initWithFrame({0, 0, 375, 812});
        page.pinnedContainer = UXView::initWithFrame({10, 0, 365, 768});
        page.overDivider = UXView::initWithFrame({});
        page.underDivider = UXView::initWithFrame({});
        page.scrollView = UXScrollView::initWithFrame({10, 300, 365, 468});
        page.todayRow = YBDayForecastView::initWithFrameToday({}, true);
        page.afterDayForecastsDivider = UXView::initWithFrame({8, 420, 349, 0.5});
        page.afterNaturalLanguageDivider = UXView::initWithFrame({8, 500, 349, 0.5});
        view->addSubview(page.pageView);
        page.pageView->addSubview(page.pinnedContainer);
        page.pageView->addSubview(page.scrollView);
        // These three parts are placed in the pinned container's coordinates, not the view's. The
        // cast is needed because a braced list must deduce one element type.
        for (const auto& part : {page.overDivider, page.underDivider, std::shared_ptr<UXView>(page.todayRow)})
            page.pinnedContainer->addSubview(part);
        view->_installPageTree(page);
    }
    std::shared_ptr<YBWeatherCityView> view;
    std::shared_ptr<YBWeatherCityViewLayoutOptions> options;
    YBWeatherCityView::PageTree page;
};

}  // namespace

// The origin is the condition label's bottom, less the 40 points the header may scroll away, plus
// the belt: 170 + 30 − 40 = 160. With the label at 100 the same sum gives 90, below
// pageScrollViewOriginY, so 100 is used. The belt height is added after that floor is applied.
TEST_F(YBWeatherCityViewLayoutTests, TheScrollViewStartsUnderTheCollapsedBelt)
{
    const double belt = HourlyScrollerBeltView::height();
    view->pageConditionDescription()->setFrame({20, 170, 200, 30});
    EXPECT_DOUBLE_EQ(view->_pageScrollViewOriginY(), 160 + belt);
    view->pageConditionDescription()->setFrame({20, 100, 200, 30});
    EXPECT_DOUBLE_EQ(view->_pageScrollViewOriginY(), 100 + belt);  // the metric set's floor
}

// The positions form a chain: the temperature's baseline places today's row, the row's last
// baseline places the upper divider, and the belt height places the lower one. An error early in
// the chain moves everything after it, so read the first failure first.
TEST_F(YBWeatherCityViewLayoutTests, ThePinnedContainerDocksTodayAndTheBeltUnderTheTemperature)
{
    view->pageTemperature()->setText("21°");
    view->pageTemperature()->setFrame({100, 150, 120, 80});
    // Subviews are ordered back to front. Raising the scroll view here means the final check
    // passes only if the layout step itself brings the pinned container to the front.
    page.pageView->bringSubviewToFront(page.scrollView);
    view->_layoutPinnedContainer();

    const auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3);
    const double temperatureBaseline = 150 + view->pageTemperature()->firstBaseline();
    const GRRect today = page.todayRow->frame();
    EXPECT_DOUBLE_EQ(today.origin.x, 8 + 12);
    // Today's first baseline, in this view, sits the scaled spacing below the temperature's.
    EXPECT_NEAR(today.origin.y + page.todayRow->firstBaselineOffsetFromTop(),
                temperatureBaseline + font->_scaledValueForValue(50), 1e-9);
    const double dividerY = font->_scaledValueForValue(17) + today.origin.y + page.todayRow->lastBaselineOffsetFromTop();
    // Dividers are inset by 8 on both sides of the 365-wide container, which gives x = 8 and a
    // width of 349.
    EXPECT_EQ(page.overDivider->frame(), (GRRect{8, dividerY, 365 - 16, WeatherHairline()}));
    EXPECT_EQ(page.underDivider->frame(),
              (GRRect{8, dividerY + HourlyScrollerBeltView::height(), 365 - 16, WeatherHairline()}));
    EXPECT_EQ(page.pageView->subviews().back(), page.pinnedContainer);
}

// The content is 349 wide: 375 less 8 on each side and the 10 points left of the safe area. With
// extended weather the height is the lower of two bottoms on the page: 430 + 200 = 630 for the
// details block, then 500 + 0.5 = 500.5 once the block ends at 400. Without it the height is the
// top of the divider after the day rows, 420, not its bottom at 420.5.
TEST_F(YBWeatherCityViewLayoutTests, TheExtentEndsWithTheRowsWithoutExtendedWeather)
{
    auto details = YBCityDetailsView::initWithFrame({20, 430, 300, 200});
    view->setDetailsView(details);
    view->setContentSizeForExtendedWeatherVisible(true);
    EXPECT_EQ(page.scrollView->contentSize(), (GRSize{375 - 16 - 10, 630}));
    details->setFrame({20, 300, 300, 100});
    view->setContentSizeForExtendedWeatherVisible(true);
    EXPECT_EQ(page.scrollView->contentSize().height, 500.5);  // the lower divider reaches further
    view->setContentSizeForExtendedWeatherVisible(false);
    EXPECT_EQ(page.scrollView->contentSize(), (GRSize{349, 420}));
}

namespace {

// A real page tree, laid out by the view's own pass.
class YBWeatherCityPageLayoutTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 2);
        WeatherSetUserTemperatureUnit(kWeatherUnitCelsius);
        view = YBWeatherCityView::initWithFrame({0, 0, 375, 812});
        view->setSafeAreaLayoutFrame({0, 44, 375, 734});
        view->setToolbarHeight(44);
        options = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812},
                                                                  UXTraitCollection::forWindowSize({375, 812}));
        // The offsets below all differ, so a frame computed from the wrong option misses its
        // expected value.
        options->pageScrollViewInset = 8;
        options->edgePadding = 12;
        options->pageCityNameBaselineY = 90;
        options->temperatureBaselineOffset = 100;
        options->conditionBaseline = 60;
        options->pageBaselineOffset = 30;
        options->conditionBaselineOffset = 20;
        // measuring() repeats this 80. The two must change together, or the digit widths expected
        // in the side header no longer match the label.
        options->temperatureFontSize = 80;
        view->setLayoutOptions(options);
        view->setMode(0);
        view->pageCityName()->setText("Lisbon");
        view->pageConditionDescription()->setText("Partly Cloudy");
    }
    // The layout direction belongs to the application, not to the view, so a test that leaves it
    // right to left would affect later ones.
    void TearDown() override
    {
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        KQTestEnvironment::TearDown();
    }
    // Runs exactly one pass per call. The layout must be marked as needed first, because
    // layoutIfNeeded does nothing when no pass is pending.
    void layout(const std::string& temperature)
    {
        view->pageTemperature()->setText(temperature);
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }
    // A label's first baseline counts from its own top, so the frame's y is added to get a
    // position in the superview.
    static double baseline(const std::shared_ptr<UXLabel>& label)
    {
        return label->frame().origin.y + label->firstBaseline();
    }
    // Rounds to half a point, one pixel at scale 2: 10.3 becomes 20.6, then 21, then 10.5.
    static double pixel(double value) { return std::round(value * 2) / 2; }
    UXFontRef measuring() const
    {
        return UXFont::fontWithDescriptorSize(YBWeatherCityView::YBTemperatureFontDescriptor(80), 0)->fontWithGrade(2);
    }
    // Where the temperature label's left edge centres it.
    double centredX() const { return (375 - view->pageTemperature()->sizeThatFits({}).width) / 2; }
    std::shared_ptr<YBWeatherCityView> view;
    std::shared_ptr<YBWeatherCityViewLayoutOptions> options;
};

}  // namespace

// Both directions must give the same centred frames. The baselines stack: the name at 90, the
// condition a scaled 25 below it, and the temperature 100 below that, from
// temperatureBaselineOffset. The 0.5 tolerance allows for one pixel of rounding.
TEST_F(YBWeatherCityPageLayoutTests, TheCentredHeaderStacksNameConditionAndTemperatureInEitherDirection)
{
    for (auto direction : {UXUserInterfaceLayoutDirection::LeftToRight, UXUserInterfaceLayoutDirection::RightToLeft}) {
        UXSetApplicationLayoutDirection(direction);
        layout("21\u00B0");
        const auto name = view->pageCityName(), condition = view->pageConditionDescription();
        const double nameWidth = name->sizeThatFits({}).width;
        EXPECT_EQ(name->frame().size.width, nameWidth);
        // The name is rounded down to a whole point, unlike the condition, which goes to the
        // nearest half: a width of 100 gives 137.5 and then 137.
        EXPECT_EQ(name->frame().origin.x, std::floor((375 - nameWidth) / 2));
        EXPECT_NEAR(baseline(name), 90, 0.5);
        const double conditionBaseline = 90 + view->cappedConditionDescriptionFont()->_scaledValueForValue(25);
        EXPECT_EQ(condition->frame().origin.x, pixel(375.0 / 2 - condition->frame().size.width / 2));
        EXPECT_NEAR(baseline(condition), conditionBaseline, 0.5);
        EXPECT_NEAR(baseline(view->pageTemperature()), conditionBaseline + 100, 0.5);
        EXPECT_EQ(view->pageTemperature()->frame().size, view->pageTemperature()->sizeThatFits({}));
    }
}

TEST_F(YBWeatherCityPageLayoutTests, TheSideHeaderHangsTheTemperatureAtTheTrailingEdgeAndMirrors)
{
    // The view shares this options object, so a change made after setLayoutOptions takes effect on
    // the next pass.
    options->basicInfoConfiguration = 1;
    layout("21\u00B0");
    const auto name = view->pageCityName(), condition = view->pageConditionDescription(),
               temperature = view->pageTemperature();
    const double sideBaseline = UXFont::preferredFontForTextStyle(UXFontTextStyleLargeTitle)->_scaledValueForValue(30) +
                                view->cappedConditionDescriptionFont()->_scaledValueForValue(20);
    // A frame set from a measured text width reads back a rounding step off (views keep centre and size).
    constexpr double kFrameRounding = 1e-9;
    // The digits, not the whole label, end 30 points from the right edge, so the degree sign
    // reaches into that margin. Digits 90 wide would put the label at 375 − 30 − 90 = 255.
    const double rightX = 375 - 30 - measuring()->widthOfText("21");
    EXPECT_NEAR(name->frame().origin.x, 20, kFrameRounding);
    EXPECT_NEAR(baseline(name), sideBaseline, 0.5);
    EXPECT_NEAR(condition->frame().origin.x, 20, kFrameRounding);
    EXPECT_NEAR(baseline(condition), 60, 0.5);
    EXPECT_NEAR(temperature->frame().origin.x, pixel(rightX), kFrameRounding);
    EXPECT_NEAR(baseline(temperature), sideBaseline, 0.5);

    // Only the digits are measured: no minus or degree sign, the nil text for a missing value.
    for (auto [shown, measured] : {std::pair<std::string, std::string>{"-3\u00B0", "3"}, {"--\u00B0", WeatherNilTemperatureString()}}) {
        layout(shown);
        EXPECT_NEAR(temperature->frame().origin.x, pixel(375 - 30 - measuring()->widthOfText(measured)), kFrameRounding) << shown;
    }

    // Mirroring swaps the edges but keeps each label's distances: the name now ends 30 points from
    // the right and the condition 20, while the digits start at 20 on the left.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    layout("21\u00B0");
    EXPECT_NEAR(name->frame().origin.x, 375 - 30 - name->frame().size.width, kFrameRounding);
    EXPECT_NEAR(temperature->frame().origin.x, 20 - measuring()->widthOfText("\u00B0"), kFrameRounding);  // the degree hangs out
    EXPECT_NEAR(condition->frame().origin.x, 375 - 20 - condition->frame().size.width, kFrameRounding);
    EXPECT_NEAR(baseline(temperature), sideBaseline, 0.5);
}

// The nudge needs a degree sign: "21°" moves 6 points right, "-3°" moves 6 left, and plain "21"
// stays centred. The Arabic locale reverses both signs.
TEST_F(YBWeatherCityPageLayoutTests, TheDegreeNudgeCentresTheDigits)
{
    struct Case {
        const char* locale;
        const char* text;
        double shift;
    };
    for (const Case& c : {Case{"en_US", "21\u00B0", 6}, Case{"en_US", "-3\u00B0", -6}, Case{"en_US", "21", 0},
                          Case{"ar_EG", "21\u00B0", -6}, Case{"ar_EG", "-3\u00B0", 6}}) {
        // Set before the layout, since the shift is worked out during the pass.
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        layout(c.text);
        EXPECT_EQ(view->pageTemperature()->frame().origin.x, pixel(centredX() + c.shift)) << c.locale << c.text;
    }
}

// The header and upper view are sized before the same pass places the over divider, so they use
// the divider's bottom from the pass before. If that bottom is 400, the second pass gives a header
// 200 tall and an upper view 400 tall.
TEST_F(YBWeatherCityPageLayoutTests, TheHeaderTakesItsHeightFromThePreviousPass)
{
    layout("21\u00B0");
    const auto& page = view->pageTree();
    EXPECT_EQ(view->pageHeaderView()->frame().size.height, 0);  // the over divider had no frame yet
    EXPECT_EQ(page.upperView->frame().size.height, 0);
    const double m = page.overDivider->frame().maxY();
    ASSERT_GT(m, 0);
    layout("21\u00B0");
    EXPECT_EQ(view->pageHeaderView()->frame(), (GRRect{0, 0, 375, m / 2}));
    EXPECT_EQ(page.upperView->frame(), (GRRect{0, 0, 375, m}));
    const double y0 = view->_pageScrollViewOriginY();
    // Without a lent divider the scroll view ends at the toolbar's top, 812 − 44 = 768.
    EXPECT_EQ(page.scrollView->frame(), (GRRect{0, y0, 375, 812 - 44 - y0}));
    // A lent divider ends the scroll view at its top.
    view->setBottomDivider(UXView::initWithFrame({0, 700, 375, 1}));
    layout("21\u00B0");
    EXPECT_EQ(page.scrollView->frame().maxY(), 700);
}

// One city is laid out first in one column, then in two. Only the air-quality index and the
// options change in between, and a single further pass must pick up both.
TEST_F(YBWeatherCityPageLayoutTests, OneOrTwoColumnsPlaceTheDetailsBelowOrBesideTheRows)
{
    auto city = City::initWithNameLatitudeLongitude("Lisbon", 38.7, -9.1);
    city->setLocationID("lisbon");
    city->setConditionCode(30);
    city->setTemperature(21);
    city->setUpdateTime(KQDate::now());
    WeatherCityDetails details;
    details.naturalLanguageDescription = "Clear skies all day with a light breeze.";
    city->setDetails(details);
    view->showCity(city);
    view->updateExtendedWeather();
    const auto& page = view->pageTree();
    const auto& block = view->detailsView();

    layout("21\u00B0");
    // The second pass lets frames that depend on the first one's dividers settle.
    layout("21\u00B0");
    EXPECT_EQ(block->lastDetailToShow(), 9u);  // no air-quality index
    // The belt's bottom is in page coordinates and the rows are in the scroll content, so the
    // scroll view's origin is subtracted. Nine rows of a scaled 32 follow from here.
    const double top = page.hourlyBelt->frame().maxY() - view->_pageScrollViewOriginY();
    EXPECT_NEAR(page.dayRows[8]->frame().maxY(), top + 9 * UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3)
                                                                ->_scaledValueForValue(32),
                1e-9);
    const GRRect text = page.naturalLanguageDescriptionLabel->frame();
    EXPECT_GT(text.origin.y, page.afterDayForecastsDivider->frame().origin.y);
    EXPECT_EQ(block->frame().origin.y, page.afterNaturalLanguageDivider->frame().origin.y);
    EXPECT_GT(block->frame().origin.y, text.origin.y);
    // The inset counts twice here, 8 + 8 + 12 = 28.
    EXPECT_EQ(block->frame().origin.x, 2 * 8 + 12);
    EXPECT_TRUE(page.verticalDivider->isHidden());
    EXPECT_FALSE(page.afterNaturalLanguageDivider->isHidden());

    details.airQualityIdx = 40;
    city->setDetails(details);
    options->columnConfiguration = 1;
    options->verticalDividerLateralPadding = 10;
    layout("21\u00B0");
    // Each column gets half the scroll view, and the 10 points of lateral padding apply on both
    // sides of the middle line. The rows also lose the inset and edge padding on their outer side.
    const double half = page.scrollView->frame().size.width / 2;
    EXPECT_EQ(block->lastDetailToShow(), 11u);
    EXPECT_EQ(block->frame().origin, (GRPoint{half + 10, top}));
    EXPECT_EQ(block->safeAreaInsetX(), 0);
    EXPECT_EQ(page.dayRows[0]->frame().size.width, half - 8 - 12 - 10);
    const double d = page.afterDayForecastsDivider->frame().origin.y;
    // The divider under the columns clears the taller one: the rows with 6 points to spare, or the
    // details block with none. The vertical divider then fills the gap from the top down to it.
    EXPECT_EQ(d, std::max(page.dayRows[8]->frame().maxY() + 6, block->frame().maxY()));
    EXPECT_EQ(page.verticalDivider->frame(), (GRRect{half, top, WeatherHairline(), d - top}));
    EXPECT_GT(page.naturalLanguageDescriptionLabel->frame().origin.y, d);
    EXPECT_FALSE(page.verticalDivider->isHidden());
    EXPECT_TRUE(page.afterNaturalLanguageDivider->isHidden());
}
