/*
 * Exercises the watch's notification settings from the list down to its detail panes: which rows
 * the data source builds, where a row's name and icon come from, and what a switch writes. Tests
 * first fill shared state (a paired watch through startWatch, bulletin sections, installed
 * applications, filtered watch apps), then make a data source and compare its rows. That order
 * matters because the rows are worked out from this state, and a list that is already built is
 * reloaded before it is compared again. Switch values live in one dictionary per bundle
 * identifier, and the fixture counts the change notifications those writes post.
 */
#include <gtest/gtest.h>

#include "platform/ui/UXNavigationController.h"

#include "companion/settings/notifications/ZEBNotificationsController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/shell/tests/ZEBFakeAgentConnection.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/faces/QELClockStatusBarSettings.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/ui/UXGraphics.h"

namespace {

class ZEBNotificationsTests : public ZEBSettingsListTestBase {
protected:
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        // The journal is static and outlives a test. Later checks expect it to be empty or to hold
        // exactly one entry, so leftovers from an earlier test would break them.
        QEJManager::clearJournal();
        // Delivery goes through the main queue, so a write does not move the counter at once. Let
        // the queue run with runUntilIdle() before comparing it.
        token_ = KQKelpra::registerDispatch(XKTPinrelayPWSectionsDidChangeNotification, KQQueue::main(), [this](int) { ++changes; });
    }
    void TearDown() override {
        // The handler captures this, so it has to be cancelled while the fixture still exists; a
        // later post would otherwise count into a destroyed object.
        KQKelpra::cancel(token_);
        ZEBSettingsListTestBase::TearDown();
    }
    // Stores the section and hands the same object back. Callers that change a field afterwards
    // store it again rather than rely on the shared pointer. An empty name is allowed and makes a
    // section that has no title of its own.
    static ZEBSectionRef section(const std::string& id, const std::string& name) {
        auto info = KQBulletinSectionInfo::initWithSectionID(id);
        info->displayName = name;
        KQBulletinStore::sharedInstance()->setSectionInfo(info);
        return info;
    }
    // Reads through a fresh accessor, so checks see what the domain holds and not state kept by
    // the data source under test. An identifier without a record gives an empty dictionary.
    static KQDictionary record(const std::string& id) {
        return QEJDomainAccessor::initWithDomain(XKTPinwallAppsSettingsDomain)->dictionaryForKey(id);
    }
    // Ties a watch app to the phone app that contains it. The status decides the phone app's row:
    // with 2 it becomes a link row under the watch app's identifier, with 4 it stays a mirror
    // switch.
    static void watchApp(const std::string& watchID, const std::string& phoneID, int64_t status) {
        ZEBSettingsListController::filteredTocksetApps().set(
            watchID, KQDictionary{{KQAppConduitContainerBundleIDKey, phoneID}, {KQAppConduitServerStatusKey, status}});
    }
    // A blank specifier stands in for a missing row, so a chained call such as ->name() fails an
    // expectation instead of dereferencing null.
    static XTSpecifierRef row(const std::vector<XTSpecifierRef>& rows, const std::string& id) {
        for (const auto& r : rows)
            if (r->identifier() == id) return r;
        return XTSpecifier::init();
    }
    int changes = 0;
    int token_ = -1;
};

