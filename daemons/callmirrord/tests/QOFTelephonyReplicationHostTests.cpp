// Start-up and the termination signal of the telephony replication host.

#include <gtest/gtest.h>

#include "daemons/callmirrord/QOFStateManager.h"
#include "daemons/callmirrord/QOFTelephonyReplicationHost.h"
#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/kits/watchphone/QOFWatchPhoneTesting.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/walkietalkie/XUSContactSuggestionGenerator.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QOFTelephonyReplicationHostTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        QOFTelephonyReplicationHost::resetForTesting();
        QOFWatchPhoneTesting::reset();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(QOFTelephonyReplicationHostTest, StartUpKeepsTheEightObjectsInOrderAndTouchesNoCall) {
    auto ringing = WXTelephonyTesting::ringCall("6505550100");
    QOFTelephonyReplicationHost::start("/usr/libexec/callmirrord", [] { return 0; });
    EXPECT_EQ(QOFProgramName(), "callmirrord");
    const auto& kept = QOFTelephonyReplicationHost::keptObjects();
    std::vector<std::string> classes;
    for (const auto& object : kept) classes.push_back(object->className());
    EXPECT_EQ(classes, (std::vector<std::string>{
                           "VoicemailCompanionReplication", "XUSContactSuggestionGenerator",
                           "QOFCarrierInfoCompanionReplication", "QOFCountryCodeCompanionReplication",
                           "QOFVeskaRespondWithTextStoreCompanionReplication", "QOFCompanionPerfTesting",
                           "QOFMagicRingbackAutomaton", "QOFMagicPickupAutomaton"}));
    auto generator = std::dynamic_pointer_cast<XUSContactSuggestionGenerator>(kept[1]);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->journal(), (std::vector<std::string>{"timer 1", "generate if necessary"}));
    EXPECT_EQ(QOFWatchPhoneTesting::replicationJournal(),
              (std::vector<std::string>{"VoicemailCompanionReplication started",
                                        "QOFCarrierInfoCompanionReplication started",
                                        "QOFCountryCodeCompanionReplication started",
                                        "QOFVeskaRespondWithTextStoreCompanionReplication started"}));
    EXPECT_FALSE(std::dynamic_pointer_cast<QOFMagicPickupAutomaton>(kept[7])->stateManager());
    advance(30);
    EXPECT_TRUE(WXTelephonyTesting::callJournal().empty());
    EXPECT_FALSE(log().contains("Unable to ignore"));
}

TEST_F(QOFTelephonyReplicationHostTest, AFailureToIgnoreTheDefaultActionIsLoggedAndHarmless) {
    QOFTelephonyReplicationHost::start("callmirrord", [] { return EPERM; });
    EXPECT_TRUE(log().contains("Unable to ignore default SIGTERM handler; error:Operation not permitted"));
    EXPECT_EQ(QOFTelephonyReplicationHost::keptObjects().size(), 8u);
    EXPECT_TRUE(QOFTelephonyReplicationHost::terminationQueue());
}

TEST_F(QOFTelephonyReplicationHostTest, SIGTERMLogsTellsTheVoicemailReplicationAndExitsZero) {
    QOFTelephonyReplicationHost::start("callmirrord", [] { return 0; });
    std::optional<int> status;
    bool onTerminationQueue = false;
    QOFTelephonyReplicationHost::handleTermination([&](int s) {
        status = s;
        onTerminationQueue = QOFTelephonyReplicationHost::terminationQueue()->isCurrent();
    });
    runUntilIdle();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(onTerminationQueue);
    EXPECT_TRUE(log().contains("Handling SIGTERM"));
    EXPECT_EQ(QOFWatchPhoneTesting::replicationJournal().back(), "VoicemailCompanionReplication handleSIGTERM");
}

}  // namespace

namespace {

// The watch's requests that cannot be carried out change no call and say so.
TEST_F(QOFTelephonyReplicationHostTest, TheWatchsCallRequestsThatCannotBeCarriedOutTouchNoCall) {
    auto active = WXTelephonyTesting::addCall("6505550100", false, false, WXCallStatus::Active);
    struct Case {
        KQDictionary request;
        KQValue answer;
    } cases[] = {
        {{{"kind", "dial"}}, KQDictionary{{"kind", "dialed"}, {"destination", ""}}},
        {{{"kind", "answer"}}, KQDictionary{{"kind", "answered"}, {"answered", false}}},
        {{{"kind", "answer"}, {"identifier", active->uniqueProxyIdentifier()}}, KQDictionary{{"kind", "answered"}, {"answered", false}}},
        {{{"kind", "hangUp"}}, KQValue()},
        {{}, KQValue()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QOFCallReplication::handleWatchMessage(c.request), c.answer) << KQValue(c.request).description();
    EXPECT_TRUE(WXTelephonyTesting::callJournal().empty());
    auto calls = QOFCallReplication::callsMessage().get("calls").arrayValue();
    ASSERT_EQ(calls.count(), 1u);
    EXPECT_EQ(calls[0].dictionaryValue().get("status").integerValue(), 1);
}

}  // namespace
