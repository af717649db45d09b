#include <memory>
#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

using A = KWResourceAvailability;

// Counts its hooks; the counters outlive the manager.
struct HookCounts {
    int creates = 0;
    int destroys = 0;
};

class CountingManager : public KWResourceManager {
public:
    static std::shared_ptr<CountingManager> make(KQQueueRef queue, std::shared_ptr<HookCounts> counts) {
        auto m = std::shared_ptr<CountingManager>(new CountingManager(std::move(queue)));
        m->counts_ = std::move(counts);
        return m;
    }

protected:
    using KWResourceManager::KWResourceManager;
    void createResource() override {
        KWResourceManager::createResource();
        ++counts_->creates;
    }
    void destroyResource() override {
        KWResourceManager::destroyResource();
        ++counts_->destroys;
    }

private:
    std::shared_ptr<HookCounts> counts_;
};

class KWResourceTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.orvane.veskaregistry.test.resources");
        counts = std::make_shared<HookCounts>();
        manager = CountingManager::make(queue, counts);
        journal = std::make_shared<KWEvents>();
        owner = std::make_shared<KWPlainOwner>("owner", journal);
    }

    KQErrorRef offError() { return KQError::make("com.orvane.test", 2, {{KQLocalizedDescriptionKey, "off"}}); }

    KQQueueRef queue;
    std::shared_ptr<HookCounts> counts;
    std::shared_ptr<CountingManager> manager;
    std::shared_ptr<KWEvents> journal;
    std::shared_ptr<KWPlainOwner> owner;
};

TEST_F(KWResourceTest, ThePlatformObjectLivesFromTheFirstResourceToTheLast) {
    // Released resources leave on the queue, invalidated ones at once.
    for (const bool invalidate : {false, true}) {
        SCOPED_TRACE(invalidate ? "invalidated" : "released");
        *counts = {};
        auto first = manager->newResourceWithDelegate(owner);
        auto second = manager->newResourceWithDelegate(owner);
        EXPECT_EQ(counts->creates, 1);
        EXPECT_TRUE(manager->needsResource());
        manager->setAvailabilityWithError(A::ResourceIsAvailable, nullptr);

        auto drop = [&](std::shared_ptr<KWResource>& r) {
            if (invalidate) r->invalidate();
            r.reset();
        };
        drop(first);
        EXPECT_EQ(manager->referenceCounter(), 1);  // a freed one stops counting before its removal runs
        runUntilIdle();
        EXPECT_EQ(counts->destroys, 0);
        drop(second);
        EXPECT_EQ(counts->destroys, invalidate ? 1 : 0);
        runUntilIdle();
        EXPECT_EQ(counts->destroys, 1);
        EXPECT_FALSE(manager->needsResource());
        EXPECT_EQ(manager->availability(), A::ResourceIsBecomingAvailable);
        EXPECT_EQ(manager->error(), nullptr);
        EXPECT_TRUE(log().contains("Destroying resource for KWResource"));

        auto next = manager->newResourceWithDelegate(owner);  // starts from 0 again
        EXPECT_EQ(next->availability(), A::ResourceIsBecomingAvailable);
        EXPECT_EQ(counts->creates, 2);
        next->invalidate();
    }
}

TEST_F(KWResourceTest, ASuccessorMadeBeforeTheQueuedRemovalKeepsThePlatformObject) {
    auto first = manager->newResourceWithDelegate(owner);
    first.reset();  // its removal is queued
    auto second = manager->newResourceWithDelegate(owner);
    runUntilIdle();
    EXPECT_EQ(counts->creates, 1);
    EXPECT_EQ(counts->destroys, 0);
    EXPECT_EQ(manager->referenceCounter(), 1);
}

TEST_F(KWResourceTest, AManagerWhoseCreatorLetGoLivesWhileAResourceExists) {
    std::weak_ptr<CountingManager> weak = manager;
    auto resource = manager->newResourceWithDelegate(owner);
    manager.reset();
    runUntilIdle();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(resource->resourceManager(), weak.lock());

    resource.reset();
    EXPECT_FALSE(weak.expired());  // the queued removal still holds it
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(counts->destroys, 1);
}

