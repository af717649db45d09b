/*
 * Drives the unavailable-apps list and its detail page through the real settings dictionary, and
 * checks which apps can be cleared and what one tap does. Each test fills the shared dictionary
 * through unavailable(), which also posts the change notification, then builds pages and reads
 * their rows. The second test also sets up a simulated watch, so the effect of clearing can be
 * read back through a device connection. Work that completes later is driven by runUntilIdle().
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/update-and-apps/ZEBUnavailableApps.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"

namespace {

using State = KQAppConduitInstallState;

class ZEBUnavailableAppsTests : public ZEBSettingsListTestBase {
protected:
    // The record starts as Installed and then has its server status overwritten, so a test can
    // pass a raw number without naming a State.
    static KQDictionary app(const std::string& container, const std::string& name, int64_t state) {
        KQDictionary record = KQAppConduitTesting::record(container, name, State::Installed);
        record.set(KQAppConduitServerStatusKey, state);
        return record;
    }
    // Replaces the whole dictionary rather than adding to it, so apps from an earlier call vanish.
    // The notification has to follow the assignment, since the list rebuilds from whatever is
    // stored at that moment.
    static void unavailable(const std::vector<std::tuple<std::string, std::string, int64_t>>& apps) {
        KQDictionary all;
        for (const auto& [container, name, state] : apps) all.set(container + ".tocksetapp", app(container, name, state));
        ZEBSettingsListController::unavailableTocksetApps() = all;
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBUnavailableAppsChangedNotification);
    }
    static std::shared_ptr<ZEBUnavailableAppDetailViewController> detailFor(const XTSpecifierRef& row) {
        auto page = ZEBUnavailableAppDetailViewController::init();
        page->setSpecifier(row);
        return page;
    }
    static bool clearable(const std::shared_ptr<ZEBUnavailableAppDetailViewController>& page) {
        return page->specifierForID("CLEAR_UNAVAILABLE_APP_ID")->isEnabled();
    }
};

TEST_F(ZEBUnavailableAppsTests, TheListShowsOneRowPerAppAndRebuildsOnAChange) {
    unavailable({{"com.example.old", "Old", 2}});
    auto list = ZEBUnavailableAppsViewController::init();
    auto rows = list->specifiers();
    // One group row carrying the footer plus one row for the app; a second app makes it 3.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->identifier(), "UNAVAILABLE_APP_ID");
    EXPECT_FALSE(rows[0]->propertyForKey(XTFooterTextGroupKey).stringValue().empty());
    EXPECT_EQ(rows[1]->name(), "Old");
    EXPECT_EQ(rows[1]->detailControllerClass(), ZEBUnavailableAppDetailViewController::kqClass());
    EXPECT_EQ(rows[1]->propertyForKey(ZEBUnavailableApplicationBundleID).stringValue(), "com.example.old.tocksetapp");
    unavailable({{"com.example.old", "Old", 2}, {"com.example.older", "Older", 1}});
    EXPECT_EQ(list->specifiers().size(), 3u) << "rebuilt on the notification";
}

TEST_F(ZEBUnavailableAppsTests, OnlyStatesUpToTwoCanBeClearedAndOneTapDisablesTheButton) {
    startWatch();
    unavailable({{"com.example.a", "A", 0}, {"com.example.b", "B", 2}, {"com.example.c", "C", 3}, {"com.example.d", "D", 5}});
    auto list = ZEBUnavailableAppsViewController::init();
    std::map<std::string, bool> enabled;
    for (const auto& row : list->specifiers())
        if (!row->isGroup()) enabled[row->name()] = clearable(detailFor(row));
    EXPECT_EQ(enabled, (std::map<std::string, bool>{{"A", true}, {"B", true}, {"C", false}, {"D", false}}));

    auto row = list->specifierForID("B");
    // Removed without posting the notification, so this checks that a new detail page looks the
    // app up in the dictionary and does not rely on its row alone.
    ZEBSettingsListController::unavailableTocksetApps().remove("com.example.b.tocksetapp");
    EXPECT_FALSE(clearable(detailFor(row))) << "no longer in the dictionary";
    unavailable({{"com.example.b", "B", 2}});

    // The watch must hold the same app in state 2, so that the NotInstalled read back below can
    // only come from the tap.
    KQAppConduitTesting::setApplications(watch->pairingID()->UUIDString(),
                                         KQDictionary{{"com.example.b.tocksetapp", app("com.example.b", "B", 2)}});
    auto page = detailFor(row);
    ASSERT_TRUE(clearable(page));
    page->removeRow(page->specifierForID("CLEAR_UNAVAILABLE_APP_ID"));
    EXPECT_TRUE(page->disabled());
    EXPECT_FALSE(clearable(page)) << "disabled at once";
    runUntilIdle();
    std::optional<KQDictionary> apps;
    KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
        watch, [&](const std::optional<KQDictionary>& answer, const KQErrorRef&) { apps = answer; });
    // The completion writes to a local captured by reference, so it has to run before the test
    // body ends.
    runUntilIdle();
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->get("com.example.b.tocksetapp").dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(),
              int64_t(State::NotInstalled));
    EXPECT_EQ(ZEBSettingsListController::unavailableTocksetApps().count(), 1u) << "the list changes only through the settings list";
}

}  // namespace