TEST_F(ZEBNotificationsTests, PaneBundlesSkippedAndWhiteListedByTheShownWatch) {
    struct Skip {
        const char* bundle;
        std::set<std::string> capabilities;
        bool skipped;
    };
    // The answer depends on both the bundle and the watch: com.orvane.CalmBreathSettings is
    // skipped with no capabilities and kept with the Breathe one, while com.orvane.CareSettings is
    // skipped even with it.
    for (const Skip& c : {Skip{"com.orvane.tickhall", {}, true}, Skip{"com.orvane.CareSettings", {XKTBreatheAppCapabilityUUID}, true},
                          Skip{"com.orvane.CalmBreathSettings", {}, true}, Skip{"com.orvane.CalmBreathSettings", {XKTBreatheAppCapabilityUUID}, false},
                          Skip{"com.orvane.private.PodcastsZizaziSettings", {XKTPodcastsAppCapabilityKey}, false},
                          Skip{"com.orvane.CardioraSettings", {}, true}, Skip{"com.orvane.cuplink.settings", {}, true},
                          Skip{"com.orvane.VeskaMapsZizaziSettings", {}, false}}) {
        startWatch(c.capabilities);
        EXPECT_EQ(ZEBNotificationsSkipsPaneBundle(c.bundle), c.skipped) << c.bundle;
        // Both are dropped before the next round, so each case is judged by its own capability set
        // alone.
        watch.reset();
        registry.reset();
    }
    struct White {
        const char* row;
        std::set<std::string> capabilities;
        // Empty means the row white-lists no section. A row may be translated (the maps pane gives
        // com.orvane.Maps), may depend on a capability (news), or may pass its own identifier
        // through, as com.example.pane does.
        std::optional<std::string> section;
    };
    for (const White& c : {White{"com.orvane.VeskaMapsZizaziSettings", {}, "com.orvane.Maps"},
                           White{"com.orvane.CareAppsSettings", {}, "com.orvane.Rorovuz"},
                           White{"com.orvane.veskanews", {}, std::nullopt},
                           White{"com.orvane.veskanews", {XKTNewsAppCapabilityKey}, "com.orvane.news"},
                           White{"com.orvane.VeskaHome", {}, std::nullopt}, White{"com.example.pane", {}, "com.example.pane"}}) {
        startWatch(c.capabilities);
        EXPECT_EQ(ZEBNotificationsWhiteListedSection(c.row), c.section) << c.row;
        watch.reset();
        registry.reset();
    }
}

