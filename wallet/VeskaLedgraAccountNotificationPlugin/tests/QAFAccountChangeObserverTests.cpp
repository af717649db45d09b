// The built pass account plug-in, loaded by the accounts daemon's harness,
// against the fake companion agent on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dispatch/KQClock.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/accounts/ATDPluginHarness.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/QAFTestCompanionAgent.h"

namespace {

constexpr const char* kAdded = "New primary Nimbrel account will be added";
constexpr const char* kDeleted = "Warning: Primary Nimbrel account will be deleted";
// Only the fixed start of the message, as the rest contains the configured number of seconds.
constexpr const char* kLate = "Companion agent did not finish the pending Nimbrel signout";

// Runs the built plug-in in a harness over a store with a primary, a secondary and a foreign
// account, with a fake agent listening. Changes made through the harness reach the plug-in; those
// made directly on the store serve to prepare a state and are expected to leave no log lines.
class QAFAccountChangeObserverTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = ATAccountStore::init();
        harness = std::make_unique<ATDPluginHarness>(store);
        ASSERT_TRUE(harness->loadPluginAtPath(KQ_LEDGRA_PLUGIN_BUNDLE));
        primary = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "ana@cloud");
        secondary = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "work@cloud");
        foreign = ATAccount::initWithTypeIdentifier("com.kq.account.mail", "ana@mail");
        // The order matters: the first account of a type becomes its primary, so this one has to
        // go in before the secondary.
        store->addAccount(primary);
        store->addAccount(secondary);
        store->addAccount(foreign);
        agent = QAFTestCompanionAgent::init();
        agent->startListening();
    }
    void TearDown() override {
        agent.reset();
        harness.reset();
        KQTestEnvironment::TearDown();
    }

    // Seconds of virtual time the deletion held the daemon's thread.
    double timedDelete(const std::shared_ptr<ATAccount>& account) {
        // Both readings come from the virtual clock, so a wait of 60 s can be compared exactly and
        // costs no real time.
        double start = KQClock::now(KQClockKind::Uptime);
        harness->deleteAccount(account);
        return KQClock::now(KQClockKind::Uptime) - start;
    }
    // Adds up both log categories the plug-in writes to, so 0 means it said nothing at all.
    size_t passLines() { return log().lines("General").size() + log().lines("Payment").size(); }

    std::shared_ptr<ATAccountStore> store;
    std::unique_ptr<ATDPluginHarness> harness;
    std::shared_ptr<ATAccount> primary, secondary, foreign;
    std::shared_ptr<QAFTestCompanionAgent> agent;
};

TEST_F(QAFAccountChangeObserverTest, SecondaryForeignAndModifiedAccountsDoNothing) {
    auto newSecondary = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "new@cloud");
    harness->addAccount(newSecondary);
    // The primary passes the account check here, but a modification is neither an addition nor a
    // deletion, so nothing is logged or sent.
    harness->modifyAccount(primary, primary);
    harness->deleteAccount(secondary);
    harness->deleteAccount(foreign);
    runUntilIdle();
    EXPECT_EQ(passLines(), 0u);
    EXPECT_EQ(agent->signoutRequestCount(), 0u);
    EXPECT_FALSE(store->accountWithIdentifier(secondary->identifier()));
}

TEST_F(QAFAccountChangeObserverTest, AddingThePrimaryLogsOnceAndCallsNoAgent) {
    // With both accounts of the type gone, the next one added becomes the primary.
    store->removeAccount(primary);
    store->removeAccount(secondary);
    harness->addAccount(primary);  // the type has no primary: this one becomes it
    // This one is not primary, which is why the message count below stays at 1.
    harness->addAccount(secondary);
    runUntilIdle();
    EXPECT_TRUE(store->isPrimaryAccount(*primary));
    EXPECT_EQ(log().count(kAdded), 1u);
    EXPECT_EQ(log().lines("General").at(0).level, KQLogLevel::Default);
    EXPECT_EQ(agent->signoutRequestCount(), 0u);
}

