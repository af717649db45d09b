/*
 * Checks how a city page view binds a city to its two view trees, a full page and a compact card,
 * and when it leaves them as they are. The fixture prepares a 375 by 812 view and an up-to-date
 * city; a test picks a mode, which builds and attaches the trees, then binds the city and reads
 * the labels back. Changes made to the city afterwards are bound with another show or update call.
 * Clock texts sit in a cache shared between views, so its counts depend on the views a test has
 * made before.
 */
#include <gtest/gtest.h>

#include "platform/core/KQNumber.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/shell/YBWeatherCardView.h"

namespace {

// Day i has high 20 + i and low firstLow + i, so the number on a label tells which entry filled
// it: a high of 29 comes from entry 9.
std::vector<WeatherDayForecast> forecasts(int count, double firstLow = 1)
{
    std::vector<WeatherDayForecast> days;
    for (int i = 0; i < count; ++i) days.push_back({20.0 + i, firstLow + i, 1 + i % 7, 30});
    return days;
}

// Gives each test a fresh view with no mode chosen yet. Neither tree exists until setMode is
// called, so a test can watch the building itself.
class YBWeatherCityViewBindingTests : public KQTestEnvironment {
protected:
    // The screen and the unit are set before the view is made. With Celsius chosen the city's 21
    // degrees show as 21; in Fahrenheit they would show as 70.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 2);
        WeatherSetUserTemperatureUnit(kWeatherUnitCelsius);
        view = makeView();
        city = makeCity("Lisbon", "Europe/Lisbon");
    }
    // Static, so that tests can make further views beside the fixture's. The safe area runs from y
    // 44 to 778 and leaves 34 free at the bottom of the frame.
    static std::shared_ptr<YBWeatherCityView> makeView()
    {
        auto view = YBWeatherCityView::initWithFrame({0, 0, 375, 812});
        view->setSafeAreaLayoutFrame({0, 44, 375, 734});
        view->setToolbarHeight(44);
        view->setLayoutOptions(
            YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812}, UXTraitCollection::forWindowSize({375, 812})));
        return view;
    }
    // Cities differ in name, identifier and zone but share coordinates and weather. The update
    // time matters: without one the city counts as out of date and its forecast rows are hidden.
    static std::shared_ptr<City> makeCity(const std::string& name, const std::string& zone)
    {
        auto city = City::initWithNameLatitudeLongitude(name, 38.7, -9.1);
        city->setLocationID(name + "-id");
        city->setTimeZone(zone);
        city->setTemperature(21);
        city->setConditionCode(30);
        city->setUpdateTime(KQDate::now());
        return city;
    }
    std::string text(const std::shared_ptr<UXLabel>& label) { return label->text().value_or(""); }
    std::shared_ptr<YBWeatherCityView> view;
    std::shared_ptr<City> city;
};

}  // namespace

