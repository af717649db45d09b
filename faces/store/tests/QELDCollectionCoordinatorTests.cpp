/*
 * Exercises store checkout, curation, lifecycle notices, enumeration and orphan cleanup of a
 * collection coordinator through fakes that record what reaches them. The fake curator, the fake
 * observer and the handlers made by record() append to one event list, so a single vector
 * comparison checks content and relative order together. Work is asynchronous: a test calls the
 * coordinator, runs until idle and only then reads the list. The fake curator parks its
 * completions, which lets the test decide when curation ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

// Lets the fakes, which hold no reference to the fixture, write to its event list. It is set
// between SetUp and TearDown only, so a fake must not be called outside that span.
std::vector<std::string>* gEvents = nullptr;

class RecordingCurator : public QELDCollectionCurator {
public:
    // Completions wait here uncalled, one per curation and in call order, so pending[0] belongs to
    // the first store curated.
    std::vector<std::function<void()>> pending;
    int curations = 0;
    void curateCollectionStoreCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion) override {
        ++curations;
        gEvents->push_back("curate " + store->collectionIdentifier());
        pending.push_back(completion);
    }
};

class RecordingLifecycleObserver : public QELDCollectionLifecycleObserver {
public:
    void collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) override {
        gEvents->push_back("created " + store->collectionIdentifier());
    }
};

class CollectionCoordinatorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        gEvents = &events;
    }
    void TearDown() override {
        // The pointer outlives the base teardown, so an event recorded while that runs still has a
        // list to land in.
        KQTestEnvironment::TearDown();
        gEvents = nullptr;
    }
    std::vector<std::string> events;
    std::shared_ptr<QELDCollectionCoordinator> coordinator = QELDCollectionCoordinator::init();
    // The handler writes through out when it is called, so the caller's variable must live until
    // delivery. For example, record("first", &first) on the Gallery store logs "first Gallery" and
    // fills first.
    QELDCollectionCoordinator::CheckoutHandler record(const std::string& name, QELDCollectionStoreRef* out = nullptr) {
        return [this, name, out](const QELDCollectionStoreRef& store) {
            events.push_back(name + " " + store->collectionIdentifier());
            if (out) *out = store;
        };
    }
    bool liveTransaction(const std::string& name) {
        auto names = KQOSTransaction::liveNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(CollectionCoordinatorTest, EarlyCheckoutsShareOneStoreAndOneCuration) {
    auto curator = std::make_shared<RecordingCurator>();
    auto observer = std::make_shared<RecordingLifecycleObserver>();
    coordinator->registerCuratorForCollectionIdentifier(curator, "Gallery");
    coordinator->addCollectionLifecycleObserver(observer);
    QELDCollectionStoreRef first, second;
    coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler("Gallery", uuidN(1), record("first", &first));
    // Both checkouts arrive before curation has ended; the second joins the wait instead of
    // starting another curation.
    coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler("Gallery", uuidN(1), record("second", &second));
    runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"curate Gallery"});
    EXPECT_TRUE(liveTransaction("com.orvane.qeld.curatecollection.Gallery"));
    ASSERT_EQ(curator->pending.size(), 1u);
    curator->pending[0]();
    curator->pending[0]();  // a second call changes nothing
    runUntilIdle();
    // The observer hears of the store before either handler, and the handlers run in checkout
    // order.
    EXPECT_EQ(events, (std::vector<std::string>{"curate Gallery", "created Gallery", "first Gallery", "second Gallery"}));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(liveTransaction("com.orvane.qeld.curatecollection.Gallery"));

    QELDCollectionStoreRef third;
    // Curation is done by now, so the same store comes back without a second one.
    coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler("Gallery", uuidN(1), record("third", &third));
    runUntilIdle();
    EXPECT_EQ(third, first);
    EXPECT_EQ(curator->curations, 1);
    curator->pending.clear();  // the completions hold the coordinator, which holds the curator
}

TEST_F(CollectionCoordinatorTest, WithoutACuratorTheStoreIsMarkedSetUpAndDelivered) {
    QELDCollectionStoreRef store;
    coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(QELCollectionIdentifierLibraryFaces, uuidN(1),
                                                                           record("got", &store));
    runUntilIdle();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->isInitialSetupComplete());
    // This identifier yields no delivery: its handler stays uncalled, so the list checked below
    // has no "bad" entry.
    coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler("..", uuidN(1), record("bad"));
    runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"got LibraryFaces"});
}

TEST_F(CollectionCoordinatorTest, LateObserversHearOfCuratedStoresOnly) {
    auto curator = std::make_shared<RecordingCurator>();
    coordinator->registerCuratorForCollectionIdentifier(curator, "Slow");
    // A, B and C have no curator and are ready after the first idle run; Slow stays in curation
    // because its completion is held.
    for (const char* id : {"A", "B", "C", "Slow"}) {
        coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(id, std::nullopt, [](const auto&) {});
    }
    runUntilIdle();
    events.clear();
    auto observer = std::make_shared<RecordingLifecycleObserver>();
    coordinator->addCollectionLifecycleObserver(observer);
    runUntilIdle();
    // The order in which a late observer hears of existing stores is left open, hence the sort.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"created A", "created B", "created C"}));
    curator->pending[0]();
    runUntilIdle();
    EXPECT_EQ(events.back(), "created Slow");
    coordinator->removeCollectionLifecycleObserver(observer);
    curator->pending.clear();
}

TEST_F(CollectionCoordinatorTest, EnumerationSkipsGlobalAndUnpairedStoresUnlessAsked) {
    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    // One identifier gets three stores: for the watch in the registry, for a UUID never added to
    // it, and for no device. The plain enumeration yields the first, the other call all three.
    for (auto uuid : {std::optional<KQUUID>(watch), std::optional<KQUUID>(uuidN(7)), std::optional<KQUUID>()}) {
        QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLibraryFaces, uuid)->synchronize();
    }
    std::vector<std::string> seen;
    auto collect = [&](const QELDCollectionStoreRef& store) {
        seen.push_back(store->deviceUUID() ? store->deviceUUID()->UUIDString() : "global");
    };
    coordinator->enumerateAllStoresWithHandler(collect);
    EXPECT_EQ(seen, std::vector<std::string>{watch.UUIDString()});
    seen.clear();
    coordinator->enumerateAllStoresIncludingUnpairedWithHandler(true, collect);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CollectionCoordinatorTest, OrphanedResourceCleanupChecksOutOnlyStoresOnDisk) {
    auto curator = std::make_shared<RecordingCurator>();
    for (const char* id : {QELCollectionIdentifierLibraryFaces, QELCollectionIdentifierPhotosFaces,
                           QELCollectionIdentifierLegacyPhotoFaces}) {
        coordinator->registerCuratorForCollectionIdentifier(curator, id);
    }
    coordinator->removeOrphanedResourceDirectories();
    runUntilIdle();
    // Curations stand in for checkouts here: with a curator registered for each of the three
    // identifiers, a checkout would show up as a curation.
    EXPECT_EQ(curator->curations, 0);
    EXPECT_TRUE(log().contains("checking for orphaned resource directories"));

    QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierPhotosFaces, std::nullopt)->synchronize();
    coordinator->removeOrphanedResourceDirectories();
    runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"curate PhotosFaces"});
    for (auto& completion : curator->pending) completion();
    runUntilIdle();
    curator->pending.clear();
}

}  // namespace
