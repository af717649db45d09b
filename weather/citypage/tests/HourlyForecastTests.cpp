// The hourly cell, the belt and the weather texts they use.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/HourlyScrollerBeltView.h"

namespace {

// The belt reads its data through this delegate, and the tests steer it through plain public
// fields. A field changed in the middle of a test is what the next call returns. hourlyForecasts()
// stays empty because the tests hand their raw hours to updateForecasts themselves. The scrolling
// callbacks just count, so a test can compare the number of scrolls and rests.
class FakeCity : public HourlyScrollerBeltDelegate {
public:
    std::optional<WeatherTemperature> currentTemperature() override { return WeatherTemperature{18.4, kWeatherUnitCelsius}; }
    int64_t currentHourIndex() override { return hour; }
    int64_t currentCondition() override { return condition; }
    std::vector<WeatherHourlyForecast> hourlyForecasts() override { return {}; }
    int32_t temperatureUnit() override { return unit; }
    bool isDay() override { return day; }
    uint64_t sunriseTime() override { return sunrise; }
    uint64_t sunsetTime() override { return sunset; }
    uint64_t observationTime() override { return 0; }
    void didBeginScrolling() override { ++scrolls; }
    void didEndScrolling() override { ++rests; }
    // With the current hour at 9, the first hour after "Now" is 10:00. Condition 32 is the clear
    // sky that the belt test uses to show a blank chance.
    int64_t hour = 9, condition = 32;
    int32_t unit = kWeatherUnitCelsius;
    bool day = true;
    // Sun times are whole numbers in hour-minute form, so 1130 is 11:30. While both are 0 the belt
    // adds no sunrise or sunset entry.
    uint64_t sunrise = 0, sunset = 0;
    int scrolls = 0, rests = 0;
};

// Makes the raw hours "0000" to "2300". The temperature is 10 plus the hour, so a value tells
// which hour it came from: 29 is 19:00. The chance is a percentage here, while the cell's
// setPrecipitation takes a fraction.
std::vector<WeatherHourlyForecast> day(int64_t condition = 32, double chance = 40)
{
    std::vector<WeatherHourlyForecast> hours;
    for (int h = 0; h < 24; ++h) hours.push_back({KQFormat("%02d00", h), 10.0 + h, condition, chance});
    return hours;
}

}  // namespace

class HourlyForecastTests : public KQTestEnvironment {
protected:
    // The cell heights, the widths and the 12-hour texts expected below depend on this screen and
    // locale. Both are set before a test builds its views.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    }

    // Builds a belt in the order the tests rely on. The delegate and the layout options are set
    // before the update, and the layout pass comes last, so that cellAt finds cells with their
    // final frames.
    std::shared_ptr<HourlyScrollerBeltView> belt(const std::vector<WeatherHourlyForecast>& raw)
    {
        auto view = HourlyScrollerBeltView::initWithFrame({0, 0, 375, 121});
        view->setHourlyScrollerDelegate(city);
        view->setLayoutOptions(
            YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, UXTraitCollection::forWindowSize({375, 667})));
        view->updateForecasts(raw);
        view->layoutIfNeeded();
        return view;
    }

    // Item i of section 0 shows forecasts()[i], so one index serves for both the entry and its
    // cell.
    std::shared_ptr<HourlyForecastCell> cellAt(HourlyScrollerBeltView& view, int64_t item)
    {
        return kq::as<HourlyForecastCell>(view.cellForItemAtIndexPath({0, item}));
    }

    // Every belt made by belt() in a test shares this object, so a changed field is seen by belts
    // that already exist.
    std::shared_ptr<FakeCity> city = std::make_shared<FakeCity>();
};

TEST_F(HourlyForecastTests, TheCellHeightFollowsItsRecordAndTheTextSize)
{
    EXPECT_DOUBLE_EQ(HourlyForecastCell::heightForLayout(kYBHourlyForecastCellLayoutDefault), 121);
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    // heightForLayout is static and has no view to ask for a size, so the small screen has to be
    // configured before this call.
    EXPECT_DOUBLE_EQ(HourlyForecastCell::heightForLayout(kYBHourlyForecastCellLayoutShort), 98);
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraLarge);
    double larger = HourlyForecastCell::heightForLayout(kYBHourlyForecastCellLayoutDefault);
    EXPECT_GT(larger, 121);
    auto cell = HourlyForecastCell::initWithFrame({0, 0, 60, larger});
    cell->setTimeHourlyEventType("13:00", 0);
    cell->setDetailBold("21°", false);
    cell->layoutIfNeeded();
    // The cell grows with the text size, but the condition image keeps its 40-point square.
    EXPECT_EQ(cell->conditionImageView()->frame().size, (GRSize{40, 40}));
}