TEST_F(ZEBNotificationsTests, CleaningLinksAndMirrorRows) {
    startWatch({XKTSeekwellWatchCapabilityKey, XKTNewsAppCapabilityKey});
    // A pane and the section of the same app have different identifiers. The maps pane has to be
    // turned into com.orvane.Maps before it can keep that section out of the mirror rows.
    pane("Maps", "com.orvane.VeskaMapsZizaziSettings");
    pane("Clock", "com.orvane.tickhall");
    KQInstalledApplicationsTesting::install({"com.orvane.news", std::nullopt, false, "News", false});
    // Two sections below have empty names. com.example.noname is installed on the phone and
    // borrows "Phone Name" from there; com.example.nothing has no title from either place and gets
    // no row.
    KQInstalledApplicationsTesting::install({"com.example.noname", std::nullopt, false, "Phone Name", false});
    section("com.example.zeta", "Zeta");
    section("com.example.alpha", "alpha");
    section("com.example.eclair", "Éclair");
    section("com.example.noname", "");
    section("com.example.nothing", "");
    section("com.orvane.Maps", "Maps");                   // white-listed by the maps pane
    section("com.orvane.weather.today", "Weather Today");  // never
    section("com.orvane.tips", "Tips");                   // never, written NO
    section("com.example.watchapp", "Has Watch App");      // link row
    section("com.example.removing", "Removing");           // status 4: a mirror switch
    section("com.orvane.pallfind", "");                    // second party, named by the phone
    // The next four sections must all stay out of the mirror rows. Blocked, hidden and provider
    // each change a single field, so that field alone is enough; silent changes two, so only the
    // pair is shown to exclude it.
    auto blocked = section("com.example.blocked", "Blocked");
    blocked->allowsNotifications = false;
    KQBulletinStore::sharedInstance()->setSectionInfo(blocked);
    auto silent = section("com.example.silent", "Silent");
    silent->alertType = KQBulletinAlertType::None;
    silent->showsInLockScreen = false;
    KQBulletinStore::sharedInstance()->setSectionInfo(silent);
    auto hidden = section("com.example.hidden", "Hidden");
    hidden->suppressFromSettings = true;
    KQBulletinStore::sharedInstance()->setSectionInfo(hidden);
    auto provider = section("com.example.provider", "Provider");
    provider->sectionType = 1;
    KQBulletinStore::sharedInstance()->setSectionInfo(provider);
    KQInstalledApplicationsTesting::install({"com.orvane.pallfind", std::nullopt, false, "Seekwell Pals", false});
    watchApp("com.example.watchapp.tocksetapp", "com.example.watchapp", 2);
    watchApp("com.example.removing.tocksetapp", "com.example.removing", 4);
    // This watch app has an empty container identifier, so there is no phone app to link it to.
    // The build has to get past it without adding a mirror row.
    watchApp("com.example.orphan.tocksetapp", "", 1);

    auto source = ZEBNotificationsDataSource::init();
    auto rows = source->specifiers();
    std::vector<std::string> all = ids(rows);
    // A missing identifier gives all.size(). A missing link row is then never before the group and
    // fails the check below; a missing group leaves the mirror list empty, which fails the
    // comparison after it.
    auto at = [&all](const std::string& id) { return std::find(all.begin(), all.end(), id) - all.begin(); };
    EXPECT_FALSE(has(rows, "com.orvane.tickhall")) << "listed in T1";
    for (const char* link : {"com.orvane.VeskaMapsZizaziSettings", "com.orvane.reminders", "com.orvane.veskanews",
                             "com.example.watchapp.tocksetapp", "com.orvane.pallfind"})
        EXPECT_LT(at(link), at("[NOTIFICATION_APPS_GROUP]")) << link;
    // The row is identified by the watch app but carries the phone app's identifier, which is the
    // one the watch app's pane uses to find its record.
    EXPECT_EQ(row(rows, "com.example.watchapp.tocksetapp")->propertyForKey("SpecifierID").stringValue(), "com.example.watchapp");
    EXPECT_EQ(row(rows, "com.orvane.pallfind")->name(), "Seekwell Pals");
    EXPECT_EQ(row(rows, "com.orvane.veskanews")->propertyForKey("bundleID").stringValue(), "com.orvane.news");

    // Everything after the group row is a mirror switch. The order is that of the titles: alpha,
    // Éclair, Phone Name, Removing, Zeta. A plain byte comparison would put the capitals P, R and
    // Z before "alpha" and move "É" to the end.
    std::vector<std::string> mirrors;
    for (size_t i = at("[NOTIFICATION_APPS_GROUP]") + 1; i < all.size(); ++i) mirrors.push_back(all[i]);
    EXPECT_EQ(mirrors, (std::vector<std::string>{"com.example.alpha", "com.example.eclair", "com.example.noname", "com.example.removing",
                                                 "com.example.zeta"}))
        << "sorted by title in the locale's order without case; the rest cleaned, white-listed, linked or nameless";
    EXPECT_EQ(row(rows, "com.example.noname")->name(), "Phone Name");
    EXPECT_EQ(record("com.orvane.tips").get(XKTVeskaBulletinShowsAlerts), KQValue(false)) << "written NO when the list is built";
    EXPECT_TRUE(QEJManager::journal().empty()) << "bulletin records are not pushed";

    // Nothing left after cleaning: no mirror group.
    for (const auto& id : KQBulletinStore::sharedInstance()->sectionIDs()) {
        auto gone = KQBulletinStore::sharedInstance()->sectionInfoForSectionID(id);
        gone->allowsNotifications = false;
        KQBulletinStore::sharedInstance()->setSectionInfo(gone);
    }
    // This source built its list while the sections were still allowed, so it must be told to
    // build again before its rows are compared.
    source->reloadSpecifiers();
    EXPECT_FALSE(has(source->specifiers(), "[NOTIFICATION_APPS_GROUP]"));
}

// The news row needs the capability, an installed application and no restriction, all at once; the
// first three cases each lack exactly one of these. The second-party section exists in every case,
// so without its capability it falls back to a mirror switch and does not vanish.
TEST_F(ZEBNotificationsTests, NewsAndTheSecondPartyRowOnlyUnderTheirConditions) {
    section("com.orvane.pallfind", "Seekwell Pals");
    struct Case {
        std::set<std::string> capabilities;
        bool newsInstalled;
        bool newsRestricted;
        bool news;
        bool secondParty;
    };
    for (const Case& c : {Case{{}, true, false, false, false}, Case{{XKTNewsAppCapabilityKey}, false, false, false, false},
                          Case{{XKTNewsAppCapabilityKey}, true, true, false, false},
                          Case{{XKTNewsAppCapabilityKey, XKTSeekwellWatchCapabilityKey}, true, false, true, true}}) {
        // Installed applications carry over from one round to the next, so the case without news
        // has to remove what the first round installed.
        if (c.newsInstalled) KQInstalledApplicationsTesting::install({"com.orvane.news", std::nullopt, false, "News", c.newsRestricted});
        else KQInstalledApplicationsTesting::uninstall("com.orvane.news");
        startWatch(c.capabilities);
        auto rows = ZEBNotificationsDataSource::init()->specifiers();
        EXPECT_TRUE(has(rows, "com.orvane.reminders"));
        EXPECT_EQ(has(rows, "com.orvane.veskanews"), c.news) << c.capabilities.size() << c.newsInstalled << c.newsRestricted;
        EXPECT_EQ(row(rows, "com.orvane.pallfind")->cellType() == XTCellType::Link, c.secondParty);
        // Checked in addition to the link type, so that a row that is neither a link nor a switch
        // fails as well.
        EXPECT_EQ(row(rows, "com.orvane.pallfind")->cellType() == XTCellType::Switch, !c.secondParty) << "else a mirror switch";
        watch.reset();
        registry.reset();
    }
}

