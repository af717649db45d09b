/*
 * Drives the pass sync engine from its single hooks up to whole exchanges between a phone and a
 * watch. RecordingSide shows when the engine asks for state and how completions count, and the
 * plan tests compare two sides without any link. The exchange tests then join a PhoneSide to an
 * EngineWatch over QLXTestLink, where messages move during runUntilIdle and timeouts need advance.
 * Both phone sides subclass QAFPassSyncService and write down what the engine asks of them, so
 * most checks compare such a list in its exact order.
 */
#include <gtest/gtest.h>

#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFPassSyncService.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

// A side that answers from a fixed pass list and records the engine's requests.
class RecordingSide : public QAFPassSyncService {
public:
    // The constructor is private, so a side can't be had without its engine role. That also rules
    // out std::make_shared, hence the plain new. The side is not started here, because one test
    // checks what happens before start.
    static std::shared_ptr<RecordingSide> make() {
        auto side = std::shared_ptr<RecordingSide>(new RecordingSide());
        side->initWithEngineRole(1);
        return side;
    }
    std::vector<std::shared_ptr<QKPass>> passes;
    std::vector<std::string> requests;
    // When set, the add hook below calls its completion a second time, which the engine is
    // expected to refuse by throwing.
    bool answerTwice = false;

    // Answers from the fixed list and ignores the reconciled state. The check inside pins the rule
    // that the engine asks for the library's state on its own pass sync queue.
    std::shared_ptr<QAFPassSyncState> currentLibraryPassSyncStateWithReconciledState(
        const std::shared_ptr<QAFPassSyncState>&) override {
        EXPECT_TRUE(passSyncQueue()->isCurrent());
        return QAFPassSyncState::initWithPasses(passes);
    }
    // A missing item is recorded as "add ?" instead of being dereferenced, so a wrong request
    // shows up as a failed comparison and not as a crash.
    void passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(QAFPassSyncService&, const KQData&,
                                                                     const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                     Completion completion) override {
        requests.push_back("add " + (item ? item->uniqueID : std::string("?")));
        completion(true);
        if (answerTwice) completion(true);
    }
    // Answers false, and not before the hook has returned: the completion runs 5 later on the test
    // clock, from a queue that isn't the engine's. A test has to call advance(5) to see it.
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

// Walks through the conditions in turn: not started, started but dropping messages, then started
// and not dropping. Just the last one produces a state, although calls made under the other two
// still enter the journal.
TEST_F(QAFPassSyncServiceTest, SuggestedSyncComputesTheSideStateOnItsQueueOnceStartedAndNotDropping) {
    auto side = RecordingSide::make();
    auto pass = QKPass::init();
    pass->uniqueID = "P1";
    // The same pass is listed twice on purpose. The state has to end with one item for P1, equal
    // to a state built from a single copy.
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
    // handlePassLibraryChanged and initiateSync are each followed by a suggestSync entry, so both
    // pass through that one path. handleCatalogChanged adds no such entry, and a null catalog is
    // written as "(null)".
    EXPECT_EQ(side->journal(), (std::vector<std::string>{"suggestSync", "start", "setDropAllMessages YES",
                                                         "handlePassLibraryChanged", "suggestSync",
                                                         "setDropAllMessages NO", "initiateSync", "suggestSync",
                                                         "handleCatalogChanged (null)"}));
}

// Requests an add that answers at once and a remove that answers late, so the two completions
// arrive by different routes. The last part makes the add hook answer twice and expects a throw.
TEST_F(QAFPassSyncServiceTest, EngineRequestsReachTheHooksAndEachCompletionCountsOnce) {
    auto side = RecordingSide::make();
    auto pass = QKPass::init();
    pass->uniqueID = "P1";
    std::vector<bool> answers;
    side->_requestAddPassData(pass->archiveData(), [&](bool ok) { answers.push_back(ok); });
    side->_requestRemovePassWithUniqueID("P2", [&](bool ok) { answers.push_back(ok); });
    runUntilIdle();
    // Just the add has answered so far. The remove's false is still waiting for the clock, and
    // joins the list after advance(5).
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    advance(5);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(side->requests, (std::vector<std::string>{"add P1", "remove P2"}));

    side->answerTwice = true;
    side->_requestAddPassData(pass->archiveData(), [](bool) {});
    // The throw comes out of runUntilIdle and not out of the request above, because the hook runs
    // when the queued work does.
    EXPECT_ANY_THROW(runUntilIdle());
}

TEST_F(QAFPassSyncServiceTest, EachEngineReachesTheWatchThroughAServiceOfItsOwnThatGoesWithIt) {
    auto link = QLXTestLink::install();
    const KQUUID watch = KQUUID::random();
    link->pairWatch(watch);
    auto peer = std::make_shared<QLXPeer>(QAFPassSyncServiceName);
    link->addPeer(watch, peer);
    auto side = RecordingSide::make();
    // Held weakly so that the test doesn't keep the service alive. Once side is reset at the end,
    // expiry proves that the side held the last reference.
    std::weak_ptr<QLXService> service = side->passSyncService();
    ASSERT_TRUE(side->passSyncService());
    EXPECT_EQ(side->passSyncService()->serviceName(), QAFPassSyncServiceName);
    // The temporary side lives until the whole expression ends, so both services exist while they
    // are compared and a reused address can't blur the result.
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

// Scripts two answers, makes three calls and checks that the answers arrive later, on the response
// queue given at creation, while the journal keeps the order of the calls.
TEST_F(QAFPassSyncServiceTest, TargetDevicesRecordCallsAndAnswerAsScriptedOnTheirQueue) {
    auto device = QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(1, KQQueue::main());
    // The script is keyed by the method's name without its WithCompletion ending, and gives
    // success, error and result in that order. The journal uses the same names, followed by the
    // arguments: "removeAIDsFromSecureElement A1 A2".
    device->_setAnswer("secureElementCards", {true, nullptr, KQArray{"CARD-1"}});
    device->_setAnswer("removeAIDsFromSecureElement", {false, KQError::make("QAFErrorDomain", 7), {}});
    KQArray cards;
    // removed starts as true and onMain as false, the opposite of what is expected, so a callback
    // that doesn't run makes the test fail.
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

    // Nothing is scripted for this device, so the true it reports is its default answer.
    auto peer = QAFPeerPaymentWebServiceCompanionTargetDevice::init();
    bool updated = false;
    peer->updatePeerPaymentAccountWithCompletion([&](bool ok, KQErrorRef) { updated = ok; });
    runUntilIdle();
    EXPECT_TRUE(updated);
}

// MARK: - Comparing the sides

std::shared_ptr<QAFPassSyncState> stateOf(std::vector<std::tuple<std::string, int64_t, std::string>> passes) {
    // Keyed by unique ID, so of two tuples with the same ID the later one wins. The characters of
    // the hash string are used directly as the hash bytes, which keeps the cases below readable.
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items;
    for (auto& [id, type, hash] : passes)
        items[id] = QAFPassSyncStateItem::initWithUniqueIDPassTypeManifestHash(id, type, KQData(hash.begin(), hash.end()));
    return QAFPassSyncState::initWithItems(std::move(items));
}

// Takes the phone's hash first, then the watch's. An agreement needs both because the two sides
// may store the same pass differently, as the case with "p" and "w" shows.
QAFPassSyncAgreement agreement(const std::string& phone, const std::string& watch) {
    return {KQData(phone.begin(), phone.end()), KQData(watch.begin(), watch.end())};
}

// A side has changed when its hash differs from its own half of the agreement. With p/w agreed, p2
// against w sends to the watch, and p against w2 fetches. If both changed, or they differ without
// ever having agreed, the type decides: the phone wins for type 0, the watch for type 1. A removal
// loses to a change on the other side, so a pass missing on the watch but now p2 on the phone is
// sent again.
TEST_F(QAFPassSyncServiceTest, EachPassGoesTheWayItsSidesChangedSinceTheyLastAgreed) {
    using S = QAFPassSyncStep;
    struct Case {
        const char* name;
        std::optional<std::string> phone, watch;  // the hash each side holds now
        // Without an agreement, a pass found on one side alone counts as new there. With one, the
        // same picture means that the other side removed it, which turns a copy into a removal.
        std::optional<QAFPassSyncAgreement> agreed;
        int64_t type;
        // The last member is true in the rows where the receiving side already holds the pass and
        // has it replaced. It is false for a pass new to the receiver, and for agreements,
        // removals and forgetting.
        QAFPassSyncPlanItem expected;
    };
    const std::vector<Case> cases = {
        {"new here", "p", std::nullopt, std::nullopt, 0, {"X", S::SendToWatch, false}},
        {"new there", std::nullopt, "w", std::nullopt, 0, {"X", S::FetchFromWatch, false}},
        {"taken alike on both", "h", "h", std::nullopt, 0, {"X", S::Agree, false}},
        {"taken apart, a ticket", "p", "w", std::nullopt, 0, {"X", S::SendToWatch, true}},
        {"taken apart, a card", "p", "w", std::nullopt, 1, {"X", S::FetchFromWatch, true}},
        {"stored differently, unchanged", "p", "w", agreement("p", "w"), 1, {"X", S::Agree, false}},
        {"changed here", "p2", "w", agreement("p", "w"), 1, {"X", S::SendToWatch, true}},
        {"changed there", "p", "w2", agreement("p", "w"), 0, {"X", S::FetchFromWatch, true}},
        {"changed on both, a ticket", "p2", "w2", agreement("p", "w"), 0, {"X", S::SendToWatch, true}},
        {"changed on both, a card", "p2", "w2", agreement("p", "w"), 1, {"X", S::FetchFromWatch, true}},
        {"removed there", "p", std::nullopt, agreement("p", "w"), 0, {"X", S::RemoveFromPhone, false}},
        {"removed there, changed here", "p2", std::nullopt, agreement("p", "w"), 0, {"X", S::SendToWatch, false}},
        {"removed here", std::nullopt, "w", agreement("p", "w"), 0, {"X", S::RemoveFromWatch, false}},
        {"removed here, changed there", std::nullopt, "w2", agreement("p", "w"), 0, {"X", S::FetchFromWatch, false}},
        {"removed on both", std::nullopt, std::nullopt, agreement("p", "w"), 0, {"X", S::Forget, false}},
    };
    for (const auto& c : cases) {
        std::vector<std::tuple<std::string, int64_t, std::string>> phone, watch;
        if (c.phone) phone.emplace_back("X", c.type, *c.phone);
        if (c.watch) watch.emplace_back("X", c.type, *c.watch);
        QAFPassSyncAgreements agreed;
        if (c.agreed) agreed["X"] = *c.agreed;
        EXPECT_EQ(QAFPassSyncPlan(*stateOf(phone), *stateOf(watch), agreed), std::vector<QAFPassSyncPlanItem>{c.expected})
            << c.name;
    }
    // Removals come first, then sends, then fetches.
    auto plan = QAFPassSyncPlan(*stateOf({{"A", 0, "a"}, {"B", 0, "b"}}), *stateOf({{"C", 0, "c"}, {"D", 0, "d"}}),
                                {{"B", agreement("b", "b")}, {"D", agreement("d", "d")}});
    // D is on the watch alone and B on the phone alone, but both were agreed on, so they are
    // removals: D from the watch, then B from the phone. A was never agreed on and is sent, and C
    // likewise is fetched, which gives D, B, A, C.
    std::vector<std::string> order;
    for (const auto& item : plan) order.push_back(item.uniqueID);
    EXPECT_EQ(order, (std::vector<std::string>{"D", "B", "A", "C"}));
}

// MARK: - The exchange with the watch

// The watch's side of the engine on the test link; a silent one answers nothing.
class EngineWatch : public QLXPeer {
public:
    EngineWatch() : QLXPeer(QAFPassSyncServiceName) {}
    QAFPassSyncWatchSide side;
    // Turning this off stops the answers, not the receiving: messages are still recorded and
    // acknowledged, so a test can read the phone's request and craft a reply to it.
    bool answering = true;
    // The watch side works out messages but doesn't send them. What removePass or changeSettings
    // returns reaches the phone when it is passed through here.
    void tell(const QAFPassSyncWatchSide::Message& message) { sendProtobuf(uint16_t(message.type), message.bytes); }
    // Counts everything received since the peer was made, so a test that wants to know what one
    // sync moved has to take the count beforehand and compare.
    size_t receivedOfType(QAFPassSyncMessageType type) const {
        size_t n = 0;
        for (const auto& message : received()) n += message.type == uint16_t(type);
        return n;
    }

protected:
    // Acknowledges before it looks at answering, so a silent watch differs from one that can't be
    // reached: delivery succeeds and just the reply is missing. One message may yield several
    // answers, sent in the order in which the side returned them.
    void didReceive(const QLXPeerMessage& message) override {
        acknowledge(message);
        if (!answering || message.kind != QLXPeerMessageKind::Protobuf) return;
        for (const auto& answer : side.receive(message.type, message.payload)) tell(answer);
    }
};

// The phone's side over passes held in memory.
class PhoneSide : public QAFPassSyncService {
public:
    // Unlike RecordingSide, this one comes already started, so a test can go straight to
    // initiateSync.
    static std::shared_ptr<PhoneSide> make() {
        auto side = std::shared_ptr<PhoneSide>(new PhoneSide());
        side->initWithEngineRole(1);
        side->start();
        return side;
    }
    std::map<std::string, std::shared_ptr<QKPass>> passes;
    std::map<std::string, int64_t> settings;
    // Records what the watch's side caused here, in order: settings, add, update and remove.
    // Settings that arrive are noted here and not written to the settings map, which holds just
    // what the phone has to send.
    std::vector<std::string> incoming;

    // Rebuilt from passes at every call, so a test can edit that map directly and the next sync
    // will see the change without being told.
    std::shared_ptr<QAFPassSyncState> currentLibraryPassSyncStateWithReconciledState(
        const std::shared_ptr<QAFPassSyncState>&) override {
        std::vector<std::shared_ptr<QKPass>> list;
        for (const auto& [id, pass] : passes) list.push_back(pass);
        return QAFPassSyncState::initWithPasses(list);
    }
    // The map's operator[] adds a zero for an unknown ID, so a pass without settings of its own
    // reports 0.
    int64_t settingsForPassWithUniqueID(const std::string& uniqueID) override { return settings[uniqueID]; }
    void handleIncomingPassSettingsForPassWithUniqueID(int64_t value, const std::string& uniqueID) override {
        incoming.push_back("settings " + uniqueID + " " + std::to_string(value));
    }
    std::shared_ptr<QKCatalog> catalogToSend() override { return QKCatalog::initWithGroups({{"T1"}}); }
    // Gives nullopt for an ID that isn't held, which keeps a missing pass distinct from one with
    // empty data.
    std::optional<KQData> passSyncEngineDataForPassWithUniqueID(QAFPassSyncService&, const std::string& uniqueID) override {
        auto it = passes.find(uniqueID);
        if (it == passes.end()) return std::nullopt;
        return it->second->archiveData();
    }
    void passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(QAFPassSyncService&, const KQData& data,
                                                                     const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                     Completion completion) override {
        take("add ", data, *item, completion);
    }
    void passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(QAFPassSyncService&, const KQData& data,
                                                                        const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                        Completion completion) override {
        take("update ", data, *item, completion);
    }
    void passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService&, const std::string& uniqueID,
                                                               Completion completion) override {
        // An ID that isn't held is still recorded and answered with true, since erase does nothing
        // for a missing key.
        incoming.push_back("remove " + uniqueID);
        passes.erase(uniqueID);
        completion(true);
    }

private:
    PhoneSide() = default;
    // Adding and updating store the pass in the same way and differ just in the word recorded. The
    // pass is rebuilt from the archive bytes, so the map holds what really travelled, and it is
    // stored before completion runs so that whatever follows already finds it.
    void take(const char* kind, const KQData& data, const QAFPassSyncStateItem& item, const Completion& completion) {
        incoming.push_back(kind + item.uniqueID);
        passes[item.uniqueID] = QKPass::passWithArchiveData(data);
        completion(true);
    }
};

// Makes a plain pass, not a payment pass, whose serial number equals its ID. The content goes into
// a file inside the archive.
std::shared_ptr<QKPass> ticket(const std::string& id, const std::string& content) {
    auto pass = QKPass::init();
    pass->uniqueID = id;
    pass->serialNumber = id;
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"strip.txt", KQData(content.begin(), content.end())}}));
    return pass;
}

