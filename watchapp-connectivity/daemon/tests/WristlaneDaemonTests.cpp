/*
 * Runs the daemon against test watches, app connections and application states, and checks what
 * leaves for the watch, what reaches an app and what stays queued. App traffic enters through a
 * connected app's daemon proxy or by direct calls to the daemon, and watch traffic enters mostly
 * through fromWatch. The results are read from what the app and peer objects recorded, from the
 * log and from the daemon's counters. Much of the work is queued, so checks usually follow a run
 * of the loop. Conditions such as client files, application states and replaced neighbours are set
 * before start(), because start-up already acts on them.
 */
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/connectivity/JVDashboard.h"
#include "platform/notify/KQKelpra.h"
#include "platform/diagnostics/KQSystemStateCapture.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class WristlaneDaemonTest : public JVDDaemonTest {};

// Compares whole strings, so "invalidated", which the tests expect for a connection that was
// ended, is not confused with the "invalidateConnection" call sent to a client.
bool has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A watch request's bytes carrying `text`.
KQData requestWire(const std::string& text) {
    auto m = JVDProtoMessageRequest::init();
    m->setVersion(1);
    m->setClientData(KQData(text.begin(), text.end()));
    m->setExpectsResponse(true);
    return m->data();
}

}  // namespace

TEST_F(WristlaneDaemonTest, AnAppRequestTravelsUnderItsSubServiceAndTheWatchAnswerReachesTheApp) {
    start();
    auto app = readyApp("com.a");
    const std::string id = KQUUID::random().UUIDString();
    bool accepted = false, more = false;
    // The handler writes to locals by reference, so the loop has to run before this frame ends.
    app->daemon()->sendMessageClientPairingIDAcceptanceHandler(request(id), pairingID, [&](bool a, bool m) {
        accepted = a;
        more = m;
    });
    runUntilQuiet();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(more);
    auto sent = receivedOfType(peer, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subService, "com.a");
    // The app's own identifier is used on the link unchanged. That is what lets the watch's answer
    // name the request and lets the send options be looked up by it below.
    EXPECT_EQ(sent[0].identifier, id);
    EXPECT_TRUE(sent[0].expectsPeerResponse);
    auto wire = JVDProtoMessageRequest::initWithData(sent[0].payload);
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->clientData(), KQData({'h', 'i'}));
    auto options = QLXDeviceLinkTesting::sendOptions(id);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get(QLXSendMessageOptionTimeoutKey).doubleValue(), 15.0);
    // The override lists the app, its watch app and the watch app's extension, in that order. The
    // comparison is between arrays, so the order counts as well as the content.
    EXPECT_EQ(options->get(QLXSendMessageOptionCoupraIdentifiersOverrideKey).arrayValue(),
              (KQArray{KQValue("com.a"), KQValue("com.a.watchapp"), KQValue("com.a.ext")}));
    ASSERT_EQ(app->sentMessages().size(), 1u);
    EXPECT_EQ(app->sentMessages()[0].first, id);
    // The second part of a sent-message report is its error, and null means that the send
    // succeeded. This report is separate from the watch's answer, which has not been sent yet.
    EXPECT_FALSE(app->sentMessages()[0].second);

    auto answer = JVDProtoMessageResponse::init();
    answer->setVersion(1);
    answer->setClientData(KQData{'o', 'k'});
    // The answer is a message of its own with its own identifier, and the last argument ties it to
    // the request. The app is given the request's identifier, while the acknowledgement goes by
    // the answer's.
    const std::string answerID = fromWatch(2, answer->data(), "com.a", id);
    ASSERT_EQ(app->responses().size(), 1u);
    EXPECT_EQ(app->responses()[0]->identifier, id);
    EXPECT_EQ(app->responses()[0]->pairingID, pairingID);
    EXPECT_EQ(app->responses()[0]->data, KQData({'o', 'k'}));
    EXPECT_TRUE(acknowledged(answerID));
}

