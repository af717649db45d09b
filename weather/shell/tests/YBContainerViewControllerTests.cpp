/*
 * Drives a launched container through loading, adding, deleting, exchanging, purging and reloading
 * its city list, then through its update timer, locale and reachability handling. A test typically
 * seeds saved cities, launches, calls the container and drains queued work with runUntilIdle() or
 * advance() before it checks the outcome. The same change is read from several sides: names() for
 * the live list, pages() for the active city, saved() for the stored records and cityListPosts()
 * for announcements. Post counts are compared with a number taken just before the action, so posts
 * made during launch don't count.
 */
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/net/KQNetworkReachability.h"
#include "weather/shell/YBCityPicker.h"
#include "weather/shell/tests/WeatherTestSupport.h"

class YBContainerViewControllerTests : public WeatherTest {};

TEST_F(YBContainerViewControllerTests, LoadTakesTheSavedListAndActiveIndex)
{
    struct Case {
        // With three cities the valid indices run from 0 to 2: saved 1 and 2 are kept, while −1
        // and 3 fall outside and become 0.
        int64_t saved, active;
    } cases[] = {{1, 1}, {-1, 0}, {3, 0}, {2, 2}};
    for (const auto& c : cases) {
        seed(3, c.saved);
        launch();
        EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(pages().activeCityIndex(), c.active) << c.saved;
        container().loadCities();  // a second load only logs
        // Had the second load appended the saved records again, there would be six names here.
        EXPECT_EQ(names().size(), 3u);
        app_->setupViewControllers();
    }
    EXPECT_TRUE(log().contains("sanity check to make sure -loadCities is only called once per launch"));
}

TEST_F(YBContainerViewControllerTests, AnEmptyListLeadsToTheCardListAndThePicker)
{
    // Nothing is seeded, so the container starts without a city and the pages have none to make
    // active.
    launch();
    EXPECT_EQ(pages().activeCity(), nullptr);
    // The authorization answer asks for the picker: the list comes first, then the picker.
    advance(1);
    EXPECT_TRUE(container().isShowingCardList());
    EXPECT_TRUE(container().isShowingCityPicker());
    // A little more time passes to show that the card list stays in place under the picker once
    // the transitions are over.
    advance(0.1);
    EXPECT_TRUE(container().isShowingCardList());
}

TEST_F(YBContainerViewControllerTests, SavedRecordsAreCheckedAndCappedAndLogged)
{
    // The array holds 4 + 25 = 29 records. Three are malformed: a bare number, a dictionary
    // without a place, and a coordinate of 200, which is out of range for latitude and longitude
    // alike. That leaves 26 usable ones, and the cap cuts six more, so the log reports 3 + 6 = 9
    // dropped and 20 remain.
    KQArray cities;
    cities.add(record("A", "1"));
    cities.add(KQValue(7));
    cities.add(KQDictionary{{KQValue("name"), KQValue("no place")}});
    cities.add(record("far", "9", 200, 0));
    for (int i = 0; i < 25; ++i) cities.add(record("X" + std::to_string(i), "x" + std::to_string(i)));
    KQPreferences::sharedInstance()->setValueForKey(kWeatherPreferencesDomain, "Cities", cities);
    auto list = saved();
    ASSERT_EQ(list.size(), static_cast<size_t>(kMaxAllowedCitiesCount));
    // The first record survives in first place: the check and the cap keep the saved order and cut
    // from the end.
    EXPECT_EQ(list[0]->name(), "A");
    EXPECT_TRUE(log().contains("Dropped 9 saved cities that were malformed or beyond the maximum"));
}

