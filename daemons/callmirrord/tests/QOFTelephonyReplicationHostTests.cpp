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

// A number no phone can dial is refused with its error and logged, never placed; the longest
// dial string still is.
TEST_F(QOFTelephonyReplicationHostTest, TheWatchsDialOfANumberNoPhoneCanDialIsRefusedWithItsError) {
    const std::string tooLong = "the number is too long to dial", notDialable = "the number has characters outside a dial string";
    const struct {
        std::string destination;
        const std::string& error;
    } refused[] = {
        {std::string(5000, '5'), tooLong},
        {std::string(65, '1'), tooLong},
        {"+1 650 555 " + std::string(300, ' ') + "0100", tooLong},
        {"650-555-0100; rm -rf /", notDialable},
        {"6505550100\n", notDialable},
        {"bo@example.com", notDialable},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(QOFCallReplication::handleWatchMessage({{"kind", "dial"}, {"destination", c.destination}}),
                  KQValue(KQDictionary{{"kind", "dialed"}, {"destination", c.destination}, {"error", c.error}}))
            << c.destination.substr(0, 40);
        EXPECT_TRUE(log().contains("Refused the watch's dial request (" + std::to_string(c.destination.size()) + " bytes): " + c.error));
    }
    EXPECT_TRUE(WXTelephonyTesting::callJournal().empty());
    EXPECT_TRUE(QOFCallReplication::callsMessage().get("calls").arrayValue().empty());

    const std::string longest = "+1 (650) 555-0100,," + std::string(64 - 15, '1') + "#";
    auto dialed = QOFCallReplication::handleWatchMessage({{"kind", "dial"}, {"destination", longest}}).dictionaryValue();
    EXPECT_TRUE(dialed.get("identifier").isString()) << KQValue(dialed).description();
    EXPECT_FALSE(dialed.contains("error"));
}

}  // namespace