TEST_F(WristlaneDaemonTest, StartUpListensPostsTheResumedNotificationAndRestoresOnlyRunningAppsClients) {
    // Files of an earlier run: a suspended app on the active watch, a
    // terminated app, and a suspended app bound to another watch that
    // cannot follow a switch.
    const std::string folder = *JVDClient::clientsStorageURL();
    const std::string otherWatch = KQUUID::random().UUIDString();
    // Writes a client's stored state by hand. The file name carries the communication identifier,
    // and the content holds the watch the client was bound to and whether it can follow a switch.
    auto file = [&](const std::string& app, const std::string& pairing) {
        KQPlist::write(KQDictionary{{"pairingID", pairing}, {"supportsActiveDeviceSwitch", false}},
                       folder + "/" + app + ".plist");
    };
    file("com.a", pairingID);
    file("com.b", pairingID);
    file("com.c", otherWatch);
    KQApplicationTesting::installApplication("com.c");
    // The application states decide which files are restored. No state is set for com.b, and its
    // client is not restored and its file is removed.
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundTaskSuspended);
    KQApplicationTesting::setApplicationState("com.c", KQApplicationState::BackgroundRunning);
    // Registered before the start, because the notification is posted during start-up.
    int resumed = KQKelpra::registerCheck(JVServiceListenerResumedNotification);

    start();
    bool posted = false;
    KQKelpra::check(resumed, &posted);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(KQQIPCTesting::isListening(JVServiceName));
    EXPECT_TRUE(KQQIPCTesting::isListening(JVPrivateServiceName));
    auto restored = daemon->clientForCommunicationID("com.a");
    ASSERT_TRUE(restored);
    // A restored client knows its pairing from the file but has no live app behind it, so it has
    // no connection and holds no transaction until the app connects.
    EXPECT_FALSE(restored->connection());
    EXPECT_FALSE(restored->hasTransaction());
    EXPECT_EQ(restored->clientCurrentPairingID(), pairingID);
    EXPECT_TRUE(fileExists(folder + "/com.a.plist"));
    EXPECT_FALSE(daemon->clientForCommunicationID("com.b"));
    EXPECT_FALSE(fileExists(folder + "/com.b.plist"));

    // Bound elsewhere and in the background: ended with reason 3 and no report
    // once the active watch is known; its termination then removes the
    // client, whose file goes with it.
    EXPECT_TRUE(log().contains("restoring com.c"));
    // Kept in a local because the search needs begin and end from one container, and the iterator
    // is used in the checks that follow.
    auto requests = KQApplicationTesting::requests();
    auto terminated = std::find_if(requests.begin(), requests.end(), [](const KQApplicationRequest& r) {
        return r.kind == KQApplicationRequestKind::Terminate;
    });
    ASSERT_NE(terminated, requests.end());
    EXPECT_EQ(terminated->bundleIdentifier, "com.c");
    EXPECT_EQ(terminated->reason, 3);
    EXPECT_FALSE(terminated->reportCrash);
    EXPECT_FALSE(daemon->clientForCommunicationID("com.c"));
    EXPECT_FALSE(fileExists(folder + "/com.c.plist"));
}

TEST_F(WristlaneDaemonTest, PublicServiceKeepsOneClientPerAppAndTurnsAwayExtensionsAndUnknownPeers) {
    start();
    auto first = connectApp("com.a");
    auto second = connectApp("com.a");
    EXPECT_EQ(daemon->clientCount(), 1u);
    auto client = daemon->clientForCommunicationID("com.a");
    // The pointer is tested before its connection is read, so a missing client fails the assertion
    // instead of being dereferenced.
    ASSERT_TRUE(client && client->connection());
    EXPECT_TRUE(client->hasTransaction());
    // The first connection was invalidated; its late report leaves the client connected.
    EXPECT_TRUE(has(first->calls(), "invalidated"));
    EXPECT_TRUE(client->connection());
    // Together with the check on the first connection, this shows which of the two survives: a
    // second connection from the same app replaces the earlier one, and the client count stays at
    // 1.
    EXPECT_FALSE(has(second->calls(), "invalidated"));

    // An extension is accepted, told to drop the connection, and leaves no client.
    auto extension = connectApp("com.b.ext", {}, true);
    // The extension is asked through a client call to drop its connection, which is a different
    // path from the refused peer below, whose connection is ended by the daemon.
    EXPECT_TRUE(has(extension->calls(), "invalidateConnection"));
    EXPECT_FALSE(daemon->clientForCommunicationID("com.b.ext"));
    EXPECT_TRUE(log().contains("JVSession unavailable to Kovra extensions"));

    // A peer without a bundle identifier is refused.
    auto nobody = connectApp("");
    EXPECT_TRUE(has(nobody->calls(), "invalidated"));
    EXPECT_EQ(daemon->clientCount(), 1u);
}