class PassSyncExchangeTest : public VXPairedWatchTest {
protected:
    // The base SetUp has to run first, because it provides registry and watch. The secure element
    // identifier is in place before any sync, so that a card sent to the watch can be marked with
    // SE-W. The closing runUntilIdle lets the pairing settle before a test begins.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE-W"});
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = std::make_shared<EngineWatch>();
        link->addPeer(watch, peer);
        runUntilIdle();
    }
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<EngineWatch> peer;
};

// One long scenario in which each stage builds on the last: a first sync both ways, a second that
// moves nothing, removals from either side, then settings alone. Moving a stage changes what the
// later ones find.
TEST_F(PassSyncExchangeTest, BothSidesEndWithEachOthersChangesAndACardKnowsItsWatchApplications) {
    auto phone = PhoneSide::make();
    phone->passes["T1"] = ticket("T1", "one");
    auto card = QKPaymentPass::init();
    card->uniqueID = "C1";
    // The application starts without a secure element identifier. The checks after the sync expect
    // to find it, with the paired flag, in the copy that the watch received.
    card->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A0"}}};
    card->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"strip.txt", KQData{1}}}));
    phone->passes["C1"] = card;
    phone->settings["T1"] = 4;
    // The balance is stored in the database under C1 and not in the card itself. It has to be
    // joined to the card on the way out, which is checked through transitProperties below.
    ASSERT_TRUE(QAFTrovikDatabase::sharedDatabase()->setTransitStateForPassWithUniqueID(
        KQDictionary{{"balance", "12.50"}, {"currencyCode", "EUR"}}, "C1"));
    // The 2 is the settings value stored with W1. It comes back as "settings W1 2", recorded
    // before "add W1".
    ASSERT_TRUE(peer->side.storePass(ticket("W1", "watch")->archiveData(), 2));

    phone->initiateSync();
    runUntilIdle();
    EXPECT_FALSE(phone->isSyncing());
    EXPECT_TRUE(log().contains("Notice: Pass sync finished"));
    // T1 and C1 came from the phone, and W1 was there already.
    ASSERT_EQ(peer->side.passes().size(), 3u);
    EXPECT_EQ(peer->side.passes().at("T1").settings, 4u);
    auto onWatch = std::dynamic_pointer_cast<QKPaymentPass>(QKPass::passWithArchiveData(peer->side.passes().at("C1").passData));
    ASSERT_TRUE(onWatch);
    const KQDictionary application = onWatch->devicePaymentApplications.get(0).dictionaryValue();
    EXPECT_EQ(application.get("secureElementIdentifier").stringValue(), "SE-W");
    EXPECT_TRUE(application.get("isOnPairedSecureElement").boolValue());
    ASSERT_TRUE(onWatch->transitProperties);
    EXPECT_EQ(onWatch->transitProperties->transitBalance, "12.50");
    EXPECT_EQ(phone->incoming, (std::vector<std::string>{"settings W1 2", "add W1"}));
    ASSERT_TRUE(peer->side.catalog());
    EXPECT_EQ(peer->side.catalog()->groups(), (std::vector<std::vector<std::string>>{{"T1"}}));

    // In step now, although the watch keeps the card otherwise than the phone: nothing more moves.
    const size_t sent = peer->receivedOfType(QAFPassSyncMessageType::Pass);
    phone->initiateSync();
    runUntilIdle();
    EXPECT_EQ(peer->receivedOfType(QAFPassSyncMessageType::Pass), sent);
    EXPECT_EQ(phone->incoming.size(), 2u);

    // The watch removes a ticket and tells the phone; an engine made afresh still knows what both agreed on,
    // so the phone's own removal reaches the watch instead of bringing the pass back.
    peer->tell(peer->side.removePass("T1"));
    runUntilIdle();
    EXPECT_EQ(phone->incoming.back(), "remove T1");
    // The new engine is handed the passes and nothing else, and W1 is erased from the map without
    // any call to the engine. So W1 is on the watch alone, which without a remembered agreement
    // would read as new there and be fetched. That it is removed from the watch instead shows that
    // the agreement outlived the first engine.
    auto again = PhoneSide::make();
    again->passes = phone->passes;
    again->passes.erase("W1");
    // The old engine goes before the new one syncs, so a single engine speaks for the phone from
    // here on.
    phone.reset();
    again->initiateSync();
    runUntilIdle();
    EXPECT_FALSE(peer->side.passes().count("W1"));
    EXPECT_TRUE(again->incoming.empty());

    // Settings travel on their own, both ways.
    again->handleSettingsChangedForPassWithUniqueID(8, "C1");
    runUntilIdle();
    EXPECT_EQ(peer->side.passes().at("C1").settings, 8u);
    peer->tell(peer->side.changeSettings("C1", 16));
    runUntilIdle();
    // A single entry: the phone's own change to 8 did not come back to it as an incoming setting.
    EXPECT_EQ(again->incoming, (std::vector<std::string>{"settings C1 16"}));
}

