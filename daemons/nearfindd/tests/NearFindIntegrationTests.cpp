// nearfindd through real processes: the watch simulator's finder peer asks
// the phone to play its sound, which makes the launch host start the daemon
// (a device-link launch event); an entitled local client makes the watch
// play its sound and hears the watch's answer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/kits/proximity/JEQSeekwellConnection.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

const char* const kLabel = "com.orvane.nearfindd";
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

class Client : public JEQWhereIsMyCompanionConnectionProtocol {
public:
    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override { reply("com.example.finder"); }
    void playedSound(bool didPlay) override {
        played = didPlay;
        answered.signal();
    }
    void playedSoundAndLED(bool) override {}
    std::atomic<bool> played{false};
    KQSignalCounter answered;
};

class NearFindIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/PrivateLibraries");
        std::filesystem::copy(KQ_TEST_SEEKWELL_LIBRARY, root() + "/System/Share/PrivateLibraries/Seekwell.library",
                              std::filesystem::copy_options::recursive);
        installDaemonFolder(KQ_TEST_NEARFIND_FOLDER);
        grantEntitlements({{JEQFindLocalDeviceEntitlementName, true}});
        startSimulator({{"Peers", KQArray{"finder"}}});
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
    KQDictionary watchStatus() {
        return peerStatus("finder", kWatch);
    }
    bool findPhone(double age) {
        auto answer = simulator({{"op", "peer"},
                                 {"name", "finder"},
                                 {"request", KQDictionary{{"op", "findPhone"}, {"age", age}}}});
        return answer && answer->get("ok").boolValue();
    }
};

TEST_F(NearFindIntegrationTest, TheWatchFindsThePhoneAndAClientPingsTheWatch) {
    EXPECT_EQ(jobPid(kLabel), 0);
    ASSERT_TRUE(findPhone(0));
    ASSERT_TRUE(kqPollUntil([&] { return watchStatus().get("answers").arrayValue().count() == 1; }));
    auto answer = watchStatus().get("answers").arrayValue()[0].dictionaryValue();
    EXPECT_EQ(answer.get("type").integerValue(), JEQPlaySoundMessageType);
    EXPECT_TRUE(answer.get("didPlay").boolValue());
    EXPECT_GT(jobPid(kLabel), 0);

    ASSERT_TRUE(findPhone(45));
    ASSERT_TRUE(kqPollUntil([&] { return watchStatus().get("answers").arrayValue().count() == 2; }));
    EXPECT_FALSE(watchStatus().get("answers").arrayValue()[1].dictionaryValue().get("didPlay").boolValue());
    EXPECT_TRUE(waitForRootFileContaining("/var/log/nearfindd.log", "########### Dropped (Sound); too old."));

    auto client = std::make_shared<Client>();
    auto connection = KQQIPCConnection::initWithServiceName(JEQFindLocalDeviceServerName);
    connection->setRemoteObjectInterface(JEQSeekwellControllerQIPCInterface());
    connection->setExportedInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<JEQWhereIsMyCompanionConnectionProtocol>(client));
    connection->resume();
    // The connection is made with its first call.
    connection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
    EXPECT_TRUE(waitForRootFileContaining("/var/log/nearfindd.log", "########### Added application: com.example.finder"));
    ASSERT_TRUE(kqPollUntil([&] { return watchStatus().get("pings").arrayValue().count() == 1; }));
    ASSERT_TRUE(client->answered.waitFor(1));
    EXPECT_TRUE(client->played.load());
    // A request's own line is a debug line: in neither of the daemon's logs at the default level.
    for (const char* log : {"/var/log/nearfindd.log", "/var/log/com.orvane.nearfindd.stderr.log"}) {
        const std::string text = readRootFile(log);
        EXPECT_NE(text.find("########### Added application"), std::string::npos) << log;
        EXPECT_EQ(text.find("playSoundRemotely]_block_invoke"), std::string::npos) << log;
    }
    connection->invalidate();
}

}  // namespace