TEST_F(WristlaneDaemonTest, PrivateServiceNeedsEitherEntitlementAndTheNewestPeerWins) {
    start();
    // Connects to the private service with the given entitlements, makes one call and runs the
    // loop, so the daemon has accepted or refused the peer by the time this returns.
    auto privatePeer = [&](KQDictionary entitlements) {
        auto connection = KQQIPCTesting::connectAs(
            JVPrivateServiceName, KQPeerIdentity::withBundleIdentifier("com.kq.tool", std::move(entitlements), 4242));
        // The handler outlives this frame (later invalidations call it), so the flag does too.
        auto ended = std::make_shared<bool>(false);
        connection->setInvalidationHandler([ended] { *ended = true; });
        connection->setRemoteObjectInterface(JVQIPCManager::clientInterface());
        connection->resume();
        // The link opens with the first call.
        connection->remoteObjectProxy<JVQIPCManagerClientProtocol>()->handleMessageSendingAllowed();
        runUntilQuiet();
        // The flag is copied at this moment. It tells whether the peer was refused on connecting
        // and does not change if the connection is ended later, as happens to the replaced tool.
        return std::make_pair(connection, *ended);
    };
    auto [refused, refusedEnded] = privatePeer({{"com.kq.other", true}});
    EXPECT_TRUE(refusedEnded);
    EXPECT_FALSE(daemon->privateClient());
    EXPECT_TRUE(log().contains("Denying connection from bundle ID com.kq.tool with pid 4242 as it is missing the private "
                               "entitlement. Please contact the Wristlane team before proceeding!"));
    // The entitlement must be a boolean true; the string "YES" under the right name is refused.
    auto [stringValued, stringEnded] = privatePeer({{JVPrivateServiceTestToolEntitlement, "YES"}});
    EXPECT_TRUE(stringEnded);

    auto [tool, toolEnded] = privatePeer({{JVPrivateServiceTestToolEntitlement, true}});
    EXPECT_FALSE(toolEnded);
    // Kept to compare with the client present after the next connection, which shows that the
    // newer peer took the place over.
    auto firstClient = daemon->privateClient();
    ASSERT_TRUE(firstClient);
    auto [manager, managerEnded] = privatePeer({{JVPrivateServiceComplicationsManagerEntitlement, true}});
    EXPECT_FALSE(managerEnded);
    EXPECT_NE(daemon->privateClient(), firstClient);
    // The replaced peer's late disconnect leaves the newer one in place.
    tool->invalidate();
    runUntilQuiet();
    EXPECT_TRUE(daemon->privateClient());
    manager->invalidate();
    runUntilQuiet();
    EXPECT_FALSE(daemon->privateClient());

    // An emptied setting admits nobody.
    KQUserDefaults::initWithSuiteName(JVDPrivateEntitlementsDomain)->setObjectForKey(KQValue(""), JVDTestToolEntitlementKey);
    // The setting changed while the daemon was running, and a peer with the entitlement that was
    // accepted above is now refused. The accepted name is therefore not fixed at start-up.
    auto [again, againEnded] = privatePeer({{JVPrivateServiceTestToolEntitlement, true}});
    EXPECT_TRUE(againEnded);
}

TEST_F(WristlaneDaemonTest, ValuesReachClientsOnlyAfterSetUpAndASwitchForgetsTheCounterparts) {
    // Set-up fails until the watch app list can be read.
    apps->failInstalledApplications(5, KQError::make("test", 3));
    start();
    auto app = readyApp("com.a");
    EXPECT_TRUE(app->states().empty());

    auto list = JVDProtoDaemonClientsInformation::init();
    list->setInformationData(*KQPlist::dataFromValue(KQValue(KQArray{KQValue("com.a")}), KQPlistFormat::Binary));
    // The watch's list arrives while set-up is still failing, and the app is told nothing yet.
    fromWatch(5, list->data(), "");
    EXPECT_TRUE(app->states().empty());

    // The update makes the daemon try its set-up again. This time it succeeds, and the app gets
    // its first state.
    apps->postApplicationsUpdated();
    runUntilQuiet();
    ASSERT_FALSE(app->states().empty());
    EXPECT_TRUE(app->states().back()->appInstalled);
    // The list that came in before set-up finished was kept, so the watch does not have to send it
    // again.
    EXPECT_EQ(daemon->counterpartClientCommunicationIdentifiers(), (std::set<std::string>{"com.a"}));
    EXPECT_TRUE(app->states().back()->reachable);

    JVDSystemMonitor::sharedSystemMonitor()->handleSwitchStartedByQLX();
    runUntilQuiet();
    // The set is absent rather than empty. After a switch the daemon does not know the new watch's
    // clients, which is not the same as knowing that there are none.
    EXPECT_FALSE(daemon->counterpartClientCommunicationIdentifiers());
    EXPECT_TRUE(has(app->calls(), "handleActiveDeviceSwitchStarted"));
}