TEST_F(ZEBNotificationsTests, ThePaymentRowFollowsTheCachedThenTheFreshAnswerOnTheMainQueue) {
    startWatch();
    pane("Pay", ZEBPaymentPaneID);
    kq::detail::ClassRegistrar registrar(FakeAgentConnection::kqClass(), &makeFake);
    FakeAgentConnection::pending.clear();
    // An empty fresh value means the agent never answers, and the title then rests on the cached
    // value: false gives "Wallet", none gives "Pay". When both exist the later answer wins, so
    // cached true followed by fresh false ends at "Wallet".
    struct Case {
        std::optional<bool> cached;
        std::optional<bool> fresh;
        const char* title;
    };
    for (const Case& c : {Case{false, std::nullopt, "Wallet"}, Case{std::nullopt, std::nullopt, "Pay"}, Case{true, false, "Wallet"},
                          Case{false, true, "Wallet and Pay"}}) {
        // The empty value is stored too, so the second case does not see the false left by the
        // first.
        KQUserDefaults::standardUserDefaults()->setObjectForKey(c.cached ? KQValue(*c.cached) : KQValue(), "ledgraRegistrationSupportedInRegion");
        auto source = ZEBNotificationsDataSource::init();
        source->specifiers();
        // Building the list must ask the agent exactly once. This has to stop the test on failure,
        // since the first pending answer is taken by index below.
        ASSERT_EQ(FakeAgentConnection::pending.size(), 1u);
        if (c.fresh) {
            auto answer = FakeAgentConnection::pending[0];
            // The agent answers on a queue of its own.
            KQQueue::global()->async([answer, fresh = *c.fresh] { answer(fresh); });
            // The answer starts on another queue and takes effect on the main one, so both need
            // time to finish. Reading the title straight away could still show the cached state.
            runUntilQuiet();
        }
        FakeAgentConnection::pending.clear();
        EXPECT_EQ(row(source->specifiers(), ZEBPaymentPaneID)->name(), c.title);
    }
}

TEST_F(ZEBNotificationsTests, AMirrorCellsIconComesFromItsSectionElseTheBaseCell) {
    startWatch();
    // One known image object serves as the base cell's icon, so the test can tell by identity
    // which path an icon came from.
    auto fallback = XTTableCell::blankIcon();
    XTTableCell::setLazyIconProvider([fallback](const std::string&) { return fallback; });
    auto png = UXImagePNGRepresentation(UXImage::imageNamedInBundleScale("Volume-Min", nullptr, 2));
    ASSERT_TRUE(png);
    auto withData = section("com.example.data", "Data");
    // There are two variants, of formats 0 and 1, and the picture has to be made from the bytes
    // stored beside them in iconData.
    withData->icon = {{0, false, "", "", false}, {1, true, "", "", true}};
    withData->iconData = *png;
    KQBulletinStore::sharedInstance()->setSectionInfo(withData);
    section("com.example.plain", "Plain");
    auto source = ZEBNotificationsDataSource::init();
    auto rows = source->specifiers();
    // Makes a new cell for each row and also checks that its icon would load on the data source's
    // own queue, so both the section icon and the fallback are covered.
    auto icon = [&](const char* id) {
        auto cell = ZEBNotificationCell::initWithSpecifierWriter(row(rows, id), nullptr);
        EXPECT_EQ(cell->lazyIconQueue(row(rows, id)), source->localIconLoadingQueue());
        return cell->getLazyIcon();
    };
    auto made = icon("com.example.data");
    ASSERT_TRUE(made);
    EXPECT_NE(made, fallback) << "the format-1 variant's image data";
    EXPECT_EQ(icon("com.example.plain"), fallback) << "no variant: the base cell's icon";
    // The provider is static, so it is removed here to keep this test's image out of later tests.
    XTTableCell::setLazyIconProvider(nullptr);
}

