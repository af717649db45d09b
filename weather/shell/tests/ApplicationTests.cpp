/*
 * Runs the app in a test harness and checks its launch, its reactions to settings, memory and
 * locale changes, background fetches, the named test runs it offers and the handling of local
 * weather. Tests that need saved cities seed them before launching, as the launch loads them. Most
 * then trigger one event, let the main queue run dry and compare the cities, pages, log lines or
 * recorded calls. Counts and logs are often read or cleared just before the event, so that what
 * the launch did is not mistaken for its effect.
 */
#include <cmath>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "weather/shell/YBCityPicker.h"
#include "weather/shell/tests/WeatherTestSupport.h"

namespace {

// Stands between a collection view and its delegate to see which offset changes were animated.
class ScrollWatcher : public KQObject, public UXScrollViewDelegate {
    KQ_CLASS(ScrollWatcher, KQObject)

public:
    // Saves the present delegate before taking its place; in the other order the watcher would
    // forward to itself.
    static std::shared_ptr<ScrollWatcher> watching(UXCollectionView& view)
    {
        auto watcher = std::shared_ptr<ScrollWatcher>(new ScrollWatcher());
        watcher->original_ = view.delegate();
        view.setDelegate(watcher);
        return watcher;
    }
    void scrollViewDidScroll(UXView& view) override
    {
        // Noted before forwarding, so the list holds the reported offset whatever the original
        // delegate does next.
        offsets.push_back(static_cast<UXCollectionView&>(view).contentOffset());
        if (auto* original = forward()) original->scrollViewDidScroll(view);
    }
    void scrollViewDidEndScrollingAnimation(UXView& view) override
    {
        // An offset that is in the first list but not in this one was set without animation.
        animatedEnds.push_back(static_cast<UXCollectionView&>(view).contentOffset());
        if (auto* original = forward()) original->scrollViewDidEndScrollingAnimation(view);
    }
    std::vector<GRPoint> offsets, animatedEnds;

private:
    // Null when there was no delegate or it takes no scroll events, so the callers test it first.
    UXScrollViewDelegate* forward() const { return dynamic_cast<UXScrollViewDelegate*>(original_.get()); }
    std::shared_ptr<KQObject> original_;
};

}  // namespace

class ApplicationTests : public WeatherTest {
protected:
    // Turns the callback into a return value by draining the queue. The result stays empty if the
    // completion has not run by then. The tests below take 0 as new data and 2 as failure.
    std::optional<int64_t> fetch()
    {
        std::optional<int64_t> result;
        UXApplication::sharedApplication()->_performFetch([&](int64_t value) { result = value; });
        runUntilIdle();
        return result;
    }
};

TEST_F(ApplicationTests, LaunchRunsItsStepsInOrder)
{
    seed(1);
    launch();
    // The constant is in minutes, the interval in seconds.
    EXPECT_EQ(app_->minimumBackgroundFetchInterval(), kWeatherUpdateIntervalMinutes * 60.0);
    EXPECT_TRUE(app_->receivesMemoryWarnings());
    auto texts = log().texts();
    // Gives the position of the first log line containing the text, or -1 for none.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(text) != std::string::npos) return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    // This one check against -1 is enough: a later line that is missing gives -1, which is not
    // above the position before it, and the comparison fails.
    ASSERT_GE(at("Application finished launching, current state = 1"), 0);
    EXPECT_LT(at("Application finished launching"), at("savedCities="));
    EXPECT_LT(at("savedCities="), at("COUPRA Debug: Finished Launching"));
    EXPECT_EQ(KQURLCache::sharedURLCache().memoryCapacity, 0u);
    EXPECT_EQ(KQURLCache::sharedURLCache().diskCapacity, 0u);
    EXPECT_EQ(WeatherCityUpdater::sharedCityUpdater()->trackingParameter(), "orvane_widget");
}

