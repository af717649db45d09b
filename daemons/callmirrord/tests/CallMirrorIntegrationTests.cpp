// callmirrord through real processes: kqhostd starts it at load and keeps it
// alive; the call fixture under the root seeds the daemon's calls.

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

}  // namespace