TEST_F(QAFAccountChangeObserverTest, DeletingThePrimaryWaitsForTheAgentToFinish) {
    // Well under the limit of 60 s, so the deletion must take 7 s: the wait ends with the answer,
    // not with the limit.
    agent->setAnswerDelay(7);
    EXPECT_DOUBLE_EQ(timedDelete(primary), 7);
    EXPECT_EQ(agent->signoutRequestCount(), 1u);
    EXPECT_EQ(agent->answerCount(), 1u);
    EXPECT_EQ(log().count(kDeleted), 1u);
    EXPECT_EQ(log().lines("Payment").at(0).level, KQLogLevel::Default);
    EXPECT_EQ(log().count(kLate), 0u);
    EXPECT_FALSE(store->accountWithIdentifier(primary->identifier()));
}

TEST_F(QAFAccountChangeObserverTest, ASilentAgentHoldsTheDeletionOnlyForTheBound) {
    // No delay value means that the agent never answers.
    agent->setAnswerDelay(std::nullopt);
    EXPECT_DOUBLE_EQ(timedDelete(primary), 60);
    EXPECT_EQ(log().count(kLate), 1u);
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
    EXPECT_FALSE(store->accountWithIdentifier(primary->identifier()));

    // The setting is read at each deletion, so the new limit applies without loading the plug-in
    // again.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaLedgraAccountNotificationPlugin",
                                                    "agentWaitSeconds", 10);
    store->addAccount(primary);
    // The secondary account is still in the store, so adding the old primary back is not enough to
    // make it primary, and the plug-in ignores any other account.
    store->setPrimaryAccount(primary);
    EXPECT_DOUBLE_EQ(timedDelete(primary), 10);
    EXPECT_EQ(agent->signoutRequestCount(), 2u);
}

TEST_F(QAFAccountChangeObserverTest, AnAgentThatAnswersLateAfterTheBoundChangesNothing) {
    agent->setAnswerDelay(90);
    EXPECT_DOUBLE_EQ(timedDelete(primary), 60);
    // The deletion ended at 60 s; this moves the clock to 120 s, past the answer at 90 s, which
    // then finds nobody waiting.
    advance(60);
    EXPECT_EQ(agent->answerCount(), 1u);
    EXPECT_EQ(log().count(kLate), 1u);
}

TEST_F(QAFAccountChangeObserverTest, AnUnreachableAgentLetsTheDeletionGoOnAtOnce) {
    agent->invalidate();
    // The completion has to run even when the agent cannot be reached; otherwise the wait would
    // last the full 60 s.
    EXPECT_DOUBLE_EQ(timedDelete(primary), 0);
    EXPECT_EQ(log().count("Companion agent unreachable"), 1u);
    EXPECT_EQ(log().count(kLate), 0u);
}

TEST_F(QAFAccountChangeObserverTest, TheDaemonLoadsPluginsOfItsKindFromItsFolder) {
    std::string folder = pathUnderRoot(ATDAccountNotificationPluginsPath);
    std::filesystem::create_directories(folder);
    std::filesystem::copy(KQ_LEDGRA_PLUGIN_BUNDLE, folder + "/VeskaLedgraAccountNotificationPlugin.bundle",
                          std::filesystem::copy_options::recursive);
    // An empty folder with the right extension must be passed over, which leaves a count of 1.
    std::filesystem::create_directories(folder + "/Broken.bundle");
    // A second harness on the same store. The deletion goes through it alone, so the single
    // request comes from the plug-in found in the folder.
    ATDPluginHarness daemon(store);
    EXPECT_EQ(daemon.loadPluginsFromFolder(), 1u);
    agent->setAnswerDelay(0);
    daemon.deleteAccount(primary);
    EXPECT_EQ(agent->signoutRequestCount(), 1u);
}

}  // namespace
