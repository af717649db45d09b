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
#include <memory>
#include <set>
#include <string>

#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVContentFiles.h"
#include "platform/kits/connectivity/JVSandboxToken.h"
#include "platform/kits/connectivity/JVTestAppClient.h"
#include "platform/kits/connectivity/QKComplicationQIPC.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/OPVConnection.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/XTYTestCoordinator.h"
#include "watchapp-connectivity/daemon/JVDTwinSyncManager.h"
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
        // The watch acknowledges the complications stage of paired sync.
        auto ack = JVDProtoTwinSyncComplicationsStartedAck::init();
        ack->setVersion(1);
        ack->setSuccess(true);
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kWatch}, {"Name", "Test Watch"}, {"Default", true}}}},
                        {"Replies", KQArray{KQDictionary{{"Service", JVDClassDServiceIdentifier},
                                                         {"Type", int64_t(15)},
                                                         {"ReplyType", int64_t(16)},
                                                         {"ReplyBytes", ack->data()}}}}});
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

    static bool until(const std::function<bool()>& condition) { return kqPollUntil(condition); }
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
    // True once the private service has refused a peer without its entitlement.
    static bool privateServiceRefusesAStranger() {
        // Shared with the handler, which may run after this returns.
        auto refused = std::make_shared<KQSignalCounter>();
        auto stranger = KQQIPCConnection::initWithServiceName(JVPrivateServiceName);
        stranger->setRemoteObjectInterface(JVQIPCManager::clientInterface());
        stranger->setInvalidationHandler([refused] { refused->signal(); });
        stranger->resume();
        stranger->remoteObjectProxy<JVQIPCManagerClientProtocol>()->handleMessageSendingAllowed();
        return refused->waitFor(1);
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
    EXPECT_TRUE(privateServiceRefusesAStranger());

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

TEST_F(JvdIntegrationTest, WatchContentLandsInTheAppsContainerAndTheAppsTransfersGetResults) {
    const std::string container = root() + "/var/owner/Library/AppContainers/" + kApp;
    std::filesystem::create_directories(container);
    connectApp();
    ASSERT_TRUE(until([&] { return !app_->states().empty(); }));

    // An application context, a file with metadata and a user info from the watch.
    auto context = JVDProtoApplicationContext::init();
    context->setVersion(1);
    context->setClientData(KQData{'c', 't', 'x'});
    ASSERT_FALSE(fromWatch(3, context->data()).empty());
    const KQData metadata = *KQPlist::dataFromValue(KQValue(KQDictionary{{"k", "v"}}), KQPlistFormat::Binary);
    auto file = simulator({{"op", "send"}, {"service", JVDMainServiceIdentifier}, {"kind", "resource"},
                           {"fileName", "photo.jpg"}, {"bytes", KQData{'j', 'p', 'g'}}, {"subService", kApp},
                           {"metadata", KQDictionary{{"t", uint64_t(1)}, {"u", metadata}}}});
    ASSERT_TRUE(file && file->get("ok").boolValue());
    const std::string fileID = file->get("identifier").stringValue();
    auto info = JVSessionUserInfoTransfer::init();
    info->transferIdentifier = KQUUID::random().UUIDString();
    info->userInfoData = metadata;
    auto userInfo = simulator({{"op", "send"}, {"service", JVDMainServiceIdentifier}, {"kind", "resource"},
                               {"fileName", "ui"}, {"bytes", info->protobufData()}, {"subService", kApp},
                               {"metadata", KQDictionary{{"t", uint64_t(2)}}}});
    ASSERT_TRUE(userInfo && userInfo->get("ok").boolValue());
    const std::string userInfoID = userInfo->get("identifier").stringValue();
    ASSERT_TRUE(until([&] { return phoneAcknowledged(fileID) && phoneAcknowledged(userInfoID); }));

    auto read = [](const std::string& path) { return KQFileManager::defaultManager()->contentsAtPath(path); };
    EXPECT_EQ(read(*JVInboxAppContextFolderURLInContainer(container, pairingID_) + "/" + JVApplicationContextFileName),
              KQData({'c', 't', 'x'}));
    EXPECT_EQ(read(*JVTransferredFilesURLInContainer(container, pairingID_) + "/" + fileID + "/photo.jpg"), KQData({'j', 'p', 'g'}));
    EXPECT_EQ(JVContentIndex::initWithContainingFolder(*JVSessionFilesURLInContainer(container, pairingID_))->contentIdentifiers(),
              std::set<std::string>{fileID});
    EXPECT_EQ(JVContentIndex::initWithContainingFolder(*JVTransferredUserInfoInboxURLInContainer(container, pairingID_))
                  ->contentIdentifiers(),
              std::set<std::string>{userInfoID});
    auto announced = [&](const std::string& call) {
        for (const auto& c : app_->contentCalls())
            if (c == call + " " + pairingID_) return true;
        return false;
    };
    ASSERT_TRUE(until([&] {
        return announced("handleApplicationContextWithPairingID:") && announced("handleIncomingFileWithPairingID:") &&
               announced("handleIncomingUserInfoWithPairingID:");
    }));

    // The app's own file transfer: its result is recorded once the watch took it.
    const std::string transfer = KQUUID::random().UUIDString();
    const std::string outbox = *JVFileTransfersURLInContainer(container, pairingID_) + "/" + transfer;
    std::filesystem::create_directories(outbox);
    KQFileManager::defaultManager()->writeData(KQData{'d'}, outbox + "/" + JVFileTransferDataFileName);
    const std::string payload = container + "/Documents/out.bin";
    std::filesystem::create_directories(container + "/Documents");
    KQFileManager::defaultManager()->writeData(KQData{'o', 'u', 't'}, payload);
    auto request = JVSessionFileTransfer::init();
    request->transferIdentifier = transfer;
    request->fileURL = payload;
    KQSignalCounter queued;
    KQErrorRef queueError = KQError::make("unset", 0);
    app_->daemon()->transferFileSandboxTokenClientPairingIDErrorHandler(request, JVSandboxTokenForFile(payload), pairingID_,
                                                                       [&](KQErrorRef e) {
                                                                           queueError = e;
                                                                           queued.signal();
                                                                       });
    ASSERT_TRUE(queued.waitFor(1));
    EXPECT_FALSE(queueError);
    ASSERT_TRUE(until([&] { return std::filesystem::exists(outbox + "/" + JVFileTransferResultsFileName); }));
    EXPECT_TRUE(until([&] { return announced("handleFileResultWithPairingID:"); }));

    // A first-unlock state from the watch is acknowledged on the class D service.
    auto state = JVDProtoFirstUnlockState::init();
    state->setVersion(1);
    state->setFirstUnlocked(true);
    ASSERT_TRUE(simulator({{"op", "send"}, {"service", JVDClassDServiceIdentifier}, {"type", uint64_t(10)},
                           {"bytes", state->data()}}));
    EXPECT_TRUE(until([&] {
        auto status = simulator({{"op", "status"}});
        if (!status) return false;
        for (const KQValue& m : status->get("received").dictionaryValue().get(JVDClassDServiceIdentifier).arrayValue())
            if (m.dictionaryValue().get("type").unsignedValue() == 12) return true;
        return false;
    }));
}

TEST_F(JvdIntegrationTest, TheComplicationsSyncStageCompletesOnTheWatchsAcknowledgement) {
    grantEntitlements({{XTYCoordinatorEntitlement, true}});
    auto coordinator = XTYTestCoordinator::initWithServiceName(JVDTwinSyncServiceName);
    KQSignalCounter answered;
    coordinator->setEventHandler([&](const std::string& event) {
        if (event.rfind("begin", 0) == 0) answered.signal();
    });
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(answered.waitFor(1));
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    bool sawStart = false;
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    for (const KQValue& m : status->get("received").dictionaryValue().get(JVDClassDServiceIdentifier).arrayValue())
        sawStart |= m.dictionaryValue().get("type").unsignedValue() == 15;
    EXPECT_TRUE(sawStart);
}

TEST_F(JvdIntegrationTest, TheComplicationServiceAdmitsOnlyAnAppWithAPushEnvironment) {
    auto connect = [](KQSignalCounter& invalidated) {
        auto c = KQQIPCConnection::initWithServiceName(QKComplicationServiceName);
        c->setRemoteObjectInterface(QKComplicationServerInterface());
        c->setInvalidationHandler([&invalidated] { invalidated.signal(); });
        c->resume();
        c->remoteObjectProxy<QKComplicationQIPCServer>()->complicationRegister();
        return c;
    };
    KQSignalCounter refused;
    auto without = connect(refused);
    ASSERT_TRUE(refused.waitFor(1));
    const pid_t pid = jobPid(kLabel);
    ASSERT_NE(pid, 0);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
    std::filesystem::create_directories(root() + "/etc/entitlements");
    KQPlist::write(KQDictionary{{"opv-environment", OPVEnvironmentDevelopment}},
                   root() + "/etc/entitlements/" + self + ".plist", KQPlistFormat::XML);
    KQSignalCounter ended;
    auto with = connect(ended);
    // The test app's watch app provides no complication: its registration is parked, the connection kept.
    ASSERT_TRUE(waitForRootFileContaining("/var/log/jvd.log", "has no complication registered with Tockset."));
    EXPECT_FALSE(ended.waitFor(1, std::chrono::seconds(0)));

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    const std::string log = readRootFile("/var/log/jvd.log");
    EXPECT_NE(log.find("Rejecting new connection from bundleID: " + std::string(kApp)), std::string::npos);
    EXPECT_NE(log.find("Accepting new connection from client: <JVDQKClient"), std::string::npos);
}

}  // namespace
