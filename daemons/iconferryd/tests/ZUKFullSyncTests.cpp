#include "daemons/iconferryd/ZUKFullSync.h"

#include <gtest/gtest.h>

#include "daemons/iconferryd/tests/ZUKIconFerryTestSupport.h"
#include "platform/launch/KQOSTransaction.h"

namespace {

class ZUKFullSyncTest : public ZUKIconFerryTest {
protected:
    std::shared_ptr<ZUKDaemon> daemon = ZUKDaemon::sharedInstance();

    struct Run {
        std::vector<std::string> events;
        KQErrorRef sentError, completionError;
        std::shared_ptr<ZUKFullSyncRequestOperation> operation;
        std::shared_ptr<KQOperationQueue> queue;
    };
    std::shared_ptr<Run> startSync(std::vector<int32_t> variants, bool cancelFirst = false) {
        auto run = std::make_shared<Run>();
        run->operation = ZUKFullSyncRequestOperation::init();
        run->operation->setIconVariants(std::move(variants));
        run->operation->setRequestSentHandler([run](KQErrorRef e) {
            run->events.push_back("sent");
            run->sentError = e;
        });
        run->operation->setCompletionHandler([run](KQErrorRef e) {
            run->events.push_back("complete");
            run->completionError = e;
        });
        if (cancelFirst) run->operation->cancel();
        run->queue = KQOperationQueue::init();
        run->queue->addOperation(run->operation);
        return run;
    }
    static KQData syncResponse(const std::vector<std::tuple<std::string, int32_t, KQData>>& icons) {
        auto response = ZUKPBFullSyncResponse::init();
        for (const auto& [bundleID, variant, data] : icons) {
            auto icon = ZUKPBIcon::init();
            icon->setBundleID(bundleID);
            icon->setIconVariant(variant);
            icon->setData(data);
            response->addIcons(icon);
        }
        return response->data();
    }
};

TEST_F(ZUKFullSyncTest, ACancelledSyncEndsBeforeStartingWithOperationCancelled) {
    auto run = startSync({47}, true);
    runUntilIdle();
    EXPECT_EQ(run->events, (std::vector<std::string>{"complete"}));
    ASSERT_TRUE(run->completionError);
    EXPECT_EQ(run->completionError->domain(), "com.orvane.veskaiconferry.fullsync");
    EXPECT_EQ(run->completionError->code(), 1);
    EXPECT_EQ(run->completionError->userInfo().get("localizedDescription").stringValue(), "operation cancelled");
    EXPECT_TRUE(run->operation->isFinished());
    EXPECT_TRUE(peer->received().empty());
}

TEST_F(ZUKFullSyncTest, TheWatchsIconsAreCachedUnderTheActivePairingAndTheSyncCompletes) {
    peer->replyToRequest(ZUKFullSyncMessageType, ZUKFullSyncMessageType,
                         syncResponse({{"com.x.a", 2, {1}}, {"com.x.a", 15, {2}}, {"com.x.b", 2, {3}}}));
    auto run = startSync({2, 15});
    runUntilIdle();
    auto requests = peer->received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, ZUKFullSyncMessageType);
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(requests[0].identifier)->get(QLXSendMessageOptionTimeoutKey).doubleValue(),
              120.0);
    auto sent = ZUKPBFullSyncRequest::initWithData(requests[0].payload);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->iconVariants(), (std::vector<int32_t>{2, 15}));
    EXPECT_EQ(run->events, (std::vector<std::string>{"sent", "complete"}));
    EXPECT_FALSE(run->sentError);
    EXPECT_FALSE(run->completionError);
    EXPECT_TRUE(run->operation->isFinished());
    EXPECT_FALSE(run->operation->isExecuting());
    EXPECT_EQ(cached("com.x.a", 2), KQData{1});
    EXPECT_EQ(cached("com.x.a", 15), KQData{2});
    EXPECT_EQ(cached("com.x.b", 2), KQData{3});
    EXPECT_FALSE(daemon->fullSyncIdentifier());
}