TEST_F(WristlaneDaemonTest, AnUnreadableClientsListKeepsTheOldSet) {
    start();
    auto list = JVDProtoDaemonClientsInformation::init();
    list->setInformationData(*KQPlist::dataFromValue(KQValue(KQArray{KQValue("com.a"), KQValue("com.b")}),
                                                     KQPlistFormat::Binary));
    fromWatch(5, list->data(), "");
    // Three ways for a list to be bad: bytes that are not a property list, a property list holding
    // a string instead of an array, and a payload of 300 * 1024 = 307200 bytes.
    for (const KQData& bad : {KQData{'x', 'y'}, *KQPlist::dataFromValue(KQValue("com.c"), KQPlistFormat::Binary),
                              KQData(300 * 1024, 0)}) {
        auto broken = JVDProtoDaemonClientsInformation::init();
        broken->setInformationData(bad);
        const std::string id = fromWatch(5, broken->data(), "");
        EXPECT_TRUE(acknowledged(id));
        // Checked after each bad list, so a partial or empty replacement of the good set is caught
        // in the round that causes it.
        EXPECT_EQ(daemon->counterpartClientCommunicationIdentifiers(), (std::set<std::string>{"com.a", "com.b"}));
    }
    EXPECT_TRUE(log().contains("couldn't deserialize informationData due to"));
    // One event is recorded for each of the three bad lists, and none for the good one at the
    // start.
    ASSERT_EQ(JVDashboardTesting::events().size(), 3u);
    EXPECT_EQ(JVDashboardTesting::events()[0].get("_cat").stringValue(), "JV");
}

TEST_F(WristlaneDaemonTest, EveryIncomingMessageAndResourceIsAcknowledgedWhateverItsFate) {
    start();
    struct Case {
        uint16_t type;
        const char* line;
    };
    // The four messages have empty payloads and are sent for com.b, which has no connected app
    // here. They take different ways through the daemon, shown by the log lines, and type 13 is
    // one it does not know; the acknowledgement is the same for them all.
    for (const Case& c : {Case{4, "called on Brisel"}, Case{13, "incomingUnhandledProtobuf unknown type 13"},
                          Case{2, "JVDPayloadSendType: Response (2)"}, Case{17, "JVDPayloadSendType: InstalledAppsUpdated (17)"}}) {
        const std::string id = fromWatch(c.type, {}, "com.b");
        EXPECT_TRUE(acknowledged(id)) << c.type;
        EXPECT_TRUE(log().contains(c.line)) << c.line;
    }
    // A resource is sorted by its metadata: one has a type that is not accepted for resources, and
    // the other has no metadata at all.
    for (const auto& [metadata, line] : std::vector<std::pair<KQDictionary, std::string>>{
             {KQDictionary{{"t", uint64_t(3)}}, "incorrect type 3"}, {KQDictionary{}, "no metadata"}}) {
        peer->setSubService("com.a");
        const std::string id = peer->sendResource("f", KQData{'1'}, metadata);
        runUntilQuiet();
        EXPECT_TRUE(acknowledged(id)) << line;
        EXPECT_TRUE(log().contains(line)) << line;
    }
}

TEST_F(WristlaneDaemonTest, AWatchRequestOrResponseThatDoesNotParseReachesNoApp) {
    start();
    // The app is connected and bound, so the empty lists at the end come from the failed parse and
    // not from requests waiting in a queue.
    auto app = readyApp("com.a");
    const KQData cut{0x12, 0x05, 'x'};  // client data of five bytes, one sent
    EXPECT_TRUE(acknowledged(fromWatch(1, cut)));
    // Addressed to the app like a proper answer, which leaves the payload as the reason why it is
    // not delivered.
    EXPECT_TRUE(acknowledged(fromWatch(2, cut, "com.a", KQUUID::random().UUIDString())));
    EXPECT_TRUE(app->requests().empty());
    EXPECT_TRUE(app->responses().empty());
}

