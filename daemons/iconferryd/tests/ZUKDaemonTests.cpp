#include "daemons/iconferryd/ZUKDaemon.h"

#include <gtest/gtest.h>

#include "daemons/iconferryd/tests/ZUKIconFerryTestSupport.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQStoragePurge.h"

namespace {

class ZUKDaemonTest : public ZUKIconFerryTest {
protected:
    std::shared_ptr<ZUKDaemon> daemon = ZUKDaemon::sharedInstance();
    const KQData icon = KQBitmapFileData(KQBitmap{2, 2, 2, true, std::vector<uint8_t>(16, 0xff)});
};

// MARK: - Clients

TEST_F(ZUKDaemonTest, OnlyAClientWhoseEntitlementIsANumberTrueIsServed) {
    peer->replyToRequest(ZUKResourceMessageType, ZUKResourceMessageType, resourceResponse(icon));
    struct Case {
        const char* name;
        KQValue entitlement;
        bool served;
    } cases[] = {
        {"true", KQValue(true), true},   {"one", KQValue(int64_t(1)), true}, {"false", KQValue(false), false},
        {"string", KQValue("YES"), false}, {"absent", KQValue(), false},
    };
    for (const auto& c : cases) {
        log().clear();
        auto answer = ask("com.x.app", 47, 10, c.entitlement);
        runUntilIdle();
        EXPECT_EQ(answer->answered, c.served) << c.name;
        EXPECT_EQ(log().contains("No entitlement com.orvane.veska.veskaiconferry"), !c.served) << c.name;
    }
}

TEST_F(ZUKDaemonTest, AcceptingAClientDropsEveryGoneOneAndKeepsTheLiveOnesInOrder) {
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
    auto connect = [&](const std::string& name) {
        auto c = KQQIPCTesting::connectAs(VeskaIconServiceName,
                                          KQPeerIdentity::withBundleIdentifier(name, {{ZUKClientEntitlement, true}}));
        c->setRemoteObjectInterface(VeskaIconFerryQLXQIPCInterface());
        c->resume();
        // A call makes the server take the connection.
        c->remoteObjectProxy<VeskaIconFerryQLXQIPC>()->qipcGetIconForBundleID("com.x.none", 47, 1,
                                                                              [](KQValue, KQErrorRef) {});
        runUntilIdle();
        clients.push_back(c);
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& agent : daemon->qipcClients())
            out.push_back(agent->connection() ? agent->connection()->peerIdentity().bundleIdentifier : "(gone)");
        return out;
    };
    for (const char* name : {"a", "b", "c", "d"}) connect(name);
    clients[1]->invalidate();
    clients[3]->invalidate();
    runUntilIdle();
    connect("e");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "e"}));
    for (auto& c : clients) c->invalidate();
}

// MARK: - Sending

TEST_F(ZUKDaemonTest, RequestsCarryATimeOutOnlyAboveZeroAndAskForAnAnswer) {
    for (double timeout : {10.5, 0.0, -3.0}) {
        auto id = daemon->sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
            *ZUKPBResourceRequest::init(), 0, 200, true, nullptr, nullptr, timeout);
        ASSERT_TRUE(id);
        auto options = QLXDeviceLinkTesting::sendOptions(*id);
        ASSERT_TRUE(options);
        EXPECT_TRUE(options->get(QLXSendMessageOptionExpectsPeerResponseKey).boolValue());
        const KQValue sent = options->get(QLXSendMessageOptionTimeoutKey);
        if (timeout > 0) {
            EXPECT_TRUE(sent.isDouble());
            EXPECT_EQ(sent.doubleValue(), timeout);
        } else {
            EXPECT_TRUE(sent.isNil()) << timeout;
        }
    }
}

TEST_F(ZUKDaemonTest, AFailedSendTellsTheRequestHandlerFirstWithTheServicesErrorOrTheDaemonsOwn) {
    const KQErrorRef serviceError = KQError::make("QLXErrorDomain", 18);
    for (const KQErrorRef& given : {serviceError, KQErrorRef()}) {
        QLXDeviceLinkTesting::refuseNextSend(given);
        std::vector<std::string> calls;
        KQErrorRef seen;
        auto id = daemon->sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
            *ZUKPBResourceRequest::init(), 0, 200, true,
            [&](const std::optional<std::string>&, KQErrorRef error) {
                calls.push_back("request");
                seen = error;
            },
            [&](KQErrorRef) { calls.push_back("error"); }, 10);
        EXPECT_FALSE(id);
        EXPECT_EQ(calls, (std::vector<std::string>{"request", "error"}));
        ASSERT_TRUE(seen);
        if (given) {
            EXPECT_EQ(seen, given);
        } else {
            EXPECT_EQ(seen->domain(), "com.orvane.VeskaIconFerry");
            EXPECT_EQ(seen->code(), 1);
            EXPECT_EQ(seen->userInfo().get("localizedDescription").stringValue(), "send was not successful");
        }
    }
    QLXDeviceLinkTesting::refuseNextSend(nullptr);
    EXPECT_FALSE(daemon->sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
        *ZUKPBResourceRequest::init(), 0, 200, true, nullptr, nullptr, 10));
}