TEST_F(YBWeatherCityViewBindingTests, EachModeBuildsItsTreesOnceAndSetsTheirAlphas)
{
    struct Case {
        int64_t mode;
        bool page, card;
        double pageAlpha, cardAlpha;
    };
    // Modes 0 and 1 build one tree each; 2 and 3 build both, with the page opaque in 2 and the
    // card opaque in 3. Each case needs a new view, as trees left from an earlier mode would break
    // the null checks.
    for (const Case& c : {Case{0, true, false, 1, 0}, Case{1, false, true, 0, 1}, Case{2, true, true, 1, 0},
                          Case{3, true, true, 0, 1}}) {
        auto fresh = makeView();
        fresh->setMode(c.mode);
        const auto& page = fresh->pageTree();
        const auto& card = fresh->cardTree();
        EXPECT_EQ(page.pageView != nullptr, c.page) << c.mode;
        EXPECT_EQ(card.cardView != nullptr, c.card) << c.mode;
        if (c.page) {
            EXPECT_EQ(page.pageView->superview(), fresh) << c.mode;
            EXPECT_DOUBLE_EQ(page.pageView->alpha(), c.pageAlpha) << c.mode;
            EXPECT_EQ(page.dayRows.size(), 9u);
            // Back to front: pinned container, upper view, scroll view.
            ASSERT_EQ(page.pageView->subviews().size(), 3u);
            EXPECT_EQ(page.pageView->subviews()[0], page.pinnedContainer);
            EXPECT_EQ(page.pageView->subviews()[2], page.scrollView);
        }
        if (c.card) {
            EXPECT_EQ(card.cardMaskView->superview(), fresh) << c.mode;
            EXPECT_DOUBLE_EQ(card.cardView->alpha(), c.cardAlpha) << c.mode;
            EXPECT_TRUE(card.cardMaskView->clipsToBounds());
        }
        // In the transition modes the card lies in front of the page.
        if (c.page && c.card) {
            EXPECT_EQ(fresh->subviews().back(), card.cardMaskView);
        }
    }

    auto pan = [&] { return view->pageTree().scrollView->panGestureRecognizer()->view(); };
    view->setMode(0);
    // A copy of the pointer, so the page stays alive for comparison after mode 1 has detached it.
    const auto pageView = view->pageTree().pageView;
    EXPECT_EQ(pan(), view);  // a drag on the header scrolls the page too
    view->setMode(1);
    EXPECT_EQ(pageView->superview(), nullptr);
    EXPECT_EQ(pan(), view->pageTree().scrollView);
    // Leaving a mode detaches its tree without discarding it, so coming back attaches the same
    // page object again.
    view->setMode(0);
    EXPECT_EQ(view->pageTree().pageView, pageView);
    EXPECT_EQ(view->cardTree().cardMaskView->superview(), nullptr);

    view->setMode(7);  // only stored
    EXPECT_EQ(view->mode(), 7);
    EXPECT_EQ(pageView->superview(), view);
}

TEST_F(YBWeatherCityViewBindingTests, NoPageIsBuiltWhileTheLaunchImageRenders)
{
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    view->setMode(0);
    EXPECT_EQ(view->pageTree().pageView, nullptr);
    // Mode 2 asks for both trees; while the flag is on it gets its card and goes without the page.
    view->setMode(2);
    EXPECT_EQ(view->pageTree().pageView, nullptr);
    EXPECT_NE(view->cardTree().cardView, nullptr);
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(false);
    view->setMode(0);
    EXPECT_NE(view->pageTree().pageView, nullptr);
}

TEST_F(YBWeatherCityViewBindingTests, MovingThePageScrollViewCollapsesTheHeader)
{
    view->setMode(0);
    view->showCityIsActiveIndex(city, true);
    view->layoutIfNeeded();
    auto& scroll = *view->pageTree().scrollView;
    ASSERT_DOUBLE_EQ(view->pageTemperature()->alpha(), 1);
    // The city view is the scroll view's delegate: a finger's drag tells it of every move.
    auto delegate = scroll.delegate();
    ASSERT_EQ(delegate.get(), static_cast<UXScrollViewDelegate*>(view.get()));
    // The move is played by hand. The delegate is handed the scroll view, so the new offset has to
    // be in place before the call.
    scroll.setContentOffset({0, 40});
    delegate->scrollViewDidScroll(scroll);
    EXPECT_LT(view->pageTemperature()->alpha(), 1);
    EXPECT_LT(view->pageHeaderView()->frame().origin.y, 0);
    // Passed by reference and rewritten by the delegate. The finger lifts at offset 40 without
    // velocity and with a proposed end of 1, almost fully open, yet the view picks an end further
    // down.
    GRPoint target{0, 1};
    delegate->scrollViewWillEndDraggingWithVelocityTargetContentOffset(scroll, {0, 0}, target);
    EXPECT_GT(target.y, 1);  // snapped to the collapsed header
    scroll.setContentOffset({0, 0});
    delegate->scrollViewDidScroll(scroll);
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 1);
}

