/*
 * Drives the complication store service from the peer's side: a test connects under a chosen
 * identity, sends requests through the server proxy, lets the queues run dry and compares the
 * calls recorded by its peer. Recorders turn each callback into a short string, so one vector
 * comparison checks content, sequence number and order together. Where the peer cannot see an
 * effect, the tests look at the shared coordinator's client count, at the stores it hands out or
 * at the names of live transactions. Nothing may be checked before runUntilIdle(), since requests
 * and callbacks are asynchronous.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/complications/QELDComplicationCollectionClient.h"
#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "faces/complications/tests/QELDComplicationTestSupport.h"
#include "faces/services/tests/QELDServiceTestSupport.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Equal to the fallback in QELDComplicationStoreClientEntitlement(), so the default identity of
// connect() is accepted as long as no preference replaces it.
const char* const kEntitlement = "com.orvane.veskatimekit.complicationstore-client";
const char* const kCollection = "RemoteComplications";

// Stands in for the remote client and writes down what the service sends, in order of arrival.
class RecordingPeer : public QELComplicationStoreClient {
public:
    std::vector<std::string> calls;
    void loadFullCollectionWithLocalizableSampleTemplatesSeqId(KQDictionary data, uint64_t seq) override {
        std::string clients;
        // The separator goes before every name but the first. An empty collection leaves no names
        // at all, which gives "load  @0" with two spaces.
        for (const auto& [client, sample] : data) clients += (clients.empty() ? "" : ",") + client.stringValue();
        calls.push_back("load " + clients + " @" + std::to_string(seq));
    }
    void updateLocalizableSampleTemplateForClientIdentifierFamilySeqId(std::shared_ptr<ZLVComplicationTemplate> sample,
                                                                      std::string client, int64_t family,
                                                                      uint64_t seq) override {
        // A null sample is recorded as "none", so an update without a template stays distinct from
        // one with an empty body.
        calls.push_back("update " + client + " " + ZLVStringForComplicationFamily(static_cast<ZLVComplicationFamily>(family)) +
                        " " + (sample ? sample->texts().get("body").stringValue() : "none") + " @" + std::to_string(seq));
    }
    void removeComplicationForClientIdentifierSeqId(std::string client, uint64_t seq) override {
        calls.push_back("remove " + client + " @" + std::to_string(seq));
    }
};

class RecordingLifecycle : public QELDComplicationCollectionLifecycleObserver {
public:
    // Not owned: must be set before the observer is registered, and the vector must outlive the
    // callbacks.
    std::vector<std::string>* events = nullptr;
    void complicationCollectionStoreHasBeenCreated(const QELDComplicationStoreRef& store) override {
        events->push_back("created " + store->description());
    }
};

class ComplicationServiceTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The service has to be listening before a test connects to it.
        QELDComplicationStoreCoordinator::runComplicationStoreServer();
    }
    std::shared_ptr<QELDComplicationStoreCoordinator> coordinator() {
        return QELDComplicationStoreCoordinator::sharedInstance();
    }
    QELComplicationStoreConnection connect(std::shared_ptr<RecordingPeer> peer,
                                           KQPeerIdentity identity = entitledPeer(kEntitlement)) {
        return QELComplicationStoreConnection::connect(KQQIPCTesting::connectAs(QELComplicationStoreConnService, identity),
                                                       std::move(peer));
    }
    // Fetches the coordinator's own store for the device, the same object the service clients use,
    // or null if it could not be opened. The handler writes to a local by reference, so the queues
    // must be run dry before returning.
    QELDComplicationStoreRef checkout(const KQUUID& device) {
        QELDComplicationStoreRef store;
        coordinator()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
            kCollection, device, [&](const QELDComplicationStoreRef& s) { store = s; });
        runUntilIdle();
        return store;
    }
    bool live(const std::string& name) {
        auto names = KQOSTransaction::liveNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::vector<std::string> events;
};

// Both checkouts are queued before either runs. The first finds no entry, makes the store and
// queues "created" and "first"; the second finds that entry and adds just "second", with no
// further notice.
TEST_F(ComplicationServiceTest, OneStorePerKeyAnnouncedBeforeItIsHandedOut) {
    // The coordinator holds observers weakly, so this local pointer is what keeps the observer
    // registered.
    auto observer = std::make_shared<RecordingLifecycle>();
    observer->events = &events;
    coordinator()->addComplicationCollectionLifecycleObserver(observer);
    QELDComplicationStoreRef first, second;
    coordinator()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
        kCollection, uuidN(1), [&](const QELDComplicationStoreRef& s) { events.push_back("first"); first = s; });
    coordinator()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
        kCollection, uuidN(1), [&](const QELDComplicationStoreRef& s) { events.push_back("second"); second = s; });
    runUntilIdle();
    std::string name = std::string(kCollection) + ":" + uuidN(1).UUIDString();
    EXPECT_EQ(events, (std::vector<std::string>{"created " + name, "first", "second"}));
    EXPECT_EQ(first, second);

    // Adds a second key, so that an observer arriving late has two existing stores to be told
    // about.
    checkout(uuidN(2));
    auto late = std::make_shared<RecordingLifecycle>();
    std::vector<std::string> lateEvents;
    late->events = &lateEvents;
    coordinator()->addComplicationCollectionLifecycleObserver(late);
    runUntilIdle();
    EXPECT_EQ(lateEvents.size(), 2u);
}

// The registration is sent although the connection will be refused. Had it been served, the peer
// would have recorded at least a full load.
TEST_F(ComplicationServiceTest, UnentitledPeersAreRefused) {
    auto peer = std::make_shared<RecordingPeer>();
    auto refused = connect(peer, KQPeerIdentity::withBundleIdentifier("com.example.App"));
    refused.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(1), std::nullopt);
    runUntilIdle();
    EXPECT_TRUE(refused.connection->isInvalidated());
    EXPECT_EQ(coordinator()->clientCount(), 0u);
    EXPECT_TRUE(peer->calls.empty());
}

// The empty store answers the registration with a load at 0, the two updates take 1 and 2, and one
// removal takes 3 for both families together.
TEST_F(ComplicationServiceTest, RegistrationServesThePeerInOrder) {
    auto peer = std::make_shared<RecordingPeer>();
    auto c = connect(peer);
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(1), std::nullopt);
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "com.example.a",
                                                                           static_cast<int64_t>(kSmall));
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kLarge, "b"), "com.example.a",
                                                                           static_cast<int64_t>(kLarge));
    c.server->removeComplicationForClientIdentifier("com.example.a");
    // An identifier that is not a plain name is dropped without a call and without using up a
    // number: the next accepted update further down is number 4.
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "x"), "../x",
                                                                           static_cast<int64_t>(kSmall));
    runUntilIdle();
    EXPECT_EQ(peer->calls, (std::vector<std::string>{"load  @0", "update com.example.a GridSmall a @1",
                                                     "update com.example.a GridLarge b @2", "remove com.example.a @3"}));
    // The register transaction has ended, yet its extension is still live after the queues ran
    // dry; busy is gone because no request is waiting.
    EXPECT_FALSE(live("com.orvane.qeld.complicaitoncollectionclient.register"));
    EXPECT_TRUE(live("com.orvane.qeld.complicaitoncollectionclient.register--30s-extension"));
    EXPECT_FALSE(live("com.orvane.qeld.complicationcollectionclient.busy"));

    // A second peer of the same watch: none, the current and an older number.
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "c"), "com.example.c",
                                                                           static_cast<int64_t>(kSmall));  // @4
    runUntilIdle();
    struct Case {
        std::optional<uint64_t> seqId;
        std::vector<std::string> expected;
    };
    std::vector<std::pair<std::shared_ptr<RecordingPeer>, QELComplicationStoreConnection>> others;
    // The store stands at 4. No number brings a full load, 4 is up to date and brings nothing, and
    // 3 brings just the change after it. Playback is enough for 3 because the last removal was
    // number 3 itself, so the peer already knows of it.
    for (const Case& k : {Case{std::nullopt, {"load com.example.c @4"}}, Case{4, {}},
                          Case{3, {"update com.example.c GridSmall c @4"}}}) {
        auto other = std::make_shared<RecordingPeer>();
        auto c2 = connect(other);
        c2.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(1), k.seqId);
        runUntilIdle();
        EXPECT_EQ(other->calls, k.expected);
        // Emptied so that the comparison at the end sees the shared removal alone.
        other->calls.clear();
        // Keeps the peer and its connection alive, so that it is still listening when the removal
        // is sent.
        others.emplace_back(other, c2);
    }
    // Every peer of the watch hears a change, each on its own queue.
    peer->calls.clear();
    c.server->removeComplicationForClientIdentifier("com.example.c");
    runUntilIdle();
    EXPECT_EQ(peer->calls, std::vector<std::string>{"remove com.example.c @5"});
    for (const auto& [other, connection] : others) EXPECT_EQ(other->calls, peer->calls);
}

// Each registration replaces the store the client works on, so the update must land in the store
// of the second device and leave the first one empty.
TEST_F(ComplicationServiceTest, SecondRegistrationServesTheNewerStore) {
    auto peer = std::make_shared<RecordingPeer>();
    auto c = connect(peer);
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(1), 0);
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(2), 0);
    runUntilIdle();
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a",
                                                                           static_cast<int64_t>(kSmall));
    runUntilIdle();
    EXPECT_EQ(checkout(uuidN(2))->clients(), std::vector<std::string>{"a"});
    EXPECT_TRUE(checkout(uuidN(1))->clients().empty());
}

// Without a registration the client has no store to apply the update to, so it keeps the request
// and its busy transaction. Invalidation has to let go of both, or the transaction would stay live
// for good.
TEST_F(ComplicationServiceTest, InvalidationWithoutRegistrationDropsWaitingRequests) {
    auto peer = std::make_shared<RecordingPeer>();
    auto c = connect(peer);
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a",
                                                                           static_cast<int64_t>(kSmall));
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 1u);
    EXPECT_TRUE(live("com.orvane.qeld.complicationcollectionclient.busy"));  // the request waits for a store
    c.connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 0u);
    EXPECT_FALSE(live("com.orvane.qeld.complicationcollectionclient.busy"));
    // This checkout comes after the drop, so an empty store shows that the update was not applied
    // later on.
    EXPECT_TRUE(checkout(uuidN(1))->clients().empty());
}

// Differs from the previous test in that a registration came first: a store is on its way, so the
// waiting update is kept and applied although the peer is gone.
TEST_F(ComplicationServiceTest, RequestsSentBeforeAnInvalidationReachTheLateStore) {
    // The checked-out store is held back on the coordinator's callout queue until the peer has gone.
    KQQueueRef callout;
    coordinator()->_onCalloutQueue_async([&] {
        // The queue is private to the coordinator, so a block running on it picks it up and
        // suspends it. Blocks queued later, such as the checkout handler, then wait for resume().
        callout = KQQueue::current();
        callout->suspend();
    });
    runUntilIdle();
    ASSERT_TRUE(callout);
    auto peer = std::make_shared<RecordingPeer>();
    auto c = connect(peer);
    c.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(kCollection, uuidN(1), std::nullopt);
    c.server->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a",
                                                                           static_cast<int64_t>(kSmall));
    runUntilIdle();
    EXPECT_TRUE(live("com.orvane.qeld.complicationcollectionclient.busy"));
    c.connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 0u);
    // Must come before checkout(), whose handler runs on this same queue; while it is suspended
    // checkout() would return null.
    callout->resume();
    runUntilIdle();
    EXPECT_EQ(checkout(uuidN(1))->clients(), std::vector<std::string>{"a"});
    EXPECT_FALSE(live("com.orvane.qeld.complicationcollectionclient.busy"));
    // The store arrived after the invalidation, so not even the full load was sent to the peer.
    EXPECT_TRUE(peer->calls.empty());
}

// The client is built directly on a connection, so the test can install a handler of its own and
// invalidate twice. The second call finds the handler cleared, which leaves the count at 1 and
// releases whatever the handler had captured.
TEST_F(ComplicationServiceTest, InvalidationHandlerIsClearedOnceItRan) {
    auto connection = KQQIPCTesting::connectAs(QELComplicationStoreConnService, entitledPeer(kEntitlement));
    auto client = QELDComplicationCollectionClient::initWithConnection(connection);
    int calls = 0;
    client->setInvalidationHandler([&](const auto&) { ++calls; });
    EXPECT_TRUE(client->invalidationHandler());
    client->_handleInvalidation();
    client->_handleInvalidation();
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(client->invalidationHandler());
}

}  // namespace
