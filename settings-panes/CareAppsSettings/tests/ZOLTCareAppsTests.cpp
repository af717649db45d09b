/*
 * Drives both panes against a simulated watch and checks what a user would see along with what is
 * stored, pushed and counted. The fixture installs the pane's resources and resets the recorded
 * state, and each test then builds its panes through init(). Stored values are planted or read on
 * the watch's copy of the domain, so a test covers the whole path between a row and the watch.
 */
#include <gtest/gtest.h>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/CareAppsSettings/ZOLTCareApps.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

class ZOLTCareAppsTest : public PaneTest {
protected:
    // The base comes first, as the later steps build on its set-up. The journal and the counters
    // are reached through static calls and would otherwise carry over, which would upset the exact
    // counts below.
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        QEJManager::clearJournal();
        KQDiagnosticsTesting::reset();
        installPane(ZOLT_TEST_CARE_APPS_RESOURCES, "com.orvane.CareAppsSettings");
    }
    void TearDown() override {
        KQDiagnosticsTesting::reset();
        PaneTest::TearDown();
    }
    // Reads the watch's copy rather than the pane, so it shows what really arrived there.
    KQValue onWatch(const std::string& key) { return QEJTesting::watchDomain(watch, ZOLTCareSettingsDomain).get(key); }
    // Plants a value without going through a pane, which leaves the sync journal and the counters
    // untouched by the chooser's own code.
    void store(int64_t seconds) {
        QEJTesting::setWatchValue(watch, storePath(), ZOLTCareSettingsDomain, ZOLTCareSettingsProgressUpdateFrequencyKey, seconds);
    }
    // Makes a new page each time, because specifiers() caches its rows and an old page would keep
    // showing the earlier value.
    std::shared_ptr<ZOLTCareAppsProgressUpdatesSettingsController> chooser() {
        auto page = ZOLTCareAppsProgressUpdatesSettingsController::init();
        page->specifiers();
        return page;
    }
};

TEST_F(ZOLTCareAppsTest, TheChooserChecksTheStoredFrequencyWithItsFooterAndSummary) {
    struct Case {
        std::optional<int64_t> stored;
        const char* checkedID;  // "" for none
        const char* footer;
        const char* summary;
    };
    // The order matters: the cases share one watch, so the one with nothing stored has to run
    // before the first store. 3600 and 5400 are not among the five choices and check no row; both
    // show 1, since 5400 / 3600 drops the half hour.
    const Case cases[] = {
        {std::nullopt, "FOUR_HOURS_ID", "Get an update on your progress every 4 hours.", "Every 4 Hours"},
        {0, "ZERO_HOURS_ID", "You will not get progress updates.", "None"},
        {28800, "EIGHT_HOURS_ID", "Get an update on your progress every 8 hours.", "Every 8 Hours"},
        {3600, "", "Get an update on your progress every 1 hours.", "Every 1 Hours"},
        {5400, "", "Get an update on your progress every 1 hours.", "Every 1 Hours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkedID);
        if (c.stored) store(*c.stored);
        auto page = chooser();
        auto row = checked(*page, ZOLTCareSettingsProgressUpdateGroupID);
        // A missing row is turned into an empty string so that it can be compared with the "" of
        // the table.
        EXPECT_EQ(row ? row->identifier() : std::string(), c.checkedID);
        EXPECT_EQ(footer(*page, ZOLTCareSettingsProgressUpdateGroupID), c.footer);
        EXPECT_EQ(ZOLTCareAppsProgressUpdatesSettingsController::progressUpdateFrequency(), c.summary);
    }
    // The leading empty name is the group row. The last stored value, 5400, does not affect the
    // names, which come from the fixed table.
    EXPECT_EQ(names(*chooser()), (Names{"", "None", "Every 2 Hours", "Every 4 Hours", "Every 6 Hours", "Every 8 Hours"}));
    // Opening the chooser and reading the summary must not push anything to the watch.
    EXPECT_TRUE(QEJManager::journal().empty());
}

TEST_F(ZOLTCareAppsTest, APickStoresItsSecondsPushesOnlyItsKeyAndCountsIt) {
    auto pane = ZOLTCareAppsSettingsController::init();
    // Opened from the parent's row, so that the pick also has a parent whose summary it can
    // refresh.
    auto page = openFrom<ZOLTCareAppsProgressUpdatesSettingsController>(pane, "PROGRESS_UPDATES_LABEL");
    ASSERT_TRUE(page);
    ASSERT_TRUE(select(*page, page->specifierForID("SIX_HOURS_ID")));
    EXPECT_EQ(onWatch(ZOLTCareSettingsProgressUpdateFrequencyKey), KQValue(int64_t(21600)));
    // One pick gives one push, and the key list proves that no other setting of the domain travels
    // with it.
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].domain, "com.orvane.veskalifestyle");
    EXPECT_EQ(QEJManager::journal()[0].keys, Names{"ProgressUpdateFrequency"});
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.setting.ProgressUpdateFrequency.21600"), 1);
    // Looked up again after the pick, because the reload replaced the rows.
    EXPECT_EQ(checked(*page, ZOLTCareSettingsProgressUpdateGroupID)->identifier(), "SIX_HOURS_ID");
    // 21600 / 3600 = 6, and the parent shows the summary text rather than the raw seconds.
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("PROGRESS_UPDATES_LABEL")), KQValue("Every 6 Hours"));
}

