/*
 * Exercises the daemon's per-app client from both ends: a test app calls the daemon through its
 * connection, and a simulated watch records what arrives. Messages pass through flow control,
 * while file and user-info transfers are checked for access before they become resources. Session
 * calls bind a client to a pairing, and that binding decides whether the app gets a state, a
 * switch notice or a wait for set-up. The state file carries a client across a daemon start, so
 * tests of restoring must write it before start(). Replies arrive asynchronously, so each test
 * drains the queues before it reads them.
 */
#include "watchapp-connectivity/daemon/JVDClient.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVSandboxToken.h"
#include "platform/launch/KQApplicationWorkspace.h"

#include <filesystem>
#include "platform/plist/KQPlist.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class JVDClientTest : public JVDDaemonTest {
protected:
    size_t count(const std::shared_ptr<JVTestAppClient>& app, const std::string& call) {
        auto calls = app->calls();
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    // Returns the two flags of the acceptance reply: whether the message was accepted, and whether
    // more may follow. The handler writes to a local by reference, so the queue must be drained
    // before returning. A reply that never came reads as (false, false), the same as a refusal.
    std::pair<bool, bool> send(const std::shared_ptr<JVTestAppClient>& app, std::shared_ptr<JVMessage> message) {
        std::pair<bool, bool> answer{false, false};
        app->daemon()->sendMessageClientPairingIDAcceptanceHandler(message, pairingID, [&](bool a, bool m) {
            answer = {a, m};
        });
        runUntilIdle();
        return answer;
    }
};

}  // namespace

TEST_F(JVDClientTest, FlowControlClosesAtTenOutstandingAndReopensOnceAtSix) {
    start();
    auto app = readyApp("com.a");
    // An unanswered request stays outstanding, so the silent peer lets the count climb to the
    // limit.
    peer->setSilent(true);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(send(app, request(KQUUID::random().UUIDString())), std::make_pair(true, true));
    // The tenth message is still accepted but closes the gate: its reply is (true, false). The
    // eleventh is turned down and, as the count of ten at the peer shows, is not sent.
    EXPECT_EQ(send(app, request(KQUUID::random().UUIDString())), std::make_pair(true, false));
    EXPECT_EQ(send(app, request(KQUUID::random().UUIDString())), std::make_pair(false, false));
    EXPECT_TRUE(log().contains("com.a outstanding messages at maximum"));
    EXPECT_EQ(receivedOfType(peer, 1).size(), 10u);
    // The ten time out; sending opens again once, at six left.
    advance(16);
    runUntilQuiet();
    // The count falls from ten to zero as the requests time out, yet the app hears of it once, at
    // the crossing to six, and not again for five, four and so on.
    EXPECT_EQ(count(app, "handleMessageSendingAllowed"), 1u);
    // Eleven sends were tried, but the refused one leaves no entry here.
    EXPECT_EQ(app->sentMessages().size(), 10u);
    EXPECT_TRUE(daemon->clientForCommunicationID("com.a")->outstandingMessagesToSend().empty());

    // Cancelling all empties the list, so the next message is accepted.
    for (int i = 0; i < 10; ++i) send(app, request(KQUUID::random().UUIDString()));
    app->daemon()->cancelAllOutstandingMessages();
    runUntilIdle();
    EXPECT_TRUE(daemon->clientForCommunicationID("com.a")->outstandingMessagesToSend().empty());
    EXPECT_EQ(send(app, request(KQUUID::random().UUIDString())).first, true);
    // Neither a request nor a response: nothing is sent, and the app still gets its answer.
    EXPECT_EQ(send(app, nullptr), std::make_pair(true, true));
}

