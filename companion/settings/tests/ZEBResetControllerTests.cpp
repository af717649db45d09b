/*
 * Drives the reset pane through its destructive actions and checks what is requested, alerted,
 * logged and left enabled. An erase goes from the row to a confirmation alert; a cellular watch
 * with a plan then gets a second question, and only after that is the erase request sent. Answers
 * from the watch and the plan service are scripted before the action that needs them, and
 * runUntilIdle() lets them arrive. Call open() first, because the other helpers work on the pane
 * it stores.
 */
#include <gtest/gtest.h>

#include "companion/settings/reset/ZEBResetController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBResetControllerTests : public ZEBSettingsListTestBase {
protected:
    std::shared_ptr<ZEBResetController> open(std::set<std::string> capabilities = {}) {
        startWatch(std::move(capabilities));
        pane_ = ZEBResetController::init();
        nav_ = UXNavigationController::initWithRootViewController(pane_);
        // Builds the rows now, since the tests look them up by identifier straight afterwards.
        pane_->specifiers();
        return pane_;
    }
    // Null when nothing is presented or when it is not an alert, so it also serves to check that
    // no alert is up. It reads the current presentation, so after a tap it may return a different
    // alert.
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(pane_->presentedViewController()); }
    // Taps erase and confirms it.
    void eraseAndConfirm() {
        pane_->confirmationSpecifierConfirmed(pane_->specifierForID("FULL_ERASE_CELL_ID"));
        // A failed ASSERT leaves only this helper and the calling test goes on, so callers check
        // the outcome themselves.
        ASSERT_TRUE(alert());
        ASSERT_TRUE(alert()->_tapActionTitled(KQBundle::mainBundle()->localizedStringForKey("FULL_ERASE_CONFIRMATION_ACCEPT", {}, ZEBResetTable)));
        runUntilIdle();
    }
    void answerThePlanQuestion(const char* button, bool erases, bool keeps);
    bool eraseEnabled() { return pane_->specifierForID("FULL_ERASE_CELL_ID")->isEnabled(); }
    std::shared_ptr<ZEBResetController> pane_;
    std::shared_ptr<UXNavigationController> nav_;
};

TEST_F(ZEBResetControllerTests, CellularRowsFollowThePlanCapabilityAndTheHealthStoreSyncsFirst) {
    open();
    EXPECT_FALSE(has(pane_->specifiers(), "RESET_CELLULAR_PLANS_ID"));
    EXPECT_FALSE(has(pane_->specifiers(), "[RESET_CELLULAR_GROUP_ID]"));
    EXPECT_TRUE(pane_->manager());
    // Opening the pane is enough to request this sync; no erase has been confirmed yet.
    EXPECT_EQ(XJHealthStoreTesting::lastChanceForcedSyncCount(), 1u);
}

TEST_F(ZEBResetControllerTests, AWatchWithThePlanCapabilityHasTheCellularRows) {
    open({ZEBCellularPlanCapabilityUUID});
    EXPECT_TRUE(has(pane_->specifiers(), "RESET_CELLULAR_PLANS_ID"));
    EXPECT_TRUE(has(pane_->specifiers(), "[RESET_CELLULAR_GROUP_ID]"));
}

TEST_F(ZEBResetControllerTests, AnEraseOfAWatchWithoutCellularKeepsNoPlansAndLeavesTheRowDisabled) {
    // An empty dictionary without an error counts as success, and the row then stays disabled. A
    // failed erase enables it again, so the user can retry.
    JUSManagerTesting::scriptAnswer(JUSMessageErase, KQDictionary{});
    open();
    eraseAndConfirm();
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageErase), 1);
    EXPECT_FALSE(pane_->preserveCellPlans());
    EXPECT_FALSE(eraseEnabled());
    // No alert is left, so a watch without the cellular capability is not asked about plans.
    EXPECT_FALSE(alert());
}