TEST_F(YBWeatherCityViewBindingTests, BindingOffScreenAndInactiveUpdatesNothing)
{
    view->setMode(0);
    // The view is in no window, so the active flag alone decides. With false the city is
    // remembered but the labels are not written.
    view->showCityIsActiveIndex(city, false);
    EXPECT_EQ(view->city(), city);
    EXPECT_EQ(text(view->pageCityName()), "");
    view->showCityIsActiveIndex(city, true);
    EXPECT_EQ(text(view->pageCityName()), "Lisbon");
    EXPECT_EQ(view->pageCityName()->font()->pointSize(),
              UXFont::preferredFontForTextStyle(UXFontTextStyleLargeTitle)->pointSize());  // the largest title
    EXPECT_EQ(text(view->pageTemperature()), "21\u00B0");
    // Outside a window the extended weather waits for the first drag.
    EXPECT_FALSE(view->hasExtendedWeatherData());
    view->scrollViewWillBeginDragging(*view->pageTree().scrollView);
    EXPECT_TRUE(view->hasExtendedWeatherData());

    // A window is enough by itself: the same inactive call now fills the labels and the extended
    // weather at once.
    auto window = UXWindow::init();
    auto other = makeView();
    other->setMode(0);
    window->addSubview(other);
    other->showCityIsActiveIndex(city, false);
    EXPECT_EQ(text(other->pageCityName()), "Lisbon");
    EXPECT_TRUE(other->hasExtendedWeatherData());
}

TEST_F(YBWeatherCityViewBindingTests, ForecastsFillTodayAndNineRowsAndLineUpTheHighs)
{
    view->setMode(0);
    const auto& page = view->pageTree();
    // Fifteen days meet ten rows: entry 0 goes to today, entries 1 to 9 to the day rows, and the
    // last five have no row. The lows shown run from -12 to -3, so their widths differ.
    city->setDayForecasts(forecasts(15, -12));
    view->showCity(city);
    EXPECT_EQ(text(page.todayRow->highTempLabel()), "20\u00B0");
    EXPECT_EQ(text(page.dayRows[8]->highTempLabel()), "29\u00B0");
    // The widest low of the filled rows pads every row's high.
    double widest = 0;
    std::vector<std::shared_ptr<YBDayForecastView>> rows{page.todayRow};
    rows.insert(rows.end(), page.dayRows.begin(), page.dayRows.end());
    for (const auto& row : rows) widest = std::max(widest, row->lowTempWidth());
    // The constant is negative because the high is held back from the trailing side by the spacing
    // plus the widest low. Using one width for all rows puts the highs in one column.
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(row->highTempTrailingConstraint()->constant(), -(row->_minimumHighLowSpacing() + widest));

    // Three days fill today and the first two day rows, with lows 5, 6 and 7. Row index 2 still
    // shows entry 3 of the first list, whose low was -12 + 3 = -9.
    city->setDayForecasts(forecasts(3, 5));
    view->showCity(city);
    EXPECT_EQ(text(page.dayRows[1]->lowTempLabel()), "7\u00B0");
    EXPECT_EQ(text(page.dayRows[2]->lowTempLabel()), "-9\u00B0");  // rows 3–9 keep what they showed
    EXPECT_EQ(text(page.dayRows[8]->highTempLabel()), "29\u00B0");
}