// Follows an app's record through its three stages: created by a read, completed by a read, and
// changed by the switch. Reading therefore has side effects, and each one posts a change
// notification.
TEST_F(ZEBNotificationsTests, TheRecordOfAnApp) {
    startWatch();
    auto source = ZEBNotificationsDataSource::init();
    EXPECT_TRUE(source->_showOnTrovikStateForBundleID("com.example.new"));
    runUntilIdle();
    EXPECT_EQ(changes, 1) << "reading an app without a record writes the default";
    EXPECT_EQ(record("com.example.new").get(XKTVeskaBulletinShowsAlerts), KQValue(true));
    EXPECT_EQ(record("com.example.new").get(XKTVeskaBulletinSectionId).stringValue(), "com.example.new");

    auto accessor = QEJDomainAccessor::initWithDomain(XKTPinwallAppsSettingsDomain);
    // An older record: alerts off, no custom flag, one unrelated key, and a section identifier
    // that differs from the record's own key. That difference would reveal an overwrite.
    accessor->setObjectForKey(KQDictionary{{XKTVeskaBulletinShowsAlerts, false}, {"other", std::string("kept")}, {XKTVeskaBulletinSectionId, std::string("original")}},
                              "com.example.old");
    // The stored false wins over the default of true that a new app gets. The custom flag becomes
    // 1 here, and switching alerts on below sets it to 0.
    EXPECT_FALSE(source->_showOnTrovikStateForBundleID("com.example.old"));
    EXPECT_EQ(record("com.example.old").get(XKTVeskaBulletinShowsCustomSettings), KQValue(int64_t(1))) << "gains the custom flag";

    source->_setShowOnTrovikStateForBundleID(true, "com.example.old");
    KQDictionary on = record("com.example.old");
    EXPECT_EQ(on.get(XKTVeskaBulletinShowsAlerts), KQValue(true));
    EXPECT_EQ(on.get(XKTVeskaBulletinShowsCustomSettings), KQValue(int64_t(0)));
    EXPECT_EQ(on.get("other").stringValue(), "kept");
    EXPECT_EQ(on.get(XKTVeskaBulletinSectionId).stringValue(), "original") << "set only when missing";
    EXPECT_TRUE(on.get(XKTVeskaBulletinUpdateTimestamp).isDate());
    runUntilIdle();
    // The three are the default for com.example.new, the flag added to com.example.old and the
    // switch. The test's own write through the accessor is not among them.
    EXPECT_EQ(changes, 3) << "one notification per write";
    EXPECT_TRUE(QEJManager::journal().empty());

    // The indicator belongs to the clock face domain, not to the app records. Unlike them it is
    // journalled, with its domain and the single key that changed.
    source->setNotificationsIndicatorActiveSpecifier(false, nullptr);
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].domain, QELClockFaceDomain);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{QELNotificationsIndicatorEnabledKey}));
    EXPECT_FALSE(source->notificationsIndicatorActive(nullptr).boolValue());

    auto before = source->pwAppsSettings();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidUnpairNotification);
    runUntilIdle();
    EXPECT_NE(source->pwAppsSettings(), before) << "an unpair drops the accessor; the next use makes a new one";
}

