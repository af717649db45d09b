// The route and weather row of the workout detail, and the page that
// explains a missing heart-rate chart with its help-article link.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include "fitness/shell/FitnessShareImages.h"
#include "fitness/tests/FitnessPresenter.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYNoHeartRateDataViewController.h"
#include "fitness/workouts/QYWorkoutDetailMapAndWeatherTableViewCell.h"
#include "platform/kits/weather/WeatherImageLoader.h"
#include "platform/kits/weather/WeatherImages.h"
#include "platform/stores/health/XJWorkoutMetadata.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Holds one row cell on a wide screen, together with builders for the two inputs that decide which
// blocks it shows: a workout's weather metadata and a list of route locations.
class RouteWeatherTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        // A width of 375 counts as wide, which puts the second column at 168, the weather block's
        // place beside a map.
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // The weather texts are patterns from the bundle's string table, so the tests install
        // their own and can expect "Humidity " and the degree sign. A failed assertion in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(installFitnessTestBundle(
            root(), {{"Localizable", KQDictionary{{"WEATHER_TEMP", "%@°"}, {"WEATHER_HUMIDITY", "Humidity %@"}}}}));
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        cell = QYWorkoutDetailMapAndWeatherTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "route");
    }
    // Only the metadata varies: type, start and length stay the same, and the remaining details
    // are null or absent.
    static XJWorkoutRef workout(KQDictionary metadata) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(kStart), KQDate(kStart + 1800), {}, {},
                                                                  {nullptr, std::move(metadata), nullptr, std::nullopt});
    }
    // With neither flag the result is an empty dictionary, a workout without weather. The
    // temperature is stored as a quantity with its unit, the place as two plain numbers that are
    // set together.
    static KQDictionary weather(bool temperature, bool place = false) {
        KQDictionary metadata;
        if (temperature)
            metadata.set(XJMetadataKeyWeatherTemperature, KQValue(XJQuantity::quantityWithUnitDoubleValue(XJUnit::degreeFahrenheitUnit(), 68.25)));
        if (place) {
            metadata.set(_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85);
            metadata.set(_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude, 2.35);
        }
        return metadata;
    }
    // Locations lie 0.001 degrees of latitude and one second apart, so a count of 2 or more makes
    // a real line and 0 makes empty readings. Whether they are smoothed is set by hand, as nothing
    // here processes them.
    static XJLocationReadingsRef readings(size_t count, bool smoothed = false) {
        std::vector<XJRouteLocation> locations;
        for (size_t i = 0; i < count; ++i) locations.push_back({48.0 + 0.001 * double(i), 2.0, 0, KQDate(kStart + double(i))});
        auto made = XJLocationReadings::initWithLocationsWorkout(std::move(locations), nullptr);
        made->setReadingsAreSmoothed(smoothed);
        return made;
    }
    // The constant of the leading constraint of `view` among the row's current ones.
    std::optional<double> leadingOf(const std::shared_ptr<UXView>& view) const {
        // Views are matched by identity. No match gives an empty optional, which differs from any
        // expected number, so a missing constraint fails the comparison instead of passing as 0.
        for (const auto& c : cell->currentConstraints())
            if (c->firstAnchor().item() == view && c->firstAnchor().attribute() == UXLayoutAttribute::Leading) return c->constant();
        return std::nullopt;
    }

    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<QYWorkoutDetailMapAndWeatherTableViewCell> cell;
};

