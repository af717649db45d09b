// The shared functions: tab placement, pixel flooring, predicates, time-scope and account
// texts, app icons loaded once, the one fallback glyph, demo mode.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXView.h"

namespace {

// A 2 × 2 white PNG.
constexpr const char kIconPNG[] = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAADklEQVR4nGP4DwUMMAYAj4IP8TylVlEAAAAASUVORK5CYII=";

// The tests call free functions and change the surroundings these read: connected screens, the
// list of installed applications, the main bundle, the install behaviour or the app's defaults.
// app() builds one entry and installApps() wraps the joined entries into the property list behind
// the icon and is-installed lookups. Some images are kept between calls, so the icon tests compare
// image references to tell a kept image from a newly made one.
class QVUtilitiesTest : public KQTestEnvironment {
protected:
    // Replaces the whole list, so an app left out of entries counts as not installed from then on.
    // The icon test uses this to take an app away.
    void installApps(const std::string& entries) {
        writeFile("/etc/installed-applications.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>" + entries + "</array></plist>");
    }
    // Without an icon the entry holds just the identifier: the app is installed but has no image
    // to load. With one, the PNG text goes in as data under key 0 of CachedIcons.
    static std::string app(const std::string& identifier, bool withIcon) {
        std::string entry = "<dict><key>BundleIdentifier</key><string>" + identifier + "</string>";
        if (withIcon) entry += std::string("<key>CachedIcons</key><dict><key>0</key><data>") + kIconPNG + "</data></dict>";
        return entry + "</dict>";
    }
};

TEST_F(QVUtilitiesTest, TabsPlaceTodayFirstAndAnyOtherValueLikeRivoraData) {
    // Tab 2 takes position 0. The value 1000, far outside the listed tabs, falls to position 1,
    // the same place as tabs 0 and 4.
    const std::pair<QVTabIdentifier, QVTabPosition> cases[] = {{0, 1}, {1, 3}, {2, 0}, {3, 2}, {4, 1}, {1000, 1}};
    for (auto [tab, position] : cases) EXPECT_EQ(QVIndexForTab(tab), position) << tab;
}

TEST_F(QVUtilitiesTest, RectsFloorToThePixelsOfTheViewsOwnScreen) {
    // The main screen has scale 3 and the second one scale 2, so the same rectangle floors to
    // thirds or to halves, which shows whose scale was used.
    UXScreenTesting::configureMainScreen({375, 667}, 3);
    auto second = UXScreenTesting::connectScreen(UXUserInterfaceIdiomCarScreen, {800, 480}, 1, 0);
    ASSERT_EQ(second->scale(), 2);
    auto window = UXWindow::initWithFrame({0, 0, 800, 480});
    window->setScreen(second);
    auto view = UXView::initWithFrame({0, 0, 100, 100});
    // The four numbers are floored one by one. At scale 3, 0.4 × 3 = 1.2 gives 1/3 and 10.6 × 3 =
    // 31.8 gives 31/3. At scale 2, 1.7 × 2 = 3.4 gives 1.5 and 10.6 × 2 = 21.2 gives 10.5.
    const GRRect rect{0.4, 1.7, 10.6, 5.2};
    EXPECT_EQ(QVFloorRectToViewScale(*view, rect), (GRRect{1.0 / 3, 5.0 / 3, 31.0 / 3, 5})) << "outside a window: the main screen";
    window->addSubview(view);
    EXPECT_EQ(QVFloorRectToViewScale(*view, rect), (GRRect{0, 1.5, 10.5, 5}));
    UXScreenTesting::disconnectScreen(second);
}

TEST_F(QVUtilitiesTest, PredicatesAreJoinedOnlyWhenBothArePresent) {
    auto a = KQPredicate::comparison("value", KQPredicate::Operator::Greater, KQValue(int64_t{1}));
    auto b = KQPredicate::comparison("value", KQPredicate::Operator::Less, KQValue(int64_t{5}));
    // With neither predicate there is no result, not a predicate that matches everything. A lone
    // one comes back as it is, without an and-predicate around it.
    EXPECT_FALSE(QVPredicateMatchingPredicates(std::nullopt, std::nullopt));
    EXPECT_EQ(QVPredicateMatchingPredicates(a, std::nullopt), a);
    EXPECT_EQ(QVPredicateMatchingPredicates(std::nullopt, b), b);
    auto both = QVPredicateMatchingPredicates(a, b);
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, KQPredicate::andPredicateWithSubpredicates({a, b}));
    // Answers the same number whatever key is asked for. Joined, value > 1 and value < 5 accept 3,
    // while 7 passes the first and fails the second.
    auto accessor = [](int64_t v) { return [v](const std::string&) { return KQValue(v); }; };
    EXPECT_TRUE(both->evaluateWithAccessor(accessor(3)));
    EXPECT_FALSE(both->evaluateWithAccessor(accessor(7)));
}

