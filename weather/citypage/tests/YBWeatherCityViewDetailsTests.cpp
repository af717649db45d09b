/*
 * Checks the texts and fonts that the city view's single-value setters write into a details block,
 * along with the view's temperature text helpers. Each test sets a locale where it matters, calls
 * a setter with a raw weather value, and reads back the title and value labels by detail number.
 * Texts depend on the locale at the time of the call, so a test that switches locale calls the
 * setter again before reading.
 */
#include "weather/citypage/YBWeatherCityView.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class YBWeatherCityViewDetailsTests : public KQTestEnvironment {
protected:
    // The details block is made by hand and given to the view, so no mode has to be chosen and no
    // page built. Tests start in en_US, which means Fahrenheit, miles and inches of mercury.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        installLibraryBundles();  // the titles are the weather kit's texts
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
        view = YBWeatherCityView::initWithFrame({0, 0, 375, 667});
        details = YBCityDetailsView::initWithFrame({0, 0, 375, 0});
        view->setDetailsView(details);
    }
    std::string title(int64_t d) { return details->titleLabelForDetail(d)->text().value_or("(none)"); }
    std::string value(int64_t d) { return details->valueLabelForDetail(d)->text().value_or("(none)"); }

    std::shared_ptr<YBWeatherCityView> view;
    std::shared_ptr<YBCityDetailsView> details;
};

}  // namespace

TEST_F(YBWeatherCityViewDetailsTests, SunTimesAreFormattedFromFourDigits)
{
    // The last two digits are the minutes: 545 is hour 5, minute 45. Zero is midnight and not a
    // missing time.
    view->setSunriseTime(545);
    view->setSunsetTime(0);
    EXPECT_EQ(title(0), "SUNRISE");
    EXPECT_EQ(value(0), "5:45 AM");
    EXPECT_EQ(value(1), "12:00 AM");
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    view->setSunriseTime(545);
    EXPECT_EQ(value(0), "05:45");
}

TEST_F(YBWeatherCityViewDetailsTests, TheChanceTitleFollowsThePrecipitationType)
{
    const std::pair<int64_t, const char*> cases[] = {{3, "CHANCE OF SNOW"}, {4, "CHANCE OF HAIL"}, {0, "CHANCE OF RAIN"},
                                                     {1, "CHANCE OF RAIN"}, {2, "CHANCE OF RAIN"}, {5, "CHANCE OF RAIN"}};
    // Of the two hours' chances, 20 and 70, the value label ends up with 70 per cent.
    std::vector<WeatherHourlyForecast> hours{{"1000", 10, 11, 20}, {"1100", 10, 11, 70}};
    for (auto [type, expected] : cases) {
        view->setPrecipitationsWithPrecipitationForecastHourlyForecasts(type, hours);
        EXPECT_EQ(title(2), expected) << type;
    }
    EXPECT_EQ(value(2), "70%");
}

// Whatever per-cent sign the user's language writes, that sign alone takes small capitals.
TEST_F(YBWeatherCityViewDetailsTests, ThePerCentSignOfEachLanguageIsInSmallCapitals)
{
    struct Case {
        const char* locale;
        const char* sign;
    } cases[] = {{"en_US", "%"}, {"de_DE", "%"}, {"ar_EG", "\u066A\u061C"}};  // the sign with the letter mark the language writes after it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        view->setHumidity(40);
        auto text = details->valueLabelForDetail(3)->attributedText();
        ASSERT_TRUE(text);
        ASSERT_NE(text->string().find(c.sign), std::string::npos) << text->string();
        // Pieces with a font feature are gathered into one string, so the check holds even if the
        // sign is split over several runs, and fails if a digit slips in.
        std::string small;
        for (const auto& run : text->runs())
            if (run.attributes.font && !run.attributes.font->features().empty()) {
                EXPECT_EQ(run.attributes.font->features(), (std::vector<UXFontFeature>{{38, 1}}));
                small += text->substringWithRange(run.range);
            }
        EXPECT_EQ(small, c.sign) << "the sign alone is in small capitals, whatever digits the language writes";
    }
}