TEST_F(YBContainerViewControllerTests, TheDemoOverrideChangesOnlyTheCitiesItNames)
{
    seed(3);
    WeatherServicesTesting::setError("2", KQError::make(kWeatherErrorDomain, 1));  // keeps the demo values on screen
    // Internal installs have to be switched on before launch(), because the override is applied
    // while the cities load and its preferences are read through that gate.
    KQDeviceTesting::setInternalInstall(true);
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(kWeatherInternalPreferencesDomain, "DemoOverrideMode", KQValue(true));
    // The key "1" is a position in the list, not a location ID: the city at index 1, whose ID is
    // "2", becomes Demo, while A, whose ID is "1", keeps its name and stays unlocked.
    prefs->setValueForKey(kWeatherInternalPreferencesDomain, "DemoOverrideModeValues",
                          KQDictionary{{KQValue("1"), KQDictionary{{KQValue("Enabled"), KQValue(true)},
                                                                   {KQValue("Name"), KQValue("Demo")},
                                                                   {KQValue("Condition"), KQValue(int64_t{32})},
                                                                   {KQValue("IsDay"), KQValue(false)}}}});
    launch();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "Demo", "C"}));
    EXPECT_FALSE(container().cities()[0]->isLockedForDemoMode());
    EXPECT_TRUE(container().cities()[1]->isLockedForDemoMode());
    EXPECT_EQ(container().cities()[1]->conditionCode(), 32);
    EXPECT_FALSE(container().cities()[1]->isDay());
    // Outside internal installs the internal preferences are not read.
    KQDeviceTesting::setInternalInstall(false);
    // The value set above is still stored, so the nil answer comes from the install check and not
    // from a missing key.
    EXPECT_TRUE(WeatherInternalPreferences::objectForKey("DemoOverrideMode").isNil());
}

TEST_F(YBContainerViewControllerTests, PickingAPlaceAddsItOnceAndAnnouncesIt)
{
    seed(2);
    launch();
    // Baseline for the whole test: of the picks and additions below, just the first one may raise
    // the count.
    int posts = cityListPosts();
    container().cityPickerViewControllerDidPickLocation(WeatherLocation::initWithValues("Oslo", "77", {59.9, 10.7}, "Europe/Oslo"));
    runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "Oslo"}));
    // A picked city is appended and also becomes the active page.
    EXPECT_EQ(pages().activeCity()->name(), "Oslo");
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_EQ(cityListPosts(), posts + 1);

    // Moves away from Oslo first, so that the next pick has to bring it back for the check on the
    // active city to pass.
    pages().setActiveCityIndex(0);
    // The name and time zone differ, but the ID and coordinates match the Oslo already listed. The
    // pick therefore selects that city, keeps its old name and adds nothing.
    container().cityPickerViewControllerDidPickLocation(WeatherLocation::initWithValues("Oslo again", "77", {59.9, 10.7}, ""));
    runUntilIdle();
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(pages().activeCity()->name(), "Oslo");  // the existing city
    container().cityPickerViewControllerDidPickLocation(WeatherLocation::initWithValues("Nowhere", "", {1, 1}, ""));
    runUntilIdle();
    EXPECT_EQ(names().size(), 3u);
    EXPECT_TRUE(log().contains("Cannot add city. City does not have location ID and is not valid"));
    EXPECT_EQ(cityListPosts(), posts + 1);

    auto transient = City::initWithNameLatitudeLongitude("Passing", 1, 2);
    transient->setLocationID("88");
    // A transient city joins the live list, which grows to four, but stays out of the saved
    // records, which remain at three. As the saved list doesn't change, no announcement is posted
    // either.
    transient->setTransient(true);
    container().addAndUpdateViewsForCity(transient);
    runUntilIdle();
    EXPECT_EQ(names().size(), 4u);
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_EQ(cityListPosts(), posts + 1);
}

TEST_F(YBContainerViewControllerTests, AFullListTakesNoPickedPlace)
{
    // The list is seeded right up to the cap, so one more city would exceed it; the pick is
    // dropped and the count stays the same.
    seed(static_cast<int>(kMaxAllowedCitiesCount));
    launch();
    container().cityPickerViewControllerDidPickLocation(WeatherLocation::initWithValues("Oslo", "77", {59.9, 10.7}, ""));
    runUntilIdle();
    EXPECT_EQ(static_cast<int64_t>(names().size()), kMaxAllowedCitiesCount);
}