TEST_F(ApplicationTests, TextSizeAndReduceMotionMakeANewContainerThatReloads)
{
    seed(2);
    launch();
    auto before = app_->containerViewController();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraLarge);
    runUntilIdle();
    auto afterText = app_->containerViewController();
    EXPECT_NE(afterText, before);
    // A new container starts empty, so it must have loaded the two cities again by itself.
    EXPECT_TRUE(afterText->performedInitialCityLoad());
    EXPECT_EQ(names().size(), 2u);
    // Reduce motion also forgets the graphics quality read before it.
    KQDeviceTesting::setAnswer("WeatherGraphicsQuality", KQValue(int64_t(100)));
    WeatherClearGraphicsQualityCache();
    ASSERT_EQ(WeatherGraphicsQuality(), 100);
    // The cached quality is 100 and the device now answers 0, with no clearing in between. Reading
    // 0 at the end therefore shows that the reduce-motion change dropped the cache.
    KQDeviceTesting::setAnswer("WeatherGraphicsQuality", KQValue(int64_t(0)));
    UXAccessibilityTesting::setReduceMotionEnabled(true);
    runUntilIdle();
    EXPECT_NE(app_->containerViewController(), afterText);
    EXPECT_EQ(app_->window()->rootViewController(), app_->containerViewController());
    EXPECT_EQ(WeatherGraphicsQuality(), 0);
}

TEST_F(ApplicationTests, AMemoryWarningDropsThePooledConditionBackgrounds)
{
    seed(1);
    launch();
    auto pool = WeatherConditionBackgroundPool::sharedPool();
    // Borrowing a background and giving it back puts one in the pool, so that the zero below means
    // something.
    pool->giveBackBackground(pool->backgroundForCity(container().cities()[0]));
    ASSERT_GT(pool->_pooledCount(), 0u);
    UXApplication::sharedApplication()->_receiveMemoryWarning();
    EXPECT_EQ(pool->_pooledCount(), 0u);
}

TEST_F(ApplicationTests, TheCardListTestsOpenTheListAndTheLiveOnesSwitchLiveCardsForTheirRun)
{
    // With 0 iterations a run starts and finishes without a step, so it does not reach the list.
    struct Case {
        const char* name;
        int64_t iterations;
        bool endsOnCardList;
    } cases[] = {{"multiCityView", 0, false},
                 {"liveMultiCityView", 0, false},
                 {"flipWidget", 2, true},  // the page (2 left, even), then the list (1 left, odd)
                 {"liveWeatherOverview", 2, true}};
    for (const auto& c : cases) {
        // Seeded and launched anew for each case, so that no case starts on the page where the one
        // before ended.
        seed(2);
        launch();
        auto prefs = WeatherPreferences::sharedPreferences();
        // Switched off beforehand, so finding it off afterwards shows that a live run put it back.
        prefs->writeDefaultValueForKey(KQValue(false), "LiveWeatherCardMode");
        EXPECT_TRUE(app_->runTestOptions(c.name, KQDictionary{{KQValue("iterations"), KQValue(c.iterations)}})) << c.name;
        runUntilIdle();
        auto calls = UXApplicationTesting::harnessCalls();
        ASSERT_GE(calls.size(), 2u) << c.name;
        // Just the last two calls are compared, as those of the earlier cases may still be in the
        // record.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
                  (std::vector<std::string>{std::string("started ") + c.name, std::string("finished ") + c.name}))
            << c.name;
        EXPECT_EQ(container().isShowingCardList(), c.endsOnCardList) << c.name;
        EXPECT_EQ(app_->_testIterationCount(), 0) << c.name;
        EXPECT_FALSE(prefs->readDefaultValueForKey("LiveWeatherCardMode").boolValue()) << c.name;
    }
}

TEST_F(ApplicationTests, TheLiveOverviewScrollsTheCardListDownAndBackAnimated)
{
    seed(2);
    launch();
    // The list reconfigures its collection view as it appears: it is watched once it shows.
    container().showCardListFromCityAtIndexAnimatedCompletion(0, false, {});
    runUntilIdle();
    ASSERT_TRUE(container().isShowingCardList());
    auto list = container().cardController()->collectionView();
    ASSERT_NE(list, nullptr);
    auto watcher = ScrollWatcher::watching(*list);
    EXPECT_TRUE(app_->runTestOptions("liveWeatherOverview", KQDictionary{{KQValue("iterations"), KQValue(int64_t{3})}}));
    runUntilIdle();
    // Down while the iterations left are odd, back to the top while even; each move animated.
    const std::vector<GRPoint> moves{{0, 500}, {0, 0}, {0, 500}};
    // Three iterations give three moves: 500 with 3 left, 0 with 2 left, 500 with 1 left. Equal
    // lists mean that no move was a plain jump.
    EXPECT_EQ(watcher->offsets, moves);
    EXPECT_EQ(watcher->animatedEnds, moves);
}