TEST_F(HourlyForecastTests, OnAShortDeviceTheConditionImageOverhangsItsSquareUnscaledFromTheTop)
{
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    auto cell = HourlyForecastCell::initWithFrame({0, 0, 60, 98});
    auto image = WeatherConditionImageForCode(32, 5);
    ASSERT_EQ(image->size(), (GRSize{40, 40}));
    cell->setImage(image);
    cell->layoutIfNeeded();
    auto view = cell->conditionImageView();
    EXPECT_EQ(view->frame().size, (GRSize{37, 37}));
    EXPECT_EQ(view->contentMode(), UXViewContentMode::Top);
    // Top mode centres the image horizontally without scaling it: (37 - 40) / 2 = -1.5. It keeps y
    // at 0, so the 3 surplus points of height hang out at the bottom.
    EXPECT_EQ(kq::detail::contentModeRect(image->size(), view->bounds(), view->contentMode()), (GRRect{-1.5, 0, 40, 40}));
}

TEST_F(HourlyForecastTests, TheChanceShowsWholeTensAndABlankWhenUnset)
{
    auto cell = HourlyForecastCell::initWithFrame({0, 0, 60, 121});
    // The fraction is rounded to the nearest ten percent, with halves going up. 0.05 is half a ten
    // and gives 10%, 0.04 gives 0%, and 0.37 is 3.7 tens and gives 40%. Negative, NaN and unset
    // values all become a single space, which differs from a real 0%.
    const std::pair<double, const char*> cases[] = {{0.05, "10%"}, {0.04, "0%"}, {0.37, "40%"}, {1, "100%"},
                                                    {-0.2, " "},   {NAN, " "},   {kWeatherUnsetPrecipitation, " "}};
    for (auto [fraction, shown] : cases) {
        SCOPED_TRACE(fraction);
        cell->setPrecipitation(fraction);
        EXPECT_EQ(cell->percentChanceLabel()->text(), shown);
    }
    // A reused cell shows a blank until a new value arrives.
    cell->setPrecipitation(0.5);
    // Gives the cell a bold detail, so that prepareForReuse has text, weight and chance to clear.
    cell->setDetailBold("Sunset", true);
    cell->prepareForReuse();
    EXPECT_EQ(cell->percentChanceLabel()->text(), " ");
    EXPECT_EQ(cell->detail(), std::nullopt);
    EXPECT_FALSE(cell->hasBoldDetail());
    EXPECT_EQ(cell->time(), std::nullopt);
}

TEST_F(HourlyForecastTests, TimesWithoutDigitsAreBoldAndRegionalTimesFollowTheClock)
{
    auto cell = HourlyForecastCell::initWithFrame({0, 0, 60, 121});
    cell->setTimeHourlyEventType("Now", 3);
    EXPECT_EQ(cell->timeLabel()->font()->weight(), UXFontWeight::Semibold);  // Headline
    // Types 1 and 2 keep the minutes and type 0 shows the hour alone, so 13:59 reads "1:59 PM"
    // while 13:00 reads "1 PM".
    cell->setTimeHourlyEventType("13:59", 1);
    EXPECT_EQ(cell->timeLabel()->text(), "1:59 PM");
    // A time with digits carries its font in the attributed text, so the weight is read there and
    // not from the label's font.
    EXPECT_EQ(cell->timeLabel()->attributedText()->attributesAtIndex(0).font->weight(), UXFontWeight::Regular);
    cell->setTimeHourlyEventType("13:00", 0);
    EXPECT_EQ(cell->timeLabel()->text(), "1 PM");
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    // The same cell now formats for a German locale, so the clock style is chosen each time a time
    // is set and is not fixed when the cell is created.
    cell->setTimeHourlyEventType("07:05", 2);
    EXPECT_EQ(cell->timeLabel()->text(), "07:05");
    cell->setTimeHourlyEventType("07:00", 0);
    EXPECT_EQ(cell->timeLabel()->text(), "07");
    cell->setTimeHourlyEventType("07:00", 9);  // unknown type: nothing changes
    EXPECT_EQ(cell->timeLabel()->text(), "07");
}