TEST_F(RouteWeatherTest, BlocksExistWithTheirDataAndALoneBlockTakesTheLeftPlace) {
    EXPECT_EQ(QYWorkoutDetailMapAndWeatherTableViewCell::preferredHeightForWorkout(nullptr), 180);
    struct Case {
        const char* what;
        bool route, temperature;
        std::optional<double> mapLeading, weatherLeading;
        bool separatorHidden;
        size_t constraints;
    };
    // The constraint counts add up: 5 belong to the row itself and each block brings 4, so one
    // block makes 9 and both make 13. A block on its own stands at 15; beside a map the weather
    // moves to 168.
    const Case cases[] = {
        {"both", true, true, 15, 168, false, 13},
        {"route only", true, false, 15, std::nullopt, false, 9},
        {"weather only", false, true, std::nullopt, 15, false, 9},
        {"neither", false, false, std::nullopt, std::nullopt, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh cell for each case, because later readings without locations don't take a map
        // away: a reused cell would carry the route of the first case into "weather only".
        cell = QYWorkoutDetailMapAndWeatherTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "route");
        cell->setWeatherForWorkoutFormattingManager(workout(weather(c.temperature)), formatting);
        // The route comes after the weather. In the first case the weather block is therefore made
        // while it is alone, and has to give up the left place once the map arrives.
        if (c.route) cell->setLocationReadings(readings(3));
        EXPECT_EQ(cell->mapView() != nullptr, c.route);
        EXPECT_EQ(cell->weatherView() != nullptr, c.temperature);
        if (c.route) { EXPECT_EQ(leadingOf(cell->mapView()), c.mapLeading); }
        if (c.temperature) { EXPECT_EQ(leadingOf(cell->weatherView()), c.weatherLeading); }
        EXPECT_EQ(cell->separatorView()->isHidden(), c.separatorHidden);
        EXPECT_EQ(cell->currentConstraints().size(), c.constraints);
    }
    // Humidity and a condition without a temperature show no weather block; one that goes drops the block.
    cell->setWeatherForWorkoutFormattingManager(workout(weather(true)), formatting);
    // This goes on with the cell of the last case, which has neither block, so the weather block
    // must have been made by the call above.
    ASSERT_TRUE(cell->weatherView());
    cell->setWeatherForWorkoutFormattingManager(
        workout({{XJMetadataKeyWeatherHumidity, KQValue(XJQuantity::quantityWithUnitDoubleValue(XJUnit::percentUnit(), 40))}}), formatting);
    EXPECT_FALSE(cell->weatherView());
}

TEST_F(RouteWeatherTest, TheMapBlockComesWithTheFirstRouteAndLaterEmptyReadingsAreIgnored) {
    // Before any route, readings without locations make no map block.
    cell->setLocationReadings(readings(0));
    EXPECT_FALSE(cell->mapView());
    auto first = readings(2);
    cell->setLocationReadings(first);
    auto map = cell->mapView();
    ASSERT_TRUE(map);
    cell->setLocationReadings(readings(0));
    // The same view object and the same readings are still there: the empty readings were dropped
    // as a whole, not stored beside the old map.
    EXPECT_EQ(cell->mapView(), map);
    EXPECT_EQ(cell->locationReadings(), first);
    // One request in all, so the ignored readings didn't ask for another snapshot.
    ASSERT_EQ(map->generator()->_snapshotRequests().size(), 1u);
    EXPECT_EQ(map->generator()->_snapshotRequests()[0].size, (GRSize{100, 100}));
    EXPECT_EQ(map->generator()->_snapshotRequests()[0].lineWidth, 3);
}