TEST_F(ZUKFullSyncTest, ASendFailureOrAnUndeliveredRequestCompletesWithTheError) {
    QLXDeviceLinkTesting::refuseNextSend(nullptr);
    auto refused = startSync({47});
    runUntilIdle();
    EXPECT_EQ(refused->events, (std::vector<std::string>{"sent", "complete"}));
    ASSERT_TRUE(refused->sentError && refused->completionError);
    EXPECT_EQ(refused->completionError->domain(), "com.orvane.VeskaIconFerry");

    peer->setSilent(true);
    auto undelivered = startSync({47});
    runUntilIdle();
    EXPECT_EQ(undelivered->events, (std::vector<std::string>{"sent"}));
    advance(120.5);
    EXPECT_EQ(undelivered->events, (std::vector<std::string>{"sent", "complete"}));
    ASSERT_TRUE(undelivered->completionError);
    EXPECT_EQ(undelivered->completionError->domain(), "QLXErrorDomain");
    EXPECT_TRUE(undelivered->operation->isFinished());
}

TEST_F(ZUKFullSyncTest, ANewerSyncCancelsThePendingOneAndAStrayResponseStillFillsTheCache) {
    peer->onProtobuf(ZUKFullSyncMessageType, [](QLXScriptedPeer&, const QLXPeerMessage&) {});
    auto older = startSync({47});
    runUntilIdle();
    auto newer = startSync({48});
    runUntilIdle();
    ASSERT_EQ(older->events, (std::vector<std::string>{"sent", "complete"}));
    ASSERT_TRUE(older->completionError);
    EXPECT_EQ(older->completionError->code(), 1);
    EXPECT_EQ(newer->events, (std::vector<std::string>{"sent"}));

    // Whatever type-2 response arrives completes the pending sync.
    peer->sendProtobuf(ZUKFullSyncMessageType, syncResponse({{"com.x.a", 48, {9}}}), true, "not-the-request");
    runUntilIdle();
    EXPECT_EQ(newer->events, (std::vector<std::string>{"sent", "complete"}));
    EXPECT_FALSE(newer->completionError);

    // With nothing pending the icons are cached all the same and the mismatch logged.
    peer->sendProtobuf(ZUKFullSyncMessageType, syncResponse({{"com.x.b", 47, {8}}}), true, "stray");
    runUntilIdle();
    EXPECT_EQ(cached("com.x.b", 47), KQData{8});
    EXPECT_TRUE(log().contains("Asked to handle full sync with mismatched identifer"));
}

TEST_F(ZUKFullSyncTest, FirstPartyAppsAreTheSystemOnesNotHiddenFromTheDock) {
    installApps(KQArray{systemApp("com.x.hidden", KQArray{"hidden"}),
                        systemApp("com.x.docked", KQArray{"hidden", "showInDockSettings"}),
                        systemApp("com.x.plain"), systemApp("com.x.tagged", KQArray{"other"}),
                        KQValue("com.x.userapp")});
    EXPECT_EQ(ZUKFullSyncResponseOperation::localFirstPartyBundleIDs(),
              (std::vector<std::string>{"com.x.docked", "com.x.plain", "com.x.tagged"}));
}

TEST_F(ZUKFullSyncTest, TheWatchGetsEveryRenderableVariantOfEveryFirstPartyAppInOneAnswer) {
    installApps(KQArray{systemApp("com.x.a"), systemApp("com.x.b")});
    auto askFromWatch = [&](std::vector<int32_t> variants) {
        auto request = ZUKPBFullSyncRequest::init();
        for (int32_t v : variants) request->addIconVariants(v);
        const std::string id = peer->sendProtobuf(ZUKFullSyncMessageType, request->data(), false, {}, true);
        runUntilIdle();
        for (const auto& m : responses(ZUKFullSyncMessageType))
            if (m.incomingResponseIdentifier == id) return ZUKPBFullSyncResponse::initWithData(m.payload);
        return std::shared_ptr<ZUKPBFullSyncResponse>();
    };
    auto full = askFromWatch({47, 99, 48});
    ASSERT_TRUE(full);
    std::vector<std::pair<std::string, int32_t>> got;
    for (const auto& icon : full->icons()) {
        got.emplace_back(*icon->bundleID(), icon->iconVariant());
        EXPECT_TRUE(KQBitmapFromFileData(icon->data()->data(), icon->data()->size()));
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{{"com.x.a", 47}, {"com.x.a", 48}, {"com.x.b", 47},
                                                                 {"com.x.b", 48}}));
    EXPECT_TRUE(log().contains("Could NOT retrieve variant[1]=99 for com.x.a"));
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());

    auto none = askFromWatch({});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->iconsCount(), 0u);
}

}  // namespace
