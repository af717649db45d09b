/*
 * Checks which calendars count as selected for the watch and where the pane's settings are kept.
 * The first test drives the selection through two stored hash lists, the phone's and the custom
 * one, and through the two static helpers underneath. The next two follow values through the
 * accessor tied to the active watch, with the sync journal as evidence of what is pushed. The last
 * two check which defaults object appDefaults returns, depending on the main bundle.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/tests/CalendarPaneTest.h"

namespace {

class VeskaCalendarPreferencesTest : public CalendarPaneTest {};

// A hash hides one calendar, the first that carries it. "Work" and "Copy of work" share h1, so
// hiding h1 leaves the copy in the list.
TEST_F(VeskaCalendarPreferencesTest, TheCustomListWhenStoredElseThePhonesHiddenHashesDecide) {
    seedCalendar("Work", "h1");
    seedCalendar("Home", "h2");
    seedCalendar("Copy of work", "h1");
    seedCalendar("Gym", "h3");
    KQCalendarStoreTesting::seedCalendar(source, {{"title", "Chores"}, {"syncHash", "h2"}, {"allowedEntityTypes", 2}});
    auto store = KQCalendarStore::init();
    auto prefs = VeskaCalendarPreferences::sharedPreferences();
    auto phone = KQCalendarPreferences::sharedPreferences();

    // An unset optional means no list is stored, while an empty array is a stored list that hides
    // nothing. With h3 hidden on the phone, an unset custom list drops "Gym" but an empty custom
    // list brings it back.
    struct Case {
        std::optional<KQArray> phoneHashes;
        std::optional<KQArray> customHashes;
        std::vector<std::string> shown;
    };
    // "Chores" is no event calendar.
    std::vector<Case> cases{
        {std::nullopt, std::nullopt, {"Work", "Home", "Copy of work", "Gym"}},
        {KQArray{"h3", "unknown"}, std::nullopt, {"Work", "Home", "Copy of work"}},
        {KQArray{"h3"}, KQArray{}, {"Work", "Home", "Copy of work", "Gym"}},
        {KQArray{"h3"}, KQArray{"h1", "h4", "nothing"}, {"Home", "Copy of work", "Gym"}},
    };
    // Both lists are written in each round, so no value from the previous case remains. In the
    // last case h1 hides "Work" alone, and h4 and "nothing" match no calendar and are passed over.
    for (const auto& c : cases) {
        phone->setDeselectedCalendarSyncHashes(c.phoneHashes);
        prefs->setCustomDeselectedCalendarHashes(c.customHashes);
        EXPECT_EQ(titles(VeskaCalendarPreferences::currentSelectedCalendarsForEventStore(store)), c.shown);
        EXPECT_EQ(prefs->customDeselectedCalendarHashes(), c.customHashes);  // an empty list still counts as custom
    }
    auto all = store->calendarsForEntityType(KQCalendarItemKind::Event);
    // A calendar without an identifier is never selected.
    auto lost = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store);
    lost->setTitle("Lost");
    lost->setCalendarIdentifier(std::nullopt);
    auto withLost = all;
    withLost.push_back(lost);
    EXPECT_EQ(titles(VeskaCalendarPreferences::_selectedCalendarsFromAllCalendarsDeselectedCalendarHashes(withLost, KQArray{})),
              (std::vector<std::string>{"Work", "Home", "Copy of work", "Gym"}));
    // The identifiers come back in the order of the hashes, not of the calendars: h3 gives "Gym"
    // at index 3, h1 gives "Work" at index 0, and "none" gives no entry.
    EXPECT_EQ(VeskaCalendarPreferences::_calendarIDsForHashesInCalendars(KQArray{"h3", "h1", "none"}, all),
              (KQArray{*all[3]->calendarIdentifier(), *all[0]->calendarIdentifier()}));
}

TEST_F(VeskaCalendarPreferencesTest, SettingTheCustomHashesPushesExactlyThatKey) {
    auto prefs = VeskaCalendarPreferences::sharedPreferences();
    prefs->setLastViewMode(2);  // written, not pushed
    QEJManager::clearJournal();
    prefs->setCustomDeselectedCalendarHashes(KQArray{"h1"});
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, CalendarAppIdentifier);
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{"CustomDeselectedCalendarHashes"});
    EXPECT_EQ(QEJTesting::watchDomain(watch, CalendarAppIdentifier).get("CustomDeselectedCalendarHashes"), KQValue(KQArray{"h1"}));
    EXPECT_EQ(prefs->lastViewMode(), 2);
    EXPECT_TRUE(log().contains("VeskaCalendarPreferences: Set Custom Deselected Hashes = "));
    prefs->setCustomDeselectedCalendarHashes(std::nullopt);
    EXPECT_FALSE(prefs->customDeselectedCalendarHashes());
}

TEST_F(VeskaCalendarPreferencesTest, AfterAnUnpairNothingIsReadOrWrittenUntilAWatchBecomesActive) {
    auto prefs = VeskaCalendarPreferences::sharedPreferences();
    prefs->setLastViewMode(1);
    prefs->setLastViewedDate(KQDate(50));
    EXPECT_EQ(prefs->lastViewedDate(), KQValue(KQDate(50)));
    // The second watch is registered but inactive, so removing the first leaves no active watch
    // although one is still paired.
    VXTestRegistryDevice other;
    other.name = "Second";
    other.active = false;
    KQUUID second = registry->addDevice(other);
    runUntilIdle();
    registry->removeDevice(watch);
    runUntilIdle();
    EXPECT_FALSE(prefs->domainAccessor());
    // With no accessor the getters fall back to -1 and nil, and the setters below neither store
    // nor push.
    EXPECT_EQ(prefs->lastViewMode(), -1);
    EXPECT_TRUE(prefs->lastViewedDate().isNil());
    QEJManager::clearJournal();
    prefs->setCustomDeselectedCalendarHashes(KQArray{"h1"});
    prefs->setLastSuspendTime(KQDate(9));
    EXPECT_FALSE(prefs->customDeselectedCalendarHashes());
    EXPECT_TRUE(QEJManager::journal().empty());

    registry->setActiveDevice(second);
    runUntilIdle();
    ASSERT_TRUE(prefs->domainAccessor());
    EXPECT_EQ(prefs->domainAccessor()->pairingID(), second);
    // The 1 stored for the first watch does not carry over; the new watch's domain starts without
    // a view mode.
    EXPECT_EQ(prefs->lastViewMode(), -1);
    prefs->setLastViewMode(3);
    EXPECT_EQ(prefs->lastViewMode(), 3);
}

TEST_F(VeskaCalendarPreferencesTest, OutsideTheCalendarAppTheAppDefaultsAreItsSuite) {
    auto outside = VeskaCalendarPreferences::appDefaults();
    EXPECT_EQ(outside->domain(), VeskaCalendarAppDefaultsDomain);
    EXPECT_NE(outside, KQUserDefaults::standardUserDefaults());
    EXPECT_EQ(VeskaCalendarPreferences::appDefaults(), outside);  // made once
}

TEST_F(VeskaCalendarPreferencesTest, InsideTheCalendarAppTheAppDefaultsAreTheStandardDefaults) {
    writeFile("app/Bundle.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KQBundleIdentifier</key>"
              "<string>com.orvane.VeskaCalendar</string></dict></plist>");
    KQBundle::setMainBundle(KQBundle::bundleWithPath(pathUnderRoot("app")));
    EXPECT_EQ(VeskaCalendarPreferences::appDefaults(), KQUserDefaults::standardUserDefaults());
    // Takes the calendar app's identity back, so it does not outlast this test.
    KQBundle::setMainBundle(nullptr);
}

}  // namespace
