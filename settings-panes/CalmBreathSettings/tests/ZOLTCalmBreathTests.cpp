/*
 * Checks the breathe choosers and the pane's mute switch from the outside: a value is stored or a
 * row is picked, and the tests read back the checked row, the summary text, the stored key and the
 * journal of sync pushes. The fixture empties the journal and loads the pane's bundle before a
 * test's own steps, so journal sizes count that test's picks. The coaching flag moves the reminder
 * chooser from one key to another, and some tests flip it midway to compare both modes on the same
 * stored data.
 */
#include <gtest/gtest.h>

#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XTNotificationMuteSettingsManager.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/CalmBreathSettings/ZOLTCalmBreath.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

class ZOLTCalmBreathTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        QEJManager::clearJournal();
        installPane(ZOLT_TEST_CALM_BREATH_RESOURCES, "com.orvane.CalmBreathSettings");
    }
    static std::shared_ptr<KQUserDefaults> defaults() { return KQUserDefaults::initWithSuiteName(KVUICalmBreathPreferencesDomain); }
    // A nil result stands for a key that was never written, which the reminder test relies on.
    static KQValue stored(const std::string& key) { return defaults()->objectForKey(key); }
    static void store(const std::string& key, int64_t value) { defaults()->setObjectForKey(KQValue(value), key); }
    // An empty result means that no row of the group is checked; the test with a breath rate of 12
    // expects exactly that.
    static std::string checkedID(XTListController& page, const std::string& group) {
        auto row = checked(page, group);
        return row ? row->identifier() : std::string();
    }
};

TEST_F(ZOLTCalmBreathTest, AFreshDomainShowsTheDefaultsAndWritesNothing) {
    auto rate = ZOLTCalmBreathBreathRateController::init();
    auto haptic = ZOLTCalmBreathHapticLevelController::init();
    auto reminder = ZOLTCalmBreathReminderFrequencyController::init();
    EXPECT_EQ(checkedID(*rate, "CALM_BREATH_BREATH_RATE_GROUP_ID"), "ID_BPM_7");
    EXPECT_EQ(checkedID(*haptic, "CALM_BREATH_HAPTIC_LEVEL_GROUP_ID"), "PROMINENT_ID");
    // The identifier is the number of seconds: 18000 / 3600 gives the "Every 5 hours" of the
    // summary below.
    EXPECT_EQ(checkedID(*reminder, "CALM_BREATH_REMINDER_GROUP_ID"), "18000");
    EXPECT_EQ(ids(*haptic), (Names{"CALM_BREATH_HAPTIC_LEVEL_GROUP_ID", "NONE_ID", "MINIMAL_ID", "PROMINENT_ID"}));
    // Index 0 is the group itself, so index 1 is the first option.
    EXPECT_EQ(names(*rate)[1], "4 breaths per minute");
    EXPECT_EQ(ZOLTCalmBreathBreathRateController::calmBreathBreathRate(), "7 per minute");
    EXPECT_EQ(ZOLTCalmBreathHapticLevelController::calmBreathHapticLevel(), "Prominent");
    EXPECT_EQ(ZOLTCalmBreathReminderFrequencyController::calmBreathReminderFrequency(), "Every 5 hours");
    // The summary asks for the mode at each call, so the same empty domain now yields the per-day
    // default of 2.
    XJHealthStoreTesting::setSmartFitnessCoaching(true);
    EXPECT_EQ(ZOLTCalmBreathReminderFrequencyController::calmBreathReminderFrequency(), "2 a day");
    EXPECT_TRUE(defaults()->persistentDomainForName(KVUICalmBreathPreferencesDomain).empty());
    EXPECT_TRUE(QEJManager::journal().empty());
}

TEST_F(ZOLTCalmBreathTest, StoredValuesOutsideTheOptionsReadAsTheRulesSay) {
    // Neither number has a row, yet they read differently: the breath rate keeps 12 in its summary
    // and checks nothing, while the reminder chooser falls back to its 18000 row.
    store("BreathRate", 12);
    store("ReminderFrequency", 1234);
    EXPECT_EQ(ZOLTCalmBreathBreathRateController::calmBreathBreathRate(), "12 per minute");
    EXPECT_EQ(checkedID(*ZOLTCalmBreathBreathRateController::init(), "CALM_BREATH_BREATH_RATE_GROUP_ID"), "");
    // 0 and 5 are not levels at all and 2 is prominent itself; the three must read the same.
    for (int64_t level : {0, 5, 2}) {
        store("HapticLevel", level);
        EXPECT_EQ(ZOLTCalmBreathHapticLevelController::calmBreathHapticLevel(), "Prominent") << level;
    }
    store("HapticLevel", 3);
    EXPECT_EQ(ZOLTCalmBreathHapticLevelController::calmBreathHapticLevel(), "Minimal");
    EXPECT_EQ(checkedID(*ZOLTCalmBreathReminderFrequencyController::init(), "CALM_BREATH_REMINDER_GROUP_ID"), "18000");
    EXPECT_EQ(stored("ReminderFrequency"), KQValue(int64_t(1234)));  // not rewritten
}