TEST_F(WristlaneDaemonTest, AWatchRequestWaitsForItsAppAndIsDeliveredInOrderForTheActiveWatchOnly) {
    start();
    fromWatch(1, requestWire("one"), "com.a");
    auto elsewhere = request(KQUUID::random().UUIDString());
    elsewhere->pairingID = KQUUID::random().UUIDString();
    // Handed to the daemon directly, because this request must carry another watch's pairing
    // identifier than the active one.
    daemon->handleIncomingRequestWithCommunicationIDIsInUse(elsewhere, "com.a", false);
    fromWatch(1, requestWire("two"), "com.a");
    // The request for the other watch is counted too, since the queue is kept per app and not per
    // watch.
    EXPECT_EQ(daemon->pendingMessageRequestCount("com.a"), 3u);
    // The app was launched suspended for it.
    auto requests = KQApplicationTesting::requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().kind, KQApplicationRequestKind::OpenApplication);
    EXPECT_EQ(requests.back().bundleIdentifier, "com.a");
    EXPECT_TRUE(requests.back().options.get(KQOpenApplicationOptionActivateSuspended).boolValue());

    auto app = readyApp("com.a");
    // Connecting empties the queue of what belongs to the active watch. Of the three waiting,
    // "one" and "two" are delivered in order although the other watch's request stood between
    // them.
    ASSERT_EQ(app->requests().size(), 2u);
    EXPECT_EQ(app->requests()[0]->data, KQData({'o', 'n', 'e'}));
    EXPECT_EQ(app->requests()[1]->data, KQData({'t', 'w', 'o'}));
    EXPECT_EQ(app->requests()[0]->pairingID, pairingID);
    EXPECT_FALSE(app->requests()[0]->identifier.empty());
    // Another watch's request waits for that watch.
    EXPECT_EQ(daemon->pendingMessageRequestCount("com.a"), 1u);

    // Connected and bound: the next one goes straight to the app.
    fromWatch(1, requestWire("three"), "com.a");
    // The request left in the queue for the other watch does not hold this one back.
    EXPECT_EQ(app->requests().size(), 3u);

    // Terminated: the client goes, its queued requests stay.
    JVDSystemMonitor::sharedSystemMonitor()->handleApplicationStateChange(
        KQDictionary{{"KQApplicationStateDisplayID", "com.a"}, {"KQApplicationState", uint64_t(1)}});
    runUntilQuiet();
    EXPECT_FALSE(daemon->clientForCommunicationID("com.a"));
}

TEST_F(WristlaneDaemonTest, ARunningAppKeepsItsConnectionThroughBackgroundLaunchesAndAfterASuspensionGetsWhatWaited) {
    start();
    // Connected before any launch: each request launches it suspended, which must not cut it off.
    auto app = readyApp("com.a");
    fromWatch(1, requestWire("one"), "com.a");
    fromWatch(1, requestWire("two"), "com.a");
    // Both requests reached the app directly, so the suspended launches that go with them were not
    // taken for a real suspension.
    ASSERT_EQ(app->requests().size(), 2u);
    ASSERT_TRUE(daemon->clientForCommunicationID("com.a")->connection());

    // Really suspended: the connection goes and a request waits instead of going nowhere.
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundTaskSuspended);
    runUntilQuiet();
    // The client itself remains and only its connection is gone, which is why the pointer can
    // still be followed here.
    ASSERT_FALSE(daemon->clientForCommunicationID("com.a")->connection());
    fromWatch(1, requestWire("three"), "com.a");
    EXPECT_EQ(daemon->pendingMessageRequestCount("com.a"), 1u);
    auto again = readyApp("com.a");
    // The new connection gets just the request that waited. The two delivered earlier are not
    // repeated.
    ASSERT_EQ(again->requests().size(), 1u);
    EXPECT_EQ(again->requests()[0]->data, KQData({'t', 'h', 'r', 'e', 'e'}));
}

