// jvd through real processes: the test process plays a phone app (its
// executable registered with the app's bundle identifier), the watch
// simulator plays the watch, a helper serves the registry and the watch app
// registry, and the launch host starts jvd on demand.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVTestAppClient.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/messages/JVDProtoMessages.h"

namespace {

constexpr const char* kLabel = "com.orvane.jvd";
constexpr const char* kApp = "com.kq.test.jvdapp";
constexpr const char* kWatch = "2B7E8F31-0C8E-4C1E-9E0D-5A3A1C8B7F10";

class JvdIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_JVD_FOLDER, {{"IdleExitSeconds", int64_t(30)}});
        // This test's executable is the phone app, as an installed app would be registered.
        std::filesystem::create_directories(root() + "/etc/identities");
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
        KQPlist::write(KQDictionary{{"BundleIdentifier", kApp}}, root() + "/etc/identities/" + self + ".plist",
                       KQPlistFormat::XML);
        KQPlist::write(KQArray{KQValue(kApp)}, root() + "/etc/installed-applications.plist", KQPlistFormat::XML);
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kWatch}, {"Name", "Test Watch"}, {"Default", true}}}}});
        startHelper(KQ_TEST_JVD_PEER_PATH, "neighbours ready", {pairingID_, kWatch, kApp}, peerPid_);
        startHost();
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        app_.reset();
        stopHost();
        stopHelper(peerPid_);
        KQIntegrationTest::TearDown();
    }

    static bool until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline)
            if (condition()) return true;
        return false;
    }
    static KQArray receivedOnMainService() {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("received").dictionaryValue().get(JVDMainServiceIdentifier).arrayValue() : KQArray{};
    }
    static bool phoneAcknowledged(const std::string& identifier) {
        auto status = simulator({{"op", "status"}});
        if (!status) return false;
        for (const KQValue& id : status->get("acknowledged").arrayValue())
            if (id.stringValue() == identifier) return true;
        return false;
    }
    static std::string fromWatch(uint16_t type, const KQData& bytes, const std::string& inAnswerTo = {}) {
        auto sent = simulator({{"op", "send"}, {"service", JVDMainServiceIdentifier}, {"type", uint64_t(type)},
                               {"bytes", bytes}, {"subService", kApp}, {"inAnswerTo", inAnswerTo}});
        return sent && sent->get("ok").boolValue() ? sent->get("identifier").stringValue() : std::string();
    }
    // Calls of the app the daemon made, counted as they come.
    void connectApp() {
        app_ = JVTestAppClient::initWithConnection(KQQIPCConnection::initWithServiceName(JVServiceName));
        app_->setOnCall([this](const std::string& call) {
            if (call == "handleRequest:") requests_.signal();
            if (call == "handleResponse:") responses_.signal();
            if (call == "handleSentMessageWithIdentifier:error:") sent_.signal();
        });
        app_->daemon()->sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
            pairingID_, true, [](KQErrorRef) {});
    }

    const std::string pairingID_ = "6C1D2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F";
    pid_t peerPid_ = 0;
    std::shared_ptr<JVTestAppClient> app_;
    KQSignalCounter requests_, responses_, sent_;
};

TEST_F(JvdIntegrationTest, WatchAndAppTalkThroughTheDaemonWhichRefusesStrangersAndEndsOnSigterm) {
    // A watch request for an app that is not connected wakes jvd, which takes it and keeps it.
    auto request = JVDProtoMessageRequest::init();
    request->setVersion(1);
    request->setClientData(KQData{'p', 'i', 'n', 'g'});
    request->setExpectsResponse(true);
    const std::string asked = fromWatch(1, request->data());
    ASSERT_FALSE(asked.empty());
    ASSERT_TRUE(until([&] { return phoneAcknowledged(asked); }));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);

    // The app connects and binds its session: the waiting request reaches it.
    connectApp();
    ASSERT_TRUE(requests_.waitFor(1));
    ASSERT_EQ(app_->requests().size(), 1u);
    EXPECT_EQ(app_->requests()[0]->data, KQData({'p', 'i', 'n', 'g'}));
    EXPECT_EQ(app_->requests()[0]->pairingID, pairingID_);

    // The app's message reaches the watch as type 1 under the app's sub-service.
    auto message = JVMessageRequest::init();
    message->identifier = KQUUID::random().UUIDString();
    message->data = KQData{'h', 'i'};
    message->expectsResponse = true;
    bool accepted = false;
    KQSignalCounter answered;
    app_->daemon()->sendMessageClientPairingIDAcceptanceHandler(message, pairingID_, [&](bool a, bool) {
        accepted = a;
        answered.signal();
    });
    ASSERT_TRUE(answered.waitFor(1));
    EXPECT_TRUE(accepted);
    KQDictionary onWatch;
    ASSERT_TRUE(until([&] {
        for (const KQValue& m : receivedOnMainService())
            if (m.dictionaryValue().get("identifier").stringValue() == message->identifier) onWatch = m.dictionaryValue();
        return onWatch.count() > 0;
    }));
    EXPECT_EQ(onWatch.get("type").unsignedValue(), 1u);
    EXPECT_EQ(onWatch.get("subService").stringValue(), kApp);
    EXPECT_EQ(JVDProtoMessageRequest::initWithData(onWatch.get("payload").dataValue())->clientData(), KQData({'h', 'i'}));
    ASSERT_TRUE(sent_.waitFor(1));

    // The watch's type 2 answer reaches the app.
    auto response = JVDProtoMessageResponse::init();
    response->setVersion(1);
    response->setClientData(KQData{'o', 'k'});
    ASSERT_FALSE(fromWatch(2, response->data(), message->identifier).empty());
    ASSERT_TRUE(responses_.waitFor(1));
    EXPECT_EQ(app_->responses()[0]->identifier, message->identifier);
    EXPECT_EQ(app_->responses()[0]->data, KQData({'o', 'k'}));

    // The private service refuses a peer without its entitlement.
    KQSignalCounter refused;
    auto stranger = KQQIPCConnection::initWithServiceName(JVPrivateServiceName);
    stranger->setRemoteObjectInterface(JVQIPCManager::clientInterface());
    stranger->setInvalidationHandler([&] { refused.signal(); });
    stranger->resume();
    stranger->remoteObjectProxy<JVQIPCManagerClientProtocol>()->handleMessageSendingAllowed();
    EXPECT_TRUE(refused.waitFor(1));

    // SIGTERM ends jvd with status 0.
    std::error_code error;
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(), "jvd");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(until([&] { return jobPid(kLabel) == 0; }));
    EXPECT_NE(readRootFile("/var/log/kqhostd.log").find(std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"),
              std::string::npos);
    EXPECT_NE(readRootFile("/var/log/jvd.log").find("SIGTERM received, shutting down."), std::string::npos);
}

}  // namespace
