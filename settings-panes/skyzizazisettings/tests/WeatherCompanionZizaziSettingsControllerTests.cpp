/*
 * Checks the weather pane and its city chooser end to end: rows and marks with and without
 * location access, the effects of a new choice, and reloads on notifications. The fixture saves a
 * small city list and puts the pane in a navigation controller. The tests tap rows through
 * UXTestDriver and call runUntilIdle so that queued work has run before its results are checked.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/skyzizazisettings/WeatherCompanionZizaziSettingsController.h"

namespace {

class WeatherPaneTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QEJTesting::installWatchCopy();
        // The main bundle is set before the pane is made, so that the localized texts the tests
        // expect can be found.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_WEATHER_PANE_BUNDLE));
        CityList saved;
        for (const auto& [name, id] : std::vector<std::pair<std::string, std::string>>{{"Oslo", "oslo"}, {"Lima", "lima"}}) {
            auto city = City::initWithNameLatitudeLongitude(name, 1, 2);
            // Identifiers are set by hand because the selection is stored and matched by
            // identifier.
            city->setLocationID(id);
            saved.push_back(city);
        }
        // The weather framework's own current-location entry: never offered by the pane.
        auto local = City::initWithNameLatitudeLongitude("Here (framework)", 3, 4);
        local->setLocationID("here");
        local->setIsLocalWeatherCity(true);
        // Placed between Oslo and Lima, so the filter is tested on an entry inside the list and
        // the order of the others can be checked.
        saved.insert(saved.begin() + 1, local);
        WeatherPreferences::sharedPreferences()->saveToDiskWithCitiesActiveCity(saved, 0);
        pane = WeatherCompanionZizaziSettingsController::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
    }
    void authorize(bool authorized) {
        KQLocationTesting::setAuthorizationStatus(authorized ? KQAuthorizationStatus::AuthorizedWhenInUse
                                                             : KQAuthorizationStatus::Denied);
    }
    std::shared_ptr<ZizaziSettingsCityChooserController> openChooser() {
        // The city row is the pane's last, whatever comes before it.
        auto row = pane->specifiers().back();
        EXPECT_TRUE(UXTestDriver::selectRow(*pane->table(), *pane->indexPathForSpecifier(row)));
        runUntilIdle();
        return kq::as<ZizaziSettingsCityChooserController>(navigation->topViewController());
    }
    static std::vector<std::string> names(XTListController& page) {
        std::vector<std::string> out;
        for (const auto& r : page.specifiers()) out.push_back(r->name());
        return out;
    }
    static std::string marked(XTListController& page) {
        // An empty page gives "", while a page whose group has no checked row gives "(none)".
        if (page.specifiers().empty()) return "";
        auto row = page.specifierAtIndex(0)->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
        return row ? row->name() : "(none)";
    }
    std::vector<std::string> distributed;
    // The observer captures this, so a test must remove it by the returned token before the
    // fixture is gone.
    uint64_t watchPosts(const char* name) {
        return KQDistributedNotificationCenter::defaultCenter().addObserver(
            name, std::nullopt, KQNotificationSuspensionBehavior::DeliverImmediately, nullptr,
            [this](const KQDistributedNotification& n) { distributed.push_back(n.name); });
    }

    std::shared_ptr<WeatherCompanionZizaziSettingsController> pane;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(WeatherPaneTest, TheCurrentLocationLeadsWhileAuthorizedElseTheFirstSavedCityShows) {
    authorize(true);
    EXPECT_EQ(pane->defaultCity(nullptr), "Current Location");
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(names(*chooser), (std::vector<std::string>{"Default City", "Current Location", "Oslo", "Lima"}));
    EXPECT_EQ(marked(*chooser), "Current Location");
    EXPECT_EQ(chooser->navigationItem()->title(), "Default City");

    authorize(false);
    // The chooser keeps its built rows and does not watch the authorization, so the change shows
    // only after an explicit reload. The pane's defaultCity needs none, as it works out the city
    // on each call.
    chooser->reloadSpecifiers();
    EXPECT_EQ(names(*chooser), (std::vector<std::string>{"Default City", "Oslo", "Lima"}));
    EXPECT_EQ(marked(*chooser), "(none)");
    EXPECT_EQ(pane->defaultCity(nullptr), "Oslo");
    EXPECT_EQ(pane->localizedPaneTitle(), "Weather");
    EXPECT_EQ(pane->specifiers()[0]->propertyForKey(XTFooterTextGroupKey), KQValue("Your watch shows up to 20 cities from your phone."));
    EXPECT_EQ(pane->specifiers()[1]->propertyForKey(XTFooterTextGroupKey), KQValue("The city your watch shows first."));
}

TEST_F(WeatherPaneTest, ANewChoiceIsStoredPushedAndAnnouncedAndTheMarkedOneChangesNothing) {
    authorize(true);
    auto toApp = watchPosts(kWeatherPrefPrefsToAppDidUpdate);
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    // Cleared after the chooser is open, so the later counts cover the taps alone.
    QEJManager::clearJournal();
    KQKelpraTesting::clearPostedNames();
    // Row 0 is the group, 1 the current location, 2 Oslo and 3 Lima.
    ASSERT_TRUE(UXTestDriver::selectRow(*chooser->table(), *chooser->indexPathForSpecifier(chooser->specifierAtIndex(1))));
    runUntilIdle();
    EXPECT_TRUE(QEJManager::journal().empty());  // the current location was marked already
    EXPECT_TRUE(KQKelpraTesting::postedNames().empty());
    EXPECT_TRUE(distributed.empty());

    // Lima differs from the resolved selection, so this tap runs the whole path: store, push, and
    // one post of each kind.
    ASSERT_TRUE(UXTestDriver::selectRow(*chooser->table(), *chooser->indexPathForSpecifier(chooser->specifierAtIndex(3))));
    runUntilIdle();
    EXPECT_EQ(QEJTesting::watchDomain(watch, WeatherZizaziDomain).get(WeatherUserSelectedKey), KQValue("lima"));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, std::vector<std::string>{WeatherUserSelectedKey});
    auto posted = KQKelpraTesting::postedNames();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WeatherSelectedCityPrefsChangedNotification), 1);
    EXPECT_EQ(distributed, std::vector<std::string>{kWeatherPrefPrefsToAppDidUpdate});
    EXPECT_EQ(marked(*chooser), "Lima");
    EXPECT_EQ(pane->defaultCity(nullptr), "Lima");
    KQDistributedNotificationCenter::defaultCenter().removeObserver(toApp);
}

TEST_F(WeatherPaneTest, TheWeatherAppsChangeReloadsTheChooserButThePanesOwnPostDoesNot) {
    authorize(false);
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(names(*chooser).size(), 3u);
    auto added = City::initWithNameLatitudeLongitude("Rome", 5, 6);
    added->setLocationID("rome");
    auto saved = WeatherPreferences::sharedPreferences()->loadSavedCities();
    saved.push_back(added);
    // Rome is on disk before either post, so a list still without it after the first post shows
    // that no reload took place.
    WeatherPreferences::sharedPreferences()->saveToDiskWithCitiesActiveCity(saved, 0);

    KQDistributedNotificationCenter::defaultCenter().postNotificationName(kWeatherPrefAppToPrefsDidUpdate,
                                                                         KQDistributedNotificationCenter::processName());
    runUntilIdle();
    EXPECT_EQ(names(*chooser).size(), 3u);  // its own post
    // A sender other than this process leads to a reload, and Rome comes last, in saved order.
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(kWeatherPrefAppToPrefsDidUpdate, "Weather");
    runUntilIdle();
    EXPECT_EQ(names(*chooser), (std::vector<std::string>{"Default City", "Oslo", "Lima", "Rome"}));
    EXPECT_TRUE(log().contains("ZizaziSettingsCityChooserController weatherPrefsDidGetUpdated from [Weather] -- doing a reload in ["));
}

}  // namespace
