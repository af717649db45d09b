// The internal debug tools of the pages: the overlay, the condition
// simulation, the sun-height scrub and the background-update report.

#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherInternalTools.h"
#include "platform/ui/UXApplicationTesting.h"
#include "weather/shell/tests/WeatherTestSupport.h"

class YBPageCollectionViewControllerDebugTests : public WeatherTest {
protected:
    // Marks the install as internal and turns on the named switches; an empty list gives an
    // internal install with no switch added. The tests call it before launch(), so the pages are
    // built with the switches already set.
    void internal(std::initializer_list<const char*> switches)
    {
        KQDeviceTesting::setInternalInstall(true);
        for (const char* key : switches)
            KQPreferences::sharedInstance()->setValueForKey(kWeatherInternalPreferencesDomain, key, KQValue(true));
    }
    // Dereferences the pages' background without a check, so it can be used only once launch() has
    // built the pages.
    WeatherConditionBackgroundView& dynamic() { return *pages().conditionBackgroundView()->background(); }
    void post(const char* name) { KQNotificationCenter::defaultCenter().postNotificationName(name); }
    // A label without text reads as an empty string, but the label itself must exist; the stepping
    // test asserts that before its first use.
    std::string description() { return pages().descriptionLabel()->text().value_or(""); }
};

TEST_F(YBPageCollectionViewControllerDebugTests, TheListHasEightyEntriesInOrder)
{
    const auto list = _YBDebugSupportedFlintaConditions();
    ASSERT_EQ(list.size(), 80u);
    EXPECT_EQ(list[0], "0_night");
    EXPECT_EQ(list[1], "0_day");
    // Codes 0 to 26 fit a night and a day entry apiece, night first: 27 × 2 = 54 entries at
    // indices 0 to 53. From index 54 on, single entries such as 27 and 38 mix with pairs such as
    // 37.
    EXPECT_EQ(list[53], "26_day");
    EXPECT_EQ(list[54], "27");
    EXPECT_EQ(list[66], "37_night");
    EXPECT_EQ(list[67], "37_day");
    EXPECT_EQ(list[68], "38");
    EXPECT_EQ(list[79], "47");
    EXPECT_EQ(std::count(list.begin(), list.end(), "44"), 0);
}

TEST_F(YBPageCollectionViewControllerDebugTests, SteppingStartsAtTheFirstEntryBothWaysAndWraps)
{
    internal({"EasyConditionToggling"});
    seed(2);
    launch();
    ASSERT_NE(pages().descriptionLabel(), nullptr);
    // With no entry chosen yet, stepping back lands on the first entry rather than the last. The
    // second step back wraps from there to 47 at the end, and the step forward wraps to the start
    // again. An entry ending in "_night" is shown with "(Night)" before its code.
    post(kYBDebugPreviousFlintaCondition);
    EXPECT_EQ(description(), "(Night) 0 " + WeatherConditionLine(0));
    EXPECT_TRUE(pages().conditionLabel()->isHidden());
    post(kYBDebugPreviousFlintaCondition);
    EXPECT_EQ(description(), "47 " + WeatherConditionLine(47));
    post(kYBDebugNextFlintaCondition);
    EXPECT_EQ(description(), "(Night) 0 " + WeatherConditionLine(0));
    EXPECT_TRUE(log().contains("conditionString: (Night) 0"));
    // "YBHideDescriptionLabel" leaves the text alone.
    KQPreferences::sharedInstance()->setValueForKey(kWeatherInternalPreferencesDomain, "YBHideDescriptionLabel", KQValue(true));
    post(kYBDebugNextFlintaCondition);
    // The step would have led to "0_day", so the old text shows that the label was not written.
    EXPECT_EQ(description(), "(Night) 0 " + WeatherConditionLine(0));
}