TEST_F(HourlyForecastTests, TheBeltShowsNowTheComingHoursAndTheSun)
{
    // At 11:30 the sunrise belongs between 11:00 and 12:00, which makes it entry 3 after "Now",
    // 10:00 and 11:00.
    city->sunrise = 1130;
    city->sunset = 1915;
    auto view = belt(day(11));  // showers: a precipitation condition
    const auto& entries = view->forecasts();
    // One entry for "Now", all 24 raw hours and two for the sun. The raw list starts at midnight
    // but entry 1 is 10:00, so the hours up to 09:00 come after 23:00.
    ASSERT_EQ(entries.size(), 1u + 24u + 2u);
    EXPECT_EQ(entries[0].eventType, 3u);
    EXPECT_EQ(entries[1].time, "10:00");
    EXPECT_EQ(entries[2].time, "11:00");
    EXPECT_EQ(entries[3].eventType, 1u);
    EXPECT_EQ(entries[3].time, "11:30");
    EXPECT_EQ(cellAt(*view, 1)->percentChanceLabel()->text(), "40%");
    // The hours carry condition 11, but "Now" takes the city's current condition, which is still
    // 32.
    EXPECT_EQ(cellAt(*view, 0)->percentChanceLabel()->text(), " ");  // now: sunny
    auto sunrise = cellAt(*view, 3);
    EXPECT_EQ(sunrise->percentChanceLabel()->text(), " ");
    EXPECT_EQ(sunrise->detail(), "Sunrise");
    EXPECT_EQ(WeatherConditionImageName(sunrise->conditionImageView()->image()), "sunrise");
    EXPECT_TRUE(cellAt(*view, 0)->hasBoldDetail());
    EXPECT_FALSE(cellAt(*view, 1)->hasBoldDetail());

    // A clear sky shows no chance at all.
    auto clear = belt(day(32));
    // The raw chance is still 40 here. The condition alone blanks it.
    EXPECT_EQ(cellAt(*clear, 1)->percentChanceLabel()->text(), " ");
}

TEST_F(HourlyForecastTests, FirstAndLastCellsCentreTheirContentInsideTheInset)
{
    auto view = belt(day());
    // Set 2's inset 0 and edge padding 20; the regular time font (Body 17) has a line height of 20.1875.
    double padding = (21.0 / 22.0) * (17 * 15.0 / 16 + 17 * 0.25);
    auto first = cellAt(*view, 0);
    // "Now" is set in the bold font, so the first cell's inset comes from that font's line height,
    // while the last cell's comes from the regular one.
    EXPECT_NEAR(first->contentInset().left, 20 - HourlyScrollerBeltView::fontForBold(true)->lineHeight() * 21 / 22 / 2, 1e-9);
    EXPECT_EQ(first->contentInset().right, 0);
    auto last = cellAt(*view, int64_t(view->forecasts().size()) - 1);
    // The padding is 20.1875 * 21 / 22, about 19.27, so the inset is 20 - 9.63, about 10.37.
    EXPECT_NEAR(last->contentInset().right, 20 - padding / 2, 1e-9);
    EXPECT_EQ(last->contentInset().left, 0);
    // The time sits in the middle of the width left after the inset.
    GRRect time = first->timeLabel()->frame();
    double content = first->bounds().width() - first->contentInset().left;
    // The tolerance of 0.5 is one pixel at scale 2.
    EXPECT_NEAR(time.midX(), first->contentInset().left + content / 2, 0.5);
    // Middle hours of one temperature width are equally wide.
    EXPECT_EQ(cellAt(*view, 2)->frame().width(), cellAt(*view, 3)->frame().width());

    auto single = HourlyScrollerBeltView::initWithFrame({0, 0, 375, 121});
    city->hour = 23;
    single->setHourlyScrollerDelegate(city);
    single->setLayoutOptions(view->layoutOptions());
    single->updateForecasts({{"2300", 5, 32, 0}});
    // The raw hour equals the current hour and is still listed after "Now".
    ASSERT_EQ(single->forecasts().size(), 2u);  // now and the hour
    // No readable hour leaves "Now" alone: first and last at once, it is sized and inset as a first cell.
    single->updateForecasts({{"later", 5, 32, 0}});
    ASSERT_EQ(single->forecasts().size(), 1u);
    single->layoutIfNeeded();
    auto only = cellAt(*single, 0);
    ASSERT_NE(only, nullptr);
    // The cell `first` still has its frame from the earlier layout, because its belt was not
    // updated again. It serves as the measure for the lone cell.
    EXPECT_EQ(only->frame().width(), first->frame().width());
    EXPECT_EQ(only->contentInset().left, first->contentInset().left);
    // A last cell would have its inset on the right. The 0 shows that the rule for the first cell
    // wins when both apply.
    EXPECT_EQ(only->contentInset().right, 0);
    // An empty list removes "Now" as well, unlike a list whose hours can't be read.
    single->updateForecasts({});
    EXPECT_TRUE(single->forecasts().empty());
}