TEST_F(YBContainerViewControllerTests, DeletingPicksTheCityToShowSavesAndAnnouncesOnce)
{
    seed(3, 2);
    launch();
    int posts = cityListPosts();
    // Index 2 no longer exists after this deletion, so the active index steps back to the new last
    // city, B.
    container().deleteCityAtIndex(2);  // the active last city
    runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(pages().activeCity()->name(), "B");
    EXPECT_EQ(cityListPosts(), posts + 1);
    pages().setActiveCityIndex(0);
    container().deleteCityAtIndex(0);  // the active first city: the one moving in
    runUntilIdle();
    EXPECT_EQ(pages().activeCity()->name(), "B");
    // With one city left, index 5 removes nothing but still runs the closing steps, including the
    // announcement. That is why four calls to delete, at 2, 0, 5 and the last city, add up to four
    // posts below.
    container().deleteCityAtIndex(5);  // outside: nothing removed, still finished
    runUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"B"});
    container().deleteCity(container().cities()[0]);
    runUntilIdle();
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(pages().activeCity(), nullptr);
    EXPECT_TRUE(saved().empty());
    EXPECT_EQ(cityListPosts(), posts + 4);
    // The last city removed was B, whose location ID is "2"; its user activity is deleted under
    // that ID.
    EXPECT_EQ(UXUserActivityStore::sharedStore()._journal().back(), "delete 2");
}

TEST_F(YBContainerViewControllerTests, ExchangingKeepsTheActivePosition)
{
    seed(3, 0);
    launch();
    int posts = cityListPosts();
    // A, B, C becomes C, B, A. Index 0 was active and remains so, which means the page now shows
    // C, the city that moved in.
    container().exchangeCityAtIndexWithCityAtIndex(0, 2);
    runUntilIdle();
    EXPECT_EQ(cityListPosts(), posts + 1);
    // The two drag steps undo each other: C, B, A becomes B, C, A and then C, B, A again. The post
    // count must stay where the exchange left it.
    container().cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(*container().cardController(), 0, 1);  // a drag step: no save
    container().cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(*container().cardController(), 0, 1);
    runUntilIdle();
    EXPECT_EQ(cityListPosts(), posts + 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(pages().activeCity()->name(), "C");
    EXPECT_EQ(saved()[0]->name(), "C");
    pages().setActiveCityIndex(2);
    // Now the active city A sits at the second index and moves to index 0, and the active index
    // goes with it. In both exchanges index 0 ends up active.
    container().exchangeCityAtIndexWithCityAtIndex(0, 2);
    runUntilIdle();
    EXPECT_EQ(pages().activeCity()->name(), "A");  // the city at the second index stays active
    // Index 7 is outside the list of three, so the order stays as it was.
    container().exchangeCityAtIndexWithCityAtIndex(0, 7);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    // Collapsed, the pages and the list share the card list's collection view: it moves animated.
    ASSERT_EQ(pages().collectionView(), container().cardController()->collectionView());
    auto& moves = pages().collectionView()->_batches();
    // back() on an empty container is undefined, so the test stops here if no batch was recorded.
    ASSERT_FALSE(moves.empty());
    EXPECT_TRUE(moves.back().animated);
}

TEST_F(YBContainerViewControllerTests, PurgingTransientCitiesMovesTheActiveIndex)
{
    struct Case {
        std::vector<bool> transient;
        int64_t active, expected;
        std::vector<std::string> left;
    } cases[] = {
        {{false, true}, 1, 0, {"A"}},
        {{true}, 0, YBNotFoundIndex, {}},          // −1: no active city
        {{true, false, false}, 2, 1, {"B", "C"}},  // drops by the transient city before it
    };
    for (const auto& c : cases) {
        seed(static_cast<int>(c.transient.size()), c.active);
        launch();
        // The flags are set on the live cities after launch, since the saved list leaves transient
        // cities out.
        for (size_t i = 0; i < c.transient.size(); ++i) container().cities()[i]->setTransient(c.transient[i]);
        int posts = cityListPosts();
        // There is no runUntilIdle() after this call: the list and the active index must be right
        // by the time it returns. In the last case A goes, and index 2 becomes 2 − 1 = 1, so C
        // stays the active city.
        container().purgeTransientCities();
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(pages().activeCityIndex(), c.expected);
        EXPECT_EQ(cityListPosts(), posts);
        app_->setupViewControllers();
    }
}

TEST_F(YBContainerViewControllerTests, ReloadsFromOtherProcessesKeepOrAppendCities)
{
    seed(2);
    launch();
    auto first = container().cities()[0];
    container().reloadCitiesFromPrefs();
    EXPECT_EQ(container().cities()[0], first);  // the same objects, data copied in
    // The stored list holds nothing new at this point, so known cities must not be appended a
    // second time.
    container().reloadCitiesAfterExternalAddition();
    EXPECT_EQ(names().size(), 2u);
    KQArray more;
    more.add(record("A", "1"));
    more.add(record("B", "2"));
    more.add(record("N", "9"));
    KQPreferences::sharedInstance()->setValueForKey(kWeatherPreferencesDomain, "Cities", more);
    container().reloadCitiesAfterExternalAddition();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "N"}));
    // The city that another process added also becomes the active one.
    EXPECT_EQ(pages().activeCity()->name(), "N");
    KQArray other;
    other.add(record("Z", "26"));
    KQPreferences::sharedInstance()->setValueForKey(kWeatherPreferencesDomain, "Cities", other);
    // Unlike the reload after an addition, this one makes the list match the stored records: A, B
    // and N disappear, and with the active N gone the page falls to Z.
    container().reloadCitiesFromPrefs();
    EXPECT_EQ(names(), std::vector<std::string>{"Z"});
    EXPECT_EQ(pages().activeCity()->name(), "Z");
}