TEST_F(QVUtilitiesTest, TimeScopeNamesExistOnlyFromYearToHour) {
    // No table is installed: a lookup answers its key.
    EXPECT_EQ(QVStringForXJTimeScope(0, false), "Year");
    EXPECT_EQ(QVStringForXJTimeScope(2, true), "W");
    EXPECT_EQ(QVStringForXJTimeScope(4, false), "Hour");
    // -1 and 5 lie just outside the valid range 0 to 4. They have no name in either the long or
    // the short form, so callers must be ready for an empty result.
    for (XJTimeScope scope : {XJTimeScope{-1}, XJTimeScope{5}})
        for (bool shortName : {false, true}) EXPECT_FALSE(QVStringForXJTimeScope(scope, shortName)) << scope;
}

TEST_F(QVUtilitiesTest, AccountStatusTexts) {
    // key is empty where there is no text to show. In these cases the gateway's value picks the
    // text in state 1, where 0 and 4 have none, and relogin picks between the two texts of state
    // 3. State 4 has no text.
    struct Case {
        int64_t state, gateway;
        bool relogin;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {0, 0, false, "HEALTH_RECORDS_ACCOUNT_STATE_PENDING"},
        {1, 1, false, "HEALTH_RECORDS_ACCOUNT_GATEWAY_ACTIVE"},
        {1, 2, false, "HEALTH_RECORDS_ACCOUNT_GATEWAY_DISABLED"},
        {1, 3, false, "HEALTH_RECORDS_ACCOUNT_GATEWAY_REMOVED"},
        {1, 0, false, std::nullopt},
        {1, 4, true, std::nullopt},
        {2, 1, false, "HEALTH_RECORDS_ACCOUNT_STATE_INACTIVE"},
        {3, 1, true, "HEALTH_RECORDS_ACCOUNT_STATE_NEEDS_RELOGIN"},
        {3, 1, false, "HEALTH_RECORDS_ACCOUNT_STATE_ERROR"},
        {4, 1, false, std::nullopt},
    };
    for (const auto& c : cases) {
        XJClinicalAccount::Fields fields;
        fields.state = c.state;
        fields.needsRelogin = c.relogin;
        fields.gateway = XJHealthRecordsStoreTesting::gateway("g", c.gateway);
        EXPECT_EQ(QVDisplayableStatusForAccount(XJClinicalAccount::accountWithFields(fields)), c.key) << c.state << "/" << c.gateway;
    }
    EXPECT_FALSE(QVDisplayableStatusForAccount(nullptr));
}

TEST_F(QVUtilitiesTest, AnAppsIconIsLoadedOnceAndAMissingOneIsNotCached) {
    // Both apps are installed but just the first has an icon, which keeps a missing image apart
    // from a missing app.
    installApps(app("com.example.runner", true) + app("com.example.plain", false));
    auto runner = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);
    auto plain = XJSource::initWithNameBundleIdentifierIsApplication("Plain", "com.example.plain", true);
    auto icon = QVIconForSource(runner);
    ASSERT_TRUE(icon);
    // Width in points times scale gives pixels: 2, the width of the PNG, whatever scale the image
    // was given.
    EXPECT_EQ(icon->size().width * icon->scale(), 2);
    EXPECT_FALSE(QVIconForSource(plain));
    EXPECT_FALSE(QVIconForSource(nullptr));

    // The new list drops the first app and gives the second its icon. The first still answers with
    // its kept image although it is gone, while QVSourceIsInstalled() follows the current list.
    installApps(app("com.example.plain", true));
    EXPECT_EQ(QVIconForSource(runner), icon) << "kept, not asked again";
    EXPECT_TRUE(QVIconForSource(plain)) << "a missing icon is asked for again";
    EXPECT_TRUE(QVSourceIsInstalled(*plain));
    EXPECT_FALSE(QVSourceIsInstalled(*runner));
}

