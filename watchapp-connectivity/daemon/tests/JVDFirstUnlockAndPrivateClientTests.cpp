#include "watchapp-connectivity/daemon/JVDFirstUnlockManager.h"

#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVContentFiles.h"
#include "platform/kits/connectivity/JVPrivateQIPCManager.h"
#include "platform/kits/connectivity/JVSandboxToken.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/launch/KQOSTransaction.h"
#include "watchapp-connectivity/daemon/JVDIndexManager.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class JVDFirstUnlockTest : public JVDDaemonTest {
protected:
    std::vector<bool> statesSent() {
        std::vector<bool> out;
        for (const auto& m : receivedOfType(classD, 10))
            out.push_back(JVDProtoFirstUnlockState::initWithData(m.payload)->firstUnlocked());
        return out;
    }
    std::vector<bool> acksSent() {
        std::vector<bool> out;
        for (const auto& m : receivedOfType(classD, 12))
            out.push_back(JVDProtoFirstUnlockAck::initWithData(m.payload)->acknowledgedState());
        return out;
    }
    void fromWatchClassD(uint16_t type, const KQData& bytes) {
        classD->sendProtobuf(type, bytes);
        runUntilQuiet();
    }
    static KQValue stored(const char* key) { return KQUserDefaults::standardUserDefaults()->objectForKey(key); }
    void acknowledgeFromWatch(bool state) {
        auto ack = JVDProtoFirstUnlockAck::init();
        ack->setAcknowledgedState(state);
        fromWatchClassD(12, ack->data());
    }
    void unlockPhone() {
        KQDeviceTesting::setDeviceLockState(0);
        runUntilQuiet();
    }
};

class JVDPrivateClientTest : public JVDDaemonTest {
protected:
    struct Peer {
        std::shared_ptr<KQQIPCConnection> connection;
        std::shared_ptr<JVQIPCPrivateManagerDaemonProtocol> daemon;
    };
    Peer connectTool(int32_t pid = 5151) {
        auto connection = KQQIPCTesting::connectAs(
            JVPrivateServiceName,
            KQPeerIdentity::withBundleIdentifier("com.kq.jvdtool", {{JVPrivateServiceTestToolEntitlement, true}}, pid));
        connection->setRemoteObjectInterface(JVPrivateQIPCManager::privateDaemonInterface());
        connection->resume();
        auto proxy = connection->remoteObjectProxy<JVQIPCPrivateManagerDaemonProtocol>();
        // The link opens with the first call.
        proxy->reconnect();
        return {connection, proxy};
    }
    KQErrorRef inject(Peer& tool, const std::string& type, std::optional<KQData> data,
                      std::optional<std::string> resource = std::nullopt, std::optional<KQData> token = std::nullopt) {
        int calls = 0;
        KQErrorRef error;
        tool.daemon->fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
            "com.a", type, std::move(data), std::move(resource), std::move(token), [&](KQErrorRef e) {
                ++calls;
                error = e;
            });
        runUntilQuiet();
        EXPECT_EQ(calls, 1) << type;
        return error;
    }
};

}  // namespace

TEST_F(JVDFirstUnlockTest, StartSendsUnlessTheWatchAcknowledgedTheLocalValue) {
    struct Case {
        std::optional<bool> acknowledged;
        bool unlocked;
        std::vector<bool> sent;
    };
    for (const Case& c : {Case{std::nullopt, false, {false}}, Case{true, false, {false}}, Case{true, true, {}},
                          Case{false, false, {}}}) {
        SCOPED_TRACE(c.unlocked);
        if (c.acknowledged) KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(*c.acknowledged), JVDRemoteAcknowledgedStateKey);
        else KQUserDefaults::standardUserDefaults()->removeObjectForKey(JVDRemoteAcknowledgedStateKey);
        if (!c.unlocked) KQDeviceTesting::setLockedSinceBoot();
        start();
        EXPECT_EQ(statesSent(), c.sent);
        // Every send forgets the acknowledgement until the watch sends it again.
        EXPECT_EQ(stored(JVDRemoteAcknowledgedStateKey).isNil(), !c.sent.empty());
        TearDown();
        SetUp();
    }
}

