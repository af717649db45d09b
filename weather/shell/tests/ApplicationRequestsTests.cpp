// The ways in from outside: weather URLs, home-screen quick actions and
// continued activities, and the list of quick actions.

#include <cmath>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/weather/WeatherImageLoader.h"
#include "platform/kits/weather/WeatherPageBackground.h"
#include "platform/ui/UXScreen.h"
#include "weather/shell/tests/WeatherTestSupport.h"

// The helpers send a request through the application's own entry points, then advance the clock
// and lay out, so that a test reads the settled screen.
class ApplicationRequestsTests : public WeatherTest {
protected:
    // Built by the app's own handler, so the tests send links in the form the app itself writes.
    std::string url(const std::string& id, const std::string& name, double lat = 10, double lon = 20)
    {
        auto city = City::initWithNameLatitudeLongitude(name, lat, lon);
        city->setLocationID(id);
        return WeatherURLHandler::sharedHandler().URLForCity(*city)->absoluteString();
    }
    // An empty answer equals neither true nor false, so a request that got no answer fails either
    // comparison in the tests.
    std::optional<bool> quickAction(const std::string& type, std::optional<KQDictionary> info)
    {
        auto item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(type, "t", std::nullopt, nullptr, std::move(info));
        auto answer = UXApplication::sharedApplication()->_performShortcutItem(*item);
        advance(1);  // the page / list switch runs for half a second
        layOut();
        return answer;
    }
    bool activity(const std::string& type, KQDictionary info)
    {
        bool answer = UXApplication::sharedApplication()->_continueUserActivity(UXUserActivity{type, std::move(info)});
        advance(1);
        layOut();
        return answer;
    }
    // Leaves out the destination or name when it is empty. The coordinates are always entered, so
    // a missing one is passed as an empty value.
    static KQDictionary phone(std::optional<std::string> destination, std::optional<KQValue> name, KQValue lat = KQValue(1.5),
                              KQValue lon = KQValue(2.5))
    {
        KQDictionary info{{KQValue(kWeatherUserActivityCityLatitudeKey), lat}, {KQValue(kWeatherUserActivityCityLongitudeKey), lon}};
        if (destination) info.set(KQValue(kWeatherUserActivityDestinationViewKey), KQValue(*destination));
        if (name) info.set(KQValue(kWeatherUserActivityCityNameKey), *name);
        return info;
    }
    // The fallback text lets a check fail with a readable message instead of dereferencing null.
    std::string activeName() { return pages().activeCity() ? pages().activeCity()->name() : "(none)"; }
};

// Expects four entries: the local city, at most two others, and the add action.
TEST_F(ApplicationRequestsTests, QuickActionsListTheLocalCityTwoOthersAndAdd)
{
    seed(0);
    launch();
    auto prefs = WeatherPreferences::sharedPreferences();
    auto local = City::initWithNameLatitudeLongitude("Here", 1, 2);
    local->setLocationID("L");
    auto listed = [](const char* name, const char* id, bool isLocal = false) {
        auto city = City::initWithNameLatitudeLongitude(name, 3, 4);
        city->setLocationID(id);
        city->setIsLocalWeatherCity(isLocal);
        return city;
    };
    // The second "Here" shares the local city's name and is passed over although its identifier
    // differs. A and C fill the two places, and D finds none left.
    container().setCities({listed("Here", "L", true), listed("A", "1"), listed("Here", "2"), listed("C", "3"), listed("D", "4")});
    prefs->setLocalWeatherEnabled(true);
    prefs->setLocalWeatherCity(local);

    // Without a pressure-sensitive screen the list is never touched.
    app_->setShortcutItems({UXApplicationShortcutItem::initWithTypeLocalizedTitle("keep", "keep")});
    app_->_updateShortcutItems();
    ASSERT_EQ(app_->shortcutItems().size(), 1u);
    EXPECT_EQ(app_->shortcutItems()[0]->type(), "keep");

    // The same call now replaces the list, "keep" included.
    KQDeviceTesting::setAnswer(UXDeviceAnswerPressureSensitiveScreen, KQValue(true));
    app_->_updateShortcutItems();
    const auto& items = app_->shortcutItems();
    // Asserted, not just expected, because the lines below index up to 3.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->type(), YBShortcutItemTypeCurrentLocation);
    EXPECT_EQ(items[0]->localizedTitle(), "Here");
    EXPECT_EQ(items[0]->icon()->type(), UXApplicationShortcutIcon::Type::Location);
    EXPECT_EQ(items[1]->localizedTitle(), "A");
    EXPECT_EQ(items[1]->icon()->templateImageName(), "shortcut-icon-city");
    EXPECT_FALSE(UXImage::imageNamedInBundleScale("shortcut-icon-city", nullptr, 2)->isPlaceholder()) << "the app has that icon";
    EXPECT_EQ(items[2]->localizedTitle(), "C");
    EXPECT_EQ(items[3]->type(), YBShortcutItemTypeAddCity);
    EXPECT_EQ(items[3]->icon()->type(), UXApplicationShortcutIcon::Type::Add);
    EXPECT_FALSE(items[3]->userInfo().has_value());
    // The entry carries the city's full link; 3 and 4 are the coordinates given to the listed
    // cities above.
    EXPECT_EQ(items[1]->userInfo()->get(KQValue(YBShortcutItemUserInfoURLKey)).stringValue(), url("1", "A", 3, 4));
}