TEST_F(ZOLTCalmBreathTest, EachPickWritesOneKeyAndPushesOnlyThatKey) {
    auto pane = ZOLTCalmBreathSettingsController::init();
    // Opened through the pane's row instead of init(), so the pane's own summary can be checked
    // after the pick.
    auto rate = openFrom<ZOLTCalmBreathBreathRateController>(pane, "BREATH_RATE_LABEL");
    ASSERT_TRUE(rate);
    ASSERT_TRUE(select(*rate, rate->specifierForID("ID_BPM_5")));
    EXPECT_EQ(stored("BreathRate"), KQValue(int64_t(5)));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_TRUE(QEJManager::journal()[0].userDefaults);
    EXPECT_EQ(QEJManager::journal()[0].domain, KVUICalmBreathPreferencesDomain);
    EXPECT_EQ(QEJManager::journal()[0].keys, Names{"BreathRate"});
    EXPECT_EQ(checkedID(*rate, "CALM_BREATH_BREATH_RATE_GROUP_ID"), "ID_BPM_5");
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("BREATH_RATE_LABEL")), KQValue("5 per minute"));

    auto haptic = ZOLTCalmBreathHapticLevelController::init();
    ASSERT_TRUE(select(*haptic, haptic->specifierForID("MINIMAL_ID")));
    EXPECT_EQ(stored("HapticLevel"), KQValue(int64_t(3)));
    // The breath rate's push is already in the journal, so the newest entry is the one to look at.
    EXPECT_EQ(QEJManager::journal().back().keys, Names{"HapticLevel"});
}

TEST_F(ZOLTCalmBreathTest, TheReminderChooserWritesTheKeyOfTheWatchsMode) {
    auto frequency = ZOLTCalmBreathReminderFrequencyController::init();
    ASSERT_TRUE(select(*frequency, frequency->specifierForID("18000")));
    EXPECT_EQ(stored("ReminderFrequency"), KQValue(int64_t(18000)));
    EXPECT_TRUE(stored("RemindersPerDay").isNil());
    EXPECT_EQ(QEJManager::journal().back().keys, Names{"ReminderFrequency"});

    // The 18000 picked above stays in the domain. The per-day page must ignore it and check its
    // default of 2, and picking 4 must leave it as it was.
    XJHealthStoreTesting::setSmartFitnessCoaching(true);
    auto perDay = ZOLTCalmBreathReminderFrequencyController::init();
    EXPECT_EQ(checkedID(*perDay, "CALM_BREATH_REMINDER_GROUP_ID"), "2");
    ASSERT_TRUE(select(*perDay, perDay->specifierForID("4")));
    EXPECT_EQ(stored("RemindersPerDay"), KQValue(int64_t(4)));
    EXPECT_EQ(stored("ReminderFrequency"), KQValue(int64_t(18000)));
    EXPECT_EQ(QEJManager::journal().back().keys, Names{"RemindersPerDay"});
    EXPECT_EQ(QEJManager::journal().size(), 2u);
}

TEST_F(ZOLTCalmBreathTest, MuteForTodayAddsThenRemovesTheOneSection) {
    auto pane = ZOLTCalmBreathSettingsController::init();
    auto row = pane->specifierForID("MUTE_FOR_TODAY_LABEL");
    ASSERT_TRUE(row);
    // The switch is toggled in the real cell, so the row's own getter and setter are exercised
    // along with the pane's mute methods.
    auto cell = kq::as<XTControlTableCell>(pane->table()->cellForRowAtIndexPath(*pane->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->switchControl()->isOn());
    auto& mute = XTNotificationMuteSettingsManager::sharedNotificationMuteSettingsManager();
    UXTestDriver::toggleSwitch(*cell->switchControl());
    // The muted section is the app's identifier, not the settings bundle's identifier that SetUp
    // installs.
    EXPECT_EQ(mute.mutedSectionIdentifiers(), std::set<std::string>{"com.orvane.CalmBreath"});
    EXPECT_EQ(pane->valueForSpecifier(row), KQValue(true));
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_TRUE(mute.mutedSectionIdentifiers().empty());
}

}  // namespace
