// callmirrord through real processes: kqhostd starts it at load and keeps it
// alive; the call fixture under the root seeds the daemon's calls; the watch
// simulator's phone peer plays the watch.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "daemons/callmirrord/QOFStateManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

constexpr const char* kLabel = "com.orvane.callmirrord";
constexpr const char* kLog = "/var/log/callmirrord.log";
// The simulator's watch when the script names none.
constexpr const char* kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

class CallMirrorIntegrationTest : public KQIntegrationTest {
protected:
    void seed(bool internal, bool pickup) {
        for (const char* folder : {"/etc", "/var/owner/Library/Preferences", "/var/owner/Library/CallHistory"})
            std::filesystem::create_directories(root() + folder);
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"InternalBuild", internal}}, root() + "/etc/device.plist",
                                   KQPlistFormat::XML));
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"QOFMagicPickupAutomaton", pickup}},
                                   root() + "/var/owner/Library/Preferences/" + QOFDefaultsDomain + ".plist",
                                   KQPlistFormat::XML));
        KQArray calls{KQDictionary{{"destination", "6505550100"}, {"status", int64_t(4)}}};
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"currentCalls", calls}},
                                   root() + "/var/owner/Library/CallHistory/seed.plist", KQPlistFormat::XML));
        installDaemonFolder(KQ_TEST_CALLMIRROR_FOLDER);
    }
};

TEST_F(CallMirrorIntegrationTest, StartsAtLoadAnswersOnlyWhenArmedAndComesBackAfterSIGTERM) {
    seed(true, true);
    startHost();
    ASSERT_TRUE(waitForRootFileContaining(kLog, "QOFVeskaRespondWithTextStoreCompanionReplication started"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "VoicemailCompanionReplication started"));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "answerCall:"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "QOFMagicPickupAutomaton is armed"));

    pid_t first = 0;
    ASSERT_TRUE(kqPollUntil([&] { return (first = jobPid(kLabel)) > 0; }));
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(first));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Handling SIGTERM"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "VoicemailCompanionReplication handleSIGTERM"));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log", std::string(kLabel) + " (" +
                                                                       std::to_string(first) + ") ended: status 0"));
    // Kept alive: the host starts it again.
    EXPECT_TRUE(kqPollUntil([&] {
        pid_t again = jobPid(kLabel);
        return again > 0 && again != first;
    }));
}

TEST_F(CallMirrorIntegrationTest, WithTheKeysOffTheSeededCallIsLeftAlone) {
    seed(true, false);
    startHost();
    ASSERT_TRUE(waitForRootFileContaining(kLog, "QOFVeskaRespondWithTextStoreCompanionReplication started"));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "callmirrord running"));
    pid_t pid = 0;
    ASSERT_TRUE(kqPollUntil([&] { return (pid = jobPid(kLabel)) > 0; }));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    std::string log = readRootFile(kLog);
    EXPECT_EQ(log.find("answerCall:"), std::string::npos);
    EXPECT_EQ(log.find("is armed"), std::string::npos);
}

TEST_F(CallMirrorIntegrationTest, TheWatchSeesThePhonesCallsAndItsAnswerAndDialReachTheCallCentre) {
    seed(false, false);
    startSimulator({{"Peers", KQArray{"phone"}}});
    startHost();
    auto calls = [] { return peerStatus("phone", kWatch).get("calls").arrayValue(); };
    auto status = [&](const std::string& destination) {
        for (const KQValue& call : calls())
            if (call.dictionaryValue().get("destination").stringValue() == destination)
                return call.dictionaryValue().get("status").integerValue();
        return int64_t(-1);
    };
    ASSERT_TRUE(kqPollUntil([&] { return status("6505550100") == 4; }));  // ringing, as seeded
    EXPECT_FALSE(calls()[0].dictionaryValue().get("outgoing").boolValue());

    auto peer = [](KQDictionary request) {
        auto answer = simulator({{"op", "peer"}, {"name", "phone"}, {"request", request}});
        return answer && answer->get("ok").boolValue();
    };
    ASSERT_TRUE(peer({{"op", "answer"}}));
    ASSERT_TRUE(kqPollUntil([&] { return peerStatus("phone", kWatch).get("answered").arrayValue().count() == 1; }));
    EXPECT_TRUE(peerStatus("phone", kWatch).get("answered").arrayValue()[0].dictionaryValue().get("answered").boolValue());
    EXPECT_TRUE(kqPollUntil([&] { return status("6505550100") == 1; }));  // active once the answer took
    EXPECT_TRUE(waitForRootFileContaining(kLog, "answerCall:"));

    ASSERT_TRUE(peer({{"op", "dial"}, {"destination", "6505550123"}}));
    ASSERT_TRUE(kqPollUntil([&] { return status("6505550123") == 3; }));  // sending
    auto dialed = peerStatus("phone", kWatch).get("dialed").arrayValue();
    ASSERT_EQ(dialed.count(), 1u);
    EXPECT_FALSE(dialed[0].dictionaryValue().get("identifier").stringValue().empty());
    EXPECT_TRUE(waitForRootFileContaining(kLog, "dialWithRequest:"));

    // Nothing rings any more: the watch is told so, and nothing is answered.
    ASSERT_TRUE(peer({{"op", "answer"}}));
    ASSERT_TRUE(kqPollUntil([&] { return peerStatus("phone", kWatch).get("answered").arrayValue().count() == 2; }));
    EXPECT_FALSE(peerStatus("phone", kWatch).get("answered").arrayValue()[1].dictionaryValue().get("answered").boolValue());
    EXPECT_EQ(peerStatus("phone", kWatch).get("malformed").integerValue(), 0);
}

// Started at load, the daemon comes before the simulator: it keeps asking
// until the simulator answers, and then the watch gets the calls the phone had
// before it was there and its requests reach the phone.
TEST_F(CallMirrorIntegrationTest, AWatchThatComesAfterTheDaemonGetsTheCallsItMissedAndCanAnswer) {
    seed(false, false);
    startHost();
    ASSERT_TRUE(waitForRootFileContaining(kLog, "No watch simulator yet"));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "callmirrord running"));

    startSimulator({{"Peers", KQArray{"phone"}}});
    auto calls = [] { return peerStatus("phone", kWatch).get("calls").arrayValue(); };
    auto ringing = [&] {
        for (const KQValue& call : calls())
            if (call.dictionaryValue().get("destination").stringValue() == "6505550100")
                return call.dictionaryValue().get("status").integerValue() == 4;
        return false;
    };
    ASSERT_TRUE(kqPollUntil(ringing));

    // The late link carries the watch's requests too.
    auto answer = simulator({{"op", "peer"}, {"name", "phone"}, {"request", KQDictionary{{"op", "answer"}}}});
    ASSERT_TRUE(answer && answer->get("ok").boolValue());
    ASSERT_TRUE(kqPollUntil([&] { return peerStatus("phone", kWatch).get("answered").arrayValue().count() == 1; }));
    EXPECT_TRUE(peerStatus("phone", kWatch).get("answered").arrayValue()[0].dictionaryValue().get("answered").boolValue());
    EXPECT_EQ(peerStatus("phone", kWatch).get("malformed").integerValue(), 0);
}

}  // namespace
