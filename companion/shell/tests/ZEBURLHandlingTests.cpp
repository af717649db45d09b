/*
 * Follows a URL into the app and back out. It is split into a dictionary, routed by _openURL to
 * the settings, the gallery, pairing, a waiting sign-in or the store, and turned into pushed pages
 * by processURL; generateURL then writes the open pages as a URL again, and suspension cuts the
 * stack. Rows made by giveRootRows open ZEBURLTestPage, which records what it is given, while the
 * tests of shipped pages keep the app's own rows. launch has to come before giveRootRows and
 * pushPage, which work on the launched app.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTOAuthAccountRedirectURLController.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

// A settings page of the tests: records its position and the URLs it is handed.
class ZEBURLTestPage : public XTViewController,
                       public XTViewControllerOffsetProtocol,
                       public XTURLHandler,
                       public XTSuspendedStateProtocol {
    KQ_CLASS(ZEBURLTestPage, XTViewController)

public:
    static std::shared_ptr<ZEBURLTestPage> init() {
        auto page = std::shared_ptr<ZEBURLTestPage>(new ZEBURLTestPage());
        page->declines = nextDeclines;
        return page;
    }
    // The app makes the page from its class while it handles the URL, too late for a test to set
    // `declines`, so init copies this value. It outlives the test, which must set it back to
    // false.
    static inline bool nextDeclines = false;
    double verticalContentOffset() override { return offset; }
    void setDesiredVerticalContentOffset(double value) override { desiredOffset = value; }
    void setDesiredVerticalContentOffsetItemNamed(const std::string& name) override { desiredItem = name; }
    bool respondsToPrepareHandlingURL() const override { return true; }
    bool prepareHandlingURLForSpecifierIDResourceDictionaryAnimatePush(const std::string& identifier, const KQDictionary&,
                                                                       bool*) override {
        // Recorded before answering, so a page that declines still shows that it was asked. The
        // identifier comes without its position: "SOFTWARE_UPDATE_LINK" for
        // "SOFTWARE_UPDATE_LINK#30".
        prepared.push_back(identifier);
        return !declines;
    }
    void handleURL(KQDictionary& dictionary) override {
        // A page's own record leaves out the pages handed over (the page is among them: a cycle).
        KQDictionary own = dictionary;
        // Has to be noted before the entry is removed on the next line.
        handedControllers.push_back(own.contains("controllers"));
        own.remove("controllers");
        handled.push_back(own);
        everyHandled.push_back(dictionary);
    }
    // What every page was handed, pushed or not.
    static inline std::vector<KQDictionary> everyHandled;
    bool canBeShownFromSuspendedState() override { return showable; }

    double offset = 0;
    // Empty means that no position was ever set, which differs from a position of 0.
    std::optional<double> desiredOffset;
    std::string desiredItem;
    bool declines = false;
    bool showable = true;
    std::vector<std::string> prepared;
    std::vector<KQDictionary> handled;
    // Runs parallel to `handled`: one entry per hand-over, telling whether that dictionary carried
    // the pages.
    std::vector<bool> handedControllers;
};

KQ_REGISTER_CLASS(ZEBURLTestPage)

namespace {

class ZEBURLHandlingTests : public ZEBAppTest {
protected:
    void TearDown() override {
        // The list is static and its dictionaries can hold pages; clearing it first keeps pages
        // from living on past the app they belong to.
        ZEBURLTestPage::everyHandled.clear();
        ZEBAppTest::TearDown();
    }
    // With a paired watch, so My Watch shows the settings the URLs open, unless the test set up its own registry.
    void launch() {
        if (!registry) {
            KQUUID watch;
            registry = VXTestRegistry::initListeningWithWatch(watch);
        }
        ZEBAppTest::launch();
        rootList = app->settingsController()->rootListController();
    }
    // Root rows opening a test page each; "OFF" is disabled.
    void giveRootRows() {
        std::vector<XTSpecifierRef> rows;
        for (const char* id : {"GENERAL_LINK", "PRIVACY_ID", "OFF"}) {
            auto row = XTSpecifier::init();
            row->setName(id);
            row->setIdentifier(id);
            row->setCellType(XTCellType::Link);
            // The app creates the page from this class when a URL's root names the row, so a test
            // gets at it through shownPage and not through a pointer of its own.
            row->setDetailControllerClass(ZEBURLTestPage::kqClass());
            rows.push_back(row);
        }
        // Disables the last row, which is "OFF"; an identifier added after it in the list above
        // would be disabled in its place.
        rows.back()->setPropertyForKey(false, XTEnabledKey);
        rootList->setSpecifiers(rows);
    }
    // Index 0 is the first page opened, as the root list is not on this stack. The result is null
    // both when there is no such page and when the page is of another class.
    std::shared_ptr<ZEBURLTestPage> shownPage(size_t index) const {
        const auto& pages = app->settingsController()->viewControllers();
        return index < pages.size() ? std::dynamic_pointer_cast<ZEBURLTestPage>(pages[index]) : nullptr;
    }
    // A page with a row of the given identifier, pushed on the settings root.
    std::shared_ptr<ZEBURLTestPage> pushPage(const std::string& identifier) {
        auto page = ZEBURLTestPage::init();
        auto row = XTSpecifier::init();
        row->setIdentifier(identifier);
        // The row's identifier is what names the page: it is compared with the items of a URL's
        // path and written into the saved position.
        page->setSpecifier(row);
        app->settingsController()->pushViewControllerAnimated(page, false);
        return page;
    }

    // Null until launch has run.
    std::shared_ptr<ZEBPreferencesListController> rootList;
};

TEST_F(ZEBURLHandlingTests, TheDictionaryKeepsWellFormedPairsAndTheLaterOfTwoKeys) {
    struct Case {
        const char* url;
        KQDictionary expected;
    };
    // Escapes are decoded, so %23 becomes "#", and the scheme may be absent. In the fourth row
    // "root" has no "=" and "a=b=c" has two, so both are dropped, while "=x" is kept under an
    // empty key. %zz and %2 are broken escapes, and %E9 alone is no valid UTF-8: such a pair is
    // dropped without harming its neighbours.
    const Case cases[] = {
        {"zizazi:root=GENERAL_LINK%23120&path=A/B%2312", {{"root", "GENERAL_LINK#120"}, {"path", "A/B#12"}}},
        {"root=PRIVACY_ID", {{"root", "PRIVACY_ID"}}},
        {"zizazi:root=A&root=B", {{"root", "B"}}},
        {"zizazi:root&a=b=c&=x&tab=SETTINGS", {{"", "x"}, {"tab", "SETTINGS"}}},
        {"zizazi:root=%zz&path=A%2", {}},
        {"zizazi:root=%E9&path=SOFTWARE_UPDATE_LINK", {{"path", "SOFTWARE_UPDATE_LINK"}}},
        {"zizazi:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ZEBPreferencesAppController::keyValueDictionaryForURL(c.url), c.expected);
    }
}

TEST_F(ZEBURLHandlingTests, TheLauncherIsTheRawTextAfterTheLastMarker) {
    EXPECT_EQ(ZEBPreferencesAppController::getLaunchedByValueForURL(
                  "zizazi://launchedBy=VXPairedDeviceRegistryLaunchedByVeskaRegistry"),
              ZEBLaunchedByVeskaRegistry);
    // The last marker wins and the escape stays as it is: "b%20c", not "b c".
    EXPECT_EQ(ZEBPreferencesAppController::getLaunchedByValueForURL("zizazi:launchedBy=a&launchedBy=b%20c"), "b%20c");
    // Without a marker everything after the scheme comes back, so a caller has to compare the
    // result with a known launcher; a non-empty value alone proves nothing.
    EXPECT_EQ(ZEBPreferencesAppController::getLaunchedByValueForURL("zizazi:root=X"), "root=X");

    launch();
    giveRootRows();
    app->processURL("zizazi://launchedBy=VXPairedDeviceRegistryLaunchedByVeskaRegistry");
    runUntilIdle();
    EXPECT_TRUE(app->launchedByVeskaRegistry());
    EXPECT_TRUE(app->settingsController()->viewControllers().empty()) << "no page";
}

TEST_F(ZEBURLHandlingTests, ActivitiesGiveTheWalletOrTheSearchResultsURL) {
    EXPECT_EQ(ZEBPreferencesAppController::urlForActivity({"com.orvane.veska.ledgra.provisioning", {}}),
              std::optional<std::string>("zizazi:root=com.orvane.VeskaLedgraZizaziSettings%230"));
    EXPECT_EQ(ZEBPreferencesAppController::urlForActivity(
                  {"com.kq.search.openItem", {{"searchableItemIdentifier", "zizazi:root=PRIVACY_ID"}}}),
              std::optional<std::string>("zizazi:root=PRIVACY_ID"));
    // The activity's type is known but it carries no identifier: the answer is no URL, not an
    // empty one.
    EXPECT_EQ(ZEBPreferencesAppController::urlForActivity({"com.kq.search.openItem", {}}), std::nullopt);
    EXPECT_EQ(ZEBPreferencesAppController::urlForActivity({"com.other", {}}), std::nullopt);
}

TEST_F(ZEBURLHandlingTests, TheUpdateJumpHappensOncePerPendingUpdate) {
    KQUUID watch;
    registry = VXTestRegistry::initListeningWithWatch(watch);
    launch();
    // A second accessor on the same domain and watch plays the other writer: the app has to notice
    // flags that it did not set itself.
    auto other = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, watch,
                                                                           registry->pairingDataStorePath(watch));
    EXPECT_EQ(app->oneTimeJumpURL(), std::nullopt) << "no update";
    other->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    // The first call gives the URL and notes the jump, so the same pending update gives nothing on
    // the next call.
    EXPECT_EQ(app->oneTimeJumpURL(), std::optional<std::string>(ZEBSoftwareUpdateURL));
    EXPECT_EQ(app->oneTimeJumpURL(), std::nullopt);
    other->removeObjectForKey(ZEBBadgedForSoftwareUpdateKey);
    // This call does more than answer: finding no pending update, it removes the jump-once flag.
    // Without that the new update below would not jump.
    EXPECT_EQ(app->oneTimeJumpURL(), std::nullopt) << "installed: the flag is cleared";
    // Brings the removal made through the app's accessor into this one before it is read.
    other->synchronize();
    EXPECT_TRUE(other->objectForKey(ZEBBadgedForSoftwareUpdateJumpOnceKey).isNil());
    other->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    EXPECT_EQ(app->oneTimeJumpURL(), std::optional<std::string>(ZEBSoftwareUpdateURL)) << "a new update";
}

TEST_F(ZEBURLHandlingTests, URLsAreRefusedDuringSetupAndOtherSchemesGoToTheStore) {
    launch();
    giveRootRows();
    std::vector<std::string> store;
    // Joins the URL and the source application with a space; with no source the entry ends in that
    // space, as the later expectations show.
    app->storeURLHandler = [&](const std::string& url, const std::string& source) { store.push_back(url + " " + source); };
    app->presentSetupFlowWithModeAnimated(2, false);
    runUntilIdle();
    ASSERT_TRUE(app->isInSetupFlow());
    // Refused, not postponed: the list of processed URLs checked further down holds only the one
    // opened after the setup flow was dismissed.
    EXPECT_FALSE(app->_openURL(*KQURL::URLWithString("zizazi:root=GENERAL_LINK")));
    EXPECT_TRUE(app->processedURLs().empty());
    EXPECT_FALSE(app->isLoadingExternalURL());
    app->dismissSetupFlowAnimated(false);
    runUntilIdle();

    // The gallery scheme and a settings URL switch tabs as a tap would: the tab is recorded as selected.
    ASSERT_NE(app->galleryViewController(), nullptr);
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("facegallery://launchedBy=VXPairedDeviceRegistryLaunchedByVeskaRegistry")));
    EXPECT_EQ(app->selectedTabViewController(), app->galleryViewController());
    // The scheme is matched without regard to case, and the URL is recorded as it was written.
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("ZIZAZI:root=PRIVACY_ID")));
    EXPECT_EQ(app->processedURLs(), std::vector<std::string>{"ZIZAZI:root=PRIVACY_ID"});
    EXPECT_EQ(app->selectedTabViewController(), app->settingsSplitViewController());
    EXPECT_TRUE(app->isLoadingExternalURL());
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("zizazi:FOLLOWUP")));
    EXPECT_EQ(app->processedURLs().size(), 1u) << "the follow-up page is no settings page";
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("https://example.org/app"),
                              {{"UXApplicationOpenURLOptionsSourceApplicationKey", "com.orvane.x"}}));
    EXPECT_EQ(store, std::vector<std::string>{"https://example.org/app com.orvane.x"});

    // A sign-in waiting for its redirect takes it before the store; one that does not fit still reaches the store,
    // and the app's own scheme is never offered to a sign-in.
    std::vector<std::string> signedIn;
    auto& redirects = XTOAuthAccountRedirectURLController::sharedInstance();
    redirects.waitForRedirectURL("acct-redirect://x", [&](const std::string& url) { signedIn.push_back(url); });
    const std::string ownScheme = KQBundle::mainBundle()->bundleIdentifier() + "://x";
    // The wait for the app's own scheme fits the URL exactly, so the URL's arrival at the store
    // shows that this scheme skips the sign-in step.
    redirects.waitForRedirectURL(ownScheme, [&](const std::string& url) { signedIn.push_back(url); });
    store.clear();
    for (const char* url : {"acct-redirect://x?code=1", "acct-redirect://xy?code=2", "acct-redirect://x?code=3"})
        EXPECT_TRUE(app->_openURL(*KQURL::URLWithString(url)));
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString(ownScheme)));
    EXPECT_EQ(signedIn, std::vector<std::string>{"acct-redirect://x?code=1"}) << "one redirect per wait";
    EXPECT_EQ(store, (std::vector<std::string>{"acct-redirect://xy?code=2 ", "acct-redirect://x?code=3 ", ownScheme + " "}));
    // This wait was never met, and the controller is a shared instance: left in place, it would
    // carry over into later tests.
    redirects.cancelWaitForRedirectURL(ownScheme);

    // Without a handler set, the store controller's tabs hold the URL for their remote views.
    app->storeURLHandler = nullptr;
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("bazaro://item?id=7"), {{"UXApplicationOpenURLOptionsSourceApplicationKey", "com.orvane.y"}}));
    // The store controller is asked by method name rather than by C++ type. Both of its tabs must
    // hold the URL, whichever of them is in front.
    const KQValue tabs = ZEBPerformIfAnswered(app->bazaroController(), "viewControllers");
    ASSERT_EQ(tabs.arrayValue().count(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(KQSelectors::perform(tabs.arrayValue().get(i).objectValue(), "openURL").stringValue(), "bazaro://item?id=7");
}

// With no watch the welcome page is My Watch: a settings URL still brings that tab forward.
TEST_F(ZEBURLHandlingTests, ASettingsURLSelectsMyWatchWhicheverPageStandsInIt) {
    // Assigned before launch, which pairs a watch only when no registry has been set.
    registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    // Makes sure that the welcome page is in place; were My Watch already the settings, the test
    // would prove nothing.
    ASSERT_NE(app->myWatchViewController(), app->settingsSplitViewController());
    ASSERT_NE(app->galleryViewController(), nullptr);
    // Moves away from My Watch first, so that its selection below is a real change.
    app->setSelectedTabBarViewController(app->galleryViewController());
    app->processURL("root=ActiveWatch");
    EXPECT_EQ(app->selectedTabViewController(), app->myWatchViewController());
}

TEST_F(ZEBURLHandlingTests, TheNearbyWatchPromptStartsPairingOnlyForItsStartAction) {
    registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    const KQDictionary prompt = {{"UXApplicationOpenURLOptionsSourceApplicationKey", ZEBSharingDaemonBundleID}};
    // The launch may process URLs of its own, so the later check compares with this count and not
    // with 0.
    const size_t processedAtLaunch = app->processedURLs().size();
    // The source application decides the route: the scheme is that of the settings URLs. An
    // unsupported action still returns true; the URL counts as taken although nothing starts.
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("zizazi://pair?action=Other&x"), prompt));
    EXPECT_TRUE(log().contains("Unsupported nearby-watch query"));
    EXPECT_FALSE(app->isInSetupFlow());
    EXPECT_EQ(app->processedURLs().size(), processedAtLaunch) << "the prompt's URLs are no settings URLs";
    // The action is found wherever it stands in the query, here after another item.
    EXPECT_TRUE(app->_openURL(*KQURL::URLWithString("zizazi://pair?x=1&action=StartPairing"), prompt));
    runUntilIdle();
    ASSERT_TRUE(app->isInSetupFlow());
    EXPECT_EQ(app->setupController()->mode(), 1u);
}

TEST_F(ZEBURLHandlingTests, ASearchResultIsHandedOverInCollectedModeWithTheFromSearchFlag) {
    launch();
    giveRootRows();
    // Leaves only the hand-overs of the next URL in the list, so its size can be checked exactly;
    // the same is done again before the second URL.
    ZEBURLTestPage::everyHandled.clear();
    // The two flags are animated and fromSearch, in that order, and come back in the dictionary as
    // "animate" and "fromSearch". The second call below changes only the latter, so the missing
    // "controllers" entry is due to that flag.
    app->processURLAnimatedFromSearch("zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK", true, true);
    runUntilIdle();
    ASSERT_EQ(ZEBURLTestPage::everyHandled.size(), 1u);
    const KQDictionary& handed = ZEBURLTestPage::everyHandled[0];
    EXPECT_TRUE(handed["fromSearch"].boolValue());
    EXPECT_TRUE(handed["animate"].boolValue());
    const KQArray controllers = handed["controllers"].arrayValue();
    ASSERT_EQ(controllers.size(), 1u) << "the page that needs a push comes first; it adds the pages it opens";
    EXPECT_NE(std::dynamic_pointer_cast<ZEBURLTestPage>(controllers.get(0).objectValue()), nullptr);
    EXPECT_EQ(shownPage(0), nullptr) << "collected mode: the app itself pushes nothing";

    ZEBURLTestPage::everyHandled.clear();
    app->processURLAnimatedFromSearch("zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK", true, false);
    runUntilIdle();
    ASSERT_EQ(ZEBURLTestPage::everyHandled.size(), 1u);
    EXPECT_FALSE(ZEBURLTestPage::everyHandled[0]["fromSearch"].boolValue());
    EXPECT_FALSE(ZEBURLTestPage::everyHandled[0].contains("controllers")) << "not from search: a plain hand-over";
}

TEST_F(ZEBURLHandlingTests, ARootURLPushesItsPageAtItsPositionAndHandsItThePath) {
    launch();
    giveRootRows();
    // The root splits into the row GENERAL_LINK and the offset 120 for its page. The page is asked
    // to prepare for the path item by its bare name but is handed the path with "#30" still on it.
    // A key with no meaning here, "tab", is passed on untouched.
    app->processURLAnimatedFromSearch("zizazi:root=GENERAL_LINK%23120&path=SOFTWARE_UPDATE_LINK%2330&tab=X", false, false);
    runUntilIdle();
    auto page = shownPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->specifier()->identifier(), "GENERAL_LINK");
    EXPECT_EQ(page->parentController(), rootList);
    EXPECT_EQ(page->desiredOffset, std::optional<double>(120));
    EXPECT_EQ(page->prepared, std::vector<std::string>{"SOFTWARE_UPDATE_LINK"});
    ASSERT_EQ(page->handled.size(), 1u);
    EXPECT_EQ(page->handled[0]["path"].stringValue(), "SOFTWARE_UPDATE_LINK#30");
    EXPECT_EQ(page->handled[0]["tab"].stringValue(), "X");
    EXPECT_FALSE(page->handled[0]["animate"].boolValue());
    EXPECT_FALSE(page->handedControllers[0]);
    // The dictionary is also left on the row that opened the page, besides being handed to the
    // page itself.
    EXPECT_FALSE(page->specifier()->propertyForKey(ZEBURLDictionaryKey).isNil());
    EXPECT_EQ(app->rootViewController()->selectedViewController(), app->settingsSplitViewController());

    // A negative position counts as 0: only a row name could apply.
    app->processURL("zizazi:root=PRIVACY_ID%23-40");
    runUntilIdle();
    // The page for the new root takes index 0, in place of the one that the first URL opened.
    page = shownPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->specifier()->identifier(), "PRIVACY_ID");
    EXPECT_EQ(page->desiredOffset, std::nullopt);
    EXPECT_EQ(page->desiredItem, "");
}

TEST_F(ZEBURLHandlingTests, UnknownDisabledOrMissingRootsOpenNothingAndADecliningPageIsNotHandedTheURL) {
    launch();
    giveRootRows();
    // In turn an unknown row, a disabled one, a URL with a path but no root, and a root whose
    // escape is broken. The parser drops the last pair, so that URL also ends up without a root.
    for (const char* url : {"zizazi:root=NOPE", "zizazi:root=OFF", "zizazi:path=GENERAL_LINK", "zizazi:root=%zz"}) {
        SCOPED_TRACE(url);
        app->processURL(url);
        runUntilIdle();
        EXPECT_TRUE(app->settingsController()->viewControllers().empty());
    }
    // "ROOT…" pops back and names the row to scroll to, found or not.
    pushPage("GENERAL_LINK");
    pushPage("SOFTWARE_UPDATE_LINK");
    app->processURL("zizazi:root=ROOT%23PRIVACY_ID");
    runUntilIdle();
    // Popping keeps the first page of this stack, so the two pages become one and not none.
    EXPECT_EQ(app->settingsController()->viewControllers().size(), 1u);
    ASSERT_TRUE(rootList->table()->lastScrolledRow());
    EXPECT_EQ(rootList->table()->lastScrolledRow()->first, *rootList->indexPathForSpecifier(rootList->specifierForID("PRIVACY_ID")));

    // A page that declines: pushed all the same, not handed the URL.
    app->settingsController()->setViewControllersAnimated({}, false);
    ZEBURLTestPage::nextDeclines = true;
    app->processURL("zizazi:root=GENERAL_LINK&path=A");
    runUntilIdle();
    // Set back before the assertions: a failing ASSERT returns from the test at once and would
    // leave later pages declining.
    ZEBURLTestPage::nextDeclines = false;
    auto page = shownPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->prepared, std::vector<std::string>{"A"});
    EXPECT_TRUE(page->handled.empty());
}

TEST_F(ZEBURLHandlingTests, ShownPagesThatMatchThePathAreKeptAndTheRestGoesToTheLastOfThem) {
    launch();
    giveRootRows();
    app->processURL("zizazi:root=GENERAL_LINK");
    runUntilIdle();
    auto general = shownPage(0);
    ASSERT_NE(general, nullptr);
    auto update = pushPage("SOFTWARE_UPDATE_LINK");
    pushPage("DETAILS");
    // The open pages are GENERAL_LINK, SOFTWARE_UPDATE_LINK and DETAILS. The root and the first
    // path item match the first two; MORE does not match DETAILS, so DETAILS is popped. The
    // remainder "MORE#50/LAST" goes to the update page, which also takes the 50 as its position,
    // being the page that MORE is to be opened from.
    app->processURL("zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK/MORE%2350/LAST");
    runUntilIdle();
    EXPECT_EQ(shownPage(0), general) << "kept";
    EXPECT_EQ(app->settingsController()->topViewController(), update) << "popped to the last matched page";
    ASSERT_EQ(update->handled.size(), 1u);
    EXPECT_EQ(update->handled[0]["path"].stringValue(), "MORE#50/LAST");
    EXPECT_EQ(update->desiredOffset, std::optional<double>(50));
    EXPECT_EQ(update->prepared, std::vector<std::string>{"MORE"});

    // Every item matches: nothing is handed on, the last item's position applies.
    app->processURL("zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK%2370");
    runUntilIdle();
    // Still 1, the hand-over of the URL before: this one left nothing to pass on.
    EXPECT_EQ(update->handled.size(), 1u);
    EXPECT_EQ(update->desiredOffset, std::optional<double>(70));
}

TEST_F(ZEBURLHandlingTests, ThePositionIsSavedWithOffsetsAndStopsAtAPageNotShowableWhenSuspended) {
    launch();
    giveRootRows();
    app->processURL("zizazi:root=GENERAL_LINK");
    runUntilIdle();
    // Differs from the top page's offset on purpose, to show which of the two is saved.
    shownPage(0)->offset = 10;
    auto update = pushPage("SOFTWARE_UPDATE_LINK");
    update->offset = 64.6;
    auto defaults = KQUserDefaults::standardUserDefaults();
    // Both items carry 65: the offset is that of the top page, 64.6 rounded and not cut to 64, and
    // the first page's own 10 is not used. In the text, %23 is an escaped "#", so "%2365" reads as
    // "#65".
    app->generateURL();
    EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(),
              "root=GENERAL_LINK%2365&path=SOFTWARE_UPDATE_LINK%2365");
    // The stamp is in seconds since 1970; the tolerance of 2 covers rounding and the time that
    // passes between saving and checking.
    EXPECT_NEAR(double(defaults->integerForKey(ZEBPreferencePositionTimeStampKey)), KQDate::now().timeIntervalSince1970(), 2);

    // Reopened from the saved form: the same pages.
    app->settingsController()->setViewControllersAnimated({}, false);
    app->processURL(defaults->objectForKey(ZEBPreferencePositionKey).stringValue());
    runUntilIdle();
    ASSERT_NE(shownPage(0), nullptr);
    // The offset survives the round trip: the root page gets the path with the saved "#65" and is
    // left to open the next page itself.
    EXPECT_EQ(shownPage(0)->handled.at(0)["path"].stringValue(), "SOFTWARE_UPDATE_LINK#65");

    // A top page that may not be shown from the suspended state: popped, only the root stays (with its offset).
    auto secret = pushPage("PASSCODE");
    secret->offset = 5;
    secret->showable = false;
    app->generateURL();
    // "%235" is "#5": the offset was read from the passcode page before that page was popped,
    // though the URL names only the page beneath it.
    EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(), "root=GENERAL_LINK%235");
    EXPECT_EQ(app->settingsController()->viewControllers().size(), 1u);
}

TEST_F(ZEBURLHandlingTests, SuspensionKeepsThePagesUpToTheFirstThatMayNotBeShownAndDismissesWhatTheyPresent) {
    launch();
    auto first = pushPage("GENERAL_LINK");
    auto second = pushPage("SOFTWARE_UPDATE_LINK");
    auto secret = pushPage("PASSCODE");
    secret->showable = false;
    // This page could be shown, but it lies above one that may not be. The stack is cut at the
    // first such page, so this one goes as well and two pages are left.
    pushPage("BELOW_THE_SECRET");
    app->settingsController()->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    app->clearControllersForSuspendedState();
    runUntilIdle();
    EXPECT_EQ(app->settingsController()->topViewController(), second);
    EXPECT_EQ(app->settingsController()->viewControllers().size(), 2u);
    EXPECT_EQ(app->settingsController()->presentedViewController(), nullptr) << "the stack was cut";

    // Every page may stay: nothing is popped.
    app->clearControllersForSuspendedState();
    // A second pass over a stack already cut must change nothing.
    EXPECT_EQ(app->settingsController()->topViewController(), second);
    (void)first;
}

TEST_F(ZEBURLHandlingTests, ARootLinkScrollsTheWatchSettingsListToItsRow) {
    launch();
    // Opens a page first, so the link below has to bring the list back into sight and not just
    // scroll it. The list has the app's own rows here, as giveRootRows was not called.
    app->processURL("zizazi:root=GENERAL_LINK");
    runUntilIdle();
    auto row = rootList->specifierForID("PASSCODE_ID");
    ASSERT_NE(row, nullptr);
    // Opening a page must not have scrolled the list, otherwise the check at the end could pass
    // without the second link doing anything.
    EXPECT_FALSE(rootList->table()->lastScrolledRow());
    ASSERT_TRUE(app->_openURL(*KQURL::URLWithString("zizazi:root=ROOT%23PASSCODE_ID")));
    runUntilIdle();
    const auto scrolled = rootList->table()->lastScrolledRow();
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->first, *rootList->indexPathForSpecifier(row));
    // The list is asked for its own navigation controller, which is not the settings controller
    // whose stack the other checks read.
    EXPECT_EQ(rootList->navigationController()->topViewController(), rootList) << "the list is in sight";
}

TEST_F(ZEBURLHandlingTests, ALinkWithAnOffsetOpensTheShippedPageThereAndTheSavedPositionComesBack) {
    launch();
    // Looks at the stack on every call, because the page is made anew when the saved position is
    // opened. Null unless the top page is a list whose row is GENERAL_LINK; the row is checked
    // first, since a page may have none.
    auto generalPage = [&] {
        auto page = std::dynamic_pointer_cast<XTListController>(app->settingsController()->topViewController());
        return page && page->specifier() && page->specifier()->identifier() == "GENERAL_LINK" ? page : nullptr;
    };
    ASSERT_TRUE(app->_openURL(*KQURL::URLWithString("zizazi:root=GENERAL_LINK%23120")));
    runUntilIdle();
    auto general = generalPage();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->table()->contentOffset().y, 120);

    // Scrolled on, saved as the app goes to the background, opened again: the same place.
    UXTableViewScrollToContentOffset(*general->table(), {0, 88});
    app->generateURL();
    const std::string saved = KQUserDefaults::standardUserDefaults()->objectForKey(ZEBPreferencePositionKey).stringValue();
    EXPECT_EQ(saved, "root=GENERAL_LINK%2388");
    // Empties the stack, so the page found below can only come from the saved URL.
    app->settingsController()->setViewControllersAnimated({}, false);
    app->processURL(saved);
    runUntilIdle();
    general = generalPage();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->table()->contentOffset().y, 88);
}

// The shipped pages as the app meets them: made by class name, the panes' from their bundles.
TEST_F(ZEBURLHandlingTests, OnLockAndBackgroundTheShippedPagesThatMayStayStayAndTheOthersGoBackToTheRootPage) {
    launch();
    app->processURL("zizazi:root=GENERAL_LINK");
    runUntilIdle();
    // Kept as the page beneath each tested one; it is where the app must end up when that page may
    // not stay.
    const auto general = app->settingsController()->topViewController();
    ASSERT_NE(general, nullptr);
    struct Case {
        // The class name serves twice: it finds the class, and as the row's identifier it is the
        // path item expected in the saved URL. A null bundle means that the class needs no pane to
        // be loaded.
        const char* page;
        const char* bundle;
        bool stays;
    };
    const Case cases[] = {
        {"ZEBAboutController", nullptr, true},  // a list page
        {"ZEBAboutNameEditingController", nullptr, false},  // its text field holds the keyboard
        {"XTViewController", nullptr, false},  // a page without a list says nothing
        {"ZYZizaziPlaylistChooser", KQ_TEST_MUSIC_PANE, true},
        {"ZIVAZizaziAlbumChooser", KQ_TEST_PHOTOS_PANE, true},
        {"ZIVAZizaziAmountChooser", KQ_TEST_PHOTOS_PANE, true},
        {"RTTRelayController", KQ_TEST_ASSIST_PANE, false},
    };
    auto defaults = KQUserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.bundle) {
            // The pane's class comes from this bundle, so it has to be loaded before the lookup by
            // name.
            ASSERT_NE(KQBundle::loadedBundleAtPath(c.bundle, ""), nullptr);
        }
        const KQClass* cls = KQClass::named(c.page);
        ASSERT_NE(cls, nullptr);
        auto made = cls->create();
        auto page = kq::as<UXViewController>(made);
        // The same object under a second type: the view controller goes on the stack, while the
        // settings interface takes the row.
        auto* settingsPage = dynamic_cast<XTController*>(made.get());
        ASSERT_TRUE(page && settingsPage);
        auto row = XTSpecifier::init();
        row->setIdentifier(c.page);
        settingsPage->setSpecifier(row);
        // Builds the stack of two afresh. It is needed before both halves, as the first one pops a
        // page that may not stay.
        auto show = [&] {
            app->settingsController()->setViewControllersAnimated({general, page}, false);
            runUntilIdle();
        };

        show();
        // Locking reaches the cut through suspend and resume, while going to the background
        // reaches it through generateURL below. A page has to fare the same on both ways.
        app->_suspendForEventsOnly(true);
        app->_resumeForEventsOnly();
        runUntilIdle();
        EXPECT_EQ(app->settingsController()->topViewController(), c.stays ? page : general) << "lock";

        show();
        app->generateURL();
        EXPECT_EQ(app->settingsController()->topViewController(), c.stays ? page : general) << "background";
        // KQFormat turns "%%" into one percent sign, so both forms hold "%230", an escaped "#"
        // followed by 0: an offset of zero is written out, not left off.
        EXPECT_EQ(defaults->objectForKey(ZEBPreferencePositionKey).stringValue(),
                  c.stays ? KQFormat("root=GENERAL_LINK%%230&path=%s%%230", c.page) : std::string("root=GENERAL_LINK%230"));
    }
}

TEST_F(ZEBURLHandlingTests, SuspensionDismissesAPresentedSetupPageAtOnce) {
    launch();
    app->processURL("zizazi:root=GENERAL_LINK");
    runUntilIdle();
    auto setup = XTSetupController::init();
    app->settingsController()->presentViewControllerAnimatedCompletion(setup, false, nullptr);
    runUntilIdle();
    // Makes sure that the setup page is really up, or its absence afterwards would mean nothing.
    ASSERT_EQ(app->settingsController()->presentedViewController(), setup);
    app->clearControllersForSuspendedState();
    // Checked with no runUntilIdle in between: the page must be gone when the call returns, since
    // an animated or queued dismissal would still show it here.
    EXPECT_EQ(app->settingsController()->presentedViewController(), nullptr);
    EXPECT_EQ(app->settingsController()->transitionCoordinator(), nullptr) << "no dismissal still running";
}

}  // namespace