TEST_F(YBContainerViewControllerTests, TheChangeEngineReportsUnfinishedBatchesAndReloadsControllersOffScreen)
{
    seed(2);
    launch();
    // The card list is not on screen: it gets the new list by reload, not by a batch.
    pages().collectionView()->_failNextBatch();
    // Left empty so that a completion that never ran can be told apart from one that reported
    // false.
    std::optional<bool> finished;
    CityList list = container().cities();
    list.push_back(City::initWithNameLatitudeLongitude("N", 1, 1));
    // The new list and the insertion belong in the same block, because the view compares its item
    // counts around the batch: 2 + 1 inserted must equal the 3 cities now in the model.
    container()._updateCollectionViewsForChangeCompletion(
        [&](UXCollectionView& view) {
            container().setCitiesReloadUI(list, false);
            view.insertItemsAtIndexPaths({{0, 2}});
        },
        [&](bool all) { finished = all; });
    runUntilIdle();
    ASSERT_TRUE(finished);
    // The failed batch is reported as false, yet the view has three items: the data is in place
    // whether or not the animation finished.
    EXPECT_FALSE(*finished);
    EXPECT_EQ(pages().collectionView()->numberOfItemsInSection(0), 3);

    container().cardController()->_setReordering(true);
    container().setCitiesReloadUI({container().cities()[0]}, true);
    EXPECT_EQ(container().cardController()->cities().size(), 3u);  // deferred to the end of the drag
    container().cardController()->_setReordering(false);
    int reloads = container().cardController()->_reloadCount();
    // Ending the drag hands over the one-city list that was held back, with a single reload of the
    // cards.
    container().cardCollectionViewControllerDidFinishReorder(*container().cardController());
    EXPECT_EQ(container().cardController()->cities().size(), 1u);
    EXPECT_EQ(container().cardController()->_reloadCount(), reloads + 1);
}

