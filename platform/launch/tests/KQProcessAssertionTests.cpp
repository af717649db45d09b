/*
 * Checks that opening an application gets its actions answered, and how process assertions are
 * granted, refused and ended. An assertion reports the outcome to its acquisition handler and,
 * once granted, is listed as held. It ends when its holder invalidates or drops it, or when the
 * system ends those of the application, which a testing hook plays. The last test lets holders and
 * system do this at the same time from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQProcessAssertion.h"
#include "platform/launch/UXTocksetExtensionRequestAction.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQProcessAssertionTest : public KQTestEnvironment {};

TEST_F(KQProcessAssertionTest, AnOpenedApplicationAnswersItsActionsOnceAndAssertionsAreHeldUntilInvalidated) {
    KQApplicationTesting::installApplication("com.test.app");
    int answers = 0;
    auto action = UXTocksetExtensionRequestAction::initWithRequestWithHandler({{"ask", 1}}, [&](const KQDictionary&) { ++answers; });
    KQApplicationLauncher::openApplication("com.test.app", {{KQOpenApplicationOptionActions, KQArray{KQValue(action)}}}, nullptr);
    runUntilIdle();
    EXPECT_EQ(answers, 1);
    // The action was already answered during the opening, so this second response must not reach
    // the handler.
    action->_respondWithResponse({});
    EXPECT_EQ(answers, 1);
    auto unanswered = UXTocksetExtensionRequestAction::initWithRequestWithHandler({}, [&](const KQDictionary&) { ++answers; });
    // This application was never installed, so nothing answers the action and it stays open.
    KQApplicationLauncher::openApplication("com.test.absent", {{KQOpenApplicationOptionActions, KQArray{KQValue(unanswered)}}}, nullptr);
    runUntilIdle();
    EXPECT_FALSE(unanswered->hasResponded());

    std::vector<bool> acquired;
    auto held = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName("com.test.app", 1, 9, "test");
    held->setAcquisitionHandler([&](bool granted) { acquired.push_back(granted); });
    // Armed between the two assertions so that the refusal falls on the second, which gives {true,
    // false} below.
    KQProcessAssertionTesting::refuseNextAssertion();
    auto refused = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName("com.test.app", 1, 9, "refused");
    refused->setAcquisitionHandler([&](bool granted) { acquired.push_back(granted); });
    runUntilIdle();
    EXPECT_EQ(acquired, (std::vector<bool>{true, false}));
    // The refused assertion is not listed. The size is asserted first because the next line
    // indexes the list.
    ASSERT_EQ(KQProcessAssertionTesting::heldAssertions().size(), 1u);
    EXPECT_EQ(KQProcessAssertionTesting::heldAssertions()[0].name, "test");
    held->invalidate();
    EXPECT_FALSE(held->isValid());
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
}

TEST_F(KQProcessAssertionTest, TheInvalidationHandlerRunsOnceAndTheSystemMayEndAnAssertion) {
    KQApplicationTesting::installApplication("com.test.app");
    auto queue = KQQueue::serial("test.assertions");
    bool onQueue = false;
    int ended = 0;
    auto assertion = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName("com.test.app", 1, 16, "bg");
    assertion->setAcquisitionHandlerOnQueue([&](bool) { onQueue = queue->isCurrent(); }, queue);
    assertion->setInvalidationHandler([&] { ++ended; });
    runUntilIdle();
    EXPECT_TRUE(onQueue);
    KQProcessAssertionTesting::invalidateAssertionsOfApplication("com.test.app");
    // The system has already ended the assertion, and the holder now ends it too before the queues
    // run. The handler must still be called once in all.
    assertion->invalidate();
    runUntilIdle();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(assertion->isValid());
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
}

// Holders drop their assertions on their own threads while the system ends
// every assertion of the application: an assertion freed between the system's
// listing and its invalidation must not be touched (ASan and TSan show it).
TEST_F(KQProcessAssertionTest, TheSystemEndingAnApplicationNeverTouchesAnAssertionItsHolderDropped) {
    KQApplicationTesting::installApplication("com.test.app");
    // Written by this thread and read by the system thread, so it has to be atomic; a plain bool
    // would itself be a data race.
    std::atomic<bool> holding = true;
    std::thread system([&] {
        while (holding) KQProcessAssertionTesting::invalidateAssertionsOfApplication("com.test.app");
    });
    std::vector<std::thread> holders;
    // Four threads with 3000 rounds each make 12000 assertions for the system thread to run into.
    for (int t = 0; t < 4; ++t)
        holders.emplace_back([] {
            // No reference is kept, so the test lets go of each assertion at the end of the
            // statement, possibly while the system is listing it.
            for (int i = 0; i < 3000; ++i)
                KQProcessAssertion::initWithBundleIdentifierFlagsReasonName("com.test.app", 1, 9, "dropped")
                    ->setAcquisitionHandler(nullptr);
        });
    // The holders are joined first so that the system thread keeps running against them to the
    // end. Joining it before the flag is cleared would wait forever.
    for (auto& holder : holders) holder.join();
    holding = false;
    system.join();
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
}

}  // namespace