TEST_F(ZOLTCareAppsTest, CountedSettingsCountOnlyRealChanges) {
    auto pane = ZOLTCareAppsSettingsController::init();
    pane->reloadSpecifiers();
    auto row = pane->specifierForID("GOAL_COMPLETIONS_ENABLED_LABEL");
    ASSERT_TRUE(row);
    auto cell = kq::as<XTControlTableCell>(pane->table()->cellForRowAtIndexPath(*pane->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell);
    // Goes through the real switch, so the row's current value is what the pane compares with.
    UXTestDriver::toggleSwitch(*cell->switchControl());  // on (the default) to off
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.setting.EnableGoalCompletions.0"), 1);
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.setting.EnableGoalCompletions.1"), 1);
    pane->setPreferenceValueSpecifier(true, row);  // the value it already holds
    // Still 1 from the second toggle: the value equals the one the row holds, so the write goes
    // ahead without a count.
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.setting.EnableGoalCompletions.1"), 1);
    EXPECT_EQ(onWatch("EnableGoalCompletions"), KQValue(true));
}

TEST_F(ZOLTCareAppsTest, TheAlertingModePlacesTheStandReminderGroupAndCapabilitiesRewordTexts) {
    auto pane = ZOLTCareAppsSettingsController::init();
    auto section = pane->sectionInfo();
    // With notifications off the alerting mode is 0, and the stand group comes from
    // applicationGroupSpecifiers(), which puts it at the end.
    section->allowsNotifications = false;
    pane->writeSectionState();
    pane->reloadSpecifiers();
    ASSERT_EQ(pane->alertingMode(), 0);
    EXPECT_EQ(ids(*pane).back(), "STAND_REMINDERS_ENABLED_LABEL");
    EXPECT_EQ(pane->specifierForID("STAND_REMINDERS_ENABLED_LABEL")->name(), "Stand Reminders");
    EXPECT_EQ(footer(*pane, "STAND_REMINDERS_ENABLED_FOOTER"),
              "Get reminded to stand if you have been sitting for 50 minutes of the hour.");

    section->allowsNotifications = true;
    pane->writeSectionState();
    // Capabilities and coaching are set before the reload, because the wording is chosen while the
    // rows are being built.
    registry->setCapabilities(watch, {ZOLTWheelchairCapability});
    XJHealthStoreTesting::setSmartFitnessCoaching(true);
    pane->reloadSpecifiers();
    ASSERT_NE(pane->alertingMode(), 0);
    auto rows = ids(*pane);
    auto at = std::find(rows.begin(), rows.end(), "STAND_REMINDERS_ENABLED_FOOTER");
    ASSERT_NE(at, rows.end());
    // The group has moved to the front as a block: its footer row, its label, then the first of
    // the notification rows.
    EXPECT_EQ(*(at + 1), "STAND_REMINDERS_ENABLED_LABEL");
    EXPECT_EQ(*(at + 2), "PROGRESS_UPDATES_GROUP_ID");  // heads the notification rows
    EXPECT_EQ(rows.back(), "WEEKLY_SUMMARY_ENABLED_LABEL");  // no application group
    EXPECT_EQ(pane->specifierForID("STAND_REMINDERS_ENABLED_LABEL")->name(), "Time to Roll Reminders");
    // Coaching and wheelchair are both on here, so this is the text with the combined key.
    EXPECT_EQ(footer(*pane, "GOAL_COMPLETIONS_ENABLED_FOOTER"),
              "Get notified when you complete your daily goals, with coaching to help you close them in your wheelchair.");
}

}  // namespace