TEST_F(QVUtilitiesTest, TheAppsOwnGlyphsAreTintedOnceAndKept) {
    // The app's own resources (the tests' main bundle): every glyph the sources and devices name is there.
    const std::string prefix = XJFirstPartyBundleIdentifierPrefix;
    auto bluetooth = QVIconForBluetooth();
    ASSERT_TRUE(bluetooth);
    EXPECT_FALSE(bluetooth->isPlaceholder());
    EXPECT_FALSE(log().contains("bluetooth_sharing")) << "no image-not-found error";
    auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", prefix + "health.watch", false);
    watch->_setOrvaneWatch(true);
    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", prefix + "health", false);
    // Has the same name and identifier as phone and differs in the product type alone, so a glyph
    // chosen by product type is held to the same rules: found, not opaque and kept.
    auto model = XJSource::initWithNameBundleIdentifierIsApplication("Phone", prefix + "health", false);
    model->_setProductType("TLV-B1");
    std::vector<UXImageRef> glyphs;
    for (const auto& source : {watch, phone, model}) {
        auto glyph = QVIconForSource(source);
        ASSERT_TRUE(glyph);
        EXPECT_FALSE(glyph->isOpaque()) << "a glyph on nothing, not the opaque fallback";
        EXPECT_FALSE(glyph->isPlaceholder());
        EXPECT_EQ(QVIconForSource(source), glyph) << "tinted once, then the same image";
        glyphs.push_back(glyph);
    }
    EXPECT_NE(glyphs[0], glyphs[1]) << "a watch shows the watch, a phone the phone";
    // No maker's icon was set up in this test, so the device shares the watch source's image, down
    // to the same reference.
    auto bike = XJDevice::initWithProperties({.name = "Bike", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    EXPECT_EQ(QVIconForDevice(bike), glyphs[0]) << "a gym device without its maker's icon: the watch glyph";
}

TEST_F(QVUtilitiesTest, MissingGlyphsGiveTheOneFallbackImage) {
    // The test's root directory holds none of the app's glyphs, so the lookups below find nothing
    // by name and have to end in the fallback.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root()));
    auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
    watch->_setOrvaneWatch(true);
    // A gym source reaches the fallback by another way: its picture is expected from its device,
    // so asking for it by source is logged as well.
    auto gym = XJSource::initWithNameBundleIdentifierIsApplication("Gym", "com.example.gym", false);
    gym->_setConnectedGymSource(true);
    auto fallback = QVIconForSource(watch);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->size().width, 29);
    EXPECT_EQ(fallback->size().height, 29);
    EXPECT_TRUE(fallback->isOpaque());
    EXPECT_EQ(QVIconForSource(watch), fallback);
    EXPECT_EQ(QVIconForSource(gym), fallback);
    EXPECT_TRUE(log().contains("Icons of connected gym sources come from their device"));
    auto bike = XJDevice::initWithProperties({.name = "Bike", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    EXPECT_EQ(QVIconForDevice(bike), fallback) << "the maker has no icon: the watch glyph";
}

TEST_F(QVUtilitiesTest, GymDevicesShowTheirMakersIconAtTwentyNinePoints) {
    // The icon is registered under the maker's name, so this string and the device's manufacturer
    // must match. It goes in at 10 by 10 and has to come out at 29 by 29.
    XJHealthInterfaceTesting::setConnectedGymIcon("Stridemaker", UXImage::imageWithOperations({10, 10}, 1, false, {}));
    auto bike = XJDevice::initWithProperties({.name = "Bike", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    auto icon = QVIconForDevice(bike);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (GRSize{29, 29}));
    // A single entry: one request was made for this icon, at width 29.
    EXPECT_EQ(XJHealthInterfaceTesting::connectedGymIconWidths(), (std::vector<double>{29}));
}

TEST_F(QVUtilitiesTest, TheFallbackImageIsACrossOnInternalInstallsElseADisc) {
    // Lists the kinds of drawing steps in order, which tells the two pictures apart without
    // looking at pixels.
    auto kinds = [](const UXImageRef& image) {
        std::vector<UXDrawOperation::Kind> out;
        for (const auto& op : image->operations()) out.push_back(op.kind);
        return out;
    };
    using K = UXDrawOperation::Kind;
    auto plain = QVFallbackImage({40, 40});
    ASSERT_TRUE(plain);
    ASSERT_EQ(kinds(plain), (std::vector<K>{K::FillPath, K::FillPath}));
    // The radius is 40 / 4 = 10, so the disc's box is 20 wide and starts at 10 to stay centred. A
    // corner radius of 10, half the box, makes it round.
    EXPECT_EQ(plain->operations()[1].path->bounds(), (GRRect{10, 10, 20, 20})) << "radius a quarter of the width";
    EXPECT_EQ(plain->operations()[1].path->cornerRadius(), 10);

    // The first flag by itself marks the install as internal and swaps the disc for two stroked
    // lines.
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    auto internal = QVFallbackImage({40, 40});
    ASSERT_EQ(kinds(internal), (std::vector<K>{K::FillPath, K::StrokeLine, K::StrokeLine}));
    // One line ends at x = 40 and the other starts at y = 40, the far edges of the square, as its
    // two diagonals do.
    EXPECT_EQ(internal->operations()[1].to.x, 40);
    EXPECT_EQ(internal->operations()[2].from.y, 40);
}

TEST_F(QVUtilitiesTest, DemoModeIsTheAppsDefaultOrTheStoresDemoMode) {
    EXPECT_FALSE(QVIsRunningDemoMode());
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVUseDemoDataUserDefault);
    EXPECT_TRUE(QVIsRunningDemoMode()) << "outside store demo mode";
    // The app's own default is turned off before the store's demo mode is turned on, so the next
    // true answer can come from the store alone.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(false), QVUseDemoDataUserDefault);
    XJHealthStoreTesting::setInstallBehavior(false, false, true, false);
    EXPECT_TRUE(QVIsRunningDemoMode());
    EXPECT_EQ(QVGetDemoDataResourceName(), "demodata");
}

}  // namespace
