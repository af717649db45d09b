/*
 * Tests unlocking by a paired device and the passcode rules that go with it, using scripted
 * outcomes. Enable requests take their results from a script and answer later on a queue other
 * than the caller's, while passcode checks and changes answer at once. The testing classes also
 * record calls, which lets the tests compare what was asked with what succeeded.
 */
#include "platform/device/KQUnlockPairingManager.h"

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class UnlockPairingTest : public KQTestEnvironment {};

TEST_F(UnlockPairingTest, EnableAnswersOnTheManagersQueueWithTheScriptedResults) {
    auto manager = KQUnlockPairingManager::sharedInstance();
    auto failure = KQError::make("test", 7);
    // Results are used up one per call, and nullptr means success. The third call finds the script
    // empty and succeeds as well.
    KQUnlockPairingTesting::scriptEnableResults({failure, nullptr});
    std::vector<std::pair<bool, KQErrorRef>> answers;
    bool onCaller = false;
    for (int i = 0; i < 3; ++i)
        manager->enableUnlockWithDevice("watch", {}, "1234", [&](bool success, const KQErrorRef& error) {
            answers.emplace_back(success, error);
            // Once true it stays true, so a single answer on the main queue is enough to fail the
            // check below.
            onCaller = onCaller || KQQueue::current() == KQQueue::main();
        });
    EXPECT_TRUE(answers.empty());  // never before the call returns
    runUntilIdle();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[0].first);
    EXPECT_EQ(answers[0].second, failure);
    EXPECT_TRUE(answers[1].first);
    EXPECT_TRUE(answers[2].first);
    EXPECT_FALSE(onCaller);
    EXPECT_TRUE(manager->isUnlockEnabledWithDevice("watch"));
    // The failed request is recorded along with the two that succeeded.
    ASSERT_EQ(KQUnlockPairingTesting::enableCalls().size(), 3u);
    EXPECT_EQ(KQUnlockPairingTesting::enableCalls()[0].passcode, "1234");

    manager->disableUnlockWithDevice("watch");
    EXPECT_FALSE(manager->isUnlockEnabledWithDevice("watch"));
    EXPECT_EQ(KQUnlockPairingTesting::disableCalls(), std::vector<std::string>{"watch"});
}

TEST_F(UnlockPairingTest, PasscodeChecksAndChangesFollowTheScriptedPasscode) {
    auto management = KQDeviceManagement::sharedConnection();
    KQErrorRef error;
    EXPECT_TRUE(management->unlockDeviceWithPasscode("anything", &error));  // no passcode set
    KQDeviceTesting::setPasscode("1234");
    EXPECT_TRUE(management->isPasscodeSet());
    EXPECT_FALSE(management->unlockDeviceWithPasscode("0000", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQDeviceManagementErrorPasscodeIncorrect);
    EXPECT_TRUE(management->unlockDeviceWithPasscode("1234", nullptr));

    EXPECT_FALSE(management->changePasscodeFromTo("0000", "5678", nullptr));  // wrong current passcode
    // The next change fails with this error although the current passcode is right. The passcode
    // stays as it was, which is why the same change works on the second try.
    KQDeviceTesting::failPasscodeChanges(1, KQError::make("test", 3));
    EXPECT_FALSE(management->changePasscodeFromTo("1234", "5678", &error));
    EXPECT_EQ(error->domain(), "test");
    EXPECT_TRUE(management->changePasscodeFromTo("1234", "5678", nullptr));
    // An empty new passcode removes the passcode.
    EXPECT_TRUE(management->changePasscodeFromTo("5678", "", nullptr));
    EXPECT_FALSE(management->isPasscodeSet());
    using Change = std::pair<std::string, std::string>;
    // Only changes that took effect are recorded; the wrong passcode and the forced failure leave
    // no entry.
    EXPECT_EQ(KQDeviceTesting::passcodeChanges(), (std::vector<Change>{{"1234", "5678"}, {"5678", ""}}));

    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPasscodeModification, 2);
    EXPECT_FALSE(management->isPasscodeModificationAllowed());
    // The empty current passcode is correct at this point, so the refusal comes from the
    // restriction, and it has its own error code.
    EXPECT_FALSE(management->changePasscodeFromTo("", "1111", &error));
    EXPECT_EQ(error->code(), KQDeviceManagementErrorPasscodeModificationNotAllowed);
}

}  // namespace