TEST_F(YBPageCollectionViewControllerDebugTests, AForcedConditionSetsTheSunAndTheVisibleCities)
{
    internal({});
    seed(2);
    launch();
    // The override is 59 for day and −59 for night. The night flag gives −59, as for code 5, but
    // with the flag off so do the negative code and 27, 29, 31, 33 and 47; 28 and 0 stay at 59.
    struct Case {
        int64_t code;
        bool night;
        double sun;
    } cases[] = {{28, false, 59}, {27, false, -59}, {29, false, -59}, {31, false, -59}, {33, false, -59},
                 {47, false, -59}, {5, true, -59}, {-12, false, -59}, {0, false, 59}};
    for (const auto& c : cases) {
        pages().setDebugConditionCodeIsNight(c.code, c.night);
        EXPECT_EQ(dynamic().sunHeightOverride(), c.sun) << c.code;
        const auto layers = pages().conditionBackgroundView()->conditions();
        ASSERT_EQ(layers.size(), 3u);
        // The forced layer is the middle one of three. It carries the flag and the code just as
        // they were passed: code 27 with the flag off reports no forced night although the sun is
        // at −59, and −12 keeps its sign.
        EXPECT_TRUE(layers[1]->forcesCondition());
        EXPECT_EQ(layers[1]->forcesNight(), c.night);
        EXPECT_EQ(layers[1]->condition(), c.code);
        EXPECT_EQ(layers[0]->alpha(), 0);
        // The visible city takes the code's absolute value, its days the code itself.
        auto city = pages().activeCity();
        // For −12 the city reports 12, while the layer above still holds −12.
        EXPECT_EQ(city->conditionCode(), std::llabs(c.code)) << c.code;
    }
}

// With condition toggling on, the logo is a debug key: it drops the sun-height override and keeps a picture of
// the key condition, and opens no provider page.
TEST_F(YBPageCollectionViewControllerDebugTests, WithConditionTogglingTheLogoClearsTheSunAndSavesTheKeyCondition)
{
    internal({"EasyConditionToggling"});
    seed(2);
    launch();
    pages().setDebugConditionCodeIsNight(28, false);
    // Makes sure there is an override to clear, as the check after the press would otherwise pass
    // without proving anything.
    ASSERT_TRUE(dynamic().sunHeightOverride());
    pages().providerLogoButtonPressed();
    EXPECT_FALSE(dynamic().sunHeightOverride());
    const auto& journal = dynamic().journal();
    // Looks through the whole journal instead of its last entry, so other entries may come before
    // or after this one.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "save key condition 28"), journal.end());
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty());
}

TEST_F(YBPageCollectionViewControllerDebugTests, ShowingTheActiveCityBringsTheConditionLabelToTheFront)
{
    internal({});
    seed(2);
    launch();
    auto& root = *pages().view();
    ASSERT_EQ(pages().conditionLabel()->superview().get(), &root);
    // Puts the collection view over the label first. The last subview is the frontmost, so the
    // final check passes only if changing the active city raises the label again.
    root.bringSubviewToFront(pages().collectionView());
    pages().setActiveCityIndex(1);
    EXPECT_EQ(root.subviews().back(), pages().conditionLabel());
}

TEST_F(YBPageCollectionViewControllerDebugTests, TheScrubClampsToTwentyDegreesEitherWay)
{
    internal({"ScrollHourlySunHeight"});
    seed(1);
    launch();
    // The results fit (fraction − 0.5) × 40 degrees: 0.5 gives 0 and 0.25 gives −10. By that rule
    // 1.5 would give 40 and −3 would give −140, so they stop at 20 and −20.
    struct Case {
        double fraction, sun;
    } cases[] = {{1.5, 20}, {-3, -20}, {0.5, 0}, {0.25, -10}};
    for (const auto& c : cases) {
        KQNotificationCenter::defaultCenter().postNotificationName(kYBUpdateBackgroundSunHeightNotification, nullptr,
                                                                   KQDictionary{{KQValue("fraction"), KQValue(c.fraction)}});
        EXPECT_EQ(dynamic().sunHeightOverride(), c.sun) << c.fraction;
    }
}