TEST_F(WristlaneDaemonTest, AppSendsFailingPreconditionsCompleteAtOnceAndSendNothing) {
    start();
    auto app = readyApp("com.a");
    struct Case {
        std::optional<std::string> pairing;
        std::string identifier;
        int64_t code;
    };
    const std::string id = KQUUID::random().UUIDString();
    // The first two cases keep a valid identifier and break the pairing, once with a foreign one
    // and once with none. The third has the right pairing and text that is not a UUID, so each
    // error code can be traced to one cause.
    for (const Case& c : {Case{KQUUID::random().UUIDString(), id, JVErrorCodeWrongPairing},
                          Case{std::nullopt, id, JVErrorCodeWrongPairing}, Case{pairingID, "not-a-uuid", JVErrorCodeGenericError}}) {
        // Declared inside the loop, so each case starts with no error and an earlier case's result
        // cannot pass for this one's. The handler refers to it and has to run before the round
        // ends.
        KQErrorRef error;
        daemon->sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
            JVDProtoMessageRequest::init(), c.identifier, false, "com.a", c.pairing, [&](KQErrorRef e) { error = e; });
        runUntilQuiet();
        ASSERT_TRUE(error) << c.identifier;
        EXPECT_EQ(error->code(), c.code);
    }
    // An app without a watch app has no usage-prediction identifiers.
    KQErrorRef error;
    // The pairing and the identifier are valid here, so the failure can only come from the app,
    // for which the list of identifiers cannot be built.
    daemon->sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
        JVDProtoMessageRequest::init(), id, false, "com.c", pairingID, [&](KQErrorRef e) { error = e; });
    runUntilQuiet();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), JVErrorCodeGenericError);
    EXPECT_TRUE(log().contains("error getting coupra identifiers"));
    // Covers the three cases and com.c together: nothing reached the watch, and no send is left
    // registered as outstanding.
    EXPECT_TRUE(receivedOfType(peer, 1).empty());
    EXPECT_EQ(daemon->outstandingSendCount(), 0u);
}

TEST_F(WristlaneDaemonTest, AMessageTheWatchNeverTakesCompletesOnceWithTheConvertedError) {
    start();
    // Keeps the watch from taking the message, so the send can end only through its timeout.
    peer->setSilent(true);
    int calls = 0;
    KQErrorRef error;
    daemon->sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
        JVDProtoMessageRequest::init(), KQUUID::random().UUIDString(), false, "com.a", pairingID, [&](KQErrorRef e) {
            ++calls;
            error = e;
        });
    runUntilIdle();
    // The send is registered and unanswered at this point, which makes the zero at the end mean
    // that it was removed.
    EXPECT_EQ(daemon->outstandingSendCount(), 1u);
    // App messages have a timeout of 15.0, so 16 is just enough to pass it.
    advance(16);
    runUntilQuiet();
    // Counted rather than just observed, because a send that both timed out and failed on the link
    // could otherwise reach the app twice.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    // The app sees an error of the JVErrorDomain and not the link's own error.
    EXPECT_EQ(error->domain(), JVErrorDomain);
    EXPECT_EQ(error->code(), JVErrorCodeGenericError);
    EXPECT_EQ(daemon->outstandingSendCount(), 0u);
}

TEST_F(WristlaneDaemonTest, DaemonLevelSendsNeedAWatchAndUseTheirTableRows) {
    // Stands in for the paired-sync stage and notes what it is told. It answers false, meaning
    // that the identifier is not one of its sessions.
    struct Recorder : JVDTwinSyncManaging {
        std::vector<std::pair<std::string, KQErrorRef>> failures;
        bool handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(const std::string& id,
                                                                             const KQErrorRef& e) override {
            failures.emplace_back(id, e);
            return false;
        }
    };
    auto twinSync = std::make_shared<Recorder>();
    // Has to be installed before start(), so that the daemon works with the recorder. The lambda
    // holds the same shared pointer as the test, and the other neighbours keep their default
    // values.
    JVDSetNeighboursFactoryForTesting([twinSync] {
        JVDNeighbours n;
        n.twinSync = twinSync;
        return n;
    });
    start();
    const std::string session = KQUUID::random().UUIDString();
    daemon->sendTwinSyncForComplicationsStartedWithIdentifier(session);
    daemon->sendDaemonDidStart();
    runUntilQuiet();
    auto started = receivedOfType(classD, 15);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].identifier, session);
    // 200 is the priority of the paired-sync start in the send table, and the message went to
    // class D, not to the main service.
    EXPECT_EQ(started[0].priority, 200);
    EXPECT_EQ(receivedOfType(peer, 4).size(), 1u);
    EXPECT_TRUE(twinSync->failures.empty());

    // Unpaired: nothing goes; only the paired-sync stage hears of it, with POSIX 19.
    registry->setActiveDevice(std::nullopt);
    runUntilQuiet();
    // Makes sure that the daemon has noticed the missing watch. Otherwise the sends below would
    // test something else.
    ASSERT_FALSE(JVDSystemMonitor::sharedSystemMonitor()->wristlaneServiceAvailable());
    daemon->sendTwinSyncForComplicationsStartedWithIdentifier(session);
    daemon->sendDaemonDidStart();
    daemon->sendInstalledAppsChangedMessage();
    runUntilQuiet();
    // Received messages are cumulative, so counts still at 1 mean that the second round of sends
    // delivered nothing.
    EXPECT_EQ(receivedOfType(classD, 15).size(), 1u);
    EXPECT_EQ(receivedOfType(peer, 4).size(), 1u);
    // Three sends were dropped but one failure was reported: the daemon-started and installed-apps
    // sends have no one waiting for their outcome.
    ASSERT_EQ(twinSync->failures.size(), 1u);
    EXPECT_EQ(twinSync->failures[0].second->domain(), KQPOSIXErrorDomain);
    EXPECT_EQ(twinSync->failures[0].second->code(), 19);
}

