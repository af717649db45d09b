#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/notify/KQKelpraTesting.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

class KWUnlockAssertionManagerTest : public KWEngineTest {
protected:
    void SetUp() override {
        KWEngineTest::SetUp();
        manager = onEngine([&] { return KWUnlockAssertionManager::initWithQueue(queue); });
        runUntilIdle();
    }
    void TearDown() override {
        onEngine([&] {
            assertions.clear();
            manager.reset();
        });
        KWEngineTest::TearDown();
    }
    std::shared_ptr<KWUnlockAssertion> take() {
        auto a = onEngine([&] { return manager->newUnlockAssertionWithDelegate(owner->owner()); });
        assertions.push_back(a);
        runUntilIdle();
        return a;
    }
    void setLock(int32_t state) {
        KQDeviceTesting::setDeviceLockState(state);
        runUntilIdle();
    }
    // availability, lock assertions held
    std::pair<KWResourceAvailability, int> now() const {
        return {manager->availability(), KQDeviceTesting::heldLockAssertions()};
    }

    std::shared_ptr<KWTestOwner> owner = KWTestOwner::make("unlock");
    std::shared_ptr<KWUnlockAssertionManager> manager;
    std::vector<std::shared_ptr<KWUnlockAssertion>> assertions;
};

using A = KWResourceAvailability;

TEST_F(KWUnlockAssertionManagerTest, OneLockAssertionServesEveryResourceAndFollowsTheLockState) {
    EXPECT_EQ(now(), std::pair(A::ResourceIsBecomingAvailable, 0));
    EXPECT_EQ(manager->notifyToken(), -1);

    take();
    EXPECT_EQ(now(), std::pair(A::ResourceIsAvailable, 1));
    take();
    EXPECT_EQ(KQDeviceTesting::grantedLockAssertions(), 1);

    struct Step {
        int32_t state;
        A availability;
        int held;
    } const steps[] = {
        {KQLockState::kLocked, A::ResourceIsBecomingAvailable, 0},
        {KQLockState::kUnlockedExtended, A::ResourceIsAvailable, 1},
        {2, A::ResourceIsBecomingAvailable, 0},
        {KQLockState::kNoPasscode, A::ResourceIsAvailable, 0},  // no assertion needed
        {KQLockState::kUnlocked, A::ResourceIsAvailable, 1},
        {KQLockState::kNoPasscode, A::ResourceIsAvailable, 1},  // the earlier one is kept
    };
    for (const auto& s : steps) {
        setLock(s.state);
        EXPECT_EQ(now(), std::pair(s.availability, s.held)) << s.state;
    }
    EXPECT_EQ(owner->take(), (KWEvents{"unlock availability 1", "unlock availability 1", "unlock availability 0",
                                       "unlock availability 0", "unlock availability 1", "unlock availability 1",
                                       "unlock availability 0", "unlock availability 0", "unlock availability 1",
                                       "unlock availability 1"}));

    onEngine([&] { assertions.clear(); });
    runUntilIdle();
    EXPECT_EQ(now(), std::pair(A::ResourceIsBecomingAvailable, 0));
    EXPECT_EQ(manager->notifyToken(), -1);
}

TEST_F(KWUnlockAssertionManagerTest, AFailedRegistrationReportsCodeOneUntilTheLastAssertionGoes) {
    KQKelpraTesting::failNextRegistration();
    auto a = take();
    EXPECT_EQ(a->availability(), A::ResourceWillNotBecomeAvailable);
    ASSERT_TRUE(a->error());
    EXPECT_TRUE(a->error()->is(KWUnlockAssertionErrorDomain, 1));
    EXPECT_EQ(a->error()->localizedDescription(), "Failed to register notify block for kStrongbinLockStatusNotifyToken");
    EXPECT_EQ(KQDeviceTesting::heldLockAssertions(), 0);

    onEngine([&] {
        assertions.clear();
        a.reset();
    });
    runUntilIdle();
    EXPECT_EQ(take()->availability(), A::ResourceIsAvailable);
}

TEST_F(KWUnlockAssertionManagerTest, ARefusedAssertionCarriesThePlatformErrorAndIsRetriedAtTheNextNotification) {
    KQDeviceTesting::refuseLockAssertions(1, KQError::make("KQLockAssertionErrorDomain", 16));
    auto a = take();
    EXPECT_EQ(a->availability(), A::ResourceWillNotBecomeAvailable);
    EXPECT_TRUE(a->error()->is("KQLockAssertionErrorDomain", 16));
    setLock(KQLockState::kUnlocked);
    EXPECT_EQ(a->availability(), A::ResourceIsAvailable);
    EXPECT_FALSE(a->error());
    EXPECT_EQ(KQDeviceTesting::heldLockAssertions(), 1);
}

}  // namespace