TEST_F(ApplicationTests, TheFirstActivationHappensOnce)
{
    seed(1);
    launch();
    // Drops the requests made by the launch, so any found later come from the second activation.
    WeatherServicesTesting::clearRequests();
    UXApplication::sharedApplication()->_resignActive();
    UXApplication::sharedApplication()->_becomeActive();
    runUntilIdle();
    // Only the first activation asks for the failed cities on the next turn.
    EXPECT_TRUE(WeatherServicesTesting::requests().empty());
    EXPECT_EQ(WeatherPreferences::sharedPreferences()->syncDelegate(), app_);
}

TEST_F(ApplicationTests, OnlyAnotherProcessesPreferencePostReloads)
{
    seed(2);
    launch();
    // Z is written straight to the stored preferences, so the app learns of it only through a
    // post.
    KQArray one;
    one.add(record("Z", "26"));
    KQPreferences::sharedInstance()->setValueForKey(kWeatherPreferencesDomain, "Cities", one);
    // Sent under the app's own process name. The two cities stay, although the stored list already
    // differs.
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
        kWeatherPrefGroupPrefsDidUpdate, KQDistributedNotificationCenter::processName());
    runUntilIdle();
    EXPECT_EQ(names().size(), 2u);
    KQDistributedNotificationTesting::postFromProcess(kWeatherPrefGroupPrefsDidUpdate, "skyzizazisettings");
    EXPECT_EQ(names().size(), 2u);  // on the main queue, later
    runUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"Z"});
}

TEST_F(ApplicationTests, FetchIsNewDataOnlyWhenBothUpdatesSucceedWithACity)
{
    seed(2);
    launch();
    // Local weather is not authorised: the local update fails with 3.
    EXPECT_EQ(fetch(), 2);
    // Both halves ran to their end and were logged, even though one of them failed.
    EXPECT_TRUE(log().containsLine("COUPRA Debug: User Cities Returned (A, B)"));
    EXPECT_TRUE(log().contains("COUPRA Debug: Local Returned"));
}

TEST_F(ApplicationTests, FetchWithoutCitiesFailsAndWithAuthorisedFreshLocalDataSucceeds)
{
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    launch();
    EXPECT_EQ(fetch(), 2);  // no user city
    seed(1);
    // The city was seeded after the launch, so the controllers are set up again to load it.
    app_->setupViewControllers();
    runUntilIdle();
    // Registered before the place is delivered, and keyed by coordinates with two decimals: 51.5
    // is looked up as 51.50.
    WeatherServicesTesting::setAnswer("51.50,-0.12", {});
    KQLocationTesting::deliverLocation(51.5, -0.12);
    runUntilIdle();
    // The fetch can succeed only with a current local city, so that is made sure of first.
    ASSERT_TRUE(WeatherLocationUpdater::sharedLocationUpdater()->currentCity());
    EXPECT_EQ(fetch(), 0);
}