TEST_F(RouteWeatherTest, TheSnapshotIsDimmedWithASpinnerOnlyWhileUnsmoothedReadingsProcess) {
    struct Case {
        const char* what;
        size_t count;
        bool smoothed;
        double alpha;
        bool spinning;
    };
    // A single location is no route to process, so it is shown undimmed even though it isn't
    // smoothed. The last two cases have equal counts and differ in the flag alone, which shows
    // that the flag decides.
    const Case cases[] = {
        {"one location", 1, false, 1.0, false},
        {"unsmoothed route", 5, false, 0.25, true},
        {"smoothed route", 5, true, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto map = _QYWorkoutDetailMapView::initWithFrame({});
        EXPECT_EQ(map->mapImageButton()->alpha(), 0.25) << "dimmed until a snapshot arrives";
        map->updateMapButtonWithLocationReadings(readings(c.count, c.smoothed));
        EXPECT_FALSE(map->mapImageButton()->imageForState(UXControlState::Normal)) << "the snapshot comes on the main queue";
        // Runs the queued snapshot answer. The image and the final dimming are read after this,
        // since before it the button has no image.
        runUntilIdle();
        EXPECT_TRUE(map->mapImageButton()->imageForState(UXControlState::Normal));
        EXPECT_EQ(map->mapImageButton()->alpha(), c.alpha);
        EXPECT_EQ(map->spinner()->isAnimating(), c.spinning);
    }
}

TEST_F(RouteWeatherTest, WeatherTextsAndTheConditionImage) {
    auto view = _QYWorkoutDetailWeatherView::initWithFrame({});
    auto fahrenheit = XJQuantity::quantityWithUnitDoubleValue(XJUnit::degreeFahrenheitUnit(), 68.25);
    auto humidity = XJQuantity::quantityWithUnitDoubleValue(XJUnit::percentUnit(), 45);
    // The humidity is 45 in percent units while the percent formatter takes a fraction, so the
    // view has to turn 45 into 0.45.
    view->setTemperatureHumidityWeatherConditionFormattingManager(fahrenheit, humidity, 30, *formatting);
    EXPECT_EQ(view->temperatureLabel()->text(), KVUIFormattingManager::stringWithNumberDecimalPrecision(68.25, 1) + "°");
    EXPECT_EQ(view->humidityLabel()->text(), "Humidity " + manager->percentStringWithNumber(0.45));
    EXPECT_EQ(view->weatherConditionImageView()->image(), WeatherImageLoader::conditionImageWithConditionIndex(30));
    EXPECT_TRUE(view->weatherConditionImageView()->image());

    // A temperature kept in another unit reads in the store's weather unit all the same.
    view->setTemperatureHumidityWeatherConditionFormattingManager(XJQuantity::quantityWithUnitDoubleValue(XJUnit::degreeCelsiusUnit(), 20),
                                                                 humidity, 30, *formatting);
    EXPECT_EQ(_XJWeatherTemperatureUnit(), XJUnit::degreeFahrenheitUnit());
    EXPECT_EQ(view->temperatureLabel()->text(), KVUIFormattingManager::stringWithNumberDecimalPrecision(68, 1) + "°");

    // The view was filled before, so this also checks that old values are cleared. A missing
    // temperature still goes through the pattern and reads "--" with the degree sign, while a
    // missing humidity leaves no text at all.
    view->setTemperatureHumidityWeatherConditionFormattingManager(nullptr, nullptr, kWeatherNoConditionIndex, *formatting);
    EXPECT_EQ(view->temperatureLabel()->text(), "--°");
    EXPECT_EQ(view->humidityLabel()->text(), std::nullopt);
    EXPECT_FALSE(view->weatherConditionImageView()->image());
    EXPECT_FALSE(WeatherImageLoader::conditionImageWithConditionIndex(kWeatherNoConditionIndex));
}

TEST_F(RouteWeatherTest, TheLogoOpensTheWeatherAppAtThePlaceElseTheAttributionPage) {
    // The same row is set up twice, with and without a place, and tapped after each. The second
    // set-up must clear the remembered place, or the second tap would open the weather app again.
    cell->setWeatherForWorkoutFormattingManager(workout(weather(true, true)), formatting);
    ASSERT_TRUE(cell->weatherView());
    ASSERT_TRUE(cell->weatherView()->weatherLocation());
    cell->weatherView()->dataProviderLogoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    cell->setWeatherForWorkoutFormattingManager(workout(weather(true)), formatting);
    EXPECT_FALSE(cell->weatherView()->weatherLocation());
    cell->weatherView()->dataProviderLogoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    auto opened = UXApplicationTesting::openedURLs();
    // The opened addresses gather in the order of the taps, so index 0 belongs to the workout with
    // a place and index 1 to the one without.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], WeatherAppURLForLocationDestinationShowHourlyWeatherOnly(48.85, 2.35, 0, false)->absoluteString());
    EXPECT_EQ(opened[1], WeatherAttributionURLForTrafficParameter("widget").absoluteString());
}

TEST_F(RouteWeatherTest, AMapTapPushesTheRoutePageWithTitleShareTextAndExcludedTypes) {
    // Keeps the pushed pages for inspection. Presenting does nothing here, so a page that was
    // presented instead of pushed would fail the count below.
    struct Navigator : QYWorkoutDetailNavigationDelegate {
        std::vector<std::shared_ptr<UXViewController>> pushed;
        void pushViewController(std::shared_ptr<UXViewController> controller) override { pushed.push_back(std::move(controller)); }
        void presentViewController(std::shared_ptr<UXViewController>) override {}
    };
    auto navigator = std::make_shared<Navigator>();
    auto run = workout({});
    // Without metadata this makes no weather block, but it hands the cell the run and the
    // formatting manager. The route below names the same run.
    cell->setWeatherForWorkoutFormattingManager(run, formatting);
    cell->setNavigationDelegate(navigator);
    auto route = XJLocationReadings::initWithLocationsWorkout({{48, 2, 0, KQDate(kStart)}, {48.1, 2, 0, KQDate(kStart + 9)}}, run);
    cell->setLocationReadings(route);
    cell->mapView()->mapImageButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    ASSERT_EQ(navigator->pushed.size(), 1u);
    auto page = kq::as<XJWorkoutRouteViewController>(navigator->pushed[0]);
    ASSERT_TRUE(page);
    // Compares the object itself: the page works on the readings the row was given, not on a copy.
    EXPECT_EQ(page->locationReadings(), route);
    auto description = formatting->formattedDescriptionForWorkoutContext(*run, QYDayViewDisplayContext);
    // A workout without a description gives an empty title, so both outcomes are covered.
    EXPECT_EQ(page->routeTitle(), description ? description->string() : "");
    EXPECT_TRUE(page->sharingEnabled());
    EXPECT_EQ(page->shareText(), formatting->shareTextForWorkout(*run));
    EXPECT_EQ(page->excludedActivityTypes(), ShareSheetExcludedActivityTypes());
}

// Gets the page the way the app does, through its navigation controller, and keeps both: the link
// tests use the page alone, the dismissal test presents the controller.
class NoHeartRatePageTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // A locale other than en_US, so that the step to the English article can be seen in the
        // address.
        KQLocale::setCurrentLocaleIdentifier("fr_FR");
        // Host and article are static and outlive a test. They are put back before each one
        // because the address test replaces them.
        QYNoHeartRateDataViewController::_setKnowledgeBaseHostArticle(QYNoHeartRateDataViewController::kDefaultKnowledgeBaseHost,
                                                                     QYNoHeartRateDataViewController::kDefaultKnowledgeBaseArticle);
        navigation = QYNoHeartRateDataViewController::heartRateModalNavigationController();
        page = kq::as<QYNoHeartRateDataViewController>(navigation->topViewController());
        // The tests use the button and labels without presenting the page, so its view is loaded
        // here.
        page->loadViewIfNeeded();
    }
    // A refused address comes back as null and is written as "none", so that both outcomes compare
    // as strings.
    static std::string address(const std::string& locale) {
        auto url = QYNoHeartRateDataViewController::_constructKBURLWithLocale(*KQLocale::localeWithIdentifier(locale));
        return url ? url->absoluteString() : "none";
    }
    // Built from the default host and article, so it matches only while those are in force.
    static std::string article(const std::string& segment) {
        return std::string("https://") + QYNoHeartRateDataViewController::kDefaultKnowledgeBaseHost + "/" + segment + "/" +
               QYNoHeartRateDataViewController::kDefaultKnowledgeBaseArticle;
    }
    // Counts error lines whose whole text matches; a longer line that merely contains the text
    // doesn't count. The cast is needed because the log is reached through a method that isn't
    // const.
    size_t failures(const std::string& text) const {
        size_t count = 0;
        for (const auto& line : const_cast<NoHeartRatePageTest*>(this)->log().lines())
            if (line.level == KQLogLevel::Error && line.fullText == text) ++count;
        return count;
    }
    void tap() { page->linkButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }

    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<QYNoHeartRateDataViewController> page;
};