TEST_F(WristlaneDaemonTest, StateDumpListsTheComponentsAndTravelsAsATitledRecord) {
    start();
    readyApp("com.a");
    const std::string text = daemon->state();
    // The fragments are compared with their exact spacing and line breaks, so a change to the
    // dump's layout has to be made here as well.
    EXPECT_NE(text.find("WristlaneDaemon\n-------------\nQLX Service: "), std::string::npos);
    EXPECT_NE(text.find("Clients:\nJVDClient\n    Communication ID: com.a\n    Bundle ID: com.a\n"), std::string::npos);
    EXPECT_NE(text.find("    Client Supports Active Device Switch: YES\n    Watch App Installed: YES\n"
                        "    Complication Enabled: NO\n    Outstanding Messages To Send Count: 0\n"),
              std::string::npos);

    // The sections follow one another on lines of their own, between a leading line break and the
    // fixed closing line.
    EXPECT_EQ(JVDStateDumpText({"A", "", "B"}), "\nA\nB\nWristlane State End\n");
    // Reads the record back from its bytes. The dump travels as a property list holding one
    // string, and the title is stored beside it, not inside the text.
    auto record = KQStateRecordFromBytes(*JVDStateDumpRecord("\nA\nWristlane State End\n"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, 1u);
    EXPECT_EQ(record->title, "Wristlane State");
    EXPECT_EQ(KQPlist::valueFromData(record->data).stringValue(), "\nA\nWristlane State End\n");
    EXPECT_FALSE(JVDStateDumpRecord(""));
}

TEST_F(WristlaneDaemonTest, OfTwoContextsQueuedWhileTheWatchIsAwayOnlyTheNewerLeaves) {
    start();
    auto app = readyApp("com.a");
    // The watch stays paired and active; just the link goes down. The sends are therefore accepted
    // and queued instead of failing at once.
    link->setLinkUp(watch, false);
    runUntilQuiet();
    std::vector<KQErrorRef> answers;
    // Both contexts come from the same app. Their row in the send table uses the app's identifier
    // as the queue-one identifier, so the second takes the place of the first in the queue.
    for (const std::string text : {"old", "new"})
        app->daemon()->updateApplicationContextClientPairingIDErrorHandler(
            KQData(text.begin(), text.end()), pairingID, [&](KQErrorRef e) { answers.push_back(e); });
    runUntilQuiet();
    // Both were queued, so both answers came at once with no error.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(answers[1]);
    link->setLinkUp(watch, true);
    runUntilQuiet();
    auto contexts = receivedOfType(peer, 3);
    // The link came back with one context waiting, and its content shows that the newer one was
    // kept.
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(JVDProtoApplicationContext::initWithData(contexts[0].payload)->clientData(), KQData({'n', 'e', 'w'}));
    EXPECT_EQ(contexts[0].subService, "com.a");
    // The replaced one's outcome finds no transfer: application contexts are not tracked.
    EXPECT_TRUE(log().contains("communicationID: com.a failed to find transfer"));
}