TEST_F(ZEBResetControllerTests, AFailedEraseAlertsResetAttemptAndEnablesTheRowAgain) {
    JUSManagerTesting::scriptAnswer(JUSMessageErase, std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 2));
    open();
    eraseAndConfirm();
    ASSERT_TRUE(alert());
    EXPECT_NE(alert()->message().value_or("").find("Reset Attempt"), std::string::npos);
    EXPECT_TRUE(eraseEnabled());
}

// A cellular watch with a plan: the plan question's answer decides.
void ZEBResetControllerTests::answerThePlanQuestion(const char* button, bool erases, bool keeps) {
    JUSManagerTesting::scriptAnswer(JUSMessageErase, KQDictionary{});
    // One plan item together with the cellular data capability brings up the question. This is a
    // different capability from the one that adds the cellular rows to the pane.
    KQCellularPlanTesting::setRemotePlanItems(KQArray{KQValue(KQCellularPlanItem::initWithStatus(1))}, nullptr);
    open({XKTCellularDataCapabilityUUID});
    eraseAndConfirm();
    // By now the confirmation has been accepted, and the alert on screen is the plan question.
    auto question = alert();
    ASSERT_TRUE(question);
    ASSERT_TRUE(question->_tapActionTitled(KQBundle::mainBundle()->localizedStringForKey(button, {}, "Tidora")));
    runUntilIdle();
    // Cancelling gives no request and an enabled row. Keeping and deleting both give one request
    // and a disabled row, and differ only in preserveCellPlans().
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageErase), erases ? 1 : 0);
    EXPECT_EQ(pane_->preserveCellPlans(), keeps);
    EXPECT_EQ(eraseEnabled(), !erases);
}

TEST_F(ZEBResetControllerTests, CancellingThePlanQuestionErasesNothing) {
    answerThePlanQuestion("TIDORA_UNPAIR_CANCEL_UNPAIR", false, false);
}
TEST_F(ZEBResetControllerTests, KeepingThePlansErasesWithThemPreserved) {
    answerThePlanQuestion("TIDORA_UNPAIR_KEEP_CONFIRMATION_BUTTON", true, true);
}
TEST_F(ZEBResetControllerTests, DeletingThePlansErasesWithoutThem) {
    answerThePlanQuestion("TIDORA_UNPAIR_DELETE_CONFIRMATION_BUTTON", true, false);
}

TEST_F(ZEBResetControllerTests, ResettingSyncCountsAndPostsContactsBeforeCalendar) {
    open();
    // Goes through the table's selection, so the link from the row to its action is tested along
    // with the action.
    UXTestDriver::selectRow(*pane_->table(), *pane_->indexPathForSpecifier(pane_->specifierForID("RESET_SYNC_ID")));
    auto posted = KQKelpraTesting::postedNames();
    // Other notifications may have been posted too. Only names containing "fullsync" are kept,
    // which leaves the order of the two to compare.
    std::erase_if(posted, [](const std::string& n) { return n.find("fullsync") == std::string::npos; });
    EXPECT_EQ(posted,
              (std::vector<std::string>{ZEBContactsFullSyncNotification, ZEBCalendarFullSyncNotification}));
    EXPECT_EQ(KQDiagnosticsTesting::counterValue(ZEBSyncUserResetCounterKey), 1);
    EXPECT_TRUE(log().contains("Posted Contacts fullsync"));
}

TEST_F(ZEBResetControllerTests, LayoutAndPlanResetsOnlyLogTheirFailures) {
    open({ZEBCellularPlanCapabilityUUID});
    pane_->resetAppLayoutConfirmed(nullptr);
    EXPECT_TRUE(log().contains("Did Not Find Layout Bundle!"));
    // An answer of false without an error object is still a failure, and the log shows it as
    // wasSuccessful:0. One request is expected, so it is not retried.
    KQCellularPlanTesting::setEraseAllRemotePlansAnswer(false, nullptr);
    pane_->resetCellularPlans(nullptr);
    runUntilIdle();
    EXPECT_EQ(KQCellularPlanTesting::eraseAllRemotePlansRequests(), 1);
    EXPECT_TRUE(log().contains("Failed to erase all cellular plans (wasSuccessful:0)"));
}

}  // namespace