TEST_F(YBContainerViewControllerTests, AWrongBatchIsAProgrammingError)
{
    seed(2);
    launch();
    // The insertion announces a third item while the model still has two cities. 2 + 1 doesn't
    // match 2, so the view throws.
    EXPECT_THROW(pages().collectionView()->performBatchUpdatesCompletion(
                     [&] { pages().collectionView()->insertItemsAtIndexPaths({{0, 2}}); }),
                 KQException);
}

TEST_F(YBContainerViewControllerTests, TheTimerRestartsAnHourAfterTheLastSuccessAndSuspendStopsIt)
{
    seed(2);
    launch();
    container().cities()[1]->update();
    runUntilIdle();
    // The ten seconds separate the two successes. A timer still counting from the first one would
    // fire after 3590 more seconds, inside the 3599 that must stay quiet; counting from the
    // second, it fires at 3600.
    advance(10);
    container().cities()[0]->update();
    runUntilIdle();
    WeatherServicesTesting::clearRequests();
    advance(3599);
    EXPECT_TRUE(WeatherServicesTesting::requests().empty());
    advance(1);
    ASSERT_EQ(WeatherServicesTesting::requests().size(), 2u);  // the batch and the active city's own update
    EXPECT_EQ(WeatherServicesTesting::requests()[0], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(WeatherServicesTesting::requests()[1], std::vector<std::string>{"1"});

    container().showLocationPickerAnimated(true);
    advance(1);
    ASSERT_TRUE(container().isShowingCityPicker());
    // Suspending has to dismiss the open picker as well as drop the timer; resume() then creates a
    // timer again.
    container().suspend();
    runUntilIdle();
    EXPECT_FALSE(container().isShowingCityPicker());
    EXPECT_EQ(container().updateTimer(), nullptr);
    container().resume();
    EXPECT_NE(container().updateTimer(), nullptr);
}

TEST_F(YBContainerViewControllerTests, ALocaleChangeClearsEveryUpdateTime)
{
    seed(2);
    launch();
    // Holds the answers back for five seconds. Without the delay, runUntilIdle() could bring in
    // the new data and fill the update times again before the checks see them empty.
    WeatherServicesTesting::setDelay(5);
    ASSERT_TRUE(container().cities()[0]->updateTime());
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    runUntilIdle();
    EXPECT_FALSE(container().cities()[0]->updateTime());
    EXPECT_FALSE(container().cities()[1]->updateTime());
    advance(5);
    EXPECT_TRUE(container().cities()[0]->updateTime());
}

TEST_F(YBContainerViewControllerTests, ReachabilityLostThenFoundCatchesUpOnce)
{
    seed(1);
    launch();
    std::string host = "weather.orvane.example";
    WeatherServicesTesting::clearRequests();
    // Reachable without an earlier loss is no reason to update, so no request goes out.
    KQNetworkReachabilityTesting::setReachable(host, true);
    runUntilIdle();
    EXPECT_TRUE(WeatherServicesTesting::requests().empty());
    KQNetworkReachabilityTesting::setReachable(host, false);
    runUntilIdle();
    KQNetworkReachabilityTesting::setReachable(host, true);
    // The repeated report must not start another catch-up, which would make four requests instead
    // of two.
    KQNetworkReachabilityTesting::setReachable(host, true);
    runUntilIdle();
    EXPECT_EQ(WeatherServicesTesting::requests().size(), 2u);  // one catch-up: the batch and the active city
    // A shown picker hears of every report.
    container().showLocationPickerAnimated(false);
    runUntilIdle();
    ASSERT_TRUE(container().cityPickerViewController());
    KQNetworkReachabilityTesting::setReachable(host, false);
    runUntilIdle();
    EXPECT_FALSE(container().cityPickerViewController()->networkReachable());
    KQNetworkReachabilityTesting::setReachable(host, true);
    runUntilIdle();
    EXPECT_TRUE(container().cityPickerViewController()->networkReachable());
}
