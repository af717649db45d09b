#include <gtest/gtest.h>

#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QAFPassSyncService.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A side that answers from a fixed pass list and records the engine's requests.
class RecordingSide : public QAFPassSyncService {
public:
    static std::shared_ptr<RecordingSide> make() {
        auto side = std::shared_ptr<RecordingSide>(new RecordingSide());
        side->initWithEngineRole(1);
        return side;
    }
    std::vector<std::shared_ptr<QKPass>> passes;
    std::vector<std::string> requests;
    bool answerTwice = false;

    std::shared_ptr<QAFPassSyncState> currentLibraryPassSyncStateWithReconciledState(
        const std::shared_ptr<QAFPassSyncState>&) override {
        EXPECT_TRUE(passSyncQueue()->isCurrent());
        return QAFPassSyncState::initWithPasses(passes);
    }
    void passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(QAFPassSyncService&, const KQData&,
                                                                     const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                     Completion completion) override {
        requests.push_back("add " + (item ? item->uniqueID : std::string("?")));
        completion(true);
        if (answerTwice) completion(true);
    }
    void passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService&, const std::string& uniqueID,
                                                               Completion completion) override {
        requests.push_back("remove " + uniqueID);
        // Later, from elsewhere.
        KQQueue::serial("elsewhere")->after(5, [completion] { completion(false); });
    }

private:
    RecordingSide() = default;
};

class QAFPassSyncServiceTest : public KQTestEnvironment {};

TEST_F(QAFPassSyncServiceTest, SuggestedSyncComputesTheSideStateOnItsQueueOnceStartedAndNotDropping) {
    auto side = RecordingSide::make();
    auto pass = QKPass::init();
    pass->uniqueID = "P1";
    side->passes = {pass, pass};
    side->suggestSync();
    runUntilIdle();
    EXPECT_FALSE(side->lastSyncState());  // not started

    side->start();
    side->setDropAllMessages(true);
    side->handlePassLibraryChanged();
    runUntilIdle();
    EXPECT_FALSE(side->lastSyncState());

    side->setDropAllMessages(false);
    side->initiateSync();
    runUntilIdle();
    ASSERT_TRUE(side->lastSyncState());
    EXPECT_EQ(side->lastSyncState()->items().size(), 1u);
    EXPECT_TRUE(side->lastSyncState()->isEqual(*QAFPassSyncState::initWithPasses({pass})));
    side->handleCatalogChanged(nullptr);
    EXPECT_EQ(side->journal(), (std::vector<std::string>{"suggestSync", "start", "setDropAllMessages YES",
                                                         "handlePassLibraryChanged", "suggestSync",
                                                         "setDropAllMessages NO", "initiateSync", "suggestSync",
                                                         "handleCatalogChanged (null)"}));
}

TEST_F(QAFPassSyncServiceTest, EngineRequestsReachTheHooksAndEachCompletionCountsOnce) {
    auto side = RecordingSide::make();
    auto pass = QKPass::init();
    pass->uniqueID = "P1";
    std::vector<bool> answers;
    side->_requestAddPassData(pass->archiveData(), [&](bool ok) { answers.push_back(ok); });
    side->_requestRemovePassWithUniqueID("P2", [&](bool ok) { answers.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    advance(5);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(side->requests, (std::vector<std::string>{"add P1", "remove P2"}));

    side->answerTwice = true;
    side->_requestAddPassData(pass->archiveData(), [](bool) {});
    EXPECT_ANY_THROW(runUntilIdle());
}

TEST_F(QAFPassSyncServiceTest, EachEngineReachesTheWatchThroughAServiceOfItsOwnThatGoesWithIt) {
    auto link = QLXTestLink::install();
    const KQUUID watch = KQUUID::random();
    link->pairWatch(watch);
    auto peer = std::make_shared<QLXPeer>(QAFPassSyncServiceName);
    link->addPeer(watch, peer);
    auto side = RecordingSide::make();
    std::weak_ptr<QLXService> service = side->passSyncService();
    ASSERT_TRUE(side->passSyncService());
    EXPECT_EQ(side->passSyncService()->serviceName(), QAFPassSyncServiceName);
    EXPECT_NE(RecordingSide::make()->passSyncService(), side->passSyncService());
    const auto devices = side->passSyncService()->devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0]->isConnected());
    std::string identifier;
    KQErrorRef error;
    EXPECT_TRUE(side->passSyncService()->sendProtobufToDestinationsPriorityOptionsIdentifierError(
        QLXProtobuf::initWithProtobufData({}, 11, false), KQSet{QLXDefaultPairedDevice}, 200, {}, &identifier, &error));
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    EXPECT_EQ(peer->received()[0].type, 11);
    side.reset();
    EXPECT_TRUE(service.expired());
}

TEST_F(QAFPassSyncServiceTest, TargetDevicesRecordCallsAndAnswerAsScriptedOnTheirQueue) {
    auto device = QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(1, KQQueue::main());
    device->_setAnswer("secureElementCards", {true, nullptr, KQArray{"CARD-1"}});
    device->_setAnswer("removeAIDsFromSecureElement", {false, KQError::make("QAFErrorDomain", 7), {}});
    KQArray cards;
    bool removed = true, onMain = false;
    device->secureElementCardsWithCompletion([&](KQArray c, KQErrorRef) {
        cards = c;
        onMain = KQQueue::main()->isCurrent();
    });
    device->removeAIDsFromSecureElementWithCompletion({"A1", "A2"}, [&](bool ok, KQErrorRef) { removed = ok; });
    device->sendPaymentOptionsDefaultsToWatch();
    EXPECT_TRUE(cards.empty());  // answers come later, on the queue
    runUntilIdle();
    EXPECT_EQ(cards, (KQArray{"CARD-1"}));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(removed);
    EXPECT_EQ(device->journal(), (std::vector<std::string>{"secureElementCards", "removeAIDsFromSecureElement A1 A2",
                                                           "sendPaymentOptionsDefaultsToWatch"}));

    auto peer = QAFPeerPaymentWebServiceCompanionTargetDevice::init();
    bool updated = false;
    peer->updatePeerPaymentAccountWithCompletion([&](bool ok, KQErrorRef) { updated = ok; });
    runUntilIdle();
    EXPECT_TRUE(updated);
}

}  // namespace