TEST_F(HourlyForecastTests, TemperatureTextsAreCachedByTheTruncatedValue)
{
    auto view = belt(day());
    // Laying out the belt may already have cached texts such as the one for 22°. Starting from an
    // empty cache makes the count of 2 further down exact.
    view->clearCaches();
    EXPECT_EQ(view->formattedTemperatureForTemperature(WeatherTemperature{22.2, kWeatherUnitCelsius}), "22°");
    // The cache is keyed by the truncated value, which callers rely on: 22.8 finds 22.2's text under the key 22.
    EXPECT_EQ(view->formattedTemperatureForTemperature(WeatherTemperature{22.8, kWeatherUnitCelsius}), "22°");
    // Truncation goes towards zero, so the key is "-3", while the text is rounded to -4°. Key and
    // text can therefore show different numbers.
    EXPECT_EQ(view->formattedTemperatureForTemperature(WeatherTemperature{-3.7, kWeatherUnitCelsius}), "-4°");
    EXPECT_EQ(HourlyScrollerBeltView::formattedTemperatureStringFromCache("-3"), "-4°");
    EXPECT_EQ(view->formattedTemperatureForTemperature(std::nullopt), std::nullopt);

    int reloads = view->_reloadCount();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraLarge);
    EXPECT_EQ(view->_reloadCount(), reloads + 1);
    // A new text size reloads the belt but keeps the cached texts, here those under the keys 22
    // and -3. A new unit or locale changes the texts themselves, so both clear the cache as well.
    EXPECT_EQ(HourlyScrollerBeltView::_cacheCount(), 2u);
    WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit);
    EXPECT_EQ(view->_reloadCount(), reloads + 2);
    EXPECT_EQ(HourlyScrollerBeltView::_cacheCount(), 0u);
    // Puts one text back into the emptied cache. Without it, the count of 0 after the locale
    // change would prove nothing.
    view->formattedTemperatureForTemperature(WeatherTemperature{1, kWeatherUnitCelsius});
    KQIntlTesting::setCurrentLocaleIdentifier("fr_FR");
    EXPECT_EQ(view->_reloadCount(), reloads + 3);
    EXPECT_EQ(HourlyScrollerBeltView::_cacheCount(), 0u);
    city->unit = kWeatherUnitFahrenheit;
    // The cache is empty at this point, so the text is formatted anew in the delegate's unit: 22.2
    // * 1.8 + 32 = 71.96, shown as 72°.
    EXPECT_EQ(view->formattedTemperatureForTemperature(WeatherTemperature{22.2, kWeatherUnitCelsius}), "72°");
}

