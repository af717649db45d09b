#include <gtest/gtest.h>

#include "platform/kits/weather/WeatherUI.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCityView.h"

namespace {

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
        for (const auto& part : {page.overDivider, page.underDivider, std::shared_ptr<UXView>(page.todayRow)})
            page.pinnedContainer->addSubview(part);
        view->_installPageTree(page);
    }
    std::shared_ptr<YBWeatherCityView> view;
    std::shared_ptr<YBWeatherCityViewLayoutOptions> options;
    YBWeatherCityView::PageTree page;
};

}  // namespace

TEST_F(YBWeatherCityViewLayoutTests, TheScrollViewStartsUnderTheCollapsedBelt)
{
    const double belt = HourlyScrollerBeltView::height();
    view->pageConditionDescription()->setFrame({20, 170, 200, 30});
    EXPECT_DOUBLE_EQ(view->_pageScrollViewOriginY(), 160 + belt);
    view->pageConditionDescription()->setFrame({20, 100, 200, 30});
    EXPECT_DOUBLE_EQ(view->_pageScrollViewOriginY(), 100 + belt);  // the metric set's floor
}

TEST_F(YBWeatherCityViewLayoutTests, ThePinnedContainerDocksTodayAndTheBeltUnderTheTemperature)
{
    view->pageTemperature()->setText("21°");
    view->pageTemperature()->setFrame({100, 150, 120, 80});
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
    EXPECT_EQ(page.overDivider->frame(), (GRRect{8, dividerY, 365 - 16, WeatherHairline()}));
    EXPECT_EQ(page.underDivider->frame(),
              (GRRect{8, dividerY + HourlyScrollerBeltView::height(), 365 - 16, WeatherHairline()}));
    EXPECT_EQ(page.pageView->subviews().back(), page.pinnedContainer);
}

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