TEST_F(YBWeatherCityViewBindingTests, OutOfDateDataHidesTheRowsAndClearsTheExtendedWeather)
{
    view->setMode(0);
    const auto& page = view->pageTree();
    city->setDayForecasts(forecasts(10));
    WeatherCityDetails details;
    details.humidity = 40;
    details.naturalLanguageDescription = "Sunny all day.";
    city->setDetails(details);
    view->showCity(city);
    view->updateExtendedWeather();
    EXPECT_NE(text(page.naturalLanguageDescriptionLabel), "");
    EXPECT_NE(text(view->detailsView()->valueLabelForDetail(3)), "");

    // Capturing starts after the first binding, so the message found below stems from the
    // out-of-date update.
    KQLogCapture capture;
    // Dropping the update time is what makes the city out of date; its forecasts and details are
    // still set.
    city->setUpdateTime(std::nullopt);
    view->showCity(city);
    EXPECT_TRUE(page.todayRow->isHidden());
    for (const auto& row : page.dayRows) EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(text(view->pageCityName()), "Lisbon");  // the header still shows
    view->updateExtendedWeather();
    EXPECT_TRUE(capture.contains("Don't show extended weather for City: "));
    EXPECT_EQ(text(page.naturalLanguageDescriptionLabel), "");
    EXPECT_EQ(text(view->detailsView()->valueLabelForDetail(3)), "");
    EXPECT_TRUE(view->hasExtendedWeatherData());  // left as it was
}

TEST_F(YBWeatherCityViewBindingTests, TransitionModesRefreshTheCardAloneOrBoth)
{
    // Mode 2 writes to the card alone, although the page is the opaque tree; mode 3 writes to
    // both.
    view->setMode(2);
    view->showCity(city);
    EXPECT_EQ(view->cardView()->cityName(), "Lisbon");
    EXPECT_EQ(view->cardView()->temperature(), "21\u00B0");
    EXPECT_EQ(text(view->pageCityName()), "");

    view->setMode(3);
    city->setName("Porto");
    view->showCity(city);
    EXPECT_EQ(view->cardView()->cityName(), "Porto");
    EXPECT_EQ(text(view->pageCityName()), "Porto");
}

TEST_F(YBWeatherCityViewBindingTests, CardClockTextsAreSharedPerZoneAndMinute)
{
    // The key joins the zone's offset in seconds and the count of whole minutes: 19800 is five and
    // a half hours, and 86459.9 seconds hold 1440 full minutes, the rest being dropped.
    EXPECT_EQ(YBWeatherCityView::_timeCacheKey(19800, 3600 * 24 + 59.9), "19800-1440");
    // Returns the view and not just its text, because the clock notification further down needs
    // live card views to refresh.
    auto cardFor = [](const std::shared_ptr<City>& city) {
        auto cityView = makeView();
        cityView->setMode(1);
        cityView->showCity(city);
        return cityView;
    };
    auto lisbon = cardFor(city);
    auto london = cardFor(makeCity("London", "Europe/London"));  // the same offset in January
    // One entry serves both cities, since the key holds the offset and not the zone's name.
    EXPECT_EQ(YBWeatherCityView::_timeStringCacheCount(), 1u);
    EXPECT_EQ(lisbon->cardView()->timeLabel()->text(), london->cardView()->timeLabel()->text());
    EXPECT_NE(lisbon->cardView()->timeLabel()->text().value_or(""), "");

    auto adelaide = cardFor(makeCity("Adelaide", "Australia/Adelaide"));
    auto brisbane = cardFor(makeCity("Brisbane", "Australia/Brisbane"));  // 30 minutes apart
    EXPECT_EQ(YBWeatherCityView::_timeStringCacheCount(), 3u);
    EXPECT_NE(adelaide->cardView()->timeLabel()->text(), brisbane->cardView()->timeLabel()->text());

    // Four views refresh, but they have three offsets between them, so three new entries join the
    // three of the old minute, which are kept.
    advance(60);  // the next minute gets its own text
    KQNotificationCenter::defaultCenter().postNotificationName(kYBUpdateClockNotifications);
    EXPECT_EQ(YBWeatherCityView::_timeStringCacheCount(), 6u);
    EXPECT_TRUE(lisbon->hasDateFormatter());
    // Called on one view, this empties the cache that all views share and drops this view's own
    // formatter.
    lisbon->resetLocale();
    EXPECT_EQ(YBWeatherCityView::_timeStringCacheCount(), 0u);
    EXPECT_FALSE(lisbon->hasDateFormatter());

    // Without a zone the text stays.
    auto noZone = makeCity("Nowhere", "");
    // The count staying at 0 shows that no new text was made, so the label still shows the one
    // from before.
    lisbon->showCity(noZone);
    EXPECT_EQ(YBWeatherCityView::_timeStringCacheCount(), 0u);
    EXPECT_NE(lisbon->cardView()->timeLabel()->text().value_or(""), "");
}

