#include <gtest/gtest.h>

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

    agent->invalidate();
    auto orphan = QAFCompanionAgentConnection::init();
    orphan->handlePendingUnpairingWithCompletion([&](KQErrorRef error) {
        ++unpairings;
        unpairingError = error;
    });
    runUntilIdle();
    EXPECT_EQ(unpairings, 2);
    EXPECT_TRUE(unpairingError);
    EXPECT_EQ(log().count("Companion agent unreachable"), 1u);
}

}  // namespace