TEST_F(ApplicationTests, SwitchCitiesWalksTheCitiesBackAndForth)
{
    seed(2);
    launch();
    // Five steps with two cities ask for position 2, one past the end; its direction is recorded
    // all the same.
    EXPECT_TRUE(app_->runTestOptions("switchCities", KQDictionary{{KQValue("iterations"), KQValue(int64_t{5})}}));
    // Positions 1, 2, 1, 0, 1: a slide to the left whenever the step is negative.
    EXPECT_EQ(pages()._slides(), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(UXApplicationTesting::harnessCalls(), (std::vector<std::string>{"started switchCities", "finished switchCities"}));
    // An unknown name is refused.
    EXPECT_FALSE(app_->runTestOptions("unknownTest", {}));
}

TEST_F(ApplicationTests, SwitchCitiesLetsTheSlideMoveThePagesInItsTwoStages)
{
    seed(2);
    launch();
    auto& collection = *pages().collectionView();
    // Queued before the slide's own stages: it sees the pages between the two.
    std::optional<GRPoint> between;
    // 99 is no valid page here, so a block that did not run cannot pass for page 0.
    uint64_t activeBetween = 99;
    // The main queue runs blocks in order. Queued first, this one runs after the slide's immediate
    // move and before its queued stage.
    KQQueue::main()->async([&] {
        between = collection.contentOffset();
        activeBetween = pages().activeCityIndex();
    });
    EXPECT_TRUE(app_->runTestOptions("switchCities", KQDictionary{{KQValue("iterations"), KQValue(int64_t{2})}}));
    // Checked without draining the queue, so the block must have run inside the call above.
    ASSERT_TRUE(between.has_value());
    // The first stage moves 55 percent of a page: 375 * 0.55 is 206.25, rounded down to 206. The
    // active city has not changed yet.
    EXPECT_EQ(*between, (GRPoint{std::floor(375 * 0.55), 0}));
    EXPECT_EQ(activeBetween, 0u);
    // The second step asks to slide past the last page, which stays where it is.
    EXPECT_EQ(collection.contentOffset(), (GRPoint{375, 0}));
    EXPECT_EQ(pages().activeCityIndex(), 1u);
}

TEST_F(ApplicationTests, TheLaunchImageSnapshotTakesTheKeyboardDownAtOnce)
{
    seed(1);
    launch();
    container().showLocationPickerAnimated(true);
    advance(1);
    auto picker = container().cityPickerViewController();
    ASSERT_NE(picker, nullptr);
    // The keyboard must really be up first, or its absence later would show nothing.
    ASSERT_TRUE(picker->searchField()->isFirstResponder());
    ASSERT_TRUE(picker->keyboardShowing());
    // Forgets the animations of the opening picker, so those found at the end could only come from
    // the snapshot call.
    UXAnimationTesting::clearRecords();
    app_->prepareForDefaultImageSnapshotForScreen(*UXScreen::mainScreen());
    EXPECT_EQ(app_->window()->firstResponder(), nullptr);
    EXPECT_FALSE(picker->keyboardShowing());
    // Drained before the last check, so that an animation started late would be caught too.
    runUntilIdle();
    EXPECT_TRUE(UXAnimationTesting::records().empty());
}

TEST_F(ApplicationTests, AConditionTestForcesItsCodeOnTheFirstPageThenTimesItself)
{
    // The number at the end of the name is the condition code, and an N before it forces night:
    // "Condition-N12" gives 12 at night, "RainCondition-30" gives 30 without it.
    struct Case {
        const char* name;
        int64_t code;
        bool night;
    } cases[] = {{"Condition-N12", 12, true}, {"RainCondition-30", 30, false}};
    for (const auto& c : cases) {
        // Starts on the second page, so that index 0 below shows the test moved to the first.
        seed(2, 1);
        launch();
        // Scheduled, then answered by the toolkit's own entry (no harness here).
        EXPECT_FALSE(app_->runTestOptions(c.name, {}));
        EXPECT_EQ(pages().activeCityIndex(), 0u) << c.name;
        // The forced code is looked for on the middle one of the three layers.
        const auto layers = pages().conditionBackgroundView()->conditions();
        ASSERT_EQ(layers.size(), 3u);
        EXPECT_EQ(layers[1]->condition(), c.code) << c.name;
        EXPECT_EQ(layers[1]->forcesNight(), c.night) << c.name;
        auto calls = UXApplicationTesting::harnessCalls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
                  (std::vector<std::string>{std::string("started ") + c.name, std::string("finished ") + c.name}));
    }
}

TEST_F(ApplicationTests, TheFreshnessCheckDropsAFixWithin500Metres)
{
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    WeatherServicesTesting::setAnswer("51.50,-0.12", {});
    launch();
    KQLocationTesting::deliverLocation(51.5, -0.12);
    runUntilIdle();
    auto local = container().displayedLocalWeatherCity();
    ASSERT_NE(local, nullptr);
    // Gives the shown city a present-time fix at the same point, from which the next two fixes are
    // measured.
    local->setLocation(KQLocation::initWithCoordinate({51.5, -0.12}, 0, 5, 3, KQDate::now()));
    auto updater = WeatherLocationUpdater::sharedLocationUpdater();
    // The requests made so far; the checks below look at what is added.
    size_t asked = updater->_requests().size();

    app_->checkIfNeedsToUpdate();
    runUntilIdle();
    ASSERT_TRUE(app_->stopUpdateIfNeeded());
    // Dividing metres by 111195 gives degrees of latitude: 100 metres are about 0.0009 degrees.
    // That is under 500 metres, so no request may follow.
    KQLocationTesting::deliverLocation(51.5 + 100 / 111195.0, -0.12);
    runUntilIdle();
    EXPECT_EQ(updater->_requests().size(), asked);
    EXPECT_TRUE(log().contains("Drop this location update because the user has not moved over 500m"));

    // The check is started again for the second fix, which lies 600 metres away and must cause
    // exactly one more request.
    app_->checkIfNeedsToUpdate();
    runUntilIdle();
    KQLocationTesting::deliverLocation(51.5 + 600 / 111195.0, -0.12);
    runUntilIdle();
    EXPECT_EQ(updater->_requests().size(), asked + 1);
    EXPECT_EQ(container().displayedLocalWeatherCity(), local);  // the shown City object stays
}

