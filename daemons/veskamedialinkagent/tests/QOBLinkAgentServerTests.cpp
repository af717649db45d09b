/*
 * Runs the whole link agent server between a recording message center and scripted origins, routes
 * and network state. A test chooses a watch version, lets the server start, then posts origin
 * changes or feeds in incoming messages and inspects what the center was asked to send. The watch
 * version decides which origins get controllers and whether cloud availability is sent unasked.
 * Delivery outcomes go back through the center, which leads to resends or to updates of the
 * controllers' send records.
 */
#include <gtest/gtest.h>

#include "daemons/veskamedialinkagent/QOBLinkAgentServer.h"
#include "daemons/veskamedialinkagent/tests/QOBMediaLinkTestSupport.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"

namespace {

// The origin manager is shared and outlives a single server, so SetUp settles it first. A test
// then creates the server through make(), possibly several times with different versions.
class LinkAgentServerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Reached before the origins are set, so that the manager is there to take in the change.
        QOBOriginManager::sharedManager();
        KQMediaRemoteTesting::setOrigins({localOrigin(), denOrigin(), kitchenOrigin()}, 42);
        KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Song A", 10), testJPEG(40, 40))});
        center = QOBRecordingMessageCenter::make();
        // No server exists yet, so this announcement creates no controllers. Tests that expect an
        // empty set right after make() depend on it.
        advance(1);  // the manager's first announcement
    }
    void TearDown() override {
        // The server calls back into this fixture for the watch version, so it has to go before
        // the fixture does.
        server.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    void make(uint32_t version) {
        // The version is stored before the server is created, since the server may ask for it
        // while starting.
        watchVersion = version;
        server = QOBLinkAgentServer::initWithEnvironment({center, [this] { return watchVersion.load(); }});
        advance(1);
    }
    // The keys keep the iteration order of the server's container and tests compare them as a
    // list, so expected lists must be in that order, such as 42, 77 and then the local origin.
    std::vector<int64_t> controllerKeys() {
        std::vector<int64_t> keys;
        for (auto& [key, controller] : server->originControllers()) keys.push_back(key);
        return keys;
    }
    void receive(uint16_t type, KQData data = {}) {
        center->receiveIncomingMessage(incoming(type, std::move(data)));
        // One second lets delayed answers go out. Tests that measure time must count it for each
        // call.
        advance(1);
    }
    // Encodes nothing but an origin, and the tests use the same bytes as the body of artwork
    // requests too. Without an origin the request is meant for the local one.
    static KQData getStateFor(std::optional<int64_t> origin) {
        QOBRazorezavGetStateMessage m;
        m.originIdentifier = origin;
        return m.protobufData();
    }

    // Atomic because the server reads it through a callback that need not run on the test's
    // thread.
    std::atomic<uint32_t> watchVersion{0};
    std::shared_ptr<QOBRecordingMessageCenter> center;
    std::shared_ptr<QOBLinkAgentServer> server;
};