TEST_F(JVDClientTest, SessionBindingFollowsThePairingTheAppNames) {
    start();
    struct Case {
        std::optional<std::string> given;
        const char* line;
        bool state;
        bool switched;
    };
    // A pairing that differs from the active one stands for an app that still believes in another
    // watch.
    const std::string other = KQUUID::random().UUIDString();
    // The app may name the active pairing, another one or none. A match and no name both bind to
    // the active watch and deliver a state, while another pairing brings a switch notice and no
    // state. The log texts differ enough that the first case's entry cannot satisfy the third.
    for (const Case& c : {Case{pairingID, "pairingIDs match. activating for currently active counterpart", true, false},
                          Case{other, "switch had started", false, true},
                          Case{std::nullopt, "com.a: activating for currently active counterpart", true, false}}) {
        auto app = connectApp("com.a");
        app->daemon()->sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
            c.given, true, [](KQErrorRef) {});
        runUntilQuiet();
        EXPECT_TRUE(log().contains(c.line)) << c.line;
        EXPECT_EQ(!app->states().empty(), c.state) << c.line;
        EXPECT_EQ(count(app, "handleActiveDeviceSwitchStarted"), c.switched ? 1u : 0u) << c.line;
        auto client = daemon->clientForCommunicationID("com.a");
        // The client keeps the pairing the app named even when it is not the active one; only an
        // app that named none is given the active pairing.
        EXPECT_EQ(client->clientCurrentPairingID(), c.given.value_or(pairingID)) << c.line;
        if (c.state) {
            EXPECT_EQ(app->states().back()->activePairingID, pairingID);
            EXPECT_EQ(app->states().back()->appInstallationID, "AAAA-1");
            // Pending content is announced once per binding, with the binding.
            EXPECT_EQ(app->contentCalls(), (std::vector<std::string>{
                                               "handleApplicationContextWithPairingID: " + pairingID,
                                               "handleUserInfoResultWithPairingID: " + pairingID,
                                               "handleIncomingUserInfoWithPairingID: " + pairingID,
                                               "handleFileResultWithPairingID: " + pairingID,
                                               "handleIncomingFileWithPairingID: " + pairingID}));
        }
    }
}

TEST_F(JVDClientTest, AnAppWithoutAPairingBeforeSetUpWaitsForItAndIsThenBound) {
    // The start-up's set-up and the retry the session call asks for both fail.
    apps->failInstalledApplications(10, KQError::make("test", 3));
    start();
    auto app = connectApp("com.b");
    app->daemon()->sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
        std::nullopt, true, [](KQErrorRef) {});
    runUntilQuiet();
    EXPECT_TRUE(log().contains("com.b: activating for currently active counterpart; awaiting initial set up complete"));
    // Neither a state nor a pairing may be given out before set-up is complete, since there is no
    // active counterpart to bind to yet.
    EXPECT_TRUE(app->states().empty());
    EXPECT_FALSE(daemon->clientForCommunicationID("com.b")->clientCurrentPairingID());
    // The applications-updated notice leads to another set-up, which succeeds this time. The
    // waiting client is then bound without a second session call from the app.
    apps->postApplicationsUpdated();
    runUntilQuiet();
    ASSERT_TRUE(JVDSystemMonitor::sharedSystemMonitor()->initialSetUpComplete());
    ASSERT_FALSE(app->states().empty());
    EXPECT_EQ(daemon->clientForCommunicationID("com.b")->clientCurrentPairingID(), pairingID);
}

TEST_F(JVDClientTest, OnlyAppsThatCannotFollowASwitchKeepAStateFileAndOnlyInTheBackgroundAreEnded) {
    start();
    const std::string folder = *JVDClient::clientsStorageURL();
    // The second argument says whether the app supports active device switching. An app that does
    // has nothing to remember on disk, so no file appears for com.b.
    readyApp("com.b", true);
    EXPECT_FALSE(fileExists(folder + "/com.b.plist"));
    readyApp("com.a", false);
    const std::string file = folder + "/com.a.plist";
    ASSERT_TRUE(fileExists(file));
    KQPlistFormat format{};
    KQValue stored = KQPlist::read(file, nullptr, &format);
    EXPECT_EQ(format, KQPlistFormat::Binary);
    // The whole dictionary is compared, so an added key would fail here as well as a changed
    // value. The restore test below writes these same two keys by hand.
    EXPECT_EQ(stored.dictionaryValue(),
              (KQDictionary{{"pairingID", pairingID}, {"supportsActiveDeviceSwitch", false}}));
    EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(file),
              std::string(KQFileProtectionName(KQFileProtection::CompleteUntilFirstUserAuthentication)));

    // A switch to another watch: the foreground app stays, the background app
    // that follows switches stays, and the foreground one is ended once it is suspended.
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::Foreground);
    KQApplicationTesting::setApplicationState("com.b", KQApplicationState::BackgroundRunning);
    // Lets the application state changes settle first, so that the switch meets com.a in the
    // foreground and com.b running in the background.
    runUntilQuiet();
    const std::string newWatch = registry->addDevice("Other").UUIDString();
    registry->setActiveDevice(KQUUID::initWithUUIDString(newWatch));
    runUntilQuiet();
    // Without this check, an empty list of terminations could simply mean that no switch had
    // happened.
    ASSERT_EQ(JVDSystemMonitor::sharedSystemMonitor()->pairingID(), newWatch);
    auto terminations = [] {
        std::vector<std::string> out;
        for (const auto& r : KQApplicationTesting::requests())
            if (r.kind == KQApplicationRequestKind::Terminate) out.push_back(r.bundleIdentifier);
        return out;
    };
    EXPECT_TRUE(terminations().empty());
    // Leaving the foreground is the trigger: com.a could not be ended during the switch, so its
    // end is put off until it is suspended. com.b must still be missing from the list.
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundTaskSuspended);
    runUntilQuiet();
    EXPECT_EQ(terminations(), std::vector<std::string>{"com.a"});
}