TEST_F(ApplicationTests, LocalWeatherOnWithAFullListInsertsFirstDropsLastAndRestoresTheActiveCity)
{
    // A full list with the fourth city active, so there is no room for the local city.
    seed(static_cast<int>(kMaxAllowedCitiesCount), 3);
    launch();
    auto active = pages().activeCity();
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    runUntilIdle();
    // The size is unchanged: one city came in at the front, so one had to go at the end.
    ASSERT_EQ(static_cast<int64_t>(container().cities().size()), kMaxAllowedCitiesCount);
    EXPECT_TRUE(container().cities()[0]->isLocalWeatherCity());
    EXPECT_EQ(container().cities()[1]->name(), "A");
    // Compared by object, not index, because the insertion moved the city from position 3 to 4.
    EXPECT_EQ(pages().activeCity(), active);

    // Counted before the switch-off, so that the post examined below is known to be a new one.
    auto posts = KQDistributedNotificationTesting::posts().size();
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::Denied);
    runUntilIdle();
    EXPECT_FALSE(container().cities()[0]->isLocalWeatherCity());
    // Asserted first, as back() on an empty list is undefined.
    ASSERT_GT(KQDistributedNotificationTesting::posts().size(), posts);
    EXPECT_EQ(KQDistributedNotificationTesting::posts().back(),
              std::string(kWeatherPrefAppToPrefsDidUpdate) + " " + KQDistributedNotificationCenter::processName());
    // The saved list must lose the local city too, not just the one on screen.
    EXPECT_FALSE(saved()[0]->isLocalWeatherCity());
}

TEST_F(ApplicationTests, TheLocalFetchFailsWith3WhenNotAuthorisedAnd4WithoutAPlace)
{
    launch();
    KQErrorRef error;
    container().updateLocalCityWithCompletion([&](const KQErrorRef& e) { error = e; });
    // Checked without draining the queue: the completion has to be called before the update
    // returns.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 3);
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    runUntilIdle();
    // Cleared, so the second check cannot pass on the first error.
    error = nullptr;
    container().updateLocalCityWithCompletion([&](const KQErrorRef& e) { error = e; });
    ASSERT_TRUE(error);
    // Authorised by now, but no place was ever delivered, hence the other code.
    EXPECT_EQ(error->code(), 4);
}

TEST_F(ApplicationTests, TheTrackingStatusIsUpdatedOnTheMainQueue)
{
    launch();
    // Starts with tracking neither ready nor active, so that the update has something to change.
    WeatherLocationManager::sharedWeatherLocationManager()->setLocationTrackingReadyActivelyTrackingWatchExtension(false, false, false);
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    // Switched off by hand after authorisation; the check that follows must switch it on again.
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(false);
    app_->checkIfNeedsToUpdate();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Location tracking not ready"));
    EXPECT_TRUE(WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled());
    EXPECT_TRUE(WeatherLocationManager::sharedWeatherLocationManager()->isLocationTrackingActive());
}

TEST_F(ApplicationTests, AFirstUndeterminedCallbackAsksAndWithNoCityOpensThePicker)
{
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::NotDetermined);
    KQLocationTesting::setAuthorizationRequestAnswer(std::nullopt);  // the user has not answered yet
    launch();
    // The user is asked exactly once in the whole launch.
    EXPECT_EQ(KQLocationTesting::authorizationRequestCount(), 1);
    advance(1);  // the list first, then the picker
    EXPECT_TRUE(container().isShowingCityPicker());
    // Without an answer from the user, local weather stays off.
    EXPECT_FALSE(WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled());
}

TEST_F(ApplicationTests, ALocaleThatStaysTheSameForWeatherChangesNothing)
{
    seed(1);
    launch();
    int resets = WeatherPreferences::sharedPreferences()->_localeResets();
    // Called with the locale unchanged, this must not add to the count.
    app_->resetLocale();
    EXPECT_EQ(WeatherPreferences::sharedPreferences()->_localeResets(), resets);
    // A real change must reset exactly once. The test does not call resetLocale() here, so the app
    // has to notice the change itself.
    KQLocale::setCurrentLocaleIdentifier("fr_FR");
    runUntilIdle();
    EXPECT_EQ(WeatherPreferences::sharedPreferences()->_localeResets(), resets + 1);
}