TEST_F(JVDFirstUnlockTest, TheFirstUnlockSendsYesOnceAndTheWatchsAnswersAreRecorded) {
    KQDeviceTesting::setLockedSinceBoot();
    start();
    EXPECT_EQ(statesSent(), std::vector<bool>{false});
    acknowledgeFromWatch(false);
    EXPECT_EQ(stored(JVDRemoteAcknowledgedStateKey), KQValue(false));
    // An acknowledgement without its field changes nothing.
    fromWatchClassD(12, JVDProtoFirstUnlockAck::init()->data());
    EXPECT_EQ(stored(JVDRemoteAcknowledgedStateKey), KQValue(false));

    unlockPhone();
    KQDeviceTesting::setDeviceLockState(1);
    unlockPhone();
    EXPECT_EQ(statesSent(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(stored(JVDRemoteAcknowledgedStateKey).isNil());

    // A request is always answered.
    acknowledgeFromWatch(true);
    fromWatchClassD(11, JVDProtoFirstUnlockRequest::init()->data());
    EXPECT_EQ(statesSent(), (std::vector<bool>{false, true, true}));
}

TEST_F(JVDFirstUnlockTest, EveryWatchStateIsAcknowledgedAndTheMonitorToldOnlyOfAChange) {
    start();
    auto app = readyApp("com.a");
    auto monitor = JVDSystemMonitor::sharedSystemMonitor();
    auto state = [](bool unlocked) {
        auto m = JVDProtoFirstUnlockState::init();
        m->setFirstUnlocked(unlocked);
        return m->data();
    };
    const size_t before = app->states().size();
    fromWatchClassD(10, state(true));
    fromWatchClassD(10, state(true));
    EXPECT_TRUE(monitor->remoteFirstUnlocked());
    EXPECT_EQ(app->states().size(), before + 1);
    EXPECT_EQ(stored(JVDRemoteFirstUnlockStateKey), KQValue(true));
    // Unreadable counts as not unlocked.
    fromWatchClassD(10, KQData{0xff, 0xff});
    EXPECT_FALSE(monitor->remoteFirstUnlocked());
    EXPECT_EQ(acksSent(), (std::vector<bool>{true, true, false}));

    auto first = std::dynamic_pointer_cast<JVDFirstUnlockManager>(daemon->neighbours().firstUnlock);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state(), "JVDFirstUnlockManager\n-------------\nLocal Device First Unlocked: YES\n"
                              "Remote Acknowledged State: NO\n");
}

TEST_F(JVDFirstUnlockTest, NothingIsSentWithoutAPairing) {
    registry->setActiveDevice(std::nullopt);
    start();
    fromWatchClassD(11, JVDProtoFirstUnlockRequest::init()->data());
    EXPECT_TRUE(statesSent().empty());
}

TEST_F(JVDPrivateClientTest, InjectedPayloadsArriveAsTheWatchsOwnWithTheirTypesAndMetadata) {
    const std::string container = *KQApplicationWorkspaceTesting::createDataContainer("com.a");
    start();
    auto app = readyApp("com.a");
    auto tool = connectTool();
    runUntilQuiet();
    ASSERT_TRUE(daemon->privateClient());
    EXPECT_EQ(KQOSTransaction::count(), 1u);  // the app's only: the private client holds none

    auto info = *KQPlist::dataFromValue(KQValue(KQDictionary{{"k", "v"}}), KQPlistFormat::Binary);
    EXPECT_FALSE(inject(tool, "appcontext", KQData{'c'}));
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(*JVInboxAppContextFolderURLInContainer(container, pairingID) + "/" +
                                                               JVApplicationContextFileName),
              KQData{'c'});
    EXPECT_FALSE(inject(tool, "complication", info));
    EXPECT_TRUE(KQFileManager::defaultManager()->fileExistsAtPath(
        *JVTransferredUserInfoInboxURLInContainer(container, pairingID) + "/" + JVComplicationUserInfoIDFileName));
    EXPECT_FALSE(inject(tool, "userinfo", info));
    EXPECT_EQ(JVDIndexManager::sharedManager()->userInfoIndexForBundleIDPairingID("com.a", pairingID)->contentIdentifiers().size(), 2u);
    // The wire data went through a private folder that is gone again.
    auto temporary = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(KQFileManager::defaultManager()->temporaryDirectory());
    ASSERT_TRUE(temporary);
    for (const auto& name : *temporary) EXPECT_NE(name.rfind("jvd.inject.", 0), 0u) << name;

    // A file needs a readable resource: the tool's copy stays where it is.
    const std::string file = KQRoot::resolve("/var/owner/tool/report.txt");
    writeFile(file, "r");
    EXPECT_EQ(inject(tool, "file", std::nullopt, file, KQData{'x'})->code(), 13);
    JVSandboxTesting::setProcessMayRead(5151, file, true);
    EXPECT_FALSE(inject(tool, "file", std::nullopt, file, JVSandboxTokenForFile(file)));
    EXPECT_TRUE(fileExists(file));
    EXPECT_EQ(JVDIndexManager::sharedManager()->fileIndexForBundleIDPairingID("com.a", pairingID)->contentIdentifiers().size(), 1u);
    EXPECT_EQ(JVSandboxTesting::liveHandleCount(), 0u);

    auto unknown = inject(tool, "photo", KQData{'p'});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->domain(), KQPOSIXErrorDomain);
    EXPECT_EQ(unknown->code(), 22);
    EXPECT_TRUE(log().contains("unsupported fake protobuf type: photo"));

    // The first call of the tool was its reconnect notice: only logged.
    EXPECT_TRUE(log().contains("private client reconnected"));
}
