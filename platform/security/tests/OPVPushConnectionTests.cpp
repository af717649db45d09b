/*
 * Checks the push connection through scripted input: topic lists are kept per port name, and
 * tokens and messages travel through the connection's queue to its delegate. The testing class
 * plays the server side, addressing a connection by its port name and reading back the calls it
 * made. Deliveries wait on the main queue until it is run, so the cases compare the delegate's
 * record both before and after that.
 */
#include <gtest/gtest.h>

#include "platform/security/OPVConnection.h"
#include "platform/security/OPVConnectionTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class OPVPushConnectionTest : public KQTestEnvironment {};

// Writes one line per callback into a single list, so one comparison checks which callbacks came,
// in what order and with what sizes. The token bytes themselves are not recorded.
struct Recorder : OPVConnectionDelegate {
    std::vector<std::string> seen;
    void connectionDidReceivePublicToken(OPVConnection&, const KQData& t) override {
        seen.push_back("public " + std::to_string(t.size()));
    }
    void connectionDidReceiveTokenForTopicIdentifier(OPVConnection&, const KQData& t, const std::string& topic,
                                                    const std::optional<std::string>&) override {
        seen.push_back(topic + " " + std::to_string(t.size()));
    }
    void connectionDidReceiveIncomingMessage(OPVConnection&, const OPVIncomingMessage& m) override {
        seen.push_back("push " + m.topic + " " + std::to_string(m.userInfo.size()));
    }
};

}  // namespace

TEST_F(OPVPushConnectionTest, TopicListsBelongToThePortAndMovesOnlyTakeTopicsFromTheirList) {
    auto c = OPVConnection::initWithEnvironmentNamedDelegatePortQueue(OPVEnvironmentProduction, "p", KQQueue::main());
    c->setEnabledTopicsIgnoredTopics({"a", "b"}, {"c"});
    // A moved topic goes to the end of its new list, which gives {"c", "a"}.
    c->moveTopicFromListToList("a", OPVTopicListEnabled, OPVTopicListIgnored);
    c->moveTopicFromListToList("c", OPVTopicListEnabled, OPVTopicListIgnored);  // not enabled: stays
    EXPECT_EQ(c->enabledTopics(), std::vector<std::string>{"b"});
    EXPECT_EQ(c->ignoredTopics(), (std::vector<std::string>{"c", "a"}));
    // Releasing the connection must not lose the lists: a new one under the same port name starts
    // with {"b"}, while another port has none.
    c.reset();
    auto again = OPVConnection::initWithEnvironmentNamedDelegatePortQueue(OPVEnvironmentProduction, "p", KQQueue::main());
    EXPECT_EQ(again->enabledTopics(), std::vector<std::string>{"b"});
    EXPECT_TRUE(OPVConnectionTesting::enabledTopics("other").empty());
}

TEST_F(OPVPushConnectionTest, ScriptedTokensAndPushesReachTheLiveConnectionsDelegateOnItsQueue) {
    auto c = OPVConnection::initWithEnvironmentNamedDelegatePortQueue(OPVEnvironmentDevelopment, "d", KQQueue::main());
    auto recorder = std::make_shared<Recorder>();
    c->setDelegate(recorder);
    c->requestTokenForTopicIdentifier("t", std::nullopt);
    c->invalidateTokenForTopicIdentifier("t", std::nullopt);
    EXPECT_EQ(OPVConnectionTesting::tokenCalls("d"),
              (std::vector<OPVTokenCall>{{"request", "t"}, {"invalidate", "t"}}));
    // Each delivery returns true because a live connection holds port "d", although the delegate
    // has heard nothing yet.
    EXPECT_TRUE(OPVConnectionTesting::deliverPublicToken("d", KQData(32, 1)));
    EXPECT_TRUE(OPVConnectionTesting::deliverToken("d", "t", KQData(8, 2)));
    EXPECT_TRUE(OPVConnectionTesting::deliverIncomingMessage("d", "t", KQDictionary{{KQValue("k"), KQValue(1)}}));
    // Still empty: a delegate is not called from inside the delivery, only once the queue runs.
    EXPECT_TRUE(recorder->seen.empty());
    runUntilIdle();
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"public 32", "t 8", "push t 1"}));
    c.reset();
    // With the connection gone there is nobody to take the token, and the delivery says so.
    EXPECT_FALSE(OPVConnectionTesting::deliverToken("d", "t", KQData(8, 2)));
}