TEST_F(LinkAgentServerTest, ControllersFollowTheWatchVersion) {
    // 0x40200 gets no controllers at all. 0x40300 gets the active and the local origin from either
    // notification. 0x50000 ignores a change of the active origin and gets all three origins once
    // the available ones are announced.
    struct Case {
        uint32_t version;
        std::vector<int64_t> afterActive, afterAvailable;
    } cases[] = {
        {0x40200, {}, {}},
        {0x40300, {42, QOBLocalOriginIdentifier}, {42, QOBLocalOriginIdentifier}},
        {0x50000, {}, {42, 77, QOBLocalOriginIdentifier}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The previous server is gone and its queued work done before the next one starts, as both
        // use the same message center.
        server.reset();
        runUntilIdle();
        make(c.version);
        // Starting up creates no controllers; they wait for an announcement from the origin
        // manager.
        EXPECT_TRUE(controllerKeys().empty());
        QOBOriginManagerTesting::postActiveOriginChanged();
        advance(1);
        EXPECT_EQ(controllerKeys(), c.afterActive);
        QOBOriginManagerTesting::postAvailableOriginsChanged();
        advance(1);
        EXPECT_EQ(controllerKeys(), c.afterAvailable);
    }
}

TEST_F(LinkAgentServerTest, ARebuildKeepsKnownControllersAndDropsVanishedOnes) {
    make(0x50000);
    QOBOriginManagerTesting::postAvailableOriginsChanged();
    advance(1);
    auto before = server->originControllers();
    ASSERT_EQ(before.size(), 3u);
    // Setting the origins through the manager is enough to trigger the rebuild; no separate
    // notification is posted.
    QOBOriginManagerTesting::setOrigins({localOrigin(), denOrigin()}, 42);
    advance(1);
    auto after = server->originControllers();
    ASSERT_EQ(after.size(), 2u);
    // These compare pointers. A kept origin must keep the same controller object, because a new
    // one would have lost its send records and pending changes.
    EXPECT_EQ(after[42], before[42]);
    EXPECT_EQ(after[QOBLocalOriginIdentifier], before[QOBLocalOriginIdentifier]);
    // The map copies hold strong references. The controller of the vanished origin is destroyed,
    // and its log line written, after the copy taken before the rebuild lets go of it.
    before.clear();
    after.clear();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Destroying origin controller for"));
}

TEST_F(LinkAgentServerTest, IncomingRequestsReachTheirControllersAndUnknownOriginsAreDropped) {
    // Needed for the prewarm request further down, which opens this application.
    KQApplicationTesting::installApplication("com.orvane.Music");
    make(0x50000);
    QOBOriginManagerTesting::postAvailableOriginsChanged();
    advance(1);
    // Creating the controllers already sent start-up states, so the checks below count from here.
    const size_t setStates = center->sentOfType(QOBMessageTypeSetState).size();
    receive(QOBMessageTypeGetState, getStateFor(std::nullopt));
    auto sent = center->sentOfType(QOBMessageTypeSetState);
    ASSERT_EQ(sent.size(), setStates + 1);
    auto reply = QOBRazorezavSetStateMessage::initWithProtobufData(sent.back().data);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->originIdentifier, QOBLocalOriginIdentifier);

    // No controller has origin 999. Neither request may fall back to the local origin, which a
    // request without an origin does.
    receive(QOBMessageTypeGetState, getStateFor(999));
    receive(QOBMessageTypeGetArtwork, getStateFor(999));
    EXPECT_EQ(center->sentOfType(QOBMessageTypeSetState).size(), setStates + 1);
    EXPECT_TRUE(center->sentOfType(QOBMessageTypeSetArtwork).empty());

    receive(QOBMessageTypeGetArtwork, getStateFor(42));
    ASSERT_EQ(center->sentOfType(QOBMessageTypeSetArtwork).size(), 1u);
    EXPECT_TRUE(log().contains("[LinkAgent] _handleRazorezavGetArtworkMessage - qipc_transaction_end"));

    QOBSendCommandMessage command;
    command.command = 1;
    command.bundleID = "com.x.player";
    receive(QOBMessageTypeSendCommand, command.protobufData());
    ASSERT_EQ(center->sentOfType(QOBMessageTypeCommandResult).size(), 1u);

    // The server has already sent this list by itself, so the reply is counted as one more.
    const size_t lists = center->sentOfType(QOBMessageTypeProxiedOrigins).size();
    receive(QOBMessageTypeGetProxiedOrigins);
    EXPECT_EQ(center->sentOfType(QOBMessageTypeProxiedOrigins).size(), lists + 1);
    receive(QOBMessageTypeGetCloudAvailability);
    EXPECT_EQ(center->sentOfType(QOBMessageTypeCloudAvailability).size(), 1u);

    receive(QOBMessageTypePrewarmMusicApp);
    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bundleIdentifier, "com.orvane.Music");
    // The application is opened suspended, so prewarming does not bring it to the front.
    EXPECT_TRUE(requests[0].options[KQOpenApplicationOptionActivateSuspended].boolValue());

    // A malformed request is dropped with a line; the agent goes on.
    receive(QOBMessageTypeGetState, KQData{0x0a, 0xff, 0xff, 0xff, 0xff, 0x0f});
    EXPECT_TRUE(log().contains("Dropping malformed get-state request"));
    // A valid request after the malformed one still gets its answer. Together with the first reply
    // that makes two more states than at the start.
    receive(QOBMessageTypeGetState, getStateFor(std::nullopt));
    EXPECT_EQ(center->sentOfType(QOBMessageTypeSetState).size(), setStates + 2);
}