TEST_F(ZUKDaemonTest, AFailureReportForAnIdentifierNobodyWaitsForChangesNothing) {
    peer->onProtobuf(ZUKResourceMessageType, [](QLXScriptedPeer&, const QLXPeerMessage&) {});
    auto pending = ask("com.x.app", 47, 10);
    runUntilIdle();
    ASSERT_EQ(daemon->requestDictionary()->count(), 1u);
    daemon->serviceAccountIdentifierDidSendWithSuccessError(daemon->qlxService(), nullptr, "unknown", false,
                                                            KQError::make("QLXErrorDomain", 32));
    runUntilIdle();
    EXPECT_EQ(daemon->requestDictionary()->count(), 1u);
    EXPECT_FALSE(pending->answered);
}

// MARK: - Storage purge

TEST_F(ZUKDaemonTest, OnlyAPurgeAtUrgencyThreeAsANumberEmptiesTheActivePairingsIcons) {
    auto registration = KQStoragePurgeTesting::registration(ZUKStoragePurgeServiceName);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->get("STORAGE_PURGE_OPERATIONS").arrayValue().count(), 1u);
    auto request = [](KQValue urgency) {
        KQDictionary operation;
        if (!urgency.isNil()) operation.set("STORAGE_PURGE_URGENCY", urgency);
        return KQDictionary{{"STORAGE_PURGE_OPERATIONS", KQDictionary{{"STORAGE_PURGE_PURGE_OPERATION", operation}}}};
    };
    struct Case {
        const char* name;
        KQValue urgency;
        bool purges;
    } cases[] = {
        {"string", KQValue("3"), false}, {"two", KQValue(int64_t(2)), false}, {"four", KQValue(int64_t(4)), false},
        {"none", KQValue(), false},      {"three", KQValue(int64_t(3)), true},
    };
    for (const auto& c : cases) {
        ZUKResourceCache::sharedInstance()->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(icon, 47, "com.x.a",
                                                                                                    storePath);
        auto reply = KQStoragePurgeTesting::sendRequest(ZUKStoragePurgeServiceName, request(c.urgency));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->count(), 0u) << c.name;
        EXPECT_EQ(cached("com.x.a", 47).has_value(), !c.purges) << c.name;
    }
}

// MARK: - Single icons asked by clients

TEST_F(ZUKDaemonTest, AnIconFromTheWatchIsCachedUnderTheStorePathAndTheNextAskSendsNothing) {
    peer->replyToRequest(ZUKResourceMessageType, ZUKResourceMessageType, resourceResponse(icon));
    auto first = ask("com.x.app", 48, 10);
    runUntilIdle();
    ASSERT_TRUE(first->answered);
    EXPECT_EQ(first->icon, icon);
    ASSERT_EQ(resourceRequests().size(), 1u);
    auto sent = ZUKPBResourceRequest::initWithData(resourceRequests()[0].payload);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->bundleID(), "com.x.app");
    EXPECT_EQ(sent->type(), 1);
    EXPECT_EQ(sent->iconVariant(), 48);
    EXPECT_EQ(resourceRequests()[0].priority, 200);
    EXPECT_EQ(cached("com.x.app", 48), icon);
    EXPECT_EQ(daemon->requestDictionary()->count(), 0u);

    auto second = ask("com.x.app", 48, 10);
    runUntilIdle();
    EXPECT_EQ(second->icon, icon);
    EXPECT_EQ(resourceRequests().size(), 1u);
    EXPECT_TRUE(log().contains("Icon for com.x.app found in local cache"));
}

TEST_F(ZUKDaemonTest, ClientsAreAnsweredNothingAtOnceWithoutAPairingAWatchNearbyOrASend) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
    } cases[] = {
        {"no pairing", [&] { registry->setActiveDevice(std::nullopt); },
         "no paired device store path, cannot retrieve icon for com.x.app"},
        {"not nearby", [&] { link->setNearby(watch, false); },
         "not connected to paired device, will not request icon for com.x.app"},
        {"send refused", [&] { QLXDeviceLinkTesting::refuseNextSend(KQError::make("QLXErrorDomain", 1)); },
         "############  QLX request failed for com.x.app, no identifier"},
    };
    for (const auto& c : cases) {
        log().clear();
        c.arrange();
        auto answer = ask("com.x.app", 47, 10);
        runUntilIdle();
        EXPECT_TRUE(answer->answered) << c.name;
        EXPECT_FALSE(answer->icon) << c.name;
        EXPECT_TRUE(log().contains(c.logged)) << c.name;
        EXPECT_TRUE(resourceRequests().empty()) << c.name;
        EXPECT_EQ(daemon->requestDictionary()->count(), 0u) << c.name;
        registry->setActiveDevice(pairingID);
        link->setNearby(watch, std::nullopt);
    }
    EXPECT_TRUE(log().contains("Resource request protobuf send error"));
}