TEST_F(YBWeatherCityViewDetailsTests, OnlyTheUnsetConstantShowsThePlaceholderAndThePerCentSignIsInSmallCapitals)
{
    view->setHumidity(0.0);
    EXPECT_EQ(value(3), "0%");
    auto text = details->valueLabelForDetail(3)->attributedText();
    UXRange range;
    // In "0%" the digit is at index 0 and the sign at index 1, so the styled range starts at 1 and
    // has length 1.
    auto sign = text->attributesAtIndex(1, &range);
    EXPECT_EQ(range, (UXRange{1, 1}));
    EXPECT_EQ(sign.font->features(), (std::vector<UXFontFeature>{{38, 1}}));
    EXPECT_TRUE(text->attributesAtIndex(0).font->features().empty());
    view->setHumidity(kWeatherUnsetValue);
    EXPECT_EQ(value(3), WeatherNilTemperatureString());
    view->setPrecipitation(kWeatherUnsetValue);
    view->setPressureWithDataCelsius(kWeatherUnsetValue, true);
    view->setVisibilityWithDataCelsius(kWeatherUnsetValue, false);
    EXPECT_EQ(value(6), "--");
    EXPECT_EQ(value(7), "--");
    EXPECT_EQ(value(8), "--");
    // The input is in hectopascals: 1013.2 comes to 29.92 inches of mercury in en_US and is
    // rounded to 1013 for fr_FR.
    view->setPressureWithDataCelsius(1013.2, true);
    EXPECT_EQ(value(7), "29.92 inHg");
    KQIntlTesting::setCurrentLocaleIdentifier("fr_FR");
    view->setPressureWithDataCelsius(1013.2, true);
    view->setVisibilityWithDataCelsius(16.09, false);
    // The amount is given in centimetres, so 0.5 becomes 5 mm.
    view->setPrecipitation(0.5);
    EXPECT_EQ(value(7), "1013 hPa");
    EXPECT_EQ(value(8), "16 km");
    EXPECT_EQ(value(6), "5 mm");
}

TEST_F(YBWeatherCityViewDetailsTests, ThePageTemperatureGrowsWithProgressAndTheTestsOfItsText)
{
    view->setLayoutOptions(
        YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, UXTraitCollection::forWindowSize({375, 667})));
    ASSERT_EQ(view->layoutOptions()->pageFontSize, 90);
    // Halfway through, the font is 75, still below the full page size of 90. The text is converted
    // for the locale: 21 degrees Celsius is 69.8 Fahrenheit, rounded to 70.
    auto text = view->degreeAttributedStringWithTemperatureObjectProgress({21, kWeatherUnitCelsius}, 0.5);
    auto font = text->attributesAtIndex(0).font;
    EXPECT_EQ(font->pointSize(), 75);
    EXPECT_EQ(font->features(), (std::vector<UXFontFeature>{{6, 1}, {17, kWeatherPunctuationSelector}}));
    EXPECT_EQ(text->string(), "70°");  // en_US shows Fahrenheit
    EXPECT_TRUE(YBWeatherCityView::isNilTemperatureString("--°"));
    EXPECT_TRUE(YBWeatherCityView::isNilTemperatureString(WeatherNilTemperatureString()));
    // The placeholder begins with a minus sign too, so a check of the first character alone would
    // take it for a negative temperature.
    EXPECT_FALSE(YBWeatherCityView::isNegativeTemperature("--°"));
    EXPECT_TRUE(YBWeatherCityView::isNegativeTemperature("-3°"));
    EXPECT_FALSE(YBWeatherCityView::isNegativeTemperature("3°"));
    KQDeviceTesting::setAnswer("RegionCode", KQValue(std::string("CH")));
    KQIntlTesting::setPreferredLanguages({"zh-Hans"});
    // The locale is still en_US, so -2 Celsius becomes 28.4 Fahrenheit and shows as 28. With this
    // region and language the text has no degree sign.
    view->setFeelsLikeWithTemperature(WeatherTemperature{-2, kWeatherUnitCelsius});
    EXPECT_EQ(value(5), "28");
}

TEST_F(YBWeatherCityViewDetailsTests, TheSettersFillTheirDetailsAndAMissingAirQualityEmptiesItsPair)
{
    view->setCountryCode("US");
    // The speed of 20 km/h is 12.4 mph, shown as 12. A direction of 30 degrees lies in the NNE
    // sector, which spans 11.25 to 33.75.
    view->setWindWithSpeedAndDirection(20, 30);
    view->setUVIndex(7);
    view->setAirQualityIdx(42);
    view->setAirQualityCategory(2);
    EXPECT_EQ(value(4), "NNE 12 mph");
    auto wind = details->valueLabelForDetail(4)->attributedText();
    EXPECT_EQ(wind->attributesAtIndex(0).font->features(), (std::vector<UXFontFeature>{{38, 1}}));
    EXPECT_EQ(value(9), "7");
    EXPECT_EQ(title(10), "AIR QUALITY INDEX");
    EXPECT_EQ(value(10), "42");
    EXPECT_EQ(value(11), "Moderate");
    // A missing value removes the text altogether, the title included, so the labels hold no text
    // and not an empty one.
    view->setAirQualityIdx(std::nullopt);
    view->setAirQualityCategory(std::nullopt);
    EXPECT_EQ(title(10), "(none)");
    EXPECT_EQ(value(10), "(none)");
    EXPECT_EQ(value(11), "(none)");
    EXPECT_EQ(YBWeatherCityView::extendedDetailsStringWithNameContent("Today", "Sunny."), "Today: Sunny.");

    // Without a details block the setters do nothing.
    auto bare = YBWeatherCityView::initWithFrame({});
    bare->setSunriseTime(600);
    bare->setHumidity(50);
    EXPECT_EQ(bare->detailsView(), nullptr);
}
