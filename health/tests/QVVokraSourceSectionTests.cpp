// The voice-assistant suggestions switch: what it writes into the search
// service's excluded set, what it shows, and when it reads again.

#include <gtest/gtest.h>

#include "health/ViewControllers/Sources/QVVokraSourceSection.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/health/XJSearchPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

namespace {

using Cell = QVVokraSwitchTableViewCell;

// Gives the tests a main bundle with a known identifier, because the switch looks for the app's
// own identifier in the stored list. store() and stored() go straight to the preferences, past the
// switch, so a test can play another writer and see exactly what the switch left behind.
class QVVokraSourceSectionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Written before the bundle is made from this directory, since the identifier comes from
        // the manifest.
        writeFile("App/" + std::string(KQBundleManifestName),
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KQBundleIdentifier</key><string>com.orvane.Rivora</string></dict></plist>");
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/App"));
    }
    void TearDown() override {
        // The main bundle is set for the whole process, so it is cleared before the test
        // environment behind its path is torn down.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static void store(KQArray list) {
        KQPreferences::sharedInstance()->setValueForKey(XJSearchInterfacePreferencesDomain, XJSearchInterfaceDisabledBundlesKey, KQValue(list));
    }
    // Keeps order and duplicates, and turns an entry that is not a string into a marker, so a
    // leftover number fails the comparison instead of vanishing from it.
    static std::vector<std::string> stored() {
        std::vector<std::string> out;
        const auto value = KQPreferences::sharedInstance()->valueForKey(XJSearchInterfacePreferencesDomain, XJSearchInterfaceDisabledBundlesKey);
        const auto list = value.arrayValue();
        for (size_t i = 0; i < list.count(); ++i) out.push_back(list.get(i).isString() ? list.get(i).stringValue() : "<not a string>");
        return out;
    }
};

TEST_F(QVVokraSourceSectionTest, OffAddsTheAppOnceOnRemovesItAndOtherEntriesStay) {
    ASSERT_EQ(Cell::appBundleIdentifier(), "com.orvane.Rivora");
    // Two copies of the app's identifier show that removal does not stop at the first. The number
    // shows what becomes of an entry that is not a string.
    KQArray seeded;
    seeded.add("com.example.other");
    seeded.add("com.orvane.Rivora");
    seeded.add("com.orvane.Rivora");
    seeded.add(int64_t(7));
    store(seeded);
    auto cell = Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, Cell::defaultReuseIdentifier());
    EXPECT_FALSE(cell->isOn()) << "listed: off";

    // Drops the names posted so far, so the list checked below holds what this one change posts.
    KQKelpraTesting::clearPostedNames();
    cell->_userSetOn(true);
    EXPECT_TRUE(cell->isOn());
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.example.other"})) << "every occurrence gone, written back as strings only";
    EXPECT_EQ(KQKelpraTesting::postedNames(), (std::vector<std::string>{"com.orvane.scoutraui.prefschanged"}));

    // The second off finds the identifier already listed and must not add another. The new entry
    // goes behind those already there.
    cell->_userSetOn(false);
    cell->_userSetOn(false);
    EXPECT_FALSE(cell->isOn());
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.example.other", "com.orvane.Rivora"})) << "added once";
}

TEST_F(QVVokraSourceSectionTest, TheSwitchReadsTheStoredSetAgainWhenTheAppComesToTheFront) {
    // Nothing has been stored yet, and an app that is not listed counts as on.
    auto cell = Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, Cell::defaultReuseIdentifier());
    EXPECT_TRUE(cell->isOn());
    KQArray elsewhere;
    elsewhere.add("com.orvane.Rivora");
    store(elsewhere);
    EXPECT_TRUE(cell->isOn()) << "a change made elsewhere shows only at the next foreground";
    // This notification causes the fresh read. Until it has been handled, isOn() answers with what
    // the cell read before.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification, nullptr);
    runUntilIdle();
    EXPECT_FALSE(cell->isOn());
}

}  // namespace

TEST_F(QVVokraSourceSectionTest, SettingUpRegistersTheSwitchRowWithTheHostTable) {
    auto controller = QVTableViewController::initWithStyle(UXTableViewStyle::Plain);
    // Creation through the class object gives a general type, hence the cast. Set-up has to run
    // before the dequeue below, because it registers the row's identifier with the table.
    auto section = std::static_pointer_cast<QVVokraSourceSection>(QVVokraSourceSection::kqClass()->create());
    section->setUpWithTableViewController(controller);
    auto cell = controller->tableView()->dequeueReusableCellWithIdentifier(Cell::defaultReuseIdentifier());
    EXPECT_TRUE(std::dynamic_pointer_cast<Cell>(cell)) << "the host table makes the switch row itself";
}