// The phone runs three exchanges here. The first is left to time out, the second gets a handmade
// state, and the third is cut off by dropping messages.
TEST_F(PassSyncExchangeTest, ASilentWatchIsGivenUpAndWhatComesLateOrUnsoundIsIgnored) {
    auto phone = PhoneSide::make();
    phone->passes["T1"] = ticket("T1", "one");
    peer->answering = false;
    phone->initiateSync();
    runUntilIdle();
    // Running all pending work doesn't end the exchange, since it is waiting for a reply. It takes
    // the clock reaching QAFPassSyncAnswerTimeout to close it.
    EXPECT_TRUE(phone->isSyncing());
    advance(QAFPassSyncAnswerTimeout);
    runUntilIdle();
    EXPECT_FALSE(phone->isSyncing());
    EXPECT_TRUE(log().contains("Warning: Pass sync given up"));

    // A state that answers no exchange, and one of another exchange, change nothing.
    auto state = QAFProtoPassSyncState::init();
    state->setSyncID(7);
    peer->sendProtobuf(uint16_t(QAFPassSyncMessageType::State), state->data());
    peer->sendProtobuf(uint16_t(QAFPassSyncMessageType::State), KQData{0xff, 0xff});
    runUntilIdle();
    EXPECT_TRUE(phone->incoming.empty());

    // A watch entry whose unique ID is no sound name is left out; settings naming none are dropped.
    phone->initiateSync();
    runUntilIdle();
    // The silent watch has received nothing since, so the last message is the state request. Its
    // sync ID has to be copied into the handmade state, or the phone would ignore it like the one
    // with 7 above.
    auto request = QAFProtoPassSyncStateRequest::initWithData(peer->received().back().payload);
    ASSERT_TRUE(request);
    // Switched on after the request has arrived, so the watch doesn't answer it by itself and the
    // handmade state is the first reply. The phone's later request for W1 does need an answer.
    peer->answering = true;
    ASSERT_TRUE(peer->side.storePass(ticket("W1", "watch")->archiveData()));
    auto crafted = QAFProtoPassSyncState::init();
    crafted->setSyncID(request->syncID());
    // Both entries carry W1's real hash, so the name alone tells them apart. W1 is still added
    // afterwards, which shows that one bad entry doesn't spoil the exchange.
    for (const std::string id : {"../evil", "W1"}) {
        auto entry = QAFProtoPassSyncStateEntry::init();
        entry->setUniqueID(id);
        entry->setManifestHash(peer->side.passes().at("W1").manifestHash);
        crafted->addEntries(entry);
    }
    peer->sendProtobuf(uint16_t(QAFPassSyncMessageType::State), crafted->data());
    runUntilIdle();
    EXPECT_TRUE(log().contains("Warning: Pass sync: leaving out a watch pass without a sound unique ID"));
    EXPECT_EQ(phone->incoming, (std::vector<std::string>{"add W1"}));
    auto settings = QAFProtoPassSyncSettings::init();
    settings->setUniqueID(std::string("../W1"));
    settings->setSettings(1);
    peer->sendProtobuf(uint16_t(QAFPassSyncMessageType::Settings), settings->data());
    runUntilIdle();
    EXPECT_EQ(phone->incoming.size(), 1u);

    // While messages are dropped, an exchange under way is given up and the watch's suggestion goes unheard.
    peer->answering = false;
    phone->initiateSync();
    runUntilIdle();
    phone->setDropAllMessages(true);
    runUntilIdle();
    EXPECT_FALSE(phone->isSyncing());
    // The watch drops W1 from its own store at once, but the message about it goes unheard. The
    // same call removed T1 from the phone in the test above, whereas here the phone keeps its
    // pass.
    peer->tell(peer->side.removePass("W1"));
    runUntilIdle();
    EXPECT_FALSE(phone->isSyncing());
    EXPECT_TRUE(phone->passes.count("W1"));
}

