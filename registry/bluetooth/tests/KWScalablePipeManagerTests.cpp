#include <string>
#include <vector>

#include "registry/bluetooth/KWScalablePipeManager.h"
#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

using A = KWResourceAvailability;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
const std::string kEndpoint = "com.orvane.kw";

class KWScalablePipeManagerTest : public KWEngineTest {
protected:
    std::shared_ptr<KWScalablePipeManagerManager> pipeManager(int64_t type, int64_t priority) {
        return onEngine([&] {
            return KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory()
                ->pipeManagerManagerWithNameTypePriority(kEndpoint, type, priority);
        });
    }
    std::shared_ptr<KWScalablePipeManager> newPipe(const std::shared_ptr<KWScalablePipeManagerManager>& manager,
                                                   const std::weak_ptr<KWResourceOwnerDelegate>& owner) {
        return onEngine([&] { return manager->newManagerWithDelegate(owner); });
    }
    size_t registrations() { return RVTesting::journal("registerEndpoint").size(); }
    size_t unregistrations() { return RVTesting::journal("unregisterEndpoint").size(); }
};

TEST_F(KWScalablePipeManagerTest, UsersOfOneNameShareOneManagerAndOneRegistrationUntilAllGo) {
    auto journal = std::make_shared<KWEvents>();
    auto pairing = KWTestOwner::make("pairing", journal);
    auto pusher = KWTestOwner::make("pusher", journal);
    auto manager = pipeManager(1, 1);
    EXPECT_EQ(pipeManager(0, 2), manager);
    EXPECT_EQ(manager->type(), 1);
    EXPECT_EQ(manager->priority(), 1);
    std::shared_ptr<KWScalablePipeManager> a, b;
    onEngine([&] {
        a = manager->newManagerWithDelegate(pairing->owner());
        b = manager->newManagerWithDelegate(pusher->owner());
    });
    std::weak_ptr<KWScalablePipeManagerManager> first = manager;
    manager.reset();
    runUntilIdle();
    EXPECT_EQ(a->manager(), b->manager());
    EXPECT_EQ(a->availability(), A::ResourceIsAvailable);
    ASSERT_EQ(registrations(), 1u);
    EXPECT_EQ(RVTesting::journal("registerEndpoint")[0].details,
              (KQDictionary{{"endpoint", kEndpoint}, {"type", 1}, {"priority", 1}}));
    EXPECT_EQ(*journal,
              (KWEvents{"pairing pipe state 5", "pusher pipe state 5", "pairing registered com.orvane.kw",
                        "pusher registered com.orvane.kw", "pairing availability 1", "pusher availability 1"}));
    EXPECT_TRUE(log().contains("Calling scalablePipeManager:didRegisterEndpoint:error: on KWTestOwner"));

    onEngine([&] {
        a.reset();
        b.reset();
    });
    runUntilIdle();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(unregistrations(), 1u);
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());

    auto next = pipeManager(1, 1);
    auto c = newPipe(next, pairing->owner());
    runUntilIdle();
    EXPECT_EQ(registrations(), 2u);
    EXPECT_EQ(c->availability(), A::ResourceIsAvailable);
    EXPECT_TRUE(log().contains("Created new KWScalablePipeManagerManager"));
    EXPECT_TRUE(log().contains("Reusing existing KWScalablePipeManagerManager"));
}

TEST_F(KWScalablePipeManagerTest, ConnectionStateFollowsThePipeAndTheRadio) {
    auto owner = KWTestOwner::make("owner");
    auto manager = pipeManager(1, 1);
    auto first = newPipe(manager, owner->owner());
    runUntilIdle();
    const uint64_t pipe = RVTesting::openPipe(kWatch, kEndpoint);
    ASSERT_NE(pipe, 0u);
    runUntilIdle();
    EXPECT_TRUE(first->isConnected());
    auto late = newPipe(manager, owner->owner());
    EXPECT_TRUE(late->isConnected());  // starts connected

    RVTesting::setPipeState(RVManagerState::PoweredOff);
    runUntilIdle();
    for (const auto& r : {first, late}) {
        EXPECT_FALSE(r->isConnected());
        EXPECT_EQ(r->availability(), A::ResourceWillNotBecomeAvailable);
        ASSERT_NE(r->error(), nullptr);
        EXPECT_EQ(r->error()->domain(), KWScalablePipeManagerErrorDomain);
        EXPECT_EQ(r->error()->code(), 2);
        EXPECT_EQ(r->error()->localizedDescription(), "Bluetooth is powered off");
    }
    EXPECT_FALSE(manager->didRequestEndpoint());
    EXPECT_FALSE(manager->endpointIsRegistered());

    RVTesting::setPipeState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(registrations(), 2u);
    EXPECT_EQ(first->availability(), A::ResourceIsAvailable);
    EXPECT_EQ(first->error(), nullptr);

    // The stack dropping the registration by itself is followed by a new one.
    RVTesting::dropEndpoint(kEndpoint);
    runUntilIdle();
    EXPECT_EQ(registrations(), 3u);
    EXPECT_TRUE(manager->endpointIsRegistered());
}

TEST_F(KWScalablePipeManagerTest, DroppingTheLastUserWhileTheRegistrationIsOutstandingUnregisters) {
    auto owner = KWTestOwner::make("owner");
    auto manager = pipeManager(1, 1);
    auto pipe = newPipe(manager, owner->owner());
    // The state report asks for the registration; the owner lets go before the answer.
    owner->onNextCallback = [&] {
        EXPECT_TRUE(manager->didRequestEndpoint());
        EXPECT_FALSE(manager->endpointIsRegistered());
        pipe->invalidate();
    };
    runUntilIdle();
    EXPECT_EQ(registrations(), 1u);
    EXPECT_EQ(unregistrations(), 1u);
    EXPECT_FALSE(manager->didRequestEndpoint());
    EXPECT_EQ(manager->manager(), nullptr);
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());
}

}  // namespace