TEST_F(ZEBNotificationsTests, TheAppPanes) {
    startWatch();
    auto opening = XTSpecifier::init();
    // The two identifiers differ so that the checks can tell which one keys the record: the switch
    // writes under com.example.phone and leaves nothing under the watch app's identifier.
    opening->setPropertyForKey(std::string("com.example.phone"), "SpecifierID");
    opening->setIdentifier("com.example.phone.tocksetapp");
    auto watchAppPane = ZEBTocksetAppWithNotificationsController::init();
    watchAppPane->setSpecifier(opening);
    ASSERT_EQ(watchAppPane->specifiers().size(), 1u);
    EXPECT_TRUE(watchAppPane->mirrorState(nullptr).boolValue()) << "no record: mirroring on";
    watchAppPane->setMirrorStateSpecifier(false, nullptr);
    EXPECT_EQ(record("com.example.phone").get(XKTVeskaBulletinShowsAlerts), KQValue(false)) << "the phone app's record";
    EXPECT_TRUE(record("com.example.phone.tocksetapp").empty());

    auto newsSection = section("com.orvane.news", "News");
    auto newsRow = XTSpecifier::init();
    newsRow->setPropertyForKey(std::string("com.orvane.news"), "bundleID");
    newsRow->setPropertyForKey(std::string("News"), "localizedName");
    auto news = ZEBNotificationsOnlyAppListController::init();
    news->setSpecifier(newsRow);
    EXPECT_EQ(news->applicationBundleIdentifier(), "com.orvane.news");
    EXPECT_EQ(news->localizedPaneTitle(), "News");
    EXPECT_EQ(news->localizedMirroringDetailFooter(), "Alerts of this app are shown on the watch.");
    newsSection->allowsNotifications = false;
    KQBulletinStore::sharedInstance()->setSectionInfo(newsSection);
    // A second pane is made after the section has changed, so the test says nothing about whether
    // an open pane updates its footer.
    auto quiet = ZEBNotificationsOnlyAppListController::init();
    quiet->setSpecifier(newsRow);
    EXPECT_EQ(quiet->localizedMirroringDetailFooter(), "Alerts of this app are not shown on the watch.");
    EXPECT_EQ(ZEBReminderListController::init()->alertType(), 11);

    auto sample = ZEBSampleApplicationListController::init();
    EXPECT_EQ(sample->linkListSelection(nullptr), KQValue(int64_t(1))) << "Hokkaido on a fresh install";
    // A switch that was never set reads as nil, not as false.
    EXPECT_TRUE(sample->awesomeFeatureEnabled(nullptr).isNil());
    auto rows = *sample->applicationGroupSpecifiers();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3]->titleForValue(sample->linkListSelection(nullptr)), "Hokkaido");
    // The stored values are not positions in the list: 1 stands for Hokkaido and 10000 for
    // Okinawa.
    EXPECT_EQ(rows[3]->titleForValue(int64_t(10000)), "Okinawa");

    auto list = ZEBNotificationsController::init();
    auto appPane = ZEBNotificationAppController::init();
    // The list sets the mode on the pane it is given, which is why the value is read after this
    // call. No navigation controller is needed for that.
    list->showControllerAnimate(appPane, false);
    EXPECT_EQ(appPane->settingsMode(), 1);
}

TEST_F(ZEBNotificationsTests, ALoadActionOnTheDataSourceOpensThePageFromTheNotificationsList) {
    startWatch();
    // The row's target is the shared data source, which is not a controller itself and needs a
    // notifications list to open the page. The action is performed once before a list exists and
    // once after.
    auto source = ZEBNotificationsDataSource::sharedInstance();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Pane", source, {}, {}, nullptr,
                                                                              XTCellType::Link, nullptr);
    row->setPropertyForKey(std::string("ZEBNotificationAppController"), XTDetailClassKey);
    row->setControllerLoadAction(KQSelector("lazyLoadBundle:"));
    KQSelectors::perform(source, row->controllerLoadAction(), KQArray{KQValue(row)});  // no list yet: nothing

    auto list = ZEBNotificationsController::init();
    // The list needs a navigation controller before the second attempt, because the opened page is
    // looked for at the top of its stack.
    auto nav = UXNavigationController::initWithRootViewController(list);
    list->specifiers();
    KQSelectors::perform(source, row->controllerLoadAction(), KQArray{KQValue(row)});
    runUntilIdle();
    // The cast gives null if the list itself is still on top, and the assertion then stops before
    // the pane is used.
    auto pane = std::dynamic_pointer_cast<ZEBNotificationAppController>(nav->topViewController());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->settingsMode(), 1) << "opened through the list, in its notifications mode";
    EXPECT_EQ(pane->specifier(), row);
}

}  // namespace