TEST_F(YBWeatherCityViewBindingTests, UnchangedStackingAndLayoutOptionsDoNothing)
{
    view->setMode(1);
    // The result tells whether the state changed. A new view is unstacked, so passing false
    // changes nothing.
    EXPECT_FALSE(view->setShouldStackView(false));
    EXPECT_FALSE(view->cardView()->isViewStacked());
    EXPECT_TRUE(view->setShouldStackView(true));
    EXPECT_TRUE(view->cardView()->isViewStacked());

    // Pending layout is flushed first; otherwise needsLayout could be true whatever the new
    // options did.
    view->layoutIfNeeded();
    ASSERT_FALSE(view->needsLayout());
    auto same = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812}, UXTraitCollection::forWindowSize({375, 812}));
    view->setLayoutOptions(same);
    EXPECT_FALSE(view->needsLayout());
    // This compares pointers: equal options in a separate object are not taken over, and the view
    // keeps its old one.
    EXPECT_NE(view->layoutOptions(), same);
    auto other = YBWeatherCityViewLayoutOptions::initWithViewSize({812, 375}, UXTraitCollection::forWindowSize({812, 375}));
    view->setLayoutOptions(other);
    EXPECT_TRUE(view->needsLayout());
    EXPECT_EQ(view->layoutOptions(), other);
}

TEST_F(YBWeatherCityViewBindingTests, ExtendedWeatherFillsEveryDetailAndLogsNamesPrivately)
{
    installLibraryBundles();  // the details' titles are the weather kit's texts
    view->setMode(0);
    WeatherCityDetails details;
    details.sunriseTime = 545;
    details.sunsetTime = 2010;
    // Zero is a real reading and not a missing one, so it has to give a text like the other
    // values.
    details.humidity = 0;
    details.windSpeed = 12;
    details.windDirection = 90;
    details.feelsLike = 19;
    details.precipitationPast24Hours = 0.5;
    details.pressure = 1013;
    details.visibility = 16;
    details.uvIndex = 4;
    details.airQualityIdx = 42;
    details.airQualityCategory = 2;
    details.naturalLanguageDescription = "Clear skies.";
    city->setDetails(details);
    KQLogCapture capture;
    view->showCity(city);
    view->updateExtendedWeather();
    const auto& block = view->detailsView();
    // No hourly forecasts are set here, yet detail 2, the chance of precipitation, must show some
    // text too.
    for (int64_t detail = 0; detail < 12; ++detail)
        EXPECT_NE(text(block->valueLabelForDetail(detail)), "") << detail;
    EXPECT_EQ(text(block->titleLabelForDetail(11)), "AIR QUALITY");
    EXPECT_NE(text(view->pageTree().naturalLanguageDescriptionLabel).find("Clear skies."), std::string::npos);

    // The public text is the part of a log line without private values. The name may appear in
    // none of them, and one line must carry the mask in its place.
    bool sawUpdate = false;
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.publicText.find("Lisbon"), std::string::npos) << line.publicText;
        if (line.publicText == "Updating weather for city view \"<private>\" (local=0)") sawUpdate = true;
    }
    EXPECT_TRUE(sawUpdate);
}