TEST_F(YBPageCollectionViewControllerDebugTests, TheOverlayShowsTheCityAndTogglesWithTwoFingers)
{
    internal({"kShowInternalWeatherDetails"});
    KQIntlTesting::setSystemTimeZoneName("UTC");
    seed(1);
    launch();
    auto city = container().cities()[0];
    // The half hour is cut off toward zero, so the overlay shows GMT-9; rounding down would show
    // GMT-10.
    city->setTimeZone("Pacific/Marquesas");  // 9.5 hours behind GMT
    city->setConditionCode(26);
    WeatherCityDetails details;
    details.observationTime = 1345;
    details.timeDigit = 1400;
    details.sunriseTime = 612;
    details.sunsetTime = 1830;
    details.heatIndex = 31;
    details.windChill = 2;
    // Feels Like is converted to Fahrenheit for the overlay: 18 × 9 / 5 + 32 = 64.4, shown as 64.
    // Heat index and wind chill appear as they are set here, 31 and 2.
    details.feelsLike = 18;
    details.visibility = 9.5;
    details.humidity = 40;
    details.dewPoint = 7;
    details.windSpeed = 12.25;
    details.naturalLanguageDescription = "Cloudy all day.";
    // This value adds the hail line that follows the description in the overlay.
    details.precipitationForecast = 4;
    city->setDetails(details);

    // One finger does nothing; two show the overlay, which brings the three-finger tap.
    EXPECT_FALSE(UXTestDriver::tapWithTouches({100, 300}, 3));
    ASSERT_TRUE(UXTestDriver::tapWithTouches({100, 300}, 2));
    ASSERT_NE(pages().debugLabel(), nullptr);
    ASSERT_NE(pages().debugShowInMapsRecognizer(), nullptr);
    const std::string text = pages().debugLabel()->text().value_or("");
    // The fragments are searched for one by one, so their order isn't checked. The sun altitude
    // fragment ends before its number, which leaves that value open.
    const std::string lines[] = {
        "#\u20E3 1\t\u2B06\u27A1 10.0000, 20.0000\n",
        "Condition \uF304 26 - " + WeatherConditionLine(26) + "\n",
        "Observed \uF554 1345\tCurrent \uF554 1400\t\uF19A GMT-9\t\uF305 612 / 1830\n",
        "Heat Index \u2600 31\tWind Chill \u26C4 2\tFeels Like \uF64C 64\n",
        "Visiblity \uF301 9.5\tHumidity \u2668 40\tDew Point \uF4A7 7\n",
        "\uF4A8 12.25\t Sun Altitude \uF506 ",
        "Cloudy all day.\nPrediciting Hail\n",
    };
    for (const auto& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
    EXPECT_EQ(text.find("2 Finger Tap"), std::string::npos);  // not the local city

    post(kWeatherRestStateNotification);
    EXPECT_EQ(pages().debugState(), "Done");
    // The same gesture switches the overlay off and takes the three-finger recognizer with it, so
    // that tap exists only while the overlay is shown.
    ASSERT_TRUE(UXTestDriver::tapWithTouches({100, 300}, 2));
    EXPECT_EQ(pages().debugLabel(), nullptr);
    EXPECT_EQ(pages().debugShowInMapsRecognizer(), nullptr);
    // Undoes the zone set at the start so that it doesn't carry over into later tests.
    KQIntlTesting::resetSystemTimeZone();
}

TEST_F(YBPageCollectionViewControllerDebugTests, TheBackgroundReportShowsWhenItsSwitchIsPresentAtAll)
{
    internal({});
    // The switch is stored as false on purpose: its presence decides, not its value, and the
    // report still appears.
    KQPreferences::sharedInstance()->setValueForKey(kWeatherInternalPreferencesDomain, "ExpandedCOUPRALogging", KQValue(false));
    seed(1);
    launch();
    // Result 2 reads as Failed and 0, further down, as Found New Data. The null local error gets
    // no line of its own in the label.
    pages().updateCOUPRADebugMessageUserCitiesUpdateErrorLocalWeatherUpdateError(2, KQError::make(kWeatherErrorDomain, 1), nullptr);
    const std::string shown = pages().conditionLabel()->text().value_or("");
    // rfind() with position 0 matches only at the very start, so this tests the beginning of the
    // text and leaves the wording of the error open.
    EXPECT_EQ(shown.rfind("Background Update: Failed\nuserCitiesUpdateError: ", 0), 0u) << shown;
    EXPECT_EQ(shown.find("localWeatherUpdateError"), std::string::npos);
    EXPECT_EQ(pages().conditionLabel()->frame(), (GRRect{15, 15, 290, 75}));
    EXPECT_TRUE(log().contains("COUPRA Debug status: Failed"));

    // With the key removed the next report still reaches the log, but the label keeps the earlier
    // text. The switch is thus looked up at each report, not once at launch.
    KQPreferences::sharedInstance()->removeValueForKey(kWeatherInternalPreferencesDomain, "ExpandedCOUPRALogging");
    pages().updateCOUPRADebugMessageUserCitiesUpdateErrorLocalWeatherUpdateError(0, nullptr, nullptr);
    EXPECT_EQ(pages().conditionLabel()->text().value_or(""), shown);  // only logged
    EXPECT_TRUE(log().contains("COUPRA Debug status: Found New Data"));
}