TEST_F(LinkAgentServerTest, OutgoingMessagesCarryTheirPrioritiesTimeoutsFlagsAndQueueOneIdentifiers) {
    make(0x50000);
    // This and the requests that follow provoke each message type in the table at least once:
    // controllers send their states, the device change gives an origin update, and the requests
    // give artwork, a command result and cloud availability.
    QOBOriginManagerTesting::postAvailableOriginsChanged();
    QOBOriginManagerTesting::postDeviceInfoChanged({42});
    advance(1);
    receive(QOBMessageTypeGetArtwork, getStateFor(std::nullopt));
    QOBSendCommandMessage command;
    receive(QOBMessageTypeSendCommand, command.protobufData());
    receive(QOBMessageTypeGetCloudAvailability);

    // Command results stand apart: they alone skip storage, set the bypass flag, reply to a
    // message and have no queue-one identifier.
    struct Row {
        uint16_t type;
        int64_t priority;
        double timeout;
        bool bypass, skip;
        std::optional<std::string> queueOne;
        bool reply;
    } rows[] = {
        {QOBMessageTypeCommandResult, 1, QOBCommandMessageTimeout, true, true, std::nullopt, true},
        {QOBMessageTypeSetState, 1, QOBStateMessageTimeout, false, false, "RazorezavSetState", false},
        {QOBMessageTypeSetArtwork, 2, QOBStateMessageTimeout, false, false, "RazorezavSetArtwork", false},
        {QOBMessageTypeCloudAvailability, 3, QOBMaximumMessageTimeout(), false, false, "SetCloudAvailability", false},
        {QOBMessageTypeProxiedOrigins, 3, QOBMaximumMessageTimeout(), false, false, "RazorezavSetProxiedOrigins", false},
        {QOBMessageTypeOriginUpdates, 3, QOBMaximumMessageTimeout(), false, false, "RazorezavUpdateProxiedOrigins", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        auto sent = center->sentOfType(row.type);
        // Without this check a type that was not sent at all would pass, as the loop below would
        // have nothing to compare.
        ASSERT_FALSE(sent.empty());
        for (const auto& s : sent) {
            EXPECT_EQ(s.priority, row.priority);
            EXPECT_EQ(s.timeout, row.timeout);
            EXPECT_EQ(s.bypassCoupra, row.bypass);
            EXPECT_EQ(s.skipStorage, row.skip);
            EXPECT_FALSE(s.expectReply);
            if (row.type == QOBMessageTypeSetState || row.type == QOBMessageTypeSetArtwork) {
                // Messages of one kind and one origin share their identifier.
                const int64_t origin =
                    row.type == QOBMessageTypeSetState
                        ? QOBRazorezavSetStateMessage::initWithProtobufData(s.data)->originIdentifier
                        : QOBRazorezavSetArtworkMessage::initWithProtobufData(s.data)->originIdentifier;
                // The origin is appended to the base name, for example "RazorezavSetState-42", so
                // states of two origins do not share an identifier.
                EXPECT_EQ(s.queueOne, *row.queueOne + "-" + std::to_string(origin));
            } else {
                EXPECT_EQ(s.queueOne, row.queueOne);
            }
            EXPECT_EQ(s.inReplyTo.has_value(), row.reply);
        }
    }
    receive(QOBMessageTypeGetState, getStateFor(std::nullopt));
    // An answer to a get-state request uses the same identifier as the states the server sends by
    // itself.
    EXPECT_EQ(center->sentOfType(QOBMessageTypeSetState).back().queueOne, "RazorezavSetState-1129140302");

    const auto traces = log().tracePoints();
    auto has = [&](uint32_t code) {
        // One matching record is enough, and neither order nor repetition matters. The four
        // arguments must all be zero.
        return std::any_of(traces.begin(), traces.end(), [&](const KQTraceRecord& r) {
            return r.code == code && r.args == std::vector<uint64_t>{0, 0, 0, 0};
        });
    };
    for (uint32_t code : {0x2BBB00E0u, 0x2BBB00E8u, 0x2BBB00ECu, 0x2BBB00E4u, 0x2BBB00DCu, 0x2BBB00CCu, 0x2BBB00D4u,
                          0x2BBB00D8u, 0x2BBB00D0u, 0x2BBB00C8u})
        EXPECT_TRUE(has(code)) << std::hex << code;
}

TEST_F(LinkAgentServerTest, MatchingEventsAreLoggedAndNothingElse) {
    make(0x50000);
    const size_t sent = center->sent.size();
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "com.x.changed"}});
    runUntilIdle();
    EXPECT_TRUE(log().contains("[LinkAgent] Received tollerd event type: dictionary, name: com.x.changed."));
    // The event is written to the log and causes no message to the watch.
    EXPECT_EQ(center->sent.size(), sent);
}

