/*
 * Drives the collection service over test connections and compares the messages a recording
 * process receives, as lines of text, with the expected ones. CollectionClientTest goes through
 * the coordinator's own service, while DirectClientTest accepts the connection itself to get hold
 * of the client object and call the store's callbacks on it. Work is queued, so a test calls
 * runUntilIdle before it looks at results. The number after "@" in a line is the store's sequence
 * number, which shows both the order of changes and that a refused request used none up.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "faces/services/QELDCollectionClient.h"
#include "faces/services/tests/QELDServiceTestSupport.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const char* const kEntitlement = "com.orvane.veskatimekit.collection-client";

// The connected process: one line per message.
class RecordingProcess : public QELCollectionClient {
public:
    std::vector<std::string> calls;
    // When set, replies are kept in completions and not sent, so a test can look at the state
    // between a message and its answer.
    bool holdCompletions = false;
    std::vector<std::function<void()>> completions;

    static std::string text(const std::optional<KQUUID>& uuid) { return RecordingObserver::text(uuid); }
    // Stands for the process's answer to a message that asks for one; a message whose completion
    // is not called stays unacknowledged.
    void complete(std::function<void()> completion) {
        if (holdCompletions) {
            completions.push_back(std::move(completion));
        } else {
            completion();
        }
    }
    void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(KQArray order, std::optional<KQUUID>,
                                                                                  KQDictionary faces, uint64_t seq,
                                                                                  std::function<void()> c) override {
        // The two counts are ordered UUIDs and faces: "load 2/2 @5" means two of each at number 5.
        // The selected UUID is not recorded.
        calls.push_back("load " + std::to_string(order.count()) + "/" + std::to_string(faces.count()) + " @" +
                        std::to_string(seq));
        complete(std::move(c));
    }
    void updateSelectedFaceUUIDSeqId(std::optional<KQUUID> uuid, uint64_t seq) override {
        calls.push_back("select " + text(uuid) + " @" + std::to_string(seq));
    }
    void updateOrderedFaceUUIDsSeqId(KQArray uuids, uint64_t seq) override {
        std::string list;
        for (const auto& u : uuids) list += (list.empty() ? "" : ",") + text(u.uuidValue());
        calls.push_back("order " + list + " @" + std::to_string(seq));
    }
    void updateFaceForUUIDWithConfigurationSeqId(KQUUID uuid, std::shared_ptr<QELFaceConfiguration>,
                                                 uint64_t seq) override {
        calls.push_back("configure " + text(uuid) + " @" + std::to_string(seq));
    }
    void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID uuid, std::optional<std::string> directory,
                                                               uint64_t seq, std::function<void()> c) override {
        // Notes whether a directory came, not its path, so the expected text does not depend on
        // where the folder is.
        calls.push_back("resources " + text(uuid) + (directory ? " dir" : " nodir") + " @" + std::to_string(seq));
        complete(std::move(c));
    }
    void addFaceForUUIDSeqId(std::shared_ptr<QELFace> face, KQUUID uuid, uint64_t seq) override {
        // " dir" appears just for a face that carries a resource directory; "add 00000002 @1" thus
        // also says that there was none.
        calls.push_back("add " + text(uuid) + (face && face->resourceDirectory() ? " dir" : "") + " @" +
                        std::to_string(seq));
    }
    void removeFaceForUUIDSeqIdCompletion(KQUUID uuid, uint64_t seq, std::function<void()> c) override {
        calls.push_back("remove " + text(uuid) + " @" + std::to_string(seq));
        complete(std::move(c));
    }
    void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace>, KQUUID uuid, uint64_t seq) override {
        calls.push_back("upgrade " + text(uuid) + " @" + std::to_string(seq));
    }
    void resetClientCollection() override { calls.push_back("reset"); }
    void flushCompleteForIdentifier(std::string identifier) override { calls.push_back("flushed " + identifier); }
};

class CollectionClientTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The service has to be up before connect() is called.
        QELDCollectionCoordinator::runCollectionServer();
    }
    // Connections made here share the fixture's one process, so their messages land in the same
    // list. A test that needs them apart connects with a RecordingProcess of its own.
    QELCollectionConnection connect(KQPeerIdentity identity = entitledPeer(kEntitlement)) {
        return QELCollectionConnection::connect(KQQIPCTesting::connectAs(QELCollectionConnService, identity), process);
    }
    std::shared_ptr<QELDCollectionCoordinator> coordinator() { return QELDCollectionCoordinator::sharedInstance(); }
    std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();
};

TEST_F(CollectionClientTest, RequestsBeforeTheStoreRunAfterRegistrationInArrivalOrder) {
    // Keeps its answers in pending until releaseAll, which holds the store back and forces the
    // requests below to wait.
    auto curator = std::make_shared<HoldingCurator>();
    coordinator()->registerCuratorForCollectionIdentifier(curator, QELCollectionIdentifierLibraryFaces);
    KQLogCapture log;
    auto c = connect();
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(9),
                                                                 std::nullopt);
    c.server->addFaceForUUID(makeFace(1), uuidN(1));
    c.server->addFaceForUUID(makeFace(2), uuidN(2));
    c.server->setSelectedFaceUUID(uuidN(2));
    c.server->flushUpdatesWithIdentifier("first");
    runUntilIdle();
    // Not even the load has come, because the client starts to observe when the store arrives.
    EXPECT_TRUE(process->calls.empty());
    ASSERT_EQ(curator->pending.size(), 1u);
    curator->releaseAll();
    runUntilIdle();
    // The load shows the store before the held requests, then each change takes the next number.
    // The flush has no number of its own and comes after the changes sent before it.
    EXPECT_EQ(process->calls, (std::vector<std::string>{"load 0/0 @0", "add 00000001 @1", "add 00000002 @2",
                                                        "select 00000002 @3", "flushed first"}));

    std::string store = std::string(QELCollectionIdentifierLibraryFaces) + "," + uuidN(9).UUIDString();
    EXPECT_TRUE(log.contains("register for <" + store + "> with seqId (null)"));
    EXPECT_TRUE(log.contains("<" + store + "> setSelectedFaceUUID: " + uuidN(2).UUIDString()));
    EXPECT_TRUE(log.contains("outgoing to client: <" + store + "> add face"));
    EXPECT_TRUE(log.contains("outgoing to client: <" + store + "> load 0 faces (seqId = 0)"));

    // A reconnecting process gives its number and hears only what followed.
    process->calls.clear();
    // The store stood at 3 after the selection, so the removal is 4 and the new face 5. Faces 2
    // and 3 remain.
    c.server->removeFaceForUUID(uuidN(1));
    c.server->addFaceForUUID(makeFace(3), uuidN(3));
    runUntilIdle();
    EXPECT_EQ(process->calls, (std::vector<std::string>{"remove 00000001 @4", "add 00000003 @5"}));
    // The store is at 5. A process that knows 4 lacks just the last change and gets that one
    // message; one that knows 3 lacks two changes and gets the whole collection instead, with
    // faces 2 and 3 at number 5.
    for (auto [seq, expected] : std::vector<std::pair<uint64_t, std::string>>{{4, "add 00000003 @5"}, {3, "load 2/2 @5"}}) {
        auto again = std::make_shared<RecordingProcess>();
        auto c2 = QELCollectionConnection::connect(
            KQQIPCTesting::connectAs(QELCollectionConnService, entitledPeer(kEntitlement)), again);
        c2.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(9), seq);
        runUntilIdle();
        EXPECT_EQ(again->calls, std::vector<std::string>{expected}) << seq;
    }
}

TEST_F(CollectionClientTest, ARequestSentBeforeLeavingReachesTheStoreThatArrivesLater) {
    auto curator = std::make_shared<HoldingCurator>();
    coordinator()->registerCuratorForCollectionIdentifier(curator, QELCollectionIdentifierLibraryFaces);
    auto c = connect();
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(9),
                                                                 std::nullopt);
    c.server->addFaceForUUID(makeFace(1), uuidN(1));
    // Lets the add reach the client's queue and be held there before the connection goes.
    runUntilIdle();
    c.connection->invalidate();
    runUntilIdle();
    // The checkout is still open, so checkoutsPending_ is 1 and the invalidation has kept the held
    // add.
    ASSERT_EQ(curator->pending.size(), 1u);
    curator->releaseAll();
    runUntilIdle();

    // The client has left by now, so the test checks the same collection and device out for itself
    // to see whether the add got there.
    QELDCollectionStoreRef store;
    coordinator()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
        QELCollectionIdentifierLibraryFaces, uuidN(9), [&](const QELDCollectionStoreRef& s) { store = s; });
    runUntilIdle();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->faceForUUID(uuidN(1)));
    // The process was gone before the store came, so neither the load nor the add was sent to it.
    EXPECT_TRUE(process->calls.empty());
}

TEST_F(CollectionClientTest, TheServiceNamesTheStylesItCuratesWithoutARegistration) {
    auto c = connect();
    std::optional<KQDictionary> names;
    // 999 stands for a style without a title. No registration comes first, as this request does
    // not use a store.
    c.server->faceNamesForStylesCompletion(KQArray{22, 23, 999}, [&](KQDictionary answer) { names = std::move(answer); });
    runUntilIdle();
    ASSERT_TRUE(names);
    EXPECT_EQ(names->count(), 2u) << "a style it does not curate is left out";
    EXPECT_EQ(names->get("22").stringValue(), "Photos");
    EXPECT_EQ(names->get("23").stringValue(), "Kaleidoscope");
    EXPECT_TRUE(process->calls.empty());
}

TEST_F(CollectionClientTest, UnentitledPeersAndBadNamesAreRefused) {
    // This identity is made from a bundle identifier alone, without the entitlement that connect()
    // gives by default.
    auto refused = connect(KQPeerIdentity::withBundleIdentifier("com.example.App"));
    bool invalidated = false;
    refused.connection->setInvalidationHandler([&] { invalidated = true; });
    refused.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(1),
                                                                       std::nullopt);
    runUntilIdle();
    // The service ends the connection of a refused peer, and no client is counted for it.
    EXPECT_TRUE(invalidated);
    EXPECT_EQ(coordinator()->clientCount(), 0u);

    // The peer does hold the usual entitlement here, so the refusal comes from the setting being
    // empty.
    KQPreferences::sharedInstance()->setValueForKey(QELDaemonPreferencesDomain, "CollectionClientEntitlement", "");
    connect();
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 0u);  // an empty setting refuses everyone
    KQPreferences::sharedInstance()->setValueForKey(QELDaemonPreferencesDomain, "CollectionClientEntitlement",
                                                    kEntitlement);

    KQLogCapture log;
    auto c = connect();
    // The three names are refused before a checkout starts, and the valid registration on the same
    // connection then works as if it were the first.
    for (const char* bad : {"", "..", "a/b"}) c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(bad, uuidN(1), std::nullopt);
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(1),
                                                                 std::nullopt);
    // The first value is a valid UUID, yet the order is refused as a whole because of the second.
    // The add that follows gets number 1, so the refusal took no number.
    c.server->setOrderedFaceUUIDs(KQArray{KQValue(uuidN(1)), KQValue("not a uuid")});
    c.server->addFaceForUUID(makeFace(1), uuidN(1));
    runUntilIdle();
    EXPECT_EQ(log.count("refusing register for invalid collection identifier"), 3u);
    // The malformed order changed nothing and the connection goes on.
    EXPECT_EQ(process->calls, (std::vector<std::string>{"load 0/0 @0", "add 00000001 @1"}));
    EXPECT_EQ(coordinator()->clientCount(), 1u);
    c.connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 0u);
}

TEST_F(CollectionClientTest, ResourceDirectoriesAreTakenOnlyWhenThePeerMayReadThem) {
    std::string folder = root() + "/peer-resources";
    ::mkdir(folder.c_str(), 0755);
    // The folder is open to everyone, but mode 0600 leaves the image to its owner. The check
    // therefore has to look at the files inside and not just at the folder.
    std::ofstream(folder + "/image.png") << "png";
    ::chmod((folder + "/image.png").c_str(), 0600);
    KQLogCapture log;
    // The peer gets a uid that is not meant to own the file, so the mode bits decide for it.
    auto c = connect(entitledPeer(kEntitlement, 54321));
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(1),
                                                                 std::nullopt);
    auto face = makeFace(1);
    face->setResourceDirectory(folder);
    c.server->addFaceForUUID(face, uuidN(1));
    c.server->addFaceForUUID(makeFace(2), uuidN(2));
    c.server->updateFaceForUUIDWithResourceDirectory(uuidN(2), folder);
    runUntilIdle();
    // The face with the folder and the later update are refused, which makes the two log lines
    // below. The second face has no folder and passes, and it gets number 1.
    EXPECT_EQ(process->calls, (std::vector<std::string>{"load 0/0 @0", "add 00000002 @1"}));
    EXPECT_EQ(log.count("resource directory not readable by uid 54321"), 2u);

    ::chmod((folder + "/image.png").c_str(), 0644);
    // The same request passes once the file is readable, so the check is made again for each
    // request and an earlier refusal is not remembered. It gets number 2, the first after the add.
    c.server->updateFaceForUUIDWithResourceDirectory(uuidN(2), folder);
    runUntilIdle();
    EXPECT_EQ(process->calls.back(), "resources 00000002 dir @2");
}

TEST_F(CollectionClientTest, ResetWithoutTheCuratorsResetChangesNothing) {
    auto curator = std::make_shared<HoldingCurator>();
    // The store comes without a releaseAll; this test is about the reset and not about waiting.
    curator->hold = false;
    coordinator()->registerCuratorForCollectionIdentifier(curator, QELCollectionIdentifierPhotosFaces);
    auto c = connect();
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierPhotosFaces, std::nullopt,
                                                                 std::nullopt);
    c.server->addFaceForUUID(makeFace(1), uuidN(1));
    c.server->resetCollection();
    c.server->flushUpdatesWithIdentifier("after-reset");
    runUntilIdle();
    // There is no "reset" line and no second load. The flush was sent after the reset, so its
    // answer shows that the reset had been handled by then and was not just late.
    EXPECT_EQ(process->calls, (std::vector<std::string>{"load 0/0 @0", "add 00000001 @1", "flushed after-reset"}));
}

// A client on a service of the test's own, so the store's callbacks can be
// called with an acknowledgement the test counts.
struct Acceptor : KQQIPCListenerDelegate {
    std::shared_ptr<QELDCollectionClient> client;
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        // Set up before the resume, so that the exported object and the handlers are there when
        // the first message arrives.
        client = QELDCollectionClient::initWithConnection(connection);
        connection->resume();
        return true;
    }
};

class DirectClientTest : public CollectionClientTest {
protected:
    void SetUp() override {
        CollectionClientTest::SetUp();
        listener = KQQIPCListener::initWithServiceName("com.orvane.test.collectionclient");
        listener->setDelegate(acceptor);
        listener->resume();
        c = QELCollectionConnection::connect(
            KQQIPCTesting::connectAs("com.orvane.test.collectionclient", entitledPeer(kEntitlement)), process);
        // No store is registered yet, so the client holds this flush. It shows up as "flushed
        // connect" only in a test that registers later.
        c.server->flushUpdatesWithIdentifier("connect");  // makes the link
        runUntilIdle();
        // Moved, not copied, so that the acceptor keeps no reference. The test that expects the
        // client to be freed depends on this.
        client = std::move(acceptor->client);
        ASSERT_TRUE(client);
        client->setInvalidationHandler([this](const std::shared_ptr<QELDCollectionClient>&) { ++invalidations; });
    }
    void TearDown() override {
        listener->invalidate();
        CollectionClientTest::TearDown();
    }
    // Calls the store's callback directly. A null store will do, because this path uses it just
    // for the log text; 7 is a number of the test's own that comes back in the message.
    void removeWithAcknowledgement() {
        client->collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(nullptr, 1, uuidN(1), 7,
                                                                          [this] { ++acknowledgements; });
    }
    std::shared_ptr<Acceptor> acceptor = std::make_shared<Acceptor>();
    std::shared_ptr<KQQIPCListener> listener;
    std::shared_ptr<QELDCollectionClient> client;
    QELCollectionConnection c;
    int acknowledgements = 0;
    int invalidations = 0;
};

TEST_F(DirectClientTest, AcknowledgementRunsOnceWhenTheProcessAnswersOrDies) {
    process->holdCompletions = true;
    removeWithAcknowledgement();
    runUntilIdle();
    EXPECT_EQ(process->calls, std::vector<std::string>{"remove 00000001 @7"});
    EXPECT_EQ(acknowledgements, 0);
    // The answer comes now, and the count goes from 0 to 1.
    process->completions.at(0)();
    runUntilIdle();
    EXPECT_EQ(acknowledgements, 1);

    removeWithAcknowledgement();
    runUntilIdle();
    // The second removal's completion is still held and is not called, so this acknowledgement has
    // to come from the error handler.
    KQQIPCTesting::interruptConnection(c.connection);  // the process dies before answering
    runUntilIdle();
    // One for the answer and one for the failed message. The interruption also led to a single
    // invalidation.
    EXPECT_EQ(acknowledgements, 2);
    EXPECT_EQ(invalidations, 1);

    // Nothing is left to send on: acknowledged at once.
    removeWithAcknowledgement();
    runUntilIdle();
    // The earlier invalidation reset the client's connection, so there is no proxy and the
    // acknowledgement runs without a message.
    EXPECT_EQ(acknowledgements, 3);
    EXPECT_EQ(invalidations, 1);
}

TEST_F(DirectClientTest, InvalidationLeavesTheStore) {
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(QELCollectionIdentifierLibraryFaces, uuidN(3),
                                                                 std::nullopt);
    runUntilIdle();
    QELDCollectionStoreRef store;
    // A checkout of the test's own for the same collection and device, so that it can still change
    // the store after the client has left.
    coordinator()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
        QELCollectionIdentifierLibraryFaces, uuidN(3), [&](const QELDCollectionStoreRef& s) { store = s; });
    runUntilIdle();
    ASSERT_TRUE(store);
    c.connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(invalidations, 1);
    // Removes the load and the held "connect" flush, so that anything in the list afterwards comes
    // from the add below.
    process->calls.clear();
    store->addFaceForUUID(makeFace(1), uuidN(1));
    runUntilIdle();
    EXPECT_TRUE(process->calls.empty());
    std::weak_ptr<QELDCollectionClient> weak = client;
    client.reset();
    runUntilIdle();
    // The connection dropped its exported object and the fixture its pointer, so a reference left
    // in the store's observers or in a held request would show here.
    EXPECT_TRUE(weak.expired());  // the store no longer holds it
}

}  // namespace