// Covers both directions of a second service on the same watch: an incoming check reaches the
// delegate on the main queue, and the phone's registration goes out as a message.
TEST_F(PassSyncExchangeTest, TheWatchAsksForThePhonesPeerPaymentStateOnTheTargetDevicesLine) {
    class Delegate : public QAFPaymentWebServiceCompanionTargetDeviceDelegate {
    public:
        int checks = 0;
        bool onMain = false;
        // Counts calls instead of setting a flag, so a check delivered twice would fail the test.
        void checkCompanionPeerPaymentRegistrationState() override {
            ++checks;
            onMain = KQQueue::main()->isCurrent();
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto device = QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(1, KQQueue::main());
    device->setDelegate(delegate);
    auto line = std::make_shared<QLXPeer>(QAFTargetDeviceServiceName);
    link->addPeer(watch, line);
    // The payload is empty because the message type alone carries the request.
    line->sendProtobuf(QAFTargetDeviceCheckPeerPaymentRegistrationType, {});
    runUntilIdle();
    EXPECT_EQ(delegate->checks, 1);
    EXPECT_TRUE(delegate->onMain);
    device->handleCompanionPeerPaymentRegistration();
    runUntilIdle();
    // Exactly one message means that the incoming check drew no reply of its own, and that this
    // one comes from handleCompanionPeerPaymentRegistration.
    ASSERT_EQ(line->received().size(), 1u);
    EXPECT_EQ(line->received()[0].type, QAFTargetDeviceCompanionPeerPaymentRegisteredType);
}

}  // namespace
