/*
 * Drives the phone's sync controller against a simulated watch and checks what travels between
 * them and what is left in the stores. A test usually fills the collection and complication
 * stores, calls start(), lets the queues drain with runUntilIdle(), then reads the sessions
 * recorded by the peer, the captured log and the controller's lists and status. What is done
 * before start() reaches the controller as existing state, and what is done after it arrives as a
 * live change. Watch traffic is imitated by opening an incoming session on the peer or by calling
 * the controller's session callbacks directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "faces/sync/QELDSyncController.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELSyncSinks.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

using Message = std::shared_ptr<QELDSyncMessage>;

// Leaving out the payload gives a message without payload data, which is enough for the type 3
// messages that remove a face.
Message faceMessage(int64_t type, const KQUUID& uuid, std::optional<KQData> payload = std::nullopt) {
    auto m = QELDSyncMessage::messageOfTypeWithFaceUUID(type, uuid);
    m->setPayloadData(std::move(payload));
    return m;
}

Message plainMessage(int64_t type, std::optional<KQData> payload) {
    auto m = QELDSyncMessage::messageOfType(type);
    m->setPayloadData(std::move(payload));
    return m;
}

// The family stays optional because type 6 messages carry sample data for a whole client, while
// type 8 messages carry one template and are applied only with a family.
Message clientMessage(int64_t type, const std::string& client, std::optional<int64_t> family, std::optional<KQData> payload) {
    auto m = QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(type, client, family);
    m->setPayloadData(std::move(payload));
    return m;
}

// The family and the text key are fixed, so two samples are told apart by their text alone when
// compared with isEqual.
std::shared_ptr<ZLVComplicationTemplate> sample(const std::string& text) {
    return ZLVComplicationTemplate::templateWithFamilyTexts(ZLVComplicationFamily::GridSmall, {{"body", text}});
}

// Pairs a simulated watch that can sync faces and leaves the controller uncreated, so that a test
// can still arrange stores, files and the device registry first.
class SyncControllerTest : public VXPairedWatchTest {
protected:
    // The capability and the system version are registered before the link and the peer exist. A
    // test that needs another version, such as 2.1, overrides it before it calls start().
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setCapabilities(watch, {QELDFaceSyncCapability});
        registry->setSystemVersion(watch, "4.0");
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = ZWTestPeer::init("com.orvane.private.meltra.clockface.sync");
        link->addPeer(watch, peer->linkPeer());
        coordinator = XTYTestCoordinator::initWithServiceName("com.orvane.twinsync.clockface");
    }
    // Tests that never call start() have no controller, hence the check. The sync coordinator is
    // invalidated while the controller can still be reached, and the base class is torn down last.
    void TearDown() override {
        if (controller) controller->tandemlinkWrapper()->syncCoordinator()->invalidate();
        controller.reset();
        coordinator.reset();
        VXPairedWatchTest::TearDown();
    }

    // The run to idle lets the first sync finish, so sessions counted after start() already
    // include the initial reset where one is sent.
    void start() {
        controller = QELDSyncController::sharedInstance();
        runUntilIdle();
    }
    // The handler writes to a local through a reference, so the queues must be drained before
    // returning. Otherwise the caller could get an empty store and a late handler would write to a
    // dead variable.
    QELDCollectionStoreRef library() {
        QELDCollectionStoreRef store;
        QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            QELCollectionIdentifierLibraryFaces, watch, [&](const QELDCollectionStoreRef& s) { store = s; });
        runUntilIdle();
        return store;
    }
    QELDComplicationStoreRef complications() {
        QELDComplicationStoreRef store;
        QELDComplicationStoreCoordinator::sharedInstance()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
            QELComplicationColletionIdentiferRemoteComplications, watch, [&](const QELDComplicationStoreRef& s) { store = s; });
        runUntilIdle();
        return store;
    }
    // The methods prefixed with _queue_ and the message lists belong to the controller's queue, so
    // tests reach them through this helper. It blocks until the work is done, which makes
    // capturing locals by reference valid, and it needs start() to have run.
    template <class F>
    void onQueue(F f) {
        controller->queue()->sync(f);
    }
    // Returns the live list, not a copy, so a pointer kept by a test sees messages added or
    // removed later. The key may be empty, which stands for no device.
    std::shared_ptr<QELDMessageList> outgoing(const QELDSyncController::DeviceKey& key) {
        std::shared_ptr<QELDMessageList> list;
        onQueue([&] { list = controller->_queue_outgoingMessageListForDeviceUUID(key); });
        return list;
    }
    // True selects the complication store's status and false the face collection's. The two are
    // tracked separately, so a completed reset has to clear both.
    std::shared_ptr<QELDStoreStatus> status(bool complication) {
        std::shared_ptr<QELDStoreStatus> s;
        onQueue([&] {
            s = complication ? controller->_queue_complicationStoreStatusForDeviceUUID(watch)
                             : controller->_queue_storeStatusForDeviceUUID(watch);
        });
        return s;
    }
    bool guarding() {
        bool g = false;
        onQueue([&] { g = controller->_queue_isGuardingOutgoingSessionRequest(); });
        return g;
    }
    // Sessions opened by the watch are left out, so comparing the count before and after an action
    // shows whether the phone itself sent something. The result is a snapshot and must be fetched
    // again after more work has run.
    std::vector<ZWTestPeer::Session> phoneSessions() {
        std::vector<ZWTestPeer::Session> out;
        for (const auto& s : peer->sessions())
            if (s.phoneSends) out.push_back(s);
        return out;
    }
    // A change that fails to decode stays in the result as a null entry, so positions still match
    // the order in which the changes were sent.
    static std::vector<Message> messages(const ZWTestPeer::Session& session) {
        std::vector<Message> out;
        for (const auto& c : session.changes)
            out.push_back(KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), c.bytes).objectAs<QELDSyncMessage>());
        return out;
    }
    // A null message becomes -99, which makes a decoding failure show up as a mismatch in the type
    // list instead of a crash.
    static std::vector<int64_t> types(const ZWTestPeer::Session& session) {
        std::vector<int64_t> out;
        for (const auto& m : messages(session)) out.push_back(m ? m->messageType() : -99);
        return out;
    }
    // Packs a message the way the peer delivers it: change type and identifier are taken from the
    // message itself, and the whole message is archived as the bytes. The archive is dereferenced
    // directly, so the message must be encodable.
    static ZWTestPeer::Change change(const Message& m) {
        return {m->changeType(), m->objectIdentifier(), "",
                *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(m), true)};
    }
    static std::vector<ZWTestPeer::Change> changes(const std::vector<Message>& list) {
        std::vector<ZWTestPeer::Change> out;
        for (const auto& m : list) out.push_back(change(m));
        return out;
    }
    bool liveTransaction(const std::string& name) {
        auto names = KQOSTransaction::liveNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Gives the position of the first line containing the text, or the number of lines if there is
    // none. In an order check this makes an absent first text count as latest, so the check fails.
    size_t indexOfLog(const std::string& text) {
        auto texts = log().texts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(text) != std::string::npos) return i;
        return texts.size();
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    // Null until start() is called, so the helpers that go through onQueue cannot be used before
    // then.
    std::shared_ptr<QELDSyncController> controller;
};

TEST_F(SyncControllerTest, AFirstStartResetsThenChangesTravelAsDeltasAndWatchChangesAreNotEchoed) {
    auto store = library();
    start();
    auto sessions = phoneSessions();
    ASSERT_GE(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].reset);  // no status yet: a full load, then a reset
    EXPECT_EQ(sessions[0].endCode, 0);
    EXPECT_FALSE(status(false)->needsResetSync());
    EXPECT_FALSE(status(true)->needsResetSync());

    // The start may produce more than one phone session, so later expectations count from this
    // number and not from zero.
    const size_t before = phoneSessions().size();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 1);
    EXPECT_FALSE(sessions.back().reset);
    // Adding one face lists two messages, the face itself (0) and the new order (5), and both
    // travel in a single delta session.
    ASSERT_EQ(types(sessions.back()), (std::vector<int64_t>{0, 5}));
    auto sent = messages(sessions.back());
    ASSERT_TRUE(sent[0]->payloadData());
    // Decoding unpacks the archive into a folder and hands its path back along with the face. The
    // caller owns that folder, which is why it is removed below.
    auto [face, folder] = QELDSyncDecodeFaceArchive(*sent[0]->payloadData(), watch);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->faceStyle(), 3);
    if (folder) KQFileManager::defaultManager()->removeItemAtPath(*folder);
    EXPECT_EQ(QELDSyncDecodeUUIDList(*sent[1]->payloadData()), (std::vector<KQUUID>{uuidN(1)}));
    EXPECT_FALSE(outgoing(watch)->hasMessages());
    EXPECT_FALSE(guarding());
    // The stored number has caught up with the store, so a later start would find nothing to
    // replay.
    EXPECT_EQ(status(false)->seqId(), store->seqId());

    // The watch selects the face: applied, and nothing goes back.
    peer->openIncomingSession(changes({faceMessage(4, uuidN(1), QELDSyncEncodeSelectedUUID(uuidN(1)))}));
    runUntilIdle();
    EXPECT_EQ(store->selectedUUID(), uuidN(1));
    // The applied selection changed the store, yet the session count stays the same. Without this
    // the two devices could keep answering each other's changes.
    EXPECT_EQ(phoneSessions().size(), before + 1);
    EXPECT_FALSE(outgoing(watch)->hasMessages());
    EXPECT_EQ(status(false)->seqId(), store->seqId());
}

TEST_F(SyncControllerTest, AResetSessionSendsTheWholeLibraryInOrderWithProgress) {
    auto store = library();
    auto complicationStore = complications();
    for (int i = 1; i <= 5; ++i) store->addFaceForUUID(makeFace(i), uuidN(i));
    // Only two of the five faces are named here, so the expected order is read back from the store
    // further down and not spelled out.
    store->setOrderedUUIDs({uuidN(3), uuidN(1)});
    store->setSelectedUUID(uuidN(2));
    complicationStore->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sample("a"), "c1",
                                                                                   ZLVComplicationFamily::GridSmall);
    complicationStore->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sample("b"), "c2",
                                                                                   ZLVComplicationFamily::GridSmall);
    // Draining before start() makes these edits part of the state found by the first full load, so
    // they go out in the reset session and not as deltas.
    runUntilIdle();
    start();
    auto sessions = phoneSessions();
    ASSERT_GE(sessions.size(), 1u);
    ASSERT_TRUE(sessions[0].reset);
    // Five faces come first, then the order (5), the selection (4) and one sample data message (6)
    // for each of the two clients, nine in total. Order and selection follow the faces they refer
    // to.
    EXPECT_EQ(types(sessions[0]), (std::vector<int64_t>{0, 0, 0, 0, 0, 5, 4, 6, 6}));
    auto sent = messages(sessions[0]);
    std::vector<KQUUID> faceOrder;
    for (size_t i = 0; i < 5; ++i) faceOrder.push_back(*sent[i]->faceUUID());
    EXPECT_EQ(faceOrder, store->orderedUUIDs());
    // Progress is the position over the total: the first message carries 1/9, the seventh 7/9 and
    // the last 1.0.
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_DOUBLE_EQ(sent[i]->progress(), (i + 1) / 9.0) << i;
    EXPECT_EQ(QELDSyncDecodeSelectedUUID(*sent[6]->payloadData()), uuidN(2));
    // Index 7 is the first of the two sample data messages and belongs to c1, hence the comparison
    // with the text "a".
    auto data = QELDSyncDecodeSampleData(*sent[7]->payloadData());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->templateForFamily(ZLVComplicationFamily::GridSmall)->isEqual(*sample("a")));
    EXPECT_FALSE(status(false)->needsResetSync());
    EXPECT_FALSE(status(true)->needsResetSync());
}

// Messages must survive a failed session, since the watch cannot be assumed to have applied them.
// The guard, the transaction and the activity are held for as long as the request is unfulfilled
// and are released together on success.
TEST_F(SyncControllerTest, AFailedDeltaKeepsItsMessagesAndTheGuardUntilASessionSucceeds) {
    auto store = library();
    start();
    const size_t before = phoneSessions().size();
    peer->setEndsWithError(2007);
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    // The first failure asks again at once; the second backs off.
    auto sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 2);
    EXPECT_EQ(sessions.back().endCode, 2007);
    // Two messages for one added face: the face and the order. The two failed attempts neither
    // removed nor duplicated them.
    EXPECT_EQ(outgoing(watch)->count(), 2u);
    EXPECT_TRUE(guarding());
    EXPECT_TRUE(liveTransaction("com.orvane.qeld.synccontroller.outgoingsessionrequested"));
    EXPECT_TRUE(QELDActivityTracker::sharedInstance()->activityIdentifiersForTesting().count("outgoing-sync-session-activity"));

    peer->setEndsWithError(2007, 1000);
    // Moves time past the back-off, so the held request is tried again without a new change in the
    // store.
    advance(61);
    runUntilIdle();
    sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 3);
    // The retry carries the same two messages in the same order, which shows that the list was
    // kept intact.
    EXPECT_EQ(types(sessions.back()), (std::vector<int64_t>{0, 5}));
    EXPECT_FALSE(outgoing(watch)->hasMessages());
    EXPECT_FALSE(guarding());
    EXPECT_FALSE(liveTransaction("com.orvane.qeld.synccontroller.outgoingsessionrequested"));
    EXPECT_FALSE(QELDActivityTracker::sharedInstance()->activityIdentifiersForTesting().count("outgoing-sync-session-activity"));
}

// Calls the outgoing callbacks by hand to stop a session halfway. Success may remove just the
// messages handed out, because the list can hold ones not yet fetched and can grow while the
// session runs.
TEST_F(SyncControllerTest, ADeltaSuccessRemovesOnlyWhatWasHandedOut) {
    start();
    // The callbacks work on the wrapper's paired device, so the key is taken from there to get the
    // same list they use.
    const auto key = ZLVDeviceUUIDForVXDevice(controller->tandemlinkWrapper()->pairedDevice());
    auto list = outgoing(key);
    onQueue([&] {
        for (int i = 1; i <= 3; ++i) list->enqueueMessage(faceMessage(3, uuidN(i)));
    });
    controller->outgoingSyncSessionDidStart(false);
    ASSERT_TRUE(controller->outgoingSyncSessionGetNextMessage());
    auto second = controller->outgoingSyncSessionGetNextMessage();
    ASSERT_TRUE(second);
    // Two of the three listed messages have been handed out, hence 2/3. The fourth is added after
    // this point.
    EXPECT_DOUBLE_EQ(second->progress(), 2.0 / 3.0);
    onQueue([&] { list->enqueueMessage(faceMessage(3, uuidN(4))); });  // listed meanwhile
    controller->outgoingSyncSessionDidEndWithError(true, nullptr);
    runUntilIdle();
    onQueue([&] {
        // The list held faces 1, 2, 3 and 4, and 1 and 2 were handed out. What remains must keep
        // its order, so 3 is now first and 4 second.
        ASSERT_EQ(list->count(), 2u);
        EXPECT_EQ(list->_messageAtIndex(0)->faceUUID(), uuidN(3));
        EXPECT_EQ(list->_messageAtIndex(1)->faceUUID(), uuidN(4));
    });
}

// A face can be deleted between listing a message and building its payload. The step must then
// leave the message without data, except for type 2, where an empty archive is still a valid
// answer.
TEST_F(SyncControllerTest, PayloadsOfAFaceThatIsGone) {
    auto store = library();
    start();
    for (int64_t type : {0, 1, 2, 9}) {
        auto message = faceMessage(type, uuidN(9));
        // No complication store is passed, as the types tried here concern faces.
        onQueue([&] { controller->_queue_addPayloadToMessageWithFaceStoreComplicationStore(message, store, nullptr); });
        // Only the resources get a payload: the empty archive.
        EXPECT_EQ(message->payloadData().has_value(), type == 2) << type;
    }
}

// Sends good and undecodable messages in one session, to show that a bad one is skipped without
// stopping those after it.
TEST_F(SyncControllerTest, IncomingDeltaMessagesByType) {
    auto store = library();
    auto complicationStore = complications();
    store->addFaceForUUID(makeFace(3, "red"), uuidN(1));
    store->addFaceForUUID(makeFace(4), uuidN(2));
    runUntilIdle();
    start();
    const size_t before = phoneSessions().size();
    auto data = QELComplicationSampleData::init();
    data->setTemplateForFamily(sample("s"), ZLVComplicationFamily::GridSmall);
    const KQData junk{'j', 'u', 'n', 'k'};
    peer->openIncomingSession(changes({
        faceMessage(1, uuidN(1), QELDSyncEncodeFaceJSON(makeFace(3, "blue"))),
        faceMessage(3, uuidN(2)),
        faceMessage(0, uuidN(5), junk),                                     // undecodable: nothing
        faceMessage(0, uuidN(6), QELDSyncEncodeFaceArchive(makeFace(7))),
        plainMessage(5, QELDSyncEncodeUUIDList({uuidN(6), uuidN(1)})),
        clientMessage(6, "c1", std::nullopt, QELDSyncEncodeSampleData(data)),
        clientMessage(6, "c2", std::nullopt, junk),                          // undecodable: nothing
        clientMessage(8, "c4", std::nullopt, QELDSyncEncodeTemplate(sample("x"))),  // no family: nothing
        clientMessage(8, "c3", 1, QELDSyncEncodeTemplate(sample("t"))),
    }));
    runUntilIdle();
    // The store began with faces 1 and 2. Removing 2 and adding 6 leaves 1 and 6, and the order
    // message then puts 6 first.
    EXPECT_EQ(store->orderedUUIDs(), (std::vector<KQUUID>{uuidN(6), uuidN(1)}));
    // Face 1 was red, so matching the blue face's validation string proves that the new
    // configuration was applied to the existing face.
    EXPECT_EQ(store->faceForUUID(uuidN(1))->configuration()->validationString(),
              makeFace(3, "blue")->configuration()->validationString());
    EXPECT_EQ(store->faceForUUID(uuidN(6))->faceStyle(), 7);
    EXPECT_FALSE(store->faceForUUID(uuidN(5)));
    auto clients = complicationStore->clients();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // clients.
    std::sort(clients.begin(), clients.end());
    EXPECT_EQ(clients, (std::vector<std::string>{"c1", "c3"}));
    EXPECT_TRUE(complicationStore->sampleTemplateForClientIdentifierFamily("c1", ZLVComplicationFamily::GridSmall)
                    ->isEqual(*sample("s")));
    // The message gave family 1, and the template is found under GridLarge although it was built
    // for GridSmall. The family in the message decides where a template is stored.
    EXPECT_TRUE(complicationStore->sampleTemplateForClientIdentifierFamily("c3", ZLVComplicationFamily::GridLarge));
    // Applied one by one and dequeued; nothing is sent back.
    std::shared_ptr<QELDMessageList> incoming;
    onQueue([&] { incoming = controller->_queue_incomingMessageListForDeviceUUID(watch); });
    EXPECT_FALSE(incoming->hasMessages());
    EXPECT_EQ(phoneSessions().size(), before);
    EXPECT_EQ(status(false)->seqId(), store->seqId());
}

TEST_F(SyncControllerTest, AFailedIncomingSessionDiscardsWhatItBroughtAndAsksForADelta) {
    auto store = library();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    start();
    const size_t before = phoneSessions().size();
    controller->incomingSyncSessionDidStart(false);
    // Accepting a message during a session does not apply it. The removal is held in the incoming
    // list until the session ends, which is why the face can still be there after the failure.
    EXPECT_TRUE(controller->incomingSyncSessionApplyMessage(faceMessage(3, uuidN(1))));
    controller->incomingSyncSessionDidEndWithError(false, KQError::errorWithDomain("x", 1));
    runUntilIdle();
    EXPECT_TRUE(store->faceForUUID(uuidN(1)));
    EXPECT_TRUE(log().contains("clearing incoming message list after unsuccessful sync session"));
    auto sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 1);  // forced although nothing is listed
    EXPECT_FALSE(sessions.back().reset);
    // The session is neither a reset nor carries changes.
    EXPECT_TRUE(sessions.back().changes.empty());
}

TEST_F(SyncControllerTest, AnIncomingResetReplacesTheLibraryOnlyWithAnOrderAndAFace) {
    auto store = library();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    start();

    // An order without faces: refused, and a reset is asked for.
    size_t before = phoneSessions().size();
    // The last argument marks the incoming session as a reset. The order names a face the session
    // never supplied, so applying it would have emptied the library.
    peer->openIncomingSession(changes({plainMessage(5, QELDSyncEncodeUUIDList({uuidN(9)}))}), true);
    runUntilIdle();
    EXPECT_EQ(store->orderedUUIDs(), (std::vector<KQUUID>{uuidN(1)}));
    EXPECT_TRUE(log().contains("unsuccessful reset sync! no faces added. not applying changes, will request new reset sync."));
    auto sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 1);
    EXPECT_TRUE(sessions.back().reset);
    EXPECT_FALSE(status(false)->needsResetSync());  // cleared by that reset's success

    // Faces with their order and selection replace the library.
    peer->openIncomingSession(changes({faceMessage(0, uuidN(7), QELDSyncEncodeFaceArchive(makeFace(5))),
                                       faceMessage(0, uuidN(8), QELDSyncEncodeFaceArchive(makeFace(6))),
                                       plainMessage(5, QELDSyncEncodeUUIDList({uuidN(8), uuidN(7)})),
                                       plainMessage(4, QELDSyncEncodeSelectedUUID(uuidN(7)))}),
                              true);
    runUntilIdle();
    EXPECT_EQ(store->orderedUUIDs(), (std::vector<KQUUID>{uuidN(8), uuidN(7)}));
    EXPECT_EQ(store->selectedUUID(), uuidN(7));
    // A reset replaces the content and does not merge it, so a face the watch did not send
    // disappears.
    EXPECT_FALSE(store->faceForUUID(uuidN(1)));
    // The count still includes just the reset requested in the first half. A successful incoming
    // reset is not answered with a session of its own.
    EXPECT_EQ(phoneSessions().size(), before + 1);
}

TEST_F(SyncControllerTest, APendingIncomingListIsAppliedAtStartBeforeAnyRequest) {
    const std::string folder = QELDSyncController::syncDirectoryForDeviceUUID(watch);
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    // Leaves a list on disk as if the previous run had ended before applying it. The folder has to
    // exist first, and the path must be the one the controller reads at start.
    auto pending = QELDMessageList::initWithPersistencePath(folder + "/incoming-messages.plist");
    ASSERT_TRUE(pending->enqueueMessage(faceMessage(0, uuidN(5), QELDSyncEncodeFaceArchive(makeFace(8)))));
    ASSERT_TRUE(pending->enqueueMessage(plainMessage(5, QELDSyncEncodeUUIDList({uuidN(5)}))));
    start();
    auto store = library();
    EXPECT_EQ(store->orderedUUIDs(), (std::vector<KQUUID>{uuidN(5)}));
    // Applying has to come before resuming and before a reset request. Otherwise the phone could
    // send a library that lacks what the watch had already delivered.
    EXPECT_LT(indexOfLog("applying incoming message lists"), indexOfLog("resume"));
    EXPECT_LT(indexOfLog("incoming message list for device uuid"), indexOfLog("requesting reset sync"));
    // Opens the file anew and does not ask the controller's list, so this checks that the removal
    // reached the disk.
    EXPECT_FALSE(QELDMessageList::initWithPersistencePath(folder + "/incoming-messages.plist")->hasMessages());
    // Payloads are kept as files of their own beside the list, so they must go when their messages
    // are dequeued. A directory that does not exist counts as empty.
    auto payloads = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(QELDMessageList::payloadDirectory());
    EXPECT_TRUE(!payloads || payloads->empty());
}

// One starting position of the stored sequence number, with the two outcomes looked for in the
// log. The name becomes part of the test's name.
struct SeqCase {
    const char* name;
    int seqOffset;  // against the store's number; 1 leaves the status file out
    bool fullLoad;
    bool replay;
};

class SyncControllerSeqIdTest : public SyncControllerTest, public ::testing::WithParamInterface<SeqCase> {};

// With the store at n, a status of n needs no work, a status of n-1 replays the one change in
// between, and no status at all forces a full load.
TEST_P(SyncControllerSeqIdTest, TheStoredNumberDecidesBetweenFullLoadReplayAndNothing) {
    const SeqCase& c = GetParam();
    auto store = library();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    if (c.seqOffset != 1) {
        const std::string folder = QELDSyncController::syncDirectoryForDeviceUUID(watch);
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        // Writes the number through the controller's own status file format before start(), so the
        // controller finds it as the result of an earlier run.
        QELDStoreStatus::initWithPersistencePath(folder + "/store-status.plist")->setSeqId(store->seqId() + c.seqOffset);
    }
    start();
    bool fullLoad = false;
    for (const auto& text : log().texts())
        fullLoad |= text.rfind("collectionStore (seqId", 0) == 0 && text.find("did full reload") != std::string::npos;
    EXPECT_EQ(fullLoad, c.fullLoad);
    EXPECT_EQ(log().contains("did add face for uuid"), c.replay);
    // Whichever path was taken, the stored number ends level with the store.
    EXPECT_EQ(status(false)->seqId(), store->seqId());
}

// The generator's result is appended to the test name, so it must be unique and made of characters
// that gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, SyncControllerSeqIdTest,
                         ::testing::Values(SeqCase{"missing", 1, true, false}, SeqCase{"equal", 0, false, false},
                                           SeqCase{"older", -1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncControllerTest, AWatchOlderThanThreeWaitsForItsBuildToChange) {
    registry->setSystemVersion(watch, "2.1");
    runUntilIdle();
    auto store = library();
    start();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    EXPECT_TRUE(phoneSessions().empty());
    EXPECT_TRUE(log().contains("sync request ignored because active trovik is older than Sunvar - Brisel=131328"));

    // The version is raised before the build changes, so the request triggered by the build change
    // already sees a watch that is new enough.
    registry->setSystemVersion(watch, "4.0");
    registry->setSystemBuildVersion(watch, "17R300");
    runUntilIdle();
    EXPECT_EQ(log().count("VXDevicePropertySystemBuildVersion did change. enqueuing sync request"), 1u);
    ASSERT_FALSE(phoneSessions().empty());
    // Nothing was ever sent to this watch, so its first session has to be a reset and not a delta
    // with the face added above.
    EXPECT_TRUE(phoneSessions().front().reset);
}

TEST_F(SyncControllerTest, WithoutAnActiveWatchNothingIsRequested) {
    // Cleared before start(), so the controller never sees an active watch in this test.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    auto store = library();
    start();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    EXPECT_TRUE(peer->sessions().empty());
    // Without a watch no request gets as far as the version check, unlike with a watch that is too
    // old. The guard must stay down as well, since no session would come to release it.
    EXPECT_FALSE(log().contains("sync request ignored"));
    EXPECT_FALSE(guarding());
}

TEST_F(SyncControllerTest, LibraryValidation) {
    auto store = library();
    store->addFaceForUUID(makeFace(3), uuidN(1));
    runUntilIdle();
    start();
    std::string phoneHash;
    // The hash arrives through a callback, so the queues are drained before it is read.
    store->flushAndComputeValidationHashWithObserverCallback([&](const std::string& h) { phoneHash = h; });
    runUntilIdle();
    ASSERT_FALSE(phoneHash.empty());

    // Handing the phone its own hash back plays the part of a watch with an identical library.
    controller->incomingLibraryValidationMessage(phoneHash);
    runUntilIdle();
    EXPECT_TRUE(log().contains("library store validation succeeded -- hash matches between trovik and companion"));

    const size_t before = phoneSessions().size();
    // A hash that does not match the library makes the phone send it again in full.
    controller->incomingLibraryValidationMessage("0123");
    runUntilIdle();
    EXPECT_TRUE(log().contains("-- requesting reset sync"));
    auto sessions = phoneSessions();
    ASSERT_EQ(sessions.size(), before + 1);
    EXPECT_TRUE(sessions.back().reset);
    EXPECT_FALSE(guarding());  // ended by that session's success
    auto records = QELSyncSinksTesting::records();
    // Both outcomes are reported to the sync sink, 1 for the match and 0 for the mismatch.
    EXPECT_NE(std::find(records.begin(), records.end(), "validation 1"), records.end());
    EXPECT_NE(std::find(records.begin(), records.end(), "validation 0"), records.end());

    // While messages wait, validation is ignored.
    onQueue([&] { controller->_queue_outgoingMessageListForDeviceUUID(watch)->enqueueMessage(faceMessage(3, uuidN(2))); });
    controller->incomingLibraryValidationMessage("0123");
    runUntilIdle();
    EXPECT_TRUE(log().contains("ignoring library store validation attempt -- sync messages currently enqueued"));
}

TEST_F(SyncControllerTest, OrphanCleanUpKeepsListedWatchesAndSharedFolders) {
    auto other = KQUUID::random();
    auto fm = KQFileManager::defaultManager();
    // Covers a watch still listed, one no longer listed and the folder used without a device. Each
    // gets a message with a payload, so the shared payload directory starts with three files.
    for (const auto& key : std::vector<QELDSyncController::DeviceKey>{watch, other, std::nullopt}) {
        const std::string folder = QELDSyncController::syncDirectoryForDeviceUUID(key);
        fm->createDirectoryAtPath(folder, true, {});
        QELDMessageList::initWithPersistencePath(folder + "/outgoing-messages.plist")
            ->enqueueMessage(plainMessage(5, QELDSyncEncodeUUIDList({uuidN(1)})));
    }
    // Called on the class with no controller started, so it works from the folders on disk alone.
    QELDSyncController::cleanupOrphanedSyncDirectoriesWithCurrentDeviceUUIDs({watch});
    EXPECT_TRUE(fm->fileExistsAtPath(QELDSyncController::syncDirectoryForDeviceUUID(watch)));
    EXPECT_TRUE(fm->fileExistsAtPath(QELDSyncController::syncDirectoryForDeviceUUID(std::nullopt)));
    EXPECT_FALSE(fm->fileExistsAtPath(QELDSyncController::syncDirectoryForDeviceUUID(other)));
    auto payloads = fm->contentsOfDirectoryAtPath(QELDMessageList::payloadDirectory());
    ASSERT_TRUE(payloads);
    EXPECT_EQ(payloads->size(), 2u);  // the removed watch's payload went with it
}

}  // namespace
