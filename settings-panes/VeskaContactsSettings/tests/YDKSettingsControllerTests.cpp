/*
 * Drives the pane and the short-name page against a simulated watch and checks what gets pushed,
 * what the watch's domains hold and what the rows show. Each test first sets the watch's system
 * version, which decides between the modern and the legacy path, and only then creates a
 * controller, because init reads it once. The phone's values are written straight into
 * preferences, and the sync manager's journal is drained to compare pushes. Later checks in a test
 * build on the values stored by earlier ones.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "settings-panes/VeskaContactsSettings/YDKSettingsController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Keys = std::vector<std::string>;

// One journal entry cut down to what the tests compare. userDefaults is true when the phone's
// values were pushed and false for the watch's.
struct Push {
    std::string domain;
    Keys keys;
    bool userDefaults;
    // Compares all three members, so two lists of pushes match only if the order of pushes and of
    // the keys in each agrees as well.
    bool operator==(const Push&) const = default;
};

class YDKSettingsControllerTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_CONTACTS_PANE_BUNDLE));
    }
    // Call this before creating a controller, or its legacy flag reflects the earlier version.
    // Clearing the journal last drops any pushes the version change itself set off.
    void watchVersion(const std::string& version) {
        registry->setSystemVersion(watch, version);
        runUntilIdle();
        QEJManager::clearJournal();
    }
    // Writes the phone's side of the name preferences and posts no change notification, so a pane
    // that is already loaded does not reload because of it.
    static void phone(const char* key, const KQValue& value) {
        KQPreferences::sharedInstance()->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, key, value);
    }
    // Empties the journal as it reads, so each call returns only the pushes made since the one
    // before. A bare call serves to discard them.
    static std::vector<Push> pushes() {
        std::vector<Push> out;
        for (const auto& r : QEJManager::journal()) out.push_back({r.domain, r.keys, r.userDefaults});
        QEJManager::clearJournal();
        return out;
    }
    KQDictionary watchDomain(const std::string& domain) { return QEJTesting::watchDomain(watch, domain); }
};

const Keys kNameKeys{"NameDisplayOrder", "ShortNameEnabled", "ShortNameFormat", "ShouldPreferNicknames"};

// Lets a failed comparison print the domain, the side and the keys of each push in readable form.
std::ostream& operator<<(std::ostream& out, const Push& p) {
    out << p.domain << (p.userDefaults ? " (phone)" : " (watch)") << ":";
    for (const auto& k : p.keys) out << " " << k;
    return out;
}

TEST_F(YDKSettingsControllerTest, SwitchingModesPushesTheWatchsOrThePhonesValuesOfTheSameKeys) {
    watchVersion("5.0");
    auto pane = YDKSettingsController::init();
    EXPECT_FALSE(pane->isLegacy());
    EXPECT_EQ(pane->localizedPaneTitle(), "Contacts");
    // Mirroring off must push the watch's copies, so the third member is false in both entries;
    // turning it on below pushes the same keys with true.
    pane->mirrorSettingsChanged(false);  // custom
    EXPECT_EQ(pushes(), (std::vector<Push>{{PeoplePickerDomain, {"contactsSortOrder"}, false},
                                           {KQPersonNameDefaultNamePreferencesDomain, kNameKeys, false}}));
    pane->mirrorSettingsChanged(true);
    EXPECT_EQ(pushes(), (std::vector<Push>{{PeoplePickerDomain, {"contactsSortOrder"}, true},
                                           {KQPersonNameDefaultNamePreferencesDomain, kNameKeys, true}}));
}

TEST_F(YDKSettingsControllerTest, OnAnOldWatchEveryNameValueAlsoTravelsInItsLegacyForm) {
    watchVersion("1.0.1");
    auto pane = YDKSettingsController::init();
    ASSERT_TRUE(pane->isLegacy());
    pane->setMirrorSettings(false);
    pane->reloadSpecifiers();
    ASSERT_TRUE(pane->displayOrderRow());
    // The watch has stored nothing yet, so the getter falls back on the phone's order.
    EXPECT_EQ(pane->valueForSpecifier(pane->displayOrderRow()), KQValue(int64_t(1)));  // the phone's
    ASSERT_TRUE(pane->displayOrderRow()->performSetter(int64_t(2)));
    // Setting one name value on a legacy watch makes two pushes, the modern key first and the
    // mapped one after it.
    EXPECT_EQ(pushes(), (std::vector<Push>{{KQPersonNameDefaultNamePreferencesDomain, {"NameDisplayOrder"}, false},
                                           {PeoplePickerDomain, {"personNameOrdering"}, false}}));
    EXPECT_EQ(watchDomain(KQPersonNameDefaultNamePreferencesDomain).get("NameDisplayOrder"), KQValue(int64_t(2)));
    // The legacy order counts from 0, so the 2 just stored under the modern key appears here as 1.
    EXPECT_EQ(watchDomain(PeoplePickerDomain).get("personNameOrdering"), KQValue(int64_t(1)));

    ASSERT_TRUE(pane->sortOrderRow()->performSetter(int64_t(1)));
    // The sort order is no name value, so it travels once and is not mapped.
    EXPECT_EQ(pushes(), (std::vector<Push>{{PeoplePickerDomain, {"contactsSortOrder"}, false}}));
    EXPECT_EQ(pane->contactsSortOrder(nullptr), KQValue(uint64_t(1)));

    // Either mode on such a watch ends with the legacy keys of the chosen side.
    phone(KQPersonNameDefaultShortNameFormatKey, int64_t(4));
    pane->mirrorSettingsChanged(true);
    // The second push is marked as the watch's although the mode is mirroring, because the phone's
    // values are first mapped into the watch's people-picker domain and pushed from there.
    EXPECT_EQ(pushes(), (std::vector<Push>{{PeoplePickerDomain, {"contactsSortOrder"}, true},
                                           {PeoplePickerDomain,
                                            {"personNameOrdering", "personShortNameFormat", "personShortNameFormatEnabled",
                                             "personShortNamePreferNicknames"},
                                            false}}));
    EXPECT_EQ(watchDomain(PeoplePickerDomain).get("personNameOrdering"), KQValue(int64_t(0)));  // the phone's order 1
    // The phone's format 4, one lower in the legacy form.
    EXPECT_EQ(watchDomain(PeoplePickerDomain).get("personShortNameFormat"), KQValue(int64_t(3)));
    pane->mirrorSettingsChanged(false);
    // Only the stored values matter for this step, so its pushes are thrown away.
    pushes();
    EXPECT_EQ(watchDomain(PeoplePickerDomain).get("personNameOrdering"), KQValue(int64_t(1)));  // the watch's order 2
}

// Runs the same tap on both sides of the version boundary. The page pushes a single key each time,
// the mapped one on 1.2 and the modern one on 2.0.
TEST_F(YDKSettingsControllerTest, TheShortNamePageOnAnOldWatchPushesOnlyTheLegacyKeys) {
    for (const auto& [version, expected] :
         std::vector<std::pair<std::string, std::vector<Push>>>{
             {"1.2", {{PeoplePickerDomain, {"personShortNameFormat"}, false}}},
             {"2.0", {{KQPersonNameDefaultNamePreferencesDomain, {"ShortNameFormat"}, false}}}}) {
        watchVersion(version);
        auto page = YDKSettingsShortNameController::init();
        page->specifiers();
        ASSERT_TRUE(select(*page, page->specifierForID("SHORT_NAME_FORMAT_LAST_ONLY")));
        EXPECT_EQ(pushes(), expected) << version;
        EXPECT_EQ(checked(*page, "SHORT_NAME_FORMATS")->identifier(), "SHORT_NAME_FORMAT_LAST_ONLY");
        // Reads 4 on both versions, as the modern value is stored even where only the legacy key
        // is pushed.
        EXPECT_EQ(page->shortNameFormat(), KQValue(int64_t(4)));
    }
}

TEST_F(YDKSettingsControllerTest, ShortNameOffRemovesTheFormatsAndOnPutsThemBackAfterTheSwitch) {
    watchVersion("5.0");
    // With nothing stored for the watch, the phone's 2 decides which format starts out checked.
    phone(KQPersonNameDefaultShortNameFormatKey, int64_t(2));
    auto page = YDKSettingsShortNameController::init();
    const Names all{"ShortNameEnabled",
                    "SHORT_NAME_FORMATS",
                    "SHORT_NAME_FORMAT_INITIAL_LAST",
                    "SHORT_NAME_FORMAT_INITIAL_FIRST",
                    "SHORT_NAME_FORMAT_FIRST_ONLY",
                    "SHORT_NAME_FORMAT_LAST_ONLY",
                    "PREFER_NICKNAMES_GROUP",
                    "ShouldPreferNicknames"};
    EXPECT_EQ(ids(*page), all);
    EXPECT_EQ(checked(*page, "SHORT_NAME_FORMATS")->identifier(), "SHORT_NAME_FORMAT_INITIAL_FIRST");
    auto toggle = page->specifierForID("ShortNameEnabled");
    ASSERT_TRUE(toggle->performSetter(false));
    // Five rows go at once, the formats group and its four choices, which leaves three of the
    // eight.
    EXPECT_EQ(ids(*page), (Names{"ShortNameEnabled", "PREFER_NICKNAMES_GROUP", "ShouldPreferNicknames"}));
    EXPECT_EQ(pushes(), (std::vector<Push>{{KQPersonNameDefaultNamePreferencesDomain, {"ShortNameEnabled"}, false}}));
    ASSERT_TRUE(toggle->performSetter(true));
    // The full order is compared, which shows that the rows return directly after the switch and
    // not at the end.
    EXPECT_EQ(ids(*page), all);
    // A page made while short names are off starts without the formats; a stored format outside 1–4 checks nothing.
    toggle->performSetter(false);
    // Writes through a separate accessor to get a value that no row of the page could store.
    QEJDomainAccessor::initWithDomain(KQPersonNameDefaultNamePreferencesDomain)->setObjectForKey(int64_t(9), "ShortNameFormat");
    auto again = YDKSettingsShortNameController::init();
    EXPECT_EQ(ids(*again).size(), 3u);
    // The formats were left out when this page was built, so turning the switch on inserts them
    // for the first time.
    again->specifierForID("ShortNameEnabled")->performSetter(true);
    EXPECT_FALSE(checked(*again, "SHORT_NAME_FORMATS"));
}

TEST_F(YDKSettingsControllerTest, TheShortNameRowShowsTheWatchsFormatOrOffAndFollowsItsPage) {
    watchVersion("5.0");
    phone(KQPersonNameDefaultShortNameFormatKey, int64_t(2));
    auto pane = YDKSettingsController::init();
    pane->setMirrorSettings(false);
    pane->reloadSpecifiers();
    auto row = pane->specifierForID("SHORT_NAME");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cellType(), XTCellType::LinkList) << "a link that shows its value";
    EXPECT_EQ(row->performGetter(), KQValue("First Name & Last Initial")) << "the phone's format while the watch has none";

    auto page = YDKSettingsShortNameController::init();
    // The page needs both the parent and the opening row; without either it would skip reloading
    // the row.
    page->setParentController(pane);
    page->setSpecifier(row);
    page->specifiers();
    // Called directly and not through a tap, so nothing reloads the row. The getter below still
    // sees the 4 because it reads the domain afresh.
    page->setShortNameFormat(int64_t(4));
    EXPECT_EQ(row->performGetter(), KQValue("Last Name Only")) << "the watch's own format";
    ASSERT_TRUE(page->specifierForID("ShortNameEnabled")->performSetter(false));
    EXPECT_EQ(row->performGetter(), KQValue("Off"));
    // The page's nicknames switch stands under its own footer.
    EXPECT_EQ(page->specifierForID("ShouldPreferNicknames")->cellType(), XTCellType::Switch);
}

TEST_F(YDKSettingsControllerTest, TheFooterDescribesThePhonesSettings) {
    watchVersion("5.0");
    auto pane = YDKSettingsController::init();
    // The orders read as the custom rows show them ("First, Last"), not as one word.
    EXPECT_EQ(pane->localizedMirroringDetailFooter(),
              "Sort Order: First, Last\nDisplay Order: First, Last\nShort Name: First Initial & Last Name\nPrefer Nicknames: On");
    EXPECT_EQ(YDKLocalizedString("FIRST"), YDKLocalizedString("FIRST_LAST"));
    EXPECT_EQ(YDKLocalizedString("LAST"), YDKLocalizedString("LAST_FIRST"));
    KQPreferences::sharedInstance()->setValueForKey(PeoplePickerDomain, "contactsSortOrder", int64_t(1));
    phone(KQPersonNameDefaultDisplayNameOrderKey, int64_t(2));
    // 7 is no known format, so the footer is expected to fall back to First Name Only.
    phone(KQPersonNameDefaultShortNameFormatKey, int64_t(7));
    phone(KQPersonNameDefaultShouldPreferNicknamesKey, false);
    EXPECT_EQ(pane->localizedMirroringDetailFooter(),
              "Sort Order: Last, First\nDisplay Order: Last, First\nShort Name: First Name Only\nPrefer Nicknames: Off");
    phone(KQPersonNameDefaultShortNameEnabledKey, false);
    // Turning short names off removes that line altogether, and the other three stay.
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "Sort Order: Last, First\nDisplay Order: Last, First\nPrefer Nicknames: Off");
}

TEST_F(YDKSettingsControllerTest, TheRowsFollowTheContactStoreAndThePhonesNamePreferences) {
    watchVersion("5.0");
    auto pane = YDKSettingsController::init();
    auto footerNow = [&] { return footer(*pane, XKTMirrorGroupID); };
    std::string before = footerNow();
    phone(KQPersonNameDefaultShouldPreferNicknamesKey, false);
    // Writing the preference alone leaves the footer as it was; it changes once the notification
    // below is delivered and the pane reloads.
    EXPECT_EQ(footerNow(), before);
    KQKelpraCenter::sharedCenter().postNotification(KQPersonNamePreferencesDidChangeNotification);
    runUntilIdle();
    EXPECT_NE(footerNow(), before);
    KQPreferences::sharedInstance()->setValueForKey(PeoplePickerDomain, "contactsSortOrder", int64_t(1));
    auto contact = PCMutableContact::init();
    contact->setGivenName("Ada");
    // Adding a contact stands in for any change to the store. The reload it causes is what brings
    // the new sort order into the footer.
    PCContactStoreTesting::seedContacts({contact});
    runUntilIdle();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(footerNow().rfind("Sort Order: Last", 0), 0u);
}

}  // namespace