TEST_F(HourlyForecastTests, DayAndNightFollowTheSunStrictly)
{
    auto view = belt(day());
    auto entry = [](const char* time) {
        WeatherHourlyEntry e;
        e.time = time;
        return e;
    };
    struct Case {
        uint64_t sunrise, sunset;
        const char* time;
        bool day;
    };
    // Day lies strictly between sunrise and sunset, so 06:00 and 18:00 themselves count as night
    // for 600 to 1800. With both times 0 it is always day. When sunrise is later than sunset, as
    // in 2230 to 500, the day runs over midnight: 23:00 and 04:00 are day, 12:00 is night.
    const Case cases[] = {
        {0, 0, "03:00", true},     {0, 0, "23:00", true},     {600, 1800, "12:00", true},  {600, 1800, "06:00", false},
        {600, 1800, "18:00", false}, {600, 1800, "05:00", false}, {2230, 500, "23:00", true}, {2230, 500, "04:00", true},
        {2230, 500, "12:00", false}, {2230, 500, "22:30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sunrise << "-" << c.sunset << " " << c.time);
        // The belt asks its delegate for the sun times on each call, so one belt serves all the
        // cases without an update.
        city->sunrise = c.sunrise;
        city->sunset = c.sunset;
        EXPECT_EQ(view->_isDayForEntry(entry(c.time)), c.day);
    }
    city->sunrise = 600;
    city->sunset = 1800;
    city->day = false;
    WeatherHourlyEntry now = entry("Now");
    now.eventType = 3;
    // A "Now" entry has no time to compare, so the delegate's isDay() decides, whatever the sun
    // times are.
    EXPECT_FALSE(view->_isDayForEntry(now));
}

TEST_F(HourlyForecastTests, CustomForecastsOnlyOnInternalInstalls)
{
    KQPreferences::sharedInstance()->setValueForKey(kWeatherInternalPreferencesDomain, "UseCustomHourlyForecast",
                                                    KQValue(true));
    city->hour = 23;
    auto raw = day();
    // The preference is set, but the install is not internal, so the raw data shows. With the
    // current hour at 23 the list starts at 00:00, which makes entry 20 the hour 19:00 with 10 +
    // 19 = 29.
    EXPECT_EQ(belt(raw)->forecasts()[20].temperature->value, 29);
    KQDeviceTesting::setInternalInstall(true);
    auto view = belt(raw);
    ASSERT_EQ(view->forecasts().size(), 25u);
    EXPECT_EQ(view->forecasts()[11].temperature->value, 20);
    // Entry 11 still matches the raw 10:00 value of 20. From entry 12 on the raw values would run
    // from 21 to 33, so 40 can only come from the custom forecast.
    for (size_t i = 12; i < 25; ++i) EXPECT_EQ(view->forecasts()[i].temperature->value, 40) << i;
}

TEST_F(HourlyForecastTests, AnEmptyResultWritesTheErrorLines)
{
    KQLogCapture capture;
    // The returned belt is dropped at once, since this test looks at the log lines alone. The
    // capture has to exist before this call.
    belt({});
    EXPECT_TRUE(capture.containsLine("Updating hourly forecasts count: 0"));
    EXPECT_TRUE(capture.containsLine("Parsed zero hourly forecasts! Source forecasts:"));
    EXPECT_TRUE(capture.containsLine("End source forecasts"));
    EXPECT_TRUE(capture.containsLine("currentHourIndex: 9"));
}

TEST_F(HourlyForecastTests, TheSunHeightIsPostedOnlyWithEasyConditionToggling)
{
    std::vector<double> fractions;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        kYBUpdateBackgroundSunHeightNotification, nullptr, nullptr,
        [&](const KQNotification& n) { fractions.push_back(n.userInfo.objectForKey(KQValue("fraction")).doubleValue()); });
    auto view = belt(day());
    // This scroll happens before the install and the preference allow posting. It posts nothing
    // but still counts as a scroll for the delegate.
    view->_scrollToOffsetX(10);
    EXPECT_TRUE(fractions.empty());
    KQDeviceTesting::setInternalInstall(true);
    KQPreferences::sharedInstance()->setValueForKey(kWeatherInternalPreferencesDomain, "EasyConditionToggling",
                                                    KQValue(true));
    // The fraction is the offset divided by the distance the content can travel, which is its
    // width less the belt's 375.
    double range = view->contentSize().width - 375;
    view->_scrollToOffsetX(range / 2);
    ASSERT_EQ(fractions.size(), 1u);
    EXPECT_DOUBLE_EQ(fractions[0], 0.5);
    // Content exactly as wide as the belt: the fraction is 0.
    view->setFrame(GRRect(0, 0, view->contentSize().width, 121));
    // The content has no room to travel now, so a plain division would be 0 / 0. The posted value
    // must still be 0 and not NaN.
    view->_scrollToOffsetX(0);
    EXPECT_EQ(fractions.back(), 0);
    view->scrollViewDidEndDecelerating();
    // One for each _scrollToOffsetX call in this test, including the one that posted nothing.
    EXPECT_EQ(city->scrolls, 3);
    EXPECT_EQ(city->rests, 1);
    // The observer block refers to the local `fractions`, so it must not outlive this test.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(HourlyForecastTests, TheFlowLayoutPutsTheFirstEntryRightInRightToLeft)
{
    auto view = belt(day());
    EXPECT_FALSE(view->showsHorizontalScrollIndicator());
    GRRect first = cellAt(*view, 0)->frame();
    EXPECT_EQ(first.x(), 0);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // The direction belongs to the application and not to the belt, so the belt is marked by hand
    // to have its frames computed again.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // The cells are mirrored within the content's width and not within the visible 375 points.
    EXPECT_DOUBLE_EQ(cellAt(*view, 0)->frame().maxX(), view->contentSize().width);
}