TEST_F(NoHeartRatePageTest, TheArticleAddressTakesALowerCaseLanguageRegionSegmentOnly) {
    EXPECT_EQ(address("pt_BR"), article("pt-br"));
    EXPECT_EQ(address("en_US"), article("en-us"));
    // The slash becomes %2F, each dot %2E and the question mark %3F, so the whole input stays one
    // path segment. Encoding the dots matters because a segment of two dots would mean the parent
    // folder.
    EXPECT_EQ(address("x/../y?z"), article("x%2F%2E%2E%2Fy%3Fz")) << "the segment cannot change the path or add a query";
    QYNoHeartRateDataViewController::_setKnowledgeBaseHostArticle("evil.example/path", "article");
    EXPECT_EQ(address("en_US"), "none") << "only a plain host";
    // The host is a plain one again, so the refusal can come from the article name alone.
    QYNoHeartRateDataViewController::_setKnowledgeBaseHostArticle("support.orvane.example", "../other");
    EXPECT_EQ(address("en_US"), "none") << "only a plain article name";
}

TEST_F(NoHeartRatePageTest, EveryFailureIsRetriedTwiceWithTheLocaleThenOnceWithEnglish) {
    // Three scripted failures cover the whole chain: tries 1 and 2 use the current locale, try 3
    // uses English.
    UXApplicationTesting::scriptOpenURLResults({false, false, false});
    tap();
    // The count goes up before the result is known, so it is already 1 while the first open is
    // pending.
    EXPECT_EQ(page->urlRetryCount(), 1) << "counted as the open starts";
    // One tap is enough for all three tries: each failure starts the next until the last gives up.
    runUntilIdle();
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{article("fr-fr"), article("fr-fr"), article("en-us")}));
    EXPECT_EQ(failures("Failed to open knowledge base URL for no-heart-rate view with current locale."), 2u);
    EXPECT_EQ(failures("Failed to open knowledge base URL for no-heart-rate view with en_US locale. Giving up."), 1u);
    // The count stops at 3, and no fourth address was opened above.
    EXPECT_EQ(page->urlRetryCount(), 3);
}

