/*
 * Checks which tabs the app shows for a given watch, gallery bundle and store, and how the bar
 * looks and reacts to taps and store networking. Most tests launch with a paired watch, change one
 * condition on disk, in the defaults or in class lookup, call refreshTabBar and read tabs() again.
 * The store's tabs are absent unless a test maps the two store class names to the fakes before it
 * launches. The hairline test works on a lone background view and needs no app.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/setup/ZEBGetStartedViewController.h"
#include "companion/shell/ZEBTabBar.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQRoot.h"
#include "platform/core/KQClassTesting.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXScreen.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins of the store's tab controller and one of its tabs, answering their names while a test asks.
class ZEBFakeBazaroViewController : public UXViewController {
    KQ_CLASS(ZEBFakeBazaroViewController, UXViewController)

public:
    static std::shared_ptr<ZEBFakeBazaroViewController> init() {
        auto tab = std::shared_ptr<ZEBFakeBazaroViewController>(new ZEBFakeBazaroViewController());
        tab->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return tab;
    }
    // Raised by the "resetTabIdentifier" method registered below, which a second tap on the
    // store's tab is expected to call.
    int resets = 0;
};

class ZEBFakeBazaroController : public KQObject {
    KQ_CLASS(ZEBFakeBazaroController, KQObject)

public:
    static std::shared_ptr<ZEBFakeBazaroController> init() {
        auto store = std::shared_ptr<ZEBFakeBazaroController>(new ZEBFakeBazaroController());
        store->tab = ZEBFakeBazaroViewController::init();
        last() = store;
        return store;
    }
    // Weak, so this record does not keep the store alive; a test locks it to reach the tab that
    // the launched app shows. The static outlives a test, and the next init overwrites it.
    static std::weak_ptr<ZEBFakeBazaroController>& last() {
        static std::weak_ptr<ZEBFakeBazaroController> store;
        return store;
    }
    std::shared_ptr<ZEBFakeBazaroViewController> tab;
};

}  // namespace

KQ_REGISTER_METHOD(ZEBFakeBazaroViewController, "resetTabIdentifier", [](ZEBFakeBazaroViewController& self, const KQArray&) {
    ++self.resets;
    return KQValue();
})
KQ_REGISTER_METHOD(ZEBFakeBazaroController, "viewControllers", [](ZEBFakeBazaroController& self, const KQArray&) {
    // One tab only, so a launch with the fakes shows three: My Watch at 0, the gallery at 1 and
    // this one at 2.
    return KQValue(KQArray{KQValue(std::static_pointer_cast<const KQObject>(self.tab))});
})

namespace {

class ZEBTabBarTests : public ZEBAppTest {
protected:
    // The store's tabs are left out unless a test puts its stand-in in.
    KQClassTesting::ScopedClassName noStore{"ZEBBazaroController", nullptr};
    // The watch is paired before the launch, so the first tab bar already has the settings in
    // place of the welcome page.
    void launchPaired() {
        KQUUID watch;
        registry = VXTestRegistry::initListeningWithWatch(watch);
        launch();
    }
    const std::string galleryPath() {
        return KQRoot::resolve(std::string(ZEBGalleryBundleFolder) + "/" + ZEBGalleryBundleName);
    }
    // Asks the root controller anew, so a call after refreshTabBar sees the rebuilt tabs.
    std::vector<std::shared_ptr<UXViewController>> tabs() { return app->rootViewController()->viewControllers(); }
};

TEST_F(ZEBTabBarTests, MyWatchIsTheWelcomePageUntilAWatchIsPaired) {
    launch();
    ASSERT_EQ(tabs().size(), 2u);
    EXPECT_TRUE(kq::as<ZEBGetStartedViewController>(tabs()[0]));
    EXPECT_EQ(tabs()[1], app->galleryViewController());
    auto item = app->rootViewController()->tabBarItemForViewController(tabs()[0]);
    EXPECT_EQ(item->internalTitle(), "My Watch");
    EXPECT_EQ(app->rootViewController()->tabBarItemForViewController(tabs()[1])->internalTitle(), "Face Gallery");

    KQUUID watch;
    // The watch arrives after the launch: tab 0 has to change from the welcome page to the
    // settings in a running app.
    registry = VXTestRegistry::initListeningWithWatch(watch);
    runUntilIdle();
    app->refreshTabBar();
    EXPECT_EQ(tabs()[0], app->settingsSplitViewController());
    EXPECT_EQ(app->myWatchViewController(), app->settingsSplitViewController());
}

TEST_F(ZEBTabBarTests, TheGalleryTabNeedsItsBundleUnlessGalleryFeaturesAreOff) {
    launchPaired();
    EXPECT_EQ(tabs().size(), 2u);

    // Without its bundle the gallery is not merely left out: My Watch goes too, and the list is
    // empty.
    fs::remove_all(galleryPath());
    app->refreshTabBar();
    EXPECT_TRUE(tabs().empty()) << "bundle absent: only the store's tabs, none here";

    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "ZEBDisableGalleryFeatures");
    // The bundle is put back before the refresh, so the missing gallery tab can only come from the
    // setting.
    installGalleryBundle();
    app->refreshTabBar();
    ASSERT_EQ(tabs().size(), 1u) << "gallery off: My Watch alone, the bundle not loaded";
    EXPECT_EQ(tabs()[0], app->settingsSplitViewController());
}

TEST_F(ZEBTabBarTests, AGalleryBundleThatResolvesElsewhereIsRefused) {
    launchPaired();
    // The link takes the bundle's own path, and creating it would fail while the installed bundle
    // is still there.
    fs::remove_all(galleryPath());
    const std::string elsewhere = KQRoot::resolve("/tmp/QELCustomization.bundle");
    // fs::copy creates the target folder but not the folders above it.
    fs::create_directories(fs::path(elsewhere).parent_path());
    fs::copy(KQ_TEST_GALLERY_BUNDLE, elsewhere, fs::copy_options::recursive);
    // The copy is a complete bundle, found under the expected name; only the place the link leads
    // to differs, so that alone must cause the refusal.
    fs::create_directory_symlink(elsewhere, galleryPath());
    app->refreshTabBar();
    EXPECT_TRUE(tabs().empty());
    EXPECT_TRUE(log().contains("Refusing the gallery bundle: it resolves outside"));
}

TEST_F(ZEBTabBarTests, ReselectingMyWatchPopsOrScrollsAndReselectingAStoreTabResetsIt) {
    kq::detail::ClassRegistrar storeFactory(ZEBFakeBazaroController::kqClass(),
                                            [] { return std::shared_ptr<KQObject>(ZEBFakeBazaroController::init()); });
    // Replaces the fixture's empty mapping of the same name. As a local it ends before the fixture
    // member does, so the two scopes nest. It has to be in place before the launch, which builds
    // the tabs.
    KQClassTesting::ScopedClassName store("ZEBBazaroController", ZEBFakeBazaroController::kqClass());
    KQClassTesting::ScopedClassName storeTabClass("ZEBBazaroViewController", ZEBFakeBazaroViewController::kqClass());
    launchPaired();
    ASSERT_EQ(tabs().size(), 3u);
    auto storeTab = ZEBFakeBazaroController::last().lock()->tab;
    EXPECT_EQ(tabs()[2], storeTab);
    auto root = app->rootViewController();

    // My Watch is the tab selected at launch: a tap on it is a reselection.
    ASSERT_TRUE(root->_tapTabAtIndex(0));
    EXPECT_TRUE(log().contains("Scroll to top of Settings"));
    auto settings = app->settingsController();
    // With a page pushed the same tap has a different effect: it pops to the root, where the tap
    // before, with nothing pushed, scrolled to the top.
    settings->pushViewControllerAnimated(settings->generalViewController(), false);
    ASSERT_TRUE(root->_tapTabAtIndex(0));
    EXPECT_TRUE(log().contains("Pop to root of Settings"));

    ASSERT_TRUE(root->_tapTabAtIndex(2));
    EXPECT_EQ(storeTab->resets, 0) << "first selection";
    EXPECT_EQ(app->selectedTabViewController(), storeTab);
    ASSERT_TRUE(root->_tapTabAtIndex(2));
    EXPECT_EQ(storeTab->resets, 1);
}

TEST_F(ZEBTabBarTests, TheLookFollowsTheSelectedTab) {
    kq::detail::ClassRegistrar storeFactory(ZEBFakeBazaroController::kqClass(),
                                            [] { return std::shared_ptr<KQObject>(ZEBFakeBazaroController::init()); });
    KQClassTesting::ScopedClassName store("ZEBBazaroController", ZEBFakeBazaroController::kqClass());
    KQClassTesting::ScopedClassName storeTabClass("ZEBBazaroViewController", ZEBFakeBazaroViewController::kqClass());
    launchPaired();
    auto root = app->rootViewController();
    // The order 2, 0, 1 makes every tap a change of tab. Starting with 0 would only reselect the
    // tab that is shown at launch.
    struct Case {
        size_t tab;
        int64_t statusBar, backdrop, intent;
        bool companionTint;
    } cases[] = {{2, 0, 10060, 1, false}, {0, 1, 11050, 2, true}, {1, 1, 11050, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(root->_tapTabAtIndex(c.tab));
        EXPECT_EQ(root->preferredStatusBarStyle(), c.statusBar);
        EXPECT_EQ(root->tabBarBackgroundView()->backdropStyle(), c.backdrop);
        EXPECT_EQ(root->tabBarBackgroundView()->backdropView()->privateStyle(), c.backdrop);
        EXPECT_EQ(root->tabBar()->_accessibilityInterfaceStyleIntent(), c.intent);
        // Only the presence of a tint is compared, not its colour; the store's tab expects none.
        EXPECT_EQ(root->tabBar()->tintColor() != nullptr, c.companionTint);
    }
}

TEST_F(ZEBTabBarTests, TheHairlineIsOnePixelAndDarkOnlyForTheDarkBackdrop) {
    auto background = ZEBTabBarBackgroundView::initWithFrame({0, 0, 375, 49});
    // Called by hand, since the view is in no window that would lay it out.
    background->layoutSubviews();
    // A pixel is 1/scale points high: at scale 2 the line measures 0.5.
    EXPECT_EQ(background->borderView()->frame(), GRRect(0, 0, 375, 1 / UXScreen::mainScreen()->scale()));
    EXPECT_EQ(background->backdropView()->frame(), GRRect(0, 0, 375, 49));
    EXPECT_FALSE(background->isUserInteractionEnabled());
    // Style 3 is used by none of the tabs above and gets the same hairline as 10060, so 11050 is
    // the one special case.
    for (int64_t style : {int64_t(11050), int64_t(10060), int64_t(3)}) {
        background->setBackdropStyle(style);
        EXPECT_EQ(background->backdropStyle(), style);
        const auto expected = style == 11050 ? ZEBTabBarBackgroundView::barStyleBlackHairlineShadowColor()
                                             : ZEBTabBarBackgroundView::barHairlineShadowColor();
        EXPECT_TRUE(background->borderView()->backgroundColor()->isEqual(*expected)) << style;
    }
}

TEST_F(ZEBTabBarTests, TheNetworkIndicatorStaysOnAcrossAQuickRestartAndGoesHalfASecondAfterTheLastStop) {
    launchPaired();
    auto& center = KQNotificationCenter::defaultCenter();
    auto start = [&] { center.postNotificationName(KQStoreNetworkingDidStartNotification); runUntilIdle(); };
    auto stop = [&] { center.postNotificationName(KQStoreNetworkingDidStopNotification); runUntilIdle(); };

    // A stop without a start before it must leave the count at 0, or the next start would not
    // switch the indicator on.
    stop();
    EXPECT_EQ(app->networkStartCount(), 0) << "never below 0";
    start();
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
    stop();
    // Restarted 0.2 s after the stop and checked 0.4 s later, that is 0.6 s after the stop: its
    // half second has passed, yet the indicator must stay on. After the last stop it is still on
    // at 0.4 s and gone at 0.5 s.
    advance(0.2);
    start();
    advance(0.4);
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible()) << "a start within the wait keeps it on";
    EXPECT_EQ(app->networkStartCount(), 1);
    stop();
    advance(0.4);
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
    advance(0.1);
    EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
    EXPECT_EQ(app->networkStartCount(), 0);
}

TEST_F(ZEBTabBarTests, RebuildingTheTabsKeepsOneRegistryStatusObserver) {
    launchPaired();
    for (int i = 0; i < 3; ++i) app->refreshTabBar();
    // Drops what the launch and the rebuilds logged, so the count covers one posting. Were an
    // observer added per rebuild, the line would appear several times.
    log().clear();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryStatusDidChange, nullptr,
                                                               {{VXPairedDeviceRegistryStatusKey, int64_t(2)}});
    runUntilIdle();
    EXPECT_EQ(log().count("Registry status 2"), 1u);
}

}  // namespace
