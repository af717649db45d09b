/*
 * Tests the companion agent connection against a test agent in two ways: calls going out to the
 * agent and events coming back from it. Each test starts the agent listening before it uses a
 * connection, and drains the queues with runUntilIdle before it checks results, since replies and
 * events arrive asynchronously. The handlers write to the test's local variables, so they must
 * have run before the test returns.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/QAFTestCompanionAgent.h"

namespace {

class QAFCompanionAgentConnectionTest : public KQTestEnvironment {};

TEST_F(QAFCompanionAgentConnectionTest, EachCallCompletesOnceFromTheAgentOrWithTheConnectionsError) {
    auto agent = QAFTestCompanionAgent::init();
    agent->startListening();
    auto connection = QAFCompanionAgentConnection::init();
    int signouts = 0, unpairings = 0;
    // Starts as a real error, so the later check for nil proves that the handler ran and passed
    // none.
    KQErrorRef unpairingError = KQError::make("unset", 0);
    connection->handlePendingNimbrelSignoutWithCompletion([&] { ++signouts; });
    connection->handlePendingUnpairingWithCompletion([&](KQErrorRef error) {
        ++unpairings;
        unpairingError = error;
    });
    runUntilIdle();
    EXPECT_EQ(signouts, 1);
    EXPECT_EQ(unpairings, 1);
    EXPECT_FALSE(unpairingError);
    EXPECT_EQ(agent->signoutRequestCount(), 1u);
    EXPECT_EQ(agent->unpairingRequestCount(), 1u);

    // Registered by the kit under the name the registry looks up.
    EXPECT_EQ(KQClass::named(QAFCompanionAgentConnectionClassName), QAFCompanionAgentConnection::kqClass());

    // With the agent gone, a new connection must still complete its call, this time with an error.
    agent->invalidate();
    auto orphan = QAFCompanionAgentConnection::init();
    orphan->handlePendingUnpairingWithCompletion([&](KQErrorRef error) {
        ++unpairings;
        unpairingError = error;
    });
    runUntilIdle();
    // The counter runs on from the first half: one completion from the agent plus one from the
    // failed call. A third would mean that a handler was called twice.
    EXPECT_EQ(unpairings, 2);
    EXPECT_TRUE(unpairingError);
    EXPECT_EQ(log().count("Companion agent unreachable"), 1u);
}

// Turns each event into a short line of text, such as "enabled C1", so that a test can compare
// content and order in one step. The mutex lets events be recorded on one thread and read on
// another.
class RecordingEvents : public QAFCompanionClientProtocol {
public:
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string id, KQDictionary) override { note("transaction " + id); }
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string id, std::string) override {
        note("removed " + id);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string id, KQDictionary) override {
        note("transit " + id);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string id, KQArray) override { note("balances " + id); }
    void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string id, bool enabled) override {
        note((enabled ? "enabled " : "disabled ") + id);
    }
    // Returns a copy made under the lock, so the caller can compare it while further events
    // arrive.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    void note(std::string event) {
        std::lock_guard lock(mutex);
        seen.push_back(std::move(event));
    }
    std::mutex mutex;
    std::vector<std::string> seen;
};

TEST_F(QAFCompanionAgentConnectionTest, TheAgentsEventsReachTheClientsObjectWhileItLives) {
    auto agent = QAFTestCompanionAgent::init();
    agent->startListening();
    auto connection = QAFCompanionAgentConnection::init();
    // The test holds the one strong reference it knows of, which the expiry check further down
    // relies on.
    auto events = std::make_shared<RecordingEvents>();
    connection->setEvents(events);
    connection->updateSettings(8, "C1");  // opens the connection
    runUntilIdle();
    agent->tellClients([](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidReceiveTransaction("C1", {});
        client.paymentPassWithUniqueIdentifierDidEnableTransactionService("C1", true);
    });
    runUntilIdle();
    // Comparing the whole list also proves the order of delivery and that no event came twice.
    EXPECT_EQ(events->events(), (std::vector<std::string>{"transaction C1", "enabled C1"}));
    // Gone: nothing is kept alive for it and nothing breaks.
    std::weak_ptr<RecordingEvents> gone = events;
    events.reset();
    // Holds only if neither the connection nor a delivered event still keeps a strong reference.
    EXPECT_TRUE(gone.expired());
    // No expectation follows this event: the test passes if delivering it to a client whose object
    // is gone does not crash.
    agent->tellClients([](QAFCompanionClientProtocol& client) { client.paymentPassWithUniqueIdentifierDidUpdateWithBalances("C1", {}); });
    runUntilIdle();
    agent->invalidate();
}

}  // namespace