TEST_F(NoHeartRatePageTest, AfterTwoOpenedLinksTheNextGoesStraightToEnglish) {
    // Each open is run to its end before the next tap, so the three are separate uses of the link
    // and not retries.
    tap();
    runUntilIdle();
    tap();
    runUntilIdle();
    tap();
    runUntilIdle();
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{article("fr-fr"), article("fr-fr"), article("en-us")}));
    // No failure was logged, so the count alone caused the switch to English: a successful open
    // counts as a try too and doesn't reset it.
    EXPECT_EQ(failures("Failed to open knowledge base URL for no-heart-rate view with current locale."), 0u);
}

TEST_F(NoHeartRatePageTest, EachPresentationStartsAtZeroAndDoneDismissesTheNavigationController) {
    // A high count on the first page would show up in the second if the two shared the number or
    // the controller were reused.
    page->setUrlRetryCount(5);
    auto fresh = kq::as<QYNoHeartRateDataViewController>(QYNoHeartRateDataViewController::heartRateModalNavigationController()->topViewController());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, page);
    EXPECT_EQ(fresh->urlRetryCount(), 0);
    // The title is the title-2 style's own size, bold.
    EXPECT_EQ(page->titleLabel()->font()->pointSize(), UXFont::pointSizeForTextStyle(UXFontTextStyleTitle2));
    // Makes the size check above meaningful, since it would prove little if both styles had the
    // same size.
    EXPECT_NE(page->titleLabel()->font()->pointSize(), UXFont::pointSizeForTextStyle(UXFontTextStyleBody));
    EXPECT_TRUE(page->titleLabel()->font()->fontDescriptor().symbolicTraits & UXFontDescriptorTraitBold);

    auto host = makeFitnessPresenter();
    auto presenter = host.controller;
    // Presents the navigation controller, not the page inside it, because Done has to dismiss the
    // whole stack.
    presenter->presentViewControllerAnimatedCompletion(navigation, false, {});
    runUntilIdle();
    ASSERT_EQ(presenter->presentedViewController(), navigation);
    ASSERT_TRUE(page->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Done);
    page->navigationItem()->rightBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController());
}

}  // namespace
