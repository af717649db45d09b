/*
 * Checks the app rows of the watch settings list: which apps get a row, in which section and
 * order, and when a new set of records changes the rows shown. Tests plant install records for the
 * paired watch, create the list, build its rows and let queued work run, because the app rows
 * arrive after the others. The list stashes the rows it has placed and compares later loads with
 * them, which is why several tests load twice.
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"

namespace {

using State = KQAppConduitInstallState;

class ZEBSettingsListAppsTests : public ZEBSettingsListTestBase {
protected:
    // Records are stored under the watch's pairing identifier, so the watch has to exist before a
    // test can seed.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
    }
    // Records keyed by watch app identifier ("<container>.tocksetapp").
    void seed(const std::vector<std::tuple<std::string, std::string, State>>& apps, const std::function<void(KQDictionary&)>& tweak = nullptr) {
        KQDictionary all;
        for (const auto& [container, name, state] : apps) {
            KQDictionary record = KQAppConduitTesting::record(container, name, state);
            // Runs on the finished record before it goes into the set, so a tweak can add to the
            // default fields or override them.
            if (tweak) tweak(record);
            all.set(container + ".tocksetapp", record);
        }
        // Replaces the whole set of records: an app left out of a later call is gone from the
        // watch.
        KQAppConduitTesting::setApplications(watch->pairingID()->UUIDString(), all);
    }
    // For tests that choose the watch app identifiers themselves, where the suffix added by seed
    // would get in the way.
    void seedRecords(const KQDictionary& all) { KQAppConduitTesting::setApplications(watch->pairingID()->UUIDString(), all); }
    // The app rows as "Title|section|enabled", groups as "[title]".
    static std::vector<std::string> appRows(const std::shared_ptr<ZEBSettingsListController>& list) {
        std::vector<std::string> out;
        // Follows the group the loop is in. Each heading sets it again, so rows under any other
        // group are left out. An enabled installed app "Alp" reads "Alp|2|on".
        bool inApps = false;
        for (const auto& row : list->specifiers()) {
            if (row->isGroup()) {
                inApps = row->name() == "INSTALLED ON WATCH" || row->name() == "AVAILABLE APPS";
                if (inApps) out.push_back("[" + row->name() + "]");
                continue;
            }
            if (inApps)
                out.push_back(row->name() + "|" + std::to_string(row->propertyForKey(ZEBHandmoteAppSectionKey).integerValue()) + "|" +
                              (row->isEnabled() ? "on" : "off"));
        }
        return out;
    }
};

TEST_F(ZEBSettingsListAppsTests, InstalledAndAvailableAppsLandInTwoSortedSectionsAndRestrictionDisablesAvailable) {
    // Seeded out of order. The expected order ignores case: by plain character codes "Zed" would
    // come before "eqwin". An app being removed still counts as installed, and one being installed
    // still counts as available.
    seed({{"com.example.zed", "Zed", State::Installed},
          {"com.example.eqwin", "eqwin", State::Installed},
          {"com.example.alp", "Alp", State::Removing},
          {"com.example.new", "New", State::Installing},
          {"com.example.bee", "Bee", State::NotInstalled}});
    // The restriction turns off only the rows that would start an installation; installed apps
    // stay enabled.
    KQDeviceTesting::setRestriction("allowAppInstallation", 2);
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    EXPECT_EQ(appRows(list), (std::vector<std::string>{"[INSTALLED ON WATCH]", "Alp|2|on", "eqwin|2|on", "Zed|2|on", "[AVAILABLE APPS]", "Bee|3|off",
                                                      "New|3|off"}));
    auto installed = list->specifierForID("com.example.zed");
    EXPECT_EQ(installed->cellType(), XTCellType::LinkList);
    EXPECT_EQ(installed->propertyForKey(ZEBHandmoteAppBundleIDKey).stringValue(), "com.example.zed.tocksetapp");
    EXPECT_EQ(installed->propertyForKey(XTCellClassKey).stringValue(), "ZEBApplicationLinkCell");
    EXPECT_EQ(list->specifierForID("com.example.bee")->cellType(), XTCellType::TitleValue);
    // "New" was seeded as still installing, which makes this true.
    EXPECT_TRUE(list->hasRowsPendingInstallation());

    // Installing while the app went to the background: the return asks the cells to refresh.
    int refreshes = 0;
    // Counts only notifications without user info. The comparison yields 1 for an empty dictionary
    // and 0 for a progress report, which carries values.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(ZEBInstallProgressNotificationName, nullptr, nullptr,
                                                                          [&](const KQNotification& n) { refreshes += n.userInfo.empty(); });
    list->didEnterBackground();
    list->willEnterForeground();
    // A second return without a trip to the background in between must not ask again, so the count
    // stays at 1.
    list->willEnterForeground();
    EXPECT_EQ(refreshes, 1);
    // The observer writes to a local variable, so it has to be gone before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBSettingsListAppsTests, ExcludedSystemAndPartnerAppsGetNoRowAndThePartnerFillsItsRow) {
    KQDictionary all;
    // The key is the watch app identifier itself, and the container is derived from it, the
    // reverse of what seed does.
    auto add = [&all](const std::string& key, const std::string& name, bool shipsWithOS = false) {
        KQDictionary record = KQAppConduitTesting::record(key + ".container", name, State::Installed);
        if (shipsWithOS) record.set(KQAppConduitShipsWithOSKey, true);
        all.set(key, record);
    };
    for (const char* excluded : {"com.orvane.stocks.watchapp", "com.orvane.weather.watchapp", "com.orvane.TapToSnagbook.tocksetapp"})
        add(excluded, excluded);
    add("com.example.system", "System", true);
    add(ZEBLaurexAppExtensionBundleID(), "Partner");
    add("com.example.kept", "Kept");
    seedRecords(all);
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    EXPECT_EQ(appRows(list), (std::vector<std::string>{"[INSTALLED ON WATCH]", "Kept|2|on"}));
    auto partner = list->specifierForID("LAUREX_ROW_ID");
    // Proves that the lookup found the partner's row before its properties are read.
    ASSERT_EQ(partner->identifier(), "LAUREX_ROW_ID");
    EXPECT_EQ(partner->propertyForKey(ZEBHandmoteAppBundleIDKey).stringValue(), ZEBLaurexAppExtensionBundleID());
    EXPECT_EQ(partner->name(), "Partner");
    EXPECT_EQ(partner->propertyForKey(XTCellClassKey).stringValue(), "ZEBApplicationLinkCell") << "it shows its install state";
    EXPECT_EQ(partner->propertyForKey(ZEBHandmoteInstallationState).integerValue(), int64_t(State::Installed));
    // Six records went in: three excluded by identifier, one shipped with the system, the
    // partner's and "Kept". One is left.
    EXPECT_EQ(ZEBSettingsListController::filteredTocksetApps().size(), 1u);
}

TEST_F(ZEBSettingsListAppsTests, FirstGenerationAppsMoveToTheUnavailableListWhenTheWatchDroppedThem) {
    seed({{"com.example.old", "Old", State::Installed}, {"com.example.hidden", "Hidden", State::Installed},
          {"com.example.new", "New", State::Installed}},
         [](KQDictionary& record) {
             // "Old" and "Hidden" are marked as first generation, "New" is not. Only "Hidden" is
             // set not to show on the watch.
             if (record.get(KQAppConduitApplicationNameKey).stringValue() != "New") record.set(KQAppConduitFrameworkCompatibilityKey, int64_t(1));
             record.set(KQAppConduitShowOnWatchKey, record.get(KQAppConduitApplicationNameKey).stringValue() != "Hidden");
         });
    int announced = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(ZEBUnavailableAppsChangedNotification, nullptr, nullptr,
                                                                          [&](const KQNotification&) { ++announced; });
    // A watch that still runs them: everything is listed.
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    // One heading and three apps. "Hidden" has a row too, so that flag does not matter while the
    // watch still runs such apps.
    EXPECT_EQ(appRows(list).size(), 4u);
    EXPECT_EQ(announced, 0);

    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "ZEBTestUnavailableApps");
    // A new list is made so that it loads under the changed default from the start.
    list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    // Both first generation apps lose their row, although only one of them reaches the unavailable
    // list.
    EXPECT_EQ(appRows(list), (std::vector<std::string>{"[INSTALLED ON WATCH]", "New|2|on"}));
    EXPECT_EQ(ZEBSettingsListController::unavailableTocksetApps().size(), 1u) << "only the one set to show on the watch";
    EXPECT_TRUE(ZEBSettingsListController::unavailableTocksetApps().contains("com.example.old.tocksetapp"));
    EXPECT_TRUE(has(list->specifiers(), "[UNAVAILABLE_APPS_GROUP_ID]"));
    // At least once: how often the change is announced is not part of the rule.
    EXPECT_GE(announced, 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBSettingsListAppsTests, AnEqualListChangesNothingButASwappedAppIsShown) {
    seed({{"com.example.a", "A", State::Installed}});
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    // Kept to compare the row object itself later. An equal identifier alone would not show
    // whether the row had been rebuilt.
    auto first = list->specifierForID("com.example.a");
    ASSERT_EQ(first->identifier(), "com.example.a");

    list->_kickOffTocksetAppReload();
    runUntilIdle();
    EXPECT_EQ(list->specifierForID("com.example.a"), first) << "the same list keeps the rows";

    seed({{"com.example.b", "B", State::Installed}});
    // No reload is requested this time: replacing the records is enough to make the list load
    // them.
    runUntilIdle();
    EXPECT_FALSE(has(list->specifiers(), "com.example.a"));
    EXPECT_TRUE(has(list->specifiers(), "com.example.b")) << "another app in the same state is a change";
    // The equal reload leaves no entry here. After the swap the new app is indexed before the old
    // one is taken out, and the heading is indexed only once.
    EXPECT_EQ(list->indexingLog(), (std::vector<std::string>{"index INSTALLED ON WATCH", "index com.example.a", "index com.example.b",
                                                             "unindex com.example.a"}));
}

TEST_F(ZEBSettingsListAppsTests, RowsThatFindNoPlaceAreNotStashedSoTheNextListStillLands) {
    // No pane group in the list: rows after an empty list have nowhere to go.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "SuppressUIForSim");
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    runUntilIdle();
    // A stash that exists but is empty means that a list was loaded and placed no rows, which
    // differs from having no stash at all.
    ASSERT_TRUE(list->stashedTocksetApps());
    EXPECT_TRUE(list->stashedTocksetApps()->empty());

    // The identifiers from before are the reference: neither of the two later loads may add or
    // remove a row.
    const auto before = ids(list->specifiers());
    seed({{"com.example.a", "A", State::Installed}});
    runUntilIdle();
    EXPECT_EQ(ids(list->specifiers()), before);
    EXPECT_TRUE(list->stashedTocksetApps()->empty()) << "only placed rows are stashed";
    // The next list is not taken for a replacement of rows the list never had.
    seed({{"com.example.b", "B", State::Installed}});
    runUntilIdle();
    EXPECT_EQ(ids(list->specifiers()), before);
    EXPECT_TRUE(list->stashedTocksetApps()->empty());
}

TEST_F(ZEBSettingsListAppsTests, ListsMatchByCellIdentifierAndState) {
    // Builds a row with just the fields the comparison may look at, so each case differs from the
    // shown rows in one respect.
    auto row = [](const std::string& id, int64_t state, const std::string& cell = "ZEBApplicationLinkCell") {
        auto r = XTSpecifier::init();
        r->setIdentifier(id);
        r->setCellType(XTCellType::TitleValue);
        r->setPropertyForKey(state, ZEBHandmoteInstallationState);
        r->setPropertyForKey(cell, XTCellClassKey);
        return r;
    };
    auto shown = std::vector<XTSpecifierRef>{row("a", 2), row("b", 3)};
    // Frozen once and used for all cases, as the list would compare each new load with the rows it
    // last placed.
    auto frozen = ZEBSettingsListController::freezeDryAppStates(shown);
    struct Case {
        const char* what;
        std::vector<XTSpecifierRef> now;
        bool match;
    };
    const Case cases[] = {
        {"same apps and states", {row("a", 2), row("b", 3)}, true},
        {"a state changed", {row("a", 2), row("b", 1)}, false},
        {"one app fewer", {row("a", 2)}, false},
        {"an app swapped for another in the same state", {row("a", 2), row("c", 3)}, false},
    };
    // Only the first case matches. In the last one the count and states, 2 and 3, are equal and
    // just the identifier differs, "c" for "b".
    for (const auto& c : cases) EXPECT_EQ(ZEBAppSpecifierListsMatch(c.now, frozen, false), c.match) << c.what;
    // The frozen copy keeps only the cell kind, identifier and state.
    EXPECT_TRUE(frozen[0]->name().empty());
    EXPECT_EQ(frozen[1]->propertyForKey(ZEBHandmoteInstallationState).integerValue(), 3);
}

}  // namespace