// An action is answered with true when it was carried out and with false when refused.
TEST_F(ApplicationRequestsTests, QuickActionsOpenTheirURLOrThePickerAndRefuseTheRest)
{
    seed(3);
    launch();
    // Takes any value, so that a number can stand where the link text belongs.
    auto info = [](KQValue value) { return KQDictionary{{KQValue(YBShortcutItemUserInfoURLKey), value}}; };
    EXPECT_EQ(quickAction(YBShortcutItemTypeShowCity, info(KQValue(url("3", "C")))), true);
    EXPECT_EQ(activeName(), "C");
    // The rows are: no user info, a link that is no text, text that is no link, a link with an
    // identifier but no name or coordinates, and an unknown action type.
    struct Refused {
        const char* type;
        std::optional<KQDictionary> info;
    } refused[] = {{YBShortcutItemTypeShowCity, std::nullopt},
                   {YBShortcutItemTypeCurrentLocation, info(KQValue(7))},
                   {YBShortcutItemTypeShowCity, info(KQValue("not a url"))},
                   {YBShortcutItemTypeShowCity, info(KQValue("weather://city?id=1"))},
                   {"com.example.other", std::nullopt}};
    // A refusal must also leave the page and the three cities as they were, so both are checked
    // after each row.
    for (const auto& r : refused) {
        EXPECT_EQ(quickAction(r.type, r.info), false) << r.type;
        EXPECT_EQ(activeName(), "C");
        EXPECT_EQ(names().size(), 3u);
    }
    // Adding a city needs no user info, unlike the actions that open a link.
    EXPECT_EQ(quickAction(YBShortcutItemTypeAddCity, std::nullopt), true);
    EXPECT_TRUE(container().isShowingCityPicker());
}

