/*
 * Covers the device's lock state: which notifications a change posts, how extended states reduce
 * to basic ones, and when protected data can be read. Lock assertions are checked for counting and
 * for refusals. Most tests set the state through KQDeviceTesting, but the last switches the
 * transport to sockets, where the states published under the two notification names decide.
 * Handlers run on the main queue, so a test drains it before looking at what was heard.
 */
#include "platform/device/KQLockState.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class LockStateTest : public KQTestEnvironment {};

TEST_F(LockStateTest, FirstUnlockPostsBothNotificationsOnceWithUnlockedSinceBootAlreadySet) {
    EXPECT_EQ(KQLockState::unlockedSinceBoot(), 1);  // default: a device in use
    KQDeviceTesting::setLockedSinceBoot();
    EXPECT_EQ(KQLockState::unlockedSinceBoot(), 0);
    EXPECT_FALSE(KQLockState::isProtectedDataAvailable());

    std::vector<std::pair<std::string, int32_t>> heard;  // name, unlocked-since-boot seen by the handler
    std::vector<int> tokens;
    for (const char* name : {KQLockStatusNotification, KQFirstUnlockNotification}) {
        // The name is captured by value because the loop variable is gone by the time the handler
        // runs. The handler records the since-boot flag as it stands at delivery, which proves
        // that the flag is set before anyone is told.
        tokens.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [&heard, name](int) {
            heard.emplace_back(name, KQLockState::unlockedSinceBoot());
        }));
    }
    // This token has no handler; it serves to read the state published with the notification.
    const int stateToken = KQKelpra::registerCheck(KQLockStatusNotification);

    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    // Locking a device that has not been unlocked since boot posts the lock status alone and
    // leaves the flag at 0.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int32_t>>{{KQLockStatusNotification, 0}}));

    heard.clear();
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlockedExtended);
    runUntilIdle();
    // Both notifications must arrive, but their order relative to each other is left open.
    ASSERT_EQ(heard.size(), 2u);
    for (const auto& [name, unlocked] : heard) EXPECT_EQ(unlocked, 1) << name;
    uint64_t published = 0;
    KQKelpra::getState(stateToken, &published);
    // The published state is the full extended number, not the basic 0 it folds into.
    EXPECT_EQ(published, 6u);

    heard.clear();
    // Both changes happen before the queue runs, and each still gets its own post.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);  // two lock-status posts, no second first unlock
    for (const auto& [name, unlocked] : heard) EXPECT_EQ(name, KQLockStatusNotification);
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    // Availability does not follow the current lock state alone: the device is locked here, yet
    // its data stays readable because of the earlier unlock.
    EXPECT_TRUE(KQLockState::isProtectedDataAvailable());  // unlocked since boot
    for (int token : tokens) KQKelpra::cancel(token);
}

TEST_F(LockStateTest, ExtendedStatesFoldIntoBasicOnesWithoutTheOption) {
    const KQDictionary extended{{KQLockStateExtendedOptionKey, true}};
    // Both tables are indexed by the extended state. State 6, for example, reads as 0 and counts
    // as unlocked, while 4 reads as 1 and counts as locked.
    const int32_t basic[] = {0, 1, 2, 3, 1, 1, 0, 1};
    const bool unlocked[] = {true, false, false, true, false, false, true, false};
    for (int32_t s = 0; s <= 7; ++s) {
        KQDeviceTesting::setDeviceLockState(s);
        EXPECT_EQ(KQLockState::deviceLockState(extended), s);
        EXPECT_EQ(KQLockState::deviceLockState(), basic[s]) << s;
        EXPECT_EQ(KQLockState::isUnlockedState(s), unlocked[s]) << s;
    }
    KQDeviceTesting::setDeviceLockState(8);  // refused
    // The 7 left by the last round of the loop is still in place.
    EXPECT_EQ(KQLockState::deviceLockState(extended), 7);
}

TEST_F(LockStateTest, LockAssertionsAreCountedWhileHeldAndRefusalsCarryTheGivenError) {
    KQErrorRef error;
    EXPECT_EQ(KQLockAssertion::create("Other", 600, &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), KQLockAssertionErrorDomain);
    // The kind is accepted here, so it is the time-out of zero that causes the refusal.
    EXPECT_EQ(KQLockAssertion::create(KQLockAssertionKindRemoteProfile, 0, &error), nullptr);

    {
        auto held = KQLockAssertion::create(KQLockAssertionKindRemoteProfile, 600, &error);
        ASSERT_NE(held, nullptr);
        // A successful create clears the error left by the refusals before it.
        EXPECT_FALSE(error);
        EXPECT_EQ(held->timeoutSeconds(), 600);
        EXPECT_EQ(KQDeviceTesting::heldLockAssertions(), 1);
    }
    // Leaving the block drops the last reference, and with it the assertion stops counting as
    // held.
    EXPECT_EQ(KQDeviceTesting::heldLockAssertions(), 0);

    KQDeviceTesting::refuseLockAssertions(1, KQError::make("Refused", 7));
    EXPECT_EQ(KQLockAssertion::create(KQLockAssertionKindRemoteProfile, 600, &error), nullptr);
    EXPECT_TRUE(error->is("Refused", 7));
    EXPECT_NE(KQLockAssertion::create(KQLockAssertionKindRemoteProfile, 600, &error), nullptr);
    // The total covers the assertion from the block and the one just made. Releasing does not
    // lower it, and refusals do not raise it.
    EXPECT_EQ(KQDeviceTesting::grantedLockAssertions(), 2);
}

TEST_F(LockStateTest, BetweenProcessesTheBrokersStatesAnswer) {
    KQDeviceTesting::setLockedSinceBoot();  // this process's own view, which no longer counts
    ::setenv("KQ_TRANSPORT", "sockets", 1);
    // A token is needed just for the moment of setting; the state stays with the name after the
    // token is cancelled.
    auto setState = [](const char* name, uint64_t state) {
        int token = KQKelpra::registerCheck(name);
        KQKelpra::setState(token, state);
        KQKelpra::cancel(token);
    };
    // A first-unlock state of 1 means no unlock yet, and 0 means there was one, so sinceBoot is
    // its opposite. Data is available if either the lock status is unlocked or an unlock has
    // happened: 6 with 1 is available, 1 with 1 is not.
    struct Case {
        const char* name;
        uint64_t lockStatus, firstUnlock;
        int32_t basic, sinceBoot;
        bool available;
    } cases[] = {
        {"the broker's initial states: a device in use", 0, 0, 0, 1, true},
        {"locked since boot", 1, 1, 1, 0, false},
        {"locked after an unlock", 1, 0, 1, 1, true},
        {"unlocked extended", 6, 1, 0, 0, true},
        {"out of range reads as this process's own", 9, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        setState(KQLockStatusNotification, c.lockStatus);
        setState(KQFirstUnlockNotification, c.firstUnlock);
        EXPECT_EQ(KQLockState::deviceLockState(), c.basic) << c.name;
        EXPECT_EQ(KQLockState::unlockedSinceBoot(), c.sinceBoot) << c.name;
        EXPECT_EQ(KQLockState::isProtectedDataAvailable(), c.available) << c.name;
    }
    ::unsetenv("KQ_TRANSPORT");
}

}  // namespace
