/*
 * Checks the page that holds setup during a migration: of the alert types sent here only the
 * migrating one finishes it, and OK leaves setup incomplete without finishing the page. Alerts are
 * first handed straight to the page and later raised by the shared coordinator through a change of
 * registry status. That coordinator outlives the test, so its status is put back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "companion/optins/ZEBMigrationHoldScreenViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "platform/core/KQClassHooks.h"
#include "platform/dispatch/KQQueue.h"

namespace {

class ZEBMigrationHoldScreenTests : public ZEBOptinTest {};

TEST_F(ZEBMigrationHoldScreenTests, OnlyTheMigratingAlertEndsThePageOnTheMainQueueBeforeItsCompletion) {
    auto page = show<ZEBMigrationHoldScreenViewController>();
    EXPECT_EQ(page->style(), 96u);
    EXPECT_TRUE(log().contains("ZEBMigrationHoldScreenViewController -[ZEBMigrationHoldScreenViewController setDelegate:]"));
    auto& coordinator = *ZEBGlobalAlertPresentationCoordinator::sharedInstance();
    std::vector<std::string> order;
    // For these types the page has nothing to do, but it must still call the completion, since the
    // sender is waiting for it.
    for (ZEBGlobalAlertType type : {ZEBGlobalAlertTypeSyncing, ZEBGlobalAlertTypeUnpairing}) {
        page->globalAlertPresentationCoordinatorPresentAlertWithCompletion(coordinator, type, [&] { order.push_back("completion"); });
        runUntilIdle();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "completion"}));
    EXPECT_TRUE(engine->calls.empty()) << "syncing and unpairing keep the page";
    order.clear();
    bool doneOnMain = false;
    engine->onDone = [&] {
        doneOnMain = KQQueue::main()->isCurrent();
        order.push_back("done");
    };
    std::atomic<bool> sent = false;
    // The alert is sent from a background queue, so finishing on the main queue takes a hop. The
    // loop below keeps the main queue running until the call has returned; blocking there instead
    // would leave that work stuck. The flag is atomic because two threads use it.
    KQQueue::global()->async([&] {
        page->globalAlertPresentationCoordinatorPresentAlertWithCompletion(coordinator, ZEBGlobalAlertTypeMigrating,
                                                                          [&] { order.push_back("completion"); });
        sent = true;
    });
    while (!sent) runUntilIdle();
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"done", "completion"}));
    EXPECT_TRUE(doneOnMain);
    EXPECT_TRUE(log().contains("_block_invoke 1"));
}

TEST_F(ZEBMigrationHoldScreenTests, OkLeavesSetupNotCompleteWithoutFinishingThePage) {
    auto page = show<ZEBMigrationHoldScreenViewController>();
    ASSERT_TRUE(page->okayButton());
    EXPECT_FALSE(page->suggestedChoiceButton());
    page->okayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(log().contains("dismissSetupFlowComplete; complete: 0;")) << "setup is dismissed as not complete";
    EXPECT_TRUE(KQClassHooks::performClassSelector(ZEBMigrationHoldScreenViewController::kqClass(), "controllerNeedsToRun")
                    .boolValue());

    // The coordinator's migrating alert then reaches only a page still waiting, not the one OK left.
    auto waiting = ZEBMigrationHoldScreenViewController::init();
    // A second engine tells the two pages apart: the waiting page reports to `other`, and the one
    // left by OK would report to `engine`, which must stay empty.
    auto other = std::make_shared<ZEBRecordingEngine>();
    waiting->setDelegate(other);
    auto& coordinator = *ZEBGlobalAlertPresentationCoordinator::sharedInstance();
    // Status 4 makes the coordinator raise the migrating alert.
    coordinator.setVeskaRegistryStatus(4);
    runUntilIdle();
    EXPECT_EQ(other->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(engine->calls.empty());
    coordinator.setVeskaRegistryStatus(0);
    runUntilIdle();
}

}  // namespace
