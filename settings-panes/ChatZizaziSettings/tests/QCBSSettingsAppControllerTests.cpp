/*
 * Checks the messages settings pane against a simulated watch: alert texts, footer summary, row
 * loading, sync requests, dictation mode and the replies page. The fixture prepares the bundles
 * and the watch copy, then creates a fresh pane for each test. Preferences are written directly to
 * imitate changes made elsewhere, and the sync manager's journal shows which keys were pushed.
 * Tests that count requests clear the journal first.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/ui/UXApplication.h"
#include "settings-panes/ChatZizaziSettings/QCBSSettingsAppController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

class QCBSSettingsAppControllerTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_MESSAGES_PANE_BUNDLE));
        installLibrary(KQ_TEST_CHAT_LIBRARY, QCFrameworkBundlePath);
        // The pane is created last, once the main bundle, the library and the watch copy it works
        // with are in place.
        pane = QCBSSettingsAppController::init();
    }
    // An absent list and an empty one both give no names, so tests that care about the difference
    // check the optional itself.
    static Names rowIDs(const std::optional<std::vector<XTSpecifierRef>>& rows) {
        Names out;
        if (rows)
            for (const auto& r : *rows) out.push_back(r->identifier());
        return out;
    }
    std::shared_ptr<QCBSSettingsAppController> pane;
};

TEST_F(QCBSSettingsAppControllerTest, AlertCountsAreNormalisedAndTitledWithTheirRepeats) {
    // Indexed by the stored count. The last two entries, for 12 and 13, lie past the end of the
    // pane's own table and exercise the fallback to 2.
    const int64_t normalised[] = {1, 1, 2, 3, 4, 6, 6, 2, 2, 2, 11, 11, 2, 2};
    for (int64_t stored = 0; stored < 14; ++stored)
        EXPECT_EQ(QCBSSettingsAppController::_validateMirroredAlertCount(stored), normalised[stored]) << stored;
    EXPECT_EQ(QCBSSettingsAppController::_validateMirroredAlertCount(-3), 2);

    // The alert rows are withheld while mirroring is on and nothing has been loaded, so it has to
    // be off before they are requested.
    pane->setMirrorSettings(false);
    auto rows = pane->notificationApplicationSpecifiers();
    ASSERT_TRUE(rows);
    XTSpecifierRef tone;
    for (const auto& row : *rows)
        if (row->identifier() == "PLAY_ALERT_TONE") tone = row;
    ASSERT_TRUE(tone);
    // Values 1, 2, 3, 5, 7, 10.
    EXPECT_EQ(tone->titles(), (KQArray{"Never", "Once (1)", "Twice (2)", "5 Times", "Once (1)", "10 Times"}));
}

TEST_F(QCBSSettingsAppControllerTest, TheSummaryHasTwoLinesInNormalModeAndModeOneHasNoOwnRows) {
    EXPECT_EQ(pane->localizedPaneTitle(), "Messages");
    // Nothing is stored yet: the count falls back to 2, shown as one repeat, and the missing
    // receipts flag reads as off.
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "• Repeat Alerts: Once (1)\n• Don't Send Read Receipts");
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(QCMessagesApplicationBundleIdentifier, "IncomingMessageAlertCount", int64_t(5));
    preferences->setValueForKey(QCMessagesUserDomain, "ReadReceiptsEnabled", true);
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "• Repeat Alerts: 5 Times\n• Send Read Receipts");
    // A text is not a number, so the count returns to the fallback of 2 instead of keeping the
    // earlier 5.
    preferences->setValueForKey(QCMessagesApplicationBundleIdentifier, "IncomingMessageAlertCount", "three");
    preferences->setValueForKey(QCMessagesUserDomain, "ReadReceiptsEnabled", "yes");  // not a valid flag
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "• Repeat Alerts: Once (1)\n• Don't Send Read Receipts");

    EXPECT_EQ(rowIDs(pane->applicationGroupSpecifiers()), (Names{"DICTATION_GROUP", "QCVeskaDictationMode", "DEFAULT_REPLIES"}));
    EXPECT_EQ(rowIDs(pane->mirroredApplicationGroupSpecifiers()), (Names{"SENDER_ALERT", "IncomingMessageAlertFiltration"}));
    pane->setSettingsMode(1);
    // Outside mode 0 the receipts line is dropped. The count is still the invalid text from above,
    // hence one repeat.
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "• Repeat Alerts: Once (1)");
    EXPECT_FALSE(pane->applicationGroupSpecifiers());
    EXPECT_FALSE(pane->mirroredApplicationGroupSpecifiers());
}

TEST_F(QCBSSettingsAppControllerTest, CustomAlertRowsLoadOnlyOnceMirroringIsOffAndAreKept) {
    EXPECT_FALSE(pane->notificationApplicationSpecifiers());  // mirroring: nothing, nothing kept
    EXPECT_TRUE(has(*pane, XKTMirrorGroupID));
    EXPECT_FALSE(has(*pane, "PLAY_ALERT_TONE"));
    pane->setMirrorSettings(false);
    auto first = pane->notificationApplicationSpecifiers();
    ASSERT_TRUE(first);
    EXPECT_EQ(rowIDs(first), (Names{"ALERTS_GROUP", "PLAY_ALERT_TONE"}));
    pane->setMirrorSettings(true);
    auto again = pane->notificationApplicationSpecifiers();
    ASSERT_TRUE(again);
    // Comparing the row references shows that the same list came back, not a second load, although
    // mirroring is on again.
    EXPECT_EQ((*again)[1], (*first)[1]);
    pane->setMirrorSettings(false);
    pane->reloadSpecifiers();
    EXPECT_TRUE(has(*pane, "PLAY_ALERT_TONE"));
    EXPECT_TRUE(has(*pane, "IncomingMessageAlertFiltration"));  // mirrored rows: custom mode only
}

TEST_F(QCBSSettingsAppControllerTest, SwitchingMirroringPushesBothKeysFromTheRightSide) {
    struct Case {
        bool mirror;
        bool userDefaults;
    };
    for (const auto& c : {Case{true, true}, Case{false, false}}) {
        // Clearing inside the loop makes the expected size of two apply to this pass alone.
        QEJManager::clearJournal();
        pane->mirrorSettingsChanged(c.mirror);
        auto journal = QEJManager::journal();
        ASSERT_EQ(journal.size(), 2u);
        // The order matters here: the pane requests the alert count's domain first and the
        // receipts' domain second.
        EXPECT_EQ(journal[0].domain, QCMessagesApplicationBundleIdentifier);
        EXPECT_EQ(journal[0].keys, (std::vector<std::string>{"IncomingMessageAlertCount"}));
        EXPECT_EQ(journal[1].domain, "com.orvane.velmora");
        EXPECT_EQ(journal[1].keys, (std::vector<std::string>{"ReadReceiptsEnabled"}));
        for (const auto& request : journal) EXPECT_EQ(request.userDefaults, c.userDefaults) << c.mirror;
    }
}

TEST_F(QCBSSettingsAppControllerTest, TheDictationModeDefaultsToTheFrameworksTextAndAChangeIsPushed) {
    EXPECT_EQ(pane->dictationMode(), KQValue(int64_t(1)));
    auto row = pane->specifierForID("QCVeskaDictationMode");
    ASSERT_TRUE(row);
    // Cleared just before the setter, so the single entry expected below can only come from this
    // change.
    QEJManager::clearJournal();
    ASSERT_TRUE(row->performSetter(int64_t(2)));
    EXPECT_EQ(pane->dictationMode(), KQValue(int64_t(2)));
    EXPECT_EQ(QEJTesting::watchDomain(watch, QCMessagesApplicationBundleIdentifier).get("QCVeskaDictationMode"), KQValue(int64_t(2)));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{"QCVeskaDictationMode"}));
    // The row is looked up again because the setter reloads the specifiers, and the row held above
    // may no longer be the listed one.
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("QCVeskaDictationMode")), KQValue(int64_t(2)));
}

TEST_F(QCBSSettingsAppControllerTest, TheRepliesPageIsCategoryOneAndForegroundingReloads) {
    auto replies = openFrom<QCBSDefaultRepliesViewController>(pane, "DEFAULT_REPLIES");
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->category(), 1);
    EXPECT_EQ(names(*replies), (Names{"", "OK", "Thank you", "On my way", "Talk later?"}));
    // The summary follows changes made meanwhile in the phone's settings.
    EXPECT_EQ(footer(*pane, XKTMirrorGroupID), "• Repeat Alerts: Once (1)\n• Don't Send Read Receipts");
    // Writing the preference does not notify the pane, so the footer keeps its old text, also
    // after going to the background. Only the return to the foreground triggers the reload.
    KQPreferences::sharedInstance()->setValueForKey(QCMessagesApplicationBundleIdentifier, "IncomingMessageAlertCount", int64_t(11));
    UXTestDriver::enterBackground();
    EXPECT_EQ(footer(*pane, XKTMirrorGroupID), "• Repeat Alerts: Once (1)\n• Don't Send Read Receipts");
    UXTestDriver::enterForeground();
    // The observer delivers on the main queue, so the queue has to run before the footer is
    // checked.
    runUntilIdle();
    // The stored 11 stays 11 when normalised and is titled with 10 repeats.
    EXPECT_EQ(footer(*pane, XKTMirrorGroupID), "• Repeat Alerts: 10 Times\n• Don't Send Read Receipts");
}

}  // namespace