TEST_F(YBWeatherCityViewBindingTests, AirQualityWarningsAndMissingConditionsShapeTheConditionLine)
{
    view->setMode(0);
    view->showCity(city);
    EXPECT_EQ(text(view->pageConditionDescription()), "Partly Cloudy");
    WeatherCityDetails details;
    // With no condition left to name, the air quality text takes over the line. It is built from
    // the category and the country code together.
    details.airQualityCategory = 5;
    details.isoCountryCode = "PT";
    city->setDetails(details);
    city->setConditionCode(kConditionCodeNone);
    view->showCity(city);
    EXPECT_EQ(text(view->pageConditionDescription()), WeatherAirQualityLongDescription(5, "PT"));
    details.airQualityCategory.reset();
    city->setDetails(details);
    view->showCity(city);
    EXPECT_EQ(text(view->pageConditionDescription()), "");
}

TEST_F(YBWeatherCityViewBindingTests, DayNightSwapIsReportedAndTheViewRefreshedEitherWay)
{
    view->setMode(0);
    view->showCity(city);
    // The city turns to night, so the first update reports a swap. The second finds night on both
    // sides and reports none.
    city->setIsDay(false);
    EXPECT_TRUE(view->updateWeatherDisplayForCity(city));
    EXPECT_FALSE(view->showingDay());
    city->setName("Faro");
    EXPECT_FALSE(view->updateWeatherDisplayForCity(city));
    EXPECT_EQ(text(view->pageCityName()), "Faro");  // refreshed all the same
    EXPECT_TRUE(view->updateWeatherDisplayForCity(nullptr));
}

TEST_F(YBWeatherCityViewBindingTests, TheConditionFontStopsAtAccessibilityMedium)
{
    // The size grows from 17 at Large to 28 at AccessibilityMedium, and the largest category gives
    // 28 again.
    EXPECT_DOUBLE_EQ(YBWeatherCityView::cappedConditionDescriptionFont(UXContentSizeCategoryLarge)->pointSize(), 17);
    EXPECT_DOUBLE_EQ(
        YBWeatherCityView::cappedConditionDescriptionFont(UXContentSizeCategoryAccessibilityMedium)->pointSize(), 28);
    EXPECT_DOUBLE_EQ(
        YBWeatherCityView::cappedConditionDescriptionFont(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge)
            ->pointSize(),
        28);
}

TEST_F(YBWeatherCityViewBindingTests, InternalBuildsForceTheConditionText)
{
    writeFile(std::string(kWeatherServicesBundlePath) + "/en.lang/WeatherFrameworkLocalizableStrings.strings",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>WEATHER_CONDITION_26</key><string>Overcast</string></dict></plist>)");
    // Set before the view is made, because listening is settled by then: the fixture's view, made
    // earlier, does not react further down although this setting is still on.
    KQDeviceTesting::setInternalInstall(true);
    auto internal = makeView();
    internal->setMode(0);
    internal->showCity(city);
    // The sign is dropped, so -26 finds the text of WEATHER_CONDITION_26.
    KQNotificationCenter::defaultCenter().postNotificationName(kYBForceCityConditionCode,
                                                               KQNumber::numberWithInt(-26).get());
    EXPECT_EQ(text(internal->pageConditionDescription()), "Overcast");
    // A key the table lacks shows no text (never the key), logged once with the table's name.
    for (int twice = 0; twice < 2; ++twice)
        KQNotificationCenter::defaultCenter().postNotificationName(kYBForceCityConditionCode,
                                                                   KQNumber::numberWithInt(30).get());
    EXPECT_EQ(text(internal->pageConditionDescription()), "");
    size_t logged = 0;
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("No text for the key WEATHER_CONDITION_30 in the table WeatherFrameworkLocalizableStrings of ")) ++logged;
    EXPECT_EQ(logged, 1u);
    // Outside internal builds nobody listens.
    view->setMode(0);
    view->showCity(city);
    KQNotificationCenter::defaultCenter().postNotificationName(kYBForceCityConditionCode,
                                                               KQNumber::numberWithInt(26).get());
    EXPECT_EQ(text(view->pageConditionDescription()), "Partly Cloudy");
}