TEST_F(JVDClientTest, AFileTransferNeedsAReadableFileAndCarriesItsKindAndMetadata) {
    start();
    auto app = readyApp("com.a");
    const std::string path = KQRoot::resolve("/var/owner/Library/AppContainers/A/Documents/photo.jpg");
    writeFile(path, "jpeg");
    // Sends one transfer of the photo and returns its identifier with the error reported. The
    // error starts as a placeholder, so a null afterwards proves that the handler ran and reported
    // success. The handler captures locals by reference, so the queues must be quiet before the
    // lambda returns.
    auto transfer = [&](std::optional<KQData> metadata, const KQData& token) {
        auto t = JVSessionFileTransfer::init();
        t->transferIdentifier = KQUUID::random().UUIDString();
        t->fileURL = path;
        t->userInfoData = std::move(metadata);
        KQErrorRef error = KQError::make("unset", 0);
        app->daemon()->transferFileSandboxTokenClientPairingIDErrorHandler(t, token, pairingID,
                                                                          [&](KQErrorRef e) { error = e; });
        runUntilQuiet();
        return std::make_pair(t->transferIdentifier, error);
    };
    // A token for another file, and a process that may not read it, give 7013 and send nothing.
    const int32_t pid = daemon->clientForCommunicationID("com.a")->connection()->processIdentifier();
    // The token is well formed but covers /etc, while the transfer names the photo. Token and file
    // must agree, not just each be valid.
    auto [id1, wrongToken] = transfer(std::nullopt, JVSandboxTokenForFile(KQRoot::resolve("/etc")));
    ASSERT_TRUE(wrongToken);
    EXPECT_EQ(wrongToken->code(), JVErrorCodeFileNotReadable);
    // Now the token matches, and only the process's own right to read is withdrawn. Both checks
    // must therefore pass on their own.
    JVSandboxTesting::setProcessMayRead(pid, path, false);
    auto [id2, unreadable] = transfer(std::nullopt, JVSandboxTokenForFile(path));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->code(), JVErrorCodeFileNotReadable);

    JVSandboxTesting::setProcessMayRead(pid, path, true);
    auto [plain, plainError] = transfer(std::nullopt, JVSandboxTokenForFile(path));
    EXPECT_FALSE(plainError);
    auto [withInfo, infoError] = transfer(KQData{'m'}, JVSandboxTokenForFile(path));
    EXPECT_FALSE(infoError);
    std::vector<QLXPeerMessage> resources;
    for (const auto& m : peer->received())
        if (m.kind == QLXPeerMessageKind::Resource) resources.push_back(m);
    // Four transfers were tried, and the peer's full record holds two resources, so the refused
    // ones left nothing on the wire.
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].identifier, plain);
    EXPECT_EQ(resources[0].subService, "com.a");
    EXPECT_EQ(resources[0].payload, KQData({'j', 'p', 'e', 'g'}));
    // The "t" entry carries the kind, 1 for a file and 2 for user info. The "u" entry is present
    // only when the app gave metadata: absent for the first transfer, the byte 'm' for the second.
    EXPECT_EQ(resources[0].metadata.get("t").unsignedValue(), 1u);
    EXPECT_TRUE(resources[0].metadata.get("u").isNil());
    EXPECT_EQ(resources[1].metadata.get("u").dataValue(), KQData{'m'});
    EXPECT_EQ(resources[0].priority, 100);
    // Each handle was given back.
    EXPECT_EQ(JVSandboxTesting::liveHandleCount(), 0u);
}