TEST_F(LinkAgentServerTest, OriginUpdatesGoOnlyForProxiedOrigins) {
    make(0x40300);  // proxies the active (42) and the local origin
    const size_t before = center->sentOfType(QOBMessageTypeOriginUpdates).size();
    // Origin 77 is available but not proxied for this watch version, so a change to it alone sends
    // nothing, not even an empty list.
    QOBOriginManagerTesting::postDeviceInfoChanged({77});
    advance(1);
    EXPECT_EQ(center->sentOfType(QOBMessageTypeOriginUpdates).size(), before);
    // A mixed change is cut down to the proxied origins: 77 and 42 go in, and 42 alone comes out.
    QOBOriginManagerTesting::postDeviceInfoChanged({77, 42});
    advance(1);
    auto sent = center->sentOfType(QOBMessageTypeOriginUpdates);
    ASSERT_EQ(sent.size(), before + 1);
    auto infos = QOBOriginInfoArrayFromProtobuf(sent.back().data);
    ASSERT_TRUE(infos && infos->size() == 1);
    EXPECT_EQ((*infos)[0].uniqueIdentifier, 42);
    EXPECT_EQ((*infos)[0].displayName, "Den");
}

TEST_F(LinkAgentServerTest, TheProxiedListNamesTheLocalOriginByItsFourCharacterCode) {
    make(0x50000);
    // Nothing has been requested here; the server sends the list by itself when it starts.
    auto sent = center->sentOfType(QOBMessageTypeProxiedOrigins);
    ASSERT_FALSE(sent.empty());
    auto infos = QOBOriginInfoArrayFromProtobuf(sent.back().data);
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), 3u);
    // The service's own identifier for the local origin is 1. The list has to use the same number
    // the state messages carry, or the receiver could not match the two.
    EXPECT_EQ((*infos)[0].uniqueIdentifier, 1129140302);
    EXPECT_EQ((*infos)[0].displayName, "Telvar");
    // The device info travels as encoded property list data, so it is decoded before comparing.
    // Its name differs from the display name "Den".
    EXPECT_EQ(KQPlist::valueFromData((*infos)[1].deviceInfoData), KQValue(KQDictionary{{"Name", "Den speaker"}}));
}

TEST_F(LinkAgentServerTest, ErrorTwentyThreeResendsOnlyTheLastReportOfItsKind) {
    make(0x50000);
    QOBOriginManagerTesting::postDeviceInfoChanged({42});
    advance(1);
    // Start-up already sent one list, so this request gives a second and turns the first into an
    // outdated one.
    receive(QOBMessageTypeGetProxiedOrigins);
    auto lists = center->sentOfType(QOBMessageTypeProxiedOrigins);
    ASSERT_GE(lists.size(), 2u);
    const std::string older = *lists[lists.size() - 2].identifier, last = *lists.back().identifier;
    const std::string update = *center->sentOfType(QOBMessageTypeOriginUpdates).back().identifier;
    // An outdated list is not resent, and a code other than 23 resends nothing. The row with code
    // 32 comes before the one with 23 for the same message, which shows that another failure does
    // not make the server forget it. Lists and updates are remembered separately, so resending the
    // list leaves the update resendable.
    struct Case {
        std::string identifier;
        int64_t code;
        uint16_t resentType;  // 0: nothing
    } cases[] = {
        {older, 23, 0}, {last, 32, 0}, {last, 23, QOBMessageTypeProxiedOrigins}, {update, 23, QOBMessageTypeOriginUpdates},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier + " " + std::to_string(c.code));
        const size_t before = center->sent.size();
        center->outcome(c.identifier, false, c.code);
        advance(1);
        // Exactly one message may follow, which also rules out a resend of the other kind.
        ASSERT_EQ(center->sent.size(), before + (c.resentType ? 1 : 0));
        if (c.resentType) {
            EXPECT_EQ(center->sent.back().type, c.resentType);
        }
    }
}