TEST_F(ApplicationRequestsTests, AURLSynchronisesAndReloadsTheLocalCityFirstAndAnUnlistedOneIsTransient)
{
    seed(2);
    launch();
    // Cleared after launch, so the reload line looked for below can only come from opening the
    // link.
    log().clear();
    EXPECT_TRUE(app_->_openURL(*KQURL::URLWithString(url("2", "B"))));
    advance(1);
    layOut();
    EXPECT_EQ(activeName(), "B");
    EXPECT_TRUE(log().contains("-[YBContainerViewController reloadLocalCity]"));

    // Identifier 99 is not in the list, so the city is appended third, after the two saved ones.
    EXPECT_TRUE(app_->_openURL(*KQURL::URLWithString(url("99", "Elsewhere", -33.9, 151.2))));
    advance(1);
    layOut();
    ASSERT_EQ(names().size(), 3u);
    EXPECT_TRUE(container().cities()[2]->isTransient());
    EXPECT_EQ(activeName(), "Elsewhere");
    EXPECT_EQ(saved().size(), 2u);  // never saved

    // City 2 is listed, yet the link is refused because its latitude of 91 is out of range.
    EXPECT_FALSE(app_->_openURL(*KQURL::URLWithString("weather://city?id=2&name=B&lat=91&lon=0")));
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(ApplicationRequestsTests, AnotherAppsLocationLinkShowsThePlaceOnce)
{
    seed(2);
    launch();
    // The link the workout page makes.
    const auto link = WeatherAppURLForLocationDestinationShowHourlyWeatherOnly(48.85, 2.35, 0, true);
    ASSERT_TRUE(link);
    // The second opening must find the place already shown: two saved cities and one transient
    // make three both times.
    for (int open = 0; open < 2; ++open) {
        EXPECT_TRUE(app_->_openURL(*link)) << link->absoluteString();
        advance(1);
        layOut();
        ASSERT_EQ(names().size(), 3u) << open;
        EXPECT_TRUE(container().cities()[2]->isTransient());
        // The link carries no name, so the coordinates serve as one.
        EXPECT_EQ(activeName(), "48.85, 2.35");
    }
    EXPECT_EQ(saved().size(), 2u);

    const char* refused[] = {
        "weather://location?lat=1",                      // no longitude
        "weather://location?lat=91&lon=0",               // out of range
        "weather://location?lat=1&lon=2&lat=3",          // an item twice
        "weather://location?lat=1&lon=2&x=3",            // another item
        "weather://location?lat=1&lon=2&hourly=2",       // not a flag
        "weather://location?lat=1&lon=2&destination=-1", // not a number
        "weather://location/x?lat=1&lon=2",              // a path
    };
    for (const char* text : refused) EXPECT_FALSE(app_->_openURL(*KQURL::URLWithString(text))) << text;
    // None of the refused links may have added a city.
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(ApplicationRequestsTests, ContinuedActivitiesOpenTheListOrTheFirstMatchingCity)
{
    seed(3);
    launch();
    // The list is now A, B, A, so the name "A" matches positions 0 and 2.
    container().setCities({container().cities()[0], container().cities()[1], container().cities()[0]});
    // A city saved twice: the first shows.
    ASSERT_TRUE(activity(kWeatherUserActivityType, phone(kWeatherUserActivityCityDetailValue, KQValue("A"))));
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    EXPECT_TRUE(activity(kWeatherUserActivityType, {}));  // no user info: yes, nothing
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    // The info is the same that worked above; the foreign type alone causes the refusal.
    EXPECT_FALSE(activity("com.example.other", phone(kWeatherUserActivityCityDetailValue, KQValue("A"))));

    // A watch handover without an identifier opens the card list; with one, its city.
    EXPECT_TRUE(activity(kWeatherWatchUserActivityType, {{KQValue("other"), KQValue(1)}}));
    EXPECT_TRUE(container().isShowingCardList());
    // Identifier 2 belongs to B. Opening it also leaves the card list.
    EXPECT_TRUE(activity(kWeatherWatchUserActivityType, {{KQValue(kWeatherUserActivityLocationIDKey), KQValue("2")}}));
    EXPECT_FALSE(container().isShowingCardList());
    EXPECT_EQ(activeName(), "B");
}

TEST_F(ApplicationRequestsTests, TheListDestinationOpensTheCardListEvenWithoutCities)
{
    launch();
    advance(1);
    // Closes the picker if the launch without cities opened it, so that the list is opened by the
    // activity.
    container().hideLocationPickerAnimatedCompletion(false, {});
    advance(1);
    // The list destination needs no city name, and the coordinates sent along add no city.
    ASSERT_TRUE(activity(kWeatherUserActivityType, phone(kWeatherUserActivityCityListValue, std::nullopt)));
    EXPECT_TRUE(container().isShowingCardList());
    EXPECT_TRUE(names().empty());
}

TEST_F(ApplicationRequestsTests, AnUnlistedCityIsShownTransientOnlyFromASoundRequest)
{
    seed(1);
    launch();
    // Local weather is off: the local city's request takes the transient path too.
    ASSERT_TRUE(activity(kWeatherUserActivityType, phone(kWeatherUserActivityCityDetailValue, KQValue(kWeatherLocalCityMarker))));
    // One saved city plus the transient one.
    ASSERT_EQ(names().size(), 2u);
    EXPECT_TRUE(container().cities()[1]->isTransient());
    // The latitude is the helper's default, so the place comes from the request itself.
    EXPECT_EQ(container().cities()[1]->latitude(), 1.5);
    EXPECT_EQ(activeName(), kWeatherLocalCityMarker);

    // One character over the longest accepted name; 256 is accepted further down.
    const std::string longName(257, 'x');
    struct Bad {
        const char* why;
        KQDictionary info;
    } bad[] = {{"long name", phone(kWeatherUserActivityCityDetailValue, KQValue(longName))},
               {"name not text", phone(kWeatherUserActivityCityDetailValue, KQValue(5))},
               {"latitude beyond 90", phone(kWeatherUserActivityCityDetailValue, KQValue("Far"), KQValue(90.5))},
               {"longitude not finite", phone(kWeatherUserActivityCityDetailValue, KQValue("Far"), KQValue(1), KQValue(NAN))},
               {"longitude missing", phone(kWeatherUserActivityCityDetailValue, KQValue("Far"), KQValue(1), KQValue())},
               {"latitude text no number", phone(kWeatherUserActivityCityDetailValue, KQValue("Far"), KQValue("x"), KQValue("21"))},
               {"latitude text with more", phone(kWeatherUserActivityCityDetailValue, KQValue("Far"), KQValue("11 N"), KQValue("21"))}};
    // The app answers true even for these, so the unchanged count of two is what shows that the
    // request was dropped.
    for (const auto& b : bad) {
        EXPECT_TRUE(activity(kWeatherUserActivityType, b.info)) << b.why;
        EXPECT_EQ(names().size(), 2u) << b.why;
    }
    // 256 characters are still a name.
    EXPECT_TRUE(activity(kWeatherUserActivityType, phone(kWeatherUserActivityCityDetailValue, KQValue(std::string(256, 'y')))));
    // The saved city, the local marker and the long name make three.
    EXPECT_EQ(names().size(), 3u);
    // Coordinates as the decimal text the app's own activity stores are read too.
    EXPECT_TRUE(activity(kWeatherUserActivityType, phone(kWeatherUserActivityCityDetailValue, KQValue("Text"), KQValue("11"), KQValue("-21.5"))));
    ASSERT_EQ(names().size(), 4u);
    EXPECT_EQ(activeName(), "Text");
    // The minus sign and the fraction both survive the reading of the text.
    EXPECT_FLOAT_EQ(pages().activeCity()->longitude(), -21.5f);
}

// The app's own viewed-city activity, continued after its city left the list, shows that city for the moment.
TEST_F(ApplicationRequestsTests, TheAppsOwnActivityForACityNoLongerListedShowsItTransient)
{
    // The second argument starts the app on B, so the activity read below is B's.
    seed(2, 1);
    launch();
    // Taken before the deletion, so it still describes the city about to leave.
    auto own = UXUserActivityStore::sharedStore().currentActivity();
    ASSERT_NE(own, nullptr);
    container().deleteCityAnimateCompletion(container().cities()[1], false, {});
    advance(1);
    layOut();
    // Confirms that B is gone, otherwise its return below would prove nothing.
    ASSERT_EQ(names(), std::vector<std::string>{"A"});
    EXPECT_TRUE(activity(own->activityType, own->userInfo));
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(container().cities()[1]->isTransient());
    EXPECT_EQ(activeName(), "B");
    // These are the coordinates B was seeded with, brought back from the activity alone.
    EXPECT_FLOAT_EQ(pages().activeCity()->latitude(), 11);
    EXPECT_FLOAT_EQ(pages().activeCity()->longitude(), 21);
}