TEST_F(JVDClientTest, UserInfoTransfersComeOnlyFromTheAppsOwnOutboxAndTravelAsKindTwo) {
    start();
    auto app = readyApp("com.a");
    const std::string container = *KQApplicationWorkspaceTesting::createDataContainer("com.a");
    const std::string outbox = *JVUserInfoTransfersInContainer(container, pairingID);
    const std::string id = KQUUID::random().UUIDString();
    const std::string inside = outbox + "/" + id + "/" + "object";
    writeFile(inside, "info");
    const std::string secret = KQRoot::resolve("/var/owner/Library/secret");
    writeFile(secret, "other app's data");
    // Plants a link that lies inside the outbox but points to a file outside it, for the last
    // refused case below.
    std::filesystem::create_directories(outbox + "/link");
    std::filesystem::create_symlink(secret, outbox + "/link/object");
    auto transfer = [&](const std::string& identifier, const std::string& path) {
        auto t = JVSessionUserInfoTransfer::init();
        t->transferIdentifier = identifier;
        t->userInfoData = KQData{'i'};
        // Marks the user info as current for the complication, so an accepted transfer also tries
        // a separate complication copy. The log check at the end concerns that copy.
        t->isCurrentComplicationInfo = true;
        t->complicationTransferIdentifier = KQUUID::random().UUIDString();
        KQErrorRef error = KQError::make("unset", 0);
        app->daemon()->transferUserInfoWithURLClientPairingIDErrorHandler(t, path, pairingID,
                                                                         [&](KQErrorRef e) { error = e; });
        runUntilQuiet();
        return error;
    };
    struct Refused {
        std::string identifier;
        std::string path;
        int64_t code;
    };
    // The first case has a good path and fails on its identifier alone, with the generic error.
    // The others have a good identifier and fail on the path: one lies plainly outside the outbox,
    // one starts with the outbox's path but climbs out through its ".." parts, and one leaves
    // through the link. Comparing path prefixes would catch only the first of these three, so the
    // path has to be resolved before it is compared.
    for (const Refused& r : {Refused{"../../escape", inside, JVErrorCodeGenericError},
                             Refused{id, secret, JVErrorCodeFileNotReadable},
                             Refused{id, outbox + "/" + id + "/../../../../../../secret", JVErrorCodeFileNotReadable},
                             Refused{id, outbox + "/link/object", JVErrorCodeFileNotReadable}}) {
        auto error = transfer(r.identifier, r.path);
        ASSERT_TRUE(error) << r.path;
        EXPECT_EQ(error->code(), r.code) << r.path;
    }
    // A path in file URL form is accepted like a plain one, and the false result means that no
    // error was reported.
    EXPECT_FALSE(transfer(id, "file://" + inside));
    std::vector<QLXPeerMessage> resources;
    for (const auto& m : peer->received())
        if (m.kind == QLXPeerMessageKind::Resource) resources.push_back(m);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].identifier, id);
    // The payload is the content of the file in the outbox, "info", and not the transfer object's
    // userInfoData, which holds the single byte 'i'.
    EXPECT_EQ(resources[0].payload, KQData({'i', 'n', 'f', 'o'}));
    EXPECT_EQ(resources[0].metadata.get("t").unsignedValue(), 2u);
    // Without a usage-prediction budget the complication copy is not admitted; the ordinary copy went.
    EXPECT_TRUE(log().contains("rejected by admissions check"));
}

TEST_F(JVDClientTest, ARestoredClientWithoutConnectionCallsNowhereUntilTheAppReconnects) {
    const std::string folder = *JVDClient::clientsStorageURL();
    // Written before start(), because the daemon recreates its clients from these files as it
    // starts up.
    KQPlist::write(KQDictionary{{"pairingID", pairingID}, {"supportsActiveDeviceSwitch", false}}, folder + "/com.a.plist");
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundTaskSuspended);
    start();
    auto client = daemon->clientForCommunicationID("com.a");
    ASSERT_TRUE(client);
    // With no connection there is nobody to deliver to, so the call must return without taking a
    // transaction, which no reply would ever end.
    client->handleIncomingFileWithPairingID(pairingID);
    EXPECT_FALSE(client->hasTransaction());
    EXPECT_EQ(client->description(),
              KQFormat("<JVDClient: %p, communicationID: com.a, identifier: com.a, connection: <(null)>(NO,NO), "
                       "clientCurrentPairingID: %@>",
                       client.get(), pairingID));
    // The app's connection attaches to the restored client; the comparison below shows that no
    // second client is made for the same communication ID.
    auto app = connectApp("com.a", {{JVServiceIncreasedPriorityTrafficEntitlement, true}});
    EXPECT_EQ(daemon->clientForCommunicationID("com.a"), client);
    EXPECT_TRUE(client->hasTransaction());
    app->connection()->invalidate();
    runUntilQuiet();
    // Losing the connection drops both the connection and the transaction, but the client stays
    // registered under its ID, ready for the next reconnect.
    EXPECT_FALSE(client->connection());
    EXPECT_FALSE(client->hasTransaction());
    EXPECT_TRUE(log().contains("com.a: QIPC connection invalidated"));
    EXPECT_EQ(daemon->clientForCommunicationID("com.a"), client);
}