TEST_F(KWResourceTest, TrackingOneResourceTwiceCountsItOnce) {
    auto resource = manager->newResourceWithDelegate(owner);
    manager->trackResource(resource);
    EXPECT_EQ(manager->referenceCounter(), 1);
    EXPECT_TRUE(log().contains("]: Avoiding a duplicate resource pointer (Crazy!)"));
    resource->invalidate();
    EXPECT_EQ(counts->destroys, 1);
}

TEST_F(KWResourceTest, OwnersHearChangesLaterOnTheQueueAndOncePerChange) {
    manager->setAvailabilityWithError(A::ResourceIsAvailable, nullptr);
    auto resource = manager->newResourceWithDelegate(owner);
    EXPECT_EQ(resource->availability(), A::ResourceIsAvailable);
    EXPECT_TRUE(journal->empty());  // never inside the call
    runUntilIdle();
    EXPECT_EQ(*journal, KWEvents{"owner availability 1"});
    EXPECT_TRUE(
        log().contains("calling resourceAvailabilityDidChange: with KWResourceAvailabilityResourceIsAvailable"));

    journal->clear();
    manager->setAvailabilityWithError(A::ResourceWillNotBecomeAvailable, offError());
    manager->setAvailabilityWithError(A::ResourceWillNotBecomeAvailable, offError());  // equal, not the same object
    runUntilIdle();
    EXPECT_EQ(*journal, KWEvents{"owner availability 2 com.orvane.test 2"});
    EXPECT_EQ(log().count("reported an error"), 1u);

    // A change whose notice was still queued is not told to an invalidated resource.
    journal->clear();
    manager->setAvailabilityWithError(A::ResourceIsAvailable, nullptr);
    resource->invalidate();
    runUntilIdle();
    EXPECT_TRUE(journal->empty());
    manager->setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
    runUntilIdle();
    EXPECT_TRUE(journal->empty());
}

TEST_F(KWResourceTest, EnumerationSkipsInvalidatedResourcesAndToleratesChangesWhileItRuns) {
    auto a = manager->newResourceWithDelegate(owner);
    auto b = manager->newResourceWithDelegate(owner);
    auto c = manager->newResourceWithDelegate(owner);
    b->invalidate();
    std::vector<KWResource*> seen;
    std::shared_ptr<KWResource> made;
    manager->enumerateResourcesWithBlock([&](const std::shared_ptr<KWResource>& r) {
        seen.push_back(r.get());
        if (r == a) {
            c->invalidate();
            made = manager->newResourceWithDelegate(owner);
        }
    });
    EXPECT_EQ(seen, std::vector<KWResource*>{a.get()});

    manager->invalidate();
    EXPECT_TRUE(manager->invalidated());
    EXPECT_TRUE(a->invalidated() && made->invalidated());
    EXPECT_EQ(manager->referenceCounter(), 0);
    EXPECT_EQ(counts->destroys, 1);
    manager->newResourceWithDelegate(owner)->invalidate();  // still usable
    EXPECT_EQ(counts->creates, 2);
}

TEST_F(KWResourceTest, NullResourcesAreAvailableAtOnce) {
    auto nulls = KWNullResourceManager::initWithQueue(queue);
    auto resource = nulls->newResourceWithDelegate(owner);
    EXPECT_TRUE(kq::isKindOf<KWNullResource>(resource));
    EXPECT_EQ(resource->availability(), A::ResourceIsAvailable);
    runUntilIdle();
    EXPECT_EQ(*journal, KWEvents{"owner availability 1"});
    EXPECT_TRUE(log().contains("Creating resource for KWNullResource"));
}

TEST_F(KWResourceTest, AvailabilityNames) {
    const std::vector<std::pair<uint64_t, std::optional<std::string>>> cases = {
        {0, "KWResourceAvailabilityResourceIsBecomingAvailable"},
        {1, "KWResourceAvailabilityResourceIsAvailable"},
        {2, "KWResourceAvailabilityResourceWillNotBecomeAvailable"},
        {3, std::nullopt},
        {UINT64_MAX, std::nullopt},
    };
    for (const auto& [value, name] : cases) EXPECT_EQ(KWResourceManager::stringForResourceAvailability(value), name);
}

}  // namespace