TEST_F(LinkAgentServerTest, CloudAvailabilityGoesToOldWatchesOnlyWhenItChanges) {
    make(0x30000);
    // This watch version gets one message at start-up without asking.
    ASSERT_EQ(center->sentOfType(QOBMessageTypeCloudAvailability).size(), 1u);
    KQMediaRemoteTesting::setNetworkType(KQStoreNetworkType::WiFi);
    KQMediaRemoteTesting::setCanShowCloudTracks(true);
    advance(1);
    // These settings give the same availability as the start-up message, so nothing new is sent.
    EXPECT_EQ(center->sentOfType(QOBMessageTypeCloudAvailability).size(), 1u);
    // Both changes are made before time moves on, and together they lead to one message.
    KQMediaRemoteTesting::setMusicCellularStreamingAllowed(false);
    KQMediaRemoteTesting::setNetworkType(KQStoreNetworkType::Cellular);
    advance(1);
    auto sent = center->sentOfType(QOBMessageTypeCloudAvailability);
    ASSERT_EQ(sent.size(), 2u);
    auto message = QOBCloudAvailabilityMessage::initWithProtobufData(sent.back().data);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->canShowCloudMusic);
    // Cellular is connected, but music may not stream over it, so the network does not count as
    // fit for playback although cloud tracks may still be shown.
    EXPECT_FALSE(message->hasProperNetworkConditionsToPlayMedia);
    // A resend of the last one after error 23.
    center->outcome(*sent.back().identifier, false, 23);
    advance(1);
    EXPECT_EQ(center->sentOfType(QOBMessageTypeCloudAvailability).size(), 3u);

    server.reset();
    runUntilIdle();
    // A fresh center starts its counts at zero for the second watch version.
    center = QOBRecordingMessageCenter::make();
    make(0x40000);
    KQMediaRemoteTesting::setNetworkType(KQStoreNetworkType::None);
    advance(1);
    // This version gets nothing when the network changes; it has to ask.
    EXPECT_TRUE(center->sentOfType(QOBMessageTypeCloudAvailability).empty());
    receive(QOBMessageTypeGetCloudAvailability);
    sent = center->sentOfType(QOBMessageTypeCloudAvailability);
    ASSERT_EQ(sent.size(), 1u);
    // The answer to the request is sent with an empty body.
    EXPECT_TRUE(sent[0].data.empty());
}

// Counted from the first request at 0 s, the second arrives at 4 s and moves the end of the window
// from 8 s to 12 s. The checks fall at 11.9 s, still on, and at 12.1 s, off.
TEST_F(LinkAgentServerTest, DiscoveryWindowsLastUntilEightSecondsAfterTheLatestRequest) {
    make(0x50000);
    receive(QOBMessageTypeDiscoverEndpoints);  // at 1 s (the receive waits 1 s)
    advance(3);
    receive(QOBMessageTypeDiscoverEndpoints);  // at 5 s
    EXPECT_EQ(server->endpointRoutingController()->discoveryMode(), 3);
    advance(6.9);
    EXPECT_EQ(server->endpointRoutingController()->discoveryMode(), 3);
    advance(0.2);
    EXPECT_EQ(server->endpointRoutingController()->discoveryMode(), 0);
    // The second request extends the running window without setting the mode again, so there is
    // one change to 3 and one back to 0.
    EXPECT_EQ(KQMediaRemoteTesting::discoveryModeChanges(), (std::vector<int64_t>{3, 0}));
}