TEST_F(ZUKDaemonTest, AnUndeliveredRequestOrOneWithoutResourceEndsWithNothingAndIsRemoved) {
    // A response without resource.
    peer->replyToRequest(ZUKResourceMessageType, ZUKResourceMessageType, resourceResponse(std::nullopt));
    auto empty = ask("com.x.app", 47, 10);
    runUntilIdle();
    EXPECT_TRUE(empty->answered);
    EXPECT_FALSE(empty->icon);
    EXPECT_TRUE(log().contains("Resource request failed with QLX ID"));
    EXPECT_FALSE(cached("com.x.app", 47));

    // The link gives up on a silent watch after the request's time-out.
    log().clear();
    peer->setSilent(true);
    auto undelivered = ask("com.x.app", 47, 10);
    runUntilIdle();
    EXPECT_FALSE(undelivered->answered);
    advance(10.5);
    EXPECT_TRUE(undelivered->answered);
    EXPECT_FALSE(undelivered->icon);
    EXPECT_TRUE(log().contains(", removing"));
    EXPECT_EQ(daemon->requestDictionary()->count(), 0u);
}

TEST_F(ZUKDaemonTest, TheTimerEndsARequestAtTwiceItsTimeOutAndALateResponseIsDropped) {
    std::vector<QLXPeerMessage> held;
    peer->onProtobuf(ZUKResourceMessageType, [&](QLXScriptedPeer&, const QLXPeerMessage& m) { held.push_back(m); });
    auto answer = ask("com.x.app", 47, 10);
    runUntilIdle();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(held[0].identifier)->get(QLXSendMessageOptionTimeoutKey).doubleValue(),
              10.0);
    advance(19.5);
    EXPECT_FALSE(answer->answered);
    advance(1);
    EXPECT_TRUE(answer->answered);
    EXPECT_FALSE(answer->icon);
    EXPECT_TRUE(log().contains("timeout fired"));

    peer->replyProtobuf(held[0], ZUKResourceMessageType, resourceResponse(icon));
    runUntilIdle();
    EXPECT_TRUE(log().contains("############ Resource request for QLX ID " + held[0].identifier + " not found"));
    EXPECT_FALSE(cached("com.x.app", 47));
}

TEST_F(ZUKDaemonTest, ARequestWithoutTimeOutWaitsTwiceTheLinksLongestTimeOut) {
    peer->onProtobuf(ZUKResourceMessageType, [](QLXScriptedPeer&, const QLXPeerMessage&) {});
    auto answer = ask("com.x.app", 47, 0);
    runUntilIdle();
    auto sent = resourceRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(QLXDeviceLinkTesting::sendOptions(sent[0].identifier)->get(QLXSendMessageOptionTimeoutKey).isNil());
    auto request = daemon->requestDictionary()->objectForKey(sent[0].identifier);
    ASSERT_TRUE(request && request->persistentTimer());
    EXPECT_EQ(request->persistentTimer()->timeInterval(), 2 * QLXMaxMessageTimeout);
    EXPECT_FALSE(answer->answered);
}

TEST_F(ZUKDaemonTest, TwoAsksForOneIconAreTwoRequestsWithTwoAnswers) {
    peer->replyToRequest(ZUKResourceMessageType, ZUKResourceMessageType, resourceResponse(icon));
    auto a = ask("com.x.app", 47, 10), b = ask("com.x.app", 47, 10);
    runUntilIdle();
    EXPECT_EQ(resourceRequests().size(), 2u);
    EXPECT_EQ(a->icon, icon);
    EXPECT_EQ(b->icon, icon);
}

// MARK: - Single icons asked by the watch

TEST_F(ZUKDaemonTest, TheWatchGetsAnInstalledAppsIconForTypeOneAndAnEmptyAnswerOtherwise) {
    installApps(KQArray{systemApp("com.x.phoneapp")});
    auto askFromWatch = [&](int32_t type, const char* bundleID) {
        auto request = ZUKPBResourceRequest::init();
        request->setBundleID(std::string(bundleID));
        request->setType(type);
        request->setIconVariant(48);
        const std::string id = peer->sendProtobuf(ZUKResourceMessageType, request->data(), false, {}, true);
        runUntilIdle();
        for (const auto& m : responses(ZUKResourceMessageType))
            if (m.incomingResponseIdentifier == id) return ZUKPBResourceResponse::initWithData(m.payload);
        return std::shared_ptr<ZUKPBResourceResponse>();
    };
    auto found = askFromWatch(1, "com.x.phoneapp");
    ASSERT_TRUE(found && found->hasResource());
    auto bitmap = KQBitmapFromFileData(found->resource()->data(), found->resource()->size());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->scale, 3.0);
    EXPECT_TRUE(log().contains("Responding to remote request: found"));
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());

    for (auto [type, bundleID] : {std::pair{0, "com.x.phoneapp"}, std::pair{1, "com.x.notinstalled"},
                                  std::pair{1, "../../etc"}}) {
        log().clear();
        auto none = askFromWatch(type, bundleID);
        ASSERT_TRUE(none) << bundleID;
        EXPECT_FALSE(none->hasResource()) << bundleID;
        EXPECT_TRUE(log().contains("Responding to remote request: not found")) << bundleID;
    }
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());
}

}  // namespace
