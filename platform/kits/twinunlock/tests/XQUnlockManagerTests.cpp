#include "platform/kits/twinunlock/XQUnlockManager.h"

#include <optional>

#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XQTestUnlockManager.h"

namespace {

class XQUnlockManagerTests : public KQTestEnvironment {
protected:
    struct Result {
        bool value;
        KQErrorRef error;
    };
    std::optional<Result> enabled() {
        std::optional<Result> result;
        XQUnlockManager::sharedManager()->unlockEnabledWithDeviceCompletionHandler(
            "qlx:default-paired-device", [&](bool v, KQErrorRef e) { result = Result{v, e}; });
        runUntilIdle();
        return result;
    }
    std::optional<Result> stash() {
        std::optional<Result> result;
        XQUnlockManager::sharedManager()->establishUnlockStashWithCompletionHandler(
            [&](bool v, KQErrorRef e) { result = Result{v, e}; });
        runUntilIdle();
        return result;
    }
};

TEST_F(XQUnlockManagerTests, AnswersComeFromTheServiceOrReportItUnavailable) {
    // No service: NO with the kit's error, once.
    auto none = enabled();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->value);
    ASSERT_TRUE(none->error);
    EXPECT_EQ(none->error->domain(), XQErrorDomain);
    EXPECT_EQ(none->error->code(), XQErrorUnlockManagerUnavailable);

    auto manager = XQTestUnlockManager::init();
    manager->startListening();
    EXPECT_FALSE(enabled()->value);
    manager->setUnlockEnabled(true);
    EXPECT_TRUE(enabled()->value);
    auto failure = KQError::make("Unlock", 9);
    manager->setUnlockEnabled(false, failure);
    EXPECT_EQ(enabled()->error->code(), 9);

    EXPECT_TRUE(stash()->value);
    manager->setStashResult(false, failure);
    auto failed = stash();
    EXPECT_FALSE(failed->value);
    EXPECT_EQ(failed->error->code(), 9);

    // Held answers arrive when released.
    manager->setHoldsAnswers(true);
    std::optional<Result> held;
    XQUnlockManager::sharedManager()->establishUnlockStashWithCompletionHandler(
        [&](bool v, KQErrorRef e) { held = Result{v, e}; });
    runUntilIdle();
    EXPECT_FALSE(held);
    EXPECT_EQ(manager->heldAnswerCount(), 1u);
    manager->releaseHeldAnswers();
    runUntilIdle();
    EXPECT_TRUE(held);
    EXPECT_EQ(manager->requests(),
              (std::vector<std::string>{"unlockEnabled qlx:default-paired-device", "unlockEnabled qlx:default-paired-device",
                                        "unlockEnabled qlx:default-paired-device", "establishUnlockStash",
                                        "establishUnlockStash", "establishUnlockStash"}));
    manager->invalidate();
}

}  // namespace