TEST_F(LinkAgentServerTest, AutoConnectSkipsRoutesThatNeedNoConnection) {
    make(0x50000);
    auto route = [](const std::string& uid, bool connected, bool invalidated, bool withConnection = true) {
        auto r = std::make_shared<KQNowPlayingRoute>();
        r->routeUID = uid;
        // Without this, the route has a null connection. The server must pass over such a route
        // without touching it.
        if (withConnection) {
            r->connection = std::make_shared<KQNowPlayingEndpointConnection>();
            r->connection->setConnected(connected);
            r->connection->setInvalidated(invalidated);
        }
        return r;
    };
    auto fresh = route("fresh", false, false), failing = route("failing", false, false),
         connected = route("connected", true, false), invalidated = route("invalid", false, true),
         none = route("none", false, false, false);
    // The error applies to the next attempt alone, so a later one can succeed.
    failing->connection->setNextConnectError(KQError::errorWithDomain("KQNowPlayingErrorDomain", 9));
    const std::vector<std::shared_ptr<KQNowPlayingRoute>> routes{fresh, failing, connected, invalidated, none};
    // Outside a discovery window nothing connects.
    KQMediaRemoteTesting::setAvailableRoutes(routes);
    advance(1);
    EXPECT_EQ(fresh->connection->connectAttempts(), 0);
    // Opens the discovery window. The remaining steps take about five seconds in total and stay
    // within its eight, so a missing attempt is not caused by the window closing.
    receive(QOBMessageTypeDiscoverEndpoints);
    // Keeps the connection attempt open, so that the routes can be announced again while it is
    // under way.
    fresh->connection->setHoldsCompletion(true);
    KQMediaRemoteTesting::setAvailableRoutes(routes);
    advance(1);
    KQMediaRemoteTesting::setAvailableRoutes(routes);  // while "fresh" is connecting
    advance(1);
    // An attempt still in progress is not started a second time. The failed one is free to be
    // retried at a later announcement, which gives two attempts.
    EXPECT_EQ(fresh->connection->connectAttempts(), 1);
    EXPECT_EQ(failing->connection->connectAttempts(), 2);
    fresh->connection->setHoldsCompletion(false);
    advance(1);
    EXPECT_EQ(connected->connection->connectAttempts(), 0);
    EXPECT_EQ(invalidated->connection->connectAttempts(), 0);
    EXPECT_TRUE(log().contains("successfully!"));
    EXPECT_TRUE(log().contains("Failed to connect to endpoint"));
    // Both are connected now (the failed one on its second try): neither is asked again.
    KQMediaRemoteTesting::setAvailableRoutes(routes);
    advance(1);
    EXPECT_EQ(fresh->connection->connectAttempts(), 1);
    EXPECT_EQ(failing->connection->connectAttempts(), 2);
}

TEST_F(LinkAgentServerTest, DeliveryOutcomesReachEveryController) {
    make(0x50000);
    QOBOriginManagerTesting::postAvailableOriginsChanged();
    advance(1);
    auto controller = server->originControllers()[QOBLocalOriginIdentifier];
    ASSERT_TRUE(controller);
    // The start-up state is the one message awaiting its outcome.
    ASSERT_EQ(controller->pendingSendRecordCount(), 1u);
    // The loop keeps the last match, which is the latest state sent for the local origin. States
    // of other origins are in the same list and are skipped.
    std::string identifier;
    for (const auto& sent : center->sentOfType(QOBMessageTypeSetState))
        if (QOBRazorezavSetStateMessage::initWithProtobufData(sent.data)->originIdentifier == QOBLocalOriginIdentifier)
            identifier = *sent.identifier;
    // An outcome names a message but no origin, so it has to be offered to the controllers, and
    // the one holding the record takes it. The local controller then has no record left and knows
    // its queue was delivered.
    center->outcome(identifier, true);
    advance(1);
    EXPECT_EQ(controller->pendingSendRecordCount(), 0u);
    EXPECT_TRUE(controller->playbackQueueSentData());
}

}  // namespace
